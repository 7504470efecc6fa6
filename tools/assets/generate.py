#!/usr/bin/python3
"""Frostwick asset generator: draws every picture, synthesises every sound and the
music, writes the particle definitions, the manifest, the contact sheet and the
browser page's icons.

Output is byte-for-byte repeatable: no clocks, no unseeded randomness, fixed
encoder options.

Usage: generate.py [--out DIR] [--sheet FILE | --no-sheet] [--web DIR] [--jobs N] [--only NAME...]
"""
import argparse
import multiprocessing
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from gen import registry  # noqa: E402
from gen import (backgrounds, ui, dry, batter, molds, oven, layering,  # noqa: E402,F401
                 decoration, modes, particles, sounds, music, web, grownup)
from gen import contact, manifest, png  # noqa: E402

_OUT = None
_WEB = None


def _run(job):
    """Make one file; returns (name, seconds)."""
    kind, name = job
    t0 = time.time()
    path = os.path.join(_OUT, name)
    if kind == "pic":
        entry = registry.PICTURES[name]
        im = entry["func"](*entry["args"])
        if im.size != entry["size"] or im.mode != "RGBA":
            raise RuntimeError("%s: drew %s %s, declared %s" % (name, im.size, im.mode, entry["size"]))
        png.save(im, path)
    elif kind == "web":
        entry = registry.WEB[name]
        im = entry["func"]()
        if im.size != entry["size"] or im.mode != "RGBA":
            raise RuntimeError("%s: drew %s %s, declared %s" % (name, im.size, im.mode, entry["size"]))
        png.save(im, os.path.join(_WEB, name))
    elif kind == "snd":
        with tempfile.TemporaryDirectory(prefix="fw_snd_") as tmp:
            registry.SOUNDS[name]["func"](path, tmp)
    else:
        with open(path, "w", encoding="utf-8") as f:
            f.write(registry.PLISTS[name]["func"]())
    return name, time.time() - t0


def _init(out, web_out):
    global _OUT, _WEB
    _OUT, _WEB = out, web_out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--sheet", default=os.path.join(ROOT, "docs", "contact_sheet.png"))
    ap.add_argument("--no-sheet", action="store_true")
    ap.add_argument("--web", default=os.path.join(ROOT, "web", "icons"), help="where the web icons go")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", nargs="*", help="make only these files (no manifest, no sheet)")
    a = ap.parse_args(argv)

    os.makedirs(a.out, exist_ok=True)
    os.makedirs(a.web, exist_ok=True)
    jobs = [("snd", n) for n in sorted(registry.SOUNDS, key=lambda n: (n != "velmoth_BG.mp3", n))]
    jobs += [("pic", n) for n in sorted(registry.PICTURES, key=lambda n: -registry.PICTURES[n]["size"][0]
                                        * registry.PICTURES[n]["size"][1])]
    jobs += [("plist", n) for n in sorted(registry.PLISTS)]
    jobs += [("web", n) for n in sorted(registry.WEB)]
    if a.only:
        jobs = [j for j in jobs if j[1] in a.only]
    else:
        # stale files from earlier runs would hide a renamed asset
        known = set(registry.PICTURES) | set(registry.SOUNDS) | set(registry.PLISTS) | {"MANIFEST.md",
                                                                                          manifest.SIZES}
        for f in os.listdir(a.out):
            if f not in known and os.path.isfile(os.path.join(a.out, f)):
                os.remove(os.path.join(a.out, f))
        for f in os.listdir(a.web):
            if f not in registry.WEB and os.path.isfile(os.path.join(a.web, f)):
                os.remove(os.path.join(a.web, f))

    t0 = time.time()
    slow = []
    with multiprocessing.Pool(a.jobs, initializer=_init, initargs=(a.out, a.web)) as pool:
        for name, dt in pool.imap_unordered(_run, jobs, chunksize=1):
            slow.append((dt, name))
    if not a.only:
        with open(os.path.join(a.out, "MANIFEST.md"), "w", encoding="utf-8") as f:
            f.write(manifest.render(a.out))
        with open(os.path.join(a.out, manifest.SIZES), "w", encoding="utf-8") as f:
            f.write(manifest.render_sizes())
        if not a.no_sheet:
            os.makedirs(os.path.dirname(a.sheet), exist_ok=True)
            contact.make(a.out, a.sheet)
    slow.sort(reverse=True)
    print("made %d files in %.1f s (slowest: %s)" % (len(jobs), time.time() - t0,
          ", ".join("%s %.1fs" % (n, d) for d, n in slow[:3])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
