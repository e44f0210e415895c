#!/usr/bin/python3
"""Lists the class methods of app/ that nothing calls, and those only the tests call.

    list_dead_methods.py BUILD_FOLDER [SOURCE_ROOT]

BUILD_FOLDER is a built gcc or clang folder with the tests (the test command's build). A method
counts when it has an out-of-line definition in an object of app/ (nm: a global text symbol).
It is called when an object refers to it: a relocation naming its symbol, in the product's
objects (app, platform, plugins, tools, devtools) or else in the tests' and benchmarks'. A
call that the compiler inlined leaves no relocation, so a method is listed only when its name
also appears no more than twice (declaration and definition) in the product's sources.
Signals, moc's methods, destructors, operators and template instantiations are left out.
"""
import collections
import os
import re
import subprocess
import sys

SKIP = re.compile(r"qt_metacall|qt_metacast|metaObject|staticMetaObject|qt_static_metacall|~|"
                  r"::operator|\(anonymous namespace\)|::\{lambda|::_FUN|std::|typeinfo|vtable|"
                  r"thunk|guard variable")
TEMPLATES = ("QList", "QSet", "QHash", "QMap", "QByteArrayView")
PRODUCT = ("app", "platform", "plugins", "tools", "devtools")


def objects(build, under):
    found = []
    for root, _, files in os.walk(os.path.join(build, under)):
        found += [os.path.join(root, n) for n in files if n.endswith(".o")]
    return found


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def defined(obj):
    fields = (line.split() for line in run("nm", "--defined-only", obj).splitlines())
    return [f[2] for f in fields if len(f) == 3 and f[1] in "TW" and f[2].startswith("_ZN")]


def referenced(objs):
    names = set()
    for obj in objs:
        for line in run("readelf", "-rW", obj).splitlines():
            parts = line.split()
            if len(parts) >= 5 and re.fullmatch(r"[0-9a-f]+", parts[0]):
                names.add(parts[4].split("@")[0])
    return names


def mentions(root, folders):
    texts = []
    for folder in folders:
        for top, _, files in os.walk(os.path.join(root, folder)):
            texts += [open(os.path.join(top, n), errors="replace").read()
                      for n in files if n.endswith((".cpp", ".h"))]
    return "\n".join(texts)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    root = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    definitions = {}
    for obj in objects(build, "app"):
        if "_autogen" not in obj and "typarium_webpreview_plugin.dir" not in obj:
            for symbol in defined(obj):
                definitions.setdefault(symbol, obj)
    product = referenced([o for f in PRODUCT for o in objects(build, f)])
    tests = referenced(objects(build, "tests") + objects(build, "bench"))
    source = mentions(root, PRODUCT)
    symbols = list(definitions)
    demangled = run_filter(symbols)
    listed = collections.defaultdict(set)
    for symbol, name in zip(symbols, demangled):
        match = re.match(r"^(?:.*?\s)?((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)::(\w+)\(", name)
        if SKIP.search(name) or not match or match.group(1).split("::")[0] in TEMPLATES:
            continue
        variants = {symbol, symbol.replace("C1E", "C2E"), symbol.replace("C2E", "C1E")}
        if variants & product:
            continue
        method = match.group(2)
        if len(re.findall(r"\b" + re.escape(method) + r"\b", source)) > 2:
            continue
        listed["only tests" if variants & tests else "nothing"].add(
            "%s::%s  (%s)" % (match.group(1), method, os.path.relpath(definitions[symbol], build)))
    for kind in ("nothing", "only tests"):
        print("Called by %s: %d" % (kind, len(listed[kind])))
        for line in sorted(listed[kind]):
            print("  " + line)


def run_filter(symbols):
    return subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True,
                          text=True).stdout.splitlines()


if __name__ == "__main__":
    main()
