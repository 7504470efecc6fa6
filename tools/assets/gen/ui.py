"""Buttons, title, guidance hand and ring, decoration panel controls, particle textures."""
import math

from .draw import (Canvas, Ellipse, RRect, Poly, Path, Union, OUTLINE, darker, lighter, mix,
                   star_points, heart_points, rotate_pts)
from .registry import picture
from . import palette as P

ICON = (255, 255, 255)


def round_button(size, color, icon, ss=4):
    """Glossy round push button with a darker base below it, and a white icon."""
    c = Canvas(size, size, ss)
    r = size / 2 - 5
    cx, cy = size / 2, size / 2 - 3
    c.shadow(cx, cy + r * 0.2, r * 0.95, r * 0.9, alpha=0.25, blur=3)
    c.ellipse(cx, cy + 5, r, r - 1, fill=darker(color, 0.7))
    c.ellipse(cx, cy, r, r - 2, grad=(lighter(color, 0.35), color),
              shade=(0, -r * 0.12, darker(color, 0.88)))
    c.ellipse(cx, cy, r * 0.8, r * 0.78, fill=None, outline=lighter(color, 0.25), ow=2)
    c.gloss(cx - r * 0.2, cy - r * 0.52, r * 0.5, r * 0.2, alpha=0.5, rot=-12)
    icon(c, cx, cy + 1, r * 0.55)
    return c.result()


def icon_play(c, cx, cy, r):
    c.poly([(cx - r * 0.55, cy - r * 0.8), (cx + r * 0.85, cy), (cx - r * 0.55, cy + r * 0.8)], fill=ICON, ow=4)


def icon_arrow(c, cx, cy, r):
    pts = [(cx - r * 0.8, cy - r * 0.28), (cx + r * 0.05, cy - r * 0.28), (cx + r * 0.05, cy - r * 0.75),
           (cx + r * 0.9, cy), (cx + r * 0.05, cy + r * 0.75), (cx + r * 0.05, cy + r * 0.28),
           (cx - r * 0.8, cy + r * 0.28)]
    c.poly(pts, fill=ICON, ow=4)


def icon_home(c, cx, cy, r):
    roof = [(cx - r * 0.95, cy - r * 0.05), (cx, cy - r * 0.9), (cx + r * 0.95, cy - r * 0.05)]
    body = RRect(cx - r * 0.62, cy - r * 0.2, cx + r * 0.62, cy + r * 0.82, r * 0.1)
    c.shape(Union(Poly(roof), body), ICON, ow=4)
    c.rrect(cx - r * 0.2, cy + r * 0.25, cx + r * 0.2, cy + r * 0.82, r * 0.08, fill=P.ORANGE, ow=2.5)


def icon_speaker(on):
    def draw(c, cx, cy, r):
        body = Poly([(cx - r * 0.9, cy - r * 0.3), (cx - r * 0.45, cy - r * 0.3), (cx + r * 0.1, cy - r * 0.8),
                     (cx + r * 0.1, cy + r * 0.8), (cx - r * 0.45, cy + r * 0.3), (cx - r * 0.9, cy + r * 0.3)])
        c.shape(body, ICON, ow=4)
        if on:
            for k in (0.45, 0.8):
                pts = [(cx + r * 0.25 + r * k * math.cos(math.radians(a)), cy + r * k * math.sin(math.radians(a)))
                       for a in range(-45, 46, 5)]
                c.path(pts, r * 0.16, fill=ICON, ow=3)
        else:
            c.path([(cx + r * 0.35, cy - r * 0.4), (cx + r * 0.95, cy + r * 0.4)], r * 0.18, fill=P.RED, ow=3)
            c.path([(cx + r * 0.35, cy + r * 0.4), (cx + r * 0.95, cy - r * 0.4)], r * 0.18, fill=P.RED, ow=3)
    return draw


def icon_star(c, cx, cy, r):
    c.poly(star_points(cx, cy + r * 0.05, r * 0.95, r * 0.45), fill=P.LEMON, ow=4)


