// The parsers find exactly the fonts a document names, and refuse hostile documents with a
// reason instead of crashing, hanging or unpacking without bound.
#include "documentbuilders.h"
#include "documents/documentarchive.h"
#include "documents/documentfonts.h"
#include "documents/pdffonts.h"
#include "documents/textdocuments.h"
#include "documents/xmpfonts.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>

namespace documentparsers_test {

using namespace DocumentFonts;
using namespace DocumentBuilders;

namespace {

// One joined string makes a failed comparison print both lists whole. The order counts, so
// expected names have to be listed in the order the parser's result gives them.
std::string names(const QStringList &list)
{
    return list.join(u',').toStdString();
}

// The keys of a result come out sorted, whatever the order in the document, which is why the
// expected lists in this file are written alphabetically.
std::string names(const ParseResult &result)
{
    return names(result.fonts.keys());
}

// Window bits of 31 ask zlib for the largest window of 15 and, by the 16 added to it, for a gzip
// wrapper.
QByteArray gzip(const QByteArray &data)
{
    return compressed(data, 31);
}

// Returns the path so that a table of cases can write its file and name it in one expression. The
// file is closed when the function returns, so the parsers see it complete.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    // Lets a name hold folders, as packages such as Letter.rtfd/TXT.rtf need.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Objects 1 to 3 of a one-page document. The page looks for its resources in object 4, so what a
// test appends first has to be that dictionary, unless the test replaces the page as well.
const QList<QByteArray> kPageTree = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R >>",
};

} // namespace

