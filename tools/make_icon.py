#!/usr/bin/env python3
"""Writes an .ico file for LAUNCHER_ICON.

    make_icon.py OUT.ico                  the launcher's default icon (a blue rounded
                                          square with a white "start" triangle) at
                                          16, 32 and 48 pixels
    make_icon.py OUT.ico A.png [B.png...] the application's own images, one icon
                                          image each (at most 256 pixels a side),
                                          kept as PNG inside the .ico, as Windows
                                          Vista and later read it

Give one image per size Windows shows (16, 32, 48 and 256 pixels cover the
shell's views). Exit 1, writing nothing, when an image is no PNG, is larger than
256 pixels, or two have one size."""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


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


def png_image(path):
    """(width, height, bytes) of a PNG file; raises ValueError saying what is wrong."""
    with open(path, "rb") as f:
        data = f.read()
    # The first chunk of every PNG is IHDR: width and height, big-endian, after the signature.
    if len(data) < 33 or data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError(f"{path}: not a PNG image")
    width, height = struct.unpack(">II", data[16:24])
    if not 1 <= width <= 256 or not 1 <= height <= 256:
        raise ValueError(f"{path}: {width}x{height} pixels; an icon image has at most 256 a side: scale it down")
    return width, height, data


def write_icon(path, images):
    """images: (width, height, bytes, bits per pixel) each; 256 is written as 0."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, height, data, bits in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(data for _, _, data, _ in images))


def main(arguments):
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    out, pngs = arguments[0], arguments[1:]
    if not pngs:
        write_icon(out, [(s, s, image(s), 32) for s in (16, 32, 48)])
        return 0
    images = []
    try:
        for path in pngs:
            width, height, data = png_image(path)
            if any((w, h) == (width, height) for w, h, _, _ in images):
                raise ValueError(f"{path}: a second image of {width}x{height} pixels; give one image per size")
            images.append((width, height, data, 32))
    except (OSError, ValueError) as error:
        print(f"make_icon.py: {error}", file=sys.stderr)
        return 1
    write_icon(out, sorted(images, key=lambda i: (i[0], i[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
