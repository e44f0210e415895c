/*
 * Exercises preview export end to end with a real font: pictures are written to a temporary
 * folder, then judged by outside programs and by reading their pixels back. The export tests share
 * two helpers, one importing a copy of the font and one producing the cell settings, and pass both
 * results to PreviewImages. Further tests cover file naming, caption and text drawing, and the
 * warning text, which is driven by the shared user defaults. Tests that need the font are skipped
 * where it is not installed.
 */
#include "browser/previewimages.h"
#include "print/captionfonts.h"
#include "additions/userdefaults.h"

#include "../library/modeltestutil.h"
#include "testenv.h"

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace previewimages_test {

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Returns what the program prints on standard output, waiting up to 30 seconds. A program that
// fails to start gives an empty string, so the caller's contains() check fails instead of the
// helper.
QString describe(const QString &program, const QString &path)
{
    QProcess process;
    process.start(program, {path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Imports a copy placed in the caller's folder, so the caller keeps that folder alive while it
// uses the font. Returns a null pointer if the import yields no container, which the callers check
// with ASSERT_TRUE.
FontPtr importedDejaVu(QTemporaryDir &folder)
{
    createdSharedLibrary();
    const QString copy = folder.filePath(QStringLiteral("DejaVuSans.ttf"));
    QFile::copy(kDejaVu, copy);
    const FontContainerPtr container = importFile(copy);
    return container ? container->fonts().constFirst() : FontPtr();
}

// The config object ends with this function; callers only hold the snapshot, which one test hands
// to a worker thread.
PreviewCellConfig::Snapshot settings()
{
    PreviewCellConfig config;
    config.setPreviewString(QStringLiteral("Quick brown fox"));
    config.setFontSize(24);
    return config.snapshot();
}

} // namespace

TEST(PreviewImages, EveryFormatOnAWorkerThread)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_PROGRAM("pdfinfo", "poppler-utils");
    QTemporaryDir fonts;
    QTemporaryDir out;
    const FontPtr font = importedDejaVu(fonts);
    ASSERT_TRUE(font);
    const PreviewCellConfig::Snapshot snapshot = settings();
    // fileSays is matched as a substring of the output of the file program, so the details printed
    // after the type do not matter.
    struct Case { int format; const char *fileSays; };
    const Case cases[] = {{PreviewImages::FormatTIFF, "TIFF image"}, {PreviewImages::FormatGIF, "GIF image"},
                          {PreviewImages::FormatPDF, "PDF document"}, {PreviewImages::FormatJPEG, "JPEG image"},
                          {PreviewImages::FormatPNG, "PNG image"}};
    for (const Case &c : cases) {
        // Result and stop flag are new for each format, so nothing carries over from the previous
        // round.
        PreviewImages::ExportResult result;
        std::atomic_bool stop{false};
        // Twice the same face: the second file gets a number.
        std::thread worker([&] {
            result = PreviewImages::createPreviewImagesForFonts({font, font}, {60, 60}, out.path(),
                                                                c.format, snapshot, stop);
        });
        // The join must come before any read of result: the worker assigns it without a lock.
        worker.join();
        const QString extension = PreviewImages::extensionForFormat(c.format);
        // All formats share one folder, yet numbering restarts for each because the extension
        // differs. The assertion also guards the at(0) calls below, which need a non-empty list.
        ASSERT_EQ(result.written, (QStringList{out.filePath("DejaVu Sans." + extension),
                                               out.filePath("DejaVu Sans 2." + extension)}));
        EXPECT_EQ(result.failed, 0);
        EXPECT_TRUE(describe(QStringLiteral("file"), result.written.at(0)).contains(QLatin1String(c.fileSays)))
            << describe(QStringLiteral("file"), result.written.at(0)).toStdString();
        if (c.format == PreviewImages::FormatPDF) {
            const QString info = describe(QStringLiteral("pdfinfo"), result.written.at(0));
            // The newline in the pattern ends the number, so a count of 10 or 12 pages does not
            // match.
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n")))) << info.toStdString();
            // One point per point: the page is the picture, 60 points high.
            EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+\\d+(\\.\\d+)? x 60(\\.0+)? pts"))))
                << info.toStdString();
        } else {
            // A picture is at least 200 points wide, one pixel per point, and shows the text.
            const QImage image(result.written.at(0));
            ASSERT_FALSE(image.isNull()) << c.format;
            EXPECT_GE(image.width(), 200);
            EXPECT_EQ(image.height(), 60);
            int dark = 0;
            // Counting starts at row 20, so dark pixels in the top 20 rows cannot satisfy the
            // check on their own. Each comparison adds 0 or 1.
            for (int y = 20; y < 60; ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 100;
            EXPECT_GT(dark, 50) << c.format;
        }
    }
}

TEST(PreviewImages, StackedPictureLimitAndFailedWrites)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    QTemporaryDir fonts;
    QTemporaryDir out;
    const FontPtr font = importedDejaVu(fonts);
    ASSERT_TRUE(font);
    const PreviewCellConfig::Snapshot snapshot = settings();
    std::atomic_bool stop{false};
    // 101 fonts are one more than a stacked picture accepts: this call must report an error and
    // write nothing, and the same call with 100 fonts succeeds.
    QList<FontPtr> many(101, font);
    QList<double> heights(101, 40);
    PreviewImages::ExportResult refused = PreviewImages::createPreviewImageForFonts(
        many, heights, out.filePath("All"), PreviewImages::FormatPNG, snapshot, stop);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(refused.written.isEmpty());
    many.removeLast();
    const PreviewImages::ExportResult accepted = PreviewImages::createPreviewImageForFonts(
        many, heights, out.filePath("All"), PreviewImages::FormatPNG, snapshot, stop);
    ASSERT_EQ(accepted.written, QStringList{out.filePath("All.png")});
    // The heights list still holds 101 entries here, but only the 100 fonts count: 100 * 40 = 4000
    // pixels.
    EXPECT_EQ(QImage(accepted.written.at(0)).height(), 100 * 40);

    // A folder that cannot be written: nothing is counted as created.
    const PreviewImages::ExportResult failed = PreviewImages::createPreviewImagesForFonts(
        {font}, {60}, out.filePath("missing/folder"), PreviewImages::FormatPNG, snapshot, stop);
    EXPECT_TRUE(failed.written.isEmpty());
    EXPECT_EQ(failed.failed, 1);
    // A stopped export writes nothing more.
    stop = true;
    // The same font and format go to an existing folder this time, so the empty list comes from
    // the stop flag and not from a failed write.
    EXPECT_TRUE(PreviewImages::createPreviewImagesForFonts({font}, {60}, out.path(),
                                                           PreviewImages::FormatPNG, snapshot, stop)
                    .written.isEmpty());
    EXPECT_TRUE(PreviewImages::encodePictures({}, snapshot, PreviewImages::FormatPNG).isEmpty());
}

TEST(PreviewImages, FontNamesStayInsideTheFolder)
{
    QTemporaryDir out;
    struct Case { const char *name; const char *file; };
    // Leading dots go and separators become dashes: "../../etc/passwd" loses "..", and
    // "/../etc/passwd" turns into "-..-etc-passwd". A name with nothing left becomes "Preview".
    // That result appears twice without a number, since asking for a path creates no file.
    for (const Case c : {Case{"../../etc/passwd", "-..-etc-passwd"}, Case{"..", "Preview"},
                         Case{"...Hidden", "Hidden"}, Case{"/abs/olute", "-abs-olute"},
                         Case{"a\nb\\c", "a-b-c"}, Case{"", "Preview"}}) {
        const QString path = PreviewImages::uniquePathInFolder(out.path(), QString::fromUtf8(c.name),
                                                               QStringLiteral("png"));
        EXPECT_EQ(path, out.filePath(QString::fromUtf8(c.file) + ".png")) << c.name;
    }
    const QString longName(400, QChar(0x00e9));
    // The limit is in UTF-8 bytes, not characters. This letter takes two bytes, so 400 of them
    // make 800 and at most 100 can remain.
    EXPECT_LE(PreviewImages::safeFileName(longName).toUtf8().size(), 200);
    // The first free name: numbers from 2.
    QFile(out.filePath("Sample.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(PreviewImages::uniquePathInFolder(out.path(), "Sample", "png"), out.filePath("Sample 2.png"));
}

TEST(CaptionFonts, CachedPerSizeAndFaceImages)
{
    CaptionFonts &fonts = CaptionFonts::shared();
    // Comparing addresses proves that the cached object itself is returned, not an equal one. Size
    // 0 stands for size 12.
    EXPECT_EQ(&fonts.infoWithSize(0), &fonts.infoWithSize(12));
    CaptionInfo &info = fonts.infoWithSize(10);
    EXPECT_EQ(&info.lineWithString(QStringLiteral("Page 1")), &info.lineWithString(QStringLiteral("Page 1")));
    EXPECT_DOUBLE_EQ(info.lineHeight(), info.ascender() + info.descender());
    EXPECT_EQ(info.truncationToken().glyphs().size(), 1);
    fonts.drain();

    // A size with no height gives a null image. This check and those above need no font file, so
    // they run before the skip.
    EXPECT_TRUE(TextEngine::textImage(nullptr, QStringLiteral("Ag"), Qt::black, QSize(100, 0)).isNull());
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    const QImage image = TextEngine::textImage(TextEngine::Face::fromFile(kDejaVu), QStringLiteral("Ag"),
                                               Qt::black, QSize(120, 40));
    // The loop below reads fixed coordinates, which are only valid if the image has exactly this
    // size.
    ASSERT_EQ(image.size(), QSize(120, 40));
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ink += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(ink, 60);
    // Without the face: the system face in grey.
    const QImage grey = TextEngine::textImage(nullptr, QStringLiteral("Ag"), Qt::black, QSize(120, 40));
    bool sawGrey = false;
    // Only fully opaque pixels count, so a half-covered edge is not taken for grey. Black was
    // requested, so a grey level above 100 shows that the colour was replaced. Both loops end at
    // the first hit.
    for (int y = 0; y < 40 && !sawGrey; ++y)
        for (int x = 0; x < 120 && !sawGrey; ++x)
            sawGrey = qAlpha(grey.pixel(x, y)) == 255 && qGray(grey.pixel(x, y)) > 100;
    EXPECT_TRUE(sawGrey);
}

TEST(PreviewImages, WarningBeforeExportFollowsThePreferences)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    struct Case { bool enabled; int threshold; int count; bool oneFilePerFont; const char *expected; };
    // An empty text means no warning. The threshold is inclusive: with 10, a count of 9 stays
    // silent and 10 warns. A count of one has its own wording, and zero fonts never reach the
    // threshold of 1.
    const Case cases[] = {
        {false, 1, 50, true, ""},
        {true, 10, 9, true, ""},
        {true, 10, 10, true, "Do you really want to export 10 font previews into 10 files?"},
        {true, 10, 12, false, "Do you really want to export 12 font previews into one file?"},
        {true, 1, 1, true, "Do you really want to export one font preview?"},
        {true, 1, 0, true, ""},
    };
    for (const Case &c : cases) {
        // Both preferences are set before every call, so no case depends on the one before it.
        defaults.setBool(c.enabled, QStringLiteral("warnBeforeExportingEnabled"));
        defaults.setInteger(c.threshold, QStringLiteral("warnBeforeExportingNumber"));
        EXPECT_EQ(PreviewImages::warningBeforeExport(c.count, c.oneFilePerFont), QString::fromUtf8(c.expected))
            << c.count << " " << c.threshold;
    }
}

} // namespace previewimages_test
