"""Batter-stage pictures: sugar, vanilla, butter, eggs, milk, blender, sprinkles, spoon
and the contents of the bowl as the batter comes together."""
import math
import random

from PIL import Image

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix, star_points, rotate_pts
from .registry import add_picture
from . import palette as P
from .food import heap, liquid_disc, blob_points, scatter

MIX = 340   # bowl content frames, centred on the bowl's inside (376, 423), radius <= 170


def _pic(name, size, why):
    def deco(f):
        add_picture(name, size, why, f)
        return f
    return deco


# ---------------------------------------------------------------- in the bowl

@_pic("PA_Sugar_Bowl.png", (130, 130), "sugar heap at (330, 506): 83 above the inside centre, radius 56 stays inside (172)")
def sugar_in_bowl():
    c = Canvas(130, 130, 4)
    heap(c, 65, 65, 54, (255, 255, 255), seed=41, grains=40, grain_col=(214, 224, 240))
    for x, y in ((50, 50), (78, 70), (60, 84)):
        c.poly(star_points(x, y, 5, 1.6, n=4), fill=(255, 255, 255), outline=None)
    return c.result()


@_pic("PA_Vanilla_Bowl.png", (110, 90), "vanilla puddle at (356, 339), where the falling drops land; inside the bowl")
def vanilla_in_bowl():
    c = Canvas(110, 90, 4)
    c.shape(Poly(blob_points(55, 45, 46, 42, bumps=6, wobble=0.12, ry=34)), (170, 104, 52), ow=2.5,
            shade=(0, -4, (140, 82, 40)))
    c.gloss(40, 34, 12, 5, alpha=0.5, rot=-20)
    return c.result()


def butter_piece(c, cx, cy, s=1.0):
    """A cube of butter in three-quarter view."""
    w, h, d = 26 * s, 20 * s, 12 * s
    top = Poly([(cx - w, cy - h + d * 0.2), (cx - w + d, cy - h - d), (cx + w + d * 0.2, cy - h - d),
                (cx + w - d * 0.6, cy - h + d * 0.2)])
    front = RRect(cx - w, cy - h + d * 0.2, cx + w - d * 0.6, cy + h, 4 * s)
    side = Poly([(cx + w - d * 0.6, cy - h + d * 0.2), (cx + w + d * 0.2, cy - h - d), (cx + w + d * 0.2, cy + h - d * 1.2),
                 (cx + w - d * 0.6, cy + h)])
    c.shape(Union(top, front, side), P.BUTTER, ow=2.5)
    c.shape(side, darker(P.BUTTER, 0.86), outline=None)
    c.shape(top, lighter(P.BUTTER, 0.45), outline=None)
    c.gloss(cx - w * 0.5, cy - h * 0.1, w * 0.18, h * 0.35, alpha=0.45)


@_pic("PA_Bowl_Butter.png", (70, 60), "butter piece: carried from the plate and laid at six points up to 133 from the inside centre")
def bowl_butter():
    c = Canvas(70, 60, 4)
    c.shadow(36, 50, 28, 6, alpha=0.25, blur=2)
    butter_piece(c, 33, 34)
    return c.result()


@_pic("PA_Bowl_Egg.png", (240, 240), "eggs in the bowl at (386, 429), grown to 0.3, 0.6 and 1.0 with each egg; radius 110 stays inside")
def bowl_egg():
    c = Canvas(240, 240, 4)
    c.shape(Poly(blob_points(120, 120, 106, 51, bumps=7, wobble=0.08)), (255, 252, 240, 235), ow=2,
            shade=(6, 6, (240, 232, 210, 235)))
    for x, y in ((84, 96), (152, 110), (112, 160)):
        c.ellipse(x, y, 30, 28, grad=("r", (255, 214, 90), (255, 170, 30), x - 6, y - 6, 38), ow=2.5)
        c.gloss(x - 10, y - 10, 8, 5, alpha=0.7, rot=-30)
    return c.result()