TEST(TextDocumentParsers, FindExactlyTheNamedFonts)
{
    // The text parsers share one signature, so a case can name its parser by pointer and one loop
    // runs them all.
    struct Case
    {
        const char *what;
        ParseResult (*parser)(QByteArrayView);
        QByteArray document;
        QStringList expected;
    };
    // Traps among the good names: a continuation line that is indented, a subset comment whose
    // second word is no font, a procset in the middle of a resource list, and a continuation after
    // the comments have ended. Adobe_Stuff, Subset and Not-Listed must stay out of the result.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n"
                           "%%DocumentNeededFonts: Quenby-Bold\n"
                           "%%+ Tessel-Italic\n"
                           "  %%+ Marlow-Roman\n"
                           "%%DocumentFonts: Alpha-One Beta-Two\n"
                           "%%IncludeResource: font Gamma-Three\n"
                           "%%BeginResource: font Delta-Four\n"
                           "%ADOBeginSubsetFont: Epsil-Five Subset\n"
                           "%%DocumentNeededResources: font Zeta-Six Eta-Seven\n"
                           "%%+ procset Adobe_Stuff 1.0 0\n"
                           "%%+ font Theta-Eight\n"
                           "%%EndComments\n"
                           "%%+ Not-Listed\n"
                           "/Iota-Nine findfont 12 scalefont setfont\n";
    // The same text with CR alone between lines, as old Mac files have it, must give the same
    // fonts; a parser that splits at LF would see a single long line.
    QByteArray epsCr = eps;
    epsCr.replace('\n', '\r');
    const QStringList epsFonts = {"Alpha-One", "Beta-Two", "Delta-Four", "Epsil-Five", "Eta-Seven",
                                  "Gamma-Three", "Iota-Nine", "Marlow-Roman", "Quenby-Bold",
                                  "Tessel-Italic", "Theta-Eight", "Zeta-Six"};
    // Shows each place for a family: attributes in either kind of quotes, a style attribute and a
    // style element. Of the list 'Marlow Serif', serif the first family counts, and the spaces and
    // the ABCDEF+ prefix around Minion-Regular go.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n"
                           "<text x=\"1\" font-family=\"Quenby Sans\">a</text>\n"
                           "<text font-family=\" ABCDEF+Minion-Regular \">s</text>\n"
                           "<text font-family='Tessel'>b</text>\n"
                           "<text style=\"fill:red; font-family: 'Marlow Serif', serif\">c</text>\n"
                           "<style>.a { font-family:Arnold-Bold }</style>\n"
                           "<text font-size=\"9\">no family</text>\n</svg>\n";
    // The bytes FF FE mark little-endian UTF-16. The length is given because each unit takes two
    // bytes, half of them zero in this text, and a length counted up to a zero would stop at once.
    QByteArray svgUtf16 = QByteArray("\xff\xfe", 2);
    const QString svgText = QString::fromUtf8(svg);
    svgUtf16.append(reinterpret_cast<const char *>(svgText.utf16()), svgText.size() * 2);
    const QStringList svgFonts = {"Arnold-Bold", "Marlow Serif", "Minion-Regular", "Quenby Sans",
                                  "Tessel"};

    // Two short names are missing from what is expected: Arno in the first font table and Cmr5
    // before findfont, both of four letters. CMR7, as short, is kept because a DSC comment names
    // it.
    const Case cases[] = {
        {"rtf font table", fontsInRtf,
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Quenby;}{\\f1\\froman\\FCHARSET0 Tessel "
         "Serif;}{\\f2\\fcharset0 Arno;}{\\f3\\fswiss\\fcharset128 Marlow-Bold;}}\\f0 text}",
         {"Marlow-Bold", "Quenby", "Tessel Serif"}},
        // Whole names: past the control words and groups before them, up to the ";".
        {"rtf names of several words and subsets", fontsInRtf,
         "{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
         "Times New Roman{\\*\\falt Times};}\n{\\f1\\fnil\\fcharset0 ABCDEF+Minion-Regular ;}"
         "{\\f2\\fnil\\fcharset0 Caf\\'e9 Sans;}{\\f3\\fnil\\fcharset0 \\u20320?\\u22909?Mincho;}}}",
         {"Café Sans", "Minion-Regular", "Times New Roman", QString::fromUtf8("你好Mincho")}},
        {"rtf without a closing semicolon", fontsInRtf, "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Quenby",
         {}},
        {"eps comments", fontsInEps, eps, epsFonts},
        {"eps with CR line ends", fontsInEps, epsCr, epsFonts},
        {"eps (atend)", fontsInEps, "%%DocumentFonts: (atend)\n%%+ (atend)\n", {}},
        // Lists of several names a line, as TeX's dvips writes them; names of comments are
        // font names however short; an empty list names nothing; procedures that end in
        // findfont are no names.
        {"eps lists of names", fontsInEps,
         "%!PS-Adobe-2.0 EPSF-2.0\n"
         "%%DocumentFonts:\n"
         "%%DocumentFonts: CMR10 CMMI10\n"
         "%%+ CMR7 CMR8 CMSY10\n"
         "%%DocumentNeededFonts:   \n"
         "%%EndComments\n"
         "/MakeTransformedFont{ findfont dup maxlength dict begin } def\n"
         "/MFEmb{findfont} bind def\n"
         "/Cmr5 findfont /Quenby-Bold findfont\n",
         {"CMMI10", "CMR10", "CMR7", "CMR8", "CMSY10", "Quenby-Bold"}},
        {"eps subsets and resource arguments", fontsInEps,
         "%%DocumentNeededFonts: ABCDEF+Minion-Regular\n"
         "%%BeginResource: font GHIJKL+Quenby-Bold 28000 0\n"
         "%%IncludeResource: font Tessel-Italic\t\n"
         "/ABC+Short findfont\n",
         {"ABC+Short", "Minion-Regular", "Quenby-Bold", "Tessel-Italic"}},
        {"svg attributes and style", fontsInSvg, svg, svgFonts},
        {"svg in UTF-16", fontsInSvg, svgUtf16, svgFonts},
        {"pages and keynote xml", fontsInXml,
         "<sf:fontName><sf:string sfa:string=\"Quenby-Bold\"/></sf:fontName>"
         "<font key=\"NSFont\" name=\"Tessel Italic\" size=\"12\"/><font key=\"NSFont\" name=\"",
         {"Quenby-Bold", "Tessel Italic"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = c.parser(c.document);
        // Finding no font is not an error for these parsers: the unclosed RTF table and the
        // (atend) comments give an empty result that is still ok.
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(names(result), names(c.expected));
        // These formats tell nothing about a font but its name, so its details must hold that one
        // key and no empty entries for the others.
        for (const QString &name : result.fonts.keys())
            EXPECT_EQ(result.fonts[name], (FontInfo{{kPostScriptName, name}}));
    }
}

TEST(XmpFontList, KeepsTheFullerEntrySkipsCompositesAndResolvesReferences)
{
    // Five entries for two results: Quenby-Bold comes twice, first in full and then barer,
    // Composite-Font is marked composite, and the last has no name. A null QString leaves its
    // element out of the packet altogether.
    const QByteArray packet = xmpPacket({
        {"Quenby-Bold", "Quenby", "Bold", "OpenTypeCFF", "Version 2.001", "Quenby-Bold.otf"},
        {"Quenby-Bold", "Quenby", QString(), QString(), QString(), QString()},
        {"Tessel&#x2D;Italic", "Tessel &amp; Co", "Italic", "TrueType", QString(), QString()},
        {"Composite-Font", "Composite", "Regular", "Type1", QString(), QString(), true},
        {QString(), "Nameless", "Regular", "Type1", QString(), QString()},
    });
    // The packet is found among the bytes of a binary document.
    const QByteArray indd = QByteArray(4096, '\x06') + packet + QByteArray(512, '\0');
    // 4096 bytes of binary data come before the packet and 512 zeros after it, so the parser has
    // to search for it and cannot take the document for XML.
    const ParseResult result = fontsInXmp(indd);
    ASSERT_TRUE(result.ok());
    // The reference &#x2D; in the second name is a hyphen, so the font must appear as
    // Tessel-Italic and not with the reference in its name.
    EXPECT_EQ(names(result), "Quenby-Bold,Tessel-Italic");
    // The barer entry came later in the packet and must not have replaced this one or emptied its
    // fields.
    EXPECT_EQ(result.fonts["Quenby-Bold"],
              (FontInfo{{kPostScriptName, "Quenby-Bold"}, {kFamilyName, "Quenby"},
                        {kStyleName, "Bold"}, {kFormatName, "OpenTypeCFF"},
                        {kVersion, "Version 2.001"}, {kFileName, "Quenby-Bold.otf"}}));
    EXPECT_EQ(result.fonts["Tessel-Italic"][kFamilyName], "Tessel & Co");

    // Older documents use the "xap" prefix.
    EXPECT_EQ(names(fontsInXmp(xmpPacket({{"Marlow-Roman", "Marlow", "Roman", "Type1", {}, {}}},
                                         "xapTPg"))),
              "Marlow-Roman");
    // A bag that never ends gives nothing.
    QByteArray open = packet;
    // The cut falls just before the closing tag of the Fonts element, so all five entries are
    // still whole and yet none may be reported.
    open.truncate(packet.indexOf("</xmpTPg:Fonts>"));
    EXPECT_TRUE(fontsInXmp(open).fonts.isEmpty());
}

TEST(XmpFontList, ReadsABoundedNumberOfEntries)
{
    // One entry more than the cap, and the extra one alone has another name. Its absence shows
    // that reading stopped at the cap, while the repeated name before it collapses into a single
    // font.
    QList<XmpFont> fonts(kMaxXmpItems + 1, {"Quenby-Bold", "Quenby", "Bold", {}, {}, {}});
    fonts.last().psName = "Tessel-Italic";
    const ParseResult result = fontsInXmp(xmpPacket(fonts));
    EXPECT_EQ(names(result), "Quenby-Bold");
    // Reaching the cap keeps what was read so far and sets an error too, so a caller gets both.
    EXPECT_TRUE(result.error.contains(QLatin1String("more than 50000 fonts")))
        << result.error.toStdString();
}

TEST(PdfFonts, FindsEmbeddedReferencedNestedAndAnnotationFonts)
{
    // Needs the DejaVu fonts at this path. A real font file is embedded as object 12, so the walk
    // meets a large binary stream among the objects.
    const QByteArray fontFile = fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    QList<QByteArray> objects = kPageTree;
    // Replaces object 3 with a page that also has an annotation, the one way to object 9 and from
    // there to Arnold-Roman.
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R "
                 "/Annots [9 0 R] >>";
    // The position in the list gives the object number, so the numbers in the references hold only
    // while the order stays as it is. F4, named /A+B, is expected nowhere in the result, and the
    // key /basefont of F3 counts in lower case too.
    objects += {
        /* 4 */ "<< /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Fm1 8 0 R >> >>",
        /* 5 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Quenby-Bold >>",
        /* 6 */ "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans-Bold "
                "/Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        /* 7 */ "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans-Bold "
                "/FontDescriptor 11 0 R >>",
        /* 8 */ stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << "
                       "/F3 << /Type /Font /Subtype /Type1 /basefont /Marlow-Italic >> >> >>",
                       "BT /F3 12 Tf (a) Tj ET"),
        /* 9 */ "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /P 3 0 R /AP << /N 10 0 R >> >>",
        /* 10 */ stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << "
                        "/F4 << /BaseFont /A+B >> /F5 << /BaseFont /Arnold-Roman >> >> >>",
                        "BT /F5 9 Tf (b) Tj ET"),
        /* 11 */ "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans-Bold /FontFile2 12 0 R >>",
        /* 12 */ stream("", fontFile),
    };
    // Without cross-reference or object streams, this form tests the walk from page to font by
    // itself.
    const QByteArray document = pdf(objects);
    const QStringList expected = {"Arnold-Roman", "DejaVuSans-Bold", "Marlow-Italic",
                                  "Quenby-Bold"};
    const ParseResult plain = fontsInPdf(document);
    ASSERT_TRUE(plain.ok()) << plain.error.toStdString();
    EXPECT_EQ(names(plain), names(expected));

    // The same document rewritten by qpdf with compressed object streams.
    if (!TestProbe::hasProgram("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    QTemporaryDir dir;
    const QString in = write(dir, "in.pdf", document);
    const QString out = dir.filePath("out.pdf");
    // The exit code has to be 0. qpdf ends with another code for warnings as well, so this also
    // checks that the document made above is well formed.
    ASSERT_EQ(QProcess::execute("qpdf", {"--object-streams=generate", "--compress-streams=y",
                                         in, out}),
              0);
    const QByteArray rewritten = fileBytes(out);
    // If a name could still be read in the file, finding it would prove nothing about object
    // streams.
    ASSERT_FALSE(rewritten.contains("/Quenby-Bold")); // the names are compressed now
    const std::optional<ParseResult> result = fontInfosForFile(out);
    ASSERT_TRUE(result && result->ok());
    EXPECT_EQ(names(*result), names(expected));
}

namespace {

// Pages sharing one resource dictionary, reached through what object streams hold as a
// manual's writer packs them: fonts by reference and by direct dictionary, a key spelt with an
// escape or in lower case, a descendant's name in an object of its own, a form and an
// appearance stream (written beside the object streams) whose resources are packed, links
// that lead nowhere, and strings that look like references or hold brackets.
QList<QByteArray> packedManual()
{
    // The expected names by their paths: Arnold-Roman by 6, 9 and 12; Tessel-Italic in 7, where
    // #46 stands for F; Marlow-Italic by the form 8, then 10 and 11; Helvetica-Oblique by the
    // default resources of 15; Widget-Serif by 19 and 21; Widget-Sans by 20 and 22. The strings
    // with brackets and the comment holding a parenthesis would unbalance a scanner that counts
    // brackets without knowing strings.
    return {
        /* 1 */ "<< /Type /Catalog /Pages 2 0 R >>",
        // Resources inherited from the tree's node are not met: the walk does not climb.
        /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F9 << "
                "/BaseFont /Inherited-Only >> >> >> >>",
        /* 3 */ "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Annots [13 0 R 14 0 R 15 0 R] >>",
        /* 4 */ "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Annots [16 0 R 14 0 R] >>",
        /* 5 */ "<< /Font << /F1 6 0 R /F2 7 0 R >> /XObject << /Fm 8 0 R >> >>",
        /* 6 */ "<< /Type /Font /Subtype /Type0 /BaseFont /Arnold-Roman-Identity-H /Encoding "
                "/Identity-H /DescendantFonts [9 0 R] >>",
        /* 7 */ "<< /Type /Font /Subtype /Type1 /Base#46ont /ABCDEF+Tessel-Italic >>",
        /* 8 */ stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 10 0 R",
                       "BT /F3 12 Tf (a) Tj ET"),
        /* 9 */ "<< /Type /Font /Subtype /CIDFontType2 /BaseFont 12 0 R >>",
        /* 10 */ "<< /Font << /F3 11 0 R >> >>",
        /* 11 */ "<< /Type /Font /Subtype /Type1 /basefont /Marlow-Italic >>",
        /* 12 */ "/Arnold-Roman",
        /* 13 */ "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Border 17 0 R /A << /S /URI "
                 "/URI (http://example.org/R 1 0 R\\) BaseFont [) >> >>",
        /* 14 */ "<< /Type /Annot /Subtype /Link /Border[0 0 0]/H/I/C[1 0 0] /Rect [ 84.4 347.7 "
                 "109.4 357.5 ]/A << /S /GoTo /D (HD.17582) >> >>",
        /* 15 */ "<< /Type /Annot /Subtype /FreeText /Rect [0 0 9 9] /Contents (a\\) (b) [c) "
                 "/NM <zz> /DR << /Font << /Helv 18 0 R >> >> /AP << /N 19 0 R >> >>",
        /* 16 */ "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /AP << /N 20 0 R >> % (\n"
                 "/F 4 >>",
        /* 17 */ "[0 0 0]",
        /* 18 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >>",
        /* 19 */ stream("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /Font << /F 21 "
                        "0 R >> >>", "BT /F 9 Tf (b) Tj ET"),
        /* 20 */ stream("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources 22 0 R",
                        "BT /W 9 Tf (c) Tj ET"),
        /* 21 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Widget-Serif >>",
        /* 22 */ "<< /Font << /W << /Type /Font /BaseFont /Widget-Sans >> >> >>",
    };
}

} // namespace

// Objects packed into object streams give the fonts that the same objects give written plainly,
// through every way from a page to a font, and so does an object stream laid out unusually (a
// comment before its offsets).
TEST(PdfFonts, PackedObjectsGiveTheFontsOfPlainOnes)
{
    // Twenty-two objects, so one object stream takes all that can be packed; the three streams,
    // the form and the two appearances, stay outside it.
    const QList<QByteArray> objects = packedManual();
    // Inherited-Only is left out because it hangs on the page-tree node and not on a page.
    const std::string expected = "Arnold-Roman,Helvetica-Oblique,Marlow-Italic,Tessel-Italic,"
                                 "Widget-Sans,Widget-Serif";
    // The comment in the last case is counted in /First, as the builder measures the header with
    // its prefix, so the objects still begin where the dictionary says.
    const struct
    {
        const char *what;
        QByteArray document;
    } cases[] = {
        {"plain objects", pdf(objects)},
        {"packed", pdfInObjectStream(objects)},
        {"packed after a comment", pdfInObjectStream(objects, {.headerPrefix = "% offsets\n"})},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten in each round. Reading from the file goes through the
        // dispatch by extension, the other call straight to the PDF parser.
        const std::optional<ParseResult> fromFile = fontInfosForFile(write(dir, "Packed.pdf",
                                                                           c.document));
        ASSERT_TRUE(fromFile);
        for (const ParseResult &result : {fontsInPdf(c.document), *fromFile}) {
            EXPECT_TRUE(result.ok()) << result.error.toStdString();
            EXPECT_EQ(names(result), expected);
        }
    }

    // A number too large for qpdf damages its own object alone, packed as written plainly.
    QList<QByteArray> tooLarge = objects;
    // Object 5 is the resource dictionary both pages share; it now also names two fonts on either
    // side of the damaged object 24.
    tooLarge[5 - 1] = "<< /Font << /F1 6 0 R /F2 7 0 R /F4 23 0 R /F5 25 0 R >> /XObject << /Fm 8 "
                      "0 R >> >>";
    // The list had 22 objects, so these become 23, 24 and 25 and, packed, lie next to one another
    // in one object stream.
    tooLarge += {/* 23 */ "<< /Type /Font /BaseFont /Before-Large >>",
                 /* 24 */ "<< /Size 123456789012345678901234 >>",
                 /* 25 */ "<< /Type /Font /BaseFont /After-Large >>"};
    const ParseResult large = fontsInPdf(pdfInObjectStream(tooLarge));
    // Whether an error is reported is left open. What counts is that the font before and the font
    // after the damaged object are both found.
    for (const ParseResult &result : {large, fontsInPdf(pdf(tooLarge))}) {
        EXPECT_TRUE(result.fonts.contains("Before-Large"));
        EXPECT_TRUE(result.fonts.contains("After-Large"));
    }
}

// A composite font is listed as the font it draws with, its descendant, under the descendant's
// name, as a font file has it; the composite's own name joins that name to its encoding's and
// is no font's. Written plainly and packed into object streams alike.
TEST(PdfFonts, CompositeFontsAreListedUnderTheirDescendantsNames)
{
    // The cases differ in where the name comes from. An unnamed or absent descendant leaves the
    // composite's own name with its encoding cut off, so Arnold-Roman-Identity-V gives
    // Arnold-Roman. The simple font called Identity-H keeps that name, as the cut concerns
    // composites, and two composites over one descendant make a single entry.
    const struct
    {
        const char *what;
        int pageFonts; // the first objects, from 4 on, are the page's fonts
        QList<QByteArray> objects;
        const char *expected;
    } cases[] = {
        {"encoding joined to the name", 1,
         {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Quenby-Bold-Identity-H /Encoding "
          "/Identity-H /DescendantFonts [5 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+Quenby-Bold >>"},
         "Quenby-Bold"},
        {"a name of its own", 1,
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Marlow /Encoding /Identity-H "
          "/DescendantFonts [5 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Tessel-Italic >>"},
         "Tessel-Italic"},
        {"descendants and names by reference", 1,
         {"<< /Type /Font /Subtype 8 0 R /BaseFont /Widget-Sans-UniJIS-UCS2-H /Encoding "
          "/UniJIS-UCS2-H /DescendantFonts 5 0 R >>",
          "[6 0 R]", "<< /Type /Font /Subtype /CIDFontType0 /BaseFont 7 0 R >>",
          "/Widget-Sans", "/Type0"},
         "Widget-Sans"},
        {"the descendant unnamed", 1,
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Arnold-Roman-Identity-V /Encoding "
          "/Identity-V /DescendantFonts [5 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType2 >>"},
         "Arnold-Roman"},
        {"no descendant, the encoding a stream", 1,
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Arnold-Roman-Identity-H /Encoding 5 0 R >>",
          stream("/Type /CMap /CMapName /Identity-H", "")},
         "Arnold-Roman"},
        {"two encodings of one descendant, beside a simple font", 3,
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Quenby-Bold-Identity-H /Encoding "
          "/Identity-H /DescendantFonts [7 0 R] >>",
          "<< /Type /Font /Subtype /Type0 /BaseFont /Quenby-Bold-Identity-V /Encoding "
          "/Identity-V /DescendantFonts [7 0 R] >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Identity-H >>",
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Quenby-Bold /FontDescriptor 8 0 R >>",
          "<< /Type /FontDescriptor /FontName /Quenby-Bold >>"},
         "Identity-H,Quenby-Bold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The objects of a case begin at number 4, right after the catalog, the page tree and the
        // page.
        QList<QByteArray> objects = kPageTree;
        objects += c.objects;
        // With three page fonts this becomes "/F0 4 0 R /F1 5 0 R /F2 6 0 R ".
        QByteArray fonts;
        for (int i = 0; i < c.pageFonts; ++i)
            fonts += "/F" + QByteArray::number(i) + ' ' + QByteArray::number(4 + i) + " 0 R ";
        // The page of the shared tree takes object 4 for its resources, but here that is a font,
        // so the page is replaced by one with resources of its own.
        objects[2] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << " + fonts + ">> >> >>";
        for (const QByteArray &document : {pdf(objects), pdfInObjectStream(objects)}) {
            const ParseResult result = fontsInPdf(document);
            EXPECT_TRUE(result.ok()) << result.error.toStdString();
            EXPECT_EQ(names(result), c.expected);
        }
    }
}

