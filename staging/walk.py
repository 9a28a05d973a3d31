"""Lays out a board along an intended walk: tokens 'R', 'D:i=LL' (move, then the piece's code and
its route), revisits turn a piece into a double. Prints the grid for boards.py."""
import sys
D = {'U': (-1, 0), 'D': (1, 0), 'L': (0, -1), 'R': (0, 1)}

def lay(tokens, start_code='o'):
    pos = (0, 0)
    global EDGES
    EDGES = set()
    cells = {pos: [start_code, 1]}
    routes = {}
    order = [pos]
    def visit(p, code=None):
        if p in cells:
            cells[p][1] += 1
            if code: cells[p][0] = code
        else:
            cells[p] = [code or 'o', 1]
            order.append(p)
    for tok in tokens.split():
        move, _, rest = tok.partition(':')
        code, _, route = rest.partition('=')
        for k in move:
            q = (pos[0] + D[k][0], pos[1] + D[k][1]); EDGES.add(frozenset((pos, q))); pos = q
            visit(pos, code or None)
        if route:
            routes[pos] = route
            for k in route:
                q = (pos[0] + D[k][0], pos[1] + D[k][1]); EDGES.add(frozenset((pos, q))); pos = q
                visit(pos)
    for p, c in cells.items():
        if c[1] == 2 and c[0] == 'o':
            c[0] = 'd'
        assert c[1] <= 2 or c[0] not in 'od', ('visited too often', p, c)
    cells[pos][0] = 'f'
    extra = []
    for p in cells:
        for q in [(p[0]+1, p[1]), (p[0], p[1]+1)]:
            if q in cells and frozenset((p, q)) not in EDGES: extra.append((p, q))
    r0 = min(p[0] for p in cells); c0 = min(p[1] for p in cells)
    print('extra adjacencies', [((a[0]-r0, a[1]-c0), (b[0]-r0, b[1]-c0)) for a, b in extra])
    return {(p[0]-r0, p[1]-c0): c for p, c in cells.items()}, {(p[0]-r0, p[1]-c0): r for p, r in routes.items()}, (-r0, -c0)

def grid(cells, start, routes={}):
    h = max(p[0] for p in cells) + 1; w = max(p[1] for p in cells) + 1
    names = {p: 'I%d' % i for i, p in enumerate(sorted(routes))}
    rows = []
    for r in range(h):
        toks = []
        for c in range(w):
            p = (r, c)
            if p not in cells: toks.append('.'); continue
            t = cells[p][0]
            if p == start: t += ':S'
            elif p in names: t += ':' + names[p]
            toks.append(t)
        rows.append('  '.join('%-6s' % t for t in toks))
    ev = {names[p]: [('MP', r)] for p, r in routes.items()}
    return '\n'.join(rows) + '\nevents=' + repr(ev)

if __name__ == '__main__':
    cells, routes, start = lay(sys.argv[1])
    print(grid(cells, start, routes))
