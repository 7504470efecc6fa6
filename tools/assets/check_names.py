#!/usr/bin/python3
"""Check that every asset name the game's code loads exists.

Usage: check_names.py GAME_SRC_DIR ASSETS_DIR

Scans .cpp/.h files for string literals ending in .png, .mp3 or .plist. A name
with printf-style %d (or %i, %02d ...) is a pattern: it is satisfied when at least
one file in ASSETS_DIR matches it, and the matches are reported. Every plist's
textureFileName must exist too. Prints the missing names; exit 1 if any, else 0.
"""
import os
import plistlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*\.(?:png|mp3|plist))"')
PRINTF = re.compile(r"%0?\d*[di]")


def literals(src_dir):
    """(name, file:line) for every asset literal in the sources."""
    found = []
    for root, _, files in os.walk(src_dir):
        for f in sorted(files):
            if not f.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(root, f)
            with open(path, encoding="utf-8", errors="replace") as fh:
                for n, line in enumerate(fh, 1):
                    for m in LITERAL.finditer(line):
                        found.append((m.group(1).encode().decode("unicode_escape"), "%s:%d" % (path, n)))
    return found


def pattern_regex(name):
    parts = PRINTF.split(name)
    return re.compile("^" + r"\d+".join(re.escape(p) for p in parts) + "$")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n")[2], file=sys.stderr)
        return 2
    src, assets = argv[1], argv[2]
    have = set(os.listdir(assets)) if os.path.isdir(assets) else set()
    missing = []
    for name, where in literals(src):
        if PRINTF.search(name):
            rx = pattern_regex(name)
            matches = sorted(f for f in have if rx.match(f))
            if matches:
                print("pattern %s (%s): %s" % (name, where, ", ".join(matches)))
            else:
                missing.append((name, where + ", a pattern with no matching file"))
        elif name not in have:
            missing.append((name, where))
    for f in sorted(have):
        if f.endswith(".plist"):
            with open(os.path.join(assets, f), "rb") as fh:
                try:
                    tex = plistlib.load(fh).get("textureFileName")
                except Exception as e:  # a broken plist is as bad as a missing one
                    missing.append((f, "unreadable plist: %s" % e))
                    continue
            if tex and tex not in have:
                missing.append((tex, "textureFileName of " + f))
    for name, where in missing:
        print("missing: %s (%s)" % (name, where))
    if missing:
        return 1
    print("all asset names found")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
