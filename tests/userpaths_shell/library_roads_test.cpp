// The library's roads that only the running application reaches: a write refused by a full
// disk, the busy indicator, collections kept across a restart.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../activation/fakenotificationserver.h"
#include "privatebus.h"

#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "shell/documentopener.h"
#include "shell/widgets/applicationdelegate.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

// Answers every question with its first button and keeps what was asked.
class RecordingPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        asked.append({title, message, buttons});
        return 0;
    }
    void beep() override { ++beeps; }
    struct Asked
    {
        QString title, message;
        QStringList buttons;
    };
    QList<Asked> asked;
    int beeps = 0;

    int count(const QString &part) const
    {
        return int(std::count_if(asked.cbegin(), asked.cend(),
                                 [&](const Asked &a) { return a.message.contains(part); }));
    }
};

int noticesTitled(const FakeNotificationServer &server, const QString &title)
{
    return int(std::count_if(server.notices.cbegin(), server.notices.cend(),
                             [&](const FakeNotificationServer::Notice &n) { return n.summary == title; }));
}

} // namespace

// A full disk refuses the rows of an import: the user is told once, the import stops, and it
// is not announced as finished. An import the disk takes is announced.
TEST(UserPathsShell, AFullDiskDuringAnImportIsToldOnceAndTheImportIsNotAnnouncedDone)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    FakeNotificationServer notices(bus.address());
    ASSERT_TRUE(notices.registered);
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    const QString first = copyInto(incoming, "TypariumSans-Bold.otf");
    // Enough faces that their rows need new pages of the file.
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumWide-Bold.ttf", "TypariumWide-ExtraBold.ttf",
                             "TypariumWide-LightItalic.ttf", "TypariumInk.ttc", "TypariumPair.ttc", "TypariumPress.ttc",
                             "TypariumTrio.ttc", "TypariumMark-Regular.ttf", "TypariumInfo-Regular.ttf",
                             "TypariumAAT-Regular.ttf", "GlyphCFF-Regular.otf", "GlyphCmap-Regular.ttf",
                             "GlyphKern-Regular.ttf", "GlyphSymbol-Regular.ttf", "TypariumWeb-Regular.woff"})
        copyInto(incoming + QStringLiteral("/More"), name);
    runApplication({}, [&](ApplicationDelegate &delegate) {
        RecordingPrompt prompt;
        Prompt::setCurrent(&prompt);
        const auto restore = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        DBController &db = DBController::sharedController();

        delegate.documentOpener()->openFiles({first});
        waitForImports();
        ASSERT_TRUE(waitUntil([&] { return noticesTitled(notices, QStringLiteral("Import Finished")) == 1; }));

        // The disk is full: the file, without free pages, may not grow by a single one.
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("VACUUM;")));
        SqlRows pages;
        ASSERT_TRUE(db.queryRows(QStringLiteral("PRAGMA page_count;"), &pages));
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages.value(0).value(0))));
        delegate.documentOpener()->openFiles({incoming + QStringLiteral("/More")});
        waitForImports();
        const QString diskFull = QStringLiteral("Your disk is full!");
        ASSERT_TRUE(waitUntil([&] { return prompt.count(diskFull) > 0; }));
        QTest::qWait(300);
        EXPECT_EQ(prompt.count(diskFull), 1) << "one alert for one full disk";
        EXPECT_EQ(noticesTitled(notices, QStringLiteral("Import Finished")), 1);
        EXPECT_FALSE(FontController::sharedController().isWorking());
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("PRAGMA max_page_count = 1073741823;")));
        EXPECT_TRUE(mainWindow()->isVisible());
    });
}
