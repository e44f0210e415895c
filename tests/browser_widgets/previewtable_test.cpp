#include "browser/previewimages.h"
#include "browser/previewtablemodel.h"
#include "browser/previewsettings.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/contextmenuwidgets.h"
#include "browser/widgets/previewtableview.h"
#include "widgettestutil.h"
#include "additions/userdefaults.h"
#include "inspect/previewconfiguration.h"
#include "library/dbcontroller.h"
#include "print/previewblock.h"
#include "sets/specialset.h"

#include "../library/modeltestutil.h"
#include "testenv.h"
#include "widgetrenders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace previewtable_test {

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

struct PreviewFixture
{
    QTemporaryDir folder;
    QList<FontPtr> fonts;
    FontPtr gone; // its file was removed after the import
};

// Faces of DejaVu Sans and Serif, and one whose file disappears.
void makeFonts(PreviewFixture &fixture)
{
    createdSharedLibrary();
    for (const QString &source : {kDejaVu, kSerif}) {
        const QString copy = fixture.folder.filePath(QFileInfo(source).fileName());
        ASSERT_TRUE(QFile::copy(source, copy));
        const FontContainerPtr container = importFile(copy);
        ASSERT_TRUE(container);
        fixture.fonts.append(container->fonts());
    }
    const QString doomed = fixture.folder.filePath(QStringLiteral("Doomed.ttf"));
    ASSERT_TRUE(QFile::copy(kDejaVu, doomed));
    const FontContainerPtr container = importFile(doomed);
    ASSERT_TRUE(container);
    fixture.gone = container->fonts().constFirst();
    QFile::remove(doomed);
}

QImage renderView(QWidget &view, qreal ratio)
{
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    view.render(&image);
    return image;
}

// The rendered view once every row has been drawn off the paint path.
QImage settledRender(PreviewTableView &view, qreal ratio)
{
    renderView(view, ratio);
    view.previewModel()->waitForRenders();
    return renderView(view, ratio);
}

int darkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const qreal ratio = image.devicePixelRatio();
    for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); ++y)
        for (int x = int(area.left() * ratio); x < int(area.right() * ratio); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
    return count;
}

} // namespace

TEST(PreviewTable, DrawsEachFaceBelowItsBand)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    config.setPreviewString(QStringLiteral("Sphinx of black quartz"));
    config.setDisplayType(PreviewCellConfig::OneLine);
    config.setFontSize(24);
    config.setAlpha(1);
    config.setBackgroundColor(Qt::white);
    config.setForegroundColor(Qt::black);
    PreviewTableModel model(config);
    QList<FontPtr> shown = fixture.fonts;
    shown.append(fixture.gone);
    EXPECT_TRUE(model.setupDataForFonts(shown));
    EXPECT_FALSE(model.setupDataForFonts(shown));
    PreviewTableView view(&model);
    view.resize(520, 300);
    view.show();
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = settledRender(view, ratio);
        saveRender(image, QStringLiteral("h13_previewtable_%1x.png").arg(int(ratio)));
        const QRect first = view.visualRect(model.index(0));
        // The grey band, the separator under it, then the line in the face.
        EXPECT_EQ(image.pixelColor(QPointF(300, first.top() + 9).toPoint() * ratio), QColor(230, 230, 230));
        EXPECT_GT(darkPixels(image, QRect(first.left(), first.top() + 19, first.width(), first.height() - 20)), 100);
        EXPECT_EQ(first.height(), int(std::ceil(config.previewCellHeightForFont(fixture.fonts.at(0)))));
    }
    // The face whose file is gone shows "Not Available" dimmed, in a broken face's row height.
    const QRect goneRow = view.visualRect(model.index(2));
    EXPECT_EQ(goneRow.height(), int(config.previewCellHeight(0, TextEngine::systemFace()->metrics(1).lineHeight(), true, false)));
}

