/*
 * Exercises the login items, kept as desktop entries in the autostart directory, and the stepping
 * of the rolling credits. The login item tests write small executable scripts below the home
 * directory, register them through the shared controller and then look at both its answers and the
 * entry files. Quoting is checked on its own as a round trip from a path to an Exec value and
 * back. The credits test runs a table of single steps, each on a new scroller.
 */
#include "platform/paths.h"
#include "shell/aboutscroller.h"
#include "shell/loginitemscontroller.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace loginitems_test {

namespace {

// The file is made executable for its owner, so it stands for a program that could really be
// started. Missing parent folders are created first, as opening a file for writing does not do
// that.
QString makeProgram(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(LoginItems, AddedFindAndRemovedThroughAutostartEntries)
{
    LoginItemsController &items = LoginItemsController::sharedController();
    // Blanks, dollar signs and double quotes all need quoting in an Exec line, so the entry is
    // found again only if writing and reading agree on it.
    const QString program = makeProgram(Paths::homeDirectory() + "/my apps/$odd \"name\"/typarium");
    EXPECT_FALSE(items.isApplicationWithNameInLoginItems("typarium"));
    ASSERT_TRUE(items.addApplicationWithPath(program, true, true));
    ASSERT_TRUE(items.addApplicationWithPath(program, false, true)); // replaces, no second entry
    const QStringList files = QDir(LoginItemsController::autostartDirectory()).entryList(QDir::Files);
    // The entry is named after the program's file name, which is why adding the same program twice
    // leaves one file.
    ASSERT_EQ(files, QStringList{"typarium.desktop"});
    const QString text = readAll(LoginItemsController::autostartDirectory() + "/typarium.desktop");
    EXPECT_TRUE(text.contains("Type=Application\n"));
    EXPECT_TRUE(text.contains(" --hidden\n"));
    EXPECT_TRUE(items.isApplicationWithNameInLoginItems("typarium"));
    EXPECT_FALSE(items.isApplicationWithNameInLoginItems("other"));

    // An entry of another program stays; a stale one named like the application goes.
    const QString other = makeProgram(Paths::homeDirectory() + "/bin/other");
    ASSERT_TRUE(items.addApplicationWithPath(other, false, false));
    QFile stale(LoginItemsController::autostartDirectory() + "/old.desktop");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("[Desktop Entry]\nType=Application\nName=Typarium\nExec=/gone/Typarium.app --x\n");
    stale.close();
    // Only the entry whose program is Typarium.app goes. The one for typarium differs in case and
    // ending, and has to survive until it is named itself.
    items.removeApplicationWithNameFromLoginItems("Typarium.app");
    EXPECT_TRUE(items.isApplicationWithNameInLoginItems("typarium"));
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    items.removeApplicationWithNameFromLoginItems("typarium");
    EXPECT_FALSE(items.isApplicationWithNameInLoginItems("typarium"));
    EXPECT_TRUE(items.isApplicationWithNameInLoginItems("other"));
}

TEST(LoginItems, ExecQuotingRoundTrips)
{
    for (const QString &path : {QStringLiteral("/opt/plain/app"), QStringLiteral("/a b/c\"d/$e`f\\g/100%")}) {
        // The argument behind the path makes sure that reading stops at the end of the quoted
        // program and does not return the rest of the line.
        const QString exec = LoginItemsController::quotedExecArgument(path) + " --hidden";
        EXPECT_EQ(LoginItemsController::programOfExec(exec), path) << exec.toStdString();
    }
    EXPECT_EQ(LoginItemsController::programOfExec("  tool --flag"), "tool");
}

TEST(AboutCredits, RollStepsAsTheModifiersSay)
{
    // A plain step is 0.25, Shift makes it 0.75, Control holds the roll and Alt turns it round: 10
    // becomes 9.75, or 9.25 with Shift. A backward step that would reach 0 is not taken, so 0.25
    // stays 0.25. At 99 of 100 the roll already counts as ended.
    const struct { double from; double distance; Qt::KeyboardModifiers mods; double to; bool ended; } cases[] = {
        {10, 100, {}, 10.25, false},
        {10, 100, Qt::ShiftModifier, 10.75, false},
        {10, 100, Qt::ControlModifier, 10, false},
        {10, 100, Qt::AltModifier, 9.75, false},
        {10, 100, Qt::AltModifier | Qt::ShiftModifier, 9.25, false},
        // Never above the first line.
        {0.25, 100, Qt::AltModifier, 0.25, false},
        {0, 100, Qt::AltModifier, 0, false},
        // The end: back to the top, with a pause.
        {99, 100, {}, 0, true},
        // Credits shorter than the view end at once.
        {0, -40, {}, 0, true},
    };
    for (const auto &c : cases) {
        AboutScroller scroller;
        scroller.position = c.from;
        EXPECT_EQ(scroller.step(c.distance, c.mods), c.ended) << c.from << " " << c.mods;
        EXPECT_DOUBLE_EQ(scroller.position, c.to) << c.from << " " << c.mods;
        EXPECT_EQ(scroller.justEnded, c.ended);
    }
}

} // namespace loginitems_test
