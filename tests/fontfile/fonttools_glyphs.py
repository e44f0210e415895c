#!/usr/bin/python3
"""Prints, for each font file named in the list file, what the glyph analysis must find,
computed from fontTools' reading of the tables:

  FACE <tab> path <tab> character count <tab> crc <tab> variant count <tab> crc
       <tab> kerning pair count <tab> crc

Characters: the preferred cmap subtable, intersected with glyphs that draw something.
Kerning: GPOS pair adjustment (formats 1 and 2, also in extension lookups), then kern.
Type 1 (.pfb): characters from the glyph names (standard encoding) or the encoding vector.
With "--detail path" it prints the characters, variants and pairs of one face instead.
"""
import os
import sys
import zlib

from fontTools import agl
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts"))
from make_glyphlist import LEFT_OUT  # noqa: E402

GLYPH_LIST = {n: v[0] for n, v in agl.LEGACY_AGL2UV.items() if n not in LEFT_OUT}
MAC_ROMAN = [ord(bytes([i]).decode("mac_roman")) for i in range(256)]
MAC_ROMAN[0xDB] = 0x20AC

CFF_KEYS = [(3, 12, 10), (3, 12, None), (0, 12, None), (0, 4, None), (3, 4, None)]
DEFAULT_KEYS = [(3, 4, 0), (3, 12, None), (0, 12, None), (0, 4, None), (3, 4, None),
                (1, 0, None)]


def _keep_class_records(post_read):
    """fontTools keeps only the non-zero classes of a class definition; the pairs depend on
    every record as stored (explicit class 0, a glyph met twice), so they are kept as
    (glyph id, class) in table order."""
    def read(self, raw, font):
        records = []
        if self.Format == 1:
            start = font.getGlyphID(raw["StartGlyph"])
            records = [(start + k, cls) for k, cls in enumerate(raw["ClassValueArray"])
                       if start + k <= 0xFFFF]
        elif self.Format == 2:
            for rec in raw["ClassRangeRecord"]:
                first, last = font.getGlyphID(rec.Start), font.getGlyphID(rec.End)
                records.extend((g, rec.Class) for g in range(first, last + 1))
        post_read(self, raw, font)
        self.records = records
    return read


otTables.ClassDef.postRead = _keep_class_records(otTables.ClassDef.postRead)


def digest(lines):
    text = "".join(lines)
    return "%d\t%08x" % (len(lines), zlib.crc32(text.encode()) & 0xFFFFFFFF)


def acceptable(c, g, glyph_count, drawn):
    if c < 0x20 or c in (0x2028, 0x2029, 0x7F) or c > 0x10FFFF:
        return False
    if g == 0 or g >= 0xFFFF or g >= glyph_count:
        return False
    return c in (0x20, 0xA0) or g in drawn


def chosen_subtable(font):
    keys = CFF_KEYS if "CFF " in font else DEFAULT_KEYS
    tables = font["cmap"].tables if "cmap" in font else []
    for platform, fmt, encoding in keys:
        for table in reversed(tables):
            if (table.platformID == platform and table.format == fmt
                    and (encoding is None or table.platEncID == encoding)):
                return table
    return None


def drawn_glyphs(font):
    order = font.getGlyphOrder()
    drawn = set()
    if "glyf" in font:
        glyf = font["glyf"]
        for gid, name in enumerate(order):
            if gid and glyf[name].numberOfContours != 0:
                drawn.add(gid)
    elif "CFF " in font:
        cff = font["CFF "].cff
        strings = cff[cff.fontNames[0]].CharStrings
        for gid, name in enumerate(order):
            if gid == 0:
                continue
            cs = strings[name]
            cs.decompile()
            program = [p for p in cs.program]
            empty = program == ["endchar"] or (len(program) == 2 and program[1] == "endchar"
                                               and not isinstance(program[0], str))
            if not empty:
                drawn.add(gid)
    return drawn


def sfnt_face(font):
    glyph_count = font["maxp"].numGlyphs if "maxp" in font else 256
    drawn = drawn_glyphs(font)
    used, chars = set(), set()
    table = chosen_subtable(font)
    if table is not None:
        for c, name in table.cmap.items():
            if table.format == 0:
                c = MAC_ROMAN[c]
            g = font.getGlyphID(name)
            if acceptable(c, g, glyph_count, drawn):
                chars.add(c)
                used.add(g)
    variants = sorted(g for g in drawn if g not in used and g < glyph_count)
    return chars, variants, kerning(font)


