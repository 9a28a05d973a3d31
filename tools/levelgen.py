#!/usr/bin/env python3
"""Candidate boards for new levels: walks built press by press, dressed with known piece kinds, rated by
the level checker's difficulty figures, and the ones inside a score band kept.

    tools/levelgen.py --levelcheck build/test/quarro-levelcheck --size 7x6 --characters km \\
        --kinds d,b,rm --band 9:12 --tries 40 --keep 3 --seed 5 --out /tmp/candidates

Each board is made by pressing random directions for every character at once (as the joystick does):
every cell a character walks onto becomes a piece, one walked onto twice a double, and where each
character stops a finish. That walk is then dressed: a bridge or a new section whose hidden pieces lie
further along the walk, a remove piece that clears decoy pieces beside it. The level checker (with
--json) then searches every candidate; the solvable ones inside the band are written as level and hint
files (the hint is the solver's shortest solution) into --out, with their figures in figures.json.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

MOVES = {"U": (-1, 0), "D": (1, 0), "L": (0, -1), "R": (0, 1)}


def walk(rng, width, height, starts, length):
    """Presses for every character from `starts`; the cells visited in order per character, or None."""
    visits = {}
    order = []  # (step, cell) for every arrival, the starts at step 0
    pos = list(starts)
    for p in pos:
        visits[p] = 1
        order.append((0, p))
    letters = ""
    for step in range(1, length + 1):
        choices = list(MOVES)
        rng.shuffle(choices)
        moved = False
        for letter in choices:
            dr, dc = MOVES[letter]
            nxt = [(r + dr, c + dc) for r, c in pos]
            if any(not (0 <= r < height and 0 <= c < width) for r, c in nxt):
                continue
            if len(set(nxt)) < len(nxt) or any(n in pos for n in nxt):
                continue
            if any(visits.get(n, 0) >= 2 for n in nxt):
                continue
            for n in nxt:
                visits[n] = visits.get(n, 0) + 1
                order.append((step, n))
            pos = nxt
            letters += letter
            moved = True
            break
        if not moved:
            return None
    ends = pos
    if any(visits[e] != 1 for e in ends):
        return None
    return visits, order, ends, letters


def build(rng, width, height, characters, kinds, length):
    cells = [(r, c) for r in range(height) for c in range(width)]
    starts = rng.sample(cells, len(characters))
    made = walk(rng, width, height, starts, length)
    if not made:
        return None
    visits, order, ends, letters = made
    grid = {}
    for cell, n in visits.items():
        grid[cell] = {"type": "d" if n == 2 else "o", "visible": True, "events": []}
    for e in ends:
        grid[e]["type"] = "f"
    first_step = {}
    for step, cell in order:
        first_step.setdefault(cell, step)
    plain = [c for c in grid if grid[c]["type"] == "o" and c not in starts]

    def later(than):
        return [c for c in plain if first_step[c] > first_step[than] + 1 and grid[c]["visible"]
                and grid[c]["type"] == "o"]

    ids = {cell: i + 1 for i, cell in enumerate(cells)}
    for kind in kinds:
        if kind in ("b", "n"):
            sources = [c for c in plain if grid[c]["type"] == "o" and grid[c]["visible"] and later(c)]
            if not sources:
                return None
            src = rng.choice(sources)
            targets = rng.sample(later(src), min(len(later(src)), 1 if kind == "b" else rng.randint(2, 4)))
            grid[src]["type"] = kind
            grid[src]["events"] = [{"type": "CREATE_BOX", "target": [ids[t] for t in targets]}]
            for t in targets:
                grid[t]["visible"] = False
                if kind == "b":
                    grid[t]["type"] = "bc"
        elif kind == "rm":
            free = [c for c in cells if c not in grid]
            if not free:
                return None
            decoys = rng.sample(free, min(len(free), rng.randint(1, 3)))
            sources = [c for c in plain if grid[c]["type"] == "o" and grid[c]["visible"]]
            if not sources:
                return None
            src = rng.choice(sources)
            for d in decoys:
                grid[d] = {"type": "o", "visible": True, "events": []}
            grid[src]["type"] = "rm"
            grid[src]["events"] = [{"type": "REMOVE", "target": [ids[d] for d in decoys]}]
    rows = []
    for r in range(height):
        row = []
        for c in range(width):
            cell = grid.get((r, c))
            if cell:
                row.append({"id": ids[(r, c)], "type": cell["type"], "visible": cell["visible"],
                            "events": cell["events"]})
            else:
                row.append({"id": ids[(r, c)], "type": "e", "visible": True, "events": []})
        rows.append({"row": row})
    players = [{"id": i + 1, "type": ch, "visible": True, "startId": ids[s]}
               for i, (ch, s) in enumerate(zip(characters, starts))]
    return {"width": width, "height": height, "rotationY": 0, "position": {"x": 0, "y": 0, "z": 0},
            "level": rows, "players": players, "dieCount": 3, "finishCount": 2, "introVideo": False,
            "rateUs": False}, letters


def rate(levelcheck, boards):
    """The level checker's JSON report of `boards`, written as levels 1..N of a scratch assets folder."""
    root = tempfile.mkdtemp(prefix="levelgen-")
    try:
        os.makedirs(os.path.join(root, "Levels"))
        os.makedirs(os.path.join(root, "Hints"))
        for i, board in enumerate(boards):
            board = dict(board, levelNumber=i + 1)
            with open(os.path.join(root, "Levels", f"{i + 1}.json"), "w") as f:
                json.dump(board, f)
        run = subprocess.run([levelcheck, "--assets", root, "--json"], capture_output=True, text=True)
        return json.loads(run.stdout)
    finally:
        shutil.rmtree(root)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--levelcheck", required=True)
    ap.add_argument("--size", default="6x5", help="columns x rows")
    ap.add_argument("--characters", default="k", help="character codes, k (Zode) and m (Vessa)")
    ap.add_argument("--kinds", default="", help="dressings: b, n, rm (comma separated, repeats allowed)")
    ap.add_argument("--length", default="10:16", help="presses of the walk, MIN:MAX")
    ap.add_argument("--band", default="0:100", help="score band to keep, LOW:HIGH")
    ap.add_argument("--tries", type=int, default=30)
    ap.add_argument("--keep", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    width, height = (int(x) for x in a.size.split("x"))
    low, high = (float(x) for x in a.band.split(":"))
    lmin, lmax = (int(x) for x in a.length.split(":"))
    kinds = [k for k in a.kinds.split(",") if k]
    rng = random.Random(a.seed)
    boards = []
    while len(boards) < a.tries:
        made = build(rng, width, height, a.characters, kinds, rng.randint(lmin, lmax))
        if made:
            boards.append(made[0])
    report = rate(a.levelcheck, boards)
    os.makedirs(a.out, exist_ok=True)
    kept = []
    refused = set()
    for failure in report["failures"]:
        if "won by pressing" in failure["reason"] or "cannot be won" in failure["reason"]:
            refused.add(os.path.basename(failure["file"]).split(".")[0])
    for board, level in zip(boards, report["levels"]):
        if str(level["level"]) in refused:
            continue
        d = level.get("difficulty")
        if not d or d["shortest"] is None or d["score"] is None:
            continue
        if not (low <= d["score"] <= high):
            continue
        kept.append((d, board))
    kept.sort(key=lambda k: k[0]["score"])
    figures = []
    # Spread over the band rather than the easiest few.
    if len(kept) > a.keep:
        step = len(kept) / a.keep
        kept = [kept[int(i * step)] for i in range(a.keep)]
    for i, (d, board) in enumerate(kept):
        with open(os.path.join(a.out, f"c{i + 1}.json"), "w") as f:
            json.dump(board, f, indent=1)
        with open(os.path.join(a.out, f"c{i + 1}.hints.json"), "w") as f:
            json.dump({"hints": [d["example"]]}, f, indent=1)
        figures.append(d)
    with open(os.path.join(a.out, "figures.json"), "w") as f:
        json.dump(figures, f, indent=1)
    print(f"{len(boards)} boards, {len(kept)} in {low}:{high}, kept {len(figures)}", file=sys.stderr)
    for d in figures:
        print(json.dumps(d))


if __name__ == "__main__":
    main()