// A drawing that comes back is announced for the row that shows its face now: the table
// may have been given other faces, or the same in another order, while it was drawn.
TEST(PreviewTable, ADrawingReachesTheRowOfItsFace)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    const FontPtr sans = fixture.fonts.at(0), serif = fixture.fonts.at(1);
    struct Case {
        const char *name;
        QList<FontPtr> meanwhile; // empty: unchanged
        QList<int> announced;
    };
    const Case cases[] = {
        {"unchanged", {}, {0}},
        {"reordered", {serif, sans}, {1}},
        {"the face left", {serif}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewTableModel model;
        model.setupDataForFonts({sans, serif});
        QSignalSpy rendered(&model, &PreviewTableModel::rowRendered);
        EXPECT_TRUE(model.renderedRow(0, 300, 1.0).isNull()); // drawn off the paint path
        if (!c.meanwhile.isEmpty())
            model.setupDataForFonts(c.meanwhile);
        model.waitForRenders();
        QList<int> announced;
        for (const QList<QVariant> &signal : std::as_const(rendered))
            announced.append(signal.value(0).toInt());
        EXPECT_EQ(announced, c.announced);
    }
}

// A click from face to face: a face as tall as the one shown takes its row in place (the
// view's selection in it goes), drawn as a table given that face alone draws it; a taller one
// lays the table out again.
TEST(PreviewTable, AFaceAsTallAsTheOneShownTakesItsRowInPlace)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    const FontPtr sans = fixture.fonts.at(0), serif = fixture.fonts.at(1);
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    config.setPreviewString(QStringLiteral("Sphinx of black quartz"));
    config.setDisplayType(PreviewCellConfig::OneLine);
    config.setFontSize(24);
    PreviewTableModel model(config);
    model.setupDataForFonts({sans});
    PreviewTableView view(&model);
    view.resize(420, 300);
    view.show();
    settledRender(view, 1.0);
    view.setCurrentIndex(model.index(0));
    ASSERT_TRUE(view.selectionModel()->isSelected(model.index(0)));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_TRUE(model.setupDataForFonts({serif}));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.fontAtRow(0), serif);
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    EXPECT_FALSE(view.currentIndex().isValid());
    PreviewTableModel alone(config);
    alone.setupDataForFonts({serif});
    PreviewTableView fresh(&alone);
    fresh.resize(view.size());
    fresh.show();
    EXPECT_EQ(settledRender(view, 1.0), settledRender(fresh, 1.0));

    const QString math = fixture.folder.filePath(QStringLiteral("DejaVuMathTeXGyre.ttf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf"), math));
    const FontContainerPtr taller = importFile(math);
    ASSERT_TRUE(taller);
    ASSERT_NE(config.previewCellHeightForFont(taller->firstFont()), config.previewCellHeightForFont(serif));
    EXPECT_TRUE(model.setupDataForFonts({taller->firstFont()}));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(view.visualRect(model.index(0)).height(),
              int(std::ceil(config.previewCellHeightForFont(taller->firstFont()))));
}

// The table's scroll bar comes and goes as its rows change: a face drawn at both widths is
// shown at either at once, not drawn again; a third width is drawn anew.
TEST(PreviewTable, AFaceDrawnAtTwoWidthsIsNotDrawnAgainAtEither)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewTableModel model;
    model.setupDataForFonts({fixture.fonts.at(0)});
    const auto drawnAt = [&](int width) {
        model.renderedRow(0, width, 1.0);
        model.waitForRenders();
        return model.renderedRow(0, width, 1.0);
    };
    const QImage wide = drawnAt(400), narrow = drawnAt(386);
    ASSERT_FALSE(wide.isNull());
    ASSERT_FALSE(narrow.isNull());
    for (const int width : {400, 386, 400}) {
        SCOPED_TRACE(width);
        const QImage shown = model.renderedRow(0, width, 1.0);
        ASSERT_FALSE(shown.isNull()) << "drawn again";
        EXPECT_EQ(shown.width(), width);
    }
    // Shown at the last width while it is drawn.
    EXPECT_EQ(model.renderedRow(0, 300, 1.0).width(), 400);
    EXPECT_EQ(drawnAt(300).width(), 300);
}

