#!/usr/bin/env python3
"""Checks that every #include "..." in the engine points to its own layer or
one below it, as the layer file (src/LAYERS) orders them.

Usage: python3 scripts/check_layers.py [--root DIR] [--layers FILE] [--graph]

Each include is resolved as the compiler would look for it: beside the
including file first, then under src/. An include whose first folder is a
folder (or file) of src/ is taken as src/ even when the file does not exist
(a header generated into the build tree still belongs to its folder). Any
other include (system and Debian libraries, the JavaScript engine's own
include roots) is outside the check.

Exit status: 0 when no file includes a layer above its own, 1 when some do
(each printed as file:line), 2 when the layer file is malformed or a scanned
file belongs to no layer. --graph prints the folder-to-folder includes
instead, with the layers of both ends, to help placing a new folder.
"""

import argparse
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".inc", ".def")


class LayerFile:
    def __init__(self, path):
        self.path = path
        self.layers = []  # [(name, [pattern, ...])], lowest first
        self.allowed = {}  # (file, included) -> reason
        self.errors = []
        self._read()

    def _read(self):
        with open(self.path, encoding="utf-8") as handle:
            for number, raw in enumerate(handle, 1):
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                where = f"{self.path}:{number}"
                if line.startswith("allow "):
                    # allow FILE -> INCLUDED : reason
                    body = line[len("allow "):]
                    pair, _, reason = body.partition(":")
                    source, arrow, target = pair.partition("->")
                    if not arrow or not source.strip() or not target.strip():
                        self.errors.append(f"{where}: expected 'allow FILE -> INCLUDED : reason'")
                    elif not reason.strip():
                        self.errors.append(f"{where}: the exception has no reason")
                    else:
                        self.allowed[(source.strip(), target.strip())] = reason.strip()
                    continue
                name, colon, patterns = line.partition(":")
                if not colon or not name.strip() or not patterns.split():
                    self.errors.append(f"{where}: expected 'LAYER: PATH ...'")
                    continue
                if any(existing == name.strip() for existing, _ in self.layers):
                    self.errors.append(f"{where}: layer {name.strip()} named twice")
                    continue
                self.layers.append((name.strip(), patterns.split()))
        if not self.layers:
            self.errors.append(f"{self.path}: no layers")

    def layer_of(self, path):
        """The index of the layer whose most specific pattern holds path, or None."""
        parts = path.split("/")
        best = None
        for index, (_, patterns) in enumerate(self.layers):
            for pattern in patterns:
                pattern_parts = pattern.strip("/").split("/")
                if len(pattern_parts) > len(parts):
                    continue
                if all(fnmatch.fnmatchcase(part, want) for part, want in zip(parts, pattern_parts)):
                    literal = sum(1 for want in pattern_parts if not any(c in want for c in "*?["))
                    rank = (len(pattern_parts), literal)
                    if best is None or rank > best[0]:
                        best = (rank, index)
        return None if best is None else best[1]

    def roots(self, root):
        """The existing folders and files that the layers name (globs expanded)."""
        found = []
        for _, patterns in self.layers:
            for pattern in patterns:
                parts = pattern.strip("/").split("/")
                candidates = [""]
                for part in parts:
                    next_candidates = []
                    for base in candidates:
                        folder = os.path.join(root, base) if base else root
                        if not os.path.isdir(folder):
                            continue
                        for entry in sorted(os.listdir(folder)):
                            if fnmatch.fnmatchcase(entry, part):
                                next_candidates.append(f"{base}/{entry}" if base else entry)
                    candidates = next_candidates
                found.extend(c for c in candidates if os.path.exists(os.path.join(root, c)))
        return sorted(set(found))


def source_files(root, roots):
    seen = set()
    for start in roots:
        full = os.path.join(root, start)
        if os.path.isfile(full):
            if start.endswith(SOURCE_SUFFIXES):
                seen.add(start)
            continue
        for folder, dirs, files in os.walk(full):
            dirs.sort()
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    seen.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(seen)


def resolve(root, source, included):
    """The repository path an include names, or None when it is outside src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside
    first = included.split("/", 1)[0]
    if first in ("", ".", "..") or not os.path.exists(os.path.join(root, "src", first)):
        return None
    return os.path.normpath(os.path.join("src", included)).replace(os.sep, "/")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--layers", help="the layer file (default: ROOT/src/LAYERS)")
    parser.add_argument("--graph", action="store_true", help="print folder-to-folder includes")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    layers = LayerFile(args.layers or os.path.join(root, "src", "LAYERS"))
    if layers.errors:
        for error in layers.errors:
            print(error)
        return 2

    names = [name for name, _ in layers.layers]
    problems = []
    upward = []
    used_exceptions = set()
    edges = {}
    for source in source_files(root, layers.roots(root)):
        source_layer = layers.layer_of(source)
        if source_layer is None:
            problems.append(f"{source}: in no layer of {os.path.relpath(layers.path, root)}")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, source, match.group(1))
                if target is None:
                    continue
                target_layer = layers.layer_of(target)
                if target_layer is None:
                    problems.append(f"{source}:{number}: includes {target}, which is in no layer")
                    continue
                key = (os.path.dirname(source), os.path.dirname(target))
                edges.setdefault(key, (source_layer, target_layer, f"{source}:{number}"))
                if target_layer <= source_layer:
                    continue
                if (source, target) in layers.allowed:
                    used_exceptions.add((source, target))
                    continue
                upward.append(f"{source}:{number}: includes {target} "
                              f"(layer {names[target_layer]} is above {names[source_layer]})")

    if args.graph:
        for (source, target), (low, high, example) in sorted(edges.items()):
            if source != target:
                print(f"{source} ({names[low]}) -> {target} ({names[high]})  e.g. {example}")
        return 0

    for source, target in sorted(set(layers.allowed) - used_exceptions):
        problems.append(f"{layers.path}: exception {source} -> {target} is no longer needed")
    for line in problems + upward:
        print(line)
    if problems:
        return 2
    if upward:
        print(f"{len(upward)} include(s) point to a layer above their own; layers, lowest first: "
              + ", ".join(names))
        return 1
    print("layers: no upward include (" + ", ".join(names) + ")")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
