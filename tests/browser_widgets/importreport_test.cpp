// The import report: RTF read back by a real reader, failed saves told, shown once.
#include "testenv.h"

#include "browser/importreport.h"
#include "browser/widgets/importreportsheet.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace importreport_test {

namespace {

// Runs the external unrtf program on the file and returns what it prints. The wait ends after 30
// seconds at the latest, and a program that cannot be started prints nothing, so the text checks
// fail rather than hang.
QString unrtf(const QString &path, const char *mode)
{
    QProcess process;
    process.start(QStringLiteral("unrtf"), {QString::fromLatin1(mode), path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Braces and the backslash are syntax in RTF, so they show whether text is escaped. The rest
// covers Latin-1 letters, letters beyond Latin-1 and an emoji that takes two UTF-16 units.
const QString kReport = QStringLiteral("<b>Imported:</b> 3 fonts<br>Skipped {1} in C:\\Fonts<br>"
                                       "<b>Grüße</b> from Łódź 日本 \U0001F600<p>second paragraph</p>");

TEST(ImportReport, RtfIsReadBackWithItsTextAndBoldRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Font Import Report.rtf"));
    QString error;
    ASSERT_TRUE(ImportReport::saveRtf(kReport, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    // The cast matters where char is signed: a raw byte 0xC3 would read as -61 there and pass the
    // comparison.
    for (const char c : bytes)
        ASSERT_LT(uchar(c), 0x80); // everything beyond ASCII is escaped

    const QString text = unrtf(path, "--text");
    for (const char *expected : {"Imported:", "3 fonts", "Skipped {1} in C:\\Fonts", "second paragraph"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QString html = unrtf(path, "--html");
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Imported:"))) << html.toStdString();
    // Non-ASCII comes back as the same characters (as entities or text).
    EXPECT_TRUE(html.contains(QStringLiteral("&#252;")) || html.contains(QStringLiteral("ü")) ||
                html.contains(QStringLiteral("&uuml;")))
        << html.toStdString();
    // 26085 is the decimal code of 日 (U+65E5), as 252 is that of ü.
    EXPECT_TRUE(html.contains(QStringLiteral("&#26085;")) || html.contains(QStringLiteral("日")))
        << html.toStdString();
}

TEST(ImportReport, AFailedSaveIsToldAndAWorkingOneIsQuiet)
{
    QTemporaryDir dir;
    QString error;
    // The folder "missing" does not exist, so the file cannot be created there; the reason has to
    // arrive in error.
    EXPECT_FALSE(ImportReport::saveRtf(kReport, dir.filePath(QStringLiteral("missing/report.rtf")), &error));
    EXPECT_FALSE(error.isEmpty());

    ImportReportSheet sheet(kReport);
    EXPECT_EQ(sheet.reportView()->lineWrapMode(), QTextEdit::NoWrap);
    QStringList failures;
    QObject::connect(&sheet, &ImportReportSheet::saveFailed, [&](const QString &message) { failures << message; });
    QString target = dir.filePath(QStringLiteral("missing/report.rtf"));
    // The chooser captures target by reference, so each later change to target is what the next
    // saveReport gets as its path.
    sheet.setPathChooser([&] { return target; });
    sheet.saveReport();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(target));
    target = dir.filePath(QStringLiteral("report.rtf"));
    sheet.saveReport();
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(QFile::exists(target));
    // Cancelled: nothing written, nothing told.
    target.clear();
    sheet.saveReport();
    EXPECT_EQ(failures.size(), 1);
}

} // namespace

} // namespace importreport_test
