#!/usr/bin/env python3
"""Fails when a source file of app/ or platform/ is longer than a reader can hold.

A file over LIMIT lines is split where its sections already part (one file per tab, per
module, per mode); only generated tables, which nobody reads line by line, are listed in
EXCEPTIONS.

    check_sizes.py [SOURCE_ROOT]
"""
import os
import sys

LIMIT = 1500

# path: why it may be longer
EXCEPTIONS = {
    "app/fontfile/glyphlist.inc": "a generated table of glyph names",
}

SUFFIXES = (".h", ".cpp", ".inc", ".c")


def check(root, limit=LIMIT, exceptions=None):
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    problems = []
    for top in ("app", "platform"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, "rb") as source:
                    count = sum(1 for _ in source)
                if count > limit and path not in exceptions:
                    problems.append(f"{path}: {count} lines, over {limit}; split it where its sections part")
                elif count <= limit and path in exceptions:
                    problems.append(f"{path} is no longer over {limit} lines: remove it from the exceptions")
    # An exception whose file is gone leaves the list too, so that it stays the true list.
    for path in sorted(exceptions):
        if not os.path.exists(os.path.join(root, path)):
            problems.append(f"{path} is gone: remove it from the exceptions")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"sizes: every source file of app/ and platform/ holds at most {LIMIT} lines, but the listed tables")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
