"""The oven: body, racks, door states, switch and the three lights.

The oven is drawn at (463, 647) with scale 0.8, and its switch sits at (615, 721)
in the oven's own coordinates. For the switch to land on the blink point
(691, 827): 463 + 0.8 (615 - W/2) = 691 and 647 + 0.8 (721 - H/2) = 827, so
W = 660 and H = 992. Below, oven coordinates (y up) become picture rows as
row = H - y.
"""
import math

from .draw import Canvas, Ellipse, RRect, Poly, Path, Union, darker, lighter, mix, OUTLINE
from .registry import add_picture
from . import palette as P

W, H = 660, 992
SWITCH = (615, 721)
LIGHTS = [(620, 448), (620, 403), (620, 360)]
BODY = P.RED
CAV = (46, 190, 548, 700)          # cavity in picture rows
PANEL = (566, 190, 646, 700)
RACK_ROWS = {0: 647, 2: 545, 1: 430}   # bottom rack (in the body), Frame_2 (middle), Frame_1 (top)


def row(y):
    return H - y


def _canvas():
    return Canvas(W, H, 2)


def rack(c, y, x0=CAV[0] + 10, x1=CAV[2] - 10):
    """Wire shelf seen from the front."""
    c.rrect(x0, y - 4, x1, y + 4, 4, fill=P.STEEL, ow=2.5)
    c.rrect(x0 + 20, y - 16, x1 - 20, y - 10, 3, fill=P.STEEL_D, ow=1.5)
    for k in range(9):
        x = x0 + 24 + k * (x1 - x0 - 48) / 8.0
        c.path([(x, y - 13), (x, y)], 3, fill=P.STEEL, outline=None)


def body():
    c = _canvas()
    c.shadow(W / 2, H - 30, 300, 22, alpha=0.35, blur=8)
    # feet
    for x in (70, W - 70):
        c.rrect(x - 28, H - 60, x + 28, H - 24, 10, fill=P.CHOC_D)
    # body: top 25 rows stay empty so the top edge sits at the window edge
    c.rrect(12, 25, W - 12, H - 50, 40, grad=(lighter(BODY, 0.15), darker(BODY, 0.92)), ow=4,
            shade=(12, 0, darker(BODY, 0.82)))
    c.rrect(12, 25, W - 12, 150, 40, fill=lighter(BODY, 0.2), ow=4)
    c.rrect(12, 110, W - 12, 150, 0, fill=lighter(BODY, 0.2), outline=None)
    c.path([(30, 150), (W - 30, 150)], 4, fill=darker(BODY, 0.7), outline=None)
    # a little clock and the name plate on the top band
    c.ellipse(120, 88, 38, 38, fill=P.CREAM, ow=3)
    c.path([(120, 88), (120, 62)], 4, fill=OUTLINE, outline=None)
    c.path([(120, 88), (138, 96)], 4, fill=OUTLINE, outline=None)
    c.rrect(210, 60, 520, 116, 24, fill=P.CREAM, ow=3)
    c.text(365, 88, "BAKE!", 30, fill=P.ORANGE, ow=3)
    c.gloss(60, 70, 10, 30, alpha=0.35)
    # cavity
    x0, y0, x1, y1 = CAV
    c.rrect(x0 - 8, y0 - 8, x1 + 8, y1 + 8, 26, fill=darker(BODY, 0.75), ow=3)
    c.rrect(x0, y0, x1, y1, 20, grad=((70, 50, 56), (120, 86, 80)), ow=3)
    c.rrect(x0 + 30, y0 + 26, x1 - 30, y1 - 20, 14, fill=(140, 104, 96), outline=None)
    c.ellipse((x0 + x1) / 2, y0 + 40, 26, 12, fill=(255, 230, 160), ow=2)     # oven lamp
    for y in (RACK_ROWS[1] - 8, RACK_ROWS[2] - 8, RACK_ROWS[0] - 8):        # shelf rails on the side walls
        c.rrect(x0 + 4, y, x0 + 26, y + 8, 3, fill=P.STEEL_D, outline=None)
        c.rrect(x1 - 26, y, x1 - 4, y + 8, 3, fill=P.STEEL_D, outline=None)
    rack(c, RACK_ROWS[0])
    # control panel
    px0, py0, px1, py1 = PANEL
    c.rrect(px0, py0, px1, py1, 20, fill=P.CREAM, ow=3)
    for x, y in LIGHTS:
        c.ellipse(x, row(y), 20, 20, fill=darker(P.CREAM, 0.85), ow=2.5)
    sx, sy = SWITCH
    c.ellipse(sx, row(sy), 44, 44, fill=darker(P.CREAM, 0.88), ow=2.5)
    for k in range(5):
        a = math.radians(200 + k * 35)
        c.ellipse(sx + 36 * math.cos(a), row(sy) + 36 * math.sin(a), 3, 3, fill=OUTLINE, outline=None)
    # drawer below the cavity
    c.rrect(46, 760, W - 46, 920, 22, fill=lighter(BODY, 0.1), ow=3)
    c.rrect(W / 2 - 80, 790, W / 2 + 80, 812, 11, fill=P.STEEL, ow=3)
    return c.result()


def frame(which):
    def draw():
        c = _canvas()
        rack(c, RACK_ROWS[which])
        return c.result()
    return draw


