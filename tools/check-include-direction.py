#!/usr/bin/env python3
"""Fails when a source of the native host includes against the direction of its layers.

The host's folders form layers; a file may include files of its own folder and of the layers
below it, never of a layer above it or of another folder on its own layer:

    shell (and main.cpp) -> dispatch -> commands -> bridge -> store -> net, records, platform,
    embedded -> runtime, util -> json (common/json)

Window-toolkit headers (GTK, GDK, WebKitGTK) are allowed in shell/ alone, so that everything
else links into the core library without them. Unit tests (*_test.cpp) and the test support in
tests/ may reach any layer, as their work is to drive the whole. Run with the host's source
folder as the only argument; prints every offending line and exits 1 when there is one.
"""
import pathlib
import re
import sys

LAYERS = {
    "shell": 7,
    "dispatch": 6,
    "commands": 5,
    "bridge": 4,
    "store": 3,
    "net": 2,
    "records": 2,
    "platform": 2,
    "embedded": 2,
    "runtime": 1,
    "util": 1,
    "json": 0,
}
# Folders of the host that are not layers: test support.
NOT_LAYERS = {"tests"}
WINDOW_TOOLKIT = re.compile(r"#\s*include\s*<(gtk|gdk|webkit|adwaita)[/.]")
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^"/]+)/')


def main() -> int:
    source_root = pathlib.Path(sys.argv[1])
    faults = []
    for folder in sorted(p.name for p in source_root.iterdir() if p.is_dir()):
        if folder not in LAYERS and folder not in NOT_LAYERS:
            faults.append(f"{folder}/: a folder of no layer; add it to {pathlib.Path(__file__).name}")
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".inc") or path.name.endswith("_test.cpp"):
            continue
        relative = path.relative_to(source_root)
        folder = relative.parts[0] if len(relative.parts) > 1 else "shell"  # main.cpp
        if folder in NOT_LAYERS:
            continue
        rank = LAYERS.get(folder)
        if rank is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if folder != "shell" and WINDOW_TOOLKIT.match(line):
                faults.append(f"{relative}:{number}: window-toolkit header outside shell/: {line.strip()}")
                continue
            match = PROJECT_INCLUDE.match(line)
            if not match or match.group(1) == folder:
                continue
            target = match.group(1)
            target_rank = LAYERS.get(target)
            if target_rank is None:
                continue
            if target_rank >= rank:
                faults.append(f"{relative}:{number}: {folder}/ may not include {target}/: {line.strip()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
