#!/usr/bin/env python3
"""Draws the status-bar pictures and the About banner's picture into src/res/bitmaps as PNG files.

The pictures are simple shapes drawn with four-by-four supersampling, so their edges are
smooth at 16 pixels. Run it again after changing a drawing; it needs Python 3 alone.

  157  the busy animation: eight 16-pixel frames side by side, a dot running round a ring
  158  the idle picture: the same ring at rest
  173  zone "Internet": a globe
  174  zone "Local Intranet": a screen joined to a small network
  175  any other zone: a grey disc with a question mark
  176  zone "Trusted sites": a green disc with a tick
  177  zone "Restricted sites": a red disc with a bar
  178  the secure-page lock, closed
  179  the lock, open
  180  zone "My Computer": a screen on its stand
  198  the About banner's picture, 32 pixels: a filing cabinet of three drawers with a globe
       before it, the program's Library of web pages
"""

import math
import os
import struct
import sys
import zlib

SIZE = 16
SAMPLES = 4


class Canvas:
    def __init__(self, width, height, cell=None):
        """A picture of `width` x `height`; a strip of pictures side by side has cells of
        `cell` pixels, into which each fill draws."""
        self.width = width
        self.height = height
        self.cell = cell if cell else width
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, inside, colour, dx=0):
        """Paints `colour` (r, g, b[, a] in 0..1) wherever `inside(x, y)` holds."""
        r, g, b = colour[:3]
        alpha = colour[3] if len(colour) > 3 else 1.0
        for y in range(self.height):
            for x in range(dx, min(self.width, dx + self.cell)):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        px = x - dx + (sx + 0.5) / SAMPLES
                        py = y + (sy + 0.5) / SAMPLES
                        if inside(px, py):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                br, bg, bb, ba = self.pixels[y][x]
                out_a = a + ba * (1 - a)
                if out_a <= 0:
                    continue

                def mix(top, bottom):
                    return (top * a + bottom * ba * (1 - a)) / out_a

                self.pixels[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), out_a)

    def png(self):
        rows = b""
        for row in self.pixels:
            rows += b"\x00" + bytes(
                int(round(max(0.0, min(1.0, c)) * 255)) for pixel in row for c in pixel)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# ---- shapes: each returns a test of one point ----

