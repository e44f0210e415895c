#!/usr/bin/env python3
"""Fails where a signal that a product header declares has nobody listening in the product.

A signal carries a user's request ("exportRequested") or a worker's result ("removalFinished")
to whoever acts on it; one that nothing connects is a road that ends nowhere: the user asks and
nothing happens, the worker finishes and nobody learns of it. Every signal of the headers under
app/, platform/, tools/ and plugins/ must be connected by product code (a connect() naming it as
the sender's signal, through the class or any class derived from it, or a SIGNAL() text).

A signal kept for another reader says so at its declaration, on its own line or the comment
line right above it, with the reason:

    // Unconnected: for tests, which watch the progress of a removal.
    void removalProgress(int done, int total);

"Unconnected:" without a reason does not count. The check also fails on a marked signal that
product code does connect, so that no marker outlives its reason.

    check_signals.py [SOURCE_ROOT]
"""
import os
import re
import sys

TOPS = ("app", "platform", "tools", "plugins")
HEADER_SUFFIXES = (".h",)
SOURCE_SUFFIXES = (".h", ".cpp")
MARKER = "Unconnected:"

ACCESS = re.compile(r"^\s*(public|protected|private)\s*(slots|Q_SLOTS)?\s*:|^\s*(signals|Q_SIGNALS)\s*:")
CLASS = re.compile(r"^\s*(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\b[^;]*$")
SIGNAL_DECL = re.compile(r"^\s*(?:[\w:<>,\s\*&]+?)\s+[\*&]?(\w+)\s*\(")
BASES = re.compile(r":\s*(?:public|protected|private)?\s*([\w:]+)(.*)")


def strip_comments(text):
    """The text with comments and string contents blanked, lines kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' and not text.startswith('R"', i - 1):
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append('"' + text[i + 1:j] + '"')
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def product_files(root, suffixes):
    for top in TOPS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(suffixes):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def read(full):
    with open(full, encoding="utf-8", errors="replace") as source:
        return source.read()


def declared_signals(path, text):
    """(class, signal, line number, marker reason or None, bases) of one header."""
    raw_lines = text.split("\n")
    lines = strip_comments(text).split("\n")
    found = []
    bases = {}
    stack = []  # (class name or None, brace depth at which its body opened)
    depth = 0
    in_signals = False
    pending_class = None
    for number, line in enumerate(lines):
        match = CLASS.match(line)
        if match and not line.rstrip().endswith(";"):
            pending_class = match.group(1)
            base = BASES.search(line[match.end(1):])
            bases.setdefault(pending_class, [])
            if base:
                for name in re.findall(r"(?:public|protected|private)?\s*([\w:]+)", base.group(0)[1:]):
                    if name not in ("public", "protected", "private", "virtual", "final") and name:
                        bases[pending_class].append(name.split("::")[-1])
        elif pending_class and line.strip().startswith(":") and "{" not in line:
            for name in re.findall(r"(?:public|protected|private)\s+([\w:]+)", line):
                bases[pending_class].append(name.split("::")[-1])
        access = ACCESS.match(line)
        if access and stack and stack[-1][0]:
            in_signals = bool(access.group(3))
        elif in_signals and stack and stack[-1][0] and depth == stack[-1][1]:
            decl = SIGNAL_DECL.match(line)
            if decl and not line.strip().startswith(("Q_", "#")):
                name = decl.group(1)
                reason = None
                for candidate in (raw_lines[number], raw_lines[number - 1] if number else ""):
                    at = candidate.find(MARKER)
                    if at >= 0:
                        reason = candidate[at + len(MARKER):].strip()
                        break
                found.append((stack[-1][0], name, number + 1, reason))
        for ch in line:
            if ch == "{":
                depth += 1
                if pending_class:
                    stack.append((pending_class, depth))
                    pending_class = None
                    in_signals = False
                else:
                    stack.append((None, depth))
            elif ch == "}":
                if stack and stack[-1][1] == depth:
                    closed = stack.pop()
                    if closed[0]:
                        in_signals = False
                depth -= 1
        if pending_class and line.rstrip().endswith(";"):
            pending_class = None
    return found, bases


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, and where it ends."""
    depth = 0
    current = []
    result = []
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                result.append("".join(current).strip())
                return result, i
            current.append(c)
        elif c == "," and depth == 1:
            result.append("".join(current).strip())
            current = []
        elif c == "<" and depth >= 1:
            current.append(c)
        else:
            current.append(c)
        i += 1
    return result, i