@_pic("PA_Bowl_milk.png", (MIX, MIX), "milk pool centred on the inside (376, 423), radius 164 fills the bowl")
def bowl_milk():
    c = Canvas(MIX, MIX, 3)
    liquid_disc(c, 170, 170, 164, (255, 255, 250, 225), seed=61)
    return c.result()


def blender_batter(stage):
    """Batter while blending: lumps of butter and yolk fade into a smooth swirl."""
    def draw():
        c = Canvas(MIX, MIX, 3)
        base = mix((255, 244, 214), P.BATTER, stage / 4.0)
        liquid_disc(c, 170, 170, 164, base, seed=70 + stage, swirl=0.4 + 0.25 * stage, rot=stage * 50)
        rnd = random.Random(80 + stage)
        lumps = int(14 * (4 - stage) / 3.0)
        for i in range(lumps):
            a, d = rnd.uniform(0, 6.28), 140 * math.sqrt(rnd.uniform(0.05, 0.9))
            x, y = 170 + d * math.cos(a), 170 + d * math.sin(a)
            col = P.BUTTER if i % 2 else (255, 196, 70)
            c.shape(Poly(blob_points(x, y, 12 - stage * 2, i, bumps=5)), col, ow=1.8)
        for i in range(6 + stage * 3):
            a, d = rnd.uniform(0, 6.28), 150 * math.sqrt(rnd.uniform(0.1, 0.9))
            c.ellipse(170 + d * math.cos(a), 170 + d * math.sin(a), 4, 3, fill=(255, 255, 255, 170), outline=None)
        return c.result()
    return draw


def star_batter(stage):
    """Batter with more and more sprinkles folded in (1 = first sprinkles, 5 = fully mixed)."""
    def draw():
        c = Canvas(MIX, MIX, 3)
        liquid_disc(c, 170, 170, 164, P.BATTER, seed=90, swirl=1.2, rot=stage * 40)
        scatter(c, 170, 170, 148, 18 + 16 * stage, seed=100 + stage, size=4.2)
        if stage < 3:
            scatter(c, 200, 150, 60, 30, seed=110 + stage, size=4.5)
        return c.result()
    return draw


for _k in range(1, 5):
    add_picture("PA_Bowe_mixe_Blender_%d.png" % _k, (MIX, MIX),
                "batter at (376, 423), the inside centre; round (radius 164) because it turns while blended", blender_batter(_k))
for _k in range(1, 6):
    add_picture("PA_mix_Star_%d.png" % _k, (MIX, MIX),
                "batter with sprinkles at (376, 423), same frame as the plain batter it fades over", star_batter(_k))


# ---------------------------------------------------------------- tools

@_pic("PA_Sugar.png", (140, 190), "sugar pack at (668, 743); turned -90 at (467, 539) its open top (95 left) is over the sugar heap")
def sugar_pack():
    c = Canvas(140, 190, 4)
    c.shadow(70, 182, 60, 7, alpha=0.3)
    body = Poly([(18, 34), (122, 34), (130, 180), (10, 180)])
    c.shape(body, P.PINK_L, ow=3.5, shade=(8, 0, P.PINK))
    c.poly([(18, 34), (122, 34), (114, 8), (26, 8)], fill=lighter(P.PINK_L, 0.4), ow=3)
    c.shape(Union(Ellipse(70, 14, 40, 9), Ellipse(60, 10, 20, 7)), P.WHITE, ow=2)
    c.rrect(28, 70, 112, 150, 14, fill=P.WHITE, outline=P.ROSE, ow=2.5)
    for k, (x, y) in enumerate(((56, 98), (84, 98), (70, 80))):
        c.rrect(x - 11, y - 11, x + 11, y + 11, 4, fill=(255, 255, 255), ow=2)
    c.text(70, 132, "SUGAR", 17, fill=P.ROSE, ow=0)
    c.gloss(28, 110, 5, 40, alpha=0.4)
    return c.result()


