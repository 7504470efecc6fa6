"""Food shapes shared by several stages: heaps of powder, liquid discs, swirls, sprinkles."""
import math
import random

from .draw import Ellipse, Poly, Path, darker, lighter, mix, star_points
from . import palette as P


def blob_points(cx, cy, r, seed, bumps=9, wobble=0.07, ry=None, n=72):
    """A soft irregular round outline."""
    rnd = random.Random(seed)
    ph = [rnd.uniform(0, 2 * math.pi) for _ in range(3)]
    ry = r if ry is None else ry
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        k = 1 + wobble * (0.6 * math.sin(bumps * a + ph[0]) + 0.3 * math.sin((bumps // 2 + 1) * a + ph[1])
                          + 0.1 * math.sin(2 * a + ph[2]))
        pts.append((cx + r * k * math.cos(a), cy + ry * k * math.sin(a)))
    return pts


def heap(c, cx, cy, r, col, seed=1, grains=0, grain_col=None, ow=2.5):
    """A heap of powder seen from above: bumpy blob, shaded side, little grains."""
    sh = Poly(blob_points(cx, cy, r, seed))
    c.shape(sh, col, ow=ow, shade=(-r * 0.12, -r * 0.12, darker(col, 0.9)))
    c.shape(Poly(blob_points(cx - r * 0.15, cy - r * 0.18, r * 0.45, seed + 1, bumps=5)), lighter(col, 0.6),
            outline=None)
    rnd = random.Random(seed * 7 + 3)
    for _ in range(grains):
        a, d = rnd.uniform(0, 2 * math.pi), r * math.sqrt(rnd.uniform(0, 0.8))
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        c.ellipse(x, y, 1.8, 1.8, fill=grain_col or darker(col, 0.8), outline=None)


def liquid_disc(c, cx, cy, r, col, seed=1, swirl=0.0, rot=0.0, ow=2.5, wobble=0.03, gloss=True):
    """A round pool of liquid or batter filling a bowl, optionally with a swirl pattern."""
    sh = Poly(blob_points(cx, cy, r, seed, bumps=11, wobble=wobble))
    c.shape(sh, col, ow=ow, shade=(r * 0.06, r * 0.06, darker(col, 0.93)))
    if swirl > 0:
        for k in range(3):
            pts = []
            for i in range(60):
                t = i / 59.0
                a = math.radians(rot + k * 120) + t * swirl * 2 * math.pi
                d = r * (0.08 + 0.78 * t)
                pts.append((cx + d * math.cos(a), cy + d * math.sin(a)))
            c.path(pts, r * 0.045, fill=rgba_soft(lighter(col, 0.45), 200), outline=None)
            c.path([(x + r * 0.03, y + r * 0.03) for x, y in pts], r * 0.03, fill=rgba_soft(darker(col, 0.9), 160),
                   outline=None)
    if gloss:
        c.gloss(cx - r * 0.35, cy - r * 0.45, r * 0.22, r * 0.09, alpha=0.45, rot=-30)


def rgba_soft(col, a):
    return (col[0], col[1], col[2], a)


def scatter(c, cx, cy, r, n, seed, size=4.0, colors=None, shapes="mix", inner=0.0, squash=1.0):
    """Sprinkles scattered inside a circle (an ellipse with squash < 1)."""
    rnd = random.Random(seed)
    colors = colors or P.SPRINKLES
    for i in range(n):
        a = rnd.uniform(0, 2 * math.pi)
        d = r * math.sqrt(rnd.uniform(inner, 1.0))
        x, y = cx + d * math.cos(a), cy + d * math.sin(a) * squash
        col = colors[i % len(colors)]
        kind = shapes if shapes != "mix" else ("rod", "star", "dot")[i % 3]
        if kind == "rod":
            b = rnd.uniform(0, math.pi)
            L = size * 1.4
            c.path([(x - L * math.cos(b), y - L * math.sin(b)), (x + L * math.cos(b), y + L * math.sin(b))],
                   size * 0.9, fill=col, ow=1.2)
        elif kind == "star":
            c.poly(star_points(x, y, size * 1.5, size * 0.7, rot=rnd.uniform(0, 72)), fill=col, ow=1.2)
        else:
            c.ellipse(x, y, size * 0.8, size * 0.8, fill=col, ow=1.2)
