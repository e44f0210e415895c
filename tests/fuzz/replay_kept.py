#!/usr/bin/python3
"""Runs every fuzz target of a clang fuzz build once over the inputs kept for it.

  replay_kept.py <fuzz build folder> [jobs]

Each fuzz_<name> runs, under AddressSanitizer and UndefinedBehaviorSanitizer, every file of
tests/fixtures/fuzz/<name>/; a target without kept inputs, or a folder of kept inputs without
its target, is an error too. Ends with status 1 and the output of what failed, else 0.
"""
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
KEPT = os.path.normpath(os.path.join(HERE, "..", "fixtures", "fuzz"))
# Read by their own tests through the entries that met them, not by one target.
NOT_TARGETS = {"findings"}


def targets(build):
    found = {}
    for folder in (os.path.join(build, "tests", "fuzz"), os.path.join(build, "tests", "fuzz", "mtx")):
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            if name.startswith("fuzz_") and os.path.isfile(path) and os.access(path, os.X_OK):
                found[name[len("fuzz_"):]] = path
    return found


def replay(name, program):
    folder = os.path.join(KEPT, name)
    inputs = sorted(os.path.join(folder, f) for f in os.listdir(folder)) if os.path.isdir(folder) else []
    if not inputs:
        return name, False, "no kept inputs in %s" % folder, 0.0
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                       UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    started = time.monotonic()
    # A home of its own: the Qt targets write their settings there.
    with tempfile.TemporaryDirectory(prefix="replay-%s-" % name) as home:
        environment["HOME"] = home
        run = subprocess.run([program, "-timeout=120", "-rss_limit_mb=4096"] + inputs, cwd=home,
                             env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL)
    output = run.stdout.decode("utf-8", "replace")
    return name, run.returncode == 0, output[-6000:], time.monotonic() - started


def main():
    # Absolute: each target runs from a home folder of its own.
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    found = targets(build)
    problems = []
    if not found:
        problems.append("no fuzz targets in %s" % build)
    for folder in sorted(os.listdir(KEPT)):
        if folder not in NOT_TARGETS and folder not in found:
            problems.append("kept inputs without a target: %s" % folder)
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for name, ok, output, seconds in pool.map(lambda item: replay(*item), sorted(found.items())):
            print("replay %-16s %s (%.1f s)" % (name, "ok" if ok else "FAILED", seconds), flush=True)
            if not ok:
                problems.append("fuzz_%s:\n%s" % (name, output))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
