#!/usr/bin/env bash
# Two builds of the shipped Windows programs (launcher.exe, launcher-tool.exe)
# give the same bytes: one from this checkout into a temporary build folder, one
# from a copy of the checkout at another path (with a blank in it) into another,
# later, in another time zone, locale and umask. Then the first is configured
# with SOURCE_DATE_EPOCH, and its PE header must carry exactly that time.
# Usage: reproducible_test.sh SOURCE_DIR [CMAKE]
set -euo pipefail
source=$(cd "$1" && pwd)
cmake=${2:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
programs=(launcher.exe launcher-tool.exe)

# configure SOURCE BUILD: the shipped targets only, as the windows preset builds them.
build() {
  "$cmake" -S "$1" -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DLAUNCHER_TESTS=OFF >"$2.log" 2>&1 &&
    "$cmake" --build "$2" --parallel 4 --target launcher launcher-tool >>"$2.log" 2>&1 ||
    { cat "$2.log"; echo "FAIL: the build in $2 failed"; exit 1; }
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

copy="$work/elsewhere/a copy of the checkout"
mkdir -p "$copy"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
(umask 077 && export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 && build "$copy" "$work/b-at-another-path")

for program in "${programs[@]}"; do
  a=$work/a/bin/$program b=$work/b-at-another-path/bin/$program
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
[ $status = 0 ] && echo "reproducible: ${programs[*]}"
exit $status