TEST(PreviewTable, SettingsChangeTheRows)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    config.setPreviewString(QStringLiteral("Hamburgefonstiv\nsecond line"));
    config.setFontSize(20);
    config.setBackgroundColor(QColor(0, 0, 255));
    config.setForegroundColor(Qt::black);
    PreviewTableModel model(config);
    model.setupDataForFonts({fixture.fonts.at(0)});
    PreviewTableView view(&model);
    view.resize(400, 400);
    view.show();

    // Half opacity: the row's background at half alpha over white, the band keeps its own.
    config.setAlpha(0.5);
    config.setDisplayType(PreviewCellConfig::OneLine);
    model.configurationChanged();
    QImage image = settledRender(view, 1);
    const QRect row = view.visualRect(model.index(0));
    EXPECT_EQ(image.pixelColor(row.right() - 3, row.bottom() - 3), QColor(127, 127, 255));
    EXPECT_EQ(image.pixelColor(row.right() - 20, row.top() + 9), QColor(230, 230, 230));
    const int oneLine = row.height();

    // Display types: several lines are taller than one; the waterfall follows its sizes.
    config.setAlpha(1);
    config.setDisplayType(PreviewCellConfig::MultipleLines);
    model.configurationChanged();
    settledRender(view, 1);
    EXPECT_GT(view.visualRect(model.index(0)).height(), oneLine);
    config.setDisplayType(PreviewCellConfig::Waterfall);
    config.setWaterfallLineSizes({12, 24, 48});
    model.configurationChanged();
    image = settledRender(view, 1);
    saveRender(image, QStringLiteral("h13_previewtable_waterfall.png"));
    const QRect waterfall = view.visualRect(model.index(0));
    EXPECT_EQ(waterfall.height(), int(std::ceil(config.previewCellHeightForFont(fixture.fonts.at(0)))));
    // The largest size is drawn highest: dark pixels in the upper half of the body.
    EXPECT_GT(darkPixels(image, QRect(0, waterfall.top() + 20, 400, waterfall.height() / 2 - 20)), 200);

    // The focused selection is inverted: background in the text colour.
    config.setDisplayType(PreviewCellConfig::OneLine);
    model.configurationChanged();
    view.setFocus();
    view.selectionModel()->select(model.index(0), QItemSelectionModel::ClearAndSelect);
    image = settledRender(view, 1);
    const QRect selected = view.visualRect(model.index(0));
    if (view.hasFocus()) {
        EXPECT_EQ(image.pixelColor(selected.right() - 3, selected.bottom() - 3), QColor(Qt::black));
    }
    config.setBackgroundColor(Qt::white);
}

TEST(PreviewTable, KeysAndCopiedPaths)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewTableModel model;
    model.setupDataForFonts(fixture.fonts);
    PreviewTableView view(&model);
    view.resize(300, 300);
    view.show();
    view.selectionModel()->select(model.index(1), QItemSelectionModel::ClearAndSelect);
    view.selectionModel()->select(model.index(0), QItemSelectionModel::Select);
    QList<FontPtr> asked;
    QObject::connect(&view, &PreviewTableView::infoRequested,
                     [&asked](const QList<FontPtr> &fonts) { asked = fonts; });
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(asked, (QList<FontPtr>{fixture.fonts.at(0), fixture.fonts.at(1)}));
    EXPECT_EQ(view.copiedPathsText(), QStringLiteral("\"%1\"\n\"%2\"")
                                          .arg(fixture.fonts.at(0)->path(), fixture.fonts.at(1)->path()));
    // Copy: the paths and the two pictures stacked, as an image and as PDF.
    std::unique_ptr<QMimeData> copied(view.copiedData());
    EXPECT_EQ(copied->text(), view.copiedPathsText());
    const QImage stacked = qvariant_cast<QImage>(copied->imageData());
    EXPECT_EQ(stacked.height(), int(model.rowHeight(0) + model.rowHeight(1)));
    EXPECT_TRUE(copied->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
    // More than 100 rows: the paths only.
    QList<FontPtr> many;
    for (int i = 0; i < 101; ++i)
        many.append(fixture.fonts.at(i % fixture.fonts.size()));
    model.setupDataForFonts(many);
    view.selectAll();
    std::unique_ptr<QMimeData> tooMany(view.copiedData());
    EXPECT_FALSE(tooMany->hasImage());
    EXPECT_FALSE(tooMany->text().isEmpty());
    model.waitForRenders();
}

