#!/usr/bin/python3
"""Prints, for each font file named in the list file, what the glyph analysis must find,
computed from fontTools' reading of the tables:

  FACE <tab> path <tab> family <tab> character count <tab> crc <tab> variant count <tab> crc
       <tab> kerning pair count <tab> crc

Characters: the preferred cmap subtable, intersected with glyphs that draw something (an
outline, a bitmap or colour image, colour layers); a space character (category Zs) counts
with an empty glyph.
Kerning: GPOS pair adjustment (formats 1 and 2, also in extension lookups), then kern; a face
of more than LISTED_PAIRS pairs gives its pair count and "-" in place of the crc.
Type 1 (.pfb, .t1): characters from the glyph names, kerning from the AFM file beside it.
The family is the one other programs show.
With "--detail path" it prints the characters, variants and pairs of one face instead.
"""
import multiprocessing
import os
import re
import sys
import unicodedata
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
    return unicodedata.category(chr(c)) == "Zs" or g in drawn


def chosen_subtable(font):
    keys = CFF_KEYS if "CFF " in font else DEFAULT_KEYS
    tables = font["cmap"].tables if "cmap" in font else []
    for platform, fmt, encoding in keys:
        for table in reversed(tables):
            if (table.platformID == platform and table.format == fmt
                    and (encoding is None or table.platEncID == encoding)):
                return table
    return None


def _empty_charstring(code):
    """Nothing but an optional width number and endchar, judged on the bytes fontTools read:
    decompiling every charstring in Python would take seconds for a large face."""
    if not code:
        return False
    b0 = code[0]
    size = (1 if 32 <= b0 <= 246 else 2 if 247 <= b0 <= 254 else 3 if b0 == 28
            else 5 if b0 == 255 else 0)
    return code == b"\x0e" or (size and len(code) == size + 1 and code[size] == 14)


def drawn_glyphs(font):
    order = font.getGlyphOrder()
    drawn = set()
    if "glyf" in font:
        # The raw glyph records as fontTools cut them from loca: a glyph draws when it has
        # contours (components count as contours here, as a negative count).
        glyphs = font["glyf"].glyphs
        for gid, name in enumerate(order):
            glyph = glyphs.get(name)
            data = getattr(glyph, "data", None)
            if data is None:
                contours = glyph.numberOfContours if glyph is not None else 0
            else:
                contours = int.from_bytes(data[:2], "big", signed=True) if len(data) >= 2 else 0
            if gid and contours != 0:
                drawn.add(gid)
    elif "CFF " in font:
        cff = font["CFF "].cff
        strings = cff[cff.fontNames[0]].CharStrings
        for gid, name in enumerate(order):
            if gid == 0:
                continue
            cs = strings[name]
            if not _empty_charstring(cs.bytecode if cs.bytecode is not None else cs.compile()):
                drawn.add(gid)
    # Images: the bitmap strikes of a face whose outlines draw nothing, colour bitmaps,
    # sbix images (a "dupe" names another glyph's) and colour layers; the first strike of each.
    # Glyph 0 is never drawn.
    gid = font.getGlyphID
    for tag in ("EBLC", "CBLC"):
        if tag in font and font[tag].strikes and (tag == "CBLC" or not drawn):
            for sub in font[tag].strikes[0].indexSubTables:
                drawn.update(gid(n) for n in sub.names)
    if "sbix" in font and font["sbix"].strikes:
        strike = next(iter(font["sbix"].strikes.values()))
        drawn.update(gid(n) for n, g in strike.glyphs.items()
                     if g.graphicType == "dupe" or g.imageData)
    if "COLR" in font:
        colr = font["COLR"]
        if colr.version == 0:
            drawn.update(gid(n) for n, layers in colr.ColorLayers.items() if layers)
        else:
            records = colr.table.BaseGlyphRecordArray
            drawn.update(gid(r.BaseGlyph) for r in (records.BaseGlyphRecord if records else [])
                         if r.NumLayers)
            paints = colr.table.BaseGlyphList
            drawn.update(gid(r.BaseGlyph)
                         for r in (paints.BaseGlyphPaintRecord if paints else []))
    drawn.discard(0)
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
    return chars, variants, kerning(font), sfnt_family(font)


