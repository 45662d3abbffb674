#!/usr/bin/env bash
# A packager's own build, configured as the README shows: a version field above
# 65535 is refused when the build is configured; with LAUNCHER_NAME set, the
# package target's archive and its README use that name; and the package
# target builds what it ships, not the tests.
# Usage: packager_build_test.sh SOURCE_DIR CMAKE VERSION
set -euo pipefail
source=$(cd "$1" && pwd) cmake=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/packager.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
configure() {
  "$cmake" -S "$source" -B "$work/build" -G Ninja --toolchain "$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel "$@"
}

for field in FILE_VERSION PRODUCT_VERSION; do
  if configure "-DLAUNCHER_$field=2.1.0.70000" >"$work/refused.log" 2>&1; then
    fail "LAUNCHER_$field=2.1.0.70000 was accepted"
  else
    grep -q "LAUNCHER_$field: each of the four numbers is at most 65535" "$work/refused.log" ||
      { cat "$work/refused.log"; fail "LAUNCHER_$field=2.1.0.70000 was refused without saying why"; }
  fi
  rm -rf "$work/build"
done
configure -DLAUNCHER_FILE_VERSION=65535.0.0.65535 >"$work/highest.log" 2>&1 ||
  { cat "$work/highest.log"; fail "LAUNCHER_FILE_VERSION=65535.0.0.65535 was refused"; }
rm -rf "$work/build"

configure -DLAUNCHER_NAME=MyApp -DLAUNCHER_FILE_VERSION=2.1.0.7 >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the packager's build does not configure"; exit 1; }
"$cmake" --build "$work/build" --parallel 4 --target package >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; fail "the package target failed"; exit 1; }
top=MyApp-$version-win64
[ -f "$work/build/$top.zip" ] || { ls "$work/build"; fail "no $top.zip"; exit 1; }
unzip -q "$work/build/$top.zip" -d "$work/unpacked"
[ -f "$work/unpacked/$top/MyApp.exe" ] || fail "the archive holds no MyApp.exe"
grep -q "^MyApp $version for 64-bit Windows$" "$work/unpacked/$top/README.txt" || fail "README.txt is not titled MyApp"
grep -q "launcher\.exe" "$work/unpacked/$top/README.txt" && fail "README.txt names launcher.exe, not MyApp.exe"
grep -q "MyApp\.exe" "$work/unpacked/$top/README.txt" || fail "README.txt does not name MyApp.exe"
built=$(cd "$work/build/bin" && ls | sort | tr '\n' ' ')
[ "$built" = "MyApp.exe launcher-tool.exe " ] || fail "the package target built $built, not only what it ships"

[ $status = 0 ] && echo "packager's build: $top.zip; bin holds $built"
exit $status
