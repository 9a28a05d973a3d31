#!/usr/bin/env python3
"""Builds the staged level files of the third chapter from the compact boards in boards.py."""
import json, os, sys, importlib.util

HERE = os.path.dirname(os.path.abspath(__file__))
DIRS = {'U': 'UP', 'D': 'DOWN', 'L': 'LEFT', 'R': 'RIGHT'}


def build(number, spec):
    rows = [r.split() for r in spec['grid'].strip().splitlines()]
    # Rows and columns with nothing in them are cropped away.
    while all(t == '.' for t in rows[-1]): rows.pop()
    while all(t == '.' for t in rows[0]): rows.pop(0)
    while all(r[-1] == '.' for r in rows): rows = [r[:-1] for r in rows]
    while all(r[0] == '.' for r in rows): rows = [r[1:] for r in rows]
    width = len(rows[0])
    labels, cells = {}, []
    nid = 1
    for r, toks in enumerate(rows):
        assert len(toks) == width, (number, r, toks)
        row = []
        for tok in toks:
            label = None
            if ':' in tok:
                tok, label = tok.split(':')
            hidden = tok.endswith('?')
            code = tok.rstrip('?')
            if code == '.':
                code = 'e'
            cell = {'id': nid, 'type': code, 'visible': not hidden, 'events': []}
            if label:
                assert label not in labels, (number, label)
                labels[label] = cell
            row.append(cell)
            nid += 1
        cells.append(row)

    def ids(ls):
        return [labels[l]['id'] for l in ls]

    for label, evs in spec.get('events', {}).items():
        cell = labels[label]
        for ev in evs:
            kind = ev[0]
            if kind == 'CB':
                cell['events'].append({'type': 'CREATE_BOX', 'target': ids(ev[1])})
            elif kind == 'RM':
                cell['events'].append({'type': 'REMOVE', 'target': ids(ev[1])})
            elif kind == 'TP':
                cell['events'].append({'type': 'TRANSPORT', 'target': ids([ev[1]])})
            elif kind == 'MP':
                cell['events'].append({'type': 'MOVE_PLAYER', 'route': [DIRS[c] for c in ev[1]]})
            elif kind == 'MB':
                cell['events'].append({'type': 'MOVE_BOX', 'target': ids([ev[1]]), 'dest': ids(ev[2])})
            elif kind == 'REC':
                cell['events'].append({'type': 'RECORD'})
            elif kind == 'REP':
                cell['events'].append({'type': 'REPLAY'})
            elif kind == 'CP':
                cell['events'].append({'type': 'CREATE_PLAYER'})
            else:
                raise ValueError(kind)
    players = []
    for i, p in enumerate(spec['players']):
        code, label = p[0], p[1]
        visible = p[2] if len(p) > 2 else True
        players.append({'id': i + 1, 'type': code, 'visible': visible, 'startId': labels[label]['id']})
    return {
        'levelNumber': number,
        'width': width,
        'height': len(rows),
        'rotationY': 0,
        'position': {'x': 0, 'y': 0, 'z': 0},
        'level': [{'row': row} for row in cells],
        'players': players,
        'dieCount': 3,
        'finishCount': 2,
        'introVideo': False,
        'rateUs': number % 5 == 0,
    }


def main():
    spec = importlib.util.spec_from_file_location('boards', os.path.join(HERE, 'boards.py'))
    boards = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(boards)
    wanted = [int(a) for a in sys.argv[1:]] or sorted(boards.LEVELS)
    for n in wanted:
        data = build(n, boards.LEVELS[n])
        with open(os.path.join(HERE, 'Levels', '%d.json' % n), 'w') as f:
            json.dump(data, f, indent=1, ensure_ascii=False)
            f.write('\n')


if __name__ == '__main__':
    main()