TEST(PreviewTable, SettingsBarDrivesTheRows)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    QTemporaryDir prefs;
    UserDefaults defaults(prefs.filePath(QStringLiteral("defaults.plist")));
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    config.setBackgroundColor(Qt::white);
    config.setForegroundColor(Qt::black);
    config.setAlpha(1);
    PreviewSettingsController controller(config, defaults);
    controller.loadFromPreferences();
    controller.changePreviewSizeTo(24);
    PreviewTableModel model(config);
    model.setupDataForFonts(fixture.fonts);
    QObject::connect(&controller, &PreviewSettingsController::reloadNeeded, &model,
                     &PreviewTableModel::configurationChanged);
    QObject::connect(&controller, &PreviewSettingsController::redrawNeeded, &model,
                     &PreviewTableModel::configurationChanged);
    QWidget area;
    auto *layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PreviewSettingsBar(&controller, {QStringLiteral("Handgloves")}, &area);
    auto *view = new PreviewTableView(&model, &area);
    layout->addWidget(bar);
    layout->addWidget(view);
    area.resize(760, 320);
    area.show();
    QTest::keyClicks(bar->sampleField()->lineEdit(), QStringLiteral("Abc"));
    EXPECT_EQ(config.lines(), QStringList{"Abc"});
    bar->sizeField()->setValue(36);
    EXPECT_EQ(config.fontSize(), 36);
    bar->displayTypeSelector()->setCurrentIndex(2);
    emit bar->displayTypeSelector()->activated(2);
    EXPECT_FALSE(bar->sampleField()->isVisibleTo(&area));
    EXPECT_EQ(config.displayType(), PreviewCellConfig::Waterfall);
    emit bar->displayTypeSelector()->activated(0);
    for (const qreal ratio : {1.0, 2.0}) {
        renderView(area, ratio);
        model.waitForRenders();
        saveRender(renderView(area, ratio), QStringLiteral("h13_previewarea_%1x.png").arg(int(ratio)));
    }

    // Narrower than its controls (a small window, a large scale): a second row takes the
    // colours, kerning and tracking, and no control is cut; wide again, one row.
    const auto whole = [&] {
        for (QWidget *control : bar->findChildren<QWidget *>(Qt::FindChildrenRecursively)) {
            if (!control->isVisible() || control->parentWidget() == nullptr || control->inherits("QLineEdit"))
                continue;
            const QRect shown(control->mapTo(bar, QPoint(0, 0)), control->size());
            EXPECT_TRUE(bar->rect().contains(shown)) << control->metaObject()->className() << " cut";
        }
    };
    // The opacity box opens the second group: on a second row, it sits in the bar's lower half.
    const auto onSecondRow = [&] {
        const QCheckBox *opacity = bar->findChild<QCheckBox *>();
        return opacity->mapTo(bar, QPoint(0, 0)).y() >= bar->height() / 2;
    };
    area.resize(560, 320);
    QApplication::processEvents();
    area.layout()->activate();
    QApplication::processEvents();
    whole();
    EXPECT_TRUE(onSecondRow());
    area.resize(1400, 320);
    QApplication::processEvents();
    area.layout()->activate();
    QApplication::processEvents();
    whole();
    EXPECT_FALSE(onSecondRow());
}

namespace {

QStringList titlesOf(const MenuEntries &entries)
{
    QStringList titles;
    for (const MenuEntry &entry : entries)
        titles.append(entry.isSeparator() ? QStringLiteral("-") : entry.title);
    return titles;
}

const MenuEntry *entryWithAction(const MenuEntries &entries, const QString &action)
{
    for (const MenuEntry &entry : entries)
        if (entry.action == action)
            return &entry;
    return nullptr;
}

} // namespace

