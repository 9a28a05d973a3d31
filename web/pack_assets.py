#!/usr/bin/python3
"""The page's packed assets: the shipped assets folder as it is, with the two fonts cut down to the
scripts and signs the game writes (Latin, Greek, Cyrillic, punctuation, arrows and symbols), which takes
about 800 kB off the download. Fails, naming the file and the character, when a text of the assets
holds a character the cut fonts cannot draw.
  web/pack_assets.py ASSETS DEST"""
import json
import shutil
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

KEPT = [(0x20, 0x24F), (0x300, 0x36F), (0x370, 0x3FF), (0x400, 0x4FF), (0x1E00, 0x1EFF), (0x2000, 0x2BFF),
        (0xFFFD, 0xFFFD)]


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, dest = Path(sys.argv[1]), Path(sys.argv[2])
    if dest.exists():
        shutil.rmtree(dest)
    shutil.copytree(source, dest)
    unicodes = [c for a, b in KEPT for c in range(a, b + 1)]
    drawn = None
    for font in sorted((source / "Fonts").glob("*.ttf")):
        options = subset.Options()
        options.layout_features = ["*"]
        options.notdef_outline = True
        options.drop_tables += ["FFTM"]
        face = subset.load_font(str(font), options)
        cutter = subset.Subsetter(options)
        cutter.populate(unicodes=unicodes)
        cutter.subset(face)
        subset.save_font(face, str(dest / "Fonts" / font.name), options)
        cmap = set(TTFont(str(dest / "Fonts" / font.name)).getBestCmap())
        drawn = cmap if drawn is None else drawn & cmap
    if drawn is None:
        sys.exit(f"{source / 'Fonts'}: no fonts to pack")
    for text in sorted(source.rglob("*.json")):
        try:
            value = json.loads(text.read_text(encoding="utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError):
            continue  # the game itself reports a malformed file
        for s in strings(value):
            for ch in s:
                if ord(ch) >= 0x20 and ord(ch) not in drawn:
                    sys.exit(f"{text}: the character U+{ord(ch):04X} is not in the page's fonts (web/pack_assets.py)")


if __name__ == "__main__":
    main()
