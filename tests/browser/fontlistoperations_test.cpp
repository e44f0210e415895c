#include "browsertestlibrary.h"

#include "../activation/fontconfigview.h"
#include "additions/prompt.h"
#include "browser/fontlistoperations.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"

namespace {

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
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));
        sources.selectLibrary();
    }
    // Shows the item and selects the rows of the named containers.
    void show(const SourceItemPtr &item, const QStringList &titles)
    {
        sources.reloadData();
        sources.selectItem(item);
        QModelIndexList rows;
        for (const FontBaseContainerPtr &row : list.rows())
            if (titles.contains(row->title()))
                rows.append(list.indexForRow(row.get()));
        ASSERT_EQ(rows.size(), titles.size()) << rowTitles(list).join(",").toStdString();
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
    f.prompt.answers = {1};
    EXPECT_FALSE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(f.prompt.messages.last(), "Do you really want to remove the selected fonts from the Set \"Work\"?");
    EXPECT_EQ(set->numberOfContainers(), 2);
    EXPECT_TRUE(f.ops.softRemove(f.prompt));
    EXPECT_EQ(set->containers(), FontContainerList{f.lib.containerNamed("TypariumPair")});
    EXPECT_EQ(storedMemberCount(*set), QStringList{"1"});
    EXPECT_EQ(rowTitles(f.list), QStringList{"TypariumPair"});
    EXPECT_TRUE(f.list.selectedContainers().isEmpty());

    // In "Fonts" the soft removal does nothing, silently; with no selection it beeps.
    f.show(f.sources.fontsSet(), {"TypariumPair"});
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
    removed.clear();
    EXPECT_TRUE(f.ops.hardRemove(f.prompt, remover));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(collection->numberOfContainers(), 0);
}

TEST(FontListOperationsTest, CheckBoxDirection)
{
    using T = FontListOperations::Toggle;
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
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    f.ops.toggle(f.lib.containerNamed("TypariumPair")->stateForContainerActivity(), false);
    EXPECT_TRUE(fcFaces().isEmpty());
}
