// Activation while importing, and the notices an import and a removal leave on the desktop.
#include "fakenotificationserver.h"
#include "importtestsupport.h"
#include "privatebus.h"

#include "library/fontcontainer.h"
#include "platform/notifications.h"
#include "additions/desktopnotificationcontroller.h"

#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace importactivation_test {

namespace {

FontController &engine() { return FontController::sharedController(); }

// The target may be null: two of the tests import without naming a set, and the fonts still end up
// in the library.
FontController::ImportArguments argsFor(const QStringList &paths, const SourceItemPtr &target)
{
    FontController::ImportArguments args;
    args.folders = paths;
    args.fontSet = target;
    return args;
}

// The files another program finds through fontconfig, by inode: the activation folder
// holds hard or symbolic links to them.
QSet<ino_t> fcListedFiles()
{
    // Asking a separate process shows what other programs get from fontconfig, independent of the
    // state this process keeps in memory.
    QProcess process;
    process.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QSet<ino_t> files;
    struct stat info {};
    // stat follows symbolic links, so a linked entry yields the inode of the imported file itself,
    // just as a hard link does. Entries that cannot be read are dropped.
    for (const QString &file : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (::stat(QFile::encodeName(file).constData(), &info) == 0)
            files.insert(info.st_ino);
    return files;
}

// Returns 0 when the file cannot be read, which the set above would then simply not contain.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(ImportActivation, SecondFileWithAnActivePostScriptNameAndWebFontsStayInactive)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    // The folder is made under the home directory because a hard link cannot cross file systems.
    // It is deleted with its contents when the test ends.
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    // Two files of one face under different names, the same face as web fonts, and another.
    const QList<QPair<const char *, QString>> files{
        {"TypariumTest-Regular.ttf", "A-First.ttf"},   {"TypariumTest-Regular.ttf", "B-Second.ttf"},
        {"TypariumWeb-Regular.woff", "Web.woff"},      {"TypariumTest-Regular.eot", "Web.eot"},
        {"TypariumTest-Regular.svg", "Web.svg"},       {"TypariumSans-Bold.otf", "Other.otf"},
    };
    for (const auto &[fixture, name] : files)
        ASSERT_TRUE(QFile::copy(fixturePath(fixture), folder.filePath(name))) << fixture;
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("activateWhileImporting"));
    UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("activationStyle"));

    // Called directly on the test's thread; the checks below rely on the import being complete
    // when it returns.
    engine()._importFontsInThreadWithArgs(argsFor({folder.path()}, library.sets));

    const auto container = [&](const char *name) { return engine().containerForPath(folder.filePath(name)); };
    for (const char *name : {"A-First.ttf", "B-Second.ttf", "Web.woff", "Web.eot", "Web.svg", "Other.otf"})
        ASSERT_TRUE(container(name)) << name;
    // Exactly one of the two same-name files is active, whichever came first.
    EXPECT_NE(container("A-First.ttf")->isActive(), container("B-Second.ttf")->isActive());
    EXPECT_TRUE(container("Other.otf")->isActive());
    for (const char *name : {"Web.woff", "Web.eot", "Web.svg"})
        EXPECT_FALSE(container(name)->isActive()) << name;

    const QSet<ino_t> listed = fcListedFiles();
    // From here the names mean active and inactive, not the order of import. If B-Second.ttf won,
    // first is "B-Second.ttf" and second is "A-First.ttf", so the checks hold for either outcome.
    const QString first = container("A-First.ttf")->isActive() ? "A-First.ttf" : "B-Second.ttf";
    const QString second = first == "A-First.ttf" ? "B-Second.ttf" : "A-First.ttf";
    EXPECT_TRUE(listed.contains(inodeOf(folder.filePath(first))));
    EXPECT_FALSE(listed.contains(inodeOf(folder.filePath(second))));
    EXPECT_TRUE(listed.contains(inodeOf(folder.filePath("Other.otf"))));
    // The rows say the same after a restart.
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers WHERE activate = 1;")), 2);
}

TEST(ImportActivation, ImportAndRemovalNoticesReachTheDesktop)
{
    // The bus is declared before the server that uses its address, so it is also destroyed after
    // it.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered);
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("useNotificationService"));
    // The log must be listening before the import starts, or the first notice could pass
    // uncounted.
    SignalLog<uint> shown(&DesktopNotices::shared(), &DesktopNotices::noticeShown);

    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumPair.ttc"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), folder.filePath(QString::fromLatin1(name))));
    engine()._importFontsInThreadWithArgs(argsFor({folder.path()}, nullptr));
    // The notice arrives through the event loop, so the loop has to turn. This is an assertion
    // because the next lines index the first notice.
    ASSERT_TRUE(turnEventLoopUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(server.notices[0].summary, "Import Finished");
    // Faces are counted, not files: one in the .ttf plus two in the .ttc make 3. The text after
    // "in " is not compared.
    EXPECT_TRUE(server.notices[0].body.startsWith("Imported 3 Fonts in ")) << server.notices[0].body.toStdString();

    const FontContainerPtr single = engine().containerForPath(folder.filePath("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(single);
    engine()._removeContainersThread({single}, false, nullptr);
    // The count runs on from the import: 2 means one further notice, found at index 1.
    ASSERT_TRUE(turnEventLoopUntil([&] { return shown.count() == 2; }));
    EXPECT_EQ(server.notices[1].summary, "Fonts Removed");
    EXPECT_EQ(server.notices[1].body, "Removed 1 Font");
}

TEST(ImportCandidates, OneImportMeetsItsOwnEarlierFileOfTheSameNameAndBytes)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    // Same name: the same bytes twice, and another font.
    const QList<QPair<const char *, QString>> files{{"TypariumTest-Regular.ttf", "a/Font.ttf"},
                                                    {"TypariumTest-Regular.ttf", "b/Font.ttf"},
                                                    {"TypariumMark-Regular.ttf", "c/Font.ttf"}};
    for (const auto &[fixture, name] : files) {
        // QFile::copy does not create missing folders, so a/, b/ and c/ are made first.
        QDir().mkpath(QFileInfo(folder.filePath(name)).path());
        ASSERT_TRUE(QFile::copy(fixturePath(fixture), folder.filePath(name))) << fixture;
    }
    // The answer is queued before the import, which asks its question while it runs.
    prompt.importAnswers.push_back({2, false, false}); // skip
    engine()._importFontsInThreadWithArgs(argsFor({folder.path()}, nullptr));

    // Three files share one name, but only the pair with equal bytes raises a question. Skipping
    // one of that pair leaves 3 - 1 = 2 containers. Which of a/ and b/ was kept is not checked, so
    // the last line looks up c/ alone.
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions.first().kind, Prompt::ImportQuestionKind::SameFont);
    EXPECT_EQ(engine().allContainers().size(), 2);
    EXPECT_TRUE(engine().containerForPath(folder.filePath("c/Font.ttf")));
}

} // namespace importactivation_test
