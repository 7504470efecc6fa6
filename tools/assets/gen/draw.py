"""Shared drawing helpers: a supersampled RGBA canvas and outlined, shaded shapes.

Coordinates are in output pixels, y pointing down, floats allowed. Everything is
drawn at SS times the size and reduced with LANCZOS at the end, so edges come
out smooth. A shape is drawn as: dark outline (the shape grown by the outline
width), then the fill (solid or gradient), then optional flat shading.
"""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

OUTLINE = (84, 50, 40, 255)      # soft dark brown used for every outline
OW = 3.0                         # default outline width in output pixels

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def rgba(c, a=None):
    """Colour tuple with alpha."""
    if len(c) == 3:
        c = (c[0], c[1], c[2], 255)
    if a is not None:
        c = (c[0], c[1], c[2], a)
    return tuple(int(v) for v in c)


def mix(c1, c2, t):
    """Linear blend of two colours."""
    c1, c2 = rgba(c1), rgba(c2)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def darker(c, f=0.78):
    c = rgba(c)
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def lighter(c, t=0.45):
    return mix(c, (255, 255, 255, rgba(c)[3]), t)


# ---------------------------------------------------------------- shapes

class Shape:
    """Base: knows its box and how to draw itself into a mask."""

    def bbox(self, grow):
        raise NotImplementedError

    def draw(self, d, grow, s, ox, oy):
        raise NotImplementedError

    def moved(self, dx, dy):
        raise NotImplementedError


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry=None):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, rx if ry is None else ry

    def bbox(self, g):
        return (self.cx - self.rx - g, self.cy - self.ry - g, self.cx + self.rx + g, self.cy + self.ry + g)

    def draw(self, d, g, s, ox, oy):
        x0, y0, x1, y1 = self.bbox(g)
        d.ellipse(((x0 - ox) * s, (y0 - oy) * s, (x1 - ox) * s, (y1 - oy) * s), fill=255)

    def moved(self, dx, dy):
        return Ellipse(self.cx + dx, self.cy + dy, self.rx, self.ry)


class RRect(Shape):
    def __init__(self, x0, y0, x1, y1, r=0):
        self.b = (x0, y0, x1, y1)
        self.r = r

    def bbox(self, g):
        x0, y0, x1, y1 = self.b
        return (x0 - g, y0 - g, x1 + g, y1 + g)

    def draw(self, d, g, s, ox, oy):
        x0, y0, x1, y1 = self.bbox(g)
        r = max(0, min(self.r + g, (x1 - x0) / 2, (y1 - y0) / 2))
        d.rounded_rectangle(((x0 - ox) * s, (y0 - oy) * s, (x1 - ox) * s, (y1 - oy) * s),
                            radius=r * s, fill=255)

    def moved(self, dx, dy):
        x0, y0, x1, y1 = self.b
        return RRect(x0 + dx, y0 + dy, x1 + dx, y1 + dy, self.r)


class Poly(Shape):
    """Polygon; grown by stroking its border with round joints."""

    def __init__(self, pts, round_=0.0):
        self.pts = [tuple(p) for p in pts]
        self.round = round_   # corner rounding: shrink then grow by this much

    def bbox(self, g):
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        return (min(xs) - g - 1, min(ys) - g - 1, max(xs) + g + 1, max(ys) + g + 1)

    def draw(self, d, g, s, ox, oy):
        pts = [((x - ox) * s, (y - oy) * s) for x, y in self.pts]
        d.polygon(pts, fill=255)
        if g > 0:
            w = 2 * g * s
            d.line(pts + [pts[0]], fill=255, width=int(round(w)), joint="curve")
            for x, y in pts:
                d.ellipse((x - g * s, y - g * s, x + g * s, y + g * s), fill=255)

    def moved(self, dx, dy):
        return Poly([(x + dx, y + dy) for x, y in self.pts], self.round)


class Path(Shape):
    """Thick polyline with round caps (a stroke of a given width)."""

    def __init__(self, pts, width):
        self.pts = [tuple(p) for p in pts]
        self.w = width

    def bbox(self, g):
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        h = self.w / 2 + g + 1
        return (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)

    def draw(self, d, g, s, ox, oy):
        pts = [((x - ox) * s, (y - oy) * s) for x, y in self.pts]
        h = (self.w / 2 + g) * s
        if len(pts) > 1:
            d.line(pts, fill=255, width=max(1, int(round(2 * h))), joint="curve")
        for x, y in (pts[0], pts[-1]):
            d.ellipse((x - h, y - h, x + h, y + h), fill=255)

    def moved(self, dx, dy):
        return Path([(x + dx, y + dy) for x, y in self.pts], self.w)


