#include "browsertestlibrary.h"

#include "browser/contextmenus.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"

namespace {

// "title[tag]" with "-" for a disabled entry and "|" for a separator.
QStringList describe(const MenuEntries &menu)
{
    QStringList lines;
    for (const MenuEntry &e : menu) {
        if (e.isSeparator()) {
            lines << "|";
            continue;
        }
        QString line = (e.enabled ? QString() : QStringLiteral("-")) + e.title;
        if (e.tag)
            line += QStringLiteral("[%1]").arg(e.tag);
        lines << line;
    }
    return lines;
}

} // namespace

TEST(SourceListMenusTest, ContextMenuPerItemType)
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources(&list);
    SourceListOperations ops(sources);
    const auto empty = ops.addSet("Empty", sources.normalSetsSet(), false).item;
    const auto full = ops.addSet("Full", sources.normalSetsSet(), false,
                                 {lib.containerNamed("TypariumPair"), lib.containerNamed("Typarium Test Regular")}).item;
    full->setLabelColorID(3);
    const auto folder = ops.addFolder("Folder", sources.normalSetsSet(), false).item;
    const auto collection = FontSet::collectionWithTitle("Posters", {lib.containerNamed("TypariumPair")});
    const SourceListMenus::Options options{true, false, true};
    const QStringList local{"New Set", "New Folder", "New Smart Set...", "New Collection"};
    const QStringList print{"|", "Print...", "Character Toolbox..."};
    const struct {
        SourceItemPtr item;
        int row;
        QStringList expected;
    } cases[] = {
        {empty, 0,
         QStringList{"-Activate", "-Deactivate", "|", "Remove Set", "-Remove Set and Contained Fonts", "|",
                     "Duplicate Set", "|", "-Export...[105]", "|", "-Copy Path to Clipboard", "|"}
             + local + QStringList{"|", "Label"} + print},
        {full, 0,
         QStringList{"Activate", "-Deactivate", "|", "Remove Set", "Remove Set and Contained Fonts", "|",
                     "Duplicate Set", "|", "Export...[105]", "|", "Copy Paths to Clipboard", "|"}
             + local + QStringList{"|", "Label[3]"} + print},
        {folder, 2,
         QStringList{"-Activate", "-Deactivate", "|", "Remove Folder",
                     "-Remove Folder and Contained Sets and Fonts", "|", "Duplicate Folder", "|",
                     "-Export...[105]", "|", "-Copy Path to Clipboard", "|"}
             + local + QStringList{"|", "Label"} + print},
        {collection, 1,
         QStringList{"Activate", "-Deactivate", "|", "Remove Collection", "|", "Export...[105]", "|",
                     "Copy Path to Clipboard", "|"}
             + local + print},
        // Below the rows: no item sections, and the hidden servers at the end.
        {full, -1, local + QStringList{"|", "Label[3]"} + print + QStringList{"|", "Show Hidden Servers[860]"}},
        {sources.storeSet(), 0, QStringList{"-Export...[105]", "|", "-Copy Path to Clipboard", "|"} + local},
        {sources.normalSetsSet(), 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(SourceListMenus::contextMenu(c.item, c.row, options)), c.expected)
            << c.item->title().toStdString() << " row " << c.row;

    // The add menu has no "New Set"; the application sets follow their preference.
    EXPECT_EQ(describe(SourceListMenus::addMenu(full, {false, true, false})),
              (QStringList{"New Smart Set...", "New Folder", "New Application Set..."}));
}

TEST(SourceListMenusTest, DoubleClickByType)
{
    using D = SourceListMenus::DoubleClick;
    const std::pair<int, D> cases[] = {{13, D::ToggleExpansion}, {20, D::ToggleExpansion}, {6, D::EditSmartSet},
                                       {31, D::EditApplicationSet}, {120, D::ServerItem}, {7, D::NotHandled},
                                       {1, D::NotHandled}};
    for (const auto &[type, outcome] : cases)
        EXPECT_EQ(SourceListMenus::doubleClick(type), outcome) << type;
}
