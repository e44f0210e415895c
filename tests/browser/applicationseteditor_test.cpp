/*
 * Drives an ApplicationSetEditor from opening to saving and checks what it offers, refuses and
 * stores. Each test builds an EditorFixture, puts programs with desktop entries in place, opens
 * the editor with runWithSourceItem and feeds it through addApplication or acceptDrop. Refusals
 * come back as the signals the fixture records, while saved sets are read from the library
 * database. The last test carries a saved set on to HostActivation and a running process.
 */
#include "browsertestlibrary.h"
#include "desktopprograms.h"
#include "../activation/fontconfigview.h"
#include "eventloop.h"

#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"

#include "browser/applicationseteditor.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

namespace applicationseteditor_test {

namespace {

// Member order matters: lib sets up the defaults and the shared library before the controllers are
// built on them, and the editor, which is given a plain pointer to the sources, is destroyed
// before them.
struct EditorFixture
{
    BrowserTestLibrary lib;
    DesktopPrograms desktop;
    LibraryController list;
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<ApplicationSetEditor> editor;
    // Warnings and beeps pile up over a whole test and are never reset, so later checks count the
    // earlier ones too.
    QStringList warnings;
    int beeps = 0;

    EditorFixture()
    {
        // Set before the SourcesController is built. The tests rely on starting without
        // application sets: storedRows is compared whole, and the last test takes the first subset
        // as the one it saved.
        UserDefaults::standardUserDefaults().setBool(true, "standardApplicationSetsInstalled");
        UserDefaults::standardUserDefaults().setBool(true, "showApplicationSets");
        sources = std::make_unique<SourcesController>(&list);
        sources->selectFirstSelectableItem();
        editor = std::make_unique<ApplicationSetEditor>(sources.get());
        QObject::connect(editor.get(), &ApplicationSetEditor::warning,
                         [this](const QString &text) { warnings.append(text); });
        QObject::connect(editor.get(), &ApplicationSetEditor::beep, [this] { ++beeps; });
    }

    QStringList chosen() const
    {
        QStringList names;
        for (const auto &application : editor->applications())
            names.append(application.name);
        return names;
    }

    // One "title|path" line per stored program, read from the database rather than from the
    // objects in memory. Ordering by rowid within a title shows the order in which the paths were
    // inserted, and a set without paths gives no line.
    QStringList storedRows() const
    {
        return sqliteLines(DBController::sharedController().databasePath(),
                           "SELECT s.title || '|' || p.path FROM sourceItems s JOIN "
                           "applicationSetPaths p USING (serialID) WHERE s.type = 31 "
                           "ORDER BY s.title, p.rowid;");
    }
};

} // namespace

// One long scenario: each block starts from the sets, warnings and beeps the blocks before it
// left, so they can't be reordered.
TEST(ApplicationSetEditorTest, ChoosingProgramsAndSaving)
{
    EditorFixture f;
    f.desktop.add("org.example.Layout", "Layout InDesign", "layouttool", "application/x-extension-indd;");
    f.desktop.add("org.example.Writer", "Writer", "writer", "text/plain;");
    const QString own = f.desktop.add("com.velmora.Typarium", "Typarium", "typarium", "");
    const QString writer = f.desktop.entryPath("org.example.Writer");

    f.editor->runWithSourceItem(nullptr);
    EXPECT_TRUE(f.editor->isCreating());
    EXPECT_EQ(f.editor->saveButtonTitle(), QStringLiteral("Create"));
    EXPECT_EQ(f.editor->title(), QStringLiteral("New Application Set"));

    // Types are offered only when they find a program; tags 1 and 2 both open "indd".
    const auto items = f.editor->chooserItems();
    // Positions 0 to 6 are the built-in choices, and the same position is what addApplication
    // takes.
    ASSERT_EQ(items.size(), 7);
    EXPECT_FALSE(items.at(1).enabled); // InCopy
    EXPECT_TRUE(items.at(2).enabled);  // InDesign
    EXPECT_FALSE(items.at(4).enabled);
    f.editor->addApplication(2);
    EXPECT_EQ(f.beeps, 0);
    f.editor->addApplication(2);
    EXPECT_EQ(f.beeps, 1); // nothing new the second time

    // Files: a desktop entry, a folder and our own entry; only the first is taken.
    EXPECT_FALSE(f.editor->acceptDrop({f.desktop.programs.path(), own,
                                       f.desktop.entryPath("com.velmora.Typarium")}));
    // The same path twice in one drop is taken once, and the drop still succeeds.
    EXPECT_TRUE(f.editor->acceptDrop({writer, writer}));
    // A program found through its type goes by its file name, one dropped as a desktop entry by
    // the entry's name. The stored paths differ likewise: the program file for the first, the
    // entry for the second.
    EXPECT_EQ(f.chosen(), (QStringList{"layouttool", "Writer"}));
    f.editor->generateSetName();
    EXPECT_EQ(f.editor->title(), QStringLiteral("layouttool, Writer"));

    // Save checks, in order.
    f.editor->removeApplications({});
    // Removing nothing beeps: one from the repeated add, one from here.
    EXPECT_EQ(f.beeps, 2);
    f.editor->removeApplications({0, 1});
    // The generated title is still there, so only the empty list can stop this save.
    EXPECT_FALSE(f.editor->save());
    f.editor->acceptDrop({writer});
    f.editor->setTitle("  ");
    // Spaces alone count as an empty title. A refused save leaves the editor usable, as the next
    // one needs only a new title.
    EXPECT_FALSE(f.editor->save());
    f.editor->setTitle("Writer's fonts"); // an apostrophe in the stored text
    ASSERT_TRUE(f.editor->save());
    EXPECT_FALSE(f.editor->isOpen());
    EXPECT_EQ(f.warnings, (QStringList{"No application selected.", "The title can't be empty."}));
    EXPECT_EQ(f.storedRows(), QStringList{"Writer's fonts|" + writer});
    const SourceItemPtr created = f.sources->selectedSet();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title(), QStringLiteral("Writer's fonts"));