# Faces with more pairs than this (class kerning of millions of pairs) are compared by their
# count only: listing every pair would take minutes in Python.
LISTED_PAIRS = 1000000
# The most pairs the analysis keeps: a face with more is marked capped, and compared so.
KEPT_PAIRS = 1 << 23


class Kerning:
    """The pairs of a face kept as the tables hold them: single pairs by key (GPOS format 1,
    replaced by kern), and class subtables in order, the first non-zero value of which a
    pair without a single value gets."""

    def __init__(self):
        self.single = {}
        self.classes = []  # (left glyph -> class, class -> frozenset of rights with a value, value)

    def store_single(self, left, right, value):
        if value and left and right:
            self.single[(left << 16) | right] = value

    def lefts(self):
        lefts = {key >> 16 for key in self.single}
        for by_glyph, _, _ in self.classes:
            lefts.update(by_glyph)
        return lefts

    def rights_by_left(self):
        single = {}
        for key in self.single:
            single.setdefault(key >> 16, set()).add(key & 0xFFFF)
        for left in self.lefts():
            covered = [rights[by_glyph[left]] for by_glyph, rights, _ in self.classes
                       if left in by_glyph and by_glyph[left] in rights]
            yield left, single.get(left, set()), covered

    def count(self):
        total = 0
        for _, single, covered in self.rights_by_left():
            if not covered:
                total += len(single)
            elif len(covered) == 1:
                total += len(covered[0]) + sum(1 for r in single if r not in covered[0])
            else:
                total += len(single.union(*covered))
        return total

    def pairs(self):
        pairs = dict(self.single)
        for by_glyph, rights, value in self.classes:
            for left, c1 in by_glyph.items():
                for right in rights.get(c1, ()):
                    pairs.setdefault((left << 16) | right, value(c1, right))
        return pairs


def kerning(font):
    kerning = Kerning()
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
                            kerning.store_single(gid(first), gid(record.SecondGlyph),
                                                 getattr(record.Value1, "XAdvance", 0) or 0)
                elif sub.Format == 2:
                    # A pair adjustment applies only to first glyphs in its coverage.
                    covered = [gid(n) for n in coverage]
                    in_coverage = set(covered)
                    by_glyph = {}
                    for g, cls in getattr(sub.ClassDef1, "records", []):
                        if g and g in in_coverage and g not in by_glyph:
                            by_glyph[g] = cls
                    for g in covered:
                        if g and g not in by_glyph:
                            by_glyph[g] = 0
                    class2, class_of_right = {0: []}, {}
                    for g, cls in getattr(sub.ClassDef2, "records", []):
                        if g:
                            class2.setdefault(cls, []).append(g)
                    by_glyph = {g: c for g, c in by_glyph.items() if c < sub.Class1Count}

                    # Each class pair's value read once: reading a record of a lazily
                    # loaded subtable costs more than the lookups of every pair.
                    values = {}
                    rights = {}
                    for c1 in set(by_glyph.values()):
                        members = set()
                        row = sub.Class1Record[c1].Class2Record
                        for c2, glyphs in class2.items():
                            if c2 >= sub.Class2Count:
                                continue
                            value = getattr(row[c2].Value1, "XAdvance", 0) or 0
                            if value:
                                values[(c1, c2)] = value
                                members.update(glyphs)
                                for g in glyphs:
                                    class_of_right.setdefault((c1, g), c2)
                        if members:
                            rights[c1] = frozenset(members)
                    kerning.classes.append(
                        (by_glyph, rights,
                         lambda c1, right, v=values, m=class_of_right: v[(c1, m[(c1, right)])]))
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
                kerning.store_single(gid(left), gid(right), value)
    return kerning


def character_for_name(name):
    """The Glyph List, else uniXXXX, else uXXXX to uXXXXXX (upper-case hexadecimal)."""
    if name in GLYPH_LIST:
        return GLYPH_LIST[name]
    digits = None
    if len(name) == 7 and name.startswith("uni"):
        digits = name[3:]
    elif 5 <= len(name) <= 7 and name.startswith("u"):
        digits = name[1:]
    if digits is None or any(c not in "0123456789ABCDEF" for c in digits):
        return None
    value = int(digits, 16)
    return None if 0xD800 <= value <= 0xDFFF or value > 0x10FFFF else value


