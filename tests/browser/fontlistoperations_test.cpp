/*
 * FontListOperations acts on the rows selected in the shown list, and these tests drive it through
 * the real controllers. Fixture::show() picks a source and selects rows, an operation runs with a
 * CountingPrompt for its questions, and the results are read from the set, the database, the list,
 * the files or fontconfig. Preferences are shared state that changes the outcome, so the tests set
 * the ones they depend on. Activation goes as far as fontconfig, where the visible faces are
 * compared by name.
 */
#include "browsertestlibrary.h"

#include "../activation/fontconfigview.h"
#include "library/prompt.h"
#include "browser/fontlistoperations.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "maintenance/trash.h"

#include <QDir>
#include <QFile>

namespace fontlistoperations_test {

namespace {

// An empty answer list means 0, the agreeing button, so only a refusal has to be listed. Messages
// are kept in order, so the last one belongs to the latest question.
class CountingPrompt : public Prompt
{
public:
    QList<int> answers;
    QStringList messages;
    int beeps = 0;
    int alert(const QString &, const QString &message, const QStringList &, Style) override
    {
        messages.append(message);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void beep() override { ++beeps; }
};

struct Fixture
{
    BrowserTestLibrary lib;
    LibraryController list;
    // The preference is written inside a member initialiser because it has to be set before the
    // SourcesController below is constructed; the constructor body would run too late.
    bool collectionsShown = [] {
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showCollections"));
        return true;
    }();
    SourcesController sources{&list};
    SourceListOperations sourceOps{sources};
    FontListOperations ops{list, sources};
    CountingPrompt prompt;

