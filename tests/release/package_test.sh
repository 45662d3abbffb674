#!/usr/bin/env bash
# The release archive, made as a packager makes it (the package target of this
# build): its name carries the project's version, it holds the two programs as
# built, the packagers' README, the licences and SHA256SUMS, and nothing else;
# the sums match; launcher-tool says the same version, and the launcher's
# version record holds the file and product versions the build was given
# (by default the same version, with a fourth number 0).
# Usage: package_test.sh SOURCE_DIR BUILD_DIR CMAKE VERSION LAUNCHER_EXE FILE_VERSION PRODUCT_VERSION
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd) cmake=$3 version=$4 name=$5
declare -A record=([FileVersion]=$6 [ProductVersion]=$7)
work=$(mktemp -d "${TMPDIR:-/tmp}/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

top=${name%.exe}-$version-win64
archive=$build/$top.zip
rm -f "$archive"
"$cmake" --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "the package target failed"; exit 1; }
[ -f "$archive" ] || { fail "no $top.zip in $build"; exit 1; }

listed=$(unzip -Z1 "$archive" | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$top/$name" "$top/launcher-tool.exe" "$top/README.txt" "$top/LICENSE-pugixml.txt" \
  "$top/LICENSE-mingw-w64.txt" "$top/SHA256SUMS" | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || fail "the archive holds: $listed
not: $expected"

unzip -q "$archive" -d "$work"
shipped=$work/$top
if [ -f "$shipped/SHA256SUMS" ]; then
  (cd "$shipped" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
  summed=$(awk '{ print $2 }' "$shipped/SHA256SUMS" | sort | tr '\n' ' ')
  others=$(cd "$shipped" && ls | grep -vx SHA256SUMS | sort | tr '\n' ' ')
  [ "$summed" = "$others" ] || fail "SHA256SUMS sums $summed, the archive holds $others"
fi

for program in "$name" launcher-tool.exe; do
  cmp -s "$build/bin/$program" "$shipped/$program" || fail "$program is not the one built"
done
said=$("$build/wine-run" "$shipped/launcher-tool.exe" --version | tr -d '\r')
[ "$said" = "launcher-tool $version" ] || fail "launcher-tool --version says '$said', not 'launcher-tool $version'"
# The version record keeps its strings in UTF-16: each field's name, then its value.
strings -a -el "$shipped/$name" >"$work/wide-strings"
for field in "${!record[@]}"; do
  grep -A1 -x "$field" "$work/wide-strings" | tail -n 1 | grep -qxF "${record[$field]}" ||
    fail "the version record's $field is not ${record[$field]}"
done
# launcher-tool.exe has one too, of the project's version.
strings -a -el "$shipped/launcher-tool.exe" >"$work/tool-strings"
for field in FileVersion ProductVersion; do
  grep -A1 -x "$field" "$work/tool-strings" | tail -n 1 | grep -qxF "$version.0" ||
    fail "launcher-tool.exe's version record has no $field $version.0"
done
grep -qxF "launcher-tool.exe" "$work/tool-strings" || fail "launcher-tool.exe's version record names no OriginalFilename"

cmp -s "$shipped/LICENSE-pugixml.txt" "$(ls -d "$source"/.deps/pugixml-*/ | head -n 1)LICENSE.md" ||
  fail "LICENSE-pugixml.txt is not the licence of Debian's pugixml sources"
grep -q "MIT License" "$shipped/LICENSE-pugixml.txt" || fail "LICENSE-pugixml.txt holds no MIT licence"
grep -q "^Files: mingw-w64-libraries/winpthreads/\*" "$shipped/LICENSE-mingw-w64.txt" ||
  fail "LICENSE-mingw-w64.txt does not cover the threads library"
for needed in "${name%.exe} $version" "$name" 'data\data.run' 'data\META-INF\AIR\application.xml' 'data\fonts\*.ttf' \
  'Local Store\restart' 'Local Store\update\config.xml' 'Local Store\update.log' 'launcher-update-record 2' 'update.log.tmp' \
  'launcher-tool make-update' 'launcher-tool inspect' \
  'scripts/sign.sh'; do
  grep -qF "$needed" "$shipped/README.txt" || fail "README.txt does not mention $needed"
done

[ $status = 0 ] && echo "package: $top.zip, $(stat -c %s "$archive") bytes: $listed"
exit $status