    // The same programs again, and a taken title.
    f.editor->runWithSourceItem(nullptr);
    EXPECT_EQ(f.editor->title(), QStringLiteral("New Application Set"));
    f.editor->acceptDrop({writer});
    // The title is free here; the list holding just Writer is what matches the stored set.
    EXPECT_FALSE(f.editor->save());
    EXPECT_EQ(f.warnings.last(), QStringLiteral("The Set named \"Writer's fonts\" contains the same applications."));
    f.editor->removeApplications({0});
    f.editor->addApplication(2);
    f.editor->acceptDrop({writer});
    // Titles are compared without regard to case. The two programs match no stored set, so the
    // title alone is refused.
    f.editor->setTitle("WRITER'S FONTS");
    EXPECT_FALSE(f.editor->save());
    EXPECT_EQ(f.warnings.last(), QStringLiteral("The title for this Application Set is already in use."));
    f.editor->setTitle("Layout");
    ASSERT_TRUE(f.editor->save());

    // Order matters for duplicates; renaming in another case is allowed.
    f.editor->runWithSourceItem(std::dynamic_pointer_cast<FontSet>(created));
    EXPECT_EQ(f.editor->saveButtonTitle(), QStringLiteral("Save"));
    EXPECT_EQ(f.chosen(), QStringList{"Writer"});
    // Gives Writer, layouttool, while "Layout" holds layouttool, Writer: the same programs in
    // another order are no duplicate.
    f.editor->addApplication(2);
    f.editor->setTitle("writer's FONTS");
    ASSERT_TRUE(f.editor->save()) << f.warnings.last().toStdString();
    const QString layout = f.desktop.programs.filePath("layouttool");
    EXPECT_EQ(f.storedRows(), (QStringList{"Layout|" + layout, "Layout|" + writer,
                                           "writer's FONTS|" + writer, "writer's FONTS|" + layout}));

    // New titles count up past the taken ones.
    for (const char *title : {"New Application Set", "new application set 2"})
        f.sources->applicationRootSet()->addSubSet(FontSet::applicationSetWithTitle(title));
    f.editor->runWithSourceItem(nullptr);
    EXPECT_EQ(f.editor->title(), QStringLiteral("New Application Set 3"));
}

