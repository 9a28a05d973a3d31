#!/usr/bin/env python3
"""Writes the service worker of a built page folder: its version (a hash of the page's files) and the files to keep offline.

    web/stamp_page.py SITE      (SITE: the built page, e.g. build/web; reads web/sw.js beside this script)
"""
import hashlib
import json
import sys
from pathlib import Path

# Not part of the game's page: the level checker's page and its files, and the worker itself. The intro
# clips are fetched when a level first plays one; the worker keeps each as it arrives.
SKIPPED_PREFIXES = ("quarro-levelcheck.", "levelcheck.", "clips/")
SKIPPED = {"sw.js"}


def page_files(site: Path) -> list[str]:
    files = []
    for path in sorted(site.rglob("*")):
        if not path.is_file():
            continue
        name = path.relative_to(site).as_posix()
        if name in SKIPPED or name.startswith(SKIPPED_PREFIXES) or name.endswith((".gz", ".br")):
            continue
        files.append(name)
    return files


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: stamp_page.py SITE", file=sys.stderr)
        return 2
    site = Path(sys.argv[1])
    template = Path(__file__).with_name("sw.js")
    if not (site / "index.html").is_file():
        print(f"stamp_page.py: {site / 'index.html'}: missing; build the page first", file=sys.stderr)
        return 1
    files = page_files(site)
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0" + (site / name).read_bytes() + b"\0")
    build = digest.hexdigest()[:16]
    text = template.read_text(encoding="utf-8")
    if "'@BUILD@'" not in text or "['@FILES@']" not in text:
        print(f"stamp_page.py: {template}: no '@BUILD@' or ['@FILES@'] to fill in", file=sys.stderr)
        return 1
    # The folder itself stands for index.html, as the server answers it.
    listed = json.dumps(["./"] + files)
    text = text.replace("'@BUILD@'", json.dumps(build)).replace("['@FILES@']", listed)
    (site / "sw.js").write_text(text, encoding="utf-8")
    print(f"page version {build}: {len(files)} files kept offline")
    return 0


if __name__ == "__main__":
    sys.exit(main())
