#include "widgettestutil.h"

#include "browser/widgets/conflictviews.h"
#include "browser/widgets/controls.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/sections.h"
#include "browser/widgets/tablevariants.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(PanelsTest, SplitViewThicknessAndWidths)
{
    ExtendedSplitView split(Qt::Horizontal);
    EXPECT_EQ(split.dividerThickness(), split.style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, &split));
    split.setDividerThickness(0.0);
    EXPECT_EQ(split.dividerThickness(), 0.0);
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(300, 100);
    split.setSizes({100, 200});
    EXPECT_EQ(split.currentLeftWidth() + split.currentRightWidth(), 300.0);
    split.addWidget(new QWidget);
    EXPECT_EQ(split.currentLeftWidth(), 0.0);
    ExtendedSplitView stacked(Qt::Vertical);
    stacked.addWidget(new QWidget);
    stacked.addWidget(new QWidget);
    EXPECT_EQ(stacked.currentLeftWidth(), 0.0);

    // Hidden draggers without an own divider draw nothing.
    split.setHideDraggers(true);
    QImage image(10, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    split.drawDividerInRect(painter, QRect(0, 0, 10, 40), &split);
    painter.end();
    EXPECT_TRUE(isWhite(probe(image, 5, 20)));
    split.setDrawOwnDivider(true);
    painter.begin(&image);
    split.drawDividerInRect(painter, QRect(0, 0, 10, 40), &split);
    painter.end();
    EXPECT_EQ(probe(image, 0, 5).red(), 128); // the edge line
}

TEST(PanelsTest, ActivityBadgeTextsAndSize)
{
    EXPECT_EQ(FontActionStatusView::textFor(1, 0), QStringLiteral("Activating one Font..."));
    EXPECT_EQ(FontActionStatusView::textFor(0, 0), QStringLiteral("Activating 0 Fonts..."));
    EXPECT_EQ(FontActionStatusView::textFor(12, 1), QStringLiteral("Deactivating 12 Fonts..."));
    EXPECT_EQ(FontActionStatusView::textFor(1, 3), QStringLiteral("Deactivating one Font..."));
    FontActionStatusView view;
    view.createBadgeWithString(QString());
    const QImage &badge = view.badge();
    EXPECT_EQ(QSizeF(badge.size()) / badge.devicePixelRatio(), QSizeF(67, 52));
    // Centred, not rounded.
    view.resize(100, 100);
    EXPECT_EQ(view.badgeOrigin(), QPointF(16.5, 24));
    view.createBadgeFor(3, 0);
    EXPECT_GT(view.badge().width() / view.badge().devicePixelRatio(), 67);
    const QImage render = renderWidget(view, 2.0);
    saveScreenshot(render, QStringLiteral("activity-badge-2x"));
}

TEST(PanelsTest, InfoViewAndHeaderTextPlaces)
{
    InfoView info;
    info.resize(120, 18);
    info.setStringValue(QStringLiteral("A status line far wider than the view it sits in"));
    EXPECT_EQ(info.textRect().left(), 0);
    EXPECT_EQ(info.textRect().width(), 120);
    info.setStringValue(QStringLiteral("Hi"));
    EXPECT_GT(info.textRect().left(), 40);
    info.setTextAlignment(Qt::AlignLeft);
    EXPECT_EQ(info.textRect().left(), 0);

    SmallInfoTopView header;
    header.resize(240, 32);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::darkBlue);
    header.setImage(icon, QColor(), QStringLiteral("Sets"));
    const qreal plain = header.textRect().width();
    header.setLabelColor(QColor(), true);
    EXPECT_EQ(header.textRect().width(), plain - 32);
    saveScreenshot(renderWidget(header, 2.0), QStringLiteral("info-header-several-2x"));
    header.setLabelColor(QColor(0, 160, 0));
    const QImage tinted = renderWidget(header);
    // A darker base line of the label colour.
    const QColor line = probe(tinted, 120, 31);
    EXPECT_GT(line.green(), line.red() + 30);
    EXPECT_LT(line.green(), 110);
}