class Union(Shape):
    """Several shapes treated as one (one outline around all of them)."""

    def __init__(self, *shapes):
        self.shapes = shapes

    def bbox(self, g):
        bs = [s.bbox(g) for s in self.shapes]
        return (min(b[0] for b in bs), min(b[1] for b in bs), max(b[2] for b in bs), max(b[3] for b in bs))

    def draw(self, d, g, s, ox, oy):
        for sh in self.shapes:
            sh.draw(d, g, s, ox, oy)

    def moved(self, dx, dy):
        return Union(*[s.moved(dx, dy) for s in self.shapes])


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    """Points of an n-pointed star."""
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points(cx, cy, size, n=48):
    """Points of a heart of about `size` width, centred."""
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * size / 34.0, cy + y * size / 34.0 + size * 0.05))
    return pts


def arc_points(cx, cy, rx, ry, a0, a1, n=40):
    """Points along an elliptic arc, angles in degrees (0 = right, 90 = down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def rotate_pts(pts, cx, cy, deg):
    """Rotate points about (cx, cy); positive degrees turn clockwise on screen."""
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in pts]


# ---------------------------------------------------------------- canvas

class Canvas:
    """Supersampled RGBA drawing surface of a given output size."""

    def __init__(self, w, h, ss=4, bg=(0, 0, 0, 0)):
        self.w, self.h, self.s = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), bg)

    # -- masks
    def _box(self, shape, g):
        x0, y0, x1, y1 = shape.bbox(g)
        s = self.s
        bx0 = max(0, int(math.floor(x0 * s)) - 2)
        by0 = max(0, int(math.floor(y0 * s)) - 2)
        bx1 = min(self.w * s, int(math.ceil(x1 * s)) + 2)
        by1 = min(self.h * s, int(math.ceil(y1 * s)) + 2)
        return bx0, by0, bx1, by1

    def mask(self, shape, g=0.0, box=None):
        """Mask of a shape over the box (in supersampled pixels)."""
        bx0, by0, bx1, by1 = box or self._box(shape, g)
        m = Image.new("L", (max(1, bx1 - bx0), max(1, by1 - by0)), 0)
        shape.draw(ImageDraw.Draw(m), g, self.s, bx0 / self.s, by0 / self.s)
        return m

    def full_mask(self, shape, g=0.0):
        m = Image.new("L", self.img.size, 0)
        shape.draw(ImageDraw.Draw(m), g, self.s, 0, 0)
        return m

    def paste_color(self, color, mask, box, alpha=1.0):
        color = rgba(color)
        a = color[3] / 255.0 * alpha
        if a < 1.0:
            mask = mask.point(lambda v: int(v * a))
        layer = Image.new("RGBA", mask.size, color[:3] + (255,))
        layer.putalpha(mask)
        self._over(layer, box)

    def _over(self, layer, box):
        bx0, by0 = box[0], box[1]
        region = self.img.crop((bx0, by0, bx0 + layer.width, by0 + layer.height))
        region = Image.alpha_composite(region, layer)
        self.img.paste(region, (bx0, by0))

    # -- drawing
    def shape(self, sh, fill, outline=OUTLINE, ow=OW, grad=None, shade=None, hl=None, clip=None):
        """Draw a shape: outline, fill (colour or (top, bottom) gradient), shading.

        shade: (dx, dy, colour) crescent of darker colour on the side away from (dx, dy);
        hl: (dx, dy, colour) crescent highlight.  clip: shape that limits drawing.
        """
        box = self._box(sh, ow if outline else 0)
        cm = self.mask(clip, 0, box) if clip is not None else None
        if outline and ow > 0:
            m = self.mask(sh, ow, box)
            if fill is None and grad is None:      # outline only: a ring outside the shape
                m = ImageChops.subtract(m, self.mask(sh, 0, box))
            if cm is not None:
                m = ImageChops.multiply(m, cm)
            self.paste_color(outline, m, box)
        m0 = self.mask(sh, 0, box)
        if cm is not None:
            m0 = ImageChops.multiply(m0, cm)
        if grad is not None:
            self._grad(m0, box, grad)
        elif fill is not None:
            self.paste_color(fill, m0, box)
        for tint in (shade, hl):
            if tint:
                dx, dy, col = tint[:3]
                m1 = Image.new("L", m0.size, 0)
                m1.paste(m0, (int(dx * self.s), int(dy * self.s)))
                self.paste_color(col, ImageChops.subtract(m0, m1), box)
        return m0, box

    def _grad(self, m0, box, grad):
        """Fill a mask with a gradient: (c_top, c_bottom) vertical or ('h', c_left, c_right) or
        ('r', c_centre, c_edge, cx, cy, r) radial."""
        w, h = m0.size
        if grad[0] == "r":
            _, c0, c1, cx, cy, r = grad
            g = Image.radial_gradient("L").resize((int(2 * r * self.s), int(2 * r * self.s)))
            base = Image.new("L", (w, h), 255)
            base.paste(g, (int((cx * self.s) - box[0] - r * self.s), int((cy * self.s) - box[1] - r * self.s)))
            g = base
        elif grad[0] == "h":
            _, c0, c1 = grad
            g = Image.linear_gradient("L").rotate(90, expand=True).transpose(Image.FLIP_LEFT_RIGHT).resize((w, h))
        else:
            c0, c1 = grad
            g = Image.linear_gradient("L").resize((w, h))
        c0, c1 = rgba(c0), rgba(c1)
        rgb = ImageOps.colorize(g, c0[:3], c1[:3]).convert("RGBA")
        if c0[3] < 255 or c1[3] < 255:
            a = g.point(lambda v: int(c0[3] + (c1[3] - c0[3]) * v / 255.0))
            m0 = ImageChops.multiply(m0, a)
        rgb.putalpha(m0)
        self._over(rgb, box)

    def ellipse(self, cx, cy, rx, ry=None, fill=(255, 255, 255), **kw):
        return self.shape(Ellipse(cx, cy, rx, ry), fill, **kw)

    def rrect(self, x0, y0, x1, y1, r, fill=(255, 255, 255), **kw):
        return self.shape(RRect(x0, y0, x1, y1, r), fill, **kw)

    def poly(self, pts, fill=(255, 255, 255), **kw):
        return self.shape(Poly(pts), fill, **kw)

    def path(self, pts, width, fill=(255, 255, 255), **kw):
        return self.shape(Path(pts, width), fill, **kw)

    def soft(self, sh, color, blur=6.0, alpha=1.0):
        """A blurred blob (shadows, glows)."""
        g = blur * 2.5
        box = self._box(sh, g)
        m = self.mask(sh, 0, box).filter(ImageFilter.GaussianBlur(blur * self.s))
        self.paste_color(color, m, box, alpha)

    def shadow(self, cx, cy, rx, ry, alpha=0.28, blur=4.0):
        """Soft drop shadow ellipse."""
        self.soft(Ellipse(cx, cy, rx, ry), (60, 30, 20, 255), blur, alpha)

    def gloss(self, cx, cy, rx, ry, alpha=0.55, rot=0):
        """White highlight blob without outline."""
        sh = Ellipse(cx, cy, rx, ry) if not rot else Poly(rotate_pts(arc_points(cx, cy, rx, ry, 0, 360, 48), cx, cy, rot))
        m, box = self.mask(sh), self._box(sh, 0)
        self.paste_color((255, 255, 255, 255), m, box, alpha)

    def text(self, cx, cy, txt, size, fill=(255, 255, 255), outline=OUTLINE, ow=4, font=FONT_BOLD, anchor="mm"):
        """Centred text with a thick outline."""
        f = ImageFont.truetype(font, int(size * self.s))
        d = ImageDraw.Draw(self.img)
        d.text((cx * self.s, cy * self.s), txt, font=f, fill=rgba(fill), anchor=anchor,
               stroke_width=int(ow * self.s), stroke_fill=rgba(outline))

    def layer(self, other, x=0, y=0):
        """Composite another canvas (same ss) at output offset (x, y)."""
        assert other.s == self.s
        tmp = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        tmp.paste(other.img, (int(x * self.s), int(y * self.s)))
        self.img = Image.alpha_composite(self.img, tmp)

    def paste_image(self, im, x, y):
        """Composite a full-resolution RGBA image (already supersampled) at output offset."""
        tmp = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        tmp.paste(im, (int(round(x * self.s)), int(round(y * self.s))))
        self.img = Image.alpha_composite(self.img, tmp)

    def clip_to(self, sh):
        """Keep only what lies inside a shape."""
        m = self.full_mask(sh)
        a = ImageChops.multiply(self.img.getchannel("A"), m)
        self.img.putalpha(a)

    def erase(self, sh):
        """Clear what lies inside a shape."""
        m = ImageOps.invert(self.full_mask(sh))
        a = ImageChops.multiply(self.img.getchannel("A"), m)
        self.img.putalpha(a)

    def result(self):
        """The final picture at output size."""
        im = self.img.resize((self.w, self.h), Image.LANCZOS)
        # premultiplied-free cleanup: fully transparent pixels get a neutral colour
        a = im.getchannel("A")
        clear = a.point(lambda v: 255 if v == 0 else 0)
        im.paste((0, 0, 0, 0), mask=clear)
        return im


def scaled_copy(im, w, h):
    """Resize a finished picture (for thumbnails)."""
    return im.resize((w, h), Image.LANCZOS)
