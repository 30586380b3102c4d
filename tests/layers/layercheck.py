#!/usr/bin/env python3
"""Checks that includes run down the layers, never up.

Reads every .cpp and .h of the libraries and programs under the given source
root and fails (exit 1, one line per fault) when a quoted include reaches a
header of a library in a higher layer, or of a library beside it in the same
layer that it is not built on. A library is known by its folder's name, wherever
the folder sits (platform/appkit and appkit/ are the same layer). Includes that
name no header of the tree (generated headers, Qt's) are not judged.

Usage: layercheck.py <source-root>
"""
import os
import re
import sys

# Lowest first. Libraries in one layer may not include each other, except
# where SIDEWAYS says one is built on the other.
LAYERS = [
    ["runtime"],
    ["report", "kits"],
    ["framework"],
    ["dictionary"],
    ["querykit", "reportkit", "pvbase"],
    ["pvarch", "pvdest", "pvprint", "pvmain"],
    ["appkit"],
    ["varmain", "portdesk"],
]
# Within a layer: library -> the libraries of that layer it may include.
SIDEWAYS = {
    "pvdest": {"pvarch"},
    "pvprint": {"pvarch", "pvdest"},
    "pvmain": {"pvarch", "pvdest", "pvprint"},
}
# A program is one library made of its folders; the folder names inside a
# program are its parts, not libraries of their own.
PROGRAMS = {"varmain", "portdesk"}
SKIPPED = {"tests", "bench", "fuzz", "cmake", "scripts", ".git"}

RANK = {lib: n for n, layer in enumerate(LAYERS) for lib in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def library_of(rel):
    """The library a tree-relative path belongs to, or None."""
    parts = rel.split("/")[:-1]
    if parts and parts[0] in PROGRAMS:
        return parts[0]
    for part in reversed(parts):
        if part in RANK:
            return part
    return None


def main(root):
    root = os.path.abspath(root)
    headers = {}   # tree-relative path of every header of a library
    sources = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames
                       if not (rel_dir == "." and (d in SKIPPED or d.startswith("build")))]
        for f in filenames:
            if not f.endswith((".h", ".cpp")):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, f))
            lib = library_of(rel)
            if lib is None:
                continue
            sources.append((rel, lib))
            if f.endswith(".h"):
                headers[rel] = lib

    def resolve(including, name):
        here = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if here in headers:
            return here
        found = [h for h in headers if h == name or h.endswith("/" + name)]
        return found[0] if len(found) == 1 else None

    faults = []
    for rel, lib in sources:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(rel, m.group(1))
                if target is None:
                    continue
                to = headers[target]
                if to == lib:
                    continue
                if RANK[to] > RANK[lib]:
                    why = "a higher layer"
                elif RANK[to] == RANK[lib] and to not in SIDEWAYS.get(lib, set()):
                    why = "a library beside it"
                else:
                    continue
                faults.append(f"{rel}:{number}: {lib} includes {target} ({to}, {why})")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files of {len(RANK)} libraries read; {len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