TEST(PdfFonts, HostileDocumentsEndWithAReasonOrTheReachableFonts)
{
    // A reference loop among the resources.
    QList<QByteArray> loop = kPageTree;
    // Object 5 refers to itself, 6 and 7 refer back to 5, and 6 holds an array of both. A walk
    // that does not remember the objects it has visited would go round without end.
    loop += {"<< /Font 5 0 R >>",
             "<< /F1 6 0 R /Self 5 0 R /Next 7 0 R >>",
             "<< /Type /Font /BaseFont /Quenby-Bold /Back 5 0 R /Loop [5 0 R 7 0 R] >>",
             "<< /Back 5 0 R /F2 << /BaseFont /Tessel-Italic /Up 7 0 R >> >>"};
    const ParseResult looped = fontsInPdf(pdf(loop));
    EXPECT_TRUE(looped.ok()) << looped.error.toStdString();
    // Each font is found once, also the one that lies directly in object 7, past the loop.
    EXPECT_EQ(names(looped), "Quenby-Bold,Tessel-Italic");

    // A chain of objects far deeper than any real document, and deeply nested arrays.
    QList<QByteArray> deep = kPageTree;
    // Three things hang on object 4: a font right there, the nested arrays in object 5, and the
    // chain that begins at object 6.
    deep += "<< /Font << /F1 << /BaseFont /Shallow-Font >> >> /Nest 5 0 R /Chain 6 0 R >>";
    // 100,000 brackets opened before the first is closed, enough to exhaust the stack of a parser
    // that calls itself for each level without a limit.
    deep += QByteArray(100000, '[') + QByteArray(100000, ']');
    const int chain = 20000;
    // Object 6 + i points to 7 + i, so the last link, object 20005, leads to 20006, the object
    // appended next, which holds Deep-Font.
    for (int i = 0; i < chain; ++i)
        deep += "<< /Next " + QByteArray::number(7 + i) + " 0 R >>";
    deep += "<< /BaseFont /Deep-Font >>";
    const ParseResult deepResult = fontsInPdf(pdf(deep));
    // The result may or may not carry an error. The font near the page has to be there in either
    // case, and the one at the end of the chain must not be reached.
    EXPECT_TRUE(deepResult.fonts.contains("Shallow-Font"));
    EXPECT_FALSE(deepResult.fonts.contains("Deep-Font"));

    // Truncated and empty files.
    const QByteArray whole = pdf(loop);
    // Nothing at all, the 9 bytes of the header line alone, and 30 bytes, which end inside the
    // dictionary of the first object.
    for (const qsizetype size : {qsizetype(0), qsizetype(9), qsizetype(30)}) {
        SCOPED_TRACE(size);
        const ParseResult truncated = fontsInPdf(QByteArrayView(whole).first(size));
        EXPECT_FALSE(truncated.ok());
        EXPECT_TRUE(truncated.fonts.isEmpty());
    }
    // The result is dropped on purpose. Half a document has objects but no cross-reference table,
    // and what can be rebuilt from it is not laid down; the call just has to come back.
    fontsInPdf(QByteArrayView(whole).first(whole.size() / 2)); // whatever it finds, it returns
}

