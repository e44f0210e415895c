#!/usr/bin/python3
"""Face counts and names of container files as fontTools reads them.

Input (file given as argument): one line per file, "our path<TAB>path fontTools reads" (the
two differ where fontTools cannot read our format, e.g. an EOT beside the TrueType it wraps).
Output per line: "FILE<TAB>our path<TAB>face count", then "FACE<TAB>psName<TAB>full name".
Collections keep their order; other files list their faces sorted by PostScript name.
"""
import sys

from fontTools.misc.macRes import ResourceReader
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection


def names(font):
    name = font["name"]
    return name.getDebugName(6) or "", name.getDebugName(4) or ""


def faces(path):
    with open(path, "rb") as f:
        magic = f.read(4)
    if magic == b"ttcf":
        return [names(font) for font in TTCollection(path).fonts]
    if magic in (b"\0\1\0\0", b"OTTO", b"true", b"wOFF"):
        return [names(TTFont(path))]
    reader = ResourceReader(path)
    count = len(reader.getIndices("sfnt"))
    reader.close()
    return sorted((names(TTFont(path, res_name_or_index=i + 1)) for i in range(count)),
                  key=lambda n: n[0].lower())


def main():
    with open(sys.argv[1], encoding="utf-8") as listing:
        for line in listing:
            ours, theirs = line.rstrip("\n").split("\t")
            found = faces(theirs)
            print("FILE\t%s\t%d" % (ours, len(found)))
            for ps, full in found:
                print("FACE\t%s\t%s" % (ps, full))


if __name__ == "__main__":
    main()