def icon_apps(c, cx, cy, r):
    s = r * 0.42
    cols = [P.PINK, P.MINT, P.YELLOW, P.SKY]
    k = 0
    for dy in (-1, 1):
        for dx in (-1, 1):
            x, y = cx + dx * s * 1.15, cy + dy * s * 1.15
            c.rrect(x - s * 0.9, y - s * 0.9, x + s * 0.9, y + s * 0.9, s * 0.35, fill=cols[k], ow=3)
            k += 1


@picture("MS_Play.png", (220, 220), "play button at (126, 614): fits left of the centre, 16 units from the left edge")
def play_button():
    return round_button(220, P.GREEN, icon_play)


@picture("MS_Saund_On.png", (130, 130), "round button at (679, 705); rate (585, 583) and more-apps (687, 496) lie ~135 units away")
def sound_on():
    return round_button(130, P.SKY, icon_speaker(True))


@picture("MS_Saund_Off.png", (130, 130), "same place and size as MS_Saund_On.png")
def sound_off():
    return round_button(130, P.STEEL_D, icon_speaker(False))


@picture("MS_rate.png", (130, 130), "round button at (585, 583), ~135 units from its neighbours")
def rate_button():
    return round_button(130, P.ORANGE, icon_star)


@picture("Btn_MoreApps.png", (130, 130), "round button at (687, 496); right edge stays 16 units inside the window")
def more_apps():
    return round_button(130, P.PURPLE, icon_apps)


@picture("Btn_Home.png", (110, 110), "corner button at (66, 947): 11 units from the left, 22 from the top edge")
def home_button():
    return round_button(110, P.PINK, icon_home)


@picture("Btn_Next.png", (110, 110), "back button at (66, 947) drawn mirrored (arrow then points left); also at (66, 693) in decoration")
def next_button():
    return round_button(110, P.ORANGE, icon_arrow)


# ---------------------------------------------------------------- title

def title_canvas(w, h, ss=3):
    """The word "Frostwick" in chunky, friendly letters on a pink ribbon."""
    c = Canvas(w, h, ss)
    cx = w / 2
    # ribbon
    rib = Poly([(20, h * 0.55), (w - 20, h * 0.55), (w - 50, h * 0.74), (w - 20, h * 0.93), (60, h * 0.93),
                (90, h * 0.74), (20, h * 0.93)])
    c.shadow(cx, h * 0.86, w * 0.42, h * 0.1, alpha=0.25)
    c.rrect(40, h * 0.58, w - 40, h * 0.9, 30, grad=(P.PINK_L, P.PINK))
    c.gloss(cx, h * 0.63, w * 0.38, h * 0.03, alpha=0.5)
    # little sprinkle dots on the ribbon
    cols = P.SPRINKLES
    for i in range(14):
        x = 70 + i * (w - 140) / 13.0
        y = h * (0.8 if i % 2 else 0.7)
        c.ellipse(x, y, 5, 5, fill=cols[i % len(cols)], ow=1.5)
    letters = "Frostwick"
    colors = [P.ROSE, P.ORANGE, P.YELLOW, P.GREEN, P.TEAL, P.SKY, P.PURPLE, P.PINK, P.RED]
    size = h * 0.5
    # spread letters evenly, each bobbing a little
    from PIL import ImageFont
    f = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", int(size * ss))
    widths = [f.getlength(ch) / ss for ch in letters]
    gap = -2
    total = sum(widths) + gap * (len(letters) - 1)
    room = w - 2 * 14                      # the outlines and the dark shadow stay inside
    if total > room:                       # shrink the letters until the word fits
        size *= room / total
        f = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", int(size * ss))
        widths = [f.getlength(ch) / ss for ch in letters]
        total = sum(widths) + gap * (len(letters) - 1)
    x = cx - total / 2
    for i, ch in enumerate(letters):
        y = h * 0.36 + (6 if i % 2 else -6)
        mx = x + widths[i] / 2
        c.text(mx, y + 6, ch, size, fill=darker(colors[i], 0.55), outline=OUTLINE, ow=9)
        c.text(mx, y, ch, size, fill=colors[i], outline=OUTLINE, ow=7)
        c.text(mx - 2, y - 3, ch, size * 0.98, fill=lighter(colors[i], 0.35), outline=colors[i], ow=0)
        x += widths[i] + gap
    return c


