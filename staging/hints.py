#!/usr/bin/env python3
"""Solves staged levels and writes their hint files: one shortest solution, as walked letters."""
import json, os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(HERE, '..', 'build', os.environ.get('QBUILD', 'test'))
OPP = {'U': 'D', 'D': 'U', 'L': 'R', 'R': 'L'}


def sim(level, moves):
    out = subprocess.run([os.path.join(BIN, 'quarro-sim'), '--level', level, '--moves', moves],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def walked(level, presses):
    letters = []
    for k, p in enumerate(presses):
        s = sim(level, presses[:k])
        ps = s['players']
        active = ps[0]
        if len(ps) > 1 and ps[0]['locked']:
            active = ps[1]
        letters.append(OPP[p] if active['mirror'] else p)
    return ''.join(letters)


def main():
    for n in [int(a) for a in sys.argv[1:]]:
        level = os.path.join(HERE, 'Levels', '%d.json' % n)
        out = subprocess.run([os.path.join(BIN, 'quarro-solve'), '--json', level],
                             capture_output=True, text=True).stdout
        r = json.loads(out)['levels'][0]
        if r['result'] != 'solvable':
            print(n, r['result'], r['states'])
            continue
        hint = walked(level, r['example'])
        with open(os.path.join(HERE, 'Hints', '%d.json' % n), 'w') as f:
            json.dump({'hints': [hint]}, f, indent=1)
            f.write('\n')
        print(n, 'shortest', r['shortest'], 'solutions', r['solutions'], 'states', r['states'],
              '%.3fs' % r['seconds'], 'presses', r['example'], 'hint', hint)


if __name__ == '__main__':
    main()