TEST(DocumentDispatch, ReadsPackagesAndArchivesInMemory)
{
    QTemporaryDir dir;
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Quenby-Bold;}}}";
    // The fontName element is left open, as reading the name must not depend on the XML being
    // complete.
    const QByteArray iworkXml = "<sf:fontName><sf:string sfa:string=\"Tessel-Italic\"/>";
    const QByteArray metadata = xmpPacket({{"Marlow-Roman", "Marlow", "Roman", "OpenTypeCFF", {}, {}}});
    // Every kind of container is here: folders holding plain or gzipped parts, zips, a gzipped
    // SVG, and a binary document with a packet among its bytes. The names of the inner files
    // matter, since the dispatch looks for them.
    write(dir, "Letter.rtfd/TXT.rtf", rtf);
    write(dir, "Logo.svgz", gzip("<text x=\"0\" font-family=\"Arnold-Bold\"/>"));
    write(dir, "Zipped.pages", zip({{"index.xml", iworkXml}}));
    write(dir, "Package.pages/index.xml.gz", gzip(iworkXml));
    write(dir, "Talk.key/index.apxl.gz", gzip(iworkXml));
    write(dir, "Old.key/presentation.apxl", iworkXml);
    // The metadata is the third member, so the reader has to find it by name and not take the
    // first one.
    write(dir, "Brochure.idml",
          zip({{"mimetype", "application/vnd.adobe.indesign-idml-package"},
               {"designmap.xml", "<Document/>"},
               {"META-INF/metadata.xml", metadata}}));
    write(dir, "Layout.indd", QByteArray(100, '\x01') + metadata);

    const struct
    {
        const char *name;
        QStringList expected;
    } cases[] = {
        {"Letter.rtfd", {"Quenby-Bold"}},   {"Logo.svgz", {"Arnold-Bold"}},
        {"Zipped.pages", {"Tessel-Italic"}}, {"Package.pages", {"Tessel-Italic"}},
        {"Talk.key", {"Tessel-Italic"}},     {"Old.key", {"Tessel-Italic"}},
        {"Brochure.idml", {"Marlow-Roman"}}, {"Layout.indd", {"Marlow-Roman"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ParseResult> result = fontInfosForFile(dir.filePath(c.name));
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->ok()) << result->error.toStdString();
        EXPECT_EQ(names(*result), names(c.expected));
    }
    // The content is a good RTF, but the extension is not one of a document, so there is no result
    // at all. That differs from a result with an error, which known extensions give when reading
    // fails.
    EXPECT_FALSE(fontInfosForFile(write(dir, "notes.txt", rtf)));
    EXPECT_EQ(dir.path(), QDir(dir.path()).canonicalPath()); // nothing was unpacked beside them
    // The eight documents and notes.txt make nine. Hidden entries are counted too, so that a
    // temporary file left beside them would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              9);
}

TEST(DocumentDispatch, HostileArchivesAndFilesGiveAReason)
{
    QTemporaryDir dir;
    // 80 MB of metadata packs into a few hundred kilobytes.
    const QByteArray bomb = zip({{"META-INF/metadata.xml", QByteArray(80 << 20, ' ')}});
    // Shows that the file itself is small, so the refusal below has to come from counting the
    // unpacked bytes and not from the size on disk.
    ASSERT_LT(bomb.size(), 1 << 20);
    const QString bombPath = write(dir, "Bomb.idml", bomb);
    const QString gzBombPath = write(dir, "Bomb.svgz", gzip(QByteArray(80 << 20, ' ')));
    // A good package of which the first half is used below; what the cut takes away includes the
    // central directory at its end.
    const QByteArray idml = zip({{"META-INF/metadata.xml", xmpPacket({{"Marlow-Roman", {}, {}, {}, {}, {}}})}});
    // The table only names paths. The loop reads them later, which is why the folder for the last
    // case can still be made after it.
    const struct
    {
        const char *what;
        QString path;
        const char *reason;
    } cases[] = {
        {"zip bomb", bombPath, "larger than 64 MB"},
        {"gzip bomb", gzBombPath, "larger than 64 MB"},
        {"idml without metadata", write(dir, "Empty.idml", zip({{"designmap.xml", "<D/>"}})),
         "holds no \"META-INF/metadata.xml\""},
        {"truncated idml", write(dir, "Cut.idml", idml.first(idml.size() / 2)), ""},
        {"not a zip", write(dir, "Text.idml", "just text"), ""},
        {"truncated svgz", write(dir, "Cut.svgz", gzip("<text font-family=\"Quenby\"/>").first(8)), ""},
        {"missing file", dir.filePath("Missing.pdf"), "cannot be read"},
        {"package without its text", dir.filePath("Empty.rtfd"), "cannot be read"},
    };
    // The package exists but holds no TXT.rtf, so this case tests the missing part and not a
    // missing document.
    QDir().mkpath(dir.filePath("Empty.rtfd"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ParseResult> result = fontInfosForFile(c.path);
        // A kind of document that is known gives a result even when the file is not there, with
        // the reason in its error.
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ok());
        EXPECT_TRUE(result->fonts.isEmpty());
        EXPECT_TRUE(result->error.contains(QLatin1String(c.reason))) << result->error.toStdString();
    }
}

