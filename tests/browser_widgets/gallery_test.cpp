// One of each widget, rendered at device pixel ratios 1 and 2. With TYPARIUM_SCREENSHOTS
// naming a folder the renders are saved there for people to look at.
#include "../browser/browsertestlibrary.h"
#include "widgettestutil.h"

#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/controls.h"
#include "additions/widgets/labelcolorpicker.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "additions/widgets/ratingcell.h"
#include "browser/widgets/sections.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/circlepopupbutton.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/hostingcells.h"
#include "browser/widgets/scrollviews.h"
#include "browser/widgets/shortcutviews.h"
#include "browser/widgets/sourcelistbadges.h"
#include "additions/drawingadditions.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

TEST(GalleryTest, EveryWidgetRendersAtRatioOneAndTwo)
{
    BrowserTestLibrary lib;
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("WYSIWYGfontList"));
    LibraryController controller;
    controller.setRootItem(lib.containers, lib.fonts);
    SourcesController sources(&controller);

    QWidget page;
    page.resize(900, 640);
    auto *grid = new QGridLayout(&page);
    const auto labelled = [&grid](int row, int column, const QString &title, QWidget *widget, int span = 1) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new QLabel(title));
        layout->addWidget(widget, 1);
        grid->addWidget(box, row, column, 1, span);
    };

    auto *sourceList = new ExtendedOutlineView;
    sourceList->setModel(&sources);
    auto *sourceCell = new ExtendedSpecialCell(sourceList);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showInfoBadges"));
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showInfoBadgesForSmartGroups"));
    sourceCell->setRowProvider(SourceListBadges::rowProvider(sourceList));
    sourceList->setItemDelegate(sourceCell);
    sourceList->expandAll();
    sourceList->setCurrentIndex(sources.indexForItem(sources.fontsSet().get()));
    labelled(0, 0, QStringLiteral("Source list"), sourceList);

    auto *fontList = new LibraryOutlineView;
    fontList->setModel(&controller);
    fontList->setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    fontList->toggleColumnVisibility(QStringLiteral("rating"));
    fontList->setCurrentIndex(controller.index(1, 1));
    labelled(0, 1, QStringLiteral("Font list"), fontList, 2);

    auto *controls = new QWidget;
    auto *controlsLayout = new QVBoxLayout(controls);
    auto *picker = new LabelColorSelectionView;
    picker->setSelectedLabelColorID(3);
    controlsLayout->addWidget(picker);
    auto *rating = new RatingControl(RatingControl::FontInfo);
    rating->setValue(3);
    controlsLayout->addWidget(rating);
    auto *chooserRow = new QHBoxLayout;
    auto *front = new VLColorChooser;
    front->setColor(QColor(200, 30, 30));
    auto *back = new VLColorChooser;
    back->setIsBackground(true);
    back->setColor(QColor(250, 240, 200));
    chooserRow->addWidget(front);
    chooserRow->addWidget(back);
    chooserRow->addStretch();
    controlsLayout->addLayout(chooserRow);
    auto *pies = new QHBoxLayout;
    for (const double value : {0.0, 50.0, 100.0}) {
        auto *pie = new ExtendedProgressIndicator;
        pie->setFixedSize(24, 24);
        pie->setDoubleValue(value);
        pies->addWidget(pie);
    }
    pies->addStretch();
    controlsLayout->addLayout(pies);
    controlsLayout->addWidget(new LinkButton(QStringLiteral("Visit the store")));
    auto *tabs = new QHBoxLayout;
    auto *on = new TabButton(QStringLiteral("Users"));
    on->setChecked(true);
    tabs->addWidget(on);
    tabs->addWidget(new TabButton(QStringLiteral("Groups")));
    controlsLayout->addLayout(tabs);
    labelled(1, 0, QStringLiteral("Controls"), controls);

    auto *views = new QWidget;
    auto *viewsLayout = new QVBoxLayout(views);
    auto *header = new SmallInfoTopView;
    header->setImage(sourceItemImageForType(7), QColor(), QStringLiteral("Several labels"), true);
    header->setMinimumHeight(32);
    viewsLayout->addWidget(header);
    auto *tinted = new SmallInfoTopView;
    tinted->setImage(sourceItemImageForType(7), QColor(60, 140, 230), QStringLiteral("Blue set"));
    tinted->setMinimumHeight(32);
    viewsLayout->addWidget(tinted);
    auto *info = new InfoView;
    info->setStringValue(QStringLiteral("12 fonts, 3 families"));
    viewsLayout->addWidget(info);
    auto *split = new ExtendedSplitView(Qt::Horizontal);
    split->setDrawOwnDivider(true);
    split->setDividerThickness(10);
    split->addWidget(new ColoredBackgroundView);
    split->addWidget(new GradientView);
    split->setMinimumHeight(40);
    viewsLayout->addWidget(split);
    labelled(1, 1, QStringLiteral("Panels"), views);

    auto *scroll = new QScrollArea;
    auto *column = new OrderdSubviewsView;
    scroll->setWidget(column);
    scroll->setWidgetResizable(false);
    auto *users = new HeaderBackgroundView(QStringLiteral("Users"));
    auto *groups = new HeaderBackgroundView(QStringLiteral("Groups"));
    column->addSection(new TabViewSubview(users, new QLabel(QStringLiteral("  Anna, Ben")), 60));
    column->addSection(new TabViewSubview(groups, new QLabel(QStringLiteral("  Design")), 60));
    column->resize(240, 100);
    groups->collapse();
    column->arrangeSubviews();
    labelled(1, 2, QStringLiteral("Sections"), scroll);

    page.show();
    QTest::qWait(50);
    // Let the font list's rows and faces come in.
    for (int i = 0; i < 40; ++i) {
        renderWidget(page);
        QTest::qWait(20);
    }
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = renderWidget(page, ratio);
        EXPECT_EQ(image.size(), page.size() * ratio);
        saveScreenshot(image, QStringLiteral("browser-widgets-%1x").arg(ratio));
    }
    auto *badge = new FontActionStatusView(fontList->viewport());
    badge->resize(fontList->viewport()->size());
    badge->createBadgeFor(12, 0);
    badge->show();
    saveScreenshot(renderWidget(*fontList, 2.0), QStringLiteral("font-list-activity-2x"));
}