def vanilla_bottle(open_):
    def draw():
        c = Canvas(80, 164, 4)
        c.shadow(40, 158, 32, 5, alpha=0.3)
        c.rrect(10, 58, 70, 160, 16, grad=((160, 98, 50), (110, 62, 30)), ow=3.5)
        c.rrect(26, 28, 54, 64, 6, fill=(140, 84, 42), ow=3)
        c.rrect(14, 84, 66, 136, 8, fill=P.CREAM, outline=P.CARAMEL, ow=2)
        for k in range(5):   # vanilla flower on the label
            a = math.radians(k * 72 - 90)
            c.ellipse(40 + 8 * math.cos(a), 106 + 8 * math.sin(a), 6, 6, fill=P.LEMON, ow=1.5)
        c.ellipse(40, 106, 4, 4, fill=P.ORANGE, ow=1.2)
        c.rrect(16, 124, 64, 130, 3, fill=P.CARAMEL, outline=None)
        c.gloss(20, 100, 3.5, 26, alpha=0.45)
        if open_:
            c.rrect(28, 22, 52, 32, 4, fill=(130, 76, 36), ow=3)
            c.ellipse(40, 23, 10, 3.5, fill=(60, 30, 16), ow=2)
            c.poly([(40, 4), (46, 14), (40, 18), (34, 14)], fill=(150, 90, 40), ow=1.5)
        else:
            c.rrect(22, 4, 58, 32, 8, fill=P.RED, ow=3, shade=(4, 0, darker(P.RED, 0.85)))
            for x in (30, 40, 50):
                c.path([(x, 9), (x, 27)], 2, fill=darker(P.RED, 0.8), outline=None)
        return c.result()
    return draw


add_picture("PA_Vanilla_Extract_1.png", (80, 164), "vanilla bottle at (134, 759); turned 90 at (255, 536) its neck tip (82 up) "
            "meets the drops at (334, 537)", vanilla_bottle(False))
add_picture("PA_Vanilla_Extract_2.png", (80, 164), "open bottle while pouring: same size as the closed one", vanilla_bottle(True))


BUTTER_SPOTS = [(68, 58), (110, 54), (152, 58), (72, 86), (114, 84), (156, 86)]


def butter_plate(k):
    """Plate with 7 - k butter pieces (k = 1 full ... 7 empty)."""
    def draw():
        c = Canvas(220, 140, 4)
        c.shadow(110, 100, 104, 30, alpha=0.3)
        c.ellipse(110, 88, 104, 42, fill=P.WHITE, ow=3.5, shade=(0, -6, (220, 226, 236)))
        c.ellipse(110, 84, 80, 28, fill=None, outline=P.SKY, ow=3)
        left = 7 - k
        for i, (x, y) in enumerate(BUTTER_SPOTS):
            if i < left:
                butter_piece(c, x, y, 0.85)
        return c.result()
    return draw


for _k in range(1, 8):
    add_picture("PA_Butter_Plate_%d.png" % _k, (220, 140), "butter plate at (391, 827) with %d piece%s; one size for all seven states"
                % (7 - _k, "" if _k == 6 else "s"), butter_plate(_k))


def egg(c, cx, cy, s=1.0):
    """A whole egg: 62 x 80 at scale 1."""
    pts = [(cx + 31 * s * math.cos(a) * (1 - 0.12 * math.sin(a)), cy + 40 * s * math.sin(a) * (1 + 0.1 * math.sin(a)) + 2 * s)
           for a in [i * math.pi / 36 for i in range(72)]]
    c.shape(Poly(pts), (255, 246, 232), ow=3, shade=(5, -3, (240, 218, 190)))
    c.gloss(cx - 12 * s, cy - 14 * s, 6 * s, 10 * s, alpha=0.7, rot=-20)


@_pic("PA_Egg.png", (76, 96), "egg at its home (366, 872), (279, 810), (432, 801): ~90 apart; its bottom 12 above the picture's, for the shadow at 20")
def egg_pic():
    c = Canvas(76, 96, 4)
    egg(c, 38, 44)
    return c.result()


