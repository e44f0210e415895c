// Application sets follow real child processes seen in /proc.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "platform/fontmanager.h"
#include "sets/fontset.h"
#include "sourcelistfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace applaunch_test {

namespace {

// An application set of the source list for the programs, with the fonts in both of its
// "Autoactivate" and "Autodeactivate" sets.
void addApplicationSet(RequestSourceList &list, const QString &title, const QStringList &programs,
                       const FontContainerList &fonts)
{
    // Both sub-sets looked through below already exist in the set that applicationSetWithTitle()
    // returns, so nothing has to create them here.
    const FontSet::Ptr set = FontSet::applicationSetWithTitle(title);
    for (const QString &program : programs)
        set->addApplicationPath(program);
    // The same fonts go into each child that is a FontSet, so that they are activated when a
    // program of the set starts and deactivated when the last one has ended. A child of another
    // type fails the cast and is passed over.
    for (const SourceItemPtr &child : set->subSets())
        if (auto sub = std::dynamic_pointer_cast<FontSet>(child))
            sub->addContainers(fonts);
    // The set joins the list last, with its programs and fonts complete; from here on
    // HostActivation::applicationSets() counts it.
    list.applicationSets->addSubSet(set);
}
} // namespace

TEST(ApplicationSets, FontsFollowTheirProgram)
{
    createdSharedLibrary();
    const FontContainerPtr sans =
        importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    const FontContainerPtr other =
        importFile(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")));
    ASSERT_TRUE(sans && other);
    // Private copies, so that no other process of this user runs the same program files.
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const QString sleep = home + QStringLiteral("/typarium-sleep");
    const QString cat = home + QStringLiteral("/typarium-cat");
    // QFile::copy() never overwrites: it fails if the target is already there, and also if
    // findExecutable() found no program and gave an empty path.
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), sleep));
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("cat")), cat));

    // One set names two programs: it keeps its fonts while either runs.
    RequestSourceList list;
    addApplicationSet(list, QStringLiteral("Drawing"), {sleep, cat}, {sans});
    // No process can run from this path, so "other" is the control: it must stay inactive while
    // the first set switches its font on and off.
    addApplicationSet(list, QStringLiteral("Elsewhere"), {QStringLiteral("/nonexistent/program")},
                      {other});
    // Both sets must be known before the watching starts, or a missing activation below would say
    // nothing about the watcher.
    ASSERT_EQ(HostActivation::applicationSets().size(), 2);
    HostActivation::startWatchingApplicationLaunches(50);

    QProcess keeper;
    // Without arguments cat reads its standard input, a pipe that QProcess holds open, so it runs
    // until the test closes the write channel.
    keeper.start(cat, {});
    ASSERT_TRUE(keeper.waitForStarted());
    ASSERT_TRUE(turnEventLoopUntil([&] { return sans->isActive(); }));
    // The active flag can be seen before the engine has finished, so the scope and the database
    // row are read only after this wait.
    ASSERT_TRUE(waitForEngine());
    EXPECT_NE(FontManager::sharedManager().scopeForFile(sans->path()), FontManagerScope::None);
    // Through the engine: counted in its row, never stored as permanent.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT activate, count FROM containers WHERE containerID = %1;")
                              .arg(sans->containerID())),
              QStringList{QStringLiteral("0|1")});
    EXPECT_TRUE(FontController::sharedController().containersActivatedPermanently().isEmpty());
    // Never permanent.
    EXPECT_NE(FontManager::sharedManager().scopeForFile(sans->path()),
              FontManagerScope::Persistent);

    // The second program of the set ends by itself after half a second, while cat goes on running.
    QProcess program;
    program.start(sleep, {QStringLiteral("0.5")});
    ASSERT_TRUE(program.waitForStarted());
    turnEventLoopUntil([&] { return program.state() == QProcess::NotRunning; });
    // This condition is never true, so the loop uses up its whole time limit. The watcher gets
    // that time to notice the end of sleep; checking at once would pass even if it wrongly dropped
    // the font a moment later.
    turnEventLoopUntil([] { return false; }, 400);
    EXPECT_TRUE(sans->isActive()) << "the other program of the set still runs";

    // The end of its input makes cat exit, and with it goes the last running program of the set.
    keeper.closeWriteChannel();
    turnEventLoopUntil([&] { return keeper.state() == QProcess::NotRunning; });
    EXPECT_TRUE(turnEventLoopUntil([&] { return !sans->isActive(); }));
    ASSERT_TRUE(waitForEngine());
    EXPECT_EQ(FontManager::sharedManager().scopeForFile(sans->path()), FontManagerScope::None);
    // Nothing in the run of the first set may have touched the font of the second.
    EXPECT_FALSE(other->isActive());
}

TEST(ApplicationSets, DesktopEntryPathsNameTheirProgram)
{
    using HostActivation::applicationPathNamesProgram;
    // The third argument equals the name of the desktop file without its ".desktop", and that
    // makes the match.
    EXPECT_TRUE(applicationPathNamesProgram(QStringLiteral("/usr/share/applications/org.gimp.GIMP.desktop"),
                                            QStringLiteral("/usr/bin/gimp"),
                                            QStringLiteral("org.gimp.GIMP")));
    // The same two paths without that identifier do not match, although "gimp" occurs in both.
    EXPECT_FALSE(applicationPathNamesProgram(QStringLiteral("/usr/share/applications/org.gimp.GIMP.desktop"),
                                             QStringLiteral("/usr/bin/gimp"), QString()));
    EXPECT_TRUE(applicationPathNamesProgram(QStringLiteral("/usr/bin/gimp"),
                                            QStringLiteral("/usr/bin/gimp"), QString()));
    // An empty path names no program, even where the program's path is just as empty.
    EXPECT_FALSE(applicationPathNamesProgram(QString(), QString(), QString()));
}

} // namespace applaunch_test
