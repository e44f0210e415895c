// Files handed to the application: what each list is, and the import into new sets.
#include "../library/modeltestutil.h"
#include "eventloop.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "shell/appcontroller.h"
#include "shell/documentopener.h"
#include "additions/userdefaults.h"

#include <gtest/gtest.h>

namespace documentopener_test {

namespace {
// Builds absolute paths from bare file names. No file is created at them, so the decisions tested
// with them rest on the names and the state alone.
QStringList paths(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QStringLiteral("/home/user/") + QString::fromUtf8(name));
    return list;
}
} // namespace

TEST(OpenFiles, DecisionsByListAndState)
{
    using A = OpenFilesAction;
    // The last two fields are compared only for Import and Refuse; for other actions their values
    // in the table have no effect.
    struct Case
    {
        const char *what;
        QStringList list;
        OpenFilesState state;
        A action;
        bool document;
        bool selectLibrary = false;
    };
    // The states below start from idle, or from starting in the case of queued, and change one
    // field, so a different decision can be traced to that field.
    OpenFilesState idle;
    idle.selectedType = 1;
    OpenFilesState starting = idle;
    starting.isStartingUp = true;
    OpenFilesState queued = starting;
    queued.hasQueuedList = true;
    OpenFilesState hidden = idle;
    hidden.serversShowLibrary = false;
    OpenFilesState sheet = idle;
    sheet.sheetAttached = true;
    OpenFilesState forbidden = idle;
    forbidden.serversDisableImport = true;
    OpenFilesState serverSet = idle;
    serverSet.selectedType = 120;
    OpenFilesState serverSmartSet = idle;
    serverSmartSet.selectedType = 122;
    // The rows also fix which rule wins. With import forbidden, a.otf gives RefuseImportForbidden,
    // while a.ai counts as a document and still gives Import. An attached sheet ranks above that:
    // a.pdf is recognised as a document and refused all the same.
    const Case cases[] = {
        {"first list while starting", paths({"a.otf"}), starting, A::Queue, false},
        {"second list while starting", paths({"b.otf"}), queued, A::Drop, false},
        {"fonts", paths({"a.otf", "b.ttf"}), idle, A::Import, false},
        {"one PDF in capitals is a document", paths({"Brochure.PDF"}), idle, A::Import, true},
        {"two PDFs are fonts to import", paths({"a.pdf", "b.pdf"}), idle, A::Import, false},
        {"configuration", paths({"mine.tpxconfig"}), idle, A::ImportConfiguration, false},
        {"library file", paths({"Library.TPX"}), idle, A::ImportConfiguration, false},
        {"backup", paths({"monday.tpxbackup"}), idle, A::LoadBackup, false},
        {"print template", paths({"sheet.tpxprinttempl"}), idle, A::ImportPrintTemplate, false},
        {"hidden library refuses fonts", paths({"a.otf"}), hidden, A::Refuse, false},
        {"hidden library still scans a document", paths({"a.idml"}), hidden, A::Import, true},
        {"a sheet refuses even documents", paths({"a.pdf"}), sheet, A::Refuse, true},
        {"import forbidden", paths({"a.otf"}), forbidden, A::RefuseImportForbidden, false},
        {"import forbidden still scans", paths({"a.ai"}), forbidden, A::Import, true},
        {"server set selects the library", paths({"a.otf"}), serverSet, A::Import, false, true},
        {"server smart set stays", paths({"a.otf"}), serverSmartSet, A::Import, false, false},
    };
    for (const Case &c : cases) {
        const OpenFilesDecision decision = decideOpenFiles(c.list, c.state);
        EXPECT_EQ(int(decision.action), int(c.action)) << c.what;
        if (c.action == A::Import || c.action == A::Refuse) {
            EXPECT_EQ(decision.isDocument, c.document) << c.what;
            EXPECT_EQ(decision.selectLibraryFirst, c.selectLibrary) << c.what;
        }
    }
}

// Connects a real source list, library list and opener to the shared font controller, so the tests
// follow a file from openFiles to the list or the database.
class DocumentOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        FontController::sharedController();
        sources = std::make_unique<SourcesController>(&library);
        FontController::sharedController().setSourceListRoot(sources->rootItem());
        opener.setLists(sources.get(), &library);
        // The flag lives in a shared object and survives a test. If it were left on, openFiles
        // would queue its list instead of acting on it.
        AppController::sharedController()._setIsStartingUp(false);
    }
    void TearDown() override
    {
        // The font controller outlives the fixture, but the root item comes from the source list
        // that is destroyed with it. TearDown runs before the members go, so the pointer is
        // cleared in time.
        FontController::sharedController().setSourceListRoot(nullptr);
    }

    // The order of these members matters. The source list is built on the library and the opener
    // is given both, and C++ destroys members in reverse, so the users go before what they use.
    LibraryController library;
    std::unique_ptr<SourcesController> sources;
    DocumentOpener opener;
};

TEST_F(DocumentOpenerTest, FilesFromStartUpAreImportedIntoANewSetAfterIt)
{
    const QString font = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    // During start-up the list waits.
    AppController::sharedController()._setIsStartingUp(true);
    opener.openFiles({font});
    EXPECT_EQ(opener.queuedFiles(), QStringList{font});
    EXPECT_FALSE(FontController::sharedController().containerForPath(font));
    AppController::sharedController()._setIsStartingUp(false);

    // Counted before startupDone, which releases the queued list; a later count would already
    // include the new set.
    const int setsBefore = sources->normalSetsSet()->count();
    opener.startupDone();
    // The import goes on while the event loop turns. Waiting for isWorking alone could end too
    // early, before any work has begun, so the container must be known as well.
    ASSERT_TRUE(turnEventLoopUntil([] {
        return !FontController::sharedController().isWorking()
               && FontController::sharedController().containerForPath(
                   QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    }));
    const FontContainerPtr container = FontController::sharedController().containerForPath(font);
    ASSERT_TRUE(container);
    // One new set at the root of the user's sets, holding the font.
    ASSERT_EQ(sources->normalSetsSet()->count(), setsBefore + 1);
    // Asks the database file itself, which shows that the font was stored and not just held in
    // memory, and that its path was entered once.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT COUNT(*) FROM containers WHERE path = '%1';")
                              .arg(font)),
              QStringList{QStringLiteral("1")});
}

TEST_F(DocumentOpenerTest, AFontAlreadyInTheLibraryIsShownNotImported)
{
    const QString font = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    const FontContainerPtr container = importFile(font);
    ASSERT_TRUE(container);
    // Nothing is queued in this opener, so the call imports nothing and just marks the end of
    // start-up.
    opener.startupDone();
    // A set that does not list the font is selected.
    sources->selectItem(sources->lastImportedSet());
    bool raised = false;
    // The lambda refers to a local variable, so the signal must not be emitted after the test body
    // has ended.
    QObject::connect(&opener, &DocumentOpener::raiseMainWindow, [&raised] { raised = true; });
    const int setsBefore = sources->normalSetsSet()->count();
    opener.openFiles({font});
    // Checked without turning the event loop: a font that is already known must not start any
    // import work.
    EXPECT_FALSE(FontController::sharedController().isWorking());
    // The selection has moved from the last imported set, which does not list the font, to one
    // where it can be shown.
    EXPECT_EQ(sources->selectedSet()->type(), 1);
    EXPECT_TRUE(library.selectedContainers().contains(container));
    EXPECT_TRUE(raised);
    EXPECT_EQ(sources->normalSetsSet()->count(), setsBefore);
}

} // namespace documentopener_test
