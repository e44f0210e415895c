/*
 * Checks what print modules put on the page by looking at the output. Two tests draw a custom text
 * into an image with drawn() and measure its ink with inkOf(); one writes a PDF and reads its text
 * back with pdftotext. These three skip when a font or program is missing and then go through
 * rerunInGuiApplication(), returning at once when it gives true. The last test draws nothing and
 * checks the order of faces by style.
 */
#include "platform/keyboardlayout.h"
#include "print/printlayout.h"

#include "printtestutil.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace printdrawing_test {

using namespace PrintConfig;
using namespace PrintLayout;

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The tests pass two alignments: 0 for text set to the left and 3 for justified text.
Component customText(const QString &text, int size, int lines, int alignment)
{
    return Component{{kType, qint64(CustomText)},
                     {QStringLiteral("costomtextText"), text},
                     {QStringLiteral("costomtextSize"), qint64(size)},
                     {QStringLiteral("costomtextLines"), qint64(lines)},
                     {QStringLiteral("costomtextAlignment"), qint64(alignment)}};
}

// The module drawn on white in a frame of the width.
QImage drawn(const Component &component, const PrintFacePtr &face, double width)
{
    // The module gets the frame before the image is made, because the height read from the frame
    // afterwards sets the image's size.
    QRectF frame(0, 0, width, 1000);
    auto module = PrintModule::create(component, face);
    module->adjustHeightAndSetFrame(frame);
    // The 20 extra pixels catch ink that runs over the frame. Without them the check that
    // justified text ends by width + 1 could not fail.
    QImage image(QSize(int(width) + 20, int(frame.height()) + 20), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and inkOf() would count them as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    module->draw(painter);
    return image;
}

// The darkest grey of the image (0 black … 255 white) and the rightmost column with ink in
// the rows [top, bottom).
std::pair<int, int> inkOf(const QImage &image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height();
    int darkest = 255;
    int right = -1;
    for (int y = top; y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            darkest = std::min(darkest, grey);
            // Pale edge pixels from antialiasing do not count for the column, but text at half
            // strength does: black at half over white is about 128.
            if (grey < 160)
                right = std::max(right, x);
        }
    return {darkest, right};
}

} // namespace

TEST(PrintDrawing, CharactersTheFaceLacksAreDrawnDimmedFromTheSystemFace)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    if (rerunInGuiApplication())
        return;
    // The fixture maps only the space, A, B, a and b.
    const PrintFacePtr face = PrintFace::fromFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    ASSERT_TRUE(face);
    // Both values are needed. A blank image would pass the check for dimmed ink with 255, but its
    // right edge would stay at -1.
    const auto [darkest, right] = inkOf(drawn(customText(QStringLiteral("xyz"), 40, 1, 0), face, 300));
    EXPECT_GE(right, 10) << "the substitute glyphs are drawn";
    EXPECT_GE(darkest, 100) << "at half strength, not black";
    // The face's own characters stay black.
    EXPECT_LT(inkOf(drawn(customText(QStringLiteral("AB"), 40, 1, 0), face, 300)).first, 60);
}

TEST(PrintDrawing, JustifiedTextFillsTheWidthButNotItsLastLine)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    if (rerunInGuiApplication())
        return;
    const PrintFacePtr face = PrintFace::fromFile(QString::fromLatin1(kDejaVu));
    // The long word cannot join the first line, which is left short.
    const QString text = QStringLiteral("aa bb cc mmmmmmmmmmmmmmmmmmmm dd ee");
    const int width = 200;
    const TextEngine::FaceMetrics metrics = face->face->metrics(12);
    // Rows of the first line only. The long word on a later line would otherwise set the right
    // edge in both images.
    const int firstLine = int(metrics.ascent + metrics.descent);
    const QImage left = drawn(customText(text, 12, 3, 0), face, width);
    const QImage justified = drawn(customText(text, 12, 3, 3), face, width);
    // "aa bb cc" by itself ends in the left half, so reaching the right edge below can only come
    // from the widened gaps.
    EXPECT_LT(inkOf(left, 0, firstLine).second, width / 2);
    EXPECT_GE(inkOf(justified, 0, firstLine).second, width - 3);
    EXPECT_LE(inkOf(justified, 0, firstLine).second, width + 1);
    // The text's last line keeps its natural width: one line only is its own last line.
    const QImage single = drawn(customText(QStringLiteral("aa bb"), 12, 1, 3), face, width);
    EXPECT_LT(inkOf(single).second, 60);
}

TEST(PrintDrawing, KeystrokeCaptionsComeFromTheKeyboardLayout)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    SKIP_WITHOUT_PROGRAM("pdftotext", "poppler-utils");
    if (rerunInGuiApplication())
        return;
    // The keys depend on the layout of the machine, so the expected caption is asked for here and
    // not written out. 65 in the sheet's range below is the same "A".
    const QString combo = keystrokeStringForCharacter(U'A');
    if (combo.isEmpty())
        GTEST_SKIP() << "no keyboard layout can be read";
    EXPECT_TRUE(keystrokeStringForCharacter(0x1F600).isEmpty());
    const Component sheet{{kType, qint64(Characters)},
                          {QStringLiteral("cellsPerRow"), qint64(10)},
                          {QStringLiteral("showKeystroke"), qint64(1)},
                          {QStringLiteral("selectedUnicodeRanges"), QStringList{QStringLiteral("{65, 2}")}}};
    const Pagination pagination = paginate(normalized({QVariant(Row{sheet})}),
                                           {PrintFace::fromFile(QString::fromLatin1(kDejaVu))}, PageGeometry{});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("keys.pdf"));
    ASSERT_TRUE(writePdf(pagination, pdf));
    const QString text = outputOf(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Symbols such as ⇧ do not come back from the PDF's text; the rest of the combination does.
    QString plain;
    for (QChar c : combo)
        if (c.unicode() < 0x100 && c != QLatin1Char(' '))
            plain += c;
    // Spaces are taken out on both sides, since the PDF's text need not have them where the
    // caption does.
    EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(plain)) << qPrintable(combo) << "\n" << qPrintable(text);
}

TEST(PrintDrawing, FamiliesOfTheFontBookAreSortedByStyleAsTheLibraryDoes)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const PrintFacePtr base = PrintFace::fromFile(QString::fromLatin1(kDejaVu));
    QList<PrintFacePtr> faces;
    for (const char *style : {"Regular", "condensed 9", "Bold", "Condensed 10"}) {
        // Each face is a copy of the same one with another style name, so nothing but the style
        // can decide the order.
        auto face = std::make_shared<PrintFace>(*base);
        face->style = QString::fromLatin1(style);
        faces.append(face);
    }
    QStringList styles;
    for (const PrintFacePtr &face : sortedByStyle(faces))
        styles.append(face->style);
    // Plain text order, case ignored: "10" before "9".
    EXPECT_EQ(styles, (QStringList{"Bold", "Condensed 10", "condensed 9", "Regular"}));
}

} // namespace printdrawing_test