namespace {

const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Quenby-Bold >>";

// A page tree whose only page hangs depth levels down, each level the only kid of the one before.
QList<QByteArray> deepPageTree(int depth)
{
    // Objects 1 to 4 are fixed and the levels follow from 5 on. For a depth of 3 the way down is
    // 2, 5, 6, 7 and then the page 3, whose parent is 4 + 3 = 7. With a depth of 0 the numbers 5
    // and 4 lead nowhere, so a caller has to replace objects 2 and 3.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent " + QByteArray::number(4 + depth)
                                     + " 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
                                 kFont};
    for (int i = 0; i < depth; ++i) {
        // Level i is object 5 + i, so its kid is 6 + i, except on the last level, where it is the
        // page.
        const int kid = i + 1 < depth ? 6 + i : 3;
        // The parent is the object just before, 4 + i, apart from the first level, which hangs on
        // the root 2.
        objects += "<< /Type /Pages /Parent " + QByteArray::number(i ? 4 + i : 2) + " 0 R /Kids ["
                   + QByteArray::number(kid) + " 0 R] /Count 1 >>";
    }
    return objects;
}

// A page whose links are 60 objects that, packed with sharedStart, all start at one large
// object: qpdf parses and keeps it 60 times.
QList<QByteArray> overlappingObjects(const QByteArray &large)
{
    // A depth of 0 adds no levels, which leaves number 5 free for the large object. The root and
    // the page are replaced below so that they refer to each other directly.
    QList<QByteArray> objects = deepPageTree(0);
    QByteArray links;
    // The links name objects 5 to 64, so the walk from the page asks for all 60.
    for (int i = 0; i < 60; ++i)
        links += QByteArray::number(5 + i) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Annots ["
                 + links + "] >>";
    objects += large;
    // The 59 nulls hold the places of objects 6 to 64. With a sharedStart of 60 their text is not
    // written at all: the builder gives them the offset of object 5, the first of the last 60 in
    // the stream.
    for (int i = 1; i < 60; ++i)
        objects += "null";
    return objects;
}

} // namespace

