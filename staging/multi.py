"""Lays out boards for two characters from their walks: each walk is a list of (letter, code)
pairs from a start cell; cells met twice become doubles. Reports unintended neighbours."""
D = {'U': (-1, 0), 'D': (1, 0), 'L': (0, -1), 'R': (0, 1)}

def lay(walks, h, w):
    """walks: list of (start, tokens), tokens like 'R', 'D:ra', 'R:rb'. Returns (grid dict, edges, ends)."""
    cells, edges, ends, owner = {}, set(), [], {}
    for n, (start, toks) in enumerate(walks):
        pos = start
        cells.setdefault(pos, ['o', 0]); cells[pos][1] += 1; owner[pos] = n
        for tok in toks.split():
            k, _, code = tok.partition(':')
            q = (pos[0] + D[k][0], pos[1] + D[k][1])
            edges.add(frozenset((pos, q)))
            pos = q
            c = cells.setdefault(pos, ['o', 0]); c[1] += 1
            if code: c[0] = code
            owner[pos] = n
        ends.append(pos)
    for p, c in cells.items():
        if c[1] == 2 and c[0] == 'o': c[0] = 'd'
    extra = []
    for p in cells:
        for q in [(p[0]+1, p[1]), (p[0], p[1]+1)]:
            if q in cells and frozenset((p, q)) not in edges: extra.append((p, q))
    bad = [p for p in cells if not (0 <= p[0] < h and 0 <= p[1] < w)]
    return cells, extra, ends, bad

def text(cells, h, w, labels):
    rows = []
    for r in range(h):
        toks = []
        for c in range(w):
            p = (r, c)
            if p not in cells: toks.append('.'); continue
            t = cells[p][0]
            if p in labels: t += ':' + labels[p]
            toks.append(t)
        rows.append('  '.join('%-6s' % t for t in toks))
    return '\n'.join(rows)
