#!/usr/bin/python3
"""Writes a seed corpus for every fuzz target of this folder from the test fixtures:

  make_seeds.py <built fixtures folder> <output folder> [<replyseeds program>]

Each target gets <output>/<target>/ with inputs in the layout its entry expects (see
fuzzsupport.h: a selector byte, then parts with 3-byte lengths, the last part without), and
the inputs kept for it in tests/fixtures/fuzz/<target>/ (among them small hostile ones for
the targets over libraries that carry no instrumentation: libplist, qpdf, libarchive).

The targets over replies and documents (serverreply, serverrecords, previewreply, storereply,
pluginreply, psdfonts, idmldocument) are seeded from what the fuzz build's replyseeds program
writes: the loopback font server's and store's replies, the application's replies to the
plug-ins' requests, and the tests' Photoshop and IDML documents. Without the program's path
it is looked for in build-fuzz/ of the source tree.
"""
import gzip
import io
import os
import plistlib
import sqlite3
import subprocess
import sys
import tempfile
import zipfile
import zlib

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


def zipped(files):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in files.items():
            z.writestr(name, content)
    return buffer.getvalue()


def pdf(objects):
    """A PDF of the numbered objects (bytes each, object 1 the catalog) with its xref table."""
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


def document_pdf():
    content = b"BT /F1 12 Tf 72 720 Td (Typarium) Tj /F2 10 Tf (sample) Tj ET"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Quenby-Italic "
        b"/FontDescriptor 7 0 R >>",
        b"<< /Type /FontDescriptor /FontName /ABCDEF+Quenby-Italic /Flags 96 "
        b"/FontBBox [0 -200 1000 900] /ItalicAngle -12 /Ascent 800 /Descent -200 "
        b"/CapHeight 700 /StemV 80 >>",
    ])


XMP_FONTS = (
    b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
    b"<rdf:RDF><rdf:Description><xmpTPg:Fonts><rdf:Bag>"
    b'<rdf:li rdf:parseType="Resource"><stFnt:fontName>Quenby-Bold</stFnt:fontName>'
    b"<stFnt:fontFamily>Quenby</stFnt:fontFamily><stFnt:fontFace>Bold</stFnt:fontFace>"
    b"<stFnt:fontType>OpenTypeCFF</stFnt:fontType><stFnt:versionString>1.0</stFnt:versionString>"
    b"<stFnt:composite>False</stFnt:composite><stFnt:fontFileName>Quenby-Bold.otf"
    b"</stFnt:fontFileName></rdf:li>"
    b'<rdf:li rdf:parseType="Resource"><stFnt:fontName>Tessel&#x2D;Italic</stFnt:fontName>'
    b"<stFnt:fontFamily>Tessel &amp; Co</stFnt:fontFamily><stFnt:fontFace>Italic"
    b"</stFnt:fontFace><stFnt:fontType>TrueType</stFnt:fontType>"
    b"<stFnt:composite>True</stFnt:composite></rdf:li>"
    b'</rdf:Bag></xmpTPg:Fonts></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')

SVG_DOCUMENT = (
    b'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="200" height="80">'
    b"<style>.t { font-family: 'Tessel Co', serif; font-weight: bold }</style>"
    b'<text x="4" y="30" font-family="Quenby" font-style="italic">Typarium</text>'
    b'<text class="t" x="4" y="60" style="font: 12px Helvetica">sample</text></svg>\n')


