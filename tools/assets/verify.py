#!/usr/bin/python3
"""Regenerate every asset into a temporary directory and compare with the committed ones.

Equal bytes pass. Otherwise a picture passes only when it decodes to the same pixels,
and a sound when it decodes to as many samples whose difference stays 40 dB under the
committed sound's level: room for other bytes around the same audio and for a decoder's
rounding (a few of the lowest bits), none for a changed sound, since any change to what lame is given
comes back at least 33 dB under the level (measured: 0.1 dB quieter, -33 dB; a voice's
breath noise drawn anew, -18 dB). Text and particle files must match byte for byte.
Exit 1 and say by how much each differing file differs.
"""
import array
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAX_RESIDUAL_DB = -40.0


def compare_png(new, old):
    """None when the pictures have the same pixels, else how they differ."""
    a, b = Image.open(new).convert("RGBA"), Image.open(old).convert("RGBA")
    if a.size != b.size:
        return "size %dx%d, committed %dx%d" % (a.size + b.size)
    worst, count = 0, 0
    for ca, cb in zip(a.split(), b.split()):
        d = ImageChops.difference(ca, cb)
        worst = max(worst, d.getextrema()[1])
        count = max(count, a.width * a.height - d.histogram()[0])
    if worst == 0:
        return None
    return "%d of %d pixels differ, by up to %d of 255" % (count, a.width * a.height, worst)


def pcm(path):
    p = subprocess.run(["sox", "-V1", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-"],
                       capture_output=True, check=True)
    return array.array("h", p.stdout)


def compare_mp3(new, old):
    """None when the decoded sounds agree within MAX_RESIDUAL_DB, else how they differ."""
    a, b = pcm(new), pcm(old)
    if len(a) != len(b):
        return "%d samples, committed %d" % (len(a), len(b))
    level = math.sqrt(sum(v * v for v in b) / max(1, len(b)))
    diff = math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)) / max(1, len(b)))
    if diff == 0:
        return None
    db = 20 * math.log10(diff / level) if level > 0 else float("inf")
    if db <= MAX_RESIDUAL_DB:
        return None
    peak = max(abs(x - y) for x, y in zip(a, b))
    return "decoded audio differs by %.1f dB of its level (largest sample difference %d)" % (db, peak)


def compare(new, old):
    """None when the regenerated file stands for the committed one, else why not."""
    if not os.path.exists(old):
        return "made by the generator, not committed"
    if not os.path.exists(new):
        return "committed, not made by the generator"
    with open(new, "rb") as f, open(old, "rb") as g:
        if f.read() == g.read():
            return None
    if new.endswith(".png"):
        return compare_png(new, old)
    if new.endswith(".mp3"):
        return compare_mp3(new, old)
    return "bytes differ"


def main():
    with tempfile.TemporaryDirectory(prefix="fw_verify_") as tmp:
        made = {"assets": os.path.join(tmp, "assets"), "web/icons": os.path.join(tmp, "icons")}
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), "--out", made["assets"],
                        "--web", made["web/icons"], "--sheet", os.path.join(tmp, "contact_sheet.png")],
                       check=True, stdout=subprocess.DEVNULL)
        pairs = [(os.path.join(tmp, "contact_sheet.png"), "docs/contact_sheet.png")]
        for rel, out in made.items():
            names = set(os.listdir(out)) | set(os.listdir(os.path.join(ROOT, rel)))
            pairs += [(os.path.join(out, n), rel + "/" + n) for n in sorted(names)]
        bad = 0
        for new, rel in pairs:
            why = compare(new, os.path.join(ROOT, rel))
            if why:
                print("differs: %s: %s" % (rel, why))
                bad += 1
    if bad:
        print("%d of %d files differ from what the generator makes" % (bad, len(pairs)))
        return 1
    print("assets match the generator (%d files)" % len(pairs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
