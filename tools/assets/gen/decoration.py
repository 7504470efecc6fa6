"""Decoration stage: six categories of ten items (cake bodies, creams, toppers, fruit,
candles, plate sweets), their thumbnails and the category buttons.

Each category's pictures share one frame: the picture's centre is the category's
place on the cake, so drawing is done in scene coordinates and mapped with Frame.
The finished cake of the layering stage spans 236..606 (top surface centred at
(380, 566), 184 x 40 radii); its plate's top is centred at (379, 276).
"""
import math

from PIL import Image

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix, star_points, heart_points, OUTLINE
from .registry import add_picture
from . import palette as P
from . import layering as L
from .food import scatter


class Frame:
    """Maps scene coordinates to a category picture's pixels."""

    def __init__(self, cx, cy, w, h, scale=1.0):
        self.cx, self.cy, self.w, self.h, self.s = cx, cy, w, h, scale

    def px(self, x, y):
        return (self.w / 2 + (x - self.cx) / self.s, self.h / 2 - (y - self.cy) / self.s)


FRAMES = {
    1: Frame(382, 409, 400, 420), 2: Frame(390, 405, 400, 420), 3: Frame(382, 660, 300, 230, 0.7),
    4: Frame(378, 447, 400, 440), 5: Frame(379, 627, 300, 170), 6: Frame(388, 247, 520, 170),
}
TOP = (380, 566, 184, 40)
CAT_COLS = [P.PINK, P.SKY, P.YELLOW, P.RED, P.LILAC, P.MINT]
CAT_NAMES = ["cake bodies", "creams", "toppers", "fruit", "candles", "plate sweets"]