TEST(GalleryTest, TableCellsScrollViewsAndPopUpsRenderAtRatioOneAndTwo)
{
    registerApplicationDefaults();
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showFontStoreLinks"));
    ExtendedCell::setStoreAvailability([] { return true; });

    QWidget page;
    page.resize(760, 420);
    auto *grid = new QGridLayout(&page);
    const auto labelled = [&grid](int row, int column, const QString &title, QWidget *widget) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new QLabel(title));
        layout->addWidget(widget, 1);
        grid->addWidget(box, row, column);
    };

    auto *popUps = new QWidget;
    auto *popUpLayout = new QVBoxLayout(popUps);
    for (const bool active : {true, false}) {
        auto *popUp = new CirclePopUpButton;
        popUp->addItems({active ? QStringLiteral("All Fonts") : QStringLiteral("A rather long title for it")});
        popUp->setFixedWidth(150);
        popUp->setActive(active);
        popUpLayout->addWidget(popUp);
    }
    popUpLayout->addStretch();
    labelled(0, 0, QStringLiteral("Circle pop-ups"), popUps);

    auto *criteria = new QStandardItemModel(2, 1, &page);
    auto *criteriaTable = new QTableView;
    criteriaTable->setModel(criteria);
    criteriaTable->horizontalHeader()->hide();
    criteriaTable->horizontalHeader()->setStretchLastSection(true);
    criteriaTable->verticalHeader()->setDefaultSectionSize(28);
    auto *hosted = new QList<QLineEdit *>{new QLineEdit(QStringLiteral("Rating is 4")),
                                          new QLineEdit(QStringLiteral("Label is Red"))};
    auto *hostingCell = new ViewHostingCell(ViewHostingCell::Criteria, criteriaTable);
    hostingCell->setViewProvider([hosted](const QModelIndex &index) { return hosted->at(index.row()); });
    criteriaTable->setItemDelegate(hostingCell);
    labelled(0, 2, QStringLiteral("Criteria"), criteriaTable);

    auto *links = new QStandardItemModel(3, 1, &page);
    for (int row = 0; row < 3; ++row)
        links->setItem(row, 0, new QStandardItem(QStringList{"Helvetica Neue", "Garamond", "Futura"}[row]));
    auto *linkTable = new ShortCutTableView;
    linkTable->setModel(links);
    linkTable->setItemDelegate(new LinkCell(linkTable));
    linkTable->horizontalHeader()->setStretchLastSection(true);
    linkTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    linkTable->selectRow(1);
    labelled(1, 0, QStringLiteral("Link cells"), linkTable);

    auto *classes = new QStandardItemModel(&page);
    for (const auto &[name, children] : std::initializer_list<std::pair<QString, QStringList>>{
             {QStringLiteral("Serif"), {QStringLiteral("Old Style"), QStringLiteral("Transitional")}},
             {QStringLiteral("Sans Serif"), {QStringLiteral("Grotesque"), QStringLiteral("Humanist")}}}) {
        auto *category = new QStandardItem(name);
        category->setData(sourceItemImageForType(7), Qt::DecorationRole);
        for (const QString &child : children)
            category->appendRow(new QStandardItem(child));
        classes->appendRow(category);
    }
    auto *classification = new ClassificationOutlineView;
    classification->setModel(classes);
    classification->setHeaderHidden(true);
    classification->setSelectionRule(&ClassificationOutlineView::singleRowWithoutImage);
    classification->expandAll();
    classification->selectionModel()->select(classes->index(1, 0, classes->index(0, 0)),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    labelled(1, 1, QStringLiteral("Classification"), classification);

    auto *paged = new VLPageControllerScrollView;
    auto *sheet = new QLabel(QStringLiteral("Page"));
    sheet->setAlignment(Qt::AlignCenter);
    sheet->setAutoFillBackground(true);
    sheet->resize(600, 500);
    paged->setWidget(sheet);
    paged->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    paged->setPageSelectView(new QLabel(QStringLiteral(" 1 of 3 ")));
    labelled(1, 2, QStringLiteral("Paged scroll view"), paged);

    page.show();
    QTest::qWait(50);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = renderWidget(page, ratio);
        EXPECT_EQ(image.size(), page.size() * ratio);
        saveScreenshot(image, QStringLiteral("browser-table-cells-%1x").arg(ratio));
    }
    ExtendedCell::setStoreAvailability({});
    delete hosted;
}
