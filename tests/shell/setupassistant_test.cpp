/*
 * Walks the setup assistant through the methods behind its buttons. Tests that run it have
 * firstStart create the library through the shared DBController, build the pages, call
 * startAssistant, and then click forward or jump to a page with switchToSubView. Results are read
 * from the pages, from counted signals, and from the library's database or its file on disk. The
 * setup flag lives in the shared AppController, so ClearSetupFlag resets it after each test. An
 * import goes on after the click that starts it, so those tests turn the event loop until it ends.
 */
#include "../activation/scriptedprompt.h"
#include "../library/modeltestutil.h"
#include "eventloop.h"
#include "testenv.h"

#include "platform/paths.h"
#include "shell/appcontroller.h"
#include "shell/setupassistant.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace setupassistant_test {

namespace {

QString home() { return Paths::homeDirectory(); }

QString folderWithFixtures(const QString &name, const QStringList &fixtures)
{
    const QString folder = home() + '/' + name;
    QDir().mkpath(folder);
    // A failed copy is not reported here; it shows only in later expectations, such as the file
    // counts after an import.
    for (const QString &fixture : fixtures)
        QFile::copy(QString::fromStdString(TestPaths::fixture(fixture.toStdString())),
                    folder + '/' + fixture);
    return folder;
}

// A fresh library as the first start leaves it: created, its transaction still open.
void firstStart()
{
    DBController &db = DBController::sharedController();
    // A fatal assertion returns from this helper only, so the calling test still runs on after a
    // failure.
    ASSERT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
}

// Counts a signal's emissions.
template <typename Sender, typename Signal> std::shared_ptr<int> counter(Sender *sender, Signal signal)
{
    auto count = std::make_shared<int>(0);
    // The lambda holds its own reference to the count, so the number stays valid for as long as
    // either the connection or the test needs it.
    QObject::connect(sender, signal, [count] { ++*count; });
    return count;
}

// The assistant leaves the application's setup flag set until it ends; the next test
// starts without it.
struct ClearSetupFlag
{
    // Runs on an early return from a failed ASSERT too. Tests declare this object before the
    // assistant, so it is destroyed after it and has the last word on the flag.
    ~ClearSetupFlag() { AppController::sharedController().setSetupIsRunning(false); }
};

} // namespace

TEST(SetupAssistantImport, FolderListKeepsTheSystemFoldersFirst)
{
    ClearSetupFlag clearSetupFlag;
    const QStringList system{home() + "/sys/a", home() + "/sys/b", home() + "/sys/c"};
    // A managed folder that holds only Finder's leftovers counts as empty.
    const QString managed = home() + "/Managed";
    QDir().mkpath(managed);
    // Opening the temporary QFile for writing creates an empty file, which is closed again at the
    // end of the statement.
    QFile(managed + "/.DS_Store").open(QIODevice::WriteOnly);
    UserDefaults::standardUserDefaults().setString(managed, "fontFolderLocation");
    {
        SetupAssistantImportPage page(nullptr, system);
        EXPECT_EQ(page.paths(), system);
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(page.canRemoveRow(row)) << row;
    }
    // The folder now holds something besides .DS_Store, so a newly built page lists it after the
    // system folders. An empty file is enough: its content plays no part.
    QFile(managed + "/Font.ttf").open(QIODevice::WriteOnly);
    SetupAssistantImportPage page(nullptr, system);
    EXPECT_EQ(page.paths(), (system + QStringList{managed}));

    // Inside a system folder: dropped silently. The rest sorted without regard to case.
    EXPECT_TRUE(page.addFolders({system[1] + "/sub", home() + "/zeta", home() + "/Alpha/",
                                 system[0]}));
    // Rows 0 to 2 are the system folders, row 3 is Alpha without its trailing slash, row 4 Managed
    // and row 5 zeta. The subfolder and the repeated system folder added no row.
    EXPECT_EQ(page.paths(), (system + QStringList{home() + "/Alpha", managed, home() + "/zeta"}));
    page.removeFolder(1); // a system folder stays
    // The refused removal of row 1 shifted nothing, so row 4 is still Managed.
    page.removeFolder(4);
    EXPECT_EQ(page.paths(), (system + QStringList{home() + "/Alpha", home() + "/zeta"}));

    // A drop needs at least one existing folder: a missing path and a plain file are refused,
    // while the same file together with its folder is accepted.
    EXPECT_FALSE(page.acceptsDrop({home() + "/missing", managed + "/Font.ttf"}));
    EXPECT_TRUE(page.acceptsDrop({managed + "/Font.ttf", managed}));
}

