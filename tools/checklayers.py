#!/usr/bin/env python3
"""Holds every #include in the engine's sources to the layer graph.

The graph comes from the build (layers.txt, written by src/CMakeLists.txt):
each layer with the layers it links and its files. A file may include files
of its own layer and of every layer below it, directly or through others.
Every file in src/ must belong to exactly one layer, and a quoted include
must name a file of src/ (the engine never includes the game or a test).

  checklayers.py LAYERS_TXT SRC_DIR            check; exit 1 on a violation
  checklayers.py LAYERS_TXT SRC_DIR --plant FILE:HEADER
                                               the same with one more include
                                               in FILE, to show the check bites
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.cpp')


def read_layers(path):
    """{layer: (deps, files)} in declaration order."""
    layers = {}
    name = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            if not line.strip():
                continue
            if not line.startswith(' '):
                name, _, deps = line.partition(':')
                name = name.strip()
                layers[name] = (deps.split(), [])
            else:
                layers[name][1].extend(line.split())
    return layers


def below(layers):
    """{layer: every layer it may include, itself among them}."""
    reach = {}

    def walk(name, seen):
        if name in reach:
            return reach[name]
        if name in seen:
            raise SystemExit('layers: cycle through %s' % name)
        result = {name}
        for dep in layers[name][0]:
            if dep not in layers:
                raise SystemExit('layers: %s depends on unknown layer %s' % (name, dep))
            result |= walk(dep, seen | {name})
        reach[name] = result
        return result

    for name in layers:
        walk(name, set())
    return reach


def check(layers, src, plant=None):
    owner = {}
    problems = []
    for name, (_, files) in layers.items():
        for f in files:
            if f in owner:
                problems.append('%s: in layers %s and %s' % (f, owner[f], name))
            owner[f] = name
    reach = below(layers)

    for root, _, names in os.walk(src):
        for n in sorted(names):
            if not n.endswith(SOURCE_ENDINGS):
                continue
            rel = os.path.relpath(os.path.join(root, n), src).replace(os.sep, '/')
            if rel not in owner:
                problems.append('%s: in no layer (add it to src/CMakeLists.txt)' % rel)
                continue
            with open(os.path.join(root, n), encoding='utf-8') as f:
                lines = list(enumerate(f, 1))
            if plant and plant[0] == rel:
                lines.append((len(lines) + 1, '#include "%s"\n' % plant[1]))
            for number, line in lines:
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(src, rel, m.group(1))
                where = '%s:%d' % (rel, number)
                if target is None:
                    problems.append('%s: "%s" is not a file of the engine' % (where, m.group(1)))
                elif target not in owner:
                    problems.append('%s: "%s" is in no layer' % (where, target))
                elif owner[target] not in reach[owner[rel]]:
                    problems.append('%s: %s (%s) includes %s (%s), which is not below it'
                                    % (where, rel, owner[rel], target, owner[target]))
    return problems


def resolve(src, including, name):
    """The src/-relative path an include names, or None outside src/."""
    for base in ('', os.path.dirname(including)):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, '/')
        if not candidate.startswith('../') and os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != '--plant'):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    plant = tuple(argv[4].split(':', 1)) if len(argv) == 5 else None
    layers = read_layers(argv[1])
    problems = check(layers, argv[2], plant)
    for p in problems:
        print('layers: ' + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