def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def segment(x1, y1, x2, y2, width):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return (x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def both(first, second):
    return lambda x, y: first(x, y) and second(x, y)


def either(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


OUTLINE = (0.16, 0.18, 0.24)
WHITE = (1, 1, 1)


def busy_ring(canvas, lit, dx=0):
    """Eight dots round the middle; dot `lit` is brightest and the two before it fade."""
    for i in range(8):
        angle = -math.pi / 2 + i * math.pi / 4
        cx = 8 + 5.2 * math.cos(angle)
        cy = 8 + 5.2 * math.sin(angle)
        behind = (lit - i) % 8 if lit is not None else 8
        shade = {0: (0.13, 0.38, 0.80), 1: (0.35, 0.55, 0.86), 2: (0.58, 0.70, 0.90)}.get(
            behind, (0.76, 0.78, 0.82))
        canvas.fill(disc(cx, cy, 1.7), shade, dx)


def screen(canvas, left, top, right, bottom):
    canvas.fill(box(left, top, right, bottom), OUTLINE)
    canvas.fill(box(left + 1, top + 1, right - 1, bottom - 1), (0.36, 0.62, 0.92))
    canvas.fill(box(left + 1, top + 1, right - 1, top + 2.5), (0.62, 0.80, 0.98))


def lock(canvas, open_):
    shackle = ring(8, 6.5, 4.2, 2.6)
    if open_:
        canvas.fill(both(ring(10.5, 4.5, 4.2, 2.6), lambda x, y: y <= 4.5), (0.45, 0.47, 0.52))
        canvas.fill(box(12.1, 4.5, 14.7, 7.5), (0.45, 0.47, 0.52))
    else:
        canvas.fill(both(shackle, lambda x, y: y <= 6.5), (0.45, 0.47, 0.52))
        canvas.fill(either(box(3.8, 6.5, 5.4, 8), box(10.6, 6.5, 12.2, 8)), (0.45, 0.47, 0.52))
    canvas.fill(box(2.5, 7.5, 13.5, 15), (0.55, 0.40, 0.05))
    canvas.fill(box(3.5, 8.5, 12.5, 14), (0.98, 0.78, 0.22))
    canvas.fill(box(3.5, 8.5, 12.5, 9.8), (1.0, 0.90, 0.55))
    canvas.fill(either(disc(8, 11, 1.2), box(7.5, 11, 8.5, 13.2)), (0.40, 0.28, 0.04))


def draw_all():
    pictures = {}

    strip = Canvas(SIZE * 8, SIZE, SIZE)
    for frame in range(8):
        busy_ring(strip, frame, frame * SIZE)
    pictures[157] = strip

    idle = Canvas(SIZE, SIZE)
    busy_ring(idle, None)
    pictures[158] = idle

    globe = Canvas(SIZE, SIZE)
    globe.fill(disc(8, 8, 7.3), (0.10, 0.32, 0.62))
    globe.fill(disc(8, 8, 6.3), (0.30, 0.60, 0.92))
    land = either(disc(5.5, 6, 2.4), disc(10.5, 10.5, 2.2), disc(11, 4.8, 1.2))
    globe.fill(both(disc(8, 8, 6.3), land), (0.30, 0.72, 0.32))
    grid = either(ring(8, 8, 6.3, 5.7), box(1.7, 7.7, 14.3, 8.3),
                  lambda x, y: abs(((x - 8) / 3.2) ** 2 + ((y - 8) / 6.3) ** 2 - 1) < 0.12)
    globe.fill(both(disc(8, 8, 6.3), grid), (0.85, 0.93, 1.0, 0.7))
    pictures[173] = globe

    intranet = Canvas(SIZE, SIZE)
    screen(intranet, 3, 1, 13, 9)
    intranet.fill(box(7.3, 9, 8.7, 12), OUTLINE)
    intranet.fill(box(1, 12, 15, 13.2), OUTLINE)
    for x in (2.5, 8, 13.5):
        intranet.fill(disc(x, 12.6, 1.8), (0.25, 0.55, 0.30))
    pictures[174] = intranet

    unknown = Canvas(SIZE, SIZE)
    unknown.fill(disc(8, 8, 7.3), (0.38, 0.40, 0.44))
    unknown.fill(disc(8, 8, 6.3), (0.62, 0.64, 0.68))
    question = either(both(ring(8, 6, 3.0, 1.6), lambda x, y: y <= 6 or x >= 8),
                      box(7.3, 8.4, 8.7, 10.4), disc(8, 12.2, 1.0))
    unknown.fill(question, WHITE)
    pictures[175] = unknown

    trusted = Canvas(SIZE, SIZE)
    trusted.fill(disc(8, 8, 7.3), (0.12, 0.45, 0.16))
    trusted.fill(disc(8, 8, 6.3), (0.26, 0.68, 0.30))
    trusted.fill(either(segment(4.4, 8.2, 7, 10.9, 2.1), segment(7, 10.9, 11.8, 5, 2.1)), WHITE)
    pictures[176] = trusted

    restricted = Canvas(SIZE, SIZE)
    restricted.fill(disc(8, 8, 7.3), (0.55, 0.06, 0.06))
    restricted.fill(disc(8, 8, 6.3), (0.86, 0.18, 0.16))
    restricted.fill(box(3.5, 6.8, 12.5, 9.2), WHITE)
    pictures[177] = restricted

    closed = Canvas(SIZE, SIZE)
    lock(closed, False)
    pictures[178] = closed

    opened = Canvas(SIZE, SIZE)
    lock(opened, True)
    pictures[179] = opened

    computer = Canvas(SIZE, SIZE)
    screen(computer, 1, 1, 15, 11)
    computer.fill(box(6.5, 11, 9.5, 13), OUTLINE)
    computer.fill(box(3.5, 13, 12.5, 14.6), OUTLINE)
    pictures[180] = computer

    pictures[198] = cabinet_picture()
    return pictures


def cabinet_picture():
    """The About banner's picture: a filing cabinet with a globe before its lower corner."""
    picture = Canvas(32, 32)
    # The cabinet's body, with a darker side for depth.
    picture.fill(box(4, 2, 24, 30), OUTLINE)
    picture.fill(box(5, 3, 23, 29), (0.52, 0.58, 0.66))
    picture.fill(box(21, 3, 23, 29), (0.40, 0.45, 0.53))
    for top in (4, 12, 20):
        # A drawer front, its label card and its handle.
        picture.fill(box(6, top, 20, top + 7.2), (0.30, 0.34, 0.42))
        picture.fill(box(6.8, top + 0.8, 19.2, top + 6.2), (0.74, 0.79, 0.86))
        picture.fill(box(6.8, top + 0.8, 19.2, top + 1.8), (0.88, 0.91, 0.95))
        picture.fill(box(10, top + 2.2, 16, top + 3.8), WHITE)
        picture.fill(box(10, top + 2.2, 16, top + 3.8 - 0.6), (0.96, 0.90, 0.62))
        picture.fill(box(11, top + 4.5, 15, top + 5.9), OUTLINE)
    # The globe: the web pages the drawers hold.
    picture.fill(disc(24, 24, 7.4), (0.10, 0.32, 0.62))
    picture.fill(disc(24, 24, 6.4), (0.30, 0.60, 0.92))
    land = either(disc(21.5, 21.8, 2.6), disc(26.6, 26.8, 2.4), disc(27.2, 20.6, 1.3))
    picture.fill(both(disc(24, 24, 6.4), land), (0.30, 0.72, 0.32))
    grid = either(box(17.6, 23.7, 30.4, 24.3),
                  lambda x, y: abs(((x - 24) / 3.2) ** 2 + ((y - 24) / 6.4) ** 2 - 1) < 0.1)
    picture.fill(both(disc(24, 24, 6.4), grid), (0.85, 0.93, 1.0, 0.7))
    return picture


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(top, "src", "res", "bitmaps")
    for number, canvas in sorted(draw_all().items()):
        path = os.path.join(folder, "%d.png" % number)
        with open(path, "wb") as out:
            out.write(canvas.png())
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
