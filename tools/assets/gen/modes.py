"""Mode selection icons: make a cake (bowl, flour and egg) and decorate one (a finished cake)."""
from PIL import Image

from .draw import Canvas, darker, lighter
from .registry import picture
from . import palette as P
from . import dry, batter, decoration

SIZE = 380


def badge(color, inner, label):
    """Rounded card with a glossy rim, a picture in the middle and a short label."""
    def draw():
        c = Canvas(SIZE, SIZE, 3)
        c.shadow(SIZE / 2, SIZE - 24, SIZE * 0.42, 18, alpha=0.3, blur=6)
        c.rrect(14, 22, SIZE - 14, SIZE - 10, 64, fill=darker(color, 0.7))
        c.rrect(14, 12, SIZE - 14, SIZE - 20, 64, grad=(lighter(color, 0.4), color))
        c.rrect(32, 30, SIZE - 32, SIZE - 96, 48, fill=(255, 255, 255, 150), outline=None)
        c.gloss(SIZE / 2 - 40, 44, 90, 12, alpha=0.45)
        im = inner()
        bb = im.getbbox()
        if bb:
            im = im.crop(bb)
        im.thumbnail((250, 230), Image.LANCZOS)
        s = c.s
        big = im.resize((im.width * s, im.height * s), Image.LANCZOS)
        c.paste_image(big, (SIZE - im.width) / 2, 40 + (230 - im.height) / 2)
        c.text(SIZE / 2, SIZE - 58, label, 40, fill=(255, 255, 255), ow=5)
        return c.result()
    return draw


def making():
    out = Image.new("RGBA", (520, 420), (0, 0, 0, 0))
    bag = dry.flour_bag()
    out.alpha_composite(bag, (20, 0))
    bowl = dry.bowl().resize((300, 300), Image.LANCZOS)
    out.alpha_composite(bowl, (200, 110))
    egg = batter.egg_pic().resize((114, 144), Image.LANCZOS)
    out.alpha_composite(egg, (150, 420 - egg.height))
    return out


def decorated():
    # The category pictures share scene coordinates: body centred at (382, 409),
    # cream at (390, 405), candles at (379, 627).
    out = Image.new("RGBA", (420, 540), (0, 0, 0, 0))
    ox, oy = 210 - 382, 330 + 409   # scene (x, y) -> pixel (x + ox, oy - y)
    for pic, (cx, cy) in ((decoration.body_pic(3), (382, 409)), (decoration.cream_pic(2), (390, 405)),
                          (decoration.candle_pic(2), (379, 627))):
        im = pic()
        out.alpha_composite(im, (int(cx + ox - im.width / 2), int(oy - cy - im.height / 2)))
    return out


@picture("LS_Icon_0.png", (SIZE, SIZE), "mode icon at (567, 768) shown at 0.8 (304): spans 415..719, 616..920")
def icon_make():
    return badge(P.ORANGE, making, "BAKE")()


@picture("LS_Icon_1.png", (SIZE, SIZE), "mode icon at (234, 340) shown at 0.8 (304): spans 82..386, 188..492")
def icon_decorate():
    return badge(P.PINK, decorated, "DECORATE")()


WAIT = 168


@picture("LS_Wait.png", (WAIT, WAIT), "waiting sign turning at the middle of a chosen mode icon (380) while its stage downloads")
def wait_sign():
    """Eight sprinkle-coloured dots on a soft white disc, growing round the ring: turned, it reads as waiting."""
    import math
    c = Canvas(WAIT, WAIT, 4)
    mid = WAIT / 2
    c.ellipse(mid, mid, mid - 6, fill=(255, 255, 255, 215), outline=None)
    for i in range(8):
        a = math.radians(-90 + i * 45)
        r = 9 + i * 1.6
        color = P.SPRINKLES[i % len(P.SPRINKLES)]
        c.ellipse(mid + math.cos(a) * 52, mid + math.sin(a) * 52, r, fill=color, ow=3)
    return c.result()