TEST(PreviewTable, ContextMenuFollowsTheClickAndTheSource)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewTableModel model;
    model.setupDataForFonts({fixture.fonts.at(0), fixture.fonts.at(1), fixture.gone});
    PreviewTableView view(&model);
    view.resize(400, 2000);
    view.show();
    SourceItemPtr source = SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1);
    QStringList samples{QStringLiteral("Hamburgefonstiv"), QStringLiteral("Sphinx of black quartz")};
    view.setMenuContext([&] {
        PreviewTableMenus::Input input;
        input.source = source;
        input.samples = samples;
        return input;
    });
    const auto rowPoint = [&view, &model](int row) { return view.visualRect(model.index(row)).center(); };

    // A right click inside a multiple selection keeps it.
    view.selectionModel()->select(model.index(0), QItemSelectionModel::ClearAndSelect);
    view.selectionModel()->select(model.index(1), QItemSelectionModel::Select);
    MenuEntries menu = view.menuEntriesAt(rowPoint(1));
    EXPECT_EQ(view.selectedFonts().size(), 2);
    ASSERT_TRUE(entryWithAction(menu, QStringLiteral("copy")));
    EXPECT_EQ(entryWithAction(menu, QStringLiteral("copy"))->title, QStringLiteral("Copy Paths and Images to Clipboard"));
    EXPECT_TRUE(entryWithAction(menu, QStringLiteral("labelColorMenu")));
    EXPECT_EQ(titlesOf(menu).constLast(), QStringLiteral("Samples"));

    // On a row outside the selection: that row alone.
    menu = view.menuEntriesAt(rowPoint(2));
    ASSERT_EQ(view.selectedFonts().size(), 1);
    EXPECT_EQ(view.selectedFonts().first(), fixture.gone);
    EXPECT_EQ(entryWithAction(menu, QStringLiteral("copy"))->title, QStringLiteral("Copy Path and Image to Clipboard"));

    // Below the rows: the samples alone.
    const QPoint below(10, view.visualRect(model.index(2)).bottom() + 20);
    EXPECT_EQ(titlesOf(view.menuEntriesAt(below)),
              (QStringList{samples.at(0), samples.at(1), QStringLiteral("-"), QStringLiteral("Edit...")}));
    samples.clear();
    const MenuEntries empty = view.menuEntriesAt(below);
    EXPECT_EQ(empty.first().title, QStringLiteral("No Entries found"));
    EXPECT_FALSE(empty.first().enabled);

    // A font server's source: no label, rating, comment, set, file manager or copy entries.
    source = SpecialSet::specialSetWithTitle(QStringLiteral("Server Fonts"), 112);
    menu = view.menuEntriesAt(rowPoint(2));
    for (const char *action : {"labelColorMenu", "ratingStars", "batchComment", "revealInFinder", "copy"})
        EXPECT_FALSE(entryWithAction(menu, QString::fromLatin1(action))) << action;
    EXPECT_TRUE(entryWithAction(menu, QStringLiteral("menuExportSelectedPreviewFonts")));

    source = SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1);
    std::unique_ptr<QMenu> shown(menuFromEntries(view.menuEntriesAt(rowPoint(2)), {}));
    shown->adjustSize();
    for (const qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(*shown, ratio), QStringLiteral("previewtable-menu@%1x").arg(ratio));

    // From the keyboard (menu key): the current row's menu.
    view.setCurrentIndex(model.index(1));
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), view.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view.viewport(), &key);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    QStringList popupTitles;
    for (const QAction *action : popup->actions())
        popupTitles.append(action->text());
    EXPECT_TRUE(popupTitles.contains(QStringLiteral("Information..."))) << popupTitles.join('|').toStdString();
    popup->close();
    EXPECT_EQ(view.selectedFonts(), QList<FontPtr>{fixture.fonts.at(1)});

    // A sample from the menu is stored and handed on; other commands go to the owner.
    samples = {QStringLiteral("One"), QStringLiteral("Two")};
    QString chosen;
    QString command;
    QObject::connect(&view, &PreviewTableView::sampleChosen, [&chosen](const QString &s) { chosen = s; });
    QObject::connect(&view, &PreviewTableView::menuCommand, [&command](const QString &a, int) { command = a; });
    view.chooseMenuEntry(QStringLiteral("changeString"), 1);
    EXPECT_EQ(chosen, QStringLiteral("Two"));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("previewString")), QStringLiteral("Two"));
    view.chooseMenuEntry(QStringLiteral("info"), 0);
    EXPECT_EQ(command, QStringLiteral("info"));

    // Label and rating of the selected rows: memory, the menu's check marks and the library.
    view.selectAll();
    view.chooseMenuEntry(QStringLiteral("changeLabelColorForSelection"), 3);
    view.chooseMenuEntry(QStringLiteral("setRatingForSelection"), 4);
    for (const FontPtr &font : view.selectedFonts()) {
        EXPECT_EQ(font->labelColorID(), 3);
        EXPECT_EQ(font->rating(), 4);
    }
    menu = view.menuEntriesAt(rowPoint(0));
    EXPECT_EQ(entryWithAction(menu, QStringLiteral("labelColorMenu"))->tag, 3);
    EXPECT_EQ(entryWithAction(menu, QStringLiteral("ratingStars"))->tag, 4);
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT DISTINCT labelColorID || '/' || rating FROM fonts WHERE psName = '%1';")
                              .arg(fixture.fonts.at(0)->psName())),
              QStringList{QStringLiteral("3/4")});
    model.waitForRenders();
}