def document_seeds():
    rtf = (b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
           b"{\\f1\\froman\\fprq2 Times New Roman;}{\\f2\\fnil Quenby-Bold;}}"
           b"{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 Typarium \\f1 sample\\par "
           b"\\f2 caf\\'e9 \\u8364?\\par}\n")
    eps = (b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 80\n"
           b"%%DocumentNeededResources: font Helvetica Times-Roman\n%%+ font Quenby-Bold\n"
           b"%%DocumentSuppliedResources: font Tessel-Italic\n%%EndComments\n"
           b"%%BeginResource: font Tessel-Italic\n/Tessel-Italic findfont pop\n%%EndResource\n"
           b"/Helvetica findfont 12 scalefont setfont 10 40 moveto (Typarium) show\n"
           b"showpage\n%%EOF\n")
    xml = (b'<?xml version="1.0"?>\n<sl:document xmlns:sl="http://developer.apple.com/namespaces/sl" '
           b'xmlns:sf="http://developer.apple.com/namespaces/sf" '
           b'xmlns:sfa="http://developer.apple.com/namespaces/sfa">'
           b'<sf:fontName><sf:string sfa:string="Quenby-Bold"/></sf:fontName>'
           b'<font key="NSFont" name="Tessel-Italic" size="12"/></sl:document>\n')
    return {
        "documentpdf": {"plain.pdf": document_pdf()},
        "documentrtf": {"plain.rtf": rtf},
        "documentsvg": {"plain.svg": SVG_DOCUMENT},
        "documenteps": {"plain.eps": eps},
        "documentxml": {"index.xml": xml},
        "documentxmp": {"fonts.xmp": XMP_FONTS},
        "documentarchive": {
            "document.idml": zipped({"mimetype": b"application/vnd.adobe.indesign-idml-package",
                                     "designmap.xml": b"<Document/>",
                                     "META-INF/metadata.xml": XMP_FONTS}),
            "image.svgz": gzip.compress(SVG_DOCUMENT)},
    }


# Small inputs of the shapes that were hostile at full size, for the targets over the PDF,
# property-list and zip libraries, which carry no coverage instrumentation: the fuzzer only
# reaches their deep paths from seeds that already take them.

def pdf_page(resources=b"<< /Font << /F1 4 0 R >> >>"):
    return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources
            + b" >>")


PDF_FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"
PDF_HEAD = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"]


def pdf_seeds():
    deep_tree = [PDF_HEAD[0], b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>", None, PDF_FONT]
    for i in range(30):
        kid = 6 + i if i + 1 < 30 else 3
        deep_tree.append(b"<< /Type /Pages /Parent %d 0 R /Kids [%d 0 R] /Count 1 >>"
                         % (4 + i if i else 2, kid))
    deep_tree[2] = b"<< /Type /Page /Parent 34 0 R /Resources << /Font << /F1 4 0 R >> >> >>"
    chain = PDF_HEAD + [pdf_page(b"<< /Font << /F1 4 0 R >> /Chain 5 0 R >>"), PDF_FONT]
    chain += [b"[%d 0 R]" % (6 + i) for i in range(19)] + [b"[/End]"]
    return {
        "gen-nested-arrays.pdf": pdf(PDF_HEAD + [pdf_page(b"<< /Font << /F1 4 0 R >> /D 5 0 R >>"),
                                                 PDF_FONT, b"[" * 40 + b"/X" + b"]" * 40]),
        "gen-page-cycle.pdf": pdf([PDF_HEAD[0], b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                                   pdf_page(), PDF_FONT,
                                   b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 3 0 R] "
                                   b"/Count 1 >>"]),
        "gen-deep-page-tree.pdf": pdf(deep_tree),
        "gen-shared-page.pdf": pdf([PDF_HEAD[0], b"<< /Type /Pages /Kids [" + b"3 0 R " * 20
                                    + b"] /Count 20 >>", pdf_page(), PDF_FONT]),
        "gen-reference-chain.pdf": pdf(chain)}


def bplist(objects, top=0):
    """A binary property list of the encoded objects (references one byte wide)."""
    out = bytearray(b"bplist00")
    offsets = []
    for body in objects:
        offsets.append(len(out))
        out += body
    table = len(out)
    for offset in offsets:
        out += offset.to_bytes(2, "big")
    out += bytes(6) + bytes([2, 1]) + len(objects).to_bytes(8, "big") + top.to_bytes(8, "big")
    return bytes(out + table.to_bytes(8, "big"))


