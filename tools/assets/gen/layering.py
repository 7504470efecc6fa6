"""Layering stage: the three cakes, their colour layers, the plate and the colouring pen.

Cake geometry (scene units): cake i rests at (380, 316), (376, 427), (380, 526); each
cake is 360 wide with a 38-high top ellipse and 80 of side, so a 160-high picture.
The gaps between cakes hold the cream layers at 373 and 482, and the third layer
(at 420) is the icing over the whole stack, which spans 236..606.
"""
import math

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix, OUTLINE
from .registry import add_picture, picture
from . import palette as P

CAKE_W, CAKE_H = 360, 160
RX, RY, SIDE = 178, 38, 80
SPONGES = {1: P.SPONGE, 2: (246, 196, 110), 3: (252, 216, 140)}


def cylinder(c, cx, top_y, rx, ry, side, col, top_col=None, ow=3):
    """Upright cylinder: side from the top ellipse down by `side`, then the top ellipse."""
    lower = [(cx + rx * math.cos(math.pi * i / 30), top_y + side + ry * math.sin(math.pi * i / 30)) for i in range(31)]
    body = Poly([(cx - rx, top_y)] + [(cx + rx, top_y)] + lower)
    c.shape(Union(body, Ellipse(cx, top_y, rx, ry)), col, ow=ow, shade=(12, 0, darker(col, 0.88)))
    c.ellipse(cx, top_y, rx, ry, fill=top_col or lighter(col, 0.25), ow=ow * 0.8)


def sponge_cake(c, cx, top_y, col, crumbs=True):
    cylinder(c, cx, top_y, RX, RY, SIDE, col)
    if crumbs:
        for k in range(9):
            x = cx - RX + 30 + k * (2 * RX - 60) / 8.0
            y = top_y + 40 + 16 * math.sin(k * 1.7)
            c.ellipse(x, y, 5, 3.5, fill=darker(col, 0.86), outline=None)
        c.gloss(cx - RX + 26, top_y + 44, 6, 22, alpha=0.3)


def cake_pic(k):
    def draw():
        c = Canvas(CAKE_W, CAKE_H, 3)
        sponge_cake(c, CAKE_W / 2, RY + 2, SPONGES[k])
        return c.result()
    return draw


def cream_band(c, cx, top_y, bot_y, rx, col, seed=0, drips=True):
    """A cream filling seen from the side: a short cylinder with a wavy lower edge."""
    side = bot_y - top_y
    lower = []
    for i in range(41):
        t = math.pi * i / 40
        wave = 6 * math.sin(i * 1.3 + seed) if drips else 0
        lower.append((cx + rx * math.cos(t), bot_y + RY * math.sin(t) + max(0, wave)))
    body = Poly([(cx - rx, top_y), (cx + rx, top_y)] + lower)
    c.shape(Union(body, Ellipse(cx, top_y, rx, RY)), col, ow=3, shade=(10, 0, darker(col, 0.9)))
    c.path([(cx - rx * 0.8, top_y + side * 0.4 + RY * 0.6), (cx - rx * 0.4, top_y + side * 0.4 + RY * 0.9)], 4,
           fill=lighter(col, 0.6), outline=None)


def coat(c, cx, top_y, col, drip_to, seed=5, drip_col=None):
    """Icing over the top cake: a collar round its side and rounded drips down the stack."""
    drip_col = drip_col or col
    rx = RX + 6
    collar = top_y + 34
    drips = []
    for i in range(9):
        t = math.pi * (i + 0.5) / 9
        x = cx + rx * 0.96 * math.cos(t)
        y0 = collar + RY * math.sin(t)
        length = (drip_to - y0) * (0.35, 0.8, 0.5, 1.0, 0.6, 0.9, 0.4, 0.75, 0.3)[(i + seed) % 9] * math.sin(t) ** 0.6
        drips.append(Path([(x, y0 - 10), (x, y0 + length)], 24 - 6 * abs(math.cos(t))))
    lower = [(cx + rx * math.cos(math.pi * i / 40), collar + RY * math.sin(math.pi * i / 40) + 5 * math.sin(i * 1.1))
             for i in range(41)]
    body = Poly([(cx - rx, top_y), (cx + rx, top_y)] + lower)
    c.shape(Union(body, Ellipse(cx, top_y, rx, RY + 2), *drips), drip_col, ow=3, shade=(10, 0, darker(drip_col, 0.88)))
    c.ellipse(cx, top_y, rx - 2, RY, fill=lighter(col, 0.2), ow=2.5)
    c.gloss(cx - 70, top_y - 8, 50, 8, alpha=0.45, rot=-6)
    for d in drips[2:7:2]:
        x, y = d.pts[1]
        c.gloss(x - 4, y - 8, 3, 5, alpha=0.5)


LAYER_COLS = [P.PINK_L, (170, 230, 204), P.PINK]


