"""Cake molds (three colours) with batter, baked cake, rim and shadow, and the bowl of
batter that fills them with its stream."""
import math

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix
from .registry import add_picture
from . import palette as P
from .food import scatter

MW, MH = 260, 160                 # every mold picture, batter and rim share this frame
MOLD_COLS = {1: P.PINK, 2: P.MINT, 3: P.SKY}
TOP = (130, 44, 120, 36)          # opening: centre x, y, radii
BOT = (130, 118, 112, 32)         # bottom ellipse


def _lower(cx, cy, rx, ry, n=30):
    return [(cx + rx * math.cos(math.pi * i / n), cy + ry * math.sin(math.pi * i / n)) for i in range(n + 1)]


def mold_part(k, part):
    def draw():
        c = Canvas(MW, MH, 4)
        col = MOLD_COLS[k]
        tx, ty, trx, try_ = TOP
        bx, by, brx, bry = BOT
        if part == "shadow":
            c.shadow(tx + 6, by + 22, trx + 4, 16, alpha=0.35, blur=4)
        elif part == "back":
            c.ellipse(tx, ty, trx, try_, fill=darker(col, 0.82), ow=3.5)
            c.ellipse(tx, ty + 4, trx - 10, try_ - 8, grad=(darker(col, 0.62), darker(col, 0.78)), outline=None)
        elif part == "front":
            # bottom rim right → left, then the opening's front edge left → right
            pts = _lower(bx, by, brx, bry) + [(tx - trx, ty)] + \
                  [(tx - trx + 2 * trx * t, ty + try_ * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]][1:]
            c.poly(pts, fill=col, ow=3.5, shade=(10, 0, darker(col, 0.86)))
            rim = [(tx - trx + 2 * trx * t, ty + try_ * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]]
            c.path(rim, 7, fill=lighter(col, 0.45), ow=2.5)
            for j in range(7):          # fluted sides
                t = (j + 1) / 8.0
                x0 = tx - trx + 2 * trx * t
                x1 = bx - brx + 2 * brx * t
                y0 = ty + try_ * math.sin(math.pi * t) + 6
                y1 = by + bry * math.sin(math.pi * t) - 4
                c.path([(x0, y0), (x1, y1)], 2.5, fill=darker(col, 0.88), outline=None)
            c.gloss(tx - trx + 28, ty + 52, 6, 20, alpha=0.4)
        elif part == "liquid":
            c.ellipse(tx, ty + 8, trx - 12, try_ - 9, fill=P.BATTER, ow=2.5, shade=(0, 5, darker(P.BATTER, 0.92)))
            scatter(c, tx, ty + 8, 92, 30, seed=140 + k, size=3, squash=0.26)
            c.gloss(tx - 40, ty, 20, 5, alpha=0.4)
        elif part == "baked":
            dome = Union(Ellipse(tx, ty + 4, trx - 8, try_ - 6), Ellipse(tx, ty - 6, trx - 26, try_ - 8))
            c.shape(dome, P.BAKED, ow=3, shade=(0, 6, darker(P.BAKED, 0.86)))
            c.ellipse(tx - 10, ty - 10, trx - 60, try_ - 22, fill=lighter(P.BAKED, 0.25), outline=None)
            for dx, dy in ((-50, 2), (30, -8), (60, 8), (-10, 12)):
                c.path([(tx + dx - 8, ty + dy), (tx + dx + 8, ty + dy - 2)], 2.5, fill=darker(P.BAKED, 0.8), outline=None)
            scatter(c, tx, ty, 84, 12, seed=150 + k, size=2.8, squash=0.3)
        return c.result()
    return draw


_WHY = {
    "back": "mold %d at (187, 560) / (192, 335) / (521, 320): 260 wide so molds 330 apart stay clear; 160 high (225 apart); "
            "a cake shown at 0.6 (216 x 96) fits inside",
    "liquid": "batter, child centred on mold %d: same size as the mold",
    "front": "front rim, child centred on mold %d and drawn over the batter: same size as the mold",
    "shadow": "shadow, child centred on mold %d and drawn behind it: same size as the mold",
    "baked": "baked cake, child centred on mold %d: same size; moved 60 down it hides behind the rim",
}
for _k in (1, 2, 3):
    add_picture("PA_Mold_%d.png" % _k, (MW, MH), _WHY["back"] % _k, mold_part(_k, "back"))
    add_picture("PA_Mod_Liquid_%d.png" % _k, (MW, MH), _WHY["liquid"] % _k, mold_part(_k, "liquid"))
    add_picture("PA_Mod_Front_%d.png" % _k, (MW, MH), _WHY["front"] % _k, mold_part(_k, "front"))
    add_picture("PA_Mod_Shadow_%d.png" % _k, (MW, MH), _WHY["shadow"] % _k, mold_part(_k, "shadow"))
    add_picture("PA_Mod_Burn_Liquid_%d.png" % _k, (MW, MH), _WHY["baked"] % _k, mold_part(_k, "baked"))


