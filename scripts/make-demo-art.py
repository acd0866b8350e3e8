#!/usr/bin/env python3
"""Makes the demo's pictures from simple shapes: scenes/demo/art/*.png.
The output is committed; run this again only to change the art. Only the
standard library is used, and every pixel comes from fixed math, so the same
files come out on every machine."""

import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "demo", "art")
SS = 3  # sub-samples a side for the edges of shapes


def hexcolor(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class Canvas:
    """Straight-alpha RGBA pixels, top row first; shapes are drawn 'over'."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, color, cover):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        p = self.px[y * self.w + x]
        a = color[3] / 255.0 * cover
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = int(round((color[i] * a + p[i] * da * (1 - a)) / oa))
        p[3] = int(round(oa * 255))

    def shape(self, inside, box, color):
        """Fills the points where inside(x, y) holds, x and y in pixels (pixel
        centres at +0.5); box = (x0, y0, x1, y1) bounds the work."""
        x0, y0, x1, y1 = (max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1]))),
                          min(self.w, int(math.ceil(box[2]))), min(self.h, int(math.ceil(box[3]))))
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    c = color(x, y) if callable(color) else color
                    self.blend(x, y, c, hits / (SS * SS))

    def ellipse(self, cx, cy, rx, ry, color):
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   (cx - rx, cy - ry, cx + rx, cy + ry), color)

    def rect(self, x0, y0, x1, y1, color, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if radius <= 0:
                return True
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
        self.shape(inside, (x0, y0, x1, y1), color)

    def polygon(self, points, color):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            c = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.shape(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def gradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            for x in range(self.w):
                self.blend(x, y, c, 1.0)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                if p[3]:
                    self.blend(ox + x, oy + y, p, 1.0)

    def png(self, name):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for p in self.px[y * self.w:(y + 1) * self.w]:
                raw.extend(bytes(p))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


def hills(c, base, amp, period, phase, color):
    w = c.w
    pts = [(0, c.h)]
    for i in range(0, w + 8, 8):
        pts.append((i, base - amp * (0.6 * math.sin(i / period + phase) + 0.4 * math.sin(i / (period * 0.47) + phase * 2))))
    pts.append((w, c.h))
    c.polygon(pts, color)


def tree(c, x, ground, size, trunk, leaves):
    c.rect(x - size * 0.08, ground - size * 0.55, x + size * 0.08, ground, trunk)
    c.ellipse(x, ground - size * 0.75, size * 0.38, size * 0.32, leaves)
    c.ellipse(x - size * 0.22, ground - size * 0.58, size * 0.26, size * 0.22, leaves)
    c.ellipse(x + size * 0.22, ground - size * 0.6, size * 0.26, size * 0.22, leaves)


def title(name, sky_top, sky_bottom, sun, sun_y, far, near, leaves):
    c = Canvas(480, 270)
    c.gradient(sky_top, sky_bottom)
    c.ellipse(360, sun_y, 26, 26, sun)
    hills(c, 190, 18, 40, 0.5, far)
    hills(c, 225, 14, 28, 2.0, near)
    tree(c, 90, 222, 90, hexcolor("4a3020"), leaves)
    c.png(name)


def meadow():
    c = Canvas(480, 270)
    c.gradient(hexcolor("7ec8f0"), hexcolor("d8f0f8"), 0, 170)
    for cx, cy, s in ((90, 50, 1.0), (300, 35, 0.8), (410, 70, 0.6)):
        for dx, dy, r in ((0, 0, 16), (14, 4, 12), (-14, 5, 11), (6, -8, 12)):
            c.ellipse(cx + dx * s, cy + dy * s, r * s * 1.3, r * s, (255, 255, 255, 235))
    hills(c, 160, 12, 45, 1.0, hexcolor("7fb36a"))
    c.rect(0, 168, 480, 270, hexcolor("5fa04a"))
    hills(c, 185, 6, 20, 0.3, hexcolor("4f9040"))
    tree(c, 420, 190, 110, hexcolor("5a3a22"), hexcolor("2f7a36"))
    # Flowers, placed by a fixed sequence.
    s = 7
    for i in range(60):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        x = s % 480
        y = 190 + (s >> 9) % 75
        col = (hexcolor("f5e04a"), hexcolor("f0f0f0"), hexcolor("e86aa0"))[(s >> 5) % 3]
        c.ellipse(x, y, 2.2, 2.2, col)
    c.png("meadow.png")


def tovelandra():
    c = Canvas(96, 192)
    skin, hair, dress = hexcolor("f2c9a0"), hexcolor("6b3a1e"), hexcolor("3f8f5f")
    c.ellipse(48, 40, 30, 32, hair)                                  # hair behind
    c.rect(20, 44, 76, 96, hair, radius=12)                           # long hair
    c.rect(36, 158, 46, 186, skin)                                    # legs
    c.rect(51, 158, 61, 186, skin)
    c.rect(32, 180, 47, 190, hexcolor("5a2e1a"), radius=3)            # boots
    c.rect(50, 180, 65, 190, hexcolor("5a2e1a"), radius=3)
    c.polygon([(30, 84), (66, 84), (80, 164), (16, 164)], dress)     # dress
    c.rect(30, 84, 66, 96, hexcolor("2f6f4a"))                        # bodice
    c.rect(14, 86, 24, 140, skin, radius=5)                           # arms
    c.rect(72, 86, 82, 140, skin, radius=5)
    c.rect(42, 70, 54, 86, skin)                                      # neck
    c.ellipse(48, 46, 22, 25, skin)                                   # face
    c.polygon([(24, 36), (48, 16), (72, 36), (70, 26), (48, 12), (26, 26)], hair)  # fringe
    c.ellipse(40, 48, 3, 4, hexcolor("2a2a40"))                      # eyes
    c.ellipse(56, 48, 3, 4, hexcolor("2a2a40"))
    c.ellipse(34, 58, 4, 2.5, hexcolor("f0a0a0", 160))               # cheeks
    c.ellipse(62, 58, 4, 2.5, hexcolor("f0a0a0", 160))
    c.rect(43, 62, 53, 64, hexcolor("b05050"), radius=1)              # mouth
    c.ellipse(72, 24, 7, 5, hexcolor("e84a5f"))                      # ribbon
    c.png("tovelandra.png")


def fox():
    c = Canvas(64, 64)
    orange, white, dark = hexcolor("e8711c"), hexcolor("fbf3e6"), hexcolor("2a1a12")
    c.polygon([(8, 4), (26, 20), (10, 30)], orange)                  # ears
    c.polygon([(56, 4), (38, 20), (54, 30)], orange)
    c.polygon([(11, 10), (21, 20), (12, 25)], dark)
    c.polygon([(53, 10), (43, 20), (52, 25)], dark)
    c.ellipse(32, 34, 24, 20, orange)                                # head
    c.polygon([(10, 36), (32, 62), (54, 36), (32, 44)], white)      # muzzle
    c.ellipse(24, 31, 3, 4, dark)                                    # eyes
    c.ellipse(40, 31, 3, 4, dark)
    c.ellipse(32, 56, 4, 3, dark)                                    # nose
    c.png("fox.png")


def cabinet():
    c = Canvas(480, 270, hexcolor("1c1030"))
    for i in range(0, 480, 24):                                       # wallpaper stripes
        c.rect(i, 0, i + 12, 270, hexcolor("22143a"))
    c.rect(40, 6, 440, 270, hexcolor("8a1c2c"), radius=10)            # cabinet body
    c.rect(52, 14, 428, 66, hexcolor("f0c040"), radius=6)             # marquee (lamps and score sit on it)
    c.rect(58, 20, 422, 60, hexcolor("301018"), radius=4)
    c.rect(58, 74, 422, 252, hexcolor("2a6a3a"), radius=6)            # play field
    for i in range(6):
        c.rect(58, 90 + i * 22, 422, 92 + i * 22, hexcolor("32783f"))
    for x in (58, 422):
        c.rect(x - 4, 70, x + 4, 256, hexcolor("d0a030"))
    # The holes under the foxes at x -3, -1, 1, 3 units, y -3.22 (27 pixels a unit, centre 240, 135).
    for ux in (-3, -1, 1, 3):
        hx, hy = 240 + ux * 27, 135 + 3.22 * 27 + 14
        c.ellipse(hx, hy, 24, 8, hexcolor("6a4a2a"))
        c.ellipse(hx, hy, 20, 6, hexcolor("140a08"))
    c.rect(40, 256, 440, 270, hexcolor("5a1018"))                     # control deck edge
    c.png("cabinet.png")


def lamps():
    names = ["red", "green", "blue", "pink", "yellow"]
    cols = [hexcolor("ff3030"), hexcolor("30e040"), hexcolor("3070ff"), hexcolor("ff80c8"), hexcolor("ffe030")]
    c = Canvas(24 * len(cols), 24)
    for i, col in enumerate(cols):
        ox = 24 * i
        c.ellipse(ox + 12, 12, 11.5, 11.5, (col[0], col[1], col[2], 90))   # glow
        c.ellipse(ox + 12, 12, 8, 8, col)
        c.ellipse(ox + 9, 9, 3, 3, (255, 255, 255, 200))                 # highlight
    c.png("lamps.png")
    return names


# Seven segments: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
SEGMENTS = {0: "abcdef", 1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg",
            9: "abcdfg"}


def digits():
    c = Canvas(32 * 10, 48)
    lit, dim = hexcolor("ff5a2a"), hexcolor("3a1410")
    for n in range(10):
        ox = 32 * n
        c.rect(ox + 1, 1, ox + 31, 47, hexcolor("120808"), radius=4)
        segs = {"a": (8, 5, 24, 9), "d": (8, 39, 24, 43), "g": (8, 22, 24, 26), "f": (4, 8, 8, 23),
                "b": (24, 8, 28, 23), "e": (4, 25, 8, 40), "c": (24, 25, 28, 40)}
        for k, (x0, y0, x1, y1) in segs.items():
            c.rect(ox + x0, y0, ox + x1, y1, lit if k in SEGMENTS[n] else dim, radius=1.5)
    c.png("digits.png")


def button(name, face, edge):
    c = Canvas(192, 48)
    c.rect(0, 0, 192, 48, edge, radius=12)
    c.rect(3, 3, 189, 45, face, radius=10)
    c.rect(8, 5, 184, 18, (255, 255, 255, 60), radius=6)
    c.png(name)


def choice(name, face, edge, pointing_left):
    c = Canvas(240, 72)
    c.rect(0, 0, 240, 72, edge, radius=14)
    c.rect(4, 4, 236, 68, face, radius=11)
    if pointing_left:
        c.polygon([(16, 36), (40, 18), (40, 54)], (255, 255, 255, 220))
    else:
        c.polygon([(224, 36), (200, 18), (200, 54)], (255, 255, 255, 220))
    c.png(name)


def flags():
    c = Canvas(60, 40, (255, 255, 255, 255))                          # white with a red cross
    c.rect(0, 16, 60, 24, hexcolor("c8102e"))
    c.rect(26, 0, 34, 40, hexcolor("c8102e"))
    c.png("flag_english.png")
    c = Canvas(60, 40)
    for i, col in enumerate(("000000", "dd0000", "ffce00")):
        c.rect(0, i * 40 / 3, 60, (i + 1) * 40 / 3, hexcolor(col))
    c.png("flag_german.png")
    c = Canvas(60, 40)
    for i, col in enumerate(("0055a4", "ffffff", "ef4135")):
        c.rect(i * 20, 0, (i + 1) * 20, 40, hexcolor(col))
    c.png("flag_french.png")
    c = Canvas(60, 40, hexcolor("009b3a"))
    c.polygon([(6, 20), (30, 4), (54, 20), (30, 36)], hexcolor("fedf00"))
    c.ellipse(30, 20, 9, 9, hexcolor("002776"))
    c.png("flag_brazil.png")


def panel():
    c = Canvas(64, 64)
    c.rect(0, 0, 64, 64, (20, 16, 40, 220), radius=10)
    c.rect(3, 3, 61, 61, (44, 36, 80, 220), radius=8)
    c.png("panel.png")


def main():
    os.makedirs(OUT, exist_ok=True)
    title("title_dawn.png", hexcolor("f7b07a"), hexcolor("fde6c0"), hexcolor("fff4c8"), 120,
          hexcolor("b78a9a"), hexcolor("6d8f5a"), hexcolor("3f7a3a"))
    title("title_dusk.png", hexcolor("2a2050"), hexcolor("8a5a90"), hexcolor("f0e0ff"), 60,
          hexcolor("4a3a6a"), hexcolor("2a3a40"), hexcolor("1f3a2a"))
    meadow()
    tovelandra()
    fox()
    cabinet()
    lamps()
    digits()
    button("button.png", hexcolor("f0b040"), hexcolor("7a4a10"))
    choice("choice_left.png", hexcolor("e8a030"), hexcolor("6a3a08"), True)
    choice("choice_right.png", hexcolor("4080e0"), hexcolor("102a6a"), False)
    flags()
    panel()


if __name__ == "__main__":
    main()
