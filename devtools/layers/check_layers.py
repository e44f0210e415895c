#!/usr/bin/env python3
"""Fails when a file of app/ or platform/ includes a header of a subsystem above its own.

The floors, from the ground up, are written once, here. The models (typarium_core) stand below
every window (typarium_widgets, the widgets/ folders), as the targets do: a subsystem's models
may include the models of its own floor and those below; its windows may include any model and
the windows of their own floor and those below. The few includes that reach up where the
design lets a lower subsystem call a higher one directly are listed in ALLOWED with the reason.
The shell composes the application: nothing but the shell and app/main.cpp includes it, not
even a window its models, and no exception can be listed for it.

    check_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

# Bottom to top. A path prefix below app/ (or "platform") names each subsystem.
FLOORS = [
    "platform",
    "fontfile",
    "additions",
    "server/shared",
    "library",
    "server/connection",
    "sets",
    "activation",
    "store",
    "server/session",
    "server/admin",
    "print",
    "maintenance",
    "inspect",
    "documents",
    "browser",
    "webpreview",
    "pluginstall",
    "shell",
]

# (subsystem of the including file, included header): why it may reach up.
ALLOWED = {
    ("server/session", "server/admin/vllicenseinfo.h"): "the session keeps the licence fields of the last option set it was given",
}

TOP = "shell"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def subsystem(path):
    """(floor index, is a window, name) of a path below app/ or of platform/, or None."""
    parts = path.split("/")
    if parts[0] == "platform":
        rest = "platform"
    elif parts[0] == "app" and len(parts) > 2:
        rest = "/".join(parts[1:])
    else:
        return None
    best = None
    for index, floor in enumerate(FLOORS):
        if rest == floor or rest.startswith(floor + "/"):
            if best is None or len(floor) > len(FLOORS[best]):
                best = index
    if best is None:
        return (None, False, rest.split("/")[0])
    inside = rest[len(FLOORS[best]) + 1:]
    window = inside.startswith("widgets/")
    return (best, window, FLOORS[best] + ("/widgets" if window else ""))


def check(root):
    problems = []
    used = set()
    for top in ("app", "platform"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                own = subsystem(path)
                if own is None:
                    continue  # app/main.cpp composes everything
                if own[0] is None:
                    problems.append(f"{path}: its folder is on no floor; add it to FLOORS in {__file__}")
                    continue
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        header = match.group(1)
                        target = subsystem(header if header.startswith("platform/") else "app/" + header)
                        if target is None or target[0] is None:
                            continue
                        if FLOORS[target[0]] == TOP and FLOORS[own[0]] != TOP:
                            problems.append(f"{path}:{number}: {own[2]} includes {header}; only the "
                                            f"{TOP} and app/main.cpp, which compose the application, include it")
                            continue
                        if own[1] and not target[1]:
                            continue  # a window over any model
                        up = target[0] > own[0] or (target[1] and not own[1])
                        if up and (own[2], header) in ALLOWED:
                            used.add((own[2], header))
                        elif up:
                            problems.append(f"{path}:{number}: {own[2]} includes {header} of {target[2]}, a floor above")
    # An exception nobody needs any more leaves the list, so that it stays the true list.
    if os.path.realpath(os.path.join(root, "devtools", "layers")) == os.path.dirname(os.path.realpath(__file__)):
        for stale in sorted(set(ALLOWED) - used):
            problems.append(f"{stale[0]} no longer includes {stale[1]}: remove it from ALLOWED")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} includes reach up; move the piece down, or go through a notice or an interface the lower subsystem owns.")
        return 1
    print("layering: every include stays on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
