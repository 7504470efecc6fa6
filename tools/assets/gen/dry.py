"""Dry-ingredient pictures: the big mixing bowl and its contents, flour bag and shovel,
salt, the small bowl of baking powder and the stirring hand."""
import math

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix, arc_points
from .registry import picture
from . import palette as P
from .food import heap, liquid_disc, blob_points

# The bowl's inside is centred 14 left of and 6 above the picture centre: the
# mixture frames sit at (376, 423) while the bowl is at (390, 417).
BOWL = 460
BOWL_IN = (216, 224)     # inside centre in picture pixels (y down)
BOWL_R = 208             # outer rim radius
BOWL_RI = 172            # inner radius: everything put in the bowl stays inside it
MIX = 340                # size of the content frames centred on the inside


@picture("PA_Bowl.png", (BOWL, BOWL), "mixing bowl from above at (390, 417); inside radius 172 centred at (376, 423) holds every drop "
         "point (butter at up to 133 from the centre, layers, stirring circuits)")
def bowl():
    c = Canvas(BOWL, BOWL, 3)
    cx, cy = BOWL_IN
    c.shadow(cx + 14, cy + 12, BOWL_R + 4, BOWL_R + 2, alpha=0.32, blur=6)
    c.ellipse(cx, cy, BOWL_R, BOWL_R, grad=(lighter(P.SKY, 0.25), darker(P.SKY, 0.9)), ow=4)
    c.ellipse(cx, cy, BOWL_R - 12, BOWL_R - 12, fill=None, outline=lighter(P.SKY, 0.55), ow=3)
    c.ellipse(cx, cy, BOWL_RI, BOWL_RI, grad=("r", (246, 252, 255), (206, 226, 242), cx + 20, cy + 24, BOWL_RI * 1.25),
              ow=3.5, shade=(0, 22, (176, 200, 224)))
    # glossy rim highlights
    c.path(arc_points(cx, cy, BOWL_R - 6, BOWL_R - 6, 200, 250, 20), 7, fill=(255, 255, 255, 210), outline=None)
    c.path(arc_points(cx, cy, BOWL_R - 6, BOWL_R - 6, 262, 272, 6), 7, fill=(255, 255, 255, 210), outline=None)
    c.path(arc_points(cx, cy, BOWL_RI - 20, BOWL_RI - 20, 20, 70, 20), 6, fill=(255, 255, 255, 150), outline=None)
    return c.result()


@picture("PA_Bowl_Flure.png", (280, 280), "flour heap at the bowl's place, shown at 0.7 and grown to 1.0: radius 130 stays in the inside (172)")
def bowl_flour():
    c = Canvas(280, 280, 3)
    heap(c, 140 - 14, 140 - 6, 118, P.FLOUR, seed=3, grains=0)
    heap(c, 140 - 30, 140 - 24, 60, lighter(P.FLOUR, 0.3), seed=4, ow=0)
    return c.result()


@picture("PA_Salt_Powder.png", (130, 130), "salt heap at (302, 427): 74 left of the inside centre, radius 56 stays inside")
def salt_powder():
    c = Canvas(130, 130, 4)
    heap(c, 65, 65, 52, (244, 248, 255), seed=5, grains=30, grain_col=(186, 206, 236))
    return c.result()


@picture("PA_Bowl_BakingPowder.png", (130, 130), "baking powder heap at (464, 426): 88 right of the inside centre, radius 56 stays inside")
def bowl_baking_powder():
    c = Canvas(130, 130, 4)
    heap(c, 65, 65, 52, (255, 244, 214), seed=6, grains=24, grain_col=(236, 210, 160))
    return c.result()


def mixture(stage):
    """Dry mixture being stirred: 1 = separate heaps, 4 = evenly mixed; round so it can turn."""
    def draw():
        c = Canvas(MIX, MIX, 3)
        cx = cy = MIX / 2
        base = mix(P.FLOUR, (250, 236, 206), stage / 4.0)
        r = 130 + 10 * stage
        heap(c, cx, cy, r, base, seed=10 + stage, ow=2.5)
        if stage < 4:
            k = (4 - stage) / 3.0
            for i, (col, a) in enumerate((((240, 246, 255), 200), ((255, 240, 200), 20), ((255, 252, 246), 110))):
                d = r * 0.45
                x = cx + d * math.cos(math.radians(a + stage * 40))
                y = cy + d * math.sin(math.radians(a + stage * 40))
                heap(c, x, y, r * 0.38 * k + 8, col, seed=20 + i + stage, grains=int(14 * k), ow=2 * k + 0.5)
        # swirl furrows left by stirring
        for j in range(stage + 1):
            pts = [(cx + (r * (0.15 + 0.7 * t)) * math.cos(t * 5.5 + j * 2.1),
                    cy + (r * (0.15 + 0.7 * t)) * math.sin(t * 5.5 + j * 2.1)) for t in [i / 40.0 for i in range(41)]]
            c.path(pts, 5, fill=darker(base, 0.88)[:3] + (150,), outline=None)
            c.path([(x - 2, y - 2) for x, y in pts], 3, fill=(255, 255, 255, 160), outline=None)
        return c.result()
    return draw


