"""assets/MANIFEST.md: every file with its size and the reason for it; assets/picture_sizes.txt:
every picture's size alone, for the engine."""
import os
import wave

from .registry import PICTURES, SOUNDS, PLISTS

HEAD = """# Frostwick assets

Made by `tools/assets/generate.py`; do not edit by hand, regenerate instead.
Sizes are in pixels, which are design units at scale 1 (the window is 768 x 1024).
Positions are scene coordinates, origin bottom-left, unless said otherwise.

"""


def _mp3_header(path):
    """(sample rate, kbit/s) from the first frame's header (MPEG-1 Layer III)."""
    with open(path, "rb") as f:
        head = f.read(4)
    rate = (44100, 48000, 32000)[(head[2] >> 2) & 3]
    return rate, (0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320)[head[2] >> 4]


def _mp3_seconds(path):
    """Duration from the frame count in the encoder's info header (CBR)."""
    with open(path, "rb") as f:
        data = f.read()
    i = data.find(b"Info")
    if i < 0:
        i = data.find(b"Xing")
    frames = int.from_bytes(data[i + 8:i + 12], "big")
    return frames * 1152.0 / _mp3_header(path)[0]


SIZES = "picture_sizes.txt"


def render_sizes():
    """One line a picture, "name width height": the engine's placeholder for a missing
    picture takes the size it was made at (engine/texture.h, TextureCache::kSizesFile)."""
    out = ["# Made by tools/assets/generate.py: every picture's size, name width height.\n"]
    for n in sorted(PICTURES):
        w, h = PICTURES[n]["size"]
        out.append("%s %d %d\n" % (n, w, h))
    return "".join(out)


def render(asset_dir):
    out = [HEAD, "## Pictures (%d)\n\n| file | size | why this size |\n|---|---|---|\n" % len(PICTURES)]
    for n in sorted(PICTURES, key=str.lower):
        w, h = PICTURES[n]["size"]
        out.append("| %s | %d x %d | %s |\n" % (n, w, h, PICTURES[n]["why"]))
    out.append("\n## Sounds (%d), MP3 mono\n\n| file | length | kHz | kbit/s | what it is |\n|---|---|---|---|---|\n"
               % len(SOUNDS))
    for n in sorted(SOUNDS, key=str.lower):
        p = os.path.join(asset_dir, n)
        if os.path.exists(p):
            rate, kbps = _mp3_header(p)
            length, khz = "%.2f s" % _mp3_seconds(p), "%g" % (rate / 1000.0)
        else:
            length, khz, kbps = "?", "?", "?"
        out.append("| %s | %s | %s | %s | %s |\n" % (n, length, khz, kbps, SOUNDS[n]["why"]))
    out.append("\n## Particle definitions (%d)\n\n| file | what it is |\n|---|---|\n" % len(PLISTS))
    for n in sorted(PLISTS, key=str.lower):
        out.append("| %s | %s |\n" % (n, PLISTS[n]["why"]))
    return "".join(out)
