#!/usr/bin/env bash
# tools/make_icon.py: from PNG images, an .ico that holds each image as it is
# (sorted by size, 256 pixels written as 0), which windres takes for
# LAUNCHER_ICON; images it cannot hold are refused, naming them, with nothing
# written; and without images, the default icon of three sizes.
# Usage: make_icon_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/make-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
cd "$work"

# PNG files of the sizes given, each a plain colour, made here.
python3 - <<'PY'
import struct, zlib
def png(width, height):
    rows = b"".join(b"\x00" + bytes([200, 50, 30, 255]) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
for size in (16, 32, 48, 256, 300):
    open(f"{size}.png", "wb").write(png(size, size))
PY

python3 "$source/tools/make_icon.py" app.ico 256.png 16.png 48.png 32.png || fail "make_icon.py refused four PNG files"
# The directory, and each entry's bytes against its PNG file.
python3 - <<'PY' || fail "app.ico does not hold the four images as given"
import struct, sys
data = open("app.ico", "rb").read()
reserved, kind, count = struct.unpack("<HHH", data[:6])
assert (reserved, kind, count) == (0, 1, 4), (reserved, kind, count)
for i, size in enumerate((16, 32, 48, 256)):
    width, height, colours, _, planes, bits, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
    assert (width, height) == (size % 256, size % 256), (i, width, height)
    assert (planes, bits) == (1, 32), (planes, bits)
    assert data[offset:offset + length] == open(f"{size}.png", "rb").read(), size
PY
if command -v x86_64-w64-mingw32-windres >/dev/null; then
  printf '1 ICON "app.ico"\n' >icon.rc
  x86_64-w64-mingw32-windres icon.rc -O coff -o icon.o || fail "windres does not take the icon made of PNG files"
fi

# Refused, naming the image, with nothing written.
printf 'not an image' >text.png
for images in "text.png" "300.png" "16.png 32.png 16.png" "missing.png"; do
  # shellcheck disable=SC2086
  if python3 "$source/tools/make_icon.py" refused.ico $images 2>err.txt; then
    fail "make_icon.py took $images"
  fi
  last=${images##* }
  grep -q "^make_icon.py: .*$last" err.txt || fail "the refusal of $images does not name $last: $(cat err.txt)"
  [ ! -e refused.ico ] || fail "make_icon.py wrote refused.ico for $images"
done

# The default icon: three sizes, as before.
python3 "$source/tools/make_icon.py" default.ico
python3 -c 'import struct; d = open("default.ico", "rb").read(); assert struct.unpack("<HHH", d[:6]) == (0, 1, 3)' ||
  fail "the default icon is not three images"

[ $status = 0 ] && echo "make_icon.py: the .ico holds the PNG images as given"
exit $status