for _k in range(1, 5):
    from .registry import add_picture
    add_picture("PA_Bowl_Flour_Ani_%d.png" % _k, (MIX, MIX),
                "stirred mixture at (376, 423), the inside centre; round (radius <= 170) because it turns while stirred",
                mixture(_k))


# ---------------------------------------------------------------- flour bag and shovel

@picture("PA_FlourBag.png", (230, 250), "flour bag at (393, 843): top edge at 968, just under the resting shovel (964)")
def flour_bag():
    c = Canvas(230, 250, 3)
    c.shadow(115, 238, 100, 12, alpha=0.3)
    body = Poly([(28, 40), (202, 40), (214, 120), (208, 236), (22, 236), (16, 120)])
    c.shape(body, (246, 226, 190), ow=3.5, shade=(8, 0, (226, 200, 160)))
    # open top, folded rim and flour inside
    c.ellipse(115, 42, 92, 22, fill=(226, 200, 160), ow=3)
    c.shape(Union(Ellipse(115, 40, 78, 18), Ellipse(100, 30, 40, 16), Ellipse(135, 32, 34, 14)), P.FLOUR, ow=2.5,
            shade=(0, -4, (236, 232, 222)))
    c.path([(24, 58), (206, 58)], 10, fill=(232, 208, 170), ow=2.5)
    # label with a wheat ear and the word
    c.rrect(50, 100, 180, 210, 18, fill=(255, 252, 240), outline=P.WOOD_D, ow=2.5)
    c.path([(115, 190), (115, 122)], 4, fill=P.WOOD_D, outline=None)
    for k in range(4):
        y = 130 + k * 14
        for s in (-1, 1):
            c.ellipse(115 + s * 9, y, 7, 11, fill=P.YELLOW, ow=2)
    c.text(115, 200, "FLOUR", 16, fill=P.WOOD_D, ow=0)
    return c.result()


def shovel(full=True, half=False, flour_only=False):
    """Flour scoop: metal cup on the left, wooden handle to the upper right."""
    def draw():
        c = Canvas(180, 120, 4)
        if not flour_only:
            c.path([(100, 66), (170, 22)], 16, fill=P.WOOD, ow=3, shade=(0, -3, P.WOOD_D))
            c.ellipse(168, 23, 6, 6, fill=P.WOOD_D, ow=2)
            cup = Poly([(12, 44), (108, 44), (100, 104), (20, 104)])
            c.shape(Union(cup, Ellipse(60, 104, 40, 10)), P.STEEL, ow=3.5, shade=(6, 0, P.STEEL_D))
            c.gloss(34, 76, 6, 22, alpha=0.6)
            c.ellipse(60, 44, 48, 12, fill=(150, 160, 178), ow=3)
        if flour_only:
            heap(c, 60, 40, 44, P.FLOUR, seed=8, ow=2.5)
            c.ellipse(60, 47, 44, 9, fill=P.FLOUR, outline=None)
        if half:
            c.erase(RRect(0, 66, 112, 120))
            heap(c, 60, 68, 50, P.FLOUR, seed=9, ow=2.5)
            c.erase(RRect(0, 78, 180, 120))
        return c.result()
    return draw


_SHOVEL_WHY = "scoop at (383, 964): 120 high so it ends at the top edge; scoop cup left, handle up-right"
from .registry import add_picture as _add
_add("PA_Flaur_Showel.png", (180, 120), _SHOVEL_WHY + "; shown while carried", shovel())
_add("PA_Flour_ShowelHalf.png", (180, 120), "same size as the scoop it replaces: the cup is sunk into the bag's flour", shovel(half=True))
_add("PA_Spoon_Flour.png", (180, 120), "flour on the scoop: child centred on the scoop, so the same size", shovel(flour_only=True))


@picture("PA_Salt.png", (100, 124), "salt pack at (671, 769); turned -90 at (413, 522) its spout (top, 14 right of centre) "
         "reaches the flour stream at (361, 536)")
def salt_pack():
    c = Canvas(100, 124, 4)
    c.shadow(50, 116, 40, 6, alpha=0.3)
    c.rrect(12, 26, 88, 118, 14, fill=P.WHITE, ow=3.5, shade=(6, 0, (220, 226, 236)))
    c.rrect(12, 56, 88, 96, 2, fill=P.BLUE, ow=2.5)
    c.text(50, 76, "SALT", 17, fill=P.WHITE, ow=2)
    c.rrect(16, 14, 84, 30, 6, fill=P.STEEL, ow=3)
    c.poly([(54, 16), (82, 16), (72, 2), (60, 2)], fill=P.STEEL, ow=3)
    c.gloss(24, 70, 4, 30, alpha=0.5)
    return c.result()


