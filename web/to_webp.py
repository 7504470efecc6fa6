#!/usr/bin/python3
"""One picture of the page: a PNG re-coded as WebP lossless, kept under its own name.

    to_webp.py SOURCE.png OUT.png

cwebp keeps every pixel, the colour under transparent ones too (-exact); the result is
decoded again and compared with the source, pixel for pixel, and only then written.
"""
import os
import subprocess
import sys

from PIL import Image

# The smallest files cwebp makes; -exact keeps what lies under alpha 0.
CWEBP = ["cwebp", "-quiet", "-lossless", "-z", "9", "-exact", "-metadata", "none"]


def rgba(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGBA").tobytes()


def main(src, out):
    tmp = out + ".tmp"
    subprocess.run(CWEBP + [src, "-o", tmp], check=True)
    if rgba(src) != rgba(tmp):
        os.remove(tmp)
        sys.exit(f"to_webp.py: {src}: the WebP does not decode to the same pixels")
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
