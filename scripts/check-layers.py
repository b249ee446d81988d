#!/usr/bin/python3
"""Checks that every #include "..." in src/ follows the layer order.

The order is the first fenced block after the "Layer order" heading of
README.md: one line per layer, the top layer first. A folder of src/ may
include only folders on lines below its own; folders on one line never
include each other, and nothing outside src/app includes src/app.

Usage: scripts/check-layers.py [ROOT]   (ROOT: the repository, by default
the folder above this script). Exits 1 and lists every include that breaks
the order.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def read_order(readme):
    """The layers from README.md, top first: a list of sets of folder names."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    heading = next((i for i, l in enumerate(lines)
                    if l.startswith("#") and "Layer order" in l), None)
    if heading is None:
        raise SystemExit(f"{readme}: no \"Layer order\" heading")
    start = next((i for i in range(heading + 1, len(lines))
                  if lines[i].startswith("```")), None)
    if start is None:
        raise SystemExit(f"{readme}: no fenced block after the \"Layer order\" heading")
    layers = []
    for line in lines[start + 1:]:
        if line.startswith("```"):
            break
        names = line.split()
        if names:
            layers.append(set(names))
    if not layers:
        raise SystemExit(f"{readme}: the layer order block is empty")
    return layers


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    readme = os.path.join(root, "README.md")
    src = os.path.join(root, "src")
    layers = read_order(readme)
    # Rank 0 is the bottom layer.
    rank = {}
    for height, names in enumerate(reversed(layers)):
        for name in names:
            if name in rank:
                raise SystemExit(f"{readme}: {name} stands twice in the layer order")
            rank[name] = height

    faults = []
    checked = 0
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in rank:
            faults.append(f"src/{folder}/ is not in the layer order of README.md")
            continue
        for base, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        checked += 1
                        target = m.group(1)
                        where = f"{shown}:{number}: includes \"{target}\""
                        if "/" not in target:
                            faults.append(f"{where}: name the folder (\"{folder}/{target}\")")
                            continue
                        other = target.split("/", 1)[0]
                        if other == folder:
                            continue
                        if other == "app":
                            faults.append(f"{where}: only src/app/ may include src/app/")
                        elif other not in rank:
                            faults.append(f"{where}: {other}/ is not in the layer order")
                        elif rank[other] >= rank[folder]:
                            faults.append(f"{where}: {folder}/ may not include {other}/")

    if faults:
        print("The includes break the layer order of README.md:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print(f"Layer order holds: {checked} includes in src/ checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
