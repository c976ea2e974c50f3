#!/usr/bin/python3
"""Draws Vantreo's pictures (tree bitmaps, window background, icon) as BMP, ICO and PNG files.

Standard library only: every file is written byte by byte with struct (and zlib for PNG).
Run it from anywhere; it writes next to itself, and the same program always writes the same
bytes.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# --- file writers -------------------------------------------------------------------------


def bmp_info_header(width, height, bits, image_size, colours=0):
    """BITMAPINFOHEADER; rows are stored bottom-up, so height is positive."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size,
                       2835, 2835, colours, 0)


def bmp_file(info_and_palette, pixels):
    offset = 14 + len(info_and_palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info_and_palette + pixels


def rows_24bit(image):
    """image: list of rows (top first) of (r, g, b); returns bottom-up padded BGR rows."""
    out = bytearray()
    for row in reversed(image):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (-len(line) % 4)
        out += line
    return bytes(out)


def rows_4bit(indices):
    """indices: rows (top first) of palette indices 0..15; two pixels per byte, high first."""
    out = bytearray()
    for row in reversed(indices):
        line = bytearray()
        for i in range(0, len(row), 2):
            low = row[i + 1] if i + 1 < len(row) else 0
            line.append((row[i] << 4) | low)
        line += b"\0" * (-len(line) % 4)
        out += line
    return bytes(out)


def rows_mask(opaque):
    """AND mask of an icon: bit 1 = transparent; one bit per pixel, rows padded to 4 bytes."""
    out = bytearray()
    for row in reversed(opaque):
        line = bytearray()
        for i in range(0, len(row), 8):
            byte = 0
            for bit, solid in enumerate(row[i:i + 8]):
                if not solid:
                    byte |= 0x80 >> bit
            line.append(byte)
        line += b"\0" * (-len(line) % 4)
        out += line
    return bytes(out)


def palette_bytes(palette):
    return b"".join(bytes((b, g, r, 0)) for r, g, b in palette)


def write_bmp24(name, image):
    pixels = rows_24bit(image)
    info = bmp_info_header(len(image[0]), len(image), 24, len(pixels))
    save(name, bmp_file(info, pixels))


def write_ico4(name, indices, opaque, palette):
    """One 4-bit image: the header's height counts the colour rows and the mask rows."""
    width, height = len(indices[0]), len(indices)
    xor_bits, and_bits = rows_4bit(indices), rows_mask(opaque)
    info = bmp_info_header(width, 2 * height, 4, len(xor_bits) + len(and_bits), 16)
    image = info + palette_bytes(palette) + xor_bits + and_bits
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    save(name, directory + entry + image)


def write_png(name, indices, opaque, palette):
    """The icon again as an RGBA PNG: desktop icon themes take PNG, not ICO."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = bytearray()
    for row, solid in zip(indices, opaque):
        raw.append(0)  # no filter
        for index, shown in zip(row, solid):
            raw += bytes(palette[index]) + bytes((255 if shown else 0,))
    header = struct.pack(">IIBBBBB", len(indices[0]), len(indices), 8, 6, 0, 0, 0)
    save(name, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
         + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


# --- tree pictures (16 x 16) --------------------------------------------------------------

# White ground: the tree and the folder list are white, and the folder list keys it out.
TREE_COLOURS = {
    ".": (255, 255, 255),
    "k": (96, 64, 0),      # folder outline
    "y": (255, 232, 140),  # folder, lit
    "Y": (240, 196, 56),   # folder, body
    "o": (200, 144, 24),   # folder, shade
    "K": (48, 48, 48),     # page and computer outline
    "w": (250, 250, 250),  # page
    "g": (150, 150, 150),  # text lines, grey metal
    "s": (208, 208, 208),  # computer case
    "b": (0, 64, 192),     # screen
    "B": (96, 160, 255),   # screen glare
    "G": (0, 200, 0),      # power light
}

CLOSED = """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkkk.
kyyyyyyyyyyyyyyk
kYYYYYYYYYYYYYYk
kYYYYYYYYYYYYYYk
kYYYYYYYYYYYYYYk
kYYYYYYYYYYYYYYk
kYYYYYYYYYYYYYYk
kYYYYYYYYYYYYYok
kooooooooooooook
.kkkkkkkkkkkkkk.
................
................
"""

OPEN = """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kyyyyyyyyyyyyk..
kyyyyyyyyyyyyk..
kyykkkkkkkkkkkkk
kyykyyyyyyyyyyyk
kykYYYYYYYYYYYk.
kykYYYYYYYYYYYk.
kkYYYYYYYYYYYk..
kkYYYYYYYYYYok..
koooooooooook...
.kkkkkkkkkkkk...
................
"""

LEAF = """
................
..KKKKKKKK......
..KwwwwwwKK.....
..KwwwwwwKwK....
..KwwwwwwKKKK...
..KwggggwwwwK...
..KwwwwwwwwwK...
..KwggggggggK...
..KwwwwwwwwwK...
..KwggggggggK...
..KwwwwwwwwwK...
..KwggggggggK...
..KwwwwwwwwwK...
..KwwwwwwwwwK...
..KKKKKKKKKKK...
................
"""

ROOT = """
................
.KKKKKKKKKKKKKK.
.KssssssssssssK.
.KsbbbbbbbbbbsK.
.KsbBBbbbbbbbsK.
.KsbBbbbbbbbbsK.
.KsbbbbbbbbbbsK.
.KsbbbbbbbbbbsK.
.KsbbbbbbbbbbsK.
.KssssssssssssK.
.KKKKKKKKKKKKKK.
......KggK......
...KKKKKKKKKK...
..KssssssssGsK..
..KggggggggggK..
..KKKKKKKKKKKK..
"""


def from_art(art, colours):
    rows = [line for line in art.strip("\n").split("\n")]
    assert len(rows) == 16 and all(len(row) == 16 for row in rows), art
    return [[colours[c] for c in row] for row in rows]


# --- window background (563 x 250) --------------------------------------------------------

BACKGROUND_WIDTH, BACKGROUND_HEIGHT = 563, 250
VISIBLE_WIDTH = 558  # the window's client width; the picture's last 5 columns are cut off
FRAME = 5
RED_LINE = (550, 553)  # columns [550, 553): just inside the right frame
FRAME_BLUE = (24, 40, 176)
# Bevel shades by depth into the frame: the top and left edges catch the light...
LIT_EDGE = [(168, 184, 255), (112, 132, 240), FRAME_BLUE, FRAME_BLUE, (8, 16, 96)]
# ...the bottom and right edges are in shade, and the inner rim is the other way round.
SHADED_EDGE = [(0, 0, 64), (8, 16, 112), FRAME_BLUE, FRAME_BLUE, (128, 148, 244)]


def frame_colour(x, y):
    """The bevel colour at (x, y), or None inside the frame."""
    near_lit = min(x, y)  # distance to the top or left edge
    near_shaded = min(VISIBLE_WIDTH - 1 - x, BACKGROUND_HEIGHT - 1 - y)
    depth = min(near_lit, near_shaded)
    if depth >= FRAME:
        return None
    # Corners are mitred: each pixel takes the nearer edge; on the diagonal the shade wins.
    return (LIT_EDGE if near_lit < near_shaded else SHADED_EDGE)[depth]


def gradient_colour(x):
    """Blue on the left fading to white; the curve puts (128, 128, 255) where the save-login
    check box (x 192..208) sits, so its plain background blends in."""
    inner_left, inner_right = FRAME, RED_LINE[0] - 1
    t = max(0.0, min(1.0, (x - inner_left) / (inner_right - inner_left)))
    level = round(255 * t ** 0.65)
    return (level, level, 255)


def background():
    image = []
    for y in range(BACKGROUND_HEIGHT):
        row = []
        for x in range(BACKGROUND_WIDTH):
            # Past the window's right edge the frame simply carries on.
            colour = frame_colour(min(x, VISIBLE_WIDTH - 1), y)
            if colour is None:
                colour = (200, 0, 0) if RED_LINE[0] <= x < RED_LINE[1] else gradient_colour(x)
            row.append(colour)
        image.append(row)
    return image


# --- icon (32 x 32, 16 colours) -----------------------------------------------------------

# The classic 16-colour palette, so every index means what a 4-bit viewer expects.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, OLIVE, RED, GREEN, YELLOW, BLUE, CYAN, WHITE = 0, 3, 9, 10, 11, 12, 14, 15


def icon():
    """The server (a globe) above the local side (a folder), with an upload arrow on the left
    and a download arrow on the right; shapes get a black outline where they meet the
    transparent ground."""
    size = 32
    pixels = [[BLACK] * size for _ in range(size)]
    opaque = [[False] * size for _ in range(size)]
    shapes = [globe(cx=16, cy=8.5, radius=8.5), folder(left=8, top=19, width=17, height=13),
              arrow(x=3, top=9, bottom=29, colour=RED, pointing_down=False),
              arrow(x=28, top=9, bottom=29, colour=GREEN, pointing_down=True)]
    for shape in shapes:
        for (x, y), colour in shape.items():
            pixels[y][x], opaque[y][x] = colour, True
    outline = set()
    for shape in shapes:
        for x, y in shape:
            for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                if 0 <= nx < size and 0 <= ny < size and not opaque[ny][nx]:
                    outline.add((nx, ny))
    for x, y in outline:
        pixels[y][x], opaque[y][x] = BLACK, True
    return pixels, opaque


def globe(cx, cy, radius):
    """Sea with two meridians, the axis, the equator and two parallels."""
    shape = {}
    for y in range(32):
        for x in range(32):
            u, v = (x + 0.5 - cx) / radius, (y + 0.5 - cy) / radius
            if u * u + v * v > 0.92:
                continue
            rim = (1 - v * v) ** 0.5
            half_pixel = 0.5 / radius
            line = (abs(u) < half_pixel or abs(abs(u) - 0.6 * rim) < half_pixel
                    or abs(v) < half_pixel or abs(abs(v) - 0.55) < half_pixel)
            shine = (u + 0.45) ** 2 + (v + 0.45) ** 2 < 0.02
            shape[(x, y)] = WHITE if shine else CYAN if line else BLUE
    return shape


def folder(left, top, width, height):
    """A closed folder: a tab at the top left, the body shaded along the bottom."""
    shape = {}
    right, bottom = left + width - 1, top + height - 1
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if y < top + 2 and x > left + width // 3:
                continue
            colour = OLIVE if y >= bottom - 1 else YELLOW
            if y == top + 2 and x > left + width // 3:
                colour = OLIVE
            shape[(x, y)] = colour
    return shape


def arrow(x, top, bottom, colour, pointing_down):
    """A 3-pixel shaft with a 7-pixel head at one end."""
    shape = {}
    tip = bottom if pointing_down else top
    for y in range(top, bottom + 1):
        from_tip = abs(y - tip)
        half = from_tip if from_tip < 4 else 1
        for dx in range(-half, half + 1):
            shape[(x + dx, y)] = colour
    return shape


# --- main ---------------------------------------------------------------------------------


def main():
    for name, art in (("closed", CLOSED), ("open", OPEN), ("leaf", LEAF), ("root", ROOT)):
        write_bmp24(name + ".bmp", from_art(art, TREE_COLOURS))
    write_bmp24("background.bmp", background())
    pixels, opaque = icon()
    write_ico4("vantreo.ico", pixels, opaque, VGA)
    write_png("vantreo.png", pixels, opaque, VGA)


if __name__ == "__main__":
    main()