def _decrypt(cipher, r):
    """fontTools' eexec decryption with the loop kept in local integers: its own takes a
    second for each large Type 1 font."""
    plain = bytearray(len(cipher))
    for i, c in enumerate(cipher):
        plain[i] = c ^ (r >> 8)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(plain), r


def _type1_dictionary(path):
    """The font dictionary as fontTools' PostScript interpreter reads it, its charstrings left
    encrypted: only their names count here, and T1Font.parse() would decrypt each again."""
    from fontTools.misc import eexec, psLib
    from fontTools.t1Lib import T1Font
    eexec.decrypt = _decrypt
    font = T1Font(path)
    return psLib.suckfont(font.data, font.encoding)


def type1_face(path):
    from fontTools.afmLib import AFM
    font = _type1_dictionary(path)
    names = [n for n in font["CharStrings"].keys() if n != ".notdef"]
    ids = {name: i + 1 for i, name in enumerate(names)}
    chars, used = set(), set()
    # Characters come from the glyph names, whatever the encoding.
    for name in names:
        c = character_for_name(name)
        if c is not None and acceptable(c, ids[name], len(names) + 1, ids.values()):
            chars.add(c)
            used.add(ids[name])
    variants = sorted(i for i in ids.values() if i not in used)
    kerning = Kerning()
    afm = os.path.splitext(path)[0] + ".afm"
    if os.path.exists(afm):
        pairs = {}
        for (left, right), value in AFM(afm)._kerning.items():
            if left in ids and right in ids and value:
                pairs.setdefault((ids[left] << 16) | ids[right], int(value))
        kerning.single = pairs
    return chars, variants, kerning, type1_family(font)


def type1_family(font):
    # fontTools keeps a string's escapes; PostScript reads "\\040" as a space.
    family = font.get("FontInfo", {}).get("FamilyName", "")
    return re.sub(r"\\([0-7]{1,3})", lambda m: chr(int(m.group(1), 8) & 0xFF), family)


def sfnt_family(font):
    """The family other programs show: the typographic family, else the legacy one, else
    that of the Windows records."""
    names = font["name"]
    for name_id, platforms in ((16, (1, 0, 3)), (1, (1, 0)), (1, (3,))):
        for platform in platforms:
            for record in names.names:
                if (record.nameID == name_id and record.platformID == platform
                        and (platform != 3 or record.platEncID == 1)):
                    return record.toUnicode()
    return ""


def is_type1(path):
    return os.path.splitext(path)[1].lower() in (".pfb", ".t1")


def face(path):
    if is_type1(path):
        return type1_face(path)
    return sfnt_face(TTFont(path, lazy=True))


def detail_lines(chars, variants, kerning, family):
    pairs = kerning.pairs()
    return (["char %x" % c for c in sorted(chars)] + ["variant %x" % g for g in variants]
            + ["pair %08x:%d" % (k, pairs[k]) for k in sorted(pairs)])


def pairs_digest(kerning):
    count = kerning.count()
    if count > KEPT_PAIRS:
        return "capped\t-"
    if count > LISTED_PAIRS:
        return "%d\t-" % count
    pairs = kerning.pairs()
    return digest(["%08x:%d\n" % (k, pairs[k]) for k in sorted(pairs)])


def main():
    # "--detail path": every character, variant and pair of one face, one a line, so that a
    # disagreement can be shown by its first differing line.
    if sys.argv[1] == "--detail":
        for line in detail_lines(*face(sys.argv[2])):
            print(line)
        return
    with open(sys.argv[1]) as listing:
        entries = [line.rstrip("\n") for line in listing if line.strip()]
    # Two workers, as the test machine has two cores; lines come back in the list's order.
    with multiprocessing.Pool(min(2, os.cpu_count() or 1)) as pool:
        for line in pool.imap(face_line, entries):
            print(line)
    sys.stdout.flush()


def face_line(path):
    try:
        chars, variants, kerning, family = face(path)
    except Exception as error:  # a file fontTools cannot read is left out
        return "SKIP\t%s\t%s" % (path, error)
    return "FACE\t%s\t%s\t%s\t%s\t%s" % (
        path, family.replace("\t", " "), digest(["%x\n" % c for c in sorted(chars)]),
        digest(["%x\n" % g for g in variants]), pairs_digest(kerning))

if __name__ == "__main__":
    main()