TEST(PreviewTable, DragWritesThePicturesIntoAPrivateFolder)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewTableModel model;
    model.setupDataForFonts(fixture.fonts.mid(0, 2));
    PreviewTableView view(&model);
    view.resize(400, 400);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(PreviewImages::FormatPNG, QStringLiteral("previewDragToFinderFormat"));
    defaults.setInteger(0, QStringLiteral("previewDragToFinderOption"));
    view.selectAll();

    // A plain drag: one file per face, offered as files and as one image.
    std::unique_ptr<QMimeData> plain(view.dragData(false));
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->urls().size(), 2);
    const QFileInfo folder(QFileInfo(plain->urls().first().toLocalFile()).absolutePath());
    // Nobody but the user sees into it.
    EXPECT_EQ(folder.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    for (const QUrl &url : plain->urls()) {
        QFile file(url.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));
    }
    EXPECT_TRUE(plain->hasImage());

    // With Alt: one stacked picture named "PreviewImages", in a folder of its own.
    std::unique_ptr<QMimeData> stacked(view.dragData(true));
    ASSERT_TRUE(stacked);
    ASSERT_EQ(stacked->urls().size(), 1);
    EXPECT_EQ(QFileInfo(stacked->urls().first().toLocalFile()).fileName(), QStringLiteral("PreviewImages.png"));
    EXPECT_NE(QFileInfo(stacked->urls().first().toLocalFile()).absolutePath(), folder.absoluteFilePath());

    // The preference reverses it; one face gives the picture its name.
    defaults.setInteger(1, QStringLiteral("previewDragToFinderOption"));
    view.selectionModel()->select(model.index(0), QItemSelectionModel::ClearAndSelect);
    std::unique_ptr<QMimeData> single(view.dragData(false));
    ASSERT_TRUE(single);
    EXPECT_EQ(QFileInfo(single->urls().first().toLocalFile()).fileName(),
              PreviewImages::safeFileName(fixture.fonts.at(0)->fullName()) + QStringLiteral(".png"));
    model.waitForRenders();
}

TEST(PreviewTable, FeatureBadgesSitAfterTheTitleWithTheirTooltips)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    PreviewCellConfig &config = PreviewCellConfig::sharedConfig();
    // Rare ligatures on, common ligatures off: only the first shows a badge.
    config.setOpentypeFeatures({{1, 4}, {1, 3}});
    PreviewTableModel model;
    model.setupDataForFonts({fixture.fonts.at(0)});
    PreviewTableView view(&model);
    view.resize(500, 200);
    view.show();
    const QRect row = view.visualRect(model.index(0));
    const double title = TextEngine::titleWidth(fixture.fonts.at(0)->fullName());
    const QPoint inBadge = row.topLeft() + QPoint(int(title) + 15 + 8, 9);
    const std::optional<FeatureBadges::Hit> hit = view.featureBadgeAt(inBadge);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->toolTip, QStringLiteral("Ligatures: Rare Ligatures"));
    EXPECT_EQ(hit->rect.toRect(), QRectF(row.left() + title + 15, row.top() + 1, 16, 16).toRect());
    // Above the band's inner area, and on the second (absent) badge: nothing.
    EXPECT_FALSE(view.featureBadgeAt(row.topLeft() + QPoint(int(title) + 15 + 8, 0)));
    EXPECT_FALSE(view.featureBadgeAt(inBadge + QPoint(18, 0)));
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = settledRender(view, ratio);
        const QColor badge = image.pixelColor(QPointF(QPointF(hit->rect.topLeft()) + QPointF(1.5, 8)).toPoint() * ratio);
        EXPECT_EQ(badge, QColor(110, 129, 169)) << ratio;
        saveScreenshot(image, QStringLiteral("previewtable-badges@%1x").arg(ratio));
    }
    config.setOpentypeFeatures({});
    model.waitForRenders();
}

