#!/usr/bin/env python3
"""Draws the launcher's default icon (a blue rounded square with a white
"start" triangle) at 16, 32 and 48 pixels and writes it as one .ico file."""
import struct
import sys


def pixel(size, x, y):
    """BGRA of one pixel; 0,0 is the top-left corner."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    r = 0.22  # corner radius, as a fraction of the side
    cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # The triangle points right: from (0.36, 0.26) and (0.36, 0.74) to (0.74, 0.5).
    if u >= 0.36 and abs(v - 0.5) <= (0.74 - u) * (0.24 / 0.38):
        return (255, 255, 255, 255)
    shade = int(200 - 60 * v)
    return (shade, int(shade * 0.55), 30, 255)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bitmaps run bottom-up
        rows.append(b"".join(bytes(pixel(size, x, y)) for x in range(size)))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + bytes(mask_row * size)


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "launcher.ico")
