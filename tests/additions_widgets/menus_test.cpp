/*
 * Tests the helpers that build menus and those that work on controls and text. The menu tests
 * trigger the actions they get back, and MenuTarget records the tag of whichever action called it,
 * which shows both that the slot is connected and that the tag is right. FakeSet supplies a small
 * tree for the nested menus. The control tests check popups, segments, sort indicators, child
 * removal and link marking by the widgets' state afterwards.
 */
#include "additions/stringadditions.h"
#include "additions/widgets/controladditions.h"
#include "additions/widgets/menuadditions.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace menus_test {

// The slots take no argument and read the tag from sender(), which is set only while a signal is
// calling them, so a direct call wouldn't do. SLOT() strings below name setRatingForSelection as
// text: renaming the slot compiles and fails only when connecting.
class MenuTarget : public QObject
{
    Q_OBJECT
public:
    QList<int> labels;
    QList<int> ratings;
public slots:
    void changeLabelColorForSelection() { labels << tagOfItem(qobject_cast<QAction *>(sender())); }
    void setRatingForSelection() { ratings << tagOfItem(qobject_cast<QAction *>(sender())); }
};

TEST(Menus, LabelColorMenuForRealLabelColours)
{
    // The defaults are registered first, then one name is replaced by the user's own, which must
    // appear as the text of the item for label 1.
    registerApplicationDefaults();
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("Urgent"),
                                                   QStringLiteral("labelNameRed"));
    MenuTarget target;
    std::unique_ptr<QMenu> menu(labelColorMenuForTarget(&target));
    EXPECT_EQ(menu->title(), QStringLiteral("labelColorMenu"));
    const QList<QAction *> items = menu->actions();
    // Nine entries: no label, a separator, then seven colours. Label id therefore sits at index id
    // + 1, and items[6], triggered below, is label 5.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[0]->text(), colorNameForLabelColorID(0));
    EXPECT_EQ(tagOfItem(items[0]), 0);
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Urgent"));
    for (int id = 1; id <= 7; ++id) {
        QAction *item = items[id + 1];
        EXPECT_EQ(tagOfItem(item), id);
        EXPECT_EQ(item->text(), colorNameForLabelColorID(id));
        EXPECT_FALSE(item->icon().isNull()) << id;
        EXPECT_FALSE(actionOfItem(item).isEmpty());
    }
    items[6]->trigger();
    EXPECT_EQ(target.labels, QList<int>{5});

    // With no target the entries are still made but carry no action, unlike the stars menu.
    std::unique_ptr<QMenu> plain(labelColorMenuForTarget(nullptr));
    for (QAction *item : plain->actions())
        EXPECT_TRUE(actionOfItem(item).isEmpty());
}

TEST(Menus, RatingStarsMenu)
{
    MenuTarget target;
    std::unique_ptr<QMenu> menu(ratingStarsMenuForTarget(&target));
    EXPECT_EQ(menu->title(), QStringLiteral("ratingStars"));
    const QList<QAction *> items = menu->actions();
    // Seven entries: no stars, a separator, then one to five stars, so items[4] is three stars.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->text(), stringWithNumberOfStars(0));
    EXPECT_TRUE(items[1]->isSeparator());
    for (int stars = 1; stars <= 5; ++stars) {
        EXPECT_EQ(tagOfItem(items[stars + 1]), stars);
        EXPECT_EQ(items[stars + 1]->text(), QString(stars, QChar(0x2605)));
    }
    items[4]->trigger();
    EXPECT_EQ(target.ratings, QList<int>{3});
    // The action stays even without a target.
    std::unique_ptr<QMenu> plain(ratingStarsMenuForTarget(nullptr));
    EXPECT_FALSE(actionOfItem(plain->actions()[2]).isEmpty());
}

TEST(Menus, ItemsSubmenusAndSorting)
{
    MenuTarget target;
    QMenu menu;
    // An item made as disabled gets neither action nor connection, so enabling and triggering it
    // later still doesn't reach the target.
    QAction *off = addItemWithTitle(&menu, QStringLiteral("Off"),
                                    SLOT(setRatingForSelection()), false, &target, 4);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(actionOfItem(off).isEmpty());
    off->setEnabled(true);
    off->trigger();
    EXPECT_TRUE(target.ratings.isEmpty());
    QAction *on = addItemWithTitle(&menu, QStringLiteral("On"), SLOT(setRatingForSelection()),
                                   &target);
    // No tag was passed, so it is 0, and that is what the target records.
    EXPECT_EQ(tagOfItem(on), 0);
    on->trigger();
    EXPECT_EQ(target.ratings, QList<int>{0});

    QMenu *sub = addSubmenuWithTitle(&menu, QStringLiteral("More"));
    EXPECT_EQ(menu.actions().last()->text(), QStringLiteral("More"));
    EXPECT_EQ(menu.actions().last()->menu(), sub);

    std::unique_ptr<QAction> a(itemWithTitle(QStringLiteral("Font 10"), 3));
    std::unique_ptr<QAction> b(itemWithTitle(QStringLiteral("font 9"), 4));
    EXPECT_EQ(tagOfItem(a.get()), 3);
    // Holds only if case is ignored and digits are compared as numbers: by character code "F"
    // comes before "f", and digit by digit "1" comes before "9", either of which would put "Font
    // 10" first.
    EXPECT_GT(compareTitle(a.get(), b.get()), 0);
    EXPECT_LT(compareTitle(b.get(), a.get()), 0);
}