TEST(ApplicationSetEditorTest, LaunchedProgramsJoinTheChooserOnce)
{
    EditorFixture f;
    f.desktop.add("org.example.Viewer", "Viewer", "viewer", "");
    const QString program = f.desktop.programs.filePath("viewer");
    f.editor->applicationWillLaunch(program, "org.example.Viewer");
    f.editor->applicationWillLaunch(program, "org.example.Viewer");
    f.editor->applicationWillLaunch("/usr/bin/typarium", "com.velmora.Typarium");
    const auto items = f.editor->chooserItems();
    // The seven built-in choices, a separator and one program: the repeated launch and our own
    // identifier add nothing.
    ASSERT_EQ(items.size(), 9);
    EXPECT_TRUE(items.at(7).separator);
    EXPECT_EQ(items.at(8).title, QStringLiteral("Viewer"));
    EXPECT_EQ(items.at(8).path, f.desktop.entryPath("org.example.Viewer"));
    f.editor->runWithSourceItem(nullptr);
    // The launches were told before the editor was opened, and position 8 still stands for the
    // viewer afterwards.
    f.editor->addApplication(8);
    EXPECT_EQ(f.chosen(), QStringList{"Viewer"});
}

TEST(ApplicationSetEditorTest, TypesFollowTheUsersAssociations)
{
    EditorFixture f;
    // Neither entry declares Word documents; the user's mimeapps.list gives them one and
    // takes the declared one away from the other.
    const QString editor = f.desktop.add("org.example.WordEdit", "WordEdit", "wordedit", "text/plain;");
    f.desktop.add("org.example.WordView", "WordView", "wordview", "application/x-extension-doc;");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    QFile list(config + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Added Associations]\napplication/x-extension-doc=org.example.WordEdit.desktop;\n"
               "[Removed Associations]\napplication/x-extension-doc=org.example.WordView.desktop;\n");
    // Closing flushes the buffered text, which must be on disk before the lookup below.
    list.close();
    EXPECT_EQ(ApplicationSetEditor::applicationPathsForApplicationType(4), QStringList{editor});
    // Left in place, the associations would reach later tests using the same configuration folder.
    list.remove();
}

TEST(ApplicationSetEditorTest, TheSavedSetFollowsItsProgram)
{
    EditorFixture f;
    // A real program behind the desktop entry, so that /proc shows it running.
    const QString program = f.desktop.add("org.example.Cat", "Cat", "typecat", "");
    // QFile::copy doesn't overwrite, so the placeholder program has to go first.
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("cat"), program));
    f.editor->runWithSourceItem(nullptr);
    ASSERT_TRUE(f.editor->acceptDrop({f.desktop.entryPath("org.example.Cat")}));
    ASSERT_TRUE(f.editor->save());
    const auto set = std::dynamic_pointer_cast<FontSet>(f.sources->applicationRootSet()->subSets().first());
    ASSERT_TRUE(set);
    // Its "Autoactivate" and "Autodeactivate" sets hold the pair.
    for (const SourceItemPtr &child : set->subSets())
        if (const auto sub = std::dynamic_pointer_cast<FontSet>(child); sub)
            sub->addContainers({f.lib.containerNamed("TypariumPair")});

    // The application hands its source list to the engine at start-up.
    FontController::sharedController().setSourceListRoot(f.sources->rootItem());
    // Runs on a failed ASSERT too, and before the fixture is destroyed, so the controller doesn't
    // keep the root item of sources that are gone.
    const auto release = qScopeGuard([] { FontController::sharedController().setSourceListRoot(nullptr); });
    ASSERT_EQ(HostActivation::applicationSets().size(), 1);
    ASSERT_EQ(HostActivation::applicationSets().first().autoactivateContainers.size(), 1);
    HostActivation::startWatchingApplicationLaunches(50);
    QProcess running;
    // Without arguments cat reads its standard input, a pipe QProcess holds open, so it runs until
    // the write channel is closed.
    running.start(program, {});
    ASSERT_TRUE(running.waitForStarted());
    EXPECT_TRUE(turnEventLoopUntil([] { return fcFaces().size() == 2; }));
    // Its end takes them away again.
    running.closeWriteChannel();
    running.waitForFinished();
    EXPECT_TRUE(turnEventLoopUntil([] { return fcFaces().isEmpty(); }));
}

} // namespace applicationseteditor_test
