/*
 * Builds a menu from a list of entries, then triggers its actions to see what reaches the
 * callback. The callback appends each command and tag to one list, so the final comparison checks
 * both the values and the order of the triggers.
 */
#include "additions/widgets/menuadditions.h"
#include "browser/widgets/contextmenuwidgets.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace contextmenuwidgets_test {

TEST(ContextMenuWidgetsTest, EntriesBecomeActionsThatReportTheirCommand)
{
    MenuEntries entries;
    MenuEntry remove{QStringLiteral("Remove Set"), QStringLiteral("menuDeleteSet")};
    MenuEntry exporting{QStringLiteral("Export..."), QStringLiteral("fontExport"), 105, false};
    MenuEntry label{QStringLiteral("Label"), QStringLiteral("labelColorMenu"), 3};
    // The separator counts as an action too, so four entries give four actions and the later
    // indexes match this order.
    entries << remove << MenuEntry::separator() << exporting << label;
    QStringList chosen;
    std::unique_ptr<QMenu> menu(menuFromEntries(entries, [&](const QString &action, int tag) {
        chosen << QStringLiteral("%1/%2").arg(action).arg(tag);
    }));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_FALSE(actions.at(2)->isEnabled());
    EXPECT_EQ(tagOfItem(actions.at(2)), 105);
    actions.at(0)->trigger();
    // The label colour of the item carries the check mark.
    QMenu *colors = actions.at(3)->menu();
    ASSERT_TRUE(colors);
    // Stays -1 if no colour is checked, which fails the comparison with the tag 3 given to the
    // label entry.
    int checked = -1;
    for (QAction *color : colors->actions())
        if (color->isChecked())
            checked = tagOfItem(color);
    EXPECT_EQ(checked, 3);
    colors->actions().last()->trigger();
    // The first entry names no tag and reports 0. A colour reports its own tag under the submenu's
    // command, not the entry's "labelColorMenu".
    EXPECT_EQ(chosen, (QStringList{"menuDeleteSet/0", "changeLabelColorForSelection/7"}));
}

} // namespace contextmenuwidgets_test
