"""Writes a copy of a TrueType font with 'hdmx' and 'VDMX' tables, which the Debian fonts
at hand lack, so that their compact forms take part in the round trip.

usage: add_device_tables.py SOURCE DESTINATION
"""
import sys

from fontTools.ttLib import TTFont, newTable


def main(source, destination):
    font = TTFont(source)
    upem = font["head"].unitsPerEm
    order = font.getGlyphOrder()
    hmtx = font["hmtx"].metrics

    hdmx = newTable("hdmx")
    hdmx.version = 0
    hdmx.hdmx = {}
    for ppem in (11, 12, 13, 15, 16, 20):
        widths = {}
        for i, name in enumerate(order):
            exact = (hmtx[name][0] * ppem * 64 + upem // 2) // upem
            # Hinting moves a few widths by a pixel, so the codes are not all 0.
            widths[name] = max(0, min(255, (exact + 32) // 64 + (1 if i % 7 == 3 else 0)))
        hdmx.hdmx[ppem] = widths
    font["hdmx"] = hdmx

    vdmx = newTable("VDMX")
    vdmx.version = 1
    vdmx.ratRanges = []
    vdmx.groups = []
    ascent, descent = font["hhea"].ascent, font["hhea"].descent
    for index, (x, start, end) in enumerate(((1, 1, 1), (2, 1, 2))):
        vdmx.ratRanges.append({"bCharSet": 1, "xRatio": x, "yStartRatio": start,
                               "yEndRatio": end, "groupIndex": index})
        group = {}
        for pel in range(8, 40 + 10 * index):
            y_max = (pel * ascent + upem - 1) // upem + (pel % 3 == 0)
            y_min = -((pel * -descent + upem - 1) // upem) - (pel % 5 == 0)
            group[pel] = (y_max, y_min)
        vdmx.groups.append(group)
    vdmx.numRatios = len(vdmx.ratRanges)
    vdmx.numRecs = len(vdmx.groups)
    font["VDMX"] = vdmx
    font.save(destination)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
