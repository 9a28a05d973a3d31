#!/usr/bin/env python3
"""Copies the staged boards into an assets folder as levels 41-60 and writes their texts."""
import json, os, sys, importlib.util
HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('texts', os.path.join(HERE, 'texts.py'))
texts = importlib.util.module_from_spec(spec); spec.loader.exec_module(texts)
assets = sys.argv[1]


def lower_first(t):
    return t[0].lower() + t[1:]


def write_json(path, data, indent):
    with open(path, 'w') as f:
        json.dump(data, f, indent=indent, ensure_ascii=False)
        f.write('\n')


for n, (board, *_rest) in sorted(texts.ORDER.items()):
    level = json.load(open(os.path.join(HERE, 'Levels', '%d.json' % board)))
    level['levelNumber'] = n
    level['rateUs'] = n % 5 == 0
    write_json(os.path.join(assets, 'Levels', '%d.json' % n), level, 1)
    hints = json.load(open(os.path.join(HERE, 'Hints', '%d.json' % board)))
    write_json(os.path.join(assets, 'Hints', '%d.json' % n), hints, 1)

for lang, col in (('English', 1), ('Turkish', 3)):
    path = os.path.join(assets, 'Languages', lang + '.json')
    raw = open(path).read()
    indent = len(raw.split('\n')[1]) - len(raw.split('\n')[1].lstrip(' '))
    d = json.loads(raw)
    for key in ('introduction', 'watchVideo', 'videoDescription'):
        assert len(d[key]) >= 40, (lang, key, len(d[key]))
        del d[key][40:]
    for n, row in sorted(texts.ORDER.items()):
        intro, title = row[col], row[col + 1]
        d['introduction'].append(intro)
        if lang == 'English':
            d['watchVideo'].append('Watch: ' + title)
            d['videoDescription'].append('A short clip that shows ' + lower_first(title) + ' in play.')
        else:
            d['watchVideo'].append('İzle: ' + title)
            d['videoDescription'].append('Oyunda ' + lower_first(title).replace('İ', 'i') + ' konusunu gösteren kısa bir video.')
    write_json(path, d, indent)
print('done')
