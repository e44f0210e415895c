#!/usr/bin/env python3
"""The signal check passes on the sources and fails on the faults planted in a small tree."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_signals.py")
SOURCES = os.path.normpath(os.path.join(HERE, "..", ".."))

found = importlib.util.spec_from_file_location("check_signals", SCRIPT)
signals = importlib.util.module_from_spec(found)
found.loader.exec_module(signals)


def tree(files):
    root = tempfile.mkdtemp(prefix="signals-")
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return root


HEADER = """#pragma once
class Worker : public QObject
{
    Q_OBJECT
public:
    void run();

signals:
    // A result nobody hears.
    void finished(int count);
    void progress(int done,
                  int total);
    void listed();
    // Unconnected: for tests, which count the steps.
    void stepped();
    // Unconnected:
    void unexplained();
    // Unconnected: said to be for tests.
    void heard();

public slots:
    void notASignal();
};

class Export : public Worker
{
    Q_OBJECT
signals:
    void exportRequested(const QString &path);
};
"""

SOURCE = """#include "worker.h"
// connect(&w, &Worker::finished, ...) in a comment is no listener.
void wire(Worker *w, Export *e, QObject *o)
{
    QObject::connect(e, &Export::progress, o, [] {});
    for (auto s : {&Worker::listed, &Worker::heard})
        QObject::connect(w, s, o, [] {});
    // As the receiving slot, a signal is not heard.
    QObject::connect(w, &Worker::run, e, &Export::exportRequested);
    if (w->isSignalConnected(QMetaMethod::fromSignal(&Worker::finished)))
        emit w->finished(1);
}
"""


class Signals(unittest.TestCase):
    def test_the_sources_connect_every_signal_or_say_why(self):
        result = subprocess.run([sys.executable, SCRIPT, SOURCES], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_listeners_marks_and_their_reasons(self):
        root = tree({"app/work/worker.h": HEADER, "app/work/worker.cpp": SOURCE,
                     "tests/work/worker_test.cpp": "QSignalSpy spy(&w, &Worker::finished);\n"})
        problems, count = signals.check(root)
        self.assertEqual(count, 7)
        names = sorted(problem.split(": ")[1].split(" ")[0] for problem in problems)
        # finished: only asked whether someone listens, and heard by a test;
        # exportRequested: only ever a receiving slot; unexplained: a mark without a reason;
        # heard: marked, yet the product connects it. progress is heard through the derived
        # class, listed through a list of signals, stepped says why not.
        self.assertEqual(names, ["Export::exportRequested", "Worker::finished", "Worker::heard",
                                 "Worker::unexplained"], problems)
        self.assertTrue(any("without a reason" in p and "unexplained" in p for p in problems))
        self.assertTrue(any("remove the mark" in p and "heard" in p for p in problems))

    def test_a_signal_text_counts_as_a_listener(self):
        root = tree({"platform/bus.h": "class Bus : public QObject\n{\n    Q_OBJECT\nsignals:\n    void changed();\n};\n",
                     "platform/bus.cpp": "void f(Bus *b, QObject *o) { QObject::connect(b, SIGNAL(changed()), o, SLOT(x())); }\n"})
        self.assertEqual(signals.check(root), ([], 1))


if __name__ == "__main__":
    unittest.main()