# ---------------------------------------------------------------- small bowl of baking powder

BB = (170, 130)


def small_bowl(part):
    def draw():
        c = Canvas(*BB, ss=4)
        cx = 85
        col = P.PINK
        if part == "shadow":
            c.shadow(cx, 112, 70, 13, alpha=0.35, blur=3)
        elif part == "back":
            c.ellipse(cx, 50, 76, 24, fill=darker(col, 0.8), ow=3.5)
            c.ellipse(cx, 54, 64, 17, fill=(250, 236, 240), outline=None)
        elif part == "powder":
            heap(c, cx, 44, 56, (255, 255, 250), seed=12, grains=18, grain_col=(230, 220, 200), ow=2.5)
        elif part == "front":
            lower = [(cx + 76 * math.cos(math.radians(a)), 50 + 56 * math.sin(math.radians(a))) for a in range(0, 181, 6)]
            lip = [(cx - 76 + 152 * t, 50 + 24 * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]]
            c.poly(lower + lip, fill=col, ow=3.5, shade=(8, 0, darker(col, 0.86)))
            c.path([(cx - 76 + 152 * t, 52 + 24 * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]], 3,
                   fill=lighter(col, 0.5), outline=None)
            for k in range(5):
                c.ellipse(cx - 44 + k * 22, 84 + 6 * math.sin(k), 5, 5, fill=P.WHITE, outline=None)
            c.gloss(cx - 44, 78, 8, 14, alpha=0.5)
        return c.result()
    return draw


_add("PA_Baking_Bowl.png", BB, "small bowl at (126, 732): 41..211 wide, clear of the big bowl; back of the bowl", small_bowl("back"))
_add("PA_Baking_Baking_Powder.png", BB, "powder in the small bowl: child centred on it, same size", small_bowl("powder"))
_add("PA_Baking_Upper_Object.png", BB, "front wall of the small bowl drawn over the powder: same size", small_bowl("front"))
_add("PA_Baking_Shadow.png", BB, "shadow under the small bowl: same size, drawn behind", small_bowl("shadow"))


# ---------------------------------------------------------------- stirring hand

def mixing_hand(stage):
    """A hand holding a balloon whisk, wires pointing down; 2 = whisk in use, floury and tilted."""
    def draw():
        c = Canvas(170, 300, 3)
        tilt = 10 if stage == 2 else 0
        cx = 85
        # whisk wires
        for w in (46, 30, 13):
            side = [(w * math.sin(math.pi * u ** 1.6), 150 + 136 * u) for u in [i / 30.0 for i in range(31)]]
            loop = [(cx + x, y) for x, y in side] + [(cx - x, y) for x, y in side[::-1]]
            c.path(loop, 5, fill=P.STEEL, ow=2.2)
        if stage == 2:
            heap(c, cx, 262, 30, P.FLOUR, seed=31, ow=2)
            for dx, dy in ((-30, 220), (28, 230), (0, 196)):
                c.ellipse(cx + dx, dy, 7, 6, fill=P.FLOUR, ow=1.5)
        c.rrect(cx - 14, 90, cx + 14, 150, 10, fill=P.RED, ow=3, shade=(4, 0, darker(P.RED, 0.85)))
        c.ellipse(cx, 150, 18, 6, fill=P.STEEL, ow=2.5)
        # hand gripping the handle
        fist = RRect(cx - 44, 40, cx + 40, 112, 30)
        thumb = Path([(cx - 30, 62), (cx + 8, 78)], 22)
        sleeve = RRect(cx - 40, 0, cx + 36, 50, 12)
        c.shape(sleeve, P.MINT, ow=3, shade=(5, 0, darker(P.MINT, 0.85)))
        c.shape(fist, P.SKIN, ow=3.5, shade=(5, -3, P.SKIN_D))
        for k in range(3):
            y = 70 + k * 14
            c.path([(cx + 20, y), (cx + 36, y)], 2.5, fill=P.SKIN_D, outline=None)
        c.shape(thumb, P.SKIN, ow=3)
        c.rrect(cx - 40, 36, cx + 36, 52, 8, fill=lighter(P.MINT, 0.3), ow=3)
        im = c.result()
        if tilt:
            im = im.rotate(tilt, resample=3, center=(85, 90))
        return im
    return draw


_add("PA_Mixure_Hand_1.png", (170, 300), "stirring hand, shown at 0.8 (136 x 240) at (654, 760) and on circuits over the bowl; "
     "whisk ends 120 below its centre, inside the bowl", mixing_hand(1))
_add("PA_Mixure_Hand_2.png", (170, 300), "same hand while stirring, same size", mixing_hand(2))
