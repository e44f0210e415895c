#!/usr/bin/python3
"""Writes resources/DatabaseInit.sql: the vendor and character tables of a new library.

Vendor codes: a hand-made list of well-known registered OS/2 achVendID codes.
HTML entity names: the HTML 4 entities of Python's html.entities module. The Unicode names
are added when the database is created, from Debian's unicode-data package.
"""
import html.entities
import sys

VENDORS = [
    ("1ASC", "Ascender"), ("ADBE", "Adobe"), ("AGFA", "Agfa Monotype"), ("ALTS", "Altsys"),
    ("APPL", "Apple"), ("ARPH", "Arphic Technology"), ("B&H ", "Bigelow & Holmes"),
    ("BITS", "Bitstream"), ("DAMA", "Dalton Maag"), ("DYNA", "DynaLab"), ("EMIG", "Emigre"),
    ("FBI ", "The Font Bureau"), ("FSI ", "FontShop International"), ("FWKS", "Fontworks"),
    ("GOOG", "Google"), ("H&FJ", "Hoefler & Frere-Jones"), ("HP  ", "Hewlett-Packard"),
    ("IBM ", "IBM"), ("ITC ", "International Typeface Corporation"), ("LINO", "Linotype"),
    ("MACR", "Macromedia"), ("MONO", "Monotype"), ("MS  ", "Microsoft"),
    ("MT  ", "Monotype Typography"), ("P22 ", "P22 Type Foundry"), ("PARA", "ParaType"),
    ("PYRS", "PYRS Fontlab"), ("PfEd", "FontForge"), ("SIL ", "SIL International"),
    ("SUN ", "Sun Microsystems"), ("UNDT", "Underware"), ("URW ", "URW++"),
    ("Y&Y ", "Y&Y"), ("UKWN", "Unknown"),
]


def code(tag):
    value = 0
    for ch in tag:
        value = (value << 8) | ord(ch)
    return value


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def main(out):
    lines = ["-- Vendor codes and character names of a new library database (generated).",
             "CREATE TABLE vendorinfo (vendorID INTEGER PRIMARY KEY, vendorName TEXT, vendorTag TEXT);"]
    for tag, name in VENDORS:
        lines.append("INSERT OR IGNORE INTO vendorinfo VALUES (%d, %s, %s);"
                     % (code(tag), quoted(name), quoted(tag)))
    lines.append("CREATE TABLE charinfo (character INTEGER PRIMARY KEY, unicodeName TEXT DEFAULT '', htmlName TEXT DEFAULT '');")
    for cp, name in sorted(html.entities.codepoint2name.items()):
        lines.append("INSERT OR IGNORE INTO charinfo VALUES (%d, '', %s);" % (cp, quoted(name)))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/DatabaseInit.sql")