def plist_seeds():
    # Arrays each naming the next twice: shared references that a reader must not expand.
    depth = 6
    shared = bplist([bytes([0xA2, i + 1, i + 1]) for i in range(depth)] + [b"\x10\x01"])
    # Templates sharing one configuration object.
    count = 6
    keys = [bytes([0x50 | len(b"Template %d" % i)]) + b"Template %d" % i for i in range(count)]
    config = count + 1
    root = bytes([0xD0 | count]) + bytes(range(1, count + 1)) + bytes([config]) * count
    templates = bplist([root] + keys + [bytes([0xA1, config + 1]), bytes([0xA1, config + 2]),
                                        bytes([0xD1, config + 3, config + 4]),
                                        b"\x5dcopmonentType", b"\x10\x01"])
    return shared, templates


def zip_without_directory(names, content=bytes(4096)):
    """Members with data descriptors and no central directory: sizes known only at their end."""
    import struct
    import zlib
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(content) + packer.flush()
    crc = zlib.crc32(content)
    out = bytearray()
    for name in names:
        encoded = name.encode()
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, 8, 0, 0, 0, 0, 0, len(encoded), 0)
        out += encoded + packed
        out += struct.pack("<IIII", 0x08074B50, crc, len(packed), len(content))
    return bytes(out)


def zip_with_links(links, files):
    """A zip whose members include symbolic links (name -> target)."""
    import stat
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, target in links:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, target)
        for name, content in files.items():
            z.writestr(name, content)
    return buffer.getvalue()


def mtx_seed(eot):
    """The compressed font data of an embedded OpenType file, when it holds any."""
    font_size = int.from_bytes(eot[4:8], "little")
    flags = int.from_bytes(eot[12:16], "little")
    data = bytearray(eot[len(eot) - font_size:])
    if flags & 0x10000000:
        data = bytearray(b ^ 0x50 for b in data)
    return bytes(data) if flags & 0x4 else None


def library_database():
    """An empty library database made from the application's own schema."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "FontDatabase.db")
        db = sqlite3.connect(path)
        with open(os.path.join(SOURCE, "resources", "DatabaseInit.sql"), encoding="utf-8") as f:
            db.executescript(f.read())
        db.commit()
        db.close()
        return read(path)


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


SEPARATOR = b"\x0a\x0d\x0a5eP3RaT0R\x0d\x0a\x0d"


def first_message(reply):
    """The XML document of a font-server reply's first message, inflated when it came deflated."""
    message = reply.split(SEPARATOR, 1)[0]
    if message.startswith(b"<?xml"):
        return message
    try:
        return zlib.decompress(message)
    except zlib.error:
        return None


def deflated_frames(reply):
    """The reply with every plain XML message deflated, as the server sends them when asked to."""
    parts = reply.split(SEPARATOR)
    return SEPARATOR.join(zlib.compress(p) if p.startswith(b"<?xml") else p for p in parts)


# The namespaced replies the plug-in core checks against the protocol's schema.
NAMESPACED = b'<cmd xmlns="https://www.velmora.com/schema/TpxPluginCommunication_1.0">%s</cmd>'
NAMESPACED_REPLIES = {
    "font": b"<fontRequestReply><showWindow>true</showWindow><fonts><font syncID=\"1\"><type>OT_TT</type>"
            b"<psName>TypariumTest-Regular</psName><styleName>Regular</styleName><familyName>TypariumTest"
            b"</familyName><count>2</count><isActive>1</isActive><containerID>3</containerID>"
            b"<fontInfos><fontInfo><containerID>3</containerID><description>\"TypariumTest-Regular.ttf\", "
            b"Sets - Posters &amp; &lt;Covers&gt;</description></fontInfo></fontInfos></font>"
            b"<font syncID=\"2\"><psName>Missing-Regular</psName><count>0</count></font></fonts>"
            b"</fontRequestReply>",
    "show": b"<showRequestReply><fonts><font syncID=\"1\"><psName>TypariumSans-Bold</psName><type>OT_T1</type>"
            b"<count>1</count></font></fonts></showRequestReply>",
    "activation": b"<activationRequestReply><fonts><font syncID=\"1\"><activationSuccessfull>1"
                  b"</activationSuccessfull></font><font syncID=\"2\"><activationSuccessfull>0"
                  b"</activationSuccessfull></font></fonts></activationRequestReply>",
    "buy": b"<buyRequestReply><handled>true</handled></buyRequestReply>",
}

