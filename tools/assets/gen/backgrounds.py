"""Full-screen scenes: splash, menus and the kitchen backgrounds."""
import math
import random

from .draw import rgba, Canvas, Ellipse, RRect, Poly, OUTLINE, darker, lighter, mix, star_points, heart_points
from .registry import picture
from . import palette as P
from . import ui

SS = 2


def wall_tiles(c, x0, y0, x1, y1, col, size=64):
    """Square kitchen tiles with soft grout lines."""
    c.rrect(x0, y0, x1, y1, 0, fill=col, outline=None)
    grout = darker(col, 0.9)
    y = y0
    row = 0
    while y < y1:
        c.rrect(x0, y, x1, y + 2, 0, fill=grout, outline=None)
        x = x0 + (size / 2 if row % 2 else 0)
        while x < x1:
            c.rrect(x, y, x + 2, min(y + size, y1), 0, fill=grout, outline=None)
            c.rrect(x + 8, y + 8, x + 22, y + 11, 2, fill=lighter(col, 0.5), outline=None)
            x += size
        y += size
        row += 1


def wallpaper(c, x0, y0, x1, y1, col, dot, stripe=None):
    """Stripes and little hearts."""
    c.rrect(x0, y0, x1, y1, 0, fill=col, outline=None)
    if stripe:
        x = x0
        while x < x1:
            c.rrect(x, y0, x + 28, y1, 0, fill=stripe, outline=None)
            x += 64
    rnd = random.Random(7)
    for j, y in enumerate(range(int(y0) + 40, int(y1), 90)):
        for i, x in enumerate(range(int(x0) + 32 + (32 if j % 2 else 0), int(x1), 128)):
            c.poly(heart_points(x, y, 18), fill=dot, outline=None)