@_pic("PA_Egg_Shadow.png", (84, 26), "shadow placed at (egg width / 2, 20) behind the egg; a little wider than it")
def egg_shadow():
    c = Canvas(84, 26, 4)
    c.shadow(42, 13, 34, 7, alpha=0.35, blur=2.5)
    return c.result()


def egg_crack(frame):
    """Cracking frames: 1 whole, 2 crack, 3 wider crack, 4 shell opens, 5 shell halves apart, yolk falling."""
    def draw():
        c = Canvas(140, 150, 4)
        cx, cy = 70, 62
        shell = (255, 246, 232)
        if frame <= 3:
            egg(c, cx, cy)
            zig = [(cx - 30, cy + 2), (cx - 18, cy - 8), (cx - 6, cy + 6), (cx + 6, cy - 6), (cx + 18, cy + 6),
                   (cx + 30, cy - 2)]
            if frame >= 2:
                n = 4 if frame == 2 else 6
                c.path(zig[:n], 3 if frame == 2 else 4.5, fill=(120, 80, 50), outline=None)
            if frame == 3:
                for x, y in ((cx - 34, cy - 30), (cx + 36, cy - 26), (cx + 30, cy + 30)):
                    c.path([(x - 5, y), (x + 5, y)], 3, fill=(150, 120, 90), outline=None)
                    c.path([(x, y - 5), (x, y + 5)], 3, fill=(150, 120, 90), outline=None)
            return c.result()
        gap = 14 if frame == 4 else 24
        tilt = 18 if frame == 4 else 32
        # egg white and yolk dropping out between the halves
        drop = 26 if frame == 4 else 62
        c.shape(Union(Ellipse(cx, cy + drop, 24, 18), Path([(cx, cy + 4), (cx, cy + drop)], 20)),
                (255, 255, 250, 230), ow=2)
        c.ellipse(cx, cy + drop + 2, 15, 13, grad=("r", (255, 214, 90), (255, 170, 30), cx - 4, cy + drop - 3, 20), ow=2.5)
        for side in (-1, 1):
            # one half of the shell, jagged edge inwards, tipped outwards at the top
            outline_ = [(cx + side * 31 * math.sin(t), cy - 42 * math.cos(t)) for t in [i * math.pi / 18 for i in range(19)]]
            zig = [(cx + side * (4 if j % 2 else -4), cy + 42 - j * 84 / 8.0) for j in range(1, 8)]
            pts = [(x + side * gap, y) for x, y in outline_ + zig]
            pts = rotate_pts(pts, cx + side * gap, cy + 42, side * tilt)
            c.poly(pts, fill=shell, ow=3, shade=(side * 4, 0, (240, 218, 190)))
        return c.result()
    return draw


for _k in range(1, 6):
    add_picture("PA_Egg_Animation_%d.png" % _k, (140, 150), "carried egg and its cracking frames at (387, 553) over the bowl; "
                "frame 1 is the egg of PA_Egg.png, room below for the falling yolk", egg_crack(_k))


def milk_stream(frame):
    """Milk falling from the tilted bottle's mouth (top right) into the bowl (bottom)."""
    def draw():
        c = Canvas(100, 300, 4)
        wob = 4 if frame == 1 else -4
        pts = [(88, 4), (70, 12), (56, 40)] + [(50 + wob * math.sin(t * 0.05 + frame), t) for t in range(70, 290, 20)]
        c.path(pts, 16, fill=(255, 255, 252), ow=2.5)
        c.path([(x - 3, y) for x, y in pts[2:]], 4, fill=(230, 236, 246), outline=None)
        for i, (x, y, r) in enumerate(((36, 250 + frame * 8, 5), (66, 228 - frame * 6, 4), (40, 150 + frame * 20, 3))):
            c.ellipse(x, y, r, r * 1.2, fill=(255, 255, 252), ow=1.5)
        c.ellipse(52, 290, 22, 7, fill=(255, 255, 252), ow=2)
        return c.result()
    return draw


