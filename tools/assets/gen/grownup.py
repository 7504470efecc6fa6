"""The grown-up check the engine shows before a link leaves the game: panel, answer and
close buttons, the digits and signs of its question and its one line of text.

The engine lays the panel out in the 768x1024 window: panel centred at (384, 512),
the line of text at (364, 730), the question at y = 630, four answers in a 2x2 grid
at x = 259 / 509 and y = 470 / 310, the close button at (624, 772).
"""
from PIL import ImageFont

from .draw import Canvas, FONT_BOLD, OUTLINE, darker, lighter
from .registry import add_picture, picture
from . import palette as P

INK = OUTLINE              # the digits read on the cream panel and on the yellow buttons alike
GLYPH = (52, 80)


def _fits(text, size, width):
    """The font size at most `size` at which `text` is at most `width` wide."""
    f = ImageFont.truetype(FONT_BOLD, int(size))
    w = f.getlength(text)
    return size if w <= width else size * width / w


def _glyph(ch):
    w, h = GLYPH
    c = Canvas(w, h, 4)
    c.text(w / 2, h / 2 + 2, ch, _fits(ch, 66, w - 6), fill=INK, outline=INK, ow=0)
    return c.result()


for _d in range(10):
    add_picture("GrownUp_Digit_%d.png" % _d, GLYPH, "one digit of the question and the answers: 50 units apart, 80 tall",
                _glyph, str(_d))
add_picture("GrownUp_Times.png", GLYPH, "the question's multiplication sign, a digit's size", _glyph, "\u00d7")
add_picture("GrownUp_Equals.png", GLYPH, "the question's equals sign, a digit's size", _glyph, "=")
add_picture("GrownUp_Question.png", GLYPH, "the question mark that ends the question, a digit's size", _glyph, "?")


@picture("GrownUp_Panel.png", (560, 600), "panel at (384, 512): spans 104..664 by 212..812 around text, question and answers")
def panel():
    w, h = 560, 600
    c = Canvas(w, h, 2)
    c.rrect(6, 10, w - 6, h - 4, 44, fill=darker(P.PINK, 0.8), ow=0)
    c.rrect(6, 4, w - 6, h - 10, 44, fill=lighter(P.CREAM, 0.5), ow=4)
    c.rrect(26, 24, w - 26, h - 30, 30, fill=None, outline=P.PINK_L, ow=3)
    return c.result()


@picture("GrownUp_Answer.png", (220, 130), "answer button: four in a 2x2 grid 250 by 160 units apart, 30 units of air")
def answer():
    w, h = 220, 130
    c = Canvas(w, h, 4)
    c.rrect(4, 10, w - 4, h - 2, 30, fill=darker(P.YELLOW, 0.72))
    c.rrect(4, 4, w - 4, h - 10, 30, grad=(P.LEMON, P.YELLOW))
    c.gloss(w / 2, h * 0.2, w * 0.34, h * 0.06, alpha=0.45)
    return c.result()


@picture("GrownUp_Close.png", (84, 84), "close button at (624, 772): inside the panel's top right corner")
def close():
    s = 84
    c = Canvas(s, s, 4)
    r = s / 2 - 4
    c.ellipse(s / 2, s / 2 + 2, r, r - 1, fill=darker(P.RED, 0.7))
    c.ellipse(s / 2, s / 2 - 1, r, r - 2, grad=(lighter(P.RED, 0.3), P.RED))
    k = r * 0.42
    for a, b in (((-k, -k), (k, k)), ((-k, k), (k, -k))):
        c.path([(s / 2 + a[0], s / 2 - 1 + a[1]), (s / 2 + b[0], s / 2 - 1 + b[1])], r * 0.2, fill=P.WHITE, ow=2)
    return c.result()


@picture("GrownUp_Ask.png", (380, 56), "the panel's line of text at (364, 730), left of the close button")
def ask():
    w, h = 380, 56
    c = Canvas(w, h, 4)
    text = "Ask a grown-up"
    c.text(w / 2, h / 2, text, _fits(text, 42, w - 16), fill=P.ROSE, outline=OUTLINE, ow=2)
    return c.result()


@picture("GrownUp_Dim.png", (4, 4), "plain black, stretched over the window behind the panel at partial opacity")
def dim():
    c = Canvas(4, 4, 1, bg=(0, 0, 0, 255))
    return c.img.copy()