# ---------------------------------------------------------------- bowl of batter

SB = (300, 220)


def star_bowl(part):
    def draw():
        c = Canvas(*SB, ss=4)
        cx, cy, rx, ry = 150, 72, 138, 48
        col = P.YELLOW
        if part == "shadow":
            c.shadow(cx + 8, 200, 118, 14, alpha=0.35, blur=4)
        elif part == "back":
            c.shape(Union(Ellipse(cx, cy, rx, ry), Poly([(cx - rx - 4, cy - 16), (cx - rx - 22, cy - 4),
                                                           (cx - rx + 10, cy + 14)])), darker(col, 0.85), ow=3.5)
            c.ellipse(cx, cy + 4, rx - 12, ry - 10, fill=(255, 248, 226), outline=None)
        elif part == "liquid":
            c.ellipse(cx, cy + 8, rx - 16, ry - 14, fill=P.BATTER, ow=2.5, shade=(0, 6, darker(P.BATTER, 0.92)))
            scatter(c, cx, cy + 8, 108, 44, seed=161, size=3.2, squash=0.28)
            c.gloss(cx - 50, cy, 26, 6, alpha=0.4)
        elif part == "front":
            lower = [(cx + rx * math.cos(math.radians(a)), cy + 2.2 * ry * math.sin(math.radians(a)))
                     for a in range(0, 181, 6)]
            lip = [(cx - rx + 2 * rx * t, cy + ry * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]]
            c.poly(lower + lip, fill=col, ow=3.5, shade=(10, 0, darker(col, 0.86)))
            c.path(lip, 7, fill=lighter(col, 0.5), ow=2.5)
            for i, (x, y) in enumerate(((cx - 80, cy + 72), (cx - 20, cy + 96), (cx + 44, cy + 90), (cx + 96, cy + 64),
                                        (cx + 10, cy + 130), (cx - 60, cy + 118))):
                c.ellipse(x, y, 9, 8, fill=P.WHITE, outline=None)
            c.gloss(cx - 96, cy + 60, 8, 22, alpha=0.45)
        return c.result()
    return draw


add_picture("PA_Star_Bowl_Back.png", SB, "bowl of batter at (575, 549): 300 wide stays in the window; tilted -45 at (370, 877) "
            "its left lip is at ~(229, 806), over the stream", star_bowl("back"))
add_picture("PA_Star_Bowl_Liquid.png", SB, "batter in the bowl: child centred on it, same size; shrinks to 0.9 and 0.8", star_bowl("liquid"))
add_picture("PA_Star_Bowl.png", SB, "front of the bowl drawn over the batter: same size", star_bowl("front"))
add_picture("PA_Star_Bowl_Shadow.png", SB, "shadow under the bowl: same size, drawn behind", star_bowl("shadow"))


def batter_stream(frame):
    def draw():
        c = Canvas(80, 260, 4)
        wob = 3 if frame == 1 else -3
        pts = [(66, 2), (56, 16), (44, 44)] + [(38 + wob * math.sin(y * 0.06 + frame), y) for y in range(70, 250, 20)]
        c.path(pts, 18, fill=P.BATTER, ow=2.5)
        c.path([(x - 4, y) for x, y in pts[2:]], 4, fill=lighter(P.BATTER, 0.5), outline=None)
        for i in range(6):
            x, y = pts[3 + i][0] + (4 if (i + frame) % 2 else -4), pts[3 + i][1] + 6
            c.ellipse(x, y, 2.6, 2.6, fill=P.SPRINKLES[(i + frame) % 6], ow=1)
        c.ellipse(38, 250, 20, 6, fill=P.BATTER, ow=2)
        return c.result()
    return draw


add_picture("PA_Star_Bowl_Animation_1.png", (80, 260), "batter stream centred at (203, 679) etc.: from the tilted bowl's lip "
            "(~130 above) down to the mold (~125 below)", batter_stream(1))
add_picture("PA_Star_Bowl_Animation_2.png", (80, 260), "second stream frame, same size", batter_stream(2))
