// One of each widget, rendered at device pixel ratios 1 and 2. With TYPARIUM_SCREENSHOTS
// naming a folder the renders are saved there for people to look at.
#include "../browser/browsertestlibrary.h"
#include "widgettestutil.h"

#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/controls.h"
#include "browser/widgets/labelcolorpicker.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/ratingcell.h"
#include "browser/widgets/sections.h"
#include "browser/widgets/sourcecells.h"
#include "additions/drawingadditions.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>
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
    sourceList->setItemDelegate(new ExtendedSpecialCell(sourceList));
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
    split->addWidget(new WhiteView);
    split->addWidget(new GradientView);
    split->setMinimumHeight(40);
    viewsLayout->addWidget(split);
    auto *bezel = new BezelView;
    bezel->setMinimumHeight(24);
    viewsLayout->addWidget(bezel);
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
