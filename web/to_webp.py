#!/usr/bin/python3
"""One picture of the page: a PNG re-coded as WebP lossless, kept under its own name.

    to_webp.py SOURCE.png OUT.png

cwebp keeps every pixel, the colour under transparent ones too (-exact). It is run with
each of a few settings and the smallest result is decoded again and compared with the
source, pixel for pixel, and only then written.
"""
import os
import subprocess
import sys

from PIL import Image

CWEBP = ["cwebp", "-quiet", "-lossless", "-exact", "-metadata", "none"]
# Its strongest preset is smallest for most pictures; for about one in six, method 5 at
# full effort comes out up to 3 % smaller (2 KB over the game's pictures).
SETTINGS = (["-z", "9"], ["-m", "5", "-q", "100"])


def rgba(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGBA").tobytes()


def main(src, out):
    tries = []
    for n, setting in enumerate(SETTINGS):
        tmp = "%s.%d.tmp" % (out, n)
        subprocess.run(CWEBP + setting + [src, "-o", tmp], check=True)
        tries.append((os.path.getsize(tmp), n, tmp))
    tries.sort()
    best = tries[0][2]
    for _, _, tmp in tries[1:]:
        os.remove(tmp)
    if rgba(src) != rgba(best):
        os.remove(best)
        sys.exit(f"to_webp.py: {src}: the WebP does not decode to the same pixels")
    os.replace(best, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
