#!/usr/bin/env python3
"""Checks that the product's folders form one-way layers, and prints their include graph.

    scripts/check_layers.py            fail (status 1) on an include against the layer order or on
                                       a cycle between modules; silent and status 0 otherwise
    scripts/check_layers.py --graph    print which folder includes which (with the number of
                                       include lines) and the modules in cycles, if any
    scripts/check_layers.py --root DIR the same for another checkout (default: this one)

A folder may include itself and folders on a lower level, never one on its own level or above.
A module is a header with the source of the same name; the _win32 suffix is ignored, so a
portable header and its Windows implementation count as one module. Tests, benchmarks and fuzz
targets sit above every layer and are not checked. docs/ARCHITECTURE.md explains the order.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Lowest first. Folders on one level know nothing of each other.
LEVELS = [
    ["base", "textlib"],
    ["gfx", "input", "framelog"],
    ["pacing"],
    ["game", "hud"],
    ["recording"],
    ["app"],
]
LEVEL_OF = {folder: level for level, folders in enumerate(LEVELS) for folder in folders}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def module_of(path):
    """The module a file belongs to: folder/stem, with the _win32 suffix removed."""
    stem = os.path.splitext(path)[0]
    return stem[: -len("_win32")] if stem.endswith("_win32") else stem


def read_includes(root):
    """Yields (file, line number, included path) for every quoted include of the product."""
    for folder in LEVEL_OF:
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(root, path), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    # A bare name is a file of the including folder.
                    yield path, number, target if "/" in target else f"{folder}/{target}"


def strongly_connected(graph):
    """Tarjan's algorithm: the components with more than one node, each sorted."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(result)


def analyse(root):
    folder_edges = defaultdict(int)
    module_graph = defaultdict(set)
    violations = []
    for path, number, target in read_includes(root):
        source_folder, target_folder = path.split("/")[0], target.split("/")[0]
        if target_folder not in LEVEL_OF:
            violations.append(f"{path}:{number}: includes {target}, outside the product's folders")
            continue
        if source_folder != target_folder:
            folder_edges[(source_folder, target_folder)] += 1
            if LEVEL_OF[target_folder] >= LEVEL_OF[source_folder]:
                violations.append(f"{path}:{number}: {source_folder}/ may not include {target}")
        if module_of(path) != module_of(target):
            module_graph[module_of(path)].add(module_of(target))
    return folder_edges, strongly_connected(module_graph), violations


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", action="store_true", help="print the folder include graph")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()

    folder_edges, cycles, violations = analyse(args.root)
    if args.graph:
        for level, folders in enumerate(LEVELS):
            for folder in folders:
                targets = [(t, n) for (s, t), n in sorted(folder_edges.items()) if s == folder]
                shown = ", ".join(f"{t} ({n})" for t, n in targets) or "nothing"
                print(f"level {level}  {folder:8} -> {shown}")
        folder_cycles = strongly_connected({s: {t for (s2, t) in folder_edges if s2 == s}
                                            for (s, _) in folder_edges})
        for cycle in folder_cycles:
            print("folder cycle: " + " <-> ".join(cycle))
        for cycle in cycles:
            print("module cycle: " + " <-> ".join(cycle))
        print(f"{len(violations)} include(s) against the layer order")
        return 0

    for violation in violations:
        print(violation, file=sys.stderr)
    for cycle in cycles:
        print("modules include each other: " + " <-> ".join(cycle), file=sys.stderr)
    return 1 if violations or cycles else 0


if __name__ == "__main__":
    sys.exit(main())