def door(state):
    """'open' (door let down below the cavity) or closed with glow level 1..3."""
    def draw():
        c = _canvas()
        x0, y0, x1, y1 = CAV
        if state == "open":
            top, bot = y1 + 4, y1 + 150
            flap = Poly([(x0 - 6, top), (x1 + 6, top), (x1 + 40, bot), (x0 - 40, bot)])
            c.shape(flap, lighter(BODY, 0.1), ow=3.5, shade=(0, -8, darker(BODY, 0.85)))
            inner = Poly([(x0 + 24, top + 14), (x1 - 24, top + 14), (x1 + 4, bot - 18), (x0 - 4, bot - 18)])
            c.shape(inner, (120, 110, 120), ow=2.5)
            c.rrect(x0 - 10, bot - 6, x1 + 10, bot + 16, 10, fill=P.STEEL, ow=3)
            return c.result()
        # the window is glass: the molds on their shelves show through the glow
        glow = {1: (60, 70, 96, 90), 2: (255, 150, 60, 95), 3: (255, 110, 30, 120)}[state]
        c.rrect(x0 - 10, y0 - 12, x1 + 10, y1 + 12, 28, fill=lighter(BODY, 0.12), ow=4,
                shade=(10, 0, darker(BODY, 0.85)))
        c.erase(RRect(x0 + 44, y0 + 70, x1 - 44, y1 - 60, 26))
        c.rrect(x0 + 44, y0 + 70, x1 - 44, y1 - 60, 26, fill=None, ow=4)
        c.rrect(x0 + 44, y0 + 70, x1 - 44, y1 - 60, 26, fill=glow, outline=None)
        if state > 1:
            for k in range(3):
                x = x0 + 140 + k * 110
                c.path([(x + 10 * math.sin(t / 12.0 + k), t) for t in range(y0 + 120, y0 + 220, 8)], 5,
                       fill=(255, 240, 180, 110 + 40 * state), outline=None)
        c.path([(x0 + 70, y0 + 90), (x0 + 130, y0 + 90)], 8, fill=(255, 255, 255, 150), outline=None)
        c.path([(x0 + 70, y0 + 112), (x0 + 96, y0 + 112)], 8, fill=(255, 255, 255, 150), outline=None)
        c.rrect(x0 + 60, y0 + 12, x1 - 60, y0 + 40, 14, fill=P.STEEL, ow=3)        # handle
        c.gloss(x0 + 110, y0 + 26, 60, 5, alpha=0.5)
        return c.result()
    return draw


def switch(on):
    def draw():
        c = Canvas(80, 80, 4)
        col = P.ORANGE if on else P.STEEL
        if on:
            c.soft(Ellipse(40, 40, 34, 34), (255, 200, 80, 255), blur=3, alpha=0.8)
        c.ellipse(40, 42, 32, 32, fill=darker(col, 0.75))
        c.ellipse(40, 39, 32, 31, grad=(lighter(col, 0.35), col))
        a = math.radians(-20 if on else -150)
        c.path([(40, 39), (40 + 24 * math.cos(a), 39 + 24 * math.sin(a))], 9, fill=P.WHITE, ow=2.5)
        c.ellipse(40, 39, 8, 8, fill=P.WHITE, ow=2.5)
        c.gloss(30, 24, 10, 5, alpha=0.5, rot=-20)
        return c.result()
    return draw


LIGHT_COLS = {1: P.YELLOW, 2: P.ORANGE, 3: P.RED}


def light(k, lit):
    def draw():
        c = Canvas(44, 44, 4)
        col = LIGHT_COLS[k]
        if lit:
            c.soft(Ellipse(22, 22, 17, 17), lighter(col, 0.3), blur=3, alpha=0.9)
            c.ellipse(22, 22, 15, 15, grad=("r", lighter(col, 0.7), col, 22, 18, 18), ow=2.5)
            c.gloss(18, 16, 5, 3, alpha=0.8)
        else:
            c.ellipse(22, 22, 15, 15, fill=mix(darker(col, 0.55), (120, 110, 110), 0.5), ow=2.5)
            c.gloss(18, 16, 4, 2.5, alpha=0.3)
        return c.result()
    return draw


_OVEN_WHY = "oven at (463, 647), scale 0.8: the switch at (615, 721) in its coordinates lands on the blink point (691, 827)"
add_picture("OV_Oven.png", (W, H), _OVEN_WHY + "; shelves at 421 / 515 / 622", body)
add_picture("OV_Frame_2.png", (W, H), "middle wire shelf (under the 2nd mold, over the 1st): centred on the oven, same size", frame(2))
add_picture("OV_Frame_1.png", (W, H), "top wire shelf (under the 3rd mold, over the 2nd): centred on the oven, same size", frame(1))
add_picture("OV_Open.png", (W, H), "open door, let down below the oven's mouth; covers the oven exactly", door("open"))
for _k in (1, 2, 3):
    add_picture("OV_Close_%d.png" % _k, (W, H), "closed door, glow %d of 3 through its window; covers the oven exactly" % _k, door(_k))
add_picture("OV_Off.png", (80, 80), "switch knob at (615, 721) on the oven's panel", switch(False))
add_picture("OV_On.png", (80, 80), "switch knob turned on, same size and place", switch(True))
for _k in (1, 2, 3):
    add_picture("OV_Light_%d_1.png" % _k, (44, 44), "light %d at (620, %d) on the panel; lights are 45 apart" % (_k, LIGHTS[_k - 1][1]),
                light(_k, False))
    add_picture("OV_Light_%d_2.png" % _k, (44, 44), "light %d lit, same size and place" % _k, light(_k, True))
