#!/usr/bin/env python3
"""The size check passes on the sources and fails on a file planted one line over."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_sizes.py")
SOURCES = os.path.normpath(os.path.join(HERE, "..", ".."))

found = importlib.util.spec_from_file_location("check_sizes", SCRIPT)
sizes = importlib.util.module_from_spec(found)
found.loader.exec_module(sizes)


def tree(files):
    root = tempfile.mkdtemp(prefix="sizes-")
    for path, count in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write("//\n" * count)
    return root


class Sizes(unittest.TestCase):
    def test_the_sources_hold_their_size(self):
        result = subprocess.run([sys.executable, SCRIPT, SOURCES], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_limit_and_its_exceptions(self):
        limit = sizes.LIMIT
        root = tree({
            "app/print/long.cpp": limit + 1,  # a last line without a newline counts too
            "platform/long.h": limit + 1,
            "app/inspect/full.cpp": limit,
            "app/fontfile/table.inc": limit + 400,
            "app/fontfile/short.inc": 10,
            "tests/long.cpp": limit * 2,
            "app/print/notes.txt": limit * 2,
        })
        with open(os.path.join(root, "app/print/long.cpp"), "a", encoding="utf-8") as out:
            out.write("int last;")
        problems = "\n".join(sizes.check(root, exceptions={
            "app/fontfile/table.inc": "generated", "app/fontfile/short.inc": "generated",
            "app/fontfile/gone.inc": "generated"}))
        self.assertIn("app/print/long.cpp: 1502 lines", problems)
        self.assertIn("platform/long.h:", problems)
        for passes in ("app/inspect/full.cpp", "app/fontfile/table.inc:", "tests/", "notes.txt"):
            self.assertNotIn(passes, problems)
        # listed exceptions that no longer need it leave the list
        self.assertIn("app/fontfile/short.inc is no longer over", problems)
        self.assertIn("app/fontfile/gone.inc is gone", problems)


if __name__ == "__main__":
    unittest.main()
