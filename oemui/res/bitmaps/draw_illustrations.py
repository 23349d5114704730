#!/usr/bin/env python3
"""Draws the status page's five paper-path illustrations as 8-bit BMP files.

Simple line drawings on white, 150 x 94 pixels: the printer body in grey, paper in white
with a dark outline, the part that needs the user's attention in orange, arrows in blue.
Run again after changing a drawing; the .bmp files are what the resource script links.
"""
import struct

W, H = 150, 94
PALETTE = [(255, 255, 255), (40, 40, 40), (170, 170, 170), (230, 120, 20), (30, 90, 200),
           (225, 225, 225)]
WHITE, INK, GREY, ORANGE, BLUE, LIGHT = range(6)


class Canvas:
    def __init__(self):
        self.px = [[WHITE] * W for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(width):
                for dy in range(width):
                    self.dot(x + dx - width // 2, y + dy - width // 2, c)

    def rect(self, x0, y0, x1, y1, outline, fill=None):
        if fill is not None:
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    self.dot(x, y, fill)
        self.line(x0, y0, x1, y0, outline)
        self.line(x1, y0, x1, y1, outline)
        self.line(x1, y1, x0, y1, outline)
        self.line(x0, y1, x0, y0, outline)

    def arrow(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c, 2)
        # A head of two short strokes, pointing along the shaft.
        dx, dy = x1 - x0, y1 - y0
        n = max((dx * dx + dy * dy) ** 0.5, 1)
        ux, uy = dx / n, dy / n
        for sx, sy in ((-uy, ux), (uy, -ux)):
            self.line(x1, y1, round(x1 - 7 * ux + 5 * sx), round(y1 - 7 * uy + 5 * sy), c, 2)

    def save(self, path):
        row = (W + 3) & ~3
        pixels = bytearray()
        for y in range(H - 1, -1, -1):
            pixels += bytes(self.px[y]) + b"\0" * (row - W)
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
        palette += b"\0\0\0\0" * (256 - len(PALETTE))
        offset = 14 + 40 + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
        with open(path, "wb") as f:
            f.write(header + info + palette + pixels)


def printer(c, cover=GREY, tray=GREY):
    c.rect(30, 30, 120, 78, INK, GREY)          # body
    c.rect(34, 22, 116, 30, INK, cover)         # top cover
    c.rect(120, 56, 142, 62, INK, tray)         # output tray
    c.rect(8, 40, 30, 46, INK, LIGHT)           # feeder
    c.rect(40, 66, 60, 72, INK, LIGHT)          # panel


c = Canvas()  # 112: the printer with arrows along the paper path
printer(c)
c.arrow(6, 36, 40, 36, BLUE)
c.arrow(60, 50, 100, 50, BLUE)
c.arrow(112, 59, 146, 59, BLUE)
c.save("printer_path.bmp")

c = Canvas()  # 113: a sheet going into the feeder
printer(c)
c.rect(4, 14, 26, 40, INK, WHITE)
for y in (20, 25, 30):
    c.line(8, y, 22, y, GREY)
c.arrow(15, 6, 15, 38, ORANGE)
c.save("paper_loading.bmp")

c = Canvas()  # 114: the stack of sheets in the feeder
printer(c)
for i in range(5):
    c.rect(6 + i, 28 - 3 * i, 28 + i, 40 - 3 * i, INK, WHITE)
c.line(4, 44, 34, 44, ORANGE, 2)
c.save("paper_stack.bmp")

c = Canvas()  # 115: the top cover, raised
c.rect(30, 30, 120, 78, INK, GREY)
c.rect(120, 56, 142, 62, INK, GREY)
c.rect(8, 40, 30, 46, INK, LIGHT)
c.line(34, 30, 110, 6, INK, 2)
c.line(34, 30, 110, 14, ORANGE, 3)
c.arrow(100, 40, 100, 18, BLUE)
c.save("top_cover.bmp")

c = Canvas()  # 116: the output tray being opened
printer(c, tray=ORANGE)
c.arrow(124, 74, 146, 74, BLUE)
c.rect(124, 46, 144, 55, INK, WHITE)
c.save("output_tray.bmp")