TEST(SetupAssistantImport, ImportsEveryFolderAndMakesUserFoldersSets)
{
    ClearSetupFlag clearSetupFlag;
    ScriptedPrompt prompt;
    firstStart();
    DBController &db = DBController::sharedController();
    const QString system = folderWithFixtures("sys", {"TypariumTest-Regular.ttf"});
    const QString user = folderWithFixtures("Fonts", {"TypariumPair.ttc", "TypariumSans-Bold.otf"});
    // A set of the folder's name exists: the new one takes a unique variant.
    db.executeSqlQuery("INSERT INTO sourceItems (serialID, type, title, parentSerialID) "
                       "VALUES (77, 7, 'Fonts', 0);");

    SetupAssistant assistant;
    assistant.buildStandardPages({system});
    auto *import = assistant.page<SetupAssistantImportPage>();
    ASSERT_TRUE(import);
    assistant.startAssistant();
    EXPECT_TRUE(AppController::sharedController().setupIsRunning());
    // Jumps straight to the import page, so the licence and the other earlier pages need no
    // answers here.
    assistant.switchToSubView(import);
    import->addFolders({user});
    EXPECT_EQ(import->continueButtonLabel(), "Import");
    EXPECT_FALSE(import->goBackButtonEnabled());

    // Continue has two meanings on this page: the first click starts the import and stays, and a
    // click after it is done moves on to the next page.
    assistant.continueButtonClicked();
    EXPECT_EQ(assistant.currentSubView(), import); // the import starts; the page stays
    EXPECT_FALSE(assistant.canQuitAssistant());
    EXPECT_FALSE(import->continueButtonEnabled());
    // Completion is seen only while events are processed. The worker is then waited for before the
    // results and the database are read.
    ASSERT_TRUE(turnEventLoopUntil([&] { return import->isDone(); }));
    import->waitForWorker();

    EXPECT_TRUE(assistant.canQuitAssistant());
    // The maximum matches the files, one in sys and two in Fonts, whereas the rows below stand for
    // the two folders.
    EXPECT_EQ(import->progressMaximum(), 3);
    EXPECT_EQ(import->progressValue(), 3);
    EXPECT_EQ(import->rowState(0), SetupAssistantImportPage::Imported);
    EXPECT_EQ(import->rowState(1), SetupAssistantImportPage::Imported);
    EXPECT_EQ(import->continueButtonLabel(), "Continue");

    const QString path = db.databasePath();
    // Besides the fonts every program sees, which the import takes in as well.
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM containers WHERE path LIKE '" + home() + "/%';"),
              QStringList{"3"});
    // One set was inserted by hand and one comes from the user folder; sys gives none. Sorting by
    // title puts plain "Fonts" before any longer title that starts with it, so sets[1] is the new
    // set.
    const QStringList sets = sqliteLines(path, "SELECT title FROM sourceItems WHERE type = 7 ORDER BY title;");
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0], "Fonts");
    EXPECT_TRUE(sets[1].startsWith("Fonts") && sets[1] != "Fonts") << sets[1].toStdString();
    // The new set holds one row for each of the user folder's two files, so the .ttc collection
    // counts once.
    EXPECT_EQ(sqliteLines(path, "SELECT count(*) FROM setContainers JOIN sourceItems USING (serialID) "
                                "WHERE title = '" + sets[1] + "';"),
              QStringList{"2"});

    assistant.continueButtonClicked();
    EXPECT_EQ(assistant.currentSubView()->kind(), SetupAssistantPage::PlugIns);
    assistant.continueButtonClicked();
    EXPECT_EQ(assistant.currentSubView()->kind(), SetupAssistantPage::Update);
}