TEST(PdfFonts, PageTreesAndObjectStreamsOfHostileSizeEndBounded)
{
    // One page listed 20,000 times, with 400 keys of its own: it is read once.
    QByteArray extra;
    // Read anew for each of the 20,000 mentions, 400 keys would make eight million.
    for (int i = 0; i < 400; ++i)
        extra += "/K" + QByteArray::number(i) + ' ' + QByteArray::number(i) + ' ';
    QByteArray kids = "[";
    for (int i = 0; i < 20000; ++i)
        kids += "3 0 R ";
    const QByteArray repeated = pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids " + kids + "] /Count 20000 >>",
                                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R "
                                     ">> >> " + extra + ">>",
                                     kFont});
    // Numbers, and a reference, so that it is parsed rather than passed over.
    const QByteArray largeArray = "[4 0 R " + QByteArray("0 ").repeated(50'000) + "]";

    // The padding cases lie just past the caps named in their messages: 2 MB against 1 MB, and 9
    // MB against 8 MB. With no layers the filter list is empty, so the overlap has to be noticed
    // in plain data too.
    const struct
    {
        const char *what;
        QByteArray document;
        QStringList fonts;
        const char *reason; // nullptr: read without complaint
    } cases[] = {
        {"repeated kids", repeated, {"Quenby-Bold"}, nullptr},
        {"a tree as deep as real ones get", pdf(deepPageTree(60)), {"Quenby-Bold"}, nullptr},
        {"a tree 40,000 levels deep", pdf(deepPageTree(40000)), {}, "deeper than 100 levels"},
        {"the same packed in an object stream", pdfInObjectStream(deepPageTree(40000)), {},
         "deeper than 100 levels"},
        {"a page tree in an object stream", pdfInObjectStream(deepPageTree(1)), {"Quenby-Bold"},
         nullptr},
        {"an object stream that unpacks past its cap",
         pdfInObjectStream(deepPageTree(1), {.padding = 2 << 20}), {},
         "object stream of the PDF document unpacks to more than 1 MB"},
        {"a cross-reference stream that unpacks past its cap",
         pdfInObjectStream(deepPageTree(1), {.xrefPadding = 9 << 20}), {},
         "cross-references of the PDF document unpack to more than 8 MB"},
        {"objects of an object stream that all start at one large array",
         pdfInObjectStream(overlappingObjects(largeArray), {.sharedStart = 60}), {},
         "lie inside one another"},
        {"the same with a header qpdf reads as well",
         pdfInObjectStream(overlappingObjects(largeArray),
                           {.headerPrefix = "% offsets\n", .sharedStart = 60}),
         {}, "lie inside one another"},
        {"the same in an object stream not compressed",
         pdfInObjectStream(overlappingObjects(largeArray), {.layers = 0, .sharedStart = 60}), {},
         "lie inside one another"},
        {"objects that all start at one long string",
         pdfInObjectStream(overlappingObjects("(" + QByteArray(100'000, 'a') + ")"),
                           {.sharedStart = 60}),
         {}, "lie inside one another"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways in: from memory and, as the scan reads it, from the file.
        const std::optional<ParseResult> fromFile = fontInfosForFile(write(dir, "Hostile.pdf",
                                                                           c.document));
        ASSERT_TRUE(fromFile);
        // Running both ways in one loop keeps them to the same answer for each document.
        for (const ParseResult &result : {fontsInPdf(c.document), *fromFile}) {
            // The refused cases expect an empty list: a document turned down gives none of its
            // fonts, not even Quenby-Bold, which its page names.
            EXPECT_EQ(names(result), names(c.fonts));
            if (c.reason)
                EXPECT_TRUE(result.error.contains(QLatin1String(c.reason)))
                    << result.error.toStdString();
            else
                EXPECT_TRUE(result.ok()) << result.error.toStdString();
        }
    }
}

namespace {

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

// pages distinct pages under one page-tree node, as a hostile generator makes them.
QByteArray pageList(int pages)
{
    // The pages are objects 4, 5 and so on, all using the font in object 3, so the number of pages
    // is the one thing here that grows.
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + i) + " 0 R ";
    QList<QByteArray> objects = {kCatalog,
                                 "<< /Type /Pages /Kids [" + kids + "] /Count "
                                     + QByteArray::number(pages) + " >>",
                                 kFont};
    for (int i = 0; i < pages; ++i)
        objects += "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
    return pdf(objects);
}

// One page whose font resources have entries names, all of one font.
QByteArray fontDictionary(int entries)
{
    // 300,000 entries take about 4.4 MB of text in one object, at 15 bytes for each entry with a
    // six-digit number.
    QByteArray fonts;
    for (int i = 0; i < entries; ++i)
        fonts += "/F" + QByteArray::number(i) + " 4 0 R ";
    return pdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /Resources << /Font << " + fonts + ">> >> >>",
                kFont});
}

// A one-page document whose cross-reference table lists entries objects, the rest of them free.
QByteArray listedObjects(int entries)
{
    // Starts from a small correct document and replaces just its table. Everything before the
    // table keeps its place, so the offsets in the entries stay right.
    const QByteArray real = pdf(deepPageTree(1));
    // The search includes the line break before the word, so that it cannot stop at the "xref"
    // inside "startxref".
    const qsizetype table = real.lastIndexOf("\nxref\n") + 1;
    // Skips the five bytes of "xref" with its line break and then the line with the count, which
    // is written anew.
    const qsizetype firstEntry = real.indexOf('\n', table + 5) + 1;
    const qsizetype trailer = real.indexOf("trailer", firstEntry);
    const QByteArray startxref = QByteArray::number(table);
    // An entry of a cross-reference table is 20 bytes long, so the division gives the number of
    // real entries: five objects and the free entry 0 make 6, and entries - 6 free ones are added.
    return real.left(table) + "xref\n0 " + QByteArray::number(entries) + "\n"
           + real.mid(firstEntry, trailer - firstEntry)
           + QByteArray("0000000000 00000 f \n").repeated(entries - (trailer - firstEntry) / 20)
           + "trailer\n<< /Size " + QByteArray::number(entries) + " /Root 1 0 R >>\nstartxref\n"
           + startxref + "\n%%EOF\n";
}

// The same said by a cross-reference stream's /Size.
QByteArray declaredObjects(qint64 entries)
{
    QByteArray document = pdfInObjectStream(deepPageTree(1));
    // The 18 is the length of the text searched for, so this is where the number begins. The
    // dictionary can be edited as text because only the data after it is compressed.
    const qsizetype size = document.indexOf("/Type /XRef /Size ") + 18;
    // A longer number moves only what follows it. The offset after startxref points to the start
    // of this object, before the change, and /Length counts the data alone, so both stay right.
    return document.replace(size, document.indexOf(' ', size) - size, QByteArray::number(entries));
}

// A page that reaches count small objects through arrays of 40,000 references each.
QByteArray manySmallObjects(int count)
{
    // Rounds up: 100,000 objects need (100,000 + 39,999) / 40,000 = 3 arrays.
    const int arrays = (count + 39'999) / 40'000;
    QByteArray listed;
    for (int a = 0; a < arrays; ++a)
        listed += QByteArray::number(4 + a) + " 0 R ";
    QList<QByteArray> objects = {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /Listed [" + listed + "] >>"};
    // The arrays take the numbers from 4 on and the small objects follow, from 7 when there are
    // three arrays.
    const int first = 4 + arrays;
    for (int a = 0; a < arrays; ++a) {
        QByteArray array = "[";
        // The minimum ends the last array at the final object; for 100,000 it holds 20,000
        // references and the others 40,000.
        for (int i = a * 40'000; i < std::min(count, (a + 1) * 40'000); ++i)
            array += QByteArray::number(first + i) + " 0 R ";
        objects += array + "]";
    }
    // Each object is separate, so remembering those already visited saves no work here, and no
    // single one of them is large.
    for (int i = 0; i < count; ++i)
        objects += "<< /N " + QByteArray::number(i) + " >>";
    return pdf(objects);
}

QByteArray fixtureBytes(const std::string &name)
{
    return fileBytes(QString::fromStdString(TestPaths::sourceFixture(name)));
}

} // namespace

// Documents made to take seconds and gigabytes (compressed parts that unpack through layer
// upon layer, more pages, objects or text than any real document has) are refused, each with
// what was too large, after a small part of the work; a real document lies far below the caps.
TEST(PdfFonts, DocumentsPastTheCapsAreRefusedWithWhatWasTooLarge)
{
    // The padding is twice the cap of a cross-reference stream and is deflated twice. A check of
    // the outer layer's size alone would let it through.
    const QByteArray twiceDeflatedRows = pdfInObjectStream(
        deepPageTree(1), {.xrefPadding = 2 * kMaxPdfXrefStreamBytes, .layers = 2});
    // Keeps the case honest: the file has to stay tiny, or its own size could be the reason for
    // the refusal.
    ASSERT_LT(twiceDeflatedRows.size(), 16 << 10);
    // 3500 empty dictionaries and the 5 objects of the tree fill 36 object streams. Padded with
    // 1,024,000 bytes each, they stay under 1 MB singly but come to some 35 MB together.
    QList<QByteArray> filled = deepPageTree(1);
    for (int i = 0; i < 3500; ++i)
        filled += "<< >>";
    // The expected texts are built from the same constants the parser uses, so a changed cap does
    // not break the test; the shift by 20 turns bytes into megabytes.
    const QString xrefRows =
        QStringLiteral("cross-references of the PDF document unpack to more than %1 MB")
            .arg(kMaxPdfXrefStreamBytes >> 20);
    const QString tooManyObjects = QStringLiteral("has more than %1 objects").arg(kMaxPdfObjects);
    const struct
    {
        const char *what;
        QByteArray document;
        QString reason;
    } cases[] = {
        {"cross-references deflated twice", twiceDeflatedRows, xrefRows},
        {"the kept finding of 7 KB that unpacks to 4 GB",
         fixtureBytes("fuzz/documentpdf/pdf-nested-flate-xref-4g.pdf"), xrefRows},
        {"the kept finding of 2 KB that unpacks to 1 GB",
         fixtureBytes("fuzz/documentpdf/pdf-nested-flate-xref-1g.pdf"), xrefRows},
        {"an object stream deflated twice",
         pdfInObjectStream(deepPageTree(1), {.padding = 4 * kMaxPdfObjectStreamBytes, .layers = 2}),
         QStringLiteral("object stream of the PDF document unpacks to more than %1 MB")
             .arg(kMaxPdfObjectStreamBytes >> 20)},
        {"object streams each within their cap, too large together",
         pdfInObjectStream(filled, {.padding = 1000 << 10}),
         QStringLiteral("object streams of the PDF document unpack to more than %1 MB")
             .arg(kMaxPdfDecodedBytes >> 20)},
        {"a page more than the longest documents have", pageList(kMaxPdfPages + 1),
         QStringLiteral("has more than %1 pages").arg(kMaxPdfPages)},
        {"a cross-reference table listing too many objects", listedObjects(kMaxPdfObjects + 2),
         tooManyObjects},
        {"a cross-reference stream declaring too many", declaredObjects(kMaxPdfObjects + 1),
         tooManyObjects},
        {"a font dictionary of 300,000 entries", fontDictionary(300'000),
         QStringLiteral("An object of the PDF document is larger than %1 MB")
             .arg(kMaxPdfObjectBytes >> 20)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ParseResult> result =
            fontInfosForFile(write(dir, "Hostile.pdf", c.document));
        ASSERT_TRUE(result);
        // A refusal gives no partial list, so a document cannot pass for fully read.
        EXPECT_TRUE(result->fonts.isEmpty());
        EXPECT_TRUE(result->error.contains(c.reason)) << result->error.toStdString();
    }

    // What nothing else bounds ends with the time, or the user's cancel.
    const QString slow = write(dir, "Slow.pdf", manySmallObjects(100'000));
    // The budget belongs to the whole process and not to one call, so it is put back right after
    // the read, before an ASSERT can leave the test with the short one still in force.
    setPdfTimeBudgetForTesting(std::chrono::milliseconds(100));
    const std::optional<ParseResult> late = fontInfosForFile(slow);
    setPdfTimeBudgetForTesting(std::chrono::milliseconds(0));
    ASSERT_TRUE(late);
    // The message names the budget in force, 100 milliseconds written as 0.1 seconds.
    EXPECT_EQ(late->error, "The PDF document takes more than 0.1 seconds to examine.");
    EXPECT_TRUE(late->fonts.isEmpty());
    // The flag is set before the read begins, so the result does not depend on timing: the parser
    // must stop when it first looks at it.
    const std::atomic<bool> stop{true};
    const std::optional<ParseResult> cancelled = fontInfosForFile(slow, &stop);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->error, "The scan was cancelled.");
    EXPECT_TRUE(cancelled->fonts.isEmpty());
}

namespace {

// A long document as a typesetting program writes it: pages of text in a few of its fonts
// each, composite fonts with their descendants and descriptors, a form drawn on every tenth
// page, links to other pages on every page, all packed into object streams.
struct LongDocument
{
    // The sorted names of all fonts in the document are kept beside it, ready to compare with a
    // result.
    QByteArray document;
    QStringList fonts;
};

LongDocument longDocument(int pages, int fonts)
{
    LongDocument made;
    // Object 2, the page tree, is an empty placeholder. Its list of kids needs the page numbers,
    // which depend on how many objects the fonts take, so it is filled in at the end.
    QList<QByteArray> objects = {kCatalog, {}};
    // Returns the reference to the object just added. Numbers start at 1, so the size of the list
    // after the append is the number of its last object.
    auto add = [&](const QByteArray &object) {
        objects += object;
        return QByteArray::number(objects.size()) + " 0 R";
    };
    QList<QByteArray> fontRefs;
    for (int f = 0; f < fonts; ++f) {
        const QByteArray name = "Typeset" + QByteArray::number(f) + (f % 2 ? "-Italic" : "-Roman");
        // The plain name is expected although the simple fonts are written with an ABCDEF+ prefix,
        // which the parser takes off.
        made.fonts += QString::fromLatin1(name);
        // Two of three fonts are simple and one object each; every third is a composite of three
        // objects. For 24 fonts that makes 16 + 24 = 40 objects.
        if (f % 3) {
            fontRefs += add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+" + name
                            + " /FirstChar 32 /LastChar 126 /Widths ["
                            + QByteArray("500 ").repeated(95) + "] >>");
        } else {
            const QByteArray descriptor = add("<< /Type /FontDescriptor /FontName /" + name
                                              + " /Flags 4 /ItalicAngle 0 >>");
            const QByteArray descendant = add(
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name + " /FontDescriptor "
                + descriptor + " /W [0 [" + QByteArray("600 ").repeated(200) + "]] >>");
            fontRefs += add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                            + " /Encoding /Identity-H /DescendantFonts [" + descendant + "] >>");
        }
    }
    // With 24 fonts this is 2 + 40 + 1 = 43, and page p is object 43 + 10 * p.
    const int firstPage = int(objects.size()) + 1;
    // The numbers of the pages are worked out before they are written, so the loop has to append
    // exactly this many objects for each page, in this order.
    const int perPage = 2 + 8; // the page, its contents, its links
    QByteArray kids;
    for (int p = 0; p < pages; ++p) {
        const int page = firstPage + p * perPage;
        kids += QByteArray::number(page) + " 0 R ";
        QByteArray resources = "/Font << ";
        for (int k = 0; k < 3; ++k)
            resources += "/F" + QByteArray::number(k) + ' ' + fontRefs[(p + k * 7) % fonts] + ' ';
        // Steps of 7 spread the fonts: page 0 uses 0, 7 and 14, page 1 uses 1, 8 and 15. Each font
        // is used as long as there are at least as many pages as fonts.
        resources += ">>";
        QByteArray links;
        for (int l = 0; l < 8; ++l)
            links += QByteArray::number(page + 2 + l) + " 0 R ";
        objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                   + QByteArray::number(page + 1) + " 0 R /Resources << " + resources
                   + " >> /Annots [" + links + "] >>";
        objects += stream("", "BT /F0 10 Tf 72 720 Td (Page " + QByteArray::number(p) + ") Tj ET");
        for (int l = 0; l < 8; ++l) {
            // The remainder keeps the target within the document. The first link of page 0 leads
            // to page 1, object 53 when the pages begin at 43.
            const int target = firstPage + ((p + l * 37 + 1) % pages) * perPage;
            objects += "<< /Type /Annot /Subtype /Link /Rect [72 "
                       + QByteArray::number(100 + l * 20) + " 200 110] /Border [0 0 0] /P "
                       + QByteArray::number(page) + " 0 R /A << /S /GoTo /D ["
                       + QByteArray::number(target) + " 0 R /XYZ 0 792 null] >> >>";
        }
    }
    // A form with a font of its own, drawn on the first page.
    const QByteArray formFont = add("<< /Type /Font /Subtype /Type1 /BaseFont /Typeset-Caption >>");
    made.fonts += "Typeset-Caption";
    const QByteArray form = add(stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] "
                                       "/Resources << /Font << /C " + formFont + " >> >>",
                                       "BT /C 8 Tf (caption) Tj ET"));
    // Puts the form in front of the fonts in the resources of page 0. Without this entry nothing
    // would lead to the form, and Typeset-Caption would be missing from the result.
    objects[firstPage - 1].replace("/Resources << ",
                                   "/Resources << /XObject << /Fm " + form + " >> ");
    // Fills the place kept for object 2, now that all page numbers are known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    // A result lists its names sorted, and the order they were made in differs: Typeset10-Roman
    // comes before Typeset2-Roman.
    made.fonts.sort();
    made.document = pdf(objects);
    return made;
}

} // namespace

