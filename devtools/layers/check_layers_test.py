#!/usr/bin/env python3
"""The layering check passes on the sources and fails on an include planted a floor up."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_layers.py")
SOURCES = os.path.normpath(os.path.join(HERE, "..", ".."))


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def tree(files):
    root = tempfile.mkdtemp(prefix="layers-")
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return root


class Layers(unittest.TestCase):
    def test_the_sources_keep_their_floors(self):
        result = run(SOURCES)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_includes_are_caught(self):
        cases = {
            # a model reaching a higher model, a window reaching a higher window, a model
            # reaching a window, the ground reaching the foundation utilities, and windows
            # reaching the shell that composes them; the library and the sets reach the
            # engine only through the interface the library owns
            "app/additions/x.cpp": '#include "shell/appcontroller.h"\n',
            "app/library/l.cpp": '#include "activation/fontcontroller.h"\n',
            "app/sets/s.cpp": '#include "activation/nimbrelcontroller.h"\n',
            "app/library/t.cpp": '#include "sets/specialset.h"\n',
            "app/sets/widgets/b.cpp": '#include "shell/preferencescontroller.h"\n',
            "app/webpreview/widgets/v.cpp": '#include "shell/widgets/mainwindowframe.h"\n',
            "app/inspect/widgets/y.cpp": '#include "browser/widgets/outlineviews.h"\n',
            "app/browser/z.cpp": '#include "browser/widgets/outlineviews.h"\n',
            "platform/w.cpp": '#include "additions/localization.h"\n',
        }
        for path, text in cases.items():
            with self.subTest(path=path):
                result = run(tree({path: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(path + ":1:", result.stdout)

    def test_downward_and_listed_includes_pass(self):
        result = run(tree({
            "app/shell/a.cpp": '#include "browser/librarycontroller.h"\n#include "platform/paths.h"\n',
            "app/sets/widgets/b.cpp": '#include "browser/librarycontroller.h"\n',
            "app/server/session/c.cpp": '#include "server/admin/vllicenseinfo.h"\n',
            "app/sets/e.cpp": '#include "library/engineaccess.h"\n',
        }))
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_shell_takes_no_exception(self):
        # Even a listed pair does not open the shell to a lower floor.
        import importlib.util
        found = importlib.util.spec_from_file_location("check_layers", SCRIPT)
        layers = importlib.util.module_from_spec(found)
        found.loader.exec_module(layers)
        layers.ALLOWED[("inspect/widgets", "shell/widgets/mainwindowframe.h")] = "planted"
        root = tree({"app/inspect/widgets/e.cpp": '#include "shell/widgets/mainwindowframe.h"\n'})
        self.assertIn("app/inspect/widgets/e.cpp:1:", "\n".join(layers.check(root)))

    def test_a_folder_on_no_floor_is_named(self):
        result = run(tree({"app/nowhere/d.cpp": "\n"}))
        self.assertEqual(result.returncode, 1)
        self.assertIn("no floor", result.stdout)


if __name__ == "__main__":
    unittest.main()