    Fixture()
    {
        // With this preference on, the removals ask first, which the tests rely on when they read
        // the messages.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));
        sources.selectLibrary();
    }
    // Shows the item and selects the rows of the named containers.
    void show(const SourceItemPtr &item, const QStringList &titles)
    {
        // Sets may have been added since the last call, so the sources are reloaded before one of
        // them is selected.
        sources.reloadData();
        sources.selectItem(item);
        QModelIndexList rows;
        for (const FontBaseContainerPtr &row : list.rows())
            if (titles.contains(row->title()))
                rows.append(list.indexForRow(row.get()));
        // A title without a row, or one with two, stops here before anything is selected, and the
        // message lists the rows that were shown. Only this helper returns then; the test goes on.
        ASSERT_EQ(rows.size(), titles.size()) << rowTitles(list).join(",").toStdString();
        // With no titles the row list is empty, which clears the selection; the tests for the beep
        // depend on that.
        list.setSelectedRows(rows);
    }
};


} // namespace

TEST(FontListOperationsTest, RemovingFromTheSetKeepsTheLibrary)
{
    Fixture f;
    const auto set = f.sourceOps.addSet("Work", {}, true,
                                        {f.lib.containerNamed("Typarium Test Regular"), f.lib.containerNamed("TypariumPair")}).item;
    f.show(set, {"Typarium Test Regular"});
    // The single answer refuses the first removal. The second call finds the list empty, gets 0
    // and goes through.
    f.prompt.answers = {1};
    EXPECT_FALSE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(f.prompt.messages.last(), "Do you really want to remove the selected fonts from the Set \"Work\"?");
    EXPECT_EQ(set->numberOfContainers(), 2);
    EXPECT_TRUE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(set->containers(), FontContainerList{f.lib.containerNamed("TypariumPair")});
    // The set in memory and its stored member rows must both drop from 2 to 1.
    EXPECT_EQ(storedMemberCount(*set), QStringList{"1"});
    EXPECT_EQ(rowTitles(f.list), QStringList{"TypariumPair"});
    EXPECT_TRUE(f.list.selectedContainers().isEmpty());

    // In "Fonts" the soft removal does nothing, silently; with no selection it beeps.
    f.show(f.sources.fontsSet(), {"TypariumPair"});
    // Remembered to show at the end that neither the silent case nor the beeping one asked a
    // question.
    const qsizetype asked = f.prompt.messages.size();
    EXPECT_FALSE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(f.prompt.beeps, 0);
    f.show(set, {});
    EXPECT_FALSE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(f.prompt.beeps, 1);
    EXPECT_EQ(f.prompt.messages.size(), asked);
}

TEST(FontListOperationsTest, RemovingFromTheLibrarySkipsSystemFonts)
{
    Fixture f;
    FontContainerList removed;
    // The remover only records what it is handed, so the fonts stay in the library and can be used
    // again in the second half.
    const auto remover = [&](const FontContainerList &containers) { removed = containers; };
    f.show(f.sources.fontsSet(), {"Typarium Test Regular", "TypariumPair"});
    EXPECT_TRUE(f.ops.canRemoveFontsFromLibrary());
    EXPECT_TRUE(f.ops.hardRemove(f.prompt, remover));
    EXPECT_EQ(f.prompt.messages.last(), "Do you really want to remove the selected fonts from all Sets and from Typarium?");
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(f.list.selectedContainers().isEmpty());

    // In a collection the hard removal only empties the collection.
    const auto collection = f.sourceOps.addCollection("Posters").item;
    collection->addContainers({f.lib.containerNamed("TypariumPair")});
    f.sources.selectLibrary();
    f.show(collection, {"TypariumPair"});
    // Cleared so that the two fonts recorded above cannot be taken for a call made by the
    // collection case.
    removed.clear();
    EXPECT_TRUE(f.ops.hardRemove(f.prompt, remover));
    EXPECT_TRUE(removed.isEmpty());
    // The question was agreed to and the remover not called, so emptying the collection is all
    // that happened.
    EXPECT_EQ(collection->numberOfContainers(), 0);
}

TEST(FontListOperationsTest, CheckBoxDirection)
{
    using T = FontListOperations::Toggle;
    // Alt matters only in the mixed state, where it turns activating into deactivating; a uniform
    // state is simply reversed.
    const struct {
        int state;
        bool alt;
        T direction;
    } cases[] = {
        {ContainerActivityStateActive, false, T::Deactivate}, {ContainerActivityStateActive, true, T::Deactivate},
        {ContainerActivityStateInactive, false, T::Activate}, {ContainerActivityStateInactive, true, T::Activate},
        {ContainerActivityStateMixed, false, T::Activate},    {ContainerActivityStateMixed, true, T::Deactivate},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontListOperations::toggleDirection(c.state, c.alt), c.direction) << c.state << c.alt;
}

TEST(FontListOperationsTest, ActivationFromTheListReachesFontconfig)
{
    Fixture f;
    f.show(f.sources.fontsSet(), {"TypariumPair"});
    ASSERT_TRUE(f.ops.activateSelected());
    // One container carries two faces, so activating a single row makes two names appear.
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    // The font is active by now, so its state without Alt leads to deactivation, and both faces
    // vanish again.
    f.ops.toggle(f.lib.containerNamed("TypariumPair")->stateForContainerActivity(), false);
    EXPECT_TRUE(fcFaces().isEmpty());
}

namespace {

// Selects the rows of exactly these containers in the shown list.
void selectContainers(Fixture &f, const FontContainerList &containers)
{
    // Rows are matched by identity and not by title, since an imported copy may carry the same
    // title as a font already in the library.
    QModelIndexList rows;
    for (const FontBaseContainerPtr &row : f.list.rows())
        for (const FontContainerPtr &container : containers)
            if (row.get() == container.get())
                rows.append(f.list.indexForRow(row.get()));
    ASSERT_EQ(rows.size(), containers.size());
    f.list.setSelectedRows(rows);
}


} // namespace

TEST(FontListOperationsTest, FilesGoToTheTrashOnlyWhenTheyCanAndTheirFontsLeaveWithThem)
{
    Fixture f;
    const QString folder = QDir::homePath() + QStringLiteral("/Incoming");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Kept.ttf");
    // A copy is used because the file is moved away in the end and the fixture is needed by other
    // tests.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), path));
    const FontContainerPtr font = importFile(path);
    ASSERT_TRUE(font);
    // Shown without a selection first, so that the list includes the imported font before its row
    // is looked up.
    f.show(f.sources.fontsSet(), {});
    selectContainers(f, {font});
    // Activated beforehand so that the end of the test can show that removal also takes the font
    // out of fontconfig.
    ASSERT_TRUE(f.ops.activateSelected());
    ASSERT_FALSE(fcFaces().isEmpty());

    // A trash that cannot take the file: the font stays in the library and the user is told.
    QFile blocker(Trash::homeTrash());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).path()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Two alerts are expected, the question and then the notice about the failure, and each takes
    // one answer.
    f.prompt.answers = {0, 0};
    EXPECT_FALSE(f.ops.removeSelectedFiles(f.prompt, false));
    EXPECT_TRUE(f.prompt.messages.first().startsWith(
        "Do you really want to remove these fonts from Typarium and move the font files to the trash?\n\n• "));
    EXPECT_TRUE(f.prompt.messages.last().startsWith("The following font files could not be moved to the trash"))
        << f.prompt.messages.last().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The library must still return the same container, not one imported again after the failure.
    EXPECT_EQ(FontController::sharedController().containerForPath(path), font);
    EXPECT_TRUE(f.list.rows().contains(font));