CONNECT = re.compile(r"\bconnect\s*\(")
MEMBER = re.compile(r"&\s*((?:\w+::)*\w+)::(\w+)\b(?!\s*\()")
OLD_SIGNAL = re.compile(r"SIGNAL\s*\(\s*(\w+)\s*\(")
FROM_SIGNAL = re.compile(r"fromSignal\s*\(")


def members_in(text):
    return [(m.group(1).split("::")[-1], m.group(2)) for m in MEMBER.finditer(text)]


def connected_signals(sources):
    """{(class, signal)} that product code hands on as a signal, and the names of SIGNAL() texts.

    A member pointer counts wherever it stands (a connect() names it directly or through a list
    of signals it walks), except as the receiving slot of a connect() and inside
    QMetaMethod::fromSignal(), which only asks whether someone listens."""
    members = set()
    by_name = set()
    for text in sources:
        clean = strip_comments(text)
        found = {}
        for member in members_in(clean):
            found[member] = found.get(member, 0) + 1
        for match in CONNECT.finditer(clean):
            args, _ = arguments(clean, match.end() - 1)
            # connect(sender, signal, receiver, slot) or connect(sender, signal, [context,] functor):
            # a member pointer after the signal receives.
            if len(args) >= 3:
                for receiving in args[2:4]:
                    for member in members_in(receiving):
                        found[member] = found.get(member, 0) - 1
            for arg in args[1:2]:
                old = OLD_SIGNAL.search(arg)
                if old:
                    by_name.add(old.group(1))
        for match in FROM_SIGNAL.finditer(clean):
            args, _ = arguments(clean, match.end() - 1)
            for member in members_in(",".join(args)):
                found[member] = found.get(member, 0) - 1
        members.update(member for member, count in found.items() if count > 0)
        for match in OLD_SIGNAL.finditer(clean):
            by_name.add(match.group(1))
    return members, by_name


def check(root):
    sources = []
    declared = []
    bases = {}
    for path, full in product_files(root, SOURCE_SUFFIXES):
        text = read(full)
        sources.append(text)
        if path.endswith(HEADER_SUFFIXES):
            found, header_bases = declared_signals(path, text)
            declared.extend((path,) + item for item in found)
            for name, parents in header_bases.items():
                bases.setdefault(name, []).extend(parents)
    members, by_name = connected_signals(sources)

    def derives(child, ancestor, seen=()):
        if child == ancestor:
            return True
        return any(parent not in seen and derives(parent, ancestor, seen + (child,))
                   for parent in bases.get(child, []))

    connected_classes = {}
    for cls, name in members:
        connected_classes.setdefault(name, set()).add(cls)

    problems = []
    for path, cls, name, line, reason in declared:
        connected = name in by_name or any(derives(other, cls) for other in connected_classes.get(name, ()))
        where = f"{path}:{line}: {cls}::{name}"
        if reason is None:
            if not connected:
                problems.append(f"{where} is emitted to nobody: connect it where the product acts on it, "
                                f"or mark its declaration \"// {MARKER} <for whom and why>\"")
        elif not reason:
            problems.append(f"{where} is marked {MARKER} without a reason")
        elif connected:
            problems.append(f"{where} is marked {MARKER} but the product connects it: remove the mark")
    return problems, len(declared)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems, count = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"signals: {len(problems)} of {count} declared signals need a listener or a reason")
        return 1
    print(f"signals: every one of the {count} signals of the product's headers is connected, or says why not")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
