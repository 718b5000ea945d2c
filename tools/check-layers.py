#!/usr/bin/env python3
"""Checks that includes run one way through the code's layers.

    python3 tools/check-layers.py              # fails naming file, line and rule
    python3 tools/check-layers.py --picture    # the folders and what they include
    python3 tools/check-layers.py --doc docs/architecture.md
                                               # also: the page's picture names
                                               # the same dependencies

Bottom to top (docs/architecture.md):

    platform/core <- platform/animation <- platform/scene
      <- platform/physics, platform/assets, platform/audio (side by side)
      <- platform/render <- characters <- levels <- app

A file may include headers of its own folder and of folders before it, never
of a folder after it or beside it. Inside levels/, each kind of level
(levels/tap, levels/action, ...) sees only its own folder; the files at the
top of levels/ (the game's registry of types) see all of them. Libraries are
held to their layer too: only platform/physics/ sees Bullet; only
platform/render/ and app/ see SDL, GL, EGL, Dear ImGui and the image codecs.

Every `#include "..."` of platform/, characters/, levels/ and app/ is read,
in .h and .cpp files alike, and must name its header from the project's root.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))  # --root changes it

# Rank of each layer; equal ranks sit side by side and may not include each
# other. Folders are matched longest first.
LAYERS = [
    ("platform/core", 0),
    ("platform/animation", 1),
    ("platform/scene", 2),
    ("platform/physics", 3),
    ("platform/assets", 3),
    ("platform/audio", 3),
    ("platform/render", 4),
    ("characters", 5),
    ("levels/*", 6),  # each kind of level, side by side
    ("levels", 7),    # the registry of every behaviour type
    ("app", 8),
]
SCANNED = ["platform", "characters", "levels", "app"]
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")

# Outside libraries and the only layers that may see them.
LIBRARIES = [
    ("Bullet", re.compile(r"^(bt[A-Z]\w*\.h|Bullet\w*/|LinearMath/)"), {"platform/physics"}),
    ("SDL", re.compile(r"^SDL"), {"platform/render", "app"}),
    ("GL", re.compile(r"^(GLES\d*|GL|EGL|KHR)/"), {"platform/render", "app"}),
    ("Dear ImGui", re.compile(r"^(imgui\w*\.h|backends/imgui)"), {"platform/render", "app"}),
    ("the image codecs", re.compile(r"^stb_"), {"platform/render", "app"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
BEGIN, END = "<!-- layers:begin -->", "<!-- layers:end -->"


def unit_of(path):
    """The layer unit a path (relative to the root, with /) belongs to."""
    parts = path.split("/")
    if parts[0] == "levels":
        return "/".join(parts[:2]) if len(parts) > 2 else "levels"
    if parts[0] == "platform":
        return "/".join(parts[:2]) if len(parts) > 2 else "platform"
    return parts[0] if len(parts) > 1 else None


def rank_of(unit):
    if unit is None:
        return None
    for name, rank in LAYERS:
        if name == unit:
            return rank
        if name.endswith("/*") and unit.startswith(name[:-1]):
            return rank
    return None


def sources():
    for top in SCANNED:
        base = os.path.join(ROOT, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, f), ROOT).replace(os.sep, "/")


def check():
    """Every broken rule as (file, line, message), and the includes between units."""
    problems = []
    edges = {}  # (from unit, to unit) -> count
    for path in sources():
        unit = unit_of(path)
        rank = rank_of(unit)
        if rank is None:
            problems.append((path, 1, f"{os.path.dirname(path)}/ is no layer this checker knows: "
                                      "put the file in a layer's folder, or add the folder to "
                                      "LAYERS in tools/check-layers.py and to docs/architecture.md"))
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, text in enumerate(lines, 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            kind, target = m.group(1), m.group(2)
            if kind == "<" and target.split("/")[0] not in SCANNED:
                for lib, pattern, allowed in LIBRARIES:
                    if pattern.match(target) and unit not in allowed:
                        problems.append((path, number, f"includes <{target}>: only "
                                         f"{' and '.join(sorted(u + '/' for u in allowed))} see {lib}"))
                continue
            target_unit = unit_of(target)
            target_rank = rank_of(target_unit)
            if target_rank is None or not os.path.isfile(os.path.join(ROOT, target)):
                problems.append((path, number, f'includes "{target}": name a header of the project '
                                               "by its path from the root"))
                continue
            if target_unit != unit:
                edges[(unit, target_unit)] = edges.get((unit, target_unit), 0) + 1
            if target_unit == unit or target_rank < rank:
                continue
            if target_rank == rank:
                rule = f"{target_unit}/ sits beside {unit}/, and neither may include the other"
            else:
                rule = f"{target_unit}/ comes after {unit}/, and includes run bottom to top"
            problems.append((path, number, f'includes "{target}": {rule}'))
    return problems, edges


def picture(edges):
    """One line a unit, top layer first: the units it includes, most used first."""
    units = set()
    for path in sources():
        u = unit_of(path)
        if rank_of(u) is not None:
            units.add(u)
    order = sorted(units, key=lambda u: (-rank_of(u), u))
    width = max(len(u) for u in order) + 1
    lines = []
    for u in order:
        out = sorted(((t, n) for (f, t), n in edges.items() if f == u), key=lambda x: (-x[1], x[0]))
        used = ", ".join(f"{t}/ {n}" for t, n in out) if out else "(nothing)"
        lines.append(f"{(u + '/').ljust(width)} -> {used}")
    return lines


def doc_edges(doc):
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        return None
    block = text.split(BEGIN, 1)[1].split(END, 1)[0]
    edges = set()
    for line in block.splitlines():
        if "->" not in line:
            continue
        left, right = line.split("->", 1)
        source = left.strip().strip("`").rstrip("/")
        for item in right.split(","):
            item = item.strip().strip("`")
            if not item or item.startswith("("):
                continue
            edges.add((source, item.split()[0].rstrip("/")))
    return edges


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--picture", action="store_true", help="print the folders and their includes")
    ap.add_argument("--root", help="check another tree (the checker's own test uses one)")
    ap.add_argument("--doc", help="a page whose picture (between the layers markers) must name "
                                  "the same dependencies as the code")
    args = ap.parse_args()
    if args.root:
        global ROOT
        ROOT = os.path.abspath(args.root)
    problems, edges = check()
    if args.picture:
        print("\n".join(picture(edges)))
    for path, line, message in problems:
        print(f"{path}:{line}: {message}", file=sys.stderr)
    failed = bool(problems)
    if args.doc:
        shown = doc_edges(args.doc)
        if shown is None:
            print(f"{args.doc}: no picture between {BEGIN} and {END}", file=sys.stderr)
            failed = True
        else:
            real = set(edges)
            for f, t in sorted(real - shown):
                print(f"{args.doc}: the picture leaves out {f}/ -> {t}/ "
                      "(python3 tools/check-layers.py --picture draws it)", file=sys.stderr)
            for f, t in sorted(shown - real):
                print(f"{args.doc}: the picture shows {f}/ -> {t}/, which no include makes",
                      file=sys.stderr)
            failed = failed or real != shown
    if failed:
        return 1
    if not args.picture:
        print(f"layers: includes run one way ({sum(edges.values())} between folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