def ring(frame, cx, cy, rx, ry, n, a0=0.0):
    """Points around a scene ellipse, back ones first (so front ones overlap them)."""
    pts = []
    for i in range(n):
        a = a0 + 2 * math.pi * i / n
        pts.append(frame.px(cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return sorted(pts, key=lambda p: p[1])


# ---------------------------------------------------------------- 1: cake bodies

BODIES = [  # coat, first cream, second cream, sponge, dots
    (P.PINK, P.PINK_L, (170, 230, 204), P.SPONGE, None),
    (P.CHOC, (196, 140, 100), (196, 140, 100), (170, 110, 70), None),
    ((255, 110, 146), P.WHITE, P.WHITE, (255, 196, 200), None),
    (P.MINT, P.WHITE, P.WHITE, (210, 240, 200), None),
    (P.SKY, P.WHITE, P.LILAC, P.SPONGE, None),
    (P.LEMON, P.WHITE, P.WHITE, (255, 232, 150), None),
    (P.LILAC, P.PINK_L, P.PINK_L, P.SPONGE, None),
    (P.CARAMEL, P.CREAM, P.CREAM, (236, 190, 120), None),
    (P.WHITE, P.PINK, P.SKY, P.SPONGE, "rainbow"),
    (P.WHITE, P.PINK_L, P.PINK_L, P.SPONGE, "dots"),
    (P.ORANGE, P.CREAM, P.CREAM, P.SPONGE, None),
]


def body_pic(m):
    def draw():
        fr = FRAMES[1]
        c = Canvas(fr.w, fr.h, 3)
        coat, b1, b2, sponge, deco = BODIES[m]
        x, _ = fr.px(380, 0)
        for i, (top, band) in enumerate(((356, (387, 356, b1)), (467, (486, 465, b2)), (566, None))):
            L.sponge_cake(c, x, fr.px(0, top)[1], sponge)
            if band:
                hi, lo, col = band
                L.cream_band(c, x, fr.px(0, hi + 4)[1], fr.px(0, lo - 2)[1], L.RX + 6, col, seed=i)
        L.coat(c, x, fr.px(0, 566)[1], coat, drip_to=fr.px(0, 330)[1], seed=m)
        if deco == "rainbow":
            for k, col in enumerate(P.SPRINKLES):
                c.path([fr.px(330 + k * 22, 550), fr.px(330 + k * 22, 530 - (k % 3) * 14)], 12, fill=col, ow=2)
        elif deco == "dots":
            scatter(c, x, fr.px(0, 566)[1], 150, 26, seed=200, size=5, shapes="dot", squash=0.22)
        return c.result()
    return draw


# ---------------------------------------------------------------- 2: creams

def dollop(c, x, y, s, col, style):
    if style == "swirl":
        c.shape(Union(Ellipse(x, y, 18 * s, 11 * s), Ellipse(x, y - 9 * s, 13 * s, 9 * s), Ellipse(x, y - 17 * s, 7 * s, 7 * s),
                      Poly([(x - 3 * s, y - 20 * s), (x + 4 * s, y - 30 * s), (x + 5 * s, y - 18 * s)])),
                col, ow=2.5, shade=(3 * s, -2 * s, darker(col, 0.88)))
        c.path([(x - 12 * s, y - 2 * s), (x + 10 * s, y - 6 * s)], 2, fill=lighter(col, 0.5), outline=None)
    elif style == "rosette":
        c.ellipse(x, y - 6 * s, 16 * s, 13 * s, fill=col, ow=2.5, shade=(3 * s, -2 * s, darker(col, 0.88)))
        pts = [(x + (2 + k * 0.45) * s * math.cos(k * 0.6), y - 6 * s + (2 + k * 0.45) * s * 0.8 * math.sin(k * 0.6))
               for k in range(26)]
        c.path(pts, 2.2, fill=darker(col, 0.85), outline=None)
    elif style == "pearl":
        c.ellipse(x, y - 6 * s, 10 * s, 10 * s, fill=col, ow=2.5)
        c.gloss(x - 3 * s, y - 10 * s, 3 * s, 2.5 * s, alpha=0.8)
    elif style == "star":
        c.poly(star_points(x, y - 8 * s, 16 * s, 8 * s), fill=col, ow=2.5, shade=(3, -2, darker(col, 0.88)))
    elif style == "shell":
        c.shape(Union(Ellipse(x, y - 6 * s, 15 * s, 12 * s), Poly([(x + 8 * s, y - 14 * s), (x + 26 * s, y - 4 * s), (x + 8 * s, y)])),
                col, ow=2.5, shade=(3, -2, darker(col, 0.88)))
    elif style == "heart":
        c.poly(heart_points(x, y - 8 * s, 26 * s), fill=col, ow=2.5, shade=(3, -2, darker(col, 0.88)))


CREAMS = [None, (P.WHITE, "swirl"), (P.PINK_L, "swirl"), (P.CHOC, "swirl"), (P.MINT, "rosette"), (P.WHITE, "pearl"),
          (P.LEMON, "star"), (P.SKY, "shell"), (P.LILAC, "heart"), ("rainbow", "swirl"), (P.ORANGE, "rosette")]


def cream_pic(m):
    def draw():
        fr = FRAMES[2]
        c = Canvas(fr.w, fr.h, 3)
        col, style = CREAMS[m]
        top = ring(fr, 380, 566, 168, 34, 14, 0.1)
        base = [p for p in ring(fr, 380, 272, 178, 36, 16, 0.05) if p[1] > fr.px(0, 272)[1]]
        for i, (x, y) in enumerate(top + base):
            cc = P.SPRINKLES[i % 6] if col == "rainbow" else col
            dollop(c, x, y + 8, 1.2, cc, style)
        return c.result()
    return draw


# ---------------------------------------------------------------- 3: toppers (drawn standing on the picture's bottom)

def topper(c, m, cx, base, s=1.0):
    def E(x, y, rx, ry, col, **kw):
        c.ellipse(cx + x * s, base - y * s, rx * s, ry * s, fill=col, **kw)
    c.rrect(cx - 40 * s, base - 14 * s, cx + 40 * s, base, 6 * s, fill=P.WHITE, ow=2.5)   # little stand
    if m == 1:      # teddy bear
        for x in (-34, 34):
            E(x, 150, 18, 18, P.CARAMEL)
        E(0, 70, 48, 56, P.CARAMEL)
        E(0, 124, 46, 40, P.CARAMEL)
        E(0, 112, 18, 13, P.CREAM)
        E(0, 118, 6, 4, OUTLINE, ow=0)
        for x in (-16, 16):
            E(x, 132, 4, 5, OUTLINE, ow=0)
        E(0, 60, 28, 30, P.CREAM)
    elif m == 2:    # bunny
        for x in (-18, 18):
            c.ellipse(cx + x * s, base - 170 * s, 12 * s, 40 * s, fill=P.WHITE)
            c.ellipse(cx + x * s, base - 166 * s, 6 * s, 28 * s, fill=P.PINK_L, outline=None)
        E(0, 66, 46, 56, P.WHITE)
        E(0, 118, 40, 36, P.WHITE)
        for x in (-14, 14):
            E(x, 124, 4, 5, OUTLINE, ow=0)
        E(0, 110, 6, 4, P.PINK, ow=1.5)
        for x in (-22, 22):
            E(x, 106, 7, 4, P.PINK_L, outline=None)
    elif m == 3:    # heart
        c.poly(heart_points(cx, base - 100 * s, 150 * s), fill=P.RED, shade=(6, -4, darker(P.RED, 0.85)))
        c.gloss(cx - 30 * s, base - 130 * s, 12 * s, 8 * s, alpha=0.6, rot=-30)
    elif m == 4:    # crown
        pts = [(-70, 20), (-80, 130), (-40, 80), (0, 150), (40, 80), (80, 130), (70, 20)]
        c.poly([(cx + x * s, base - y * s) for x, y in pts], fill=P.YELLOW, shade=(6, 0, darker(P.YELLOW, 0.85)))
        for x, y, col in ((-80, 134, P.PINK), (0, 154, P.SKY), (80, 134, P.MINT), (0, 60, P.RED)):
            E(x, y, 10, 10, col)
    elif m == 5:    # star
        c.poly(star_points(cx, base - 100 * s, 90 * s, 42 * s), fill=P.YELLOW, shade=(6, -4, darker(P.YELLOW, 0.85)))
        for x in (-18, 18):
            E(x, 108, 5, 7, OUTLINE, ow=0)
        c.path([(cx - 14 * s, base - 88 * s), (cx, base - 80 * s), (cx + 14 * s, base - 88 * s)], 3 * s, fill=OUTLINE, outline=None)
    elif m == 6:    # flower
        c.path([(cx, base - 10 * s), (cx, base - 90 * s)], 10 * s, fill=P.GREEN)
        for k in range(6):
            a = k * math.pi / 3
            E(40 * math.cos(a), 110 + 40 * math.sin(a), 28, 28, P.PINK)
        E(0, 110, 24, 24, P.YELLOW)
    elif m == 7:    # kitty
        for x in (-34, 34):
            c.poly([(cx + (x - 18) * s, base - 130 * s), (cx + x * 1.2 * s, base - 178 * s), (cx + (x + 18) * s, base - 130 * s)],
                   fill=P.ORANGE)
        E(0, 70, 50, 56, P.ORANGE)
        E(0, 122, 48, 38, P.ORANGE)
        for x in (-16, 16):
            E(x, 128, 5, 6, OUTLINE, ow=0)
        E(0, 114, 5, 4, P.PINK, ow=1.5)
        for sgn in (-1, 1):
            c.path([(cx + sgn * 22 * s, base - 112 * s), (cx + sgn * 52 * s, base - 116 * s)], 2.5, fill=OUTLINE, outline=None)
    elif m == 8:    # rainbow with clouds
        for k, col in enumerate((P.RED, P.ORANGE, P.YELLOW, P.GREEN, P.SKY, P.PURPLE)):
            r = 110 - k * 14
            pts = [(cx + r * s * math.cos(math.radians(a)), base - 30 * s - r * s * math.sin(math.radians(a))) for a in range(0, 181, 6)]
            c.path(pts, 14 * s, fill=col, ow=2)
        for x in (-100, 100):
            E(x, 36, 30, 22, P.WHITE)
            E(x + 18, 50, 20, 18, P.WHITE)
    elif m == 9:    # butterfly
        for sgn in (-1, 1):
            E(sgn * 44, 130, 40, 36, P.LILAC)
            E(sgn * 36, 70, 30, 26, P.PINK_L)
            E(sgn * 44, 130, 14, 12, P.WHITE, ow=0)
        c.path([(cx, base - 40 * s), (cx, base - 160 * s)], 16 * s, fill=P.CHOC)
        for sgn in (-1, 1):
            c.path([(cx, base - 160 * s), (cx + sgn * 20 * s, base - 190 * s)], 3 * s, fill=OUTLINE, outline=None)
    elif m == 10:   # castle
        c.rrect(cx - 60 * s, base - 110 * s, cx + 60 * s, base - 10 * s, 4 * s, fill=P.PINK_L)
        for x in (-70, 70):
            c.rrect(cx + (x - 18) * s, base - 150 * s, cx + (x + 18) * s, base - 10 * s, 4 * s, fill=P.PINK)
            c.poly([(cx + (x - 24) * s, base - 150 * s), (cx + x * s, base - 196 * s), (cx + (x + 24) * s, base - 150 * s)], fill=P.PURPLE)
        c.rrect(cx - 16 * s, base - 60 * s, cx + 16 * s, base - 10 * s, 14 * s, fill=P.CHOC)
        c.poly([(cx - 30 * s, base - 110 * s), (cx, base - 160 * s), (cx + 30 * s, base - 110 * s)], fill=P.PURPLE)


def topper_pic(m):
    def draw():
        c = Canvas(300, 230, 3)
        if m:
            topper(c, m, 150, 226, 1.0)
        return c.result()
    return draw


# ---------------------------------------------------------------- 4: fruit

def fruit(c, x, y, s, kind):
    if kind == 1:      # strawberry
        c.poly([(x - 16 * s, y - 24 * s), (x + 16 * s, y - 24 * s), (x + 12 * s, y - 6 * s), (x, y + 8 * s), (x - 12 * s, y - 6 * s)],
               fill=P.RED, shade=(3, 0, darker(P.RED, 0.85)))
        for dx, dy in ((-7, -16), (5, -14), (-2, -6), (8, -22)):
            c.ellipse(x + dx * s, y + dy * s, 1.5 * s, 2 * s, fill=P.LEMON, outline=None)
        c.poly(star_points(x, y - 26 * s, 12 * s, 5 * s), fill=P.GREEN, ow=2)
    elif kind == 2:    # cherry
        c.path([(x, y - 10 * s), (x + 8 * s, y - 34 * s)], 3 * s, fill=P.GREEN, ow=1.5)
        c.ellipse(x, y - 6 * s, 13 * s, 12 * s, fill=(214, 30, 60))
        c.gloss(x - 4 * s, y - 10 * s, 3.5 * s, 2.5 * s, alpha=0.8)
    elif kind == 3:    # blueberries
        for dx, dy in ((-9, -4), (9, -4), (0, -14)):
            c.ellipse(x + dx * s, y + dy * s, 9 * s, 9 * s, fill=(90, 100, 200))
            c.poly(star_points(x + dx * s, y + (dy - 4) * s, 3 * s, 1.2 * s), fill=(50, 50, 120), outline=None)
    elif kind == 4:    # raspberry
        for dx, dy in ((-6, -6), (6, -6), (0, -16), (-6, -16), (6, -16), (0, 2), (0, -24)):
            c.ellipse(x + dx * s, y + dy * s, 6 * s, 6 * s, fill=(236, 70, 110), ow=2)
    elif kind in (5, 6, 9):  # kiwi, orange, lemon slices standing up
        col, rind = {5: ((150, 210, 80), (120, 90, 50)), 6: ((255, 170, 60), (255, 140, 20)), 9: ((255, 240, 130), P.YELLOW)}[kind]
        c.ellipse(x, y - 16 * s, 18 * s, 18 * s, fill=rind)
        c.ellipse(x, y - 16 * s, 14 * s, 14 * s, fill=col, ow=1.5)
        if kind == 5:
            c.ellipse(x, y - 16 * s, 5 * s, 5 * s, fill=(250, 250, 220), outline=None)
            for k in range(8):
                a = k * math.pi / 4
                c.ellipse(x + 9 * s * math.cos(a), y - 16 * s + 9 * s * math.sin(a), 1.5 * s, 1.5 * s, fill=OUTLINE, outline=None)
        else:
            for k in range(8):
                a = k * math.pi / 4
                c.path([(x, y - 16 * s), (x + 13 * s * math.cos(a), y - 16 * s + 13 * s * math.sin(a))], 1.5,
                       fill=lighter(col, 0.5), outline=None)
    elif kind == 7:    # banana slice
        c.ellipse(x, y - 10 * s, 16 * s, 11 * s, fill=(255, 244, 180), shade=(0, -3, (240, 220, 140)))
        c.ellipse(x, y - 10 * s, 4 * s, 3 * s, fill=(200, 170, 100), outline=None)
    elif kind == 8:    # grapes
        for dx, dy in ((-8, -20), (8, -20), (0, -10), (0, 0), (0, -28)):
            c.ellipse(x + dx * s, y + dy * s, 8 * s, 8 * s, fill=(170, 110, 200), ow=2)
        c.path([(x, y - 34 * s), (x + 6 * s, y - 42 * s)], 3 * s, fill=P.GREEN, ow=1.5)


FRUIT_ITEMS = [None, 1, 2, 3, 4, 5, 6, 7, 8, 9, "mix"]


def fruit_pic(m):
    def draw():
        fr = FRAMES[4]
        c = Canvas(fr.w, fr.h, 3)
        if m:
            for i, (x, y) in enumerate(ring(fr, 380, 566, 150, 28, 10, 0.3)):
                kind = FRUIT_ITEMS[m] if m != 10 else (1, 3, 4, 2)[i % 4]
                fruit(c, x, y + 6, 1.3, kind)
        return c.result()
    return draw


# ---------------------------------------------------------------- 5: candles

def candle(c, x, base, h, col, stripes=True, w=10, flame=True):
    c.rrect(x - w, base - h, x + w, base, 4, fill=col, ow=2.5)
    if stripes:
        for k in range(int(h // 18)):
            y = base - 8 - k * 18
            c.path([(x - w + 2, y), (x + w - 2, y - 8)], 4, fill=P.WHITE, outline=None)
    c.path([(x, base - h), (x, base - h - 8)], 2.5, fill=OUTLINE, outline=None)
    if flame:
        c.soft(Ellipse(x, base - h - 20, 12, 16), (255, 220, 120, 255), blur=4, alpha=0.7)
        c.poly([(x, base - h - 36)] + [(x + 8 * math.cos(math.radians(a)), base - h - 16 + 8 * math.sin(math.radians(a)))
                                       for a in range(-20, 201, 20)], fill=P.ORANGE, ow=2)
        c.ellipse(x, base - h - 17, 4, 6, fill=P.LEMON, outline=None)


def number_candle(c, x, base, digit, col):
    c.text(x, base - 60, str(digit), 110, fill=col, ow=5)
    c.path([(x, base - 122), (x, base - 132)], 2.5, fill=OUTLINE, outline=None)
    c.soft(Ellipse(x, base - 146, 12, 16), (255, 220, 120, 255), blur=4, alpha=0.7)
    c.poly([(x, base - 162)] + [(x + 8 * math.cos(math.radians(a)), base - 142 + 8 * math.sin(math.radians(a)))
                                for a in range(-20, 201, 20)], fill=P.ORANGE, ow=2)


def candle_pic(m):
    def draw():
        fr = FRAMES[5]
        c = Canvas(fr.w, fr.h, 3)
        bx, by = fr.px(380, 566)          # centre of the cake's top surface
        if m == 1:
            for dx, dy in ((-50, -6), (0, 4), (50, -6)):
                candle(c, bx + dx, by + dy, 70, (P.PINK, P.SKY, P.MINT)[(dx // 50) + 1])
        elif m == 2:
            candle(c, bx, by + 4, 110, P.RED, w=14)
        elif m == 3:
            for k, dx in enumerate((-80, -40, 0, 40, 80)):
                candle(c, bx + dx, by + 4 - abs(dx) / 8, 46, P.SPRINKLES[k], w=7)
        elif 4 <= m <= 8:
            number_candle(c, bx, by + 8, m - 1, (P.PINK, P.SKY, P.MINT, P.LILAC, P.ORANGE)[m - 4])
        elif m == 9:
            for dx in (-44, 44):
                c.path([(bx + dx, by), (bx + dx, by - 60)], 12, fill=P.WHITE)
                c.poly(heart_points(bx + dx, by - 84, 50), fill=P.RED)
                c.path([(bx + dx, by - 104), (bx + dx, by - 112)], 2.5, fill=OUTLINE, outline=None)
                c.poly([(bx + dx, by - 136)] + [(bx + dx + 7 * math.cos(math.radians(a)), by - 118 + 7 * math.sin(math.radians(a)))
                                                 for a in range(-20, 201, 20)], fill=P.ORANGE, ow=2)
        elif m == 10:
            for dx, h in ((-70, 80), (0, 100), (70, 80)):
                c.path([(bx + dx, by), (bx + dx, by - h)], 4, fill=P.STEEL, ow=1.5)
                c.poly(star_points(bx + dx, by - h - 14, 22, 9), fill=P.YELLOW)
                for k in range(8):
                    a = k * math.pi / 4
                    c.path([(bx + dx + 24 * math.cos(a), by - h - 14 + 24 * math.sin(a)),
                            (bx + dx + 32 * math.cos(a), by - h - 14 + 32 * math.sin(a))], 3, fill=P.LEMON, outline=None)
        return c.result()
    return draw


# ---------------------------------------------------------------- 6: sweets on the plate

def sweet(c, x, y, s, kind, i):
    col = P.SPRINKLES[i % 6]
    if kind == 1:
        c.path([(x - 6 * s, y - 3 * s), (x + 6 * s, y + 3 * s)], 5 * s, fill=col, ow=1.5)
    elif kind == 2:
        c.poly(heart_points(x, y, 22 * s), fill=(col if i % 2 else P.PINK), ow=2)
    elif kind == 3:
        c.poly([(x, y - 10 * s), (x + 9 * s, y + 6 * s), (x - 9 * s, y + 6 * s)], fill=P.CHOC, ow=2)
    elif kind == 4:
        c.rrect(x - 10 * s, y - 8 * s, x + 10 * s, y + 8 * s, 6 * s, fill=(P.WHITE, P.PINK_L)[i % 2], ow=2)
    elif kind == 5:
        for k in range(5):
            a = k * 2 * math.pi / 5
            c.ellipse(x + 7 * s * math.cos(a), y + 7 * s * math.sin(a), 6 * s, 6 * s, fill=P.PINK_L, ow=1.5)
        c.ellipse(x, y, 4 * s, 4 * s, fill=P.YELLOW, ow=1.5)
    elif kind == 6:
        c.ellipse(x, y, 7 * s, 7 * s, fill=(P.WHITE, P.LEMON, P.PINK_L)[i % 3], ow=2)
        c.gloss(x - 2 * s, y - 3 * s, 2 * s, 1.5 * s, alpha=0.8)
    elif kind == 7:
        c.shape(Union(Ellipse(x, y + 4 * s, 9 * s, 10 * s), Ellipse(x, y - 8 * s, 8 * s, 7 * s), Ellipse(x - 6 * s, y - 14 * s, 3 * s, 3 * s),
                      Ellipse(x + 6 * s, y - 14 * s, 3 * s, 3 * s)), col + (230,), ow=2)
    elif kind == 8:
        c.poly(star_points(x, y, 10 * s, 4.5 * s, rot=i * 17), fill=col, ow=1.8)
    elif kind == 9:
        c.ellipse(x, y + 5 * s, 13 * s, 6 * s, fill=col, ow=2)
        c.ellipse(x, y, 12 * s, 2.5 * s, fill=P.CREAM, ow=1.5)
        c.ellipse(x, y - 5 * s, 13 * s, 6 * s, fill=col, ow=2)
    elif kind == 10:
        c.ellipse(x, y, 11 * s, 6 * s, fill=col, ow=2)
        c.gloss(x - 3 * s, y - 2 * s, 4 * s, 1.5 * s, alpha=0.7)


def sweets_pic(m):
    def draw():
        fr = FRAMES[6]
        c = Canvas(fr.w, fr.h, 3)
        n = 22 if m in (1, 6, 8) else 14
        pts = []
        for i in range(n):
            # front half of the plate, around the cake's base (178 x 38 at 276)
            a = math.pi * (0.04 + 0.92 * i / (n - 1))
            r = 1.0 + 0.06 * ((i * 7) % 3 - 1)
            pts.append(fr.px(379 + 214 * r * math.cos(a), 276 - 52 * r * math.sin(a)))
        for i, (x, y) in enumerate(sorted(pts, key=lambda p: p[1])):
            sweet(c, x, y, 1.3, m, i)
        return c.result()
    return draw


# ---------------------------------------------------------------- thumbnails and buttons

def _fit(im, box):
    bb = im.getbbox()
    if bb:
        im = im.crop(bb)
    im.thumbnail((box, box), Image.LANCZOS)
    return im


def thumb(n, m):
    def draw():
        out = Image.new("RGBA", (90, 90), (0, 0, 0, 0))
        if n == 1:
            im = body_pic(m)()
        elif n == 3:
            im = topper_pic(m)()
        elif n == 5:
            im = candle_pic(m)()
        else:
            c = Canvas(90, 90, 4)
            if n == 2:
                col, style = CREAMS[m]
                for i, (x, y) in enumerate(((30, 62), (60, 62), (45, 44))):
                    dollop(c, x, y + 14, 1.3, P.SPRINKLES[i] if col == "rainbow" else col, style)
            elif n == 4:
                kinds = [FRUIT_ITEMS[m]] * 2 if m != 10 else [1, 3]
                fruit(c, 32, 66, 1.4, kinds[0])
                fruit(c, 58, 70, 1.4, kinds[1])
            else:
                for i, (x, y) in enumerate(((30, 40), (56, 34), (44, 58), (22, 64), (66, 60), (48, 76), (64, 80))):
                    sweet(c, x, y, 1.2, m, i)
            im = c.result()
        im = _fit(im, 80)
        out.alpha_composite(im, ((90 - im.width) // 2, (90 - im.height) // 2))
        return out
    return draw


def category_button(n):
    def draw():
        c = Canvas(150, 96, 4)
        col = CAT_COLS[n - 1]
        c.rrect(6, 8, 144, 94, 22, fill=darker(col, 0.7))
        c.rrect(6, 4, 144, 88, 22, grad=(lighter(col, 0.35), col))
        c.rrect(14, 10, 136, 80, 16, fill=(255, 255, 255, 90), outline=None)
        c.gloss(60, 16, 40, 5, alpha=0.45)
        ic = thumb(n, {1: 0, 2: 2, 3: 1, 4: 1, 5: 1, 6: 1}[n])()
        ic = ic.resize((72, 72), Image.LANCZOS)
        c.paste_image(ic.resize((72 * 4, 72 * 4), Image.LANCZOS), 39, 9)
        return c.result()
    return draw


# ---------------------------------------------------------------- registration

_SAME = "same frame as every picture of category %d: centred on its place %s"
for _m in range(0, 11):
    add_picture("DC_Main_Cake_1_%d.png" % _m, (400, 420),
                ("plain cake: " if _m == 0 else "cake body %d: " % _m) + "at (382, 409), 400 x 420 covers the whole stack "
                "(236..606) and its icing; replaces the whole cake body", body_pic(_m))
for _m in range(1, 11):
    add_picture("DC_Main_Cake_2_%d.png" % _m, (400, 420), _SAME % (2, "(390, 405)") + "; cream round the top edge and the base",
                cream_pic(_m))
    add_picture("DC_Main_Cake_4_%d.png" % _m, (400, 440), _SAME % (4, "(378, 447)") + "; fruit round the top edge (566)", fruit_pic(_m))
    add_picture("DC_Main_Cake_5_%d.png" % _m, (300, 170), _SAME % (5, "(379, 627)") + "; candles standing on the top surface (566)",
                candle_pic(_m))
    add_picture("DC_Main_Cake_6_%d.png" % _m, (520, 170), _SAME % (6, "(388, 247)") + "; sweets on the plate in front of the cake",
                sweets_pic(_m))
for _m in range(0, 11):
    add_picture("DC_Main_Cake_3_%d.png" % _m, (300, 230),
                (_SAME % (3, "(382, 660)")) + ", shown at 0.7: the picture's bottom (230 x 0.7 / 2 = 80 below) stands on "
                "the cake top (580)" + ("; nothing on the cake (item taken off)" if _m == 0 else ""), topper_pic(_m))
add_picture("DC_Main_Cake_4_0.png", (400, 440), _SAME % (4, "(378, 447)") + "; nothing on the cake (item taken off)", fruit_pic(0))

for _n in range(1, 7):
    add_picture("DV_Main_Panal_%d.png" % _n, (150, 96), "category button (%s) at x = 197 / 391 / 582, y 974: ~190 apart, "
                "150 wide leaves room for the arrows; 96 high stays under the top edge" % CAT_NAMES[_n - 1], category_button(_n))
    for _m in range(1, 11):
        add_picture("DV_Sub_Thumb_%d_%d.png" % (_n, _m), (90, 90), "thumbnail centred in its 106 x 106 frame", thumb(_n, _m))