// A long list comes a part at a time: the first part at once, more as the view scrolls to the
// end, every row for Select All, and the rows stay in the order the parts gave them.
TEST(PreviewTable, ALongListIsTakenAPartAtATime)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    QList<FontPtr> faces;
    for (int i = 0; i < 1000; ++i)
        faces.append(fixture.fonts.at(i % 2));
    qsizetype given = 0;
    int asked = 0;
    PreviewTableModel model;
    model.setupDataForFaceParts([&](qsizetype most) {
        ++asked;
        const QList<FontPtr> part = faces.mid(given, most);
        given += part.size();
        return part;
    });
    ASSERT_GT(model.rowCount(), 0);
    ASSERT_LT(model.rowCount(), faces.size());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.canFetchMore({}));
    PreviewTableView view(&model);
    view.resize(300, 300);
    view.show();
    QTest::qWait(20);
    const int first = model.rowCount();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTest::qWait(20);
    EXPECT_GT(model.rowCount(), first);
    view.selectAll();
    EXPECT_EQ(model.rowCount(), faces.size());
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.previewFonts(), faces);
    EXPECT_EQ(view.selectedFonts().size(), faces.size());
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_GT(model.rowHeight(row), 0) << row;
    // A whole list given again replaces the parts.
    model.setupDataForFonts(fixture.fonts);
    EXPECT_EQ(model.previewFonts(), fixture.fonts);
    EXPECT_FALSE(model.canFetchMore({}));
    model.waitForRenders();
}

// A new selection walked a part at a time that begins with the faces shown (a row taken out
// further down) keeps them and the view's place, the rest coming from the new walk; one that
// begins otherwise starts the table again.
TEST(PreviewTable, AWalkBeginningWithTheFacesShownKeepsThem)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    PreviewFixture fixture;
    makeFonts(fixture);
    ASSERT_GE(fixture.fonts.size(), 2);
    QList<FontPtr> faces;
    for (int i = 0; i < 1000; ++i)
        faces.append(fixture.fonts.at(i % 2));
    const auto walkOf = [](QList<FontPtr> list) {
        return [list, given = qsizetype(0)](qsizetype most) mutable {
            const QList<FontPtr> part = list.mid(given, most);
            given += part.size();
            return part;
        };
    };
    PreviewTableModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setupDataForFaceParts(walkOf(faces));
    const int part = model.rowCount();
    ASSERT_GT(part, 0);
    ASSERT_LT(part, 500);
    resets.clear();

    QList<FontPtr> rowOut = faces;
    rowOut.removeAt(500);
    model.setupDataForFaceParts(walkOf(rowOut));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.previewFonts(), faces.mid(0, part));
    model.fetchAll();
    EXPECT_EQ(model.previewFonts(), rowOut);

    // Otherwise from its first face (a whole table is taken again a part at a time).
    model.setupDataForFaceParts(walkOf(faces.mid(1)));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.previewFonts(), faces.mid(1, part));

    // A short table whose faces begin a longer selection grows to a part.
    model.setupDataForFonts(faces.mid(0, 50));
    resets.clear();
    model.setupDataForFaceParts(walkOf(faces));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.previewFonts(), faces.mid(0, part));
    EXPECT_TRUE(model.canFetchMore({}));
    model.waitForRenders();
}

} // namespace previewtable_test