TEST(SectionsTest, CollapsingHeightsPreferencesAndFill)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QScrollArea scroll;
    scroll.resize(300, 400);
    auto *column = new OrderdSubviewsView;
    scroll.setWidget(column);
    column->resize(280, 10);
    auto *first = new HeaderBackgroundView(QStringLiteral("Users"));
    auto *second = new HeaderBackgroundView(QStringLiteral("Groups"));
    column->addSection(new TabViewSubview(first, new QWidget, 120));
    column->addSection(new TabViewSubview(second, new QWidget, 80));
    column->arrangeSubviews();
    EXPECT_EQ(column->height(), 200);
    EXPECT_EQ(column->sections().at(0)->geometry().top(), -1);

    first->collapse(); // no key: nothing stored
    EXPECT_EQ(column->sections().at(0)->height(), 22 - 1);
    second->setCollapsedPreferenceName(QStringLiteral("groupsCollapsed"));
    EXPECT_FALSE(second->isCollapsed());
    second->collapse();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("groupsCollapsed")));
    EXPECT_EQ(column->sections().at(1)->height(), 22);
    EXPECT_EQ(column->height(), 21 + 22);

    // A stored true collapses a new section once its key is set.
    auto *again = new HeaderBackgroundView(QStringLiteral("Groups"));
    again->setCollapsedPreferenceName(QStringLiteral("groupsCollapsed"));
    EXPECT_TRUE(again->isCollapsed());
    delete again;

    // setIsCollapsed only sets the state.
    first->setIsCollapsed(false);
    EXPECT_EQ(column->sections().at(0)->height(), 21);

    // A single click does nothing; a double click toggles.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(second->isCollapsed());
    QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_FALSE(second->isCollapsed());

    // A section that hides instead of resizing takes the rest: the column fills the scroll view.
    column->sections().at(1)->setHideInsteatOfResize(true);
    column->arrangeSubviews();
    EXPECT_EQ(column->height(), scroll.viewport()->height());
}

TEST(ControlsTest, SwitchLinkAndDropRules)
{
    SpecialSwitchButton toggle(QStringLiteral("Sync"));
    toggle.resize(80, 24);
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    toggle.setChecked(true);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 1);

    LinkButton link(QStringLiteral("Store"));
    link.resize(200, 20);
    link.setAlignment(Qt::AlignRight);
    QSignalSpy followed(&link, &QAbstractButton::clicked);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(followed.count(), 0);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(195, 10));
    EXPECT_EQ(followed.count(), 1);

    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Plain"));
    QDir(folder.path()).mkdir(QStringLiteral("Tool.app"));
    QFile file(folder.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QImage(4, 4, QImage::Format_RGB32).save(folder.filePath(QStringLiteral("p.png")));
    DragAndDropTextField field;
    field.show();
    field.setAcceptsFiles(true);
    EXPECT_TRUE(field.acceptsPaths({folder.filePath("a.txt"), folder.filePath("Plain")}));
    EXPECT_FALSE(field.acceptsPaths({folder.filePath("Plain")}));
    field.setAcceptsFolders(true);
    EXPECT_TRUE(field.acceptsPaths({folder.filePath("Plain")}));
    EXPECT_FALSE(field.acceptsPaths({folder.filePath("Tool.app")}));
    field.setAcceptsOnlyImages(true);
    EXPECT_FALSE(field.acceptsPaths({folder.filePath("a.txt")}));
    EXPECT_TRUE(field.acceptsPaths({folder.filePath("p.png")}));
    field.setEnabled(false);
    EXPECT_FALSE(field.acceptsPaths({folder.filePath("p.png")}));
}

TEST(TableVariantsTest, PerRowCells)
{
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, new QStandardItem(QString::number(row)));
    MultipleCellsTableColumn column;
    EXPECT_EQ(column.dataCellForRow(model.index(0, 0)), nullptr);
    QStyledItemDelegate special;
    column.setProvider([&special](const QModelIndex &index) {
        return index.row() == 2 ? static_cast<QAbstractItemDelegate *>(&special) : nullptr;
    });
    EXPECT_EQ(column.dataCellForRow(model.index(0, 0)), nullptr);
    EXPECT_EQ(column.dataCellForRow(model.index(2, 0)), &special);
}

TEST(ControlsTest, LinkFieldExtent)
{
    LinkTextField field(QStringLiteral("Terms"));
    field.resize(200, 20);
    field.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QSignalSpy clicked(&field, &LinkTextField::clickedOnLinkTextField);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(196, 10));
    EXPECT_EQ(clicked.count(), 1);
    field.setEnabled(false);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(196, 10));
    EXPECT_EQ(clicked.count(), 1);
}