// A document of 500 pages with links on every page, as a manual is, lies far under every cap:
// all its fonts are listed, from the file as it was written and packed into object streams.
TEST(PdfFonts, ALongDocumentListsAllItsFonts)
{
    const LongDocument manual = longDocument(500, 24);
    // The 24 fonts of the pages and the one of the form. The document comes to 5044 objects.
    ASSERT_EQ(manual.fonts.size(), 25);
    QTemporaryDir dir;
    const QString written = write(dir, "Manual.pdf", manual.document);
    const std::optional<ParseResult> plain = fontInfosForFile(written);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->ok()) << plain->error.toStdString();
    EXPECT_EQ(names(*plain), names(manual.fonts));

    // The plain document has been checked by now, so without qpdf only the packed half of the test
    // is skipped.
    if (!TestProbe::hasProgram("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    const QString packed = dir.filePath("Packed.pdf");
    ASSERT_EQ(QProcess::execute("qpdf", {"--object-streams=generate", "--compress-streams=y",
                                         written, packed}),
              0);
    const std::optional<ParseResult> compressed = fontInfosForFile(packed);
    ASSERT_TRUE(compressed);
    EXPECT_TRUE(compressed->ok()) << compressed->error.toStdString();
    EXPECT_EQ(names(*compressed), names(manual.fonts));
}

TEST(DocumentDispatch, ZipsWithoutADirectoryAreReadWithinOneBudget)
{
    const QByteArray metadata = xmpPacket({{"Marlow-Roman", {}, {}, {}, {}, {}}});
    // Zeros pack to about a thousandth of their size. The stories are shared by the cases, and the
    // builder without a directory packs data used several times just once.
    const QByteArray story(10 << 20, '\0');
    const QByteArray bombStory(100 << 20, '\0');
    QTemporaryDir dir;
    // The same large members end differently. Without a directory a reader has to unpack 300 MB to
    // get past them to the metadata, which is over the budget; with one it can go there at once.
    // The 20 MB before the metadata in the first case are within it.
    const struct
    {
        const char *what;
        QByteArray zip;
        QStringList fonts;
        const char *reason;
    } cases[] = {
        {"members read in order", zipWithoutDirectory({{"Stories/Story_0.xml", story},
                                                       {"Stories/Story_1.xml", story},
                                                       {"META-INF/metadata.xml", metadata}}),
         {"Marlow-Roman"}, nullptr},
        {"members that unpack past the budget",
         zipWithoutDirectory({{"Stories/Story_0.xml", bombStory},
                              {"Stories/Story_1.xml", bombStory},
                              {"Stories/Story_2.xml", bombStory},
                              {"META-INF/metadata.xml", metadata}}),
         {}, "unpacks to more than can be examined"},
        // Through the central directory the members before are passed over unread.
        {"members past the budget, with a directory",
         zip({{"Stories/Story_0.xml", bombStory},
              {"Stories/Story_1.xml", bombStory},
              {"Stories/Story_2.xml", bombStory},
              {"META-INF/metadata.xml", metadata}}),
         {"Marlow-Roman"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The packed files stay small, so a refusal is about what they unpack to.
        ASSERT_LT(c.zip.size(), 2 << 20);
        const std::optional<ParseResult> result = fontInfosForFile(write(dir, "Story.idml", c.zip));
        ASSERT_TRUE(result);
        EXPECT_EQ(names(*result), names(c.fonts));
        if (c.reason)
            EXPECT_TRUE(result->error.contains(QLatin1String(c.reason)))
                << result->error.toStdString();
        else
            EXPECT_TRUE(result->ok()) << result->error.toStdString();
    }

    // A cancel reaches into the read of the file in progress.
    const std::atomic<bool> stop{true};
    const QByteArray slow = zipWithoutDirectory({{"Stories/Story_0.xml", story},
                                                 {"META-INF/metadata.xml", metadata}});
    QString error;
    // Asked directly, zipMember gives no value and puts the reason in error. The flag is set
    // before the call, so the outcome does not depend on speed.
    EXPECT_FALSE(zipMember(slow, "META-INF/metadata.xml", kMaxMemberBytes, &error, &stop));
    EXPECT_EQ(error, "The scan was cancelled.");
    // The same flag passed to the dispatch has to reach the zip reader; otherwise this package
    // would be read and give Marlow-Roman.
    const std::optional<ParseResult> cancelled = fontInfosForFile(write(dir, "Slow.idml", slow),
                                                                  &stop);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->fonts.isEmpty());
}

TEST(DocumentDispatch, OnlyRegularFilesWithinTheCapOfTheirKindAreRead)
{
    QTemporaryDir dir;
    // Sparse files: as large as they claim, without taking the space.
    auto sparse = [&](const QString &name, qint64 size) {
        // The file is made empty first, since resizing needs an existing one. Growing it leaves a
        // hole that reads as zeros.
        const QString path = write(dir, name, {});
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    };
    // Opening a pipe to read blocks until something writes to it, and nothing does here, so a
    // reader that opened it in the usual way would hang the test instead of failing it.
    auto fifo = [&](const QString &name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    };
    // The link lies in the test's folder and its target outside it. /dev/zero never ends, so a
    // reader that trusts the name would read on until some limit stopped it.
    auto link = [&](const QString &name, const QString &target) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    };
    // The large files are one byte over the cap for their kind, the smallest size that has to be
    // refused. The PDF of zeros is far below its cap and must be refused for what it holds.
    const struct
    {
        const char *what;
        QString path;
        const char *reason;
    } cases[] = {
        {"a pipe in an RTFD package", fifo("Letter.rtfd/TXT.rtf"), "not a regular file"},
        {"a pipe named as a PDF", fifo("Pipe.pdf"), "not a regular file"},
        {"a pipe named as an IDML package", fifo("Pipe.idml"), "not a regular file"},
        {"a device named as an SVG", link("Zero.svg", "/dev/zero"), "not a regular file"},
        {"a large SVG", sparse("Large.svg", kMaxTextDocumentBytes + 1), "larger than 64 MB"},
        {"a large RTF", sparse("Large.rtf", kMaxTextDocumentBytes + 1), "larger than 64 MB"},
        {"a large EPS", sparse("Large.eps", kMaxEpsBytes + 1), "larger than 192 MB"},
        {"a large InDesign document", sparse("Large.indd", kMaxBinaryDocumentBytes + 1),
         "larger than 192 MB"},
        {"a large IDML package", sparse("Large.idml", kMaxBinaryDocumentBytes + 1),
         "larger than 192 MB"},
        {"a large PDF", sparse("Large.pdf", kMaxPdfBytes + 1), "larger than 256 MB"},
        {"a PDF of nothing but zeros", sparse("Zeros.pdf", 8 << 20), "not a PDF document"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ParseResult> result = fontInfosForFile(c.path);
        ASSERT_TRUE(result);
        // None of these may give a font, and each has to say why.
        EXPECT_TRUE(result->fonts.isEmpty());
        EXPECT_TRUE(result->error.contains(QLatin1String(c.reason))) << result->error.toStdString();
    }
}

TEST(TextDocumentParsers, LongCommentLinesAreReadInPlace)
{
    // Millions of words on one resource line: the fonts among them are found, and the names one
    // document can add are bounded.
    QByteArray line = "%%DocumentNeededResources: font Quenby-Bold";
    // A million repeats of 14 bytes make one line of about 14 MB. Copying the rest of the line for
    // each word would take time that grows with the square of its length.
    for (int i = 0; i < 1'000'000; ++i)
        line += " Tessel-Italic";
    // After the long line come a procset, which names no font, and a continuation that does; the
    // parser must still know that it is inside the resource list.
    QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n" + line + "\n%%+ procset Stuff 1.0 0\n"
                     "%%+ font Marlow-Roman\n%%EndComments\n";
    const ParseResult repeated = fontsInEps(eps);
    EXPECT_TRUE(repeated.ok());
    EXPECT_EQ(names(repeated), "Marlow-Roman,Quenby-Bold,Tessel-Italic");

    QByteArray distinct = "%%DocumentNeededResources: font";
    // Here every name is new, so the list of fonts itself would grow without the cap on names.
    for (int i = 0; i < 200'000; ++i)
        distinct += " Font-" + QByteArray::number(i);
    const ParseResult many = fontsInEps(distinct + "\n");
    // The names up to the cap are kept, and the error says that there were more.
    EXPECT_EQ(many.fonts.size(), kMaxFontNames);
    EXPECT_TRUE(many.error.contains(QLatin1String("more than 10000 fonts")))
        << many.error.toStdString();
}

TEST(DocumentDispatch, ADocumentCutShortWhileItIsReadIsRefusedWithAReason)
{
    QTemporaryDir dir;
    // The fonts stand in the first lines and some 360 KB of drawing follow, so the half left after
    // the cut still holds both names. Reporting them would hide that the document changed.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentNeededResources: font Quenby-Bold\n"
                           "%%+ font Marlow-Italic\n%%EndComments\n"
                           + QByteArray("0 0 moveto\n").repeated(1 << 15) + "showpage\n%%EOF\n";
    QList<QByteArray> objects = kPageTree;
    // The stream of 256 KB is reached from nowhere. It adds length, so that the cut falls inside
    // it, after the page and its font.
    objects += {"<< /Font << /F1 5 0 R >> >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Quenby-Bold >>",
                stream("", QByteArray(256 << 10, ' '))};
    const QByteArray pdfDocument = pdf(objects);
    const QByteArray idml = zip({{"mimetype", "application/vnd.adobe.indesign-idml-package"},
                                 {"META-INF/metadata.xml", QByteArray(256 << 10, ' ')}});
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {
        {"an EPS", write(dir, "Cut.eps", eps)},
        {"a PDF", write(dir, "Cut.pdf", pdfDocument)},
        {"an IDML package", write(dir, "Cut.idml", idml)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 whole = QFileInfo(c.path).size();
        // The hook is given the path while the document is being read and halves the file at that
        // moment, which makes a race with another program happen at a fixed point.
        setSizeTakenHook([](const QString &path) { QFile::resize(path, QFileInfo(path).size() / 2); });
        const std::optional<ParseResult> cut = fontInfosForFile(c.path);
        // Removed before the assertions, as it is shared by the process and would otherwise cut
        // the files of later reads.
        setSizeTakenHook({});
        ASSERT_TRUE(cut);
        EXPECT_TRUE(cut->fonts.isEmpty()) << names(*cut);
        EXPECT_TRUE(cut->error.contains(QLatin1String("changed while it was read")))
            << cut->error.toStdString();
        // Without this, a hook that was not called would go unnoticed whenever the read failed for
        // some other reason.
        EXPECT_EQ(QFileInfo(c.path).size(), whole / 2); // the cut happened
    }

    // One that grows meanwhile is read as it was when opened.
    const QString grown = write(dir, "Grown.eps", eps);
    // Appends a megabyte during the read. Growth does not disturb the bytes already there, so
    // unlike a cut it is no reason to refuse the document.
    setSizeTakenHook([](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(QByteArray(1 << 20, ' '));
    });
    const std::optional<ParseResult> result = fontInfosForFile(grown);
    setSizeTakenHook({});
    // The message is chosen by whether there is a result, since reading the error of an empty
    // optional would be undefined.
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "");
    EXPECT_EQ(names(*result), "Marlow-Italic,Quenby-Bold");
}

} // namespace documentparsers_test
