#!/usr/bin/env python3
"""The game's layers, lowest first, and a check that no include climbs them.

Each library of the game is one entry of LAYERS: its folders under src/ and its rank. A file may
include its own library's headers and those of libraries of a lower rank; libraries of the same rank
know nothing of each other. The server beside the game sits on the engine and the wire format only.

    scripts/check-layers.py [--root DIR] [--stamp FILE]

Prints every include that climbs, as FILE:LINE, and exits 1 when there is one; exits 2 when a folder
under src/ is missing from the table (a new folder must be given its place). With --stamp, touches FILE
when the tree is clean (the build uses it to run the check only when a source changed).
"""
import argparse
import os
import re
import sys

# (library, rank, folders under src/)
LAYERS = [
    ("engine", 0, ["engine"]),
    ("platform", 1, ["platform"]),
    ("store", 1, ["store"]),
    ("level", 1, ["level"]),
    ("video", 1, ["video"]),
    ("protocol", 1, ["protocol"]),
    ("board core", 2, ["board", "rules", "play"]),
    ("services", 3, ["services"]),
    ("presentation", 4, ["presentation"]),
    ("flow", 5, ["flow", "tutorial"]),
    ("content", 6, ["content"]),
    ("netclient", 6, ["netclient"]),
    ("app", 7, ["app"]),
]
# Folders outside src/ with a fixed list of what they may include.
OUTSIDE = {
    "server": ["engine", "protocol"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]*"')
SOURCE = (".h", ".hpp", ".cpp", ".cc", ".inc")


def main():
    parser = argparse.ArgumentParser(description="Checks that no include climbs the game's layers.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--stamp")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    src = os.path.join(root, "src")
    if not os.path.isdir(src):
        print(f"check-layers: {src}: no such folder", file=sys.stderr)
        return 2

    library_of = {}
    for name, rank, folders in LAYERS:
        for folder in folders:
            library_of[folder] = (name, rank)

    unknown = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)) and d not in library_of)
    if unknown:
        for d in unknown:
            print(f"check-layers: src/{d}/ is in no layer; give it its place in scripts/check-layers.py",
                  file=sys.stderr)
        return 2

    def allowed(own, target):
        if own[0] == target[0]:
            return True
        return target[1] < own[1]

    def sources(folder):
        for dirpath, _, files in os.walk(folder):
            for f in sorted(files):
                if f.endswith(SOURCE):
                    yield os.path.join(dirpath, f)

    climbs = []
    for folder, own in sorted(library_of.items()):
        for path in sources(os.path.join(src, folder)):
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = INCLUDE.match(line)
                if not m or m.group(1) not in library_of:
                    continue
                target = library_of[m.group(1)]
                if not allowed(own, target):
                    climbs.append((os.path.relpath(path, root), number, own, target, line.strip()))
    for outside, may in sorted(OUTSIDE.items()):
        folder = os.path.join(root, outside)
        if not os.path.isdir(folder):
            continue
        for path in sources(folder):
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = INCLUDE.match(line)
                if m and m.group(1) in library_of and m.group(1) not in may:
                    climbs.append((os.path.relpath(path, root), number, (outside, 99),
                                   library_of[m.group(1)], line.strip()))

    for path, number, own, target, line in climbs:
        print(f"{path}:{number}: {own[0]} may not include {target[0]}: {line}")
    if climbs:
        print(f"check-layers: {len(climbs)} include(s) climb the layers (lowest first: "
              + ", ".join(n for n, _, _ in LAYERS) + ")", file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as stamp:
            stamp.write("clean\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