add_picture("PA_Milk_Animation_1.png", (100, 300), "milk stream at (408, 520): from the bottle mouth (443, 670) down to the "
            "bowl (~370)", milk_stream(1))
add_picture("PA_Milk_Animation_2.png", (100, 300), "second stream frame, same size and place", milk_stream(2))


@_pic("PA_MIlk_Bottle.png", (100, 220), "milk bottle at (676, 791); turned -90 at (555, 670) its mouth (110 up) is at (445, 670), "
      "the top of the stream")
def milk_bottle():
    c = Canvas(100, 220, 4)
    c.shadow(50, 214, 42, 6, alpha=0.3)
    body = Union(RRect(10, 80, 90, 214, 22), Poly([(30, 26), (70, 26), (90, 90), (10, 90)]))
    c.shape(body, (240, 248, 255), ow=3.5, shade=(7, 0, (210, 224, 240)))
    c.rrect(14, 120, 86, 208, 18, fill=P.WHITE, outline=None)
    c.rrect(10, 104, 90, 160, 4, fill=P.SKY, ow=2.5)
    c.text(50, 132, "MILK", 18, fill=P.WHITE, ow=2)
    c.rrect(26, 4, 74, 30, 8, fill=P.BLUE, ow=3)
    c.gloss(22, 150, 4, 36, alpha=0.6)
    return c.result()


# ---------------------------------------------------------------- blender

BL = (120, 300)


@_pic("PA_Blender.png", BL, "hand blender: rest (626, 832); on its circuits (605, 652), (549, 455), (381, 676) the blade "
      "(~110 below centre) is in the bowl")
def blender():
    c = Canvas(*BL, ss=4)
    c.rrect(28, 8, 92, 150, 30, grad=(lighter(P.MINT, 0.3), P.MINT), ow=3.5, shade=(6, 0, darker(P.MINT, 0.85)))
    c.rrect(44, 40, 76, 74, 12, fill=P.WHITE, ow=2.5)
    c.ellipse(60, 57, 9, 9, fill=P.RED, ow=2)
    c.gloss(40, 100, 4, 30, alpha=0.5)
    c.rrect(48, 146, 72, 236, 8, fill=P.STEEL, ow=3, shade=(3, 0, P.STEEL_D))
    bell = Poly([(60 - 50, 290), (60 - 40, 248), (60 - 18, 228), (60 + 18, 228), (60 + 40, 248), (60 + 50, 290)])
    c.shape(bell, P.STEEL, ow=3.5, shade=(5, 0, P.STEEL_D))
    c.erase(RRect(22, 258, 50, 284, 6))
    c.erase(RRect(70, 258, 98, 284, 6))
    c.gloss(30, 246, 3, 6, alpha=0.6)
    return c.result()


def blade(frame):
    """Blade behind the bell's windows: 1 still, 2..4 spinning faster."""
    def draw():
        c = Canvas(*BL, ss=4)
        c.rrect(55, 236, 65, 276, 3, fill=P.STEEL_D, outline=None)
        if frame == 1:
            c.poly([(14, 268), (60, 262), (106, 268), (60, 276)], fill=P.STEEL, ow=2.5)
        else:
            k = frame - 1
            c.ellipse(60, 270, 46, 9, fill=(230, 236, 244, 120 + 30 * k), ow=0)
            for j in range(k + 1):
                x = 60 + 40 * math.cos(j * 2.1 + k)
                c.path([(60, 270), (x, 270 + 3 * math.sin(j + k))], 5, fill=P.STEEL, ow=1.5)
            for j in range(2 * k):
                y = 258 + j * 5
                c.path([(16 + j * 3, y), (30 + j * 3, y)], 2, fill=(255, 255, 255, 200), outline=None)
        return c.result()
    return draw


