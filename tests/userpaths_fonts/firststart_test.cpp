// A user's first start: the main window comes before the languages and features of the
// library's faces are read; once they are, the smart sets on them list the right fonts, also
// after a restart, and a quit while they are read loses nothing.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"
#include "shell/documentopener.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/splashwindow.h"
#include "shell/widgets/statusline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace firststart_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

// A system font with discretionary ligatures, and a font of the user's that draws Latin.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

QString sqlite(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {database, sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

FontSet::Ptr setTitled(SourcesController *sources, const QString &title)
{
    for (const SourceItemPtr &item : sources->normalSetsSet()->subSets())
        if (item->title() == title)
            return std::dynamic_pointer_cast<FontSet>(item);
    return nullptr;
}

bool holds(const FontSet::Ptr &set, const QString &path)
{
    if (!set)
        return false;
    for (const FontContainerPtr &container : set->containers())
        if (container->path() == path)
            return true;
    return false;
}

// The analysis's message as the status bar shows it; empty while none is shown.
QString analysisStatus(MainWindowFrame *frame)
{
    const auto *line = frame->statusBar()->findChild<StatusLine *>(QStringLiteral("analysisStatus"));
    return line && line->isVisible() ? line->text() : QString();
}

} // namespace

TEST(UserPathsFirstStart, TheWindowComesFirstAndTheAnalysisEndsInTheSmartSetsAcrossAQuitAndRestarts)
{
    ASSERT_TRUE(QFile::exists(kDejaVu));
    // The user's own font folder, which fontconfig lists.
    const QString fonts = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/fonts");
    QDir().mkpath(fonts);
    const QString latin = fonts + QStringLiteral("/GlyphLatin-Regular.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("GlyphLatin-Regular.ttf")), latin));
    const int english = FontLanguageController::sharedController().languageIdForLocaleIdentifier(QStringLiteral("en"));
    ASSERT_GE(english, 0);
    const SmartGroupRuleDicts speaksEnglish{
        {{"BaseCriteria", 1100}, {"SubCriteria", 0}, {"Value", QString::number(english)}}};
    const SmartGroupRuleDicts hasDiscretionaryLigatures{
        {{"BaseCriteria", 1200}, {"SubCriteria", 0}, {"Value", QStringLiteral("1=4")}}};
    QString database;
    // Smart sets hold the system's fonts and the user's font folder too.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showSystemFontsInSmartGroups"));
    UserDefaults::standardUserDefaults().synchronize();

    // The first start: the main window shows with the analysis still to run; it says so in
    // the window. Sets made meanwhile are kept; the quit comes while the analysis runs.
    runApplication({}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(delegate.splashWindow() && delegate.splashWindow()->isVisible());
        ASSERT_FALSE(delegate.analysisEnded()) << "the analysis ended before the window's first steps";
        database = DBController::sharedController().databasePath();
        SourcesController *sources = delegate.sources();
        for (const auto &[title, rules] : {std::pair{QStringLiteral("English"), speaksEnglish},
                                           std::pair{QStringLiteral("Ligatures"), hasDiscretionaryLigatures}}) {
            auto set = FontSet::smartSetWithTitle(title, sources->normalSetsSet().get());
            sources->normalSetsSet()->addSubSet(set);
            set->setSmartGroupRules(rules, title, true, false);
        }
        // The quit on the first turn of the events that shows the analysis running.
        QString status;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (const QString shown = analysisStatus(frame); !shown.isEmpty()) {
                watch.stop();
                status = shown;
                delegate.requestQuit();
            }
        });
        watch.start();
        EXPECT_TRUE(waitUntil([&] { return delegate.isQuitting(); }));
        EXPECT_EQ(status, QStringLiteral("Analyzing Fonts for features..."));
    });
    ASSERT_FALSE(database.isEmpty());
    // What was read by the quit is stored whole; the rest waits for the next start.
    EXPECT_NE(sqlite(database, QStringLiteral("SELECT count(*) FROM containers WHERE hasLanguageSupportInfo < 2;")),
              QStringLiteral("0"));
    EXPECT_EQ(sqlite(database, QStringLiteral("SELECT count(*) FROM containers JOIN fonts USING (containerID) "
                                              "WHERE hasLanguageSupportInfo = 3 AND path = '%1' AND "
                                              "(' ' || supportedLanguages || ' ') NOT LIKE '%% %2 %%';")
                                  .arg(latin)
                                  .arg(english)),
              QStringLiteral("0"));
    // The two faces as the quit could have left them: not read yet.
    sqlite(database, QStringLiteral("UPDATE containers SET hasLanguageSupportInfo = 0 WHERE path IN ('%1', '%2'); "
                                    "UPDATE fonts SET supportedLanguages = '', opentypeFeatures = 0 WHERE "
                                    "containerID IN (SELECT containerID FROM containers WHERE path IN ('%1', '%2'));")
                         .arg(latin, kDejaVu));

    // The next start finishes the analysis; the sets made before its end list the fonts.
    TestIsolation::resetAsAtRestart();
    runApplication({}, [&](ApplicationDelegate &delegate) {
        ASSERT_TRUE(waitUntil([&] { return delegate.analysisEnded(); }, 60000));
        ASSERT_TRUE(waitUntil([] { return !SmartGroupController::sharedController().isRefreshing(); }));
        EXPECT_TRUE(analysisStatus(delegate.mainWindow()).isEmpty());
        const FontSet::Ptr english = setTitled(delegate.sources(), QStringLiteral("English"));
        const FontSet::Ptr ligatures = setTitled(delegate.sources(), QStringLiteral("Ligatures"));
        ASSERT_TRUE(english && ligatures);
        EXPECT_TRUE(waitUntil([&] { return holds(english, latin) && holds(ligatures, kDejaVu); }));
        EXPECT_TRUE(holds(english, kDejaVu));
        EXPECT_FALSE(holds(ligatures, latin));
        // The list of the selected set shows it.
        ASSERT_TRUE(delegate.sources()->selectItem(english));
        EXPECT_TRUE(waitUntil([&] {
            return rowShowing(delegate.mainWindow()->fontView(), QStringLiteral("GlyphLatin")).isValid();
        }));
    });
    EXPECT_EQ(sqlite(database, QStringLiteral("SELECT hasLanguageSupportInfo FROM containers WHERE path IN ('%1', '%2');")
                                  .arg(latin, kDejaVu)),
              QStringLiteral("3\n3"));

    // A later start reads nothing again and finds the sets as they were.
    TestIsolation::resetAsAtRestart();
    runApplication({}, [&](ApplicationDelegate &delegate) {
        ASSERT_TRUE(waitUntil([&] { return delegate.analysisEnded(); }));
        ASSERT_TRUE(waitUntil([] { return !SmartGroupController::sharedController().isRefreshing(); }));
        const FontContainerPtr face = FontController::sharedController().containerForPath(latin);
        ASSERT_TRUE(face);
        EXPECT_TRUE(face->hasSupportedLanguageInfoAndOpentypeFeatures());
        EXPECT_TRUE(holds(setTitled(delegate.sources(), QStringLiteral("English")), latin));
        EXPECT_TRUE(holds(setTitled(delegate.sources(), QStringLiteral("Ligatures")), kDejaVu));
    });
}


