#!/usr/bin/env python3
"""Checks that no module includes a module above it in the README's module map.

The rows of the "Module map" table in README.md are the layers, lowest first.
A row names one module, or several that are one unit (their sources include
each other). A file belongs to the module of its path under its library's
source folder (kz-engine/src, control-systems/src, desktop/src) or public
header folder (kz-engine/include/kz, control-systems/include/ctrl,
desktop/include/kestro): the header or source named after the module, or any
file in the folder of that name; a file named in a row's parentheses
(`record/process.cpp`) belongs to that row's module instead. A module's
private headers stand beside its sources and are included by their own name
from the same folder: an include with "../" fails. Every include of a library header
("kz/...", "ctrl/...", "kestro/...") is an edge from the including file's
module to the header's; an edge to a later row fails, as does a source file
of no module in the map.

Usage: check_layers.py [repository root]   (exit status 0, or 1 naming each fault)
"""

import os
import re
import sys

LIBRARIES = {"kz": "kz-engine", "ctrl": "control-systems", "kestro": "desktop"}
# Modules outside the libraries' source folders: the module name, and the
# folder and stem of its files.
EXTRA_ROOTS = {"kz-engine/tests/svg_support": ("kz-engine/tests", "svg_support")}

INCLUDE = re.compile(r'^\s*#\s*include\s*"((kz|ctrl|kestro)/[^"]+)"')
# A module's private headers stand beside its sources and are included by
# their own name; an include that climbs out of its folder reaches another's.
CLIMBING = re.compile(r'^\s*#\s*include\s*"([^"]*\.\./[^"]*)"')
CODE = re.compile(r"`([^`]+)`")
PARENS = re.compile(r"\(([^)]*)\)")
SOURCE_SUFFIXES = (".h", ".cpp")


def read_map(readme):
    """The rows of the module map: a list of (modules, explicit files) per row.

    The modules of a row are the names in backticks of its first cell; names
    in parentheses there are the module's folder or files (`figures.cpp`).
    """
    rows = []
    in_map = False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_map = line.strip() == "## Module map"
                continue
            if not in_map or not line.startswith("|"):
                continue
            first = line.split("|")[1].strip()
            if first in ("module", "") or set(first) <= set("-: "):
                continue
            inside = " ".join(PARENS.findall(first))
            modules = CODE.findall(PARENS.sub("", first))
            files = [name for name in CODE.findall(inside) if name.endswith(SOURCE_SUFFIXES)]
            if modules:
                rows.append((modules, files))
    return rows


def module_of(library, relative, explicit):
    """The module of a file at `relative` (with "/" separators) under the library's source folder."""
    key = f"{library}/{relative}"
    if key in explicit:
        return explicit[key]
    first = relative.split("/")[0]
    if "/" not in relative:
        first = os.path.splitext(first)[0]
    return f"{library}/{first}"


def walk_library(root, base, library, explicit, sources):
    """Adds (path relative to root, module) for every source and header under `base`."""
    for directory, _, names in os.walk(base):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, base).replace(os.sep, "/")
            sources.append((os.path.relpath(path, root), module_of(library, relative, explicit)))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    rows = read_map(os.path.join(root, "README.md"))
    if not rows:
        print("check_layers: README.md has no module map table", file=sys.stderr)
        return 1
    rank = {}
    explicit = {}
    for index, (modules, files) in enumerate(rows):
        for module in modules:
            rank[module] = index
        library = modules[0].split("/")[0]
        for name in files:
            explicit[f"{library}/{name}"] = modules[0]

    faults = []
    sources = []  # (path relative to root, module)
    for library, folder in LIBRARIES.items():
        for base in (os.path.join(root, folder, "src"), os.path.join(root, folder, "include", library)):
            walk_library(root, base, library, explicit, sources)
    for module, (folder, stem) in EXTRA_ROOTS.items():
        for suffix in SOURCE_SUFFIXES:
            path = os.path.join(root, folder, stem + suffix)
            if os.path.exists(path):
                sources.append((os.path.relpath(path, root), module))

    for path, module in sorted(sources):
        if module not in rank:
            faults.append(f"{path}: belongs to the module {module}, which the README's module map does not list")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                climbing = CLIMBING.match(line)
                if climbing:
                    faults.append(f'{path}:{number}: #include "{climbing.group(1)}" reaches a header outside '
                                  "its folder: include another module's public header by its library name")
                    continue
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                prefix, _, rest = included.partition("/")
                target = module_of(prefix, rest, explicit)
                if target == module:
                    continue
                if target not in rank:
                    faults.append(f'{path}:{number}: #include "{included}" names the module {target}, '
                                  "which the README's module map does not list")
                elif rank[target] > rank[module]:
                    faults.append(f'{path}:{number}: #include "{included}" points up the module map: '
                                  f"{module} includes {target}, which is listed after it")

    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the README's module order", file=sys.stderr)
        return 1
    print(f"check_layers: {len(sources)} files of {len(rank)} modules include only modules listed before them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
