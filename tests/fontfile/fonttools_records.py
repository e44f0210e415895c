#!/usr/bin/python3
"""Prints, for every sfnt font file listed in the file given as argument (one path a line),
the record our reader is expected to make, from fontTools' parse of the font.

Name texts follow the reader's name-slot rules: for each slot the record of the highest
platform priority wins, the first of equal priority; Windows records other than Unicode BMP
are not read. The typographic family and subfamily (name IDs 16 and 17) name the face where
present, else the legacy family and subfamily do, a family of the Windows records last. Output, one line each, fields separated by tabs, texts escaped (\\\\ \\t \\n \\r):
  FILE  path  faceCount  vendorID  embeddingRights  windowsFamilyName
  FACE  psName  familyName  style  fullName  unitsPerEm  ascender  descender  italicAngle
The italic angle is the 'post' table's, in whole degrees towards zero.
"""
import sys

from fontTools.ttLib import TTFont

# slot -> priority by platform: (unicode, mac, windows, other)
FILE_LEVEL = (4, 2, 3, 1)
FACE_LEVEL = (3, 4, 2, 1)
PS_DELIMITERS = set("()<>[]{}/%")


def priority(slot, platform):
    table = FACE_LEVEL if (1 <= slot <= 6 or slot >= 15) else FILE_LEVEL
    return {0: table[0], 1: table[1], 3: table[2]}.get(platform, table[3])


def decode(record):
    data = record.string
    if record.platformID == 1:
        if record.platEncID == 0 or record.platEncID > 32:
            text = data.decode("mac_roman")
            return text.replace("\u00a4", "\u20ac")  # 0xDB is the euro sign
        try:
            return record.toUnicode(errors="strict")
        except Exception:
            return None
    if record.platformID == 2:
        return data.decode("latin-1") if record.platEncID else data.decode("ascii", "replace")
    if len(data) < 2:
        return None
    if data[0] != 0 and data[1] == 0:
        return data[: len(data) // 2 * 2].decode("utf-16-le", "replace")
    if data[:2] == b"\xfe\xff":
        data, enc = data[2:], "utf-16-be"
    elif data[:2] == b"\xff\xfe":
        data, enc = data[2:], "utf-16-le"
    else:
        enc = "utf-16-be"
    return data[: len(data) // 2 * 2].decode(enc, "replace")


def cleaned(text):
    def control(c):
        return ord(c) < 32 or ord(c) == 127
    i = 0
    while i < len(text) and control(text[i]):
        i += 1
    return "".join(c for c in text[i:] if not control(c) or c in "\n\r")


def escape(value):
    return (str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def int16(value):
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def face_record(font):
    slots, prio = {}, [0] * 18
    if "name" in font:
        for rec in font["name"].names:
            if rec.platformID == 3 and rec.platEncID != 1:
                continue
            if rec.nameID > 14 and rec.nameID not in (16, 17):
                continue
            slot = 15 if (rec.nameID == 1 and rec.platformID == 3) else rec.nameID
            p = priority(slot, rec.platformID)
            if prio[slot] >= p:
                continue
            text = decode(rec)
            if text is None:
                continue
            text = cleaned(text)
            if rec.nameID == 2 and text.startswith("-"):
                text = text[1:]
            if not text or (rec.nameID == 6 and len(text) < 2):
                continue
            slots[slot] = text
            prio[slot] = p
    ps = "".join(c for c in slots.get(6, "") if ord(c) < 127 and c not in PS_DELIMITERS)
    upm = font["head"].unitsPerEm if "head" in font else 0
    asc = desc = 0
    if "OS/2" in font:
        os2 = font["OS/2"]
        asc = os2.sTypoAscender or int16(os2.usWinAscent)
        desc = os2.sTypoDescender or int16(os2.usWinDescent)
    if "hhea" in font:
        asc = font["hhea"].ascent or asc
        desc = font["hhea"].descent or desc
    full = slots.get(4, ps)
    # Other programs name the face by its Windows records when nothing else names it.
    family = slots.get(16, slots.get(1, slots.get(15, "")))
    style = slots.get(17, slots.get(2, ""))
    angle = int(font["post"].italicAngle) if "post" in font else 0
    face = ["FACE", ps, family, style, full, upm, asc, desc, angle]
    return face, slots, len(ps) >= 2


def main():
    with open(sys.argv[1], encoding="utf-8") as listing:
        paths = [line.rstrip("\n") for line in listing if line.strip()]
    for path in paths:
        font = TTFont(path, lazy=True)
        face, slots, named = face_record(font)
        vendor, rights = 0, 0
        if "OS/2" in font and font.reader.tables["OS/2"].length >= 78:
            os2 = font["OS/2"]
            tag = os2.achVendID.encode("latin-1", "replace").ljust(4, b" ")[:4]
            vendor = int.from_bytes(tag, "big")
            rights = 2 if os2.fsType & 2 else 1
        faces = [face] if named else []
        print("\t".join(escape(v) for v in
                        ["FILE", path, len(faces), vendor, rights, slots.get(15, "")]))
        for f in faces:
            print("\t".join(escape(v) for v in f))
        font.close()


if __name__ == "__main__":
    main()
