"""The grown-up check the engine shows before a link leaves the game: panel, keys, close
button, the digits, the words of its four digits and its one line of text.

The engine lays the panel out in the 768x1024 window: panel centred at (384, 512),
the line of text at (384, 730), the five words at y = 660 and x = 156..612 (114 apart),
the five boxes the typed digits fill at y = 564 and x = 236..532 (74 apart), ten keys in
two rows of five at x = 164..604 (110 apart) and y = 446 / 330, the close button at
(660, 768).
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
    add_picture("GrownUp_Digit_%d.png" % _d, GLYPH, "one digit: a key's label, or a typed digit in its box; 80 tall",
                _glyph, str(_d))

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
WORD = (110, 56)
# One size for every word, the widest fitting its slot.
WORD_FONT = min(_fits(w, 40, WORD[0] - 4) for w in WORDS)


def _word(text):
    w, h = WORD
    c = Canvas(w, h, 4)
    c.text(w / 2, h / 2, text, WORD_FONT, fill=INK, outline=INK, ow=0)
    return c.result()


for _d, _w in enumerate(WORDS):
    add_picture("GrownUp_Word_%d.png" % _d, WORD, "a digit in words, one of five in a row 114 units apart", _word, _w)


@picture("GrownUp_Panel.png", (640, 600), "panel at (384, 512): spans 64..704 by 212..812 around text, words, boxes and keys")
def panel():
    w, h = 640, 600
    c = Canvas(w, h, 2)
    c.rrect(6, 10, w - 6, h - 4, 44, fill=darker(P.PINK, 0.8), ow=0)
    c.rrect(6, 4, w - 6, h - 10, 44, fill=lighter(P.CREAM, 0.5), ow=4)
    c.rrect(26, 24, w - 26, h - 30, 30, fill=None, outline=P.PINK_L, ow=3)
    return c.result()


@picture("GrownUp_Key.png", (96, 96), "a key of the keypad: two rows of five, 110 by 116 units apart")
def key():
    w, h = 96, 96
    c = Canvas(w, h, 4)
    c.rrect(4, 10, w - 4, h - 2, 22, fill=darker(P.YELLOW, 0.72))
    c.rrect(4, 4, w - 4, h - 10, 22, grad=(P.LEMON, P.YELLOW))
    c.gloss(w / 2, h * 0.2, w * 0.3, h * 0.06, alpha=0.45)
    return c.result()


@picture("GrownUp_Slot.png", (64, 88), "a box a typed digit fills: five in a row 74 units apart")
def slot():
    w, h = 64, 88
    c = Canvas(w, h, 4)
    c.rrect(4, 4, w - 4, h - 4, 14, fill=P.WHITE, outline=P.PINK_L, ow=3)
    return c.result()


@picture("GrownUp_Close.png", (84, 84), "close button at (660, 768): inside the panel's top right corner")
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


@picture("GrownUp_Ask.png", (380, 56), "the panel's line of text at (384, 730), left of the close button")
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
