"""Contact sheet: every picture as a labelled thumbnail on one PNG."""
import os

from PIL import Image, ImageDraw, ImageFont

from .draw import FONT
from .registry import PICTURES

CELL = 150
LABEL = 30
COLS = 16


def make(asset_dir, out_path):
    names = sorted(PICTURES, key=lambda n: (PICTURES[n]["group"], n.lower()))
    rows = (len(names) + COLS - 1) // COLS
    sheet = Image.new("RGB", (COLS * CELL, rows * (CELL + LABEL)), (236, 232, 228))
    d = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(FONT, 10)
    tile = Image.new("RGB", (CELL - 8, CELL - 8), (250, 250, 250))
    td = ImageDraw.Draw(tile)
    for y in range(0, CELL, 12):                 # light checker shows transparency
        for x in range(0, CELL, 12):
            if (x // 12 + y // 12) % 2:
                td.rectangle((x, y, x + 11, y + 11), fill=(226, 226, 230))
    for i, name in enumerate(names):
        x = (i % COLS) * CELL
        y = (i // COLS) * (CELL + LABEL)
        sheet.paste(tile, (x + 4, y + 4))
        im = Image.open(os.path.join(asset_dir, name)).convert("RGBA")
        im.thumbnail((CELL - 12, CELL - 12), Image.LANCZOS)
        bg = sheet.crop((x + 6, y + 6, x + 6 + im.width, y + 6 + im.height)).convert("RGBA")
        ox = x + 6 + (CELL - 12 - im.width) // 2
        oy = y + 6 + (CELL - 12 - im.height) // 2
        bg = sheet.crop((ox, oy, ox + im.width, oy + im.height)).convert("RGBA")
        sheet.paste(Image.alpha_composite(bg, im).convert("RGB"), (ox, oy))
        w, h = PICTURES[name]["size"]
        label = name[:-4]
        lines = [label[:26], label[26:52]] if len(label) > 26 else [label]
        for k, line in enumerate(lines + ["%dx%d" % (w, h)]):
            d.text((x + CELL / 2, y + CELL + 1 + k * 10), line, fill=(40, 30, 30), font=font, anchor="ma")
    sheet = sheet.quantize(colors=256, method=Image.MEDIANCUT, dither=Image.NONE)
    sheet.save(out_path, optimize=True)