@picture("MS_TaiTal.png", (600, 240), "title at (377, 880): spans 760..1000, its 20-unit jumps stay inside the window")
def title():
    return title_canvas(600, 240).result()


# ---------------------------------------------------------------- guidance

@picture("Hand_Indication.png", (130, 170), "pointing hand, anchor (0.3, 1.0): fingertip at x = 39 (30 %), on the top edge")
def hand():
    c = Canvas(130, 170, 4)
    tip_x = 0.3 * 130
    fw = 30  # finger width
    finger = Path([(tip_x, 0 + fw / 2), (tip_x, 70)], fw)
    palm = RRect(tip_x - fw / 2 - 2, 58, 118, 150, 30)
    thumb = Path([(tip_x - 6, 110), (8 + 10, 88)], 28)
    knuckles = [Path([(tip_x + 28 + 22 * k, 70), (tip_x + 28 + 22 * k, 92)], 24) for k in range(3)]
    cuff = RRect(tip_x - 12, 138, 124, 168, 8)
    c.shape(Union(finger, palm, thumb, *knuckles), P.SKIN, ow=3.5, shade=(-4, -3, P.SKIN_D))
    for k in range(3):
        c.path([(tip_x + 28 + 22 * k - 6, 92), (tip_x + 28 + 22 * k + 6, 92)], 2, fill=P.SKIN_D, ow=0)
    c.path([(tip_x - 6, 44), (tip_x + 6, 44)], 2, fill=P.SKIN_D, ow=0)
    c.ellipse(tip_x, 12, 8, 7, fill=lighter(P.SKIN, 0.5), ow=0)
    c.rrect(tip_x - 12, 138, 124, 168, 8, grad=(P.SKY, P.BLUE))
    c.gloss(tip_x + 10, 8 + 10, 5, 8, alpha=0.6)
    return c.result()


@picture("round_indication.png", (160, 160), "pulsing ring around a spot; pulses between 0.9 and 1.1")
def ring():
    c = Canvas(160, 160, 4)
    c.soft(Ellipse(80, 80, 70, 70), (255, 240, 140, 255), blur=6, alpha=0.6)
    c.erase(Ellipse(80, 80, 52, 52))
    c.ellipse(80, 80, 62, 62, fill=P.LEMON, ow=3)
    c.erase(Ellipse(80, 80, 50, 50))
    c.ellipse(80, 80, 50, 50, fill=None, ow=3)
    c.ellipse(80, 80, 56, 56, fill=None, outline=(255, 255, 255, 200), ow=2)
    return c.result()


# ---------------------------------------------------------------- decoration panel

@picture("DV_Panel.png", (768, 264), "panel at (384, 892): spans 760..1024 behind the button row (974) and thumbnail row (842)")
def panel():
    c = Canvas(768, 264, 2)
    c.shadow(384, 30, 380, 26, alpha=0.3, blur=8)
    c.rrect(-20, 10, 788, 290, 36, grad=(lighter(P.PINK, 0.55), P.PINK_L))
    # scalloped lower edge
    for i in range(0, 800, 48):
        c.ellipse(i, 16, 26, 14, fill=lighter(P.PINK, 0.55), ow=0)
    c.rrect(-20, 10, 788, 290, 36, fill=None, ow=4)
    c.rrect(14, 150, 754, 256, 26, fill=(255, 255, 255, 150), outline=darker(P.PINK_L, 0.85), ow=2)
    c.rrect(14, 26, 754, 144, 26, fill=(255, 255, 255, 110), outline=darker(P.PINK_L, 0.85), ow=2)
    for i in range(0, 768, 32):
        c.ellipse(i + 16, 148, 3, 3, fill=P.PINK, ow=0)
    return c.result()