namespace {
// A source item with fixed answers. The children are plain pointers it doesn't own, so they must
// outlive it and any use of the tree.
struct FakeSet : SourceMenuItem
{
    QString name;
    int kind;
    QList<SourceMenuItem *> children;
    FakeSet(const char *n, int k, QList<SourceMenuItem *> c = {}) : name(QString::fromLatin1(n)), kind(k), children(c) {}
    QString title() const override { return name; }
    QImage image() const override
    {
        // Any image that isn't null will do, as the test only asks whether the item has an icon.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    }
    int type() const override { return kind; }
    QList<SourceMenuItem *> subSets() const override { return children; }
};
} // namespace

TEST(Menus, SourceItemsNestFoldersAndLeaveEmptyOnesPlain)
{
    // The tree is Work with Serif and Inner, and Inner with Recent. Empty has the same kind, 8, as
    // Work but no children, so a submenu can't be decided by the kind alone.
    FakeSet serif("Serif", 7), smart("Recent", 6), empty("Empty", 8);
    FakeSet inner("Inner", 121, {&smart});
    FakeSet folder("Work", 8, {&serif, &inner});
    MenuTarget target;
    QMenu menu;
    QAction *top = addItemFromSourceItem(&menu, &folder, SLOT(setRatingForSelection()), &target);
    QAction *plain = addItemFromSourceItem(&menu, &empty, SLOT(setRatingForSelection()), &target);
    // The action carries the address of the source item itself, so the item must live as long as
    // that data is used.
    EXPECT_EQ(top->data().value<void *>(), static_cast<void *>(&folder));
    EXPECT_FALSE(top->icon().isNull());
    ASSERT_NE(top->menu(), nullptr);
    const QList<QAction *> level1 = top->menu()->actions();
    ASSERT_EQ(level1.size(), 2);
    EXPECT_EQ(level1[0]->text(), QStringLiteral("Serif"));
    EXPECT_EQ(level1[0]->menu(), nullptr);
    ASSERT_NE(level1[1]->menu(), nullptr);
    EXPECT_EQ(level1[1]->menu()->actions().first()->text(), QStringLiteral("Recent"));
    EXPECT_EQ(plain->menu(), nullptr);
}

TEST(Controls, PopupSegmentsSortIndicatorAndSubviews)
{
    QComboBox popup;
    // An empty popup is the case that returns false; an unknown tag such as 99 below selects the
    // first entry and returns true.
    EXPECT_FALSE(selectItemWithTagOrFirst(&popup, 1));
    popup.addItem(QStringLiteral("a"), 10);
    popup.addItem(QStringLiteral("b"), 20);
    popup.addItem(QStringLiteral("c"), 30);
    popup.setCurrentIndex(2);
    EXPECT_TRUE(selectItemWithTagOrFirst(&popup, 20));
    EXPECT_EQ(popup.currentIndex(), 1);
    EXPECT_TRUE(selectItemWithTagOrFirst(&popup, 99));
    EXPECT_EQ(popup.currentIndex(), 0);

    QWidget holder;
    QButtonGroup group;
    EXPECT_EQ(indexOfSegementWithTag(&group, 1), -1);
    // Tag 7 occurs twice, at positions 2 and 4, and the first is the one returned. Tag 3 is absent
    // and gives -1, as the empty group did.
    const int tags[] = {1, 5, 7, 0, 7};
    for (int tag : tags) {
        // holder owns the buttons; the group only refers to them.
        auto *segment = new QPushButton(&holder);
        setSegmentTag(segment, tag);
        group.addButton(segment);
    }
    EXPECT_EQ(indexOfSegementWithTag(&group, 7), 2);
    EXPECT_EQ(indexOfSegementWithTag(&group, 3), -1);
    disableAllSegments(&group);
    for (auto *segment : group.buttons())
        EXPECT_FALSE(segment->isEnabled());
    enableAllSegments(&group);
    for (auto *segment : group.buttons())
        EXPECT_TRUE(segment->isEnabled());

    QStandardItemModel model(2, 3);
    QTableView table;
    table.setModel(&model);
    // The flag is true for descending, and the column is the last argument; the second call
    // changes both, so neither may stick.
    setSortIndicatorDescending(&table, true, 2);
    EXPECT_TRUE(table.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    setSortIndicatorDescending(&table, false, 0);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // No event loop runs before the checks, so the children must be gone at once. The group is
    // emptied too, and updates must be on again in case they were held back during the removal.
    removeAllSubviews(&holder);
    EXPECT_TRUE(holder.findChildren<QWidget *>().isEmpty());
    EXPECT_TRUE(group.buttons().isEmpty());
    EXPECT_TRUE(holder.updatesEnabled());
}

TEST(Controls, DetectUrlsLinksOnlyTheVendorSite)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral(
        "See www.velmora.com/fonts. Or http://www.velmora.com/help\nnot shop.www.velmora.com nor example.com"));
    detectURLs(&document);
    QStringList links;
    QStringList linkedTexts;
    // Text with its own format forms its own fragment, so each link comes up as one fragment
    // holding just the linked text.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor()) {
                links << format.anchorHref();
                linkedTexts << fragment.text();
                EXPECT_TRUE(format.fontUnderline());
                EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
            }
        }
        EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    }
    EXPECT_EQ(links, (QStringList{QStringLiteral("http://www.velmora.com/fonts"),
                                  QStringLiteral("http://www.velmora.com/help")}));
    EXPECT_EQ(linkedTexts, (QStringList{QStringLiteral("www.velmora.com/fonts"),
                                        QStringLiteral("http://www.velmora.com/help")}));
}

} // namespace menus_test

#include "menus_test.moc"
