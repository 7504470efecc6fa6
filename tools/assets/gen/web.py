"""Icons of the web app, the logo of the browser's loading page and the page's two
pictures without words: turn the phone upright, and play again (web/icons/).

The icons and logo are the splash's look: its pink-to-peach gradient behind the
cupcake on its white disc.
"""
import math

from PIL import Image

from .draw import Canvas, arc_points, darker, heart_points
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


def phone(c, cx, cy, w, h, body, screen):
    """A phone of w x h centred at (cx, cy): upright when h > w. Flat colours: the page
    loads these pictures on every first visit, so they stay a few kilobytes."""
    r = min(w, h) * 0.16
    c.rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, r, fill=body, ow=4)
    m = min(w, h) * 0.07
    c.rrect(cx - w / 2 + m, cy - h / 2 + m, cx + w / 2 - m, cy + h / 2 - m, r * 0.55, fill=screen, outline=None)


def arrow(c, cx, cy, r, a0, a1, width, color):
    """A thick arrow along the circle of radius r round (cx, cy), from angle a0 to a1
    (degrees, y down); its head starts at a1 and points on along the circle."""
    c.path(arc_points(cx, cy, r, r, a0, a1, 40), width, fill=color, ow=4)
    t = math.radians(a1)
    d = 1.0 if a1 > a0 else -1.0                       # the way round the arrow goes
    tx, ty = -math.sin(t) * d, math.cos(t) * d        # along the circle at the head
    nx, ny = math.cos(t), math.sin(t)                  # outwards
    bx, by = cx + r * nx, cy + r * ny
    half, length = width * 1.1, width * 1.7
    c.poly([(bx + tx * length, by + ty * length), (bx + nx * half, by + ny * half),
            (bx - nx * half, by - ny * half)], fill=color, ow=4)


@web_picture("turn.png", (480, 480), "shown when a phone is held sideways: 240 CSS px at up to 2x, no words")
def turn():
    """The phone lying sideways, faded, and the same phone upright with a heart on its
    screen, an arrow turning it."""
    c = Canvas(480, 480, 4)
    phone(c, 240, 300, 300, 170, (200, 196, 210), (255, 240, 245))
    phone(c, 240, 250, 170, 300, (90, 84, 110), TOP)
    c.poly(heart_points(240, 256, 70), fill=P.PINK, ow=4)
    arrow(c, 240, 260, 195, 10, -50, 30, P.ORANGE)
    return c.result()


def icon_again(c, cx, cy, r):
    """A round arrow, nearly a whole turn, clockwise."""
    arrow(c, cx, cy, r * 0.72, -80, 175, r * 0.3, (255, 255, 255))


@web_picture("again.png", (240, 240), "play-again button once the game was closed: 120 to 180 CSS px at 2x, no words")
def again():
    """The menu's green round button, flat, with the round arrow."""
    c = Canvas(240, 240, 4)
    r, cx, cy = 114, 120, 117
    c.ellipse(cx, cy + 5, r, r - 1, fill=darker(P.GREEN, 0.7))
    c.ellipse(cx, cy, r, r - 2, fill=P.GREEN)
    icon_again(c, cx, cy + 1, r * 0.55)
    return c.result()