for _k in range(1, 5):
    add_picture("PA_Blender_Animation_%d.png" % _k, BL, "blade, child centred on the blender and drawn behind it: same size; "
                "the blade shows through the bell's windows", blade(_k))


# ---------------------------------------------------------------- sprinkles

@_pic("PA_Sprinkle_Bowl.png", (180, 120), "bowl of sprinkles at (391, 827); base 20 above the bottom, where its shadow sits")
def sprinkle_bowl():
    c = Canvas(180, 120, 4)
    cx = 90
    c.ellipse(cx, 44, 80, 22, fill=darker(P.LILAC, 0.8), ow=3.5)
    c.shape(Poly(blob_points(cx, 36, 66, 5, bumps=8, wobble=0.06, ry=22)), P.CREAM, ow=2)
    scatter(c, cx, 38, 62, 70, seed=121, size=3.2, squash=0.35)
    c.clip_to(Union(RRect(0, 0, 180, 44), Ellipse(cx, 44, 80, 22)))
    lower = [(cx + 80 * math.cos(math.radians(a)), 44 + 56 * math.sin(math.radians(a))) for a in range(0, 181, 6)]
    lip = [(cx - 80 + 160 * t, 44 + 22 * math.sin(math.pi * t)) for t in [i / 30.0 for i in range(31)]]
    c.poly(lower + lip, fill=P.LILAC, ow=3.5, shade=(8, 0, darker(P.LILAC, 0.86)))
    for k in range(6):
        c.poly(star_points(cx - 50 + k * 20, 78 + 4 * math.sin(k * 1.3), 6, 2.6), fill=P.WHITE, outline=None)
    c.gloss(cx - 50, 72, 8, 12, alpha=0.5)
    return c.result()


@_pic("PA_Sprinkle_Shadow.png", (150, 30), "shadow placed at (bowl width / 2, 20) behind the sprinkle bowl")
def sprinkle_shadow():
    c = Canvas(150, 30, 4)
    c.shadow(75, 15, 62, 8, alpha=0.35, blur=2.5)
    return c.result()


def sprinkle_star(k):
    def draw():
        c = Canvas(28, 28, 4)
        col = P.SPRINKLES[k - 1]
        c.poly(star_points(14, 15, 12, 5.2, rot=-90 + k * 9), fill=col, ow=2)
        c.gloss(11, 11, 2.5, 2, alpha=0.7)
        return c.result()
    return draw


for _k in range(1, 7):
    add_picture("PA_Star_%d.png" % _k, (28, 28), "a sprinkle star thrown from (492, 685) into the bowl; small enough that twenty "
                "read as a shower", sprinkle_star(_k))


# ---------------------------------------------------------------- spoon

def spoon(in_use):
    def draw():
        c = Canvas(90, 300, 4)
        c.path([(45, 14), (45, 190)], 18, fill=P.WOOD, ow=3.5, shade=(3, 0, P.WOOD_D))
        c.ellipse(45, 236, 34, 52, fill=P.WOOD, ow=3.5, shade=(5, -4, P.WOOD_D))
        c.ellipse(45, 238, 24, 40, fill=darker(P.WOOD, 0.9), outline=None)
        c.gloss(34, 222, 5, 14, alpha=0.4)
        c.ellipse(45, 22, 6, 5, fill=P.WOOD_D, outline=None)
        if in_use:
            c.shape(Union(Ellipse(45, 246, 33, 44), Path([(30, 210), (28, 292)], 12), Path([(58, 220), (60, 296)], 10)),
                    P.BATTER, ow=2.5)
            scatter(c, 45, 246, 26, 14, seed=131, size=3)
        return c.result()
    return draw


add_picture("PA_Spoon.png", (90, 300), "spoon shown at 0.8 (72 x 240) at (649, 772); on its circuits its bowl "
            "(~95 below centre) is in the bowl", spoon(False))
add_picture("PA_Spoon_Use.png", (90, 300), "the spoon covered in batter while stirring: same size", spoon(True))
