"""Writing pictures small: through pngquant's palette when that is indistinguishable,
losslessly otherwise.

pngquant (--speed 1, --strip, one thread) is repeatable. Its --quality floor refuses
a palette that loses too much; on top of that the palette picture is decoded and
compared with the drawn one, premultiplied by alpha so invisible colour does not
count, and refused when any pixel strays too far or a visible area drifts.
"""
import io
import os
import subprocess

from PIL import Image, ImageChops, ImageFilter

QUALITY = "80-95"
MAX_PIXEL = 64        # largest error of one pixel in one channel, premultiplied, of 255: a detail lost
MAX_LOCAL = 5         # largest error of the 9x9 means: a gradient banded, an area's colour shifted


def premultiplied(im):
    """RGBA picture -> its RGB over black and its alpha, as four L bands."""
    r, g, b, a = im.split()
    return [ImageChops.multiply(ch, a) for ch in (r, g, b)] + [a]


def difference(a, b):
    """(largest error of one pixel, largest error of a 9x9 mean) between two RGBA pictures."""
    worst, local = 0, 0.0
    for ca, cb in zip(premultiplied(a), premultiplied(b)):
        worst = max(worst, ImageChops.difference(ca, cb).getextrema()[1])
        blurred = ImageChops.difference(ca.filter(ImageFilter.BoxBlur(4)), cb.filter(ImageFilter.BoxBlur(4)))
        local = max(local, blurred.getextrema()[1])
    return worst, local


def quantised(im, quality=QUALITY):
    """pngquant's bytes for the picture, or None when it refuses the quality."""
    src = io.BytesIO()
    im.save(src, format="PNG", compress_level=1)
    env = dict(os.environ, OMP_NUM_THREADS="1")
    p = subprocess.run(["pngquant", "--quality", quality, "--speed", "1", "--strip", "-"],
                       input=src.getvalue(), capture_output=True, env=env)
    if p.returncode == 99:          # quality below the floor
        return None
    if p.returncode != 0:
        raise RuntimeError("pngquant failed: " + p.stderr.decode(errors="replace"))
    return p.stdout


def encode(im, mode="auto", quality=QUALITY):
    """PNG bytes of an RGBA picture and the way they were made ("palette" or "lossless").

    mode "auto" takes the palette when it passes the checks, "lossless" never does."""
    if mode == "auto":
        data = quantised(im, quality)
        if data is not None:
            back = Image.open(io.BytesIO(data)).convert("RGBA")
            worst, local = difference(im, back)
            if worst <= MAX_PIXEL and local <= MAX_LOCAL:
                return data, "palette"
    out = io.BytesIO()
    im.save(out, format="PNG", optimize=True)
    return out.getvalue(), "lossless"


def save(im, path, mode="auto", quality=QUALITY):
    data, how = encode(im, mode, quality)
    with open(path, "wb") as f:
        f.write(data)
    return how
