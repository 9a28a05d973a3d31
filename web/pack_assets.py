#!/usr/bin/python3
"""The page's packed assets: the shipped assets folder as it is, with the two fonts cut down to the
scripts and signs the game writes (Latin, Greek, Cyrillic, punctuation, arrows and symbols), which takes
about 800 kB off the download. Fails, naming the file and the character, when a text of the assets
holds a character the cut fonts cannot draw.
With --fetched-later CLIPS the intro clips (Videos/) are left out of DEST: they go to CLIPS/Videos/, to be
served beside the page as clips/Videos/<n>.ogv, and DEST/fetched-later.txt lists them for the game, which
fetches each one when a level first plays it. That keeps about 1 MB of hardly compressible video out of
the first download.
With --sources SRC the characters the game's code writes (its string literals) are checked too.
  web/pack_assets.py ASSETS DEST [--fetched-later CLIPS] [--sources SRC]"""
import json
import re
import shutil
import sys
import unicodedata
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

# Latin, Greek and Cyrillic whole (the scripts of the shipped languages and of players' names); of the
# signs the blocks of punctuation, super- and subscripts, currencies, letter-like signs, number forms,
# arrows, technical signs and geometric shapes. The symbol and dingbat blocks, mathematical operators, box
# drawing, braille and the like are left out (about 120 kB of the first download) except the signs the
# game's code writes (--sources); a text of the assets that needs another one fails the packing.
KEPT = [(0x20, 0x24F), (0x300, 0x36F), (0x370, 0x3FF), (0x400, 0x4FF), (0x1E00, 0x1EFF),
        (0x2000, 0x21FF), (0x2300, 0x23FF), (0x25A0, 0x25FF), (0xFFFD, 0xFFFD)]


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


# The folder of the clips and the address they are served at, relative to the page.
CLIP_FOLDER = "Videos"
CLIP_URL = "clips/"


def leave_out_clips(dest, clips):
    """Moves DEST/Videos to CLIPS/Videos and writes the list the game reads (engine/fetched_files.h)."""
    if clips.exists():
        shutil.rmtree(clips)
    moved = sorted(p for p in (dest / CLIP_FOLDER).glob("*") if p.is_file()) if (dest / CLIP_FOLDER).is_dir() else []
    lines = ["# The files the page fetches when the game first needs them: <path in the store> <address>"]
    for clip in moved:
        name = f"{CLIP_FOLDER}/{clip.name}"
        if any(c.isspace() for c in name):
            sys.exit(f"{clip}: a clip's name must not hold a space (web/pack_assets.py)")
        target = clips / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(clip), str(target))
        lines.append(f"{name} {CLIP_URL}{name}")
    (dest / "fetched-later.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")


# A string literal of the game's code, with its escapes.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def written_by_code(sources):
    """(file, character) for each character above ASCII in the string literals of the game's code: raw,
    or as UTF-8 escapes ("\\xE2\\x9C\\x95")."""
    for path in sorted(sources.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in LITERAL.finditer(text):
            raw = bytearray()
            body, i = match.group(1), 0
            while i < len(body):
                if body[i] == "\\" and body[i + 1:i + 2] in ("x", "X") and re.match(r"[0-9a-fA-F]{2}", body[i + 2:i + 4]):
                    raw.append(int(body[i + 2:i + 4], 16))
                    i += 4
                elif body[i] == "\\":
                    raw.extend(body[i:i + 2].encode("utf-8"))
                    i += 2
                else:
                    raw.extend(body[i].encode("utf-8"))
                    i += 1
            for ch in raw.decode("utf-8", errors="ignore"):
                # Format characters (the byte order mark the readers skip) are never drawn.
                if ord(ch) >= 0x80 and unicodedata.category(ch) != "Cf":
                    yield path, ch


def main():
    args = sys.argv[1:]
    clips = None
    sources = None
    if "--sources" in args:
        at = args.index("--sources")
        if at + 1 >= len(args):
            sys.exit("web/pack_assets.py: --sources needs a folder\n" + __doc__)
        sources = Path(args[at + 1])
        del args[at:at + 2]
        if not sources.is_dir():
            sys.exit(f"web/pack_assets.py: --sources {sources}: no such folder")
    if "--fetched-later" in args:
        at = args.index("--fetched-later")
        if at + 1 >= len(args):
            sys.exit("web/pack_assets.py: --fetched-later needs a folder\n" + __doc__)
        clips = Path(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    source, dest = Path(args[0]), Path(args[1])
    if not (source / "Levels").is_dir():
        sys.exit(f"{source}: not an assets folder (it has no Levels/)")
    if dest.exists():
        shutil.rmtree(dest)
    shutil.copytree(source, dest)
    if clips is not None:
        leave_out_clips(dest, clips)
    # The signs the code writes are kept as well, wherever they lie.
    coded = list(written_by_code(sources)) if sources else []
    unicodes = sorted({c for a, b in KEPT for c in range(a, b + 1)} | {ord(ch) for _, ch in coded})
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
    for path, ch in coded:
        if ord(ch) not in drawn:
            sys.exit(f"{path}: the character U+{ord(ch):04X} is not in the page's fonts (web/pack_assets.py)")


if __name__ == "__main__":
    main()