TEST(SetupAssistantImport, CancelDuringTheImportDeletesTheLibrary)
{
    ClearSetupFlag clearSetupFlag;
    ScriptedPrompt prompt;
    firstStart();
    const QString system = folderWithFixtures("sys", {"TypariumTest-Regular.ttf"});
    // The path is taken while the library still exists, because the cancel below deletes it.
    const QString path = DBController::sharedController().databasePath();
    SetupAssistant assistant;
    assistant.buildStandardPages({system});
    const auto quit = counter(&assistant, &SetupAssistant::quitRequested);
    auto *import = assistant.page<SetupAssistantImportPage>();
    assistant.startAssistant();
    assistant.switchToSubView(import);
    assistant.continueButtonClicked();
    // "Continue" keeps importing; "Cancel" stops and throws the library away.
    prompt.answer({0, 1});
    assistant.cancelButtonClicked();
    EXPECT_EQ(*quit, 0);
    assistant.cancelButtonClicked();
    // The quit may follow the click only after the running import has stopped, so it is awaited
    // with the event loop turning.
    ASSERT_TRUE(turnEventLoopUntil([&] { return *quit == 1; }));
    import->waitForWorker();
    // Each click on Cancel asked once, and nothing else raised an alert.
    EXPECT_EQ(prompt.alerts.size(), 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(AppController::sharedController().setupIsRunning());
}

TEST(SetupAssistant, PagesAndButtons)
{
    ClearSetupFlag clearSetupFlag;
    ScriptedPrompt prompt;
    firstStart();
    SetupAssistant assistant;
    assistant.buildStandardPages({home() + "/sys"});
    const auto finished = counter(&assistant, &SetupAssistant::finished);
    assistant.startAssistant();
    EXPECT_EQ(assistant.currentSubView()->title(), "Introduction");
    EXPECT_FALSE(assistant.currentSubView()->goBackButtonEnabled());
    assistant.continueButtonClicked();

    // The licence must be accepted.
    auto *license = qobject_cast<SetupAssistantLicensePage *>(assistant.currentSubView());
    ASSERT_TRUE(license);
    EXPECT_FALSE(license->continueButtonEnabled());
    // The click is made although the button is disabled: the page itself must hold the assistant
    // back until the licence is agreed to.
    assistant.continueButtonClicked();
    EXPECT_EQ(assistant.currentSubView(), license);
    license->setAgreed(true);
    assistant.continueButtonClicked();

    auto *manage = qobject_cast<SetupAssistantManagePage *>(assistant.currentSubView());
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->folder(), home() + "/Typarium/Font Library");
    EXPECT_FALSE(manage->manageFonts());
    manage->setManageFonts(true);
    assistant.continueButtonClicked();
    // Choosing to manage fonts and then leaving the page has created the folder.
    EXPECT_TRUE(QFileInfo(home() + "/Typarium/Font Library").isDir());
    assistant.goBackButtonClicked();
    EXPECT_EQ(assistant.currentSubView(), manage);

    auto *conclusion = assistant.page<SetupAssistantConclusionPage>();
    assistant.switchToSubView(conclusion);
    EXPECT_FALSE(conclusion->cancelButtonVisible());
    EXPECT_EQ(conclusion->continueButtonLabel(), "Finish");
    conclusion->setCleanCaches(true);
    EXPECT_EQ(conclusion->continueButtonLabel(), "Clean...");
    const auto clean = counter(conclusion, &SetupAssistantConclusionPage::cleanCachesRequested);
    // With cleaning chosen, Continue only emits cleanCachesRequested and the assistant stays open.
    // Once the choice is cleared, the same click finishes it and resets the setup flag.
    assistant.continueButtonClicked();
    EXPECT_EQ(*clean, 1);
    EXPECT_EQ(*finished, 0);
    conclusion->setCleanCaches(false);
    assistant.continueButtonClicked();
    EXPECT_EQ(*finished, 1);
    EXPECT_FALSE(AppController::sharedController().setupIsRunning());
}

// The next start finds no library and begins the setup again.
TEST(SetupAssistant, CancelQuitsAndDiscardsTheNewLibrary)
{
    ClearSetupFlag clearSetupFlag;
    firstStart();
    const QString path = DBController::sharedController().databasePath();
    SetupAssistant assistant;
    assistant.buildStandardPages({home() + "/sys"});
    const auto quit = counter(&assistant, &SetupAssistant::quitRequested);
    assistant.startAssistant();
    assistant.continueButtonClicked();
    assistant.cancelButtonClicked();
    // No import is running, so Cancel emits the quit within the call, without the event loop
    // having to turn.
    EXPECT_EQ(*quit, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(AppController::sharedController().setupIsRunning());
}

TEST(SetupAssistant, AgreementLanguage)
{
    ClearSetupFlag clearSetupFlag;
    // The first preferred language with an agreement wins, and its region is ignored: {"ja",
    // "de-AT"} passes over "ja" and gives 1 through "de". Without any match, or with an empty
    // list, the result is 0.
    const struct { QStringList languages; int expected; } cases[] = {
        {{"fr-FR", "en"}, 2}, {{"de"}, 1}, {{"ja", "it"}, 0}, {{}, 0}, {{"ja", "de-AT"}, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(SetupAssistantLicensePage::languageForPreferredLanguages(c.languages), c.expected)
            << c.languages.join(',').toStdString();
    // The bundled agreements are read as text, never shown as RTF source.
    for (int language : {0, 1, 2}) {
        const QString text = SetupAssistantLicensePage::agreementText(language);
        EXPECT_TRUE(text.startsWith("Typarium") || text.startsWith("Contrat")) << language;
        EXPECT_FALSE(text.contains('\\') || text.contains('{')) << language;
    }
    // The umlaut shows that characters beyond ASCII are decoded as well.
    EXPECT_TRUE(SetupAssistantLicensePage::agreementText(1).contains(QString::fromUtf8("sorgfältig")));
}

} // namespace setupassistant_test
