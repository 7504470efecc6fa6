"""Icons of the web app and the logo of the browser's loading page (web/icons/).

All are the splash's look: its pink-to-peach gradient behind the cupcake on its
white disc.
"""
from PIL import Image

from .draw import Canvas, darker
from .registry import web_picture
from . import backgrounds
from . import palette as P

TOP, BOTTOM = (255, 200, 220), (255, 236, 200)     # the splash background's gradient


def emblem(c, cx, cy, r):
    """Cupcake on a white disc of radius r, with the logo's pink ring."""
    ow = max(2.0, r / 60)
    c.shadow(cx, cy + r * 0.08, r * 1.02, r * 1.02, alpha=0.22, blur=r / 25)
    c.ellipse(cx, cy, r, r, fill=P.WHITE, ow=ow)
    c.ellipse(cx, cy, r * 0.92, r * 0.92, fill=None, outline=P.PINK_L, ow=ow)
    s = r / 150.0
    backgrounds.cupcake(c, cx, cy + 23 * s, s)


def icon(size, r, tile_radius=None):
    """A square icon: the gradient on a rounded tile (tile_radius) or to every edge (None)."""
    c = Canvas(size, size, 4)
    if tile_radius is None:
        c.rrect(0, 0, size, size, 0, grad=(TOP, BOTTOM), outline=None)
    else:
        ow = size / 64.0
        c.rrect(ow, ow, size - ow, size - ow, tile_radius, grad=(TOP, BOTTOM), outline=darker(TOP, 0.8), ow=ow)
    emblem(c, size / 2, size / 2, r)
    return c.result()


@web_picture("icon-192.png", (192, 192), "home-screen icon: rounded tile, transparent corners")
def icon_192():
    return icon(192, 192 * 0.4, tile_radius=192 * 0.2)


@web_picture("icon-512.png", (512, 512), "home-screen and splash icon: rounded tile, transparent corners")
def icon_512():
    return icon(512, 512 * 0.4, tile_radius=512 * 0.2)


@web_picture("icon-maskable-512.png", (512, 512),
             "maskable icon: background to every edge, the disc within the central 80 % circle")
def icon_maskable():
    return icon(512, 512 * 0.34)


@web_picture("apple-touch-icon.png", (180, 180), "iOS home-screen icon: opaque, the system rounds the corners")
def apple_touch():
    return icon(180, 180 * 0.4)


@web_picture("logo.png", (600, 500), "the loading page's logo: the splash logo at its natural proportions")
def loading_logo():
    im = backgrounds.logo()
    x0, y0, x1, y1 = im.getchannel("A").getbbox()
    w, h = x1 - x0 + 8, y1 - y0 + 8                 # what is drawn, with a small margin
    w, h = max(w, h * 1.2), max(h, w / 1.2)         # grown to 600:500
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    return im.resize((600, 500), Image.LANCZOS, box=(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2))