# The plug-in target's readers (its first byte) that each kind of the application's replies
# goes to: the font request's reply both cleaned and as it came.
PLUGIN_READERS = {"font": (0, 4), "show": (1,), "buy": (1,), "activation": (2,), "deactivation": (2,),
                  "check": (0,)}


def reply_seeds(program, fixtures):
    """The seeds of the reply and document targets, from what the program writes."""
    with tempfile.TemporaryDirectory() as folder:
        # The program links the fuzz build's instrumented libraries; what the libraries it uses
        # leave allocated at its exit is no finding.
        subprocess.run([program, fixtures, folder], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0"))
        written = {}
        for kind in sorted(os.listdir(folder)):
            written[kind] = {name: read(os.path.join(folder, kind, name))
                             for name in sorted(os.listdir(os.path.join(folder, kind)))}

    seeds = {target: {} for target in ("serverreply", "serverrecords", "previewreply", "storereply",
                                       "pluginreply", "psdfonts", "idmldocument")}
    for name, reply in written["server"].items():
        seeds["serverreply"]["peer-" + name] = reply
        seeds["serverreply"]["peer-deflated-" + name] = deflated_frames(reply)
        document = first_message(reply)
        if document and name != "session":
            seeds["serverrecords"]["peer-" + name] = document
    # The first byte cuts the stream into chunks of that size (0: one piece).
    for name, reply in list(written["preview"].items()) + [("session-preview", written["server"]["preview"])]:
        for chunk in (0, 1, 7, 200):
            seeds["previewreply"]["peer-%s-chunk%d" % (name, chunk)] = bytes([chunk]) + reply
    for name, reply in written["store"].items():
        seeds["storereply"]["peer-%s.plist" % name] = reply
        seeds["storereply"]["peer-%s.bplist" % name] = plistlib.dumps(plistlib.loads(reply),
                                                                       fmt=plistlib.FMT_BINARY)
    for name, reply in written["plugin"].items():
        for reader in PLUGIN_READERS[name.split("-")[0]]:
            seeds["pluginreply"]["app-%s-%d" % (name, reader)] = bytes([reader]) + reply
    for name, body in NAMESPACED_REPLIES.items():
        seeds["pluginreply"]["namespaced-" + name] = b"\x03" + NAMESPACED % body
    for name, document in written["psd"].items():
        # Engine data goes after a first byte that is not the start of a document.
        seeds["psdfonts"][name] = b"E" + document if name.endswith(".engine") else document
    seeds["idmldocument"] = dict(written["idml"])
    return seeds


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    fixtures, out = sys.argv[1], sys.argv[2]
    program = sys.argv[3] if len(sys.argv) == 4 else os.path.join(SOURCE, "build-fuzz", "tests",
                                                                  "fuzz", "replyseeds")
    fx = lambda name: read(os.path.join(fixtures, name))  # noqa: E731
    seeds = {}

    sfnt = [n for n in sorted(os.listdir(fixtures)) if n.endswith((".ttf", ".otf"))]
    seeds["glyphs"] = {n: fx(n) for n in sfnt}
    seeds["reader"] = {n: fx(n) for n in sfnt + [n for n in sorted(os.listdir(fixtures))
                                                 if n.endswith((".ttc", ".eot", ".woff"))]}
    seeds["svg"] = {"svg": fx("TypariumTest-Regular.svg")}
    seeds["type1program"] = {n: fx(n) for n in ("TypariumSans-Bold.pfb", "TypariumFlex-Regular.pfb",
                                                 "GlyphCustom-Regular.pfb")}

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
    plists["binary"] = plistlib.dumps(plistlib.loads(plists["defaults.plist"]),
                                      fmt=plistlib.FMT_BINARY)
    plists["unicode"] = plistlib.dumps({"cl\u00e9": ["\u20ac" * 20, 1, 2.5, True, b"\0\1"]},
                                       fmt=plistlib.FMT_BINARY)
    shared_plist, many_templates = plist_seeds()
    plists["gen-shared-references"] = shared_plist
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

    inner = zipped({"Inner/TypariumSans-Bold.otf": fx("TypariumSans-Bold.otf")})
    seeds["storeimport"] = {
        "fonts": zipped({"Fonts/TypariumTest-Regular.ttf": fx("TypariumTest-Regular.ttf"),
                         "Fonts/readme.txt": b"x"}),
        "nested": zipped({"a.zip": inner, "b/TypariumPair.ttc": fx("TypariumPair.ttc")}),
        "gen-link-chain": zip_with_links([("x", "."), ("x/u1", ".."), ("u1/u2", "..")],
                                         {"u1/u2/escaped.txt": b"x", "Fonts/readme.txt": b"x"}),
        "gen-no-directory": zip_without_directory(["Fonts/a.ttf", "__MACOSX/._f"])}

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

    seeds.update(document_seeds())
    seeds["documentpdf"].update(pdf_seeds())
    seeds["documentarchive"]["gen-no-directory.idml"] = zip_without_directory(
        ["Stories/Story_1.xml", "Stories/Story_2.xml", "META-INF/metadata.xml"], XMP_FONTS)
    seeds["mtx"] = {}
    compressed = mtx_seed(fx("TypariumTest-Compressed.eot"))
    if compressed:
        seeds["mtx"]["compressed.mtx"] = compressed

    # A template file as the export writes it: binary, title -> configuration.
    configurations = plistlib.loads(read(os.path.join(SOURCE, "resources",
                                                      "PrintConfigurations.plist")))
    if isinstance(configurations, dict):
        configurations = list(configurations.values())
    templates = {}
    for number, entry in enumerate(configurations[:3]):
        if isinstance(entry, dict):
            entry = entry.get("configuration", [])
        templates["Template %d" % (number + 1)] = entry
    seeds["printtemplate"] = {
        "binary": plistlib.dumps(templates, fmt=plistlib.FMT_BINARY),
        "xml": plistlib.dumps(templates),
        "gen-shared-configuration": many_templates}

    licences = os.path.join(SOURCE, "resources", "Licenses")
    seeds["licencertf"] = {name: read(os.path.join(licences, name))
                           for name in sorted(os.listdir(licences)) if name.endswith(".rtf")}

    database = library_database()
    preferences = read(os.path.join(SOURCE, "resources", "defaults.plist"))
    seeds["configuration"] = {
        "database": parts(0, database),
        "preferences": parts(1, preferences),
        "preferences-binary": parts(1, plists["binary"]),
        "gen-preferences-shared-references": parts(1, shared_plist),
        "backup": parts(2, zipped({"FontDatabase.db": database,
                                   "com.velmora.Typarium.plist": preferences,
                                   "CLIENT_PATH/Fonts/TypariumTest-Regular.ttf":
                                       fx("TypariumTest-Regular.ttf")}))}

    if os.access(program, os.X_OK):
        seeds.update(reply_seeds(program, os.path.abspath(fixtures)))
    else:
        print("make_seeds.py: %s is not built: the reply and document targets get only their kept "
              "inputs" % program, file=sys.stderr)

    # What fuzzing kept for each target seeds it too.
    kept = os.path.join(SOURCE, "tests", "fixtures", "fuzz")
    for target in sorted(os.listdir(kept)):
        folder = os.path.join(kept, target)
        if target == "findings" or not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if os.path.isfile(os.path.join(folder, name)) and not name.startswith("."):
                seeds.setdefault(target, {})["kept-" + name] = read(os.path.join(folder, name))

    for target, files in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)


if __name__ == "__main__":
    main()
