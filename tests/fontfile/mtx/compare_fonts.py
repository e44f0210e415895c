"""Compares a TrueType font with its MicroType Express round trip through fontTools.

usage: compare_fonts.py ORIGINAL DECODED
Prints each difference and exits with 1 when there is one.
"""
import sys

from fontTools.ttLib import TTFont


def glyph_summary(glyf, name):
    g = glyf[name]
    g.expand(glyf)
    summary = {"contours": g.numberOfContours}
    if g.numberOfContours == 0:
        return summary
    summary["bounds"] = (g.xMin, g.yMin, g.xMax, g.yMax)
    if g.isComposite():
        summary["components"] = [
            (c.glyphName, c.flags, getattr(c, "x", None), getattr(c, "y", None),
             getattr(c, "transform", None) and [list(r) for r in c.transform])
            for c in g.components]
    else:
        summary["coordinates"] = list(g.coordinates)
        summary["ends"] = list(g.endPtsOfContours)
        summary["on_curve"] = [f & 1 for f in g.flags]
    program = getattr(g, "program", None)
    summary["program"] = program.getBytecode() if program is not None else b""
    return summary


def main(original_path, decoded_path):
    original = TTFont(original_path)
    decoded = TTFont(decoded_path)
    problems = []
    if original.getGlyphOrder() != decoded.getGlyphOrder():
        problems.append("glyph order differs")
    for name in original.getGlyphOrder():
        a = glyph_summary(original["glyf"], name)
        b = glyph_summary(decoded["glyf"], name)
        if a != b:
            problems.append(f"glyph {name}: {a} != {b}")
    if original["hmtx"].metrics != decoded["hmtx"].metrics:
        problems.append("hmtx differs")
    if "cvt " in original and list(original["cvt "].values) != list(decoded["cvt "].values):
        problems.append("cvt differs")
    for tag in ("fpgm", "prep"):
        if tag in original and (original[tag].program.getBytecode()
                                != decoded[tag].program.getBytecode()):
            problems.append(f"{tag} differs")
    if "hdmx" in original and dict(original["hdmx"].hdmx) != dict(decoded["hdmx"].hdmx):
        problems.append("hdmx differs")
    if "VDMX" in original:
        a, b = original["VDMX"], decoded["VDMX"]
        if (a.ratRanges != b.ratRanges or a.groups != b.groups):
            problems.append("VDMX differs")
    if len(decoded["loca"]) != len(original["loca"]):
        problems.append("loca has the wrong number of offsets")
    for line in problems[:20]:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