// Fonts imported later are read the same way: a smart set on a language lists the new font
// once its languages are known.
TEST(UserPathsFirstStart, AnImportedFontJoinsTheSmartSetsOnItsLanguages)
{
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    QDir().mkpath(incoming);
    const QString latin = incoming + QStringLiteral("/GlyphLatin-Regular.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("GlyphLatin-Regular.ttf")), latin));
    const int english = FontLanguageController::sharedController().languageIdForLocaleIdentifier(QStringLiteral("en"));
    ASSERT_GE(english, 0);
    runApplication({}, [&](ApplicationDelegate &delegate) {
        ASSERT_TRUE(waitUntil([&] { return delegate.analysisEnded(); }, 60000));
        SourcesController *sources = delegate.sources();
        auto set = FontSet::smartSetWithTitle(QStringLiteral("English"), sources->normalSetsSet().get());
        sources->normalSetsSet()->addSubSet(set);
        set->setSmartGroupRules({{{"BaseCriteria", 1100}, {"SubCriteria", 0}, {"Value", QString::number(english)}}},
                                QStringLiteral("English"), true, false);
        ASSERT_TRUE(waitUntil([] { return !SmartGroupController::sharedController().isRefreshing(); }));
        EXPECT_FALSE(holds(set, latin));

        delegate.documentOpener()->openFiles({latin});
        const auto imported = [&] {
            for (const FontContainerPtr &container : set->containers())
                if (container->path().endsWith(QStringLiteral("GlyphLatin-Regular.ttf")))
                    return true;
            return false;
        };
        EXPECT_TRUE(waitUntil(imported, 30000)) << "the imported font never joined the set on its language";
    });
}

} // namespace firststart_test
