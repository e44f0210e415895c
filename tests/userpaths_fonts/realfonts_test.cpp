// Real fonts as a user meets them in the running application: a folder of fonts that other
// programs read one way and an earlier reader read another (a family named only in the
// Windows records, a file cut short, a WOFF2 file, class kerning of millions of pairs),
// imported with File > Import Fonts and looked at in the list, the report and the
// information window.
#include "importpaths.h"

#include "activation/fontcontroller.h"
#include "fontfile/purefont.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace realfonts_test {

namespace {

using namespace ImportPaths;
using RunningApp::runApplication;

const char *const kFonts[] = {"TypariumWindows-Bold.otf", "TypariumCut-Bold.otf",
                              "TypariumTest-Regular.ttf", "GlyphKern-Regular.ttf",
                              "GlyphKernCapped-Regular.ttf", "GlyphLatin-Regular.ttf"};

} // namespace

TEST(UserPathsFonts, AFolderOfRealFontsIsImportedShownAndReportedAsOtherProgramsSeeIt)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Real Fonts");
    QString names;
    for (const char *font : kFonts) {
        copyInto(folder, font);
        names += QStringLiteral("\"%1\" ").arg(QLatin1String(font));
    }
    QFile woff2(folder + QStringLiteral("/Web.woff2"));
    ASSERT_TRUE(woff2.open(QIODevice::WriteOnly));
    woff2.write(QByteArray("wOF2") + QByteArray(60, '\0'));
    woff2.close();
    names += QStringLiteral("\"Web.woff2\"");

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        importWithReport(frame, folder, names);

        // The report counts every file: TrueType files as TrueType whatever their layout
        // tables, the cut file as broken, the WOFF2 file as not read, with why.
        const QString report = importReport();
        EXPECT_TRUE(report.contains(QStringLiteral("2 OpenType fonts"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("4 TrueType fonts"))) << report.toStdString();
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/Web.woff2: WOFF2")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/TypariumCut-Bold.otf: The file ends "
                                                            "before the tables it lists")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("0 fonts are damaged or miss their printer-font files")))
            << report.toStdString();

        // The face named only by Windows records has its family in its own row, which the
        // plug-ins' requests by family name look up; the cut file is broken.
        EXPECT_EQ(DBController::sharedController()
                      .fontsWithFamilyName(QStringLiteral("Typarium Windows")).size(), 1);
        EXPECT_EQ(sqlite(QStringLiteral("SELECT familyName FROM fonts WHERE psName = "
                                        "'TypariumWindows-Bold';")),
                  QStringLiteral("Typarium Windows"));
        const FontContainerPtr cut = FontController::sharedController().containerForPath(
            folder + QStringLiteral("/TypariumCut-Bold.otf"));
        ASSERT_TRUE(cut);
        EXPECT_TRUE(cut->fonts().first()->_isBroken());
        // The broken flag holds the reader's reason: 2, cut short.
        EXPECT_EQ(sqlite(QStringLiteral("SELECT isBroken FROM containers WHERE path LIKE "
                                        "'%TypariumCut-Bold.otf';")),
                  QStringLiteral("2"));
        EXPECT_EQ(cut->brokenReason(), quint8(BrokenReason::TablesPastEnd));

        // The languages of imported faces are found after the import, without a restart, and
        // stored.
        const FontContainerPtr latin = FontController::sharedController().containerForPath(
            folder + QStringLiteral("/GlyphLatin-Regular.ttf"));
        ASSERT_TRUE(latin);
        EXPECT_TRUE(waitUntil([&] { return latin->hasSupportedLanguageInfoAndOpentypeFeatures(); }));
        QString stored;
        EXPECT_TRUE(waitUntil([&] {
            stored = sqlite(QStringLiteral("SELECT hasLanguageSupportInfo || '|' || "
                                           "supportedLanguages FROM containers JOIN fonts USING "
                                           "(containerID) WHERE path LIKE '%GlyphLatin-Regular.ttf';"));
            return stored.startsWith(QLatin1String("3|")) && stored.size() > 2;
        })) << stored.toStdString();
        QWidget *latinInfo = openInformation(frame, QStringLiteral("GlyphLatin"));
        ASSERT_TRUE(latinInfo);
        auto *languages = latinInfo->findChild<QListWidget *>(QStringLiteral("languages"));
        ASSERT_TRUE(languages);
        EXPECT_GT(languages->count(), 0);
        latinInfo->close();

        // A face with more class kerning than the analysis keeps says so where its pairs are
        // counted.
        QWidget *info = openInformation(frame, QStringLiteral("Glyph Kern Capped"));
        ASSERT_TRUE(info);
        auto *tabs = info->findChild<QTabBar *>();
        ASSERT_TRUE(tabs);
        int kerning = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Kerning"))
                kerning = i;
        ASSERT_GE(kerning, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kerning).center());
        EXPECT_TRUE(waitUntil([&] {
            return labelTexts(info).join(u'|').contains(
                QStringLiteral("(the face has more pairs than are shown)"));
        }, 30000)) << labelTexts(info).join(u'|').toStdString();
        info->close();
    });
}

} // namespace realfonts_test
