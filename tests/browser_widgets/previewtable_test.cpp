#include "browser/previewtablemodel.h"
#include "browser/previewsettings.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "shell/userdefaults.h"
#include "inspect/previewconfiguration.h"

#include "../library/modeltestutil.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QMimeData>

#include <gtest/gtest.h>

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
        image.save(QStringLiteral("/tmp/h13_previewtable_%1x.png").arg(int(ratio)));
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
    image.save(QStringLiteral("/tmp/h13_previewtable_waterfall.png"));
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
    if (view.hasFocus())
        EXPECT_EQ(image.pixelColor(selected.right() - 3, selected.bottom() - 3), QColor(Qt::black));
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
        renderView(area, ratio).save(QStringLiteral("/tmp/h13_previewarea_%1x.png").arg(int(ratio)));
    }
}
