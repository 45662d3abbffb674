#!/usr/bin/env bash
# Two builds of the shipped Windows programs (launcher.exe, launcher-tool.exe)
# and of the release archive give the same bytes: one from this checkout into a
# temporary build folder, one from a copy of the checkout at another path (with
# a blank in it) into another, later, in another time zone, locale and umask.
# Then the first is configured with SOURCE_DATE_EPOCH, and its PE header must
# carry exactly that time.
# Usage: reproducible_test.sh SOURCE_DIR [CMAKE]
set -euo pipefail
source=$(cd "$1" && pwd)
cmake=${2:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
# The second build on another kind of file system when there is one (a tmpfs
# lists a folder's files in another order than ext4).
other=$(mktemp -d /dev/shm/reproducible.XXXXXX 2>/dev/null || mktemp -d "$work/other.XXXXXX")
trap 'rm -rf "$work" "$other"' EXIT
programs=(launcher.exe launcher-tool.exe)

# build SOURCE BUILD [TARGET...]: the shipped programs, as the windows preset
# builds them, and the targets named.
build() {
  local from=$1 into=$2
  shift 2
  "$cmake" -S "$from" -B "$into" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$from/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DLAUNCHER_TESTS=OFF >"$into.log" 2>&1 &&
    "$cmake" --build "$into" --parallel 4 --target launcher launcher-tool >>"$into.log" 2>&1 &&
    # The package target builds what it ships itself, by a build of its own: on its own, then.
    { [ $# = 0 ] || "$cmake" --build "$into" --parallel 4 --target "$@" >>"$into.log" 2>&1; } ||
    { cat "$into.log"; echo "FAIL: the build in $into failed"; exit 1; }
}
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
pe_time_stamp() { u32 "$1" $(($(u32 "$1" 60) + 8)); }

status=0
same() {  # same A B WHAT
  if cmp -s "$1" "$2"; then echo "same bytes: $3"; return; fi
  echo "FAIL: $3 differ in $({ cmp -l "$1" "$2" || true; } | wc -l) bytes (offset from 1, octal values):"
  { cmp -l "$1" "$2" || true; } | head -n 8
  status=1
}

unset SOURCE_DATE_EPOCH
build "$source" "$work/a"

copy="$other/elsewhere/a copy of the checkout"
mkdir -p "$copy"
# With its git metadata: the archive's times are the last commit's.
tar -C "$source" --exclude=./build -cf - . | tar -C "$copy" -xf -
(umask 077 && export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 && build "$copy" "$other/b-at-another-path" package)
build "$source" "$work/a" package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/a/CMakeCache.txt")
archive=launcher-$version-win64.zip
same "$work/a/$archive" "$other/b-at-another-path/$archive" "$archive from two folders"

for program in "${programs[@]}"; do
  a=$work/a/bin/$program b=$other/b-at-another-path/bin/$program
  same "$a" "$b" "$program from two folders"
  stamp=$(pe_time_stamp "$a")
  [ "$stamp" = 0 ] || { echo "FAIL: $program carries the time stamp $stamp, not 0"; status=1; }
done

# A fixed time from SOURCE_DATE_EPOCH: only the time stamp and the checksum
# over it change. Only the link runs again.
for program in "${programs[@]}"; do cp "$work/a/bin/$program" "$work/$program.zero"; done
epoch=1700000000
SOURCE_DATE_EPOCH=$epoch build "$source" "$work/a"
for program in "${programs[@]}"; do
  a=$work/a/bin/$program
  stamp=$(pe_time_stamp "$a")
  [ "$stamp" = "$epoch" ] || { echo "FAIL: with SOURCE_DATE_EPOCH=$epoch, $program carries $stamp"; status=1; }
  # cmp counts from 1; the stamp is at 8 in the PE header, the checksum at 88.
  pe=$(u32 "$a" 60)
  others=$({ cmp -l "$work/$program.zero" "$a" || true; } |
    awk -v pe="$pe" '{ at = $1 - 1 - pe } !((at >= 8 && at < 12) || (at >= 88 && at < 92))' | wc -l)
  [ "$others" = 0 ] || { echo "FAIL: SOURCE_DATE_EPOCH changed $others bytes of $program besides stamp and checksum"; status=1; }
done
[ $status = 0 ] && echo "reproducible: ${programs[*]} $archive"
exit $status
