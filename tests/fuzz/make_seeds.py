#!/usr/bin/python3
"""Writes a seed corpus for every fuzz target of this folder from the test fixtures:

  make_seeds.py <built fixtures folder> <output folder>

Each target gets <output>/<target>/ with inputs in the layout its entry expects (see
fuzzsupport.h: a selector byte, then parts with 3-byte lengths, the last part without).
"""
import io
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parts(selector, *contents):
    out = bytes([selector])
    for content in contents[:-1]:
        out += len(content).to_bytes(3, "big") + content
    return out + contents[-1]


def language_database():
    """A small database of the language controller's layout."""
    import sqlite3
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "languages.sqlite")
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE CharactersetsForLanguage (languageId INTEGER PRIMARY KEY, "
                   "localeIdentifier TEXT, name_en TEXT, name_de TEXT, name_fr TEXT, "
                   "characterSet BLOB)")
        db.execute("INSERT INTO CharactersetsForLanguage VALUES (149, 'en', 'English', "
                   "'Englisch', 'Anglais', ?)", (bytes(8) + b"\xfe\xff\xff\x07",))
        db.execute("INSERT INTO CharactersetsForLanguage VALUES (1073741825, 'zh_CN', "
                   "'Chinese', 'Chinesisch', 'Chinois', ?)", (b"\x00" * 40 + b"\x01",))
        db.commit()
        db.close()
        return read(path)


def main():
    fixtures, out = sys.argv[1], sys.argv[2]
    fx = lambda name: read(os.path.join(fixtures, name))  # noqa: E731
    seeds = {}

    sfnt = [n for n in sorted(os.listdir(fixtures)) if n.endswith((".ttf", ".otf"))]
    seeds["glyphs"] = {n: fx(n) for n in sfnt}
    seeds["reader"] = {n: fx(n) for n in sfnt + [n for n in sorted(os.listdir(fixtures))
                                                 if n.endswith((".ttc", ".eot", ".woff"))]}
    seeds["svg"] = {"svg": fx("TypariumTest-Regular.svg")}

    # The forms of paths_fuzzer.cpp, by index.
    pfb, pfm, afm = (fx("TypariumSans-Bold." + e) for e in ("pfb", "pfm", "afm"))
    paths = {0: (pfb,), 1: (pfb, pfm), 2: (pfb, afm), 3: (pfb,), 4: (pfb, afm), 5: (pfb, pfm),
             6: (pfb,), 7: (pfb, pfm), 8: (pfb, afm), 9: (afm,), 10: (pfm,), 11: (afm, pfb),
             12: (pfm, pfb), 13: (fx("TypariumTest-Regular.ttf"),),
             14: (fx("TypariumSans-Bold.otf"),), 15: (fx("TypariumPair.ttc"),),
             16: (fx("TypariumWeb-Regular.woff"),), 17: (fx("TypariumTest-Regular.eot"),),
             18: (fx("TypariumTest-Regular.svg"),), 19: (fx("TypariumTest.dfont"),)}
    seeds["paths"] = {"form%02d" % k: parts(k, *v) for k, v in paths.items()}

    # The forms of resourcefork_fuzzer.cpp, by index; 6 is the extended attribute.
    fork = fx("rawfork/TypariumTest Suitcase")
    seeds["resourcefork"] = {
        "dfont": parts(0, fx("TypariumTest.dfont")),
        "macbinary": parts(1, fx("macps-macbinary/TypariumSans.bin")),
        "macbinary-lwfn": parts(1, fx("macps-macbinary/TyparSanBol")),
        "applesingle": parts(1, fx("macps-applesingle/TypariumSans.bin")),
        "appledouble": parts(2, fx("appledouble/._TypariumTest Suitcase")),
        "netatalk": parts(3, fx("netatalk/.AppleDouble/TypariumTest Suitcase")),
        "percent": parts(4, fork), "resource": parts(5, fork), "xattr": parts(6, fork)}

    plists = {}
    for name in ("config.plist", "defaults.plist"):
        plists[name] = read(os.path.join(SOURCE, "resources", name))
    import plistlib
    plists["binary"] = plistlib.dumps(plistlib.loads(plists["defaults.plist"]),
                                      fmt=plistlib.FMT_BINARY)
    plists["unicode"] = plistlib.dumps({"cl\u00e9": ["\u20ac" * 20, 1, 2.5, True, b"\0\1"]},
                                       fmt=plistlib.FMT_BINARY)
    seeds["plist"] = plists

    seeds["host"] = {
        "font": b"<cmd>fontRequest</cmd>\n<protocolVersion>4.10</protocolVersion>\n<font>\n"
                b"<psName>TypariumTest-Regular</psName>\n<familyName>TypariumTest</familyName>\n"
                b"<type>TrueType</type>\n</font>\n",
        "activation": b"<cmd>activationRequest</cmd>\n<targetApp>ABCD</targetApp>\n"
                      b"<targetClass>VTPX</targetClass>\n<font>\n<path>/tmp/x.ttf</path>\n"
                      b"<syncID>1</syncID>\n</font>\n",
        "deactivation": b"<cmd>deactivationRequest</cmd>\n<font>\n<containerID>12 x</containerID>\n"
                        b"<psName>A</psName>\n</font>\n",
        "show": b"<cmd>showRequest</cmd>\n<font>\n<psName>TypariumMark&Co-Regular</psName>\n"
                b"</font>\n",
        "buy": b"<cmd>buyRequest</cmd>\n<font>\n<psName>X</psName>\n</font>\n",
        "check": b"<cmd>deactivationCheckRequest</cmd>\n"}

    def zipped(files):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            for name, content in files.items():
                z.writestr(name, content)
        return buffer.getvalue()
    inner = zipped({"Inner/TypariumSans-Bold.otf": fx("TypariumSans-Bold.otf")})
    seeds["storeimport"] = {
        "fonts": zipped({"Fonts/TypariumTest-Regular.ttf": fx("TypariumTest-Regular.ttf"),
                         "Fonts/readme.txt": b"x"}),
        "nested": zipped({"a.zip": inner, "b/TypariumPair.ttc": fx("TypariumPair.ttc")})}

    bookmark = (b"TPXBOOKMARK1\n{\"device\":\"2049\",\"inode\":\"1234\",\"mtime\":\"1700000000\","
                b"\"path\":\"/tmp/a.ttf\",\"size\":\"100\",\"volume\":\"/\"}")
    index = (b"[{\"origin\":\"/tmp/a.ttf\",\"name\":\"a.ttf\",\"untilQuit\":true,"
             b"\"companions\":[\"a.pfm\"]}]")
    config = (b"<?xml version=\"1.0\"?>\n<fontconfig>\n<selectfont>\n<rejectfont>\n<pattern>\n"
              b"<patelt name=\"file\"><string>/tmp/a.ttf</string></patelt>\n"
              b"<patelt name=\"index\"><int>0</int></patelt>\n</pattern>\n</rejectfont>\n"
              b"</selectfont>\n</fontconfig>\n")
    seeds["appfiles"] = {"bookmark": parts(0, bookmark), "index": parts(2, index),
                         "fontconfig": parts(3, config)}
    seeds["appfiles"]["languages"] = parts(1, language_database())

    for target, files in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)


if __name__ == "__main__":
    main()