def window(c, x0, y0, x1, y1):
    """Window with sky, clouds, sun and curtains."""
    c.rrect(x0 - 14, y0 - 14, x1 + 14, y1 + 14, 14, fill=P.WHITE, ow=3)
    c.rrect(x0, y0, x1, y1, 6, grad=((150, 214, 255), (214, 240, 255)), ow=3)
    c.ellipse(x1 - (x1 - x0) * 0.25, y0 + (y1 - y0) * 0.28, 30, 30, fill=P.YELLOW, ow=0)
    for cx, cy, s in ((x0 + (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.35, 1.0), (x0 + (x1 - x0) * 0.62, y0 + (y1 - y0) * 0.62, 0.8)):
        for dx, dy, r in ((-28, 6, 20), (0, -4, 26), (28, 6, 20)):
            c.ellipse(cx + dx * s, cy + dy * s, r * s, r * s * 0.9, fill=P.WHITE, ow=0)
    mx = (x0 + x1) / 2
    c.rrect(mx - 5, y0, mx + 5, y1, 2, fill=P.WHITE, ow=2)
    c.rrect(x0, (y0 + y1) / 2 - 5, x1, (y0 + y1) / 2 + 5, 2, fill=P.WHITE, ow=2)
    # curtains
    for side in (-1, 1):
        xa = x0 - 30 if side < 0 else x1 + 30
        xb = x0 + (x1 - x0) * 0.22 if side < 0 else x1 - (x1 - x0) * 0.22
        pts = [(xa, y0 - 24), (xb, y0 - 24), (xb - side * 10, y0 + (y1 - y0) * 0.45), (xa, y1 + 10)]
        c.poly(pts, fill=P.PINK, ow=3, shade=(side * 6, 0, darker(P.PINK, 0.88)))
    c.rrect(x0 - 50, y0 - 34, x1 + 50, y0 - 18, 8, fill=P.WOOD_D, ow=3)


def shelf(c, x0, x1, y, items=True):
    """Wall shelf with jars."""
    c.rrect(x0, y, x1, y + 14, 4, fill=P.WOOD, ow=3)
    if not items:
        return
    cols = [P.PINK, P.MINT, P.YELLOW, P.SKY, P.LILAC]
    n = int((x1 - x0) // 90)
    for i in range(n):
        cx = x0 + 45 + i * 90
        h = 54 + (i % 2) * 16
        col = cols[i % len(cols)]
        c.rrect(cx - 24, y - h, cx + 24, y, 10, fill=(236, 248, 255), ow=3)
        c.rrect(cx - 20, y - h * 0.6, cx + 20, y - 4, 8, fill=col, outline=None)
        c.rrect(cx - 26, y - h - 10, cx + 26, y - h + 2, 4, fill=darker(col, 0.85), ow=3)
        c.gloss(cx - 12, y - h * 0.55, 4, h * 0.25, alpha=0.6)


def wood_table(c, x0, y0, x1, y1, plank=96):
    """Wooden table top seen from above, planks running across."""
    c.rrect(x0, y0, x1, y1, 0, grad=(P.WOOD, darker(P.WOOD, 0.92)), outline=None)
    rnd = random.Random(3)
    y = y0
    while y < y1:
        c.rrect(x0, y, x1, y + 3, 0, fill=P.WOOD_D, outline=None)
        for k in range(3):
            gx = rnd.uniform(x0, x1)
            c.rrect(gx, y + 20 + k * 22, gx + rnd.uniform(60, 160), y + 23 + k * 22, 2,
                    fill=mix(P.WOOD, P.WOOD_D, 0.45), outline=None)
        y += plank


def gingham(c, x0, y0, x1, y1, col, sq=48):
    """Checked table cloth."""
    c.rrect(x0, y0, x1, y1, 0, fill=P.WHITE, outline=None)
    light = mix(col, P.WHITE, 0.55)
    x = x0
    while x < x1:
        c.rrect(x, y0, x + sq / 2, y1, 0, fill=rgba(light, 170), outline=None)
        x += sq
    y = y0
    while y < y1:
        c.rrect(x0, y, x1, y + sq / 2, 0, fill=rgba(light, 170), outline=None)
        y += sq


def confetti(c, x0, y0, x1, y1, n, seed, alpha=200):
    rnd = random.Random(seed)
    for i in range(n):
        x, y = rnd.uniform(x0, x1), rnd.uniform(y0, y1)
        col = P.SPRINKLES[i % len(P.SPRINKLES)] + (alpha,)
        k = i % 3
        if k == 0:
            c.ellipse(x, y, 6, 6, fill=col, outline=None)
        elif k == 1:
            a = rnd.uniform(0, math.pi)
            c.path([(x - 9 * math.cos(a), y - 9 * math.sin(a)), (x + 9 * math.cos(a), y + 9 * math.sin(a))], 6,
                   fill=col, outline=None)
        else:
            c.poly(star_points(x, y, 9, 4), fill=col, outline=None)


def bunting(c, x0, x1, y, sag=40):
    """String of little flags."""
    n = 9
    pts = [(x0 + (x1 - x0) * i / 40.0, y + sag * math.sin(math.pi * i / 40.0)) for i in range(41)]
    c.path(pts, 3, fill=OUTLINE, outline=None)
    for i in range(n):
        t = (i + 0.5) / n
        x = x0 + (x1 - x0) * t
        yy = y + sag * math.sin(math.pi * t)
        col = P.SPRINKLES[i % len(P.SPRINKLES)]
        c.poly([(x - 22, yy), (x + 22, yy), (x, yy + 44)], fill=col, ow=2.5)


def kitchen_counter(c, top, bottom, w=768):
    """Counter top edge and cupboard doors below it."""
    c.rrect(-10, top, w + 10, top + 40, 6, grad=(lighter(P.WOOD, 0.2), P.WOOD), ow=3)
    c.rrect(-10, top + 40, w + 10, bottom + 10, 0, fill=(255, 232, 204), ow=3)
    n = 4
    for i in range(n):
        x0 = 16 + i * (w - 32) / n
        x1 = x0 + (w - 32) / n - 16
        c.rrect(x0, top + 62, x1, bottom - 10, 16, fill=(255, 240, 220), outline=darker((255, 232, 204), 0.8), ow=3)
        c.ellipse((x0 + x1) / 2, top + 92, 8, 8, fill=P.STEEL, ow=2)


@picture("Process_1BG.png", (768, 1024), "full-screen background at the window centre")
def process_bg():
    c = Canvas(768, 1024, SS)
    wall_tiles(c, 0, 0, 768, 170, (206, 236, 228))
    shelf(c, 200, 580, 120)
    wood_table(c, 0, 150, 768, 1024)
    c.rrect(-10, 146, 778, 166, 4, fill=P.WOOD_D, ow=3)
    gingham(c, 60, 320, 708, 1000, P.RED)
    c.rrect(60, 320, 708, 1000, 0, fill=None, ow=3)
    return c.result()


@picture("BFV_BG.png", (768, 1024), "full-screen background at the window centre (mold filling and oven)")
def bfv_bg():
    c = Canvas(768, 1024, SS)
    wall_tiles(c, 0, 0, 768, 560, (255, 236, 214))
    window(c, 90, 90, 330, 300)
    shelf(c, 430, 740, 250)
    bunting(c, 380, 768, 40, 30)
    # counter / table top
    c.rrect(-10, 420, 778, 1034, 0, grad=(lighter(P.WOOD, 0.1), darker(P.WOOD, 0.9)), ow=3)
    for y in (520, 640, 780, 940):
        c.rrect(-10, y, 778, y + 3, 0, fill=P.WOOD_D, outline=None)
    c.rrect(-10, 420, 778, 444, 4, fill=lighter(P.WOOD, 0.3), ow=3)
    return c.result()


@picture("PA_BG.png", (768, 1148), "placed at (384, 450), 62 below the middle: 1148 high so it still reaches the top edge (450 + 574 = 1024)")
def pa_bg():
    c = Canvas(768, 1148, SS)
    wallpaper(c, 0, 0, 768, 560, (255, 226, 236), (255, 196, 216), stripe=(255, 234, 242))
    bunting(c, 0, 768, 300, 40)
    window(c, 470, 380, 700, 520)
    # table (screen y < 520 → picture y > 504)
    c.rrect(-10, 500, 778, 1158, 0, grad=(P.WOOD, darker(P.WOOD, 0.85)), ow=3)
    c.rrect(-10, 500, 778, 530, 6, fill=lighter(P.WOOD, 0.25), ow=3)
    c.ellipse(384, 800, 330, 120, fill=(255, 255, 255, 140), outline=None)
    return c.result()


@picture("MS_BG.png", (768, 1160), "placed at (384, 580): 1160 high so it covers the window from 0 to 1024 (580 - 580 = 0)")
def ms_bg():
    c = Canvas(768, 1160, SS)
    # picture row y shows screen height 1160 - y
    c.rrect(0, 0, 768, 1160, 0, grad=((255, 214, 230), (255, 240, 222)), outline=None)
    wallpaper(c, 0, 0, 768, 820, (255, 222, 234), (255, 200, 220), stripe=(255, 232, 240))
    confetti(c, 0, 136, 768, 760, 60, 11)
    bunting(c, -20, 788, 150, 50)
    # table with a big cake
    c.rrect(-10, 820, 778, 1170, 0, grad=(P.WOOD, darker(P.WOOD, 0.85)), ow=3)
    c.rrect(-10, 820, 778, 850, 6, fill=lighter(P.WOOD, 0.25), ow=3)
    cake_illustration(c, 384, 930, 1.0)
    return c.result()


def cake_illustration(c, cx, base_y, s):
    """A friendly layered cake standing on a plate, base centre at (cx, base_y)."""
    c.shadow(cx, base_y + 12 * s, 230 * s, 30 * s, alpha=0.3)
    c.ellipse(cx, base_y, 220 * s, 42 * s, grad=(P.WHITE, P.STEEL), ow=3)
    c.ellipse(cx, base_y - 8 * s, 190 * s, 30 * s, fill=(246, 248, 252), ow=2)
    tiers = [(160, 80, P.SPONGE, P.PINK), (120, 70, P.SPONGE, P.MINT)]
    y = base_y - 10 * s
    for rx, h, sponge, icing in tiers:
        rx, h = rx * s, h * s
        ry = rx * 0.22
        body = [(cx - rx, y - h)] + [(cx + rx * math.cos(math.radians(a)), y + ry * math.sin(math.radians(a)))
                                    for a in range(180, -1, -10)][::-1] + [(cx + rx, y - h)]
        c.shape(Poly([(cx - rx, y)] + [(cx + rx * math.cos(math.radians(a)), y + ry * math.sin(math.radians(a)))
                                      for a in range(180, -1, -10)] + [(cx + rx, y - h), (cx - rx, y - h)]),
                icing, shade=(8, 0, darker(icing, 0.88)))
        c.ellipse(cx, y - h, rx, ry, fill=lighter(icing, 0.3), ow=3)
        for k in range(-3, 4):
            x = cx + k * rx / 3.6
            c.path([(x, y - h + ry * 0.6), (x, y - h + ry * 0.6 + 18 * s + (k % 2) * 10 * s)], 14 * s,
                   fill=lighter(icing, 0.3), outline=None)
        y -= h
    c.ellipse(cx, y - 6 * s, 26 * s, 22 * s, fill=P.RED, ow=3)
    c.gloss(cx - 8 * s, y - 14 * s, 6 * s, 5 * s, alpha=0.7)
    c.path([(cx, y - 26 * s), (cx + 10 * s, y - 44 * s)], 4 * s, fill=P.GREEN, ow=2)


@picture("LS_BG.png", (768, 1024), "full-screen background at the window centre")
def ls_bg():
    c = Canvas(768, 1024, SS)
    c.rrect(0, 0, 768, 1024, 0, grad=((190, 228, 255), (255, 236, 246)), outline=None)
    for i, (x, y, r) in enumerate(((120, 620, 180), (650, 380, 220), (380, 900, 240))):
        c.ellipse(x, y, r, r, fill=(255, 255, 255, 90), outline=None)
    confetti(c, 0, 0, 768, 1024, 90, 5, alpha=230)
    bunting(c, -20, 788, 10, 60)
    c.rrect(-10, 930, 778, 1034, 0, fill=P.WOOD, ow=3)
    c.rrect(-10, 930, 778, 952, 4, fill=lighter(P.WOOD, 0.25), ow=3)
    return c.result()


@picture("SpaceScreenPortrait.png", (768, 1024), "splash background at the window centre (stretched 1.285 inside a 0.78 layer: ~1.0 on screen)")
def splash_bg():
    c = Canvas(768, 1024, SS)
    c.rrect(0, 0, 768, 1024, 0, grad=((255, 200, 220), (255, 236, 200)), outline=None)
    for i in range(16):
        a = i * math.pi / 8
        c.poly([(384, 512), (384 + 900 * math.cos(a), 512 + 900 * math.sin(a)),
                (384 + 900 * math.cos(a + 0.2), 512 + 900 * math.sin(a + 0.2))], fill=(255, 255, 255, 60), outline=None)
    confetti(c, 0, 0, 768, 1024, 70, 9, alpha=200)
    return c.result()


@picture("SpaceScreenPortraitLogo.png", (768, 1024), "logo over the whole window, drawn 1.6x tall: it is shown at 0.8 x 0.78 = 0.62 of its height")
def splash_logo():
    # drawn at natural proportions, then stretched to 1024 high
    from PIL import Image
    return logo().resize((768, 1024), Image.LANCZOS)


def logo():
    """The game's logo at natural proportions, 768 x 640: cupcake in a white disc over the title."""
    c = Canvas(768, 640, 2)
    c.shadow(384, 330, 260, 200, alpha=0.25, blur=10)
    c.ellipse(384, 300, 250, 190, fill=P.WHITE, ow=4)
    c.ellipse(384, 300, 232, 172, fill=None, outline=P.PINK_L, ow=4)
    cupcake(c, 384, 250, 1.0)
    t = ui.title_canvas(600, 240, ss=2)
    c.layer(t, 84, 310)
    return c.result()


def cupcake(c, cx, cy, s):
    """Cupcake with a cherry, centred at (cx, cy)."""
    cup = Poly([(cx - 70 * s, cy), (cx + 70 * s, cy), (cx + 50 * s, cy + 80 * s), (cx - 50 * s, cy + 80 * s)])
    c.shape(cup, P.SKY, shade=(6, 0, darker(P.SKY, 0.85)))
    for k in range(-2, 3):
        c.path([(cx + k * 24 * s, cy + 6 * s), (cx + k * 18 * s, cy + 74 * s)], 3 * s, fill=darker(P.SKY, 0.8), outline=None)
    for dx, dy, r in ((-50, -10, 38), (50, -10, 38), (0, -30, 48), (0, -75, 34)):
        c.ellipse(cx + dx * s, cy + dy * s, r * s, r * s * 0.9, fill=P.PINK_L, shade=(4, -3, P.PINK))
    for i, (dx, dy) in enumerate(((-40, -20), (30, -40), (10, 0), (-10, -60), (45, -8), (-55, 2))):
        c.ellipse(cx + dx * s, cy + dy * s, 4 * s, 4 * s, fill=P.SPRINKLES[i], ow=1.5)
    c.ellipse(cx, cy - 112 * s, 16 * s, 15 * s, fill=P.RED)
    c.gloss(cx - 5 * s, cy - 118 * s, 4 * s, 3 * s, alpha=0.8)
