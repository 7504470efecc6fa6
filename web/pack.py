#!/usr/bin/python3
"""Packs the browser build's assets as web/packs.txt lists them, in play order.

Usage: pack.py PACKS_TXT ASSET_DIR OUT_DIR

Writes OUT_DIR/NAME.pack for each pack (its files one after the other) and
OUT_DIR/packs.json: [{"name", "scenes", "file", "files": {name: [offset, bytes]}}]
in download order, which finish.cmake stamps into the page. Every picture, sound
and particle file of ASSET_DIR must be in exactly one pack, and every listed file
in ASSET_DIR: otherwise it names them and exits 1.
"""
import json
import os
import sys

PACKED = (".png", ".mp3", ".plist")


def read_list(path):
    """[(name, scenes, files)] from the list; raises ValueError on a bad line."""
    packs = []
    with open(path, encoding="utf-8") as fh:
        for n, line in enumerate(fh, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                name, _, scenes = line[1:].partition("]")
                if not name or "/" in name:
                    raise ValueError("%s:%d: a pack needs a plain name" % (path, n))
                packs.append((name, scenes.split(), []))
            elif not packs:
                raise ValueError("%s:%d: a file before the first [pack]" % (path, n))
            else:
                packs[-1][2].append(line)
    return packs


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().split("\n")[2], file=sys.stderr)
        return 2
    listed, assets, out = argv[1:]
    try:
        packs = read_list(listed)
    except (OSError, ValueError) as e:
        print("pack.py: %s" % e, file=sys.stderr)
        return 1
    have = sorted(f for f in os.listdir(assets) if f.endswith(PACKED))
    seen = {}
    problems = []
    for name, _, files in packs:
        for f in files:
            if f in seen:
                problems.append("%s is in both %s and %s" % (f, seen[f], name))
            seen[f] = name
            if not os.path.isfile(os.path.join(assets, f)):
                problems.append("%s (pack %s) is not in %s" % (f, name, assets))
    problems += ["%s is in no pack: add it to %s" % (f, listed) for f in have if f not in seen]
    if problems:
        for p in problems:
            print("pack.py: " + p, file=sys.stderr)
        return 1
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):  # a pack of an earlier list
        if f.endswith(".pack") and f[:-5] not in [name for name, _, _ in packs]:
            os.remove(os.path.join(out, f))
    index = []
    for name, scenes, files in packs:
        table = {}
        blob = bytearray()
        for f in files:
            with open(os.path.join(assets, f), "rb") as fh:
                data = fh.read()
            table[f] = [len(blob), len(data)]
            blob += data
        with open(os.path.join(out, name + ".pack"), "wb") as fh:
            fh.write(blob)
        index.append({"name": name, "scenes": scenes, "file": name + ".pack", "files": table})
    with open(os.path.join(out, "packs.json"), "w", encoding="utf-8") as fh:
        json.dump(index, fh, separators=(",", ":"))
    print("pack.py: %s" % ", ".join("%s %d KB" % (p["name"], sum(b for _, b in p["files"].values()) // 1024)
                                     for p in index))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
