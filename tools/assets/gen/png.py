"""Writing pictures small: through pngquant's palette when that is indistinguishable,
losslessly otherwise.

pngquant (--speed 1, --strip, one thread) is repeatable. Each picture is tried with
a few palettes, dithered and not, and keeps the smallest that passes; a palette
passes when, premultiplied by alpha so invisible colour does not count, no pixel
strays far and the 9x9 means stay put: that is where a gradient bands or a shaded
area shifts. Without dithering the errors line up into contours the eye picks out,
so those palettes must keep the means closer still; with it, the smooth parts must
stay free of grain. What no palette passes (big soft gradients) is written lossless. Either way zopflipng
then packs the same pixels into fewer bytes, checked to decode as before.
"""
import io
import os
import struct
import subprocess
import tempfile
import zlib

from PIL import Image, ImageChops, ImageFilter

# (pngquant --quality, dithered): the smaller the target, the fewer the colours
PALETTES = tuple((q, d) for q in ("70-85", "80-90", "80-95") for d in (False, True))
MAX_PIXEL = 64        # largest error of one pixel in one channel, of 255: a detail lost
MAX_LOCAL = 5         # largest error of the 9x9 means, dithered
MAX_LOCAL_FLAT = 2    # the same without dithering
MAX_GRAIN = 3         # largest 9x9 mean error where the picture is smooth: dither grain


def premultiplied(im):
    """RGBA picture -> its RGB over black and its alpha, as four L bands."""
    r, g, b, a = im.split()
    return [ImageChops.multiply(ch, a) for ch in (r, g, b)] + [a]


def difference(a, b):
    """(largest error of one pixel, largest error of a 9x9 mean) between two RGBA pictures."""
    worst, local = 0, 0
    for ca, cb in zip(premultiplied(a), premultiplied(b)):
        worst = max(worst, ImageChops.difference(ca, cb).getextrema()[1])
        blurred = ImageChops.difference(ca.filter(ImageFilter.BoxBlur(4)), cb.filter(ImageFilter.BoxBlur(4)))
        local = max(local, blurred.getextrema()[1])
    return worst, local


def grain(a, b):
    """Largest 9x9 mean error (of 255) within the smooth parts of a, edges left out."""
    smooth, err = None, None
    for ca, cb in zip(premultiplied(a), premultiplied(b)):
        spread = ImageChops.subtract(ca.filter(ImageFilter.MaxFilter(3)), ca.filter(ImageFilter.MinFilter(3)))
        m = spread.point(lambda v: 255 if v <= 6 else 0)
        smooth = m if smooth is None else ImageChops.darker(smooth, m)
        d = ImageChops.difference(ca, cb)
        err = d if err is None else ImageChops.lighter(err, d)
    scaled = ImageChops.multiply(err.point(lambda v: min(255, v * 16)), smooth)   # 16x: keep the fractions
    return scaled.filter(ImageFilter.BoxBlur(4)).getextrema()[1] / 16.0


def quantised(im, quality, dither=True):
    """pngquant's bytes for the picture, or None when it cannot reach the quality's floor."""
    src = io.BytesIO()
    im.save(src, format="PNG", compress_level=1)
    args = ["pngquant", "--quality", quality, "--speed", "1", "--strip"] + ([] if dither else ["--nofs"])
    p = subprocess.run(args + ["-"], input=src.getvalue(), capture_output=True,
                       env=dict(os.environ, OMP_NUM_THREADS="1"))
    if p.returncode == 99:
        return None
    if p.returncode != 0:
        raise RuntimeError("pngquant failed: " + p.stderr.decode(errors="replace"))
    return clear_is_black(p.stdout)


def clear_is_black(data):
    """pngquant gives its fully transparent colour an RGB of its own; make it black, as the
    drawing leaves it, since linear filtering blends it into the edges of a scaled picture."""
    out, pos, alphas = [data[:8]], 8, b""
    chunks = []
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append([kind, data[pos + 8:pos + 8 + n]])
        if kind == b"tRNS":
            alphas = chunks[-1][1]
        pos += 12 + n
    for chunk in chunks:
        if chunk[0] == b"PLTE":
            pal = bytearray(chunk[1])
            for i, a in enumerate(alphas):
                if a == 0:
                    pal[3 * i:3 * i + 3] = b"\0\0\0"
            chunk[1] = bytes(pal)
        body = chunk[0] + chunk[1]
        out.append(struct.pack(">I", len(chunk[1])) + body + struct.pack(">I", zlib.crc32(body)))
    return b"".join(out)


def passes(im, data, dither):
    back = Image.open(io.BytesIO(data)).convert("RGBA")
    worst, local = difference(im, back)
    return (worst <= MAX_PIXEL and local <= (MAX_LOCAL if dither else MAX_LOCAL_FLAT)
            and grain(im, back) <= MAX_GRAIN)


def packed(data):
    """The same picture in fewer bytes: zopflipng's deflate (and its choice of filters and
    colour type), kept only when every pixel decodes as before."""
    with tempfile.TemporaryDirectory(prefix="fw_png_") as tmp:
        src, dst = os.path.join(tmp, "in.png"), os.path.join(tmp, "out.png")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run(["zopflipng", "-y", src, dst], check=True, capture_output=True)
        with open(dst, "rb") as f:
            small = f.read()
    before = Image.open(io.BytesIO(data)).convert("RGBA")
    after = Image.open(io.BytesIO(small)).convert("RGBA")
    if before.size != after.size or before.tobytes() != after.tobytes():
        raise RuntimeError("zopflipng changed the pixels of a picture")
    return small if len(small) < len(data) else data


def encode(im, lossless=False):
    """PNG bytes of an RGBA picture: the smallest passing palette, else lossless."""
    best = None
    for quality, dither in ([] if lossless else PALETTES):
        data = quantised(im, quality, dither)
        if data is not None and (best is None or len(data) < len(best)) and passes(im, data, dither):
            best = data
    if best is None:
        out = io.BytesIO()
        im.save(out, format="PNG", optimize=True)
        best = out.getvalue()
    return packed(best)


def save(im, path, lossless=False):
    with open(path, "wb") as f:
        f.write(encode(im, lossless))