def arrow_button(w, h, left, color):
    c = Canvas(w, h, 4)
    r = min(w, h) * 0.18
    c.rrect(4, 6, w - 4, h - 2, r, fill=darker(color, 0.7))
    c.rrect(4, 3, w - 4, h - 6, r, grad=(lighter(color, 0.3), color))
    m = w * 0.28
    pts = [(w - m, h / 2 - 2), (m, h * 0.22), (m, h * 0.78 - 4)]
    if left:
        pts = [(w - x, y) for x, y in pts]
    c.poly(pts, fill=(255, 255, 255), ow=3)
    c.gloss(w / 2, h * 0.18, w * 0.28, h * 0.06, alpha=0.45)
    return c.result()


@picture("DV_MainNext.png", (46, 76), "arrow at (680, 974): between the last category button (edge 657) and the window edge")
def main_next():
    return arrow_button(46, 76, False, P.ORANGE)


@picture("DV_MainPre.png", (46, 76), "arrow at (90, 974): left of the first category button (edge 122)")
def main_pre():
    return arrow_button(46, 76, True, P.ORANGE)


@picture("DV_Sub_Next.png", (50, 84), "arrow at (738, 848): right of the last thumbnail slot (edge 676)")
def sub_next():
    return arrow_button(50, 84, False, P.SKY)


@picture("DV_Sub_Pre.png", (50, 84), "arrow at (31, 848): left of the first thumbnail slot (edge 84)")
def sub_pre():
    return arrow_button(50, 84, True, P.SKY)


@picture("DV_Sub_PanalThumb.png", (106, 106), "item frame: slots ~115 units apart (137, 267, 382, 499, 623), 9 units of air")
def thumb_frame():
    c = Canvas(106, 106, 4)
    c.rrect(3, 5, 103, 104, 20, fill=darker(P.PINK_L, 0.8))
    c.rrect(3, 2, 103, 100, 20, grad=(P.WHITE, P.CREAM))
    c.rrect(9, 8, 97, 94, 15, fill=None, outline=P.PINK_L, ow=2)
    return c.result()


@picture("DC_Video.png", (44, 30), "badge 20 units below the frame centre (never shown)")
def video_badge():
    c = Canvas(44, 30, 4)
    c.rrect(3, 4, 31, 26, 5, fill=P.RED, ow=2)
    c.poly([(31, 15), (41, 7), (41, 23)], fill=P.RED, ow=2)
    c.poly([(12, 9), (22, 15), (12, 21)], fill=(255, 255, 255), ow=0)
    return c.result()


@picture("dummy_dot.png", (20, 20), "size of the pen's invisible probe: a 20-unit square at the pen tip")
def dummy_dot():
    c = Canvas(20, 20, 4)
    c.ellipse(10, 10, 8, 8, fill=(255, 255, 255, 160), ow=1)
    return c.result()


# ---------------------------------------------------------------- particle textures

@picture("fx_dot.png", (32, 32), "particle texture: soft round dot, tinted by the particle colours")
def fx_dot():
    c = Canvas(32, 32, 4)
    c.soft(Ellipse(16, 16, 9, 9), (255, 255, 255, 255), blur=3.2)
    c.ellipse(16, 16, 6, 6, fill=(255, 255, 255), ow=0)
    return c.result()


@picture("fx_star.png", (48, 48), "particle texture: white star with a soft glow, tinted by the particle colours")
def fx_star():
    c = Canvas(48, 48, 4)
    c.soft(Ellipse(24, 24, 12, 12), (255, 255, 255, 255), blur=4, alpha=0.7)
    c.poly(star_points(24, 25, 20, 8.5), fill=(255, 255, 255), ow=0)
    return c.result()


@picture("fx_drop.png", (24, 32), "particle texture: a drop, for falling vanilla")
def fx_drop():
    c = Canvas(24, 32, 4)
    pts = [(12, 2)] + [(12 + 9 * math.cos(math.radians(a)), 20 + 9 * math.sin(math.radians(a)))
                       for a in range(-30, 211, 10)]
    c.poly(pts, fill=(255, 255, 255), ow=0)
    c.ellipse(9, 19, 2.5, 4, fill=(255, 255, 255), ow=0)
    return c.result()
