// One of each widget, rendered at device pixel ratios 1 and 2. With TYPARIUM_SCREENSHOTS
// naming a folder the renders are saved there for people to look at.
#include "../browser/browsertestlibrary.h"
#include "widgettestutil.h"

#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "additions/widgets/labelcolorpicker.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "additions/widgets/ratingcell.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/sourcelistbadges.h"
#include "additions/drawingadditions.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>

namespace gallery_test {

// Real models feed the two lists, and all widgets share one page, so a single render per ratio
// covers them together. The only check is the image size; how the widgets look is left to the
// saved pictures.
TEST(GalleryTest, EveryWidgetRendersAtRatioOneAndTwo)
{
    BrowserTestLibrary lib;
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("WYSIWYGfontList"));
    LibraryController controller;
    controller.setRootItem(lib.containers, lib.fonts);
    SourcesController sources(&controller);

    // Declared after the library and both controllers, so it is destroyed before them: the views
    // it owns go while their models still exist.
    QWidget page;
    page.resize(900, 640);
    auto *grid = new QGridLayout(&page);
    // Puts a title above the widget and gives the widget all the spare height through stretch 1.
    // Adding to the layouts also hands ownership to the page, which is why the widgets made with
    // new are never deleted here. The span counts grid columns.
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
    // Expanding works on the rows of the model in place, so it has to follow setModel.
    sourceList->expandAll();
    sourceList->setCurrentIndex(sources.indexForItem(sources.fontsSet().get()));
    labelled(0, 0, QStringLiteral("Source list"), sourceList);

    auto *fontList = new LibraryOutlineView;
    fontList->setModel(&controller);
    fontList->setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    fontList->toggleColumnVisibility(QStringLiteral("rating"));
    // Makes the second row current, so that the picture shows a current row next to ordinary ones.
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
    labelled(1, 0, QStringLiteral("Controls"), controls);

    auto *views = new QWidget;
    auto *viewsLayout = new QVBoxLayout(views);
    auto *split = new ExtendedSplitView(Qt::Horizontal);
    split->setDrawOwnDivider(true);
    split->setDividerThickness(10);
    split->addWidget(new ColoredBackgroundView);
    split->addWidget(new GradientView);
    // Keeps the strip at least 40 pixels high, whatever height its two panes ask for.
    split->setMinimumHeight(40);
    viewsLayout->addWidget(split);
    labelled(1, 1, QStringLiteral("Panels"), views);

    page.show();
    QTest::qWait(50);
    // Let the font list's rows and faces come in.
    for (int i = 0; i < 40; ++i) {
        // Painting makes the list ask for what its rows lack, and the wait lets the event loop
        // deliver it. All 40 rounds run, at least 800 ms in total, with no early end.
        renderWidget(page);
        QTest::qWait(20);
    }
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = renderWidget(page, ratio);
        // Compared with the page's actual size, since the layout may enlarge it: a page of 900 by
        // 640 must give 1800 by 1280 pixels at ratio 2.
        EXPECT_EQ(image.size(), page.size() * ratio);
        saveScreenshot(image, QStringLiteral("browser-widgets-%1x").arg(ratio));
    }
    // Added after the page pictures are taken, so it appears in none of them. It is in no layout
    // and its parent is already visible, so it needs its own resize and show.
    auto *badge = new FontActionStatusView(fontList->viewport());
    badge->resize(fontList->viewport()->size());
    badge->createBadgeFor(12, 0);
    badge->show();
    saveScreenshot(renderWidget(*fontList, 2.0), QStringLiteral("font-list-activity-2x"));
}

} // namespace gallery_test