    // With a working trash the file goes there and the font leaves the library.
    ASSERT_TRUE(QFile::remove(Trash::homeTrash()));
    // Selected anew, so that the second attempt does not depend on what the failed one left
    // selected.
    selectContainers(f, {font});
    f.prompt.answers = {0};
    EXPECT_TRUE(f.ops.removeSelectedFiles(f.prompt, false));
    // Waits for the engine to finish before the library, the list and fontconfig are examined.
    waitForEngine();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(Trash::homeTrash() + QStringLiteral("/files/Kept.ttf")));
    EXPECT_FALSE(FontController::sharedController().containerForPath(path));
    EXPECT_FALSE(f.list.rows().contains(font));
    EXPECT_TRUE(fcFaces().isEmpty()); // deactivated before its file went
    EXPECT_TRUE(QFileInfo(folder).isDir()); // a folder of the user's is never pruned

    // Nothing selected: a beep.
    f.show(f.sources.fontsSet(), {});
    // Reset so that the count below belongs to this call alone.
    f.prompt.beeps = 0;
    EXPECT_FALSE(f.ops.removeSelectedFiles(f.prompt, true));
    EXPECT_EQ(f.prompt.beeps, 1);
}

TEST(FontListOperationsTest, TheBadgeCoversTheWaitedActivationWhenWanted)
{
    Fixture f;
    QList<QPair<qint64, int>> shown;
    int removed = 0;
    bool visibleDuringWork = false;
    // The first callback runs when the badge is to appear, with the number of faces and the kind
    // of work; the second runs when it is to go.
    f.ops.setStatusBadge({[&](qint64 count, int type) { shown.append({count, type}); },
                          [&] {
                              // Sampled inside the removal callback, while the operation still
                              // counts the badge as visible; after it returns the state must be
                              // false again.
                              visibleDuringWork = f.ops.isStatusViewVisible();
                              ++removed;
                          }});
    f.show(f.sources.fontsSet(), {"TypariumPair"});
    // With the preference off, activation works as before but the badge callback is never called.
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("showStatusInFontList"));
    ASSERT_TRUE(f.ops.activateSelected());
    EXPECT_TRUE(shown.isEmpty());
    // Puts the fonts back to inactive, so the activation below has work to do.
    f.ops.deactivateSelected();

    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showStatusInFontList"));
    ASSERT_TRUE(f.ops.activateSelected());
    f.ops.deactivateSelected();
    // Activation reports type 0 and deactivation type 1, and the count is in faces, not in
    // selected rows.
    EXPECT_EQ(shown, (QList<QPair<qint64, int>>{{2, 0}, {2, 1}})); // the pair's two faces
    // One removal for each badge shown; the earlier deactivation with the preference off added
    // none.
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(visibleDuringWork);
    EXPECT_FALSE(f.ops.isStatusViewVisible());
    EXPECT_TRUE(fcFaces().isEmpty());
}

} // namespace fontlistoperations_test