def layer_pic(k):
    def draw():
        if k in (1, 2):
            c = Canvas(372, 120, 3)
            # layer 1 at 373: from the lower cake's top (356) to the upper cake's bottom (387);
            # layer 2 at 482: from 467 to 486. Rows: 60 - (y - centre).
            centre, lo, hi = (373, 354, 392) if k == 1 else (482, 465, 490)
            cream_band(c, 186, 60 - (hi - centre), 60 - (lo - centre), RX + 6, LAYER_COLS[k - 1], seed=k)
        else:
            c = Canvas(380, 380, 3)
            # stack spans 236..606 around 420; rows: 190 - (y - 420)
            coat(c, 190 - 1, 190 - (566 - 420), LAYER_COLS[2], drip_to=190 - (330 - 420))
        return c.result()
    return draw


for _k in (1, 2, 3):
    add_picture("CA_Cakae_%d.png" % _k, (CAKE_W, CAKE_H), "cake %d: 360 wide, 160 high; stacked at %s; flies from its mold at 0.6 "
                "(216 x 96, inside the 260-wide mold)" % (_k, ["(380, 316)", "(376, 427)", "(380, 526)"][_k - 1]), cake_pic(_k))
add_picture("CA_Cake_Layer_1.png", (372, 120), "cream at (379, 373), between the 1st cake's top (356) and the 2nd cake's bottom (387)",
            layer_pic(1))
add_picture("CA_Cake_Layer_2.png", (372, 120), "cream at (379, 482), between the 2nd cake's top (467) and the 3rd cake's bottom (486)",
            layer_pic(2))
add_picture("CA_Cake_Layer_3.png", (380, 380), "icing at (381, 420), the middle of the whole stack (236..606): covers the top cake "
            "and drips down the others", layer_pic(3))


@picture(
    "DV_cake_Mandala.png", (500, 170), "cake plate with a lace doily at (379, 271); its top surface (centre 276) carries the "
    "cake's base; 500 wide")
def plate():
    c = Canvas(500, 170, 3)
    cx, cy = 250, 80
    c.shadow(cx + 6, cy + 66, 236, 20, alpha=0.3, blur=5)
    c.path([(cx - 40, 150), (cx + 40, 150)], 26, fill=P.STEEL, ow=3)
    c.ellipse(cx, cy + 18, 240, 64, fill=(224, 230, 240), ow=3.5)
    c.ellipse(cx, cy, 240, 64, fill=P.WHITE, ow=3.5)
    # lace doily: scalloped ring and holes
    for i in range(36):
        a = 2 * math.pi * i / 36
        c.ellipse(cx + 206 * math.cos(a), cy + 52 * math.sin(a), 14, 6, fill=(255, 236, 244), outline=P.PINK_L, ow=1.5)
    c.ellipse(cx, cy, 200, 50, fill=(255, 240, 246), outline=P.PINK_L, ow=2)
    for i in range(24):
        a = 2 * math.pi * i / 24
        c.ellipse(cx + 176 * math.cos(a), cy + 43 * math.sin(a), 4, 2, fill=P.PINK_L, outline=None)
    c.gloss(cx - 120, cy - 30, 50, 6, alpha=0.6)
    return c.result()


@picture(
    "CA_Pen_Move.png", (134, 200), "pen with anchor (0.6, 0.6) = (80, 120) from the bottom-left; its tip at (10, 10), "
    "70 left of and 110 below the anchor, where the probe is")
def pen():
    c = Canvas(134, 200, 4)
    tip = (10.0, 190.0)                    # rows are y down: 10 from the bottom
    d = (70 / 130.38, -110 / 130.38)       # towards the anchor and beyond
    def at(t):
        return (tip[0] + d[0] * t, tip[1] + d[1] * t)
    c.path([at(40), at(190)], 32, fill=P.SKY, ow=3.5)
    c.path([at(120), at(190)], 32, fill=P.BLUE, ow=3.5)
    c.path([at(60), at(112)], 33, fill=P.WHITE, ow=3)
    for t in (70, 84, 98):
        c.path([at(t), at(t + 4)], 34, fill=lighter(P.SKY, 0.3), outline=None)
    px, py = -d[1], d[0]
    a = at(40)
    cone = [(tip[0] + 1, tip[1] - 1), (a[0] + 14 * px, a[1] + 14 * py), (a[0] - 14 * px, a[1] - 14 * py)]
    c.poly(cone, fill=P.CREAM, ow=3)
    b = at(16)
    c.poly([(tip[0] + 1, tip[1] - 1), (b[0] + 6 * px, b[1] + 6 * py), (b[0] - 6 * px, b[1] - 6 * py)], fill=P.ROSE, ow=2)
    e = at(160)
    c.gloss(e[0] - 8 * px, e[1] - 8 * py, 4, 12, alpha=0.5, rot=32)
    return c.result()
