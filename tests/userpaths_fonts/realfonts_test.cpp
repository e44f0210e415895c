// Real fonts as a user meets them in the running application: a folder of fonts that other
// programs read one way and an earlier reader read another (a family named only in the
// Windows records, a file cut short, a WOFF2 file, class kerning of millions of pairs),
// imported with File > Import Fonts and looked at in the list, the report and the
// information window.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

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

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

const char *const kFonts[] = {"TypariumWindows-Bold.otf", "TypariumCut-Bold.otf",
                              "TypariumTest-Regular.ttf", "GlyphKern-Regular.ttf",
                              "GlyphKernCapped-Regular.ttf", "GlyphLatin-Regular.ttf"};

QString copyInto(const QString &folder, const char *name)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target)) << name;
    return target;
}

void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

void waitForEngine()
{
    EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
    QTest::qWait(50);
}

// File > Import Fonts with the report asked for, the files chosen in the panel by name.
void importWithReport(MainWindowFrame *frame, const QString &folder, const QString &names)
{
    bool answered = false;
    QTimer::singleShot(0, frame, [&] {
        QFileDialog *panel = nullptr;
        const auto closeOnFailure = qScopeGuard([&] {
            if (!answered && panel)
                panel->reject();
        });
        ASSERT_TRUE(waitUntil([&] {
            return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        }));
        for (QCheckBox *box : panel->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Show the import report") && !box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton);
        panel->setDirectory(folder);
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->clear();
        QTest::keyClicks(name, names);
        QTest::qWait(300);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(name, Qt::Key_Return);
        answered = true;
    });
    activate(frame);
    QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+O")));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    waitForEngine();
}

QWidget *visibleWindowOfClass(const char *className)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits(className))
            return window;
    return nullptr;
}

// Opens the information window of the list's row showing `title` by a double click.
QWidget *openInformation(MainWindowFrame *frame, const QString &title)
{
    QAbstractItemView *view = frame->fontView();
    const QModelIndex row = rowShowing(view, title);
    EXPECT_TRUE(row.isValid()) << title.toStdString();
    if (!row.isValid())
        return nullptr;
    view->scrollTo(row);
    const QPoint at = view->visualRect(row).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QWidget *info = nullptr;
    waitUntil([&] { return (info = visibleWindowOfClass("InfoWindow")) != nullptr; });
    return info;
}

// The texts of the labels of a window.
QStringList labelTexts(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

QString sqlite(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {DBController::sharedController().databasePath(), sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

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
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = visibleWindowOfClass("ImportReportSheet")); }));
        auto *text = sheet->findChild<QTextBrowser *>();
        ASSERT_TRUE(text);
        const QString report = text->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("2 OpenType fonts"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("4 TrueType fonts"))) << report.toStdString();
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/Web.woff2: WOFF2")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(folder + QStringLiteral("/TypariumCut-Bold.otf: The file ends "
                                                            "before the tables it lists")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("0 fonts are damaged or miss their printer-font files")))
            << report.toStdString();
        sheet->close();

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
