#!/usr/bin/python3
"""Checks that clang accepts the sources of a configured clang build where a lambda may
capture a structured binding: C++20 allows it, gcc accepts it, clang 14 refuses it.

  clang_check.py <clang build folder> [jobs]

A source is read with its own compile command and -fsyntax-only, over precompiled headers
made here from the build's own commands, when a lambda starts after a structured binding in
the block that holds the binding (in it, or in a header of the project it includes). A
source that passed is read again only when its command, or it or a header of the project it
includes, has changed since.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
BINDING = re.compile(r"\bauto\s*(?:const\s*)?&{0,2}\s*\[")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Comments, raw strings, strings and characters, whose brackets are no code.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"'
                      r"|'(?:\\.|[^'\\\n])*'", re.S)
# Words after which "[" opens a lambda rather than a subscript.
BEFORE_LAMBDA = re.compile(r"\b(?:return|co_return|co_yield|throw|else|do)$")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lambda_after_binding(text):
    """Whether a lambda starts after a structured binding in the block that holds it."""
    code = NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    for binding in BINDING.finditer(code):
        depth, end = 0, len(code)
        for i in range(binding.end(), len(code)):
            if code[i] == "{":
                depth += 1
            elif code[i] == "}":
                depth -= 1
                if depth < 0:
                    end = i
                    break
        at = code.find("[", binding.end(), end)
        while at >= 0:
            before = at - 1
            while before >= 0 and code[before].isspace():
                before -= 1
            subscript = before >= 0 and (code[before] in ")]_" or code[before].isalnum()) \
                and not BEFORE_LAMBDA.search(code, max(0, before - 9), before + 1)
            # A subscript, an array's size or the binding's own names, else its closing bracket.
            close, nesting = at, 0
            while not subscript and close < end:
                nesting += {"[": 1, "]": -1}.get(code[close], 0)
                if nesting == 0:
                    break
                close += 1
            if not subscript and close < end \
                    and code[close + 1:close + 20].lstrip().startswith(("(", "{", "mutable", "->", "<")):
                return True
            at = code.find("[", at + 1, end)
    return False


def compiler_args(command):
    """The command's arguments from the compiler on (a launcher such as ccache left out)."""
    args = shlex.split(command)
    start = next(i for i, a in enumerate(args) if os.path.basename(a).startswith("clang"))
    return args[start:]


def without_output(args):
    out, skip = [], 0
    for arg in args:
        if skip:
            skip -= 1
        elif arg == "-o":
            skip = 1
        elif arg != "-c":
            out.append(arg)
    return out


def precompiled_header_of(args):
    """The precompiled header the arguments read, or None."""
    for i, arg in enumerate(args[:-3]):
        if arg == "-Xclang" and args[i + 1] == "-include-pch":
            return args[i + 3]
    return None


class Stamps:
    """A command that succeeded, and the files it read: it need not run again until one of
    them changes."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    def paths(self, args):
        # "-MD" in the key: stamps whose files left out the system headers are not trusted.
        key = hashlib.sha1("\n".join(args + ["-MD"]).encode()).hexdigest()
        return os.path.join(self.folder, key + ".ok"), os.path.join(self.folder, key + ".d")

    def current(self, args, directory, also=()):
        passed, depends = self.paths(args)
        if not (os.path.exists(passed) and os.path.exists(depends)):
            return False
        since = os.path.getmtime(passed)
        files = read(depends).decode().replace("\\\n", " ").split(":", 1)[-1].split()
        return all(os.path.exists(p) and os.path.getmtime(p) <= since
                   for p in [os.path.join(directory, n) for n in files] + list(also))

    def run(self, args, directory, also=()):
        """None when the command succeeded (now or before), else its messages."""
        if self.current(args, directory, also):
            return None
        passed, depends = self.paths(args)
        # -MD, not -MMD: a system header updated under the build (a library upgrade) must
        # make its precompiled header again, or clang refuses every source that uses it.
        result = subprocess.run(args + ["-MD", "-MF", depends], cwd=directory,
                                capture_output=True, text=True)
        if result.returncode != 0:
            return result.stderr or "failed: %s" % shlex.join(args)
        with open(passed, "w"):
            pass
        return None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    jobs = max(1, int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count())
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    stamps = Stamps(os.path.join(build, "clang-check"))

    # The build's precompiled headers, made again here under names of their own.
    headers = {}
    for entry in entries:
        if entry["file"].endswith("cmake_pch.hxx.cxx"):
            args = compiler_args(entry["command"])
            output = os.path.join(entry["directory"], args[args.index("-o") + 1])
            made = os.path.join(stamps.folder, hashlib.sha1(entry["command"].encode()).hexdigest() + ".pch")
            headers[output] = (without_output(args) + ["-o", made], entry["directory"], made)

    holding = set()
    for folder in ("app", "platform", "plugins", "tools", "tests"):
        for root, _, files in os.walk(os.path.join(SOURCE, folder)):
            holding.update(n for n in files if n.endswith(".h") and lambda_after_binding(
                read(os.path.join(root, n)).decode(errors="replace")))

    def matters(entry):
        path = entry["file"]
        if not path.endswith(".cpp") or os.path.commonpath([path, SOURCE]) != SOURCE \
                or os.path.commonpath([path, build]) == build:
            return False
        text = read(path).decode(errors="replace")
        return lambda_after_binding(text) or any(os.path.basename(name) in holding
                                                 for name in INCLUDE.findall(text))

    checks = []
    for entry in filter(matters, entries):
        args = without_output(compiler_args(entry["command"])) + ["-fsyntax-only"]
        header = precompiled_header_of(args)
        if header in headers:
            args = [headers[header][2] if a == header else a for a in args]
        checks.append((entry["file"], args, entry["directory"], header))

    with ThreadPoolExecutor(jobs) as pool:
        wanted = sorted({h for *_, h in checks if h in headers})
        failed = {h: errors for h, errors in zip(wanted, pool.map(
            lambda h: stamps.run(headers[h][0], headers[h][1]), wanted)) if errors}
        for header, errors in failed.items():
            print(errors, file=sys.stderr)

        def check(item):
            name, args, directory, header = item
            if header in failed:
                return "its precompiled header failed"
            return stamps.run(args, directory, [headers[header][2]] if header in headers else [])

        refused = [(c[0], errors) for c, errors in zip(checks, pool.map(check, checks)) if errors]
    for name, errors in refused:
        print(errors, file=sys.stderr)
    if refused:
        sys.exit("clang refuses %d of the %d sources where a lambda may capture a structured "
                 "binding: %s"
                 % (len(refused), len(checks),
                    ", ".join(sorted({os.path.relpath(n, SOURCE) for n, _ in refused}))))
    print("clang accepts the %d sources where a lambda may capture a structured binding"
          % len(checks))


if __name__ == "__main__":
    main()