def kerning(font):
    pairs = {}

    def store(left, right, value, replace):
        if value == 0 or left == 0 or right == 0:
            return
        key = (left << 16) | right
        if replace or key not in pairs:
            pairs[key] = value

    gid = font.getGlyphID
    if "GPOS" in font and font["GPOS"].table.LookupList:
        for lookup in font["GPOS"].table.LookupList.Lookup:
            if lookup.LookupType not in (2, 9):
                continue
            for sub in lookup.SubTable:
                if lookup.LookupType == 9:
                    if sub.ExtensionLookupType != 2:
                        break
                    sub = sub.ExtSubTable
                if not (sub.ValueFormat1 & 4):
                    continue
                coverage = sub.Coverage.glyphs
                if sub.Format == 1:
                    for first, pair_set in zip(coverage, sub.PairSet):
                        for record in pair_set.PairValueRecord:
                            store(gid(first), gid(record.SecondGlyph),
                                  getattr(record.Value1, "XAdvance", 0) or 0, True)
                elif sub.Format == 2:
                    # A pair adjustment applies only to first glyphs in its coverage.
                    covered = [gid(n) for n in coverage]
                    in_coverage = set(covered)
                    class1, assigned = {0: []}, set()
                    for g, cls in getattr(sub.ClassDef1, "records", []):
                        if g and g in in_coverage:
                            class1.setdefault(cls, []).append(g)
                            assigned.add(g)
                    for g in covered:
                        if g and g not in assigned:
                            class1[0].append(g)
                            assigned.add(g)
                    class2 = {0: []}
                    for g, cls in getattr(sub.ClassDef2, "records", []):
                        if g:
                            class2.setdefault(cls, []).append(g)
                    for c1 in sorted(class1):
                        if c1 >= sub.Class1Count:
                            break
                        for c2 in sorted(class2):
                            if c2 >= sub.Class2Count:
                                break
                            record = sub.Class1Record[c1].Class2Record[c2]
                            value = getattr(record.Value1, "XAdvance", 0) or 0
                            if value:
                                for left in class1[c1]:
                                    for right in class2[c2]:
                                        store(left, right, value, False)
    if "kern" in font:
        kern = font["kern"]
        for sub in kern.kernTables:
            if getattr(sub, "format", None) != 0:
                continue
            if kern.version == 0 and (sub.coverage & 3) != 1:
                continue
            if kern.version != 0 and (sub.coverage & 0x80):
                continue
            for (left, right), value in sub.kernTable.items():
                store(gid(left), gid(right), value, True)
    return pairs


def type1_face(path):
    from fontTools.t1Lib import T1Font
    font = T1Font(path)
    font.parse()
    names = [n for n in font.font["CharStrings"].keys() if n != ".notdef"]
    ids = {name: i + 1 for i, name in enumerate(names)}
    chars, used = set(), set()
    encoding = font.font["Encoding"]
    with open(path, "rb") as f:
        standard = b"/Encoding StandardEncoding def" in f.read()
    if standard:
        offered = [(GLYPH_LIST[n], n) for n in names if n in GLYPH_LIST]
    else:
        offered = [(MAC_ROMAN[code] if code < 256 else code, name)
                   for code, name in enumerate(encoding) if code >= 1 and name in ids]
    for c, name in offered:
        if acceptable(c, ids[name], len(names) + 1, ids.values()):
            chars.add(c)
            used.add(ids[name])
    variants = sorted(i for i in ids.values() if i not in used)
    return chars, variants, {}


def face(path):
    if path.lower().endswith(".pfb"):
        return type1_face(path)
    return sfnt_face(TTFont(path, lazy=True))


def detail_lines(chars, variants, pairs):
    return (["char %x" % c for c in sorted(chars)] + ["variant %x" % g for g in variants]
            + ["pair %08x:%d" % (k, pairs[k]) for k in sorted(pairs)])


def main():
    # "--detail path": every character, variant and pair of one face, one a line, so that a
    # disagreement can be shown by its first differing line.
    if sys.argv[1] == "--detail":
        for line in detail_lines(*face(sys.argv[2])):
            print(line)
        return
    with open(sys.argv[1]) as listing:
        paths = [line.rstrip("\n") for line in listing if line.strip()]
    for path in paths:
        try:
            chars, variants, pairs = face(path)
        except Exception as error:  # a file fontTools cannot read is left out
            print("SKIP\t%s\t%s" % (path, error))
            continue
        print("FACE\t%s\t%s\t%s\t%s" % (
            path, digest(["%x\n" % c for c in sorted(chars)]),
            digest(["%x\n" % g for g in variants]),
            digest(["%08x:%d\n" % (k, pairs[k]) for k in sorted(pairs)])))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
