#include "../additions_widgets/imagedifference.h"
#include "../browser/browsertestlibrary.h"
#include "widgettestutil.h"

#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/outlineviews.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fontrowcell_test {

namespace {

// Pixels of the name area that are clearly red, and that are dark (text) at all.
struct Ink {
    int red = 0;
    int dark = 0;
};

Ink inkIn(const QImage &image, const QRect &area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = probe(image, x, y);
            ink.red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            ink.dark += c.lightness() < 160;
        }
    return ink;
}

struct FontRowFixture {
    QTemporaryDir folder;
    FontContainerPtr serif;
    LibraryController controller;
    LibraryOutlineView view;

    FontRowFixture()
    {
        registerApplicationDefaults();
        createdSharedLibrary();
        const QString copy = folder.filePath(QStringLiteral("LiberationSerif-Regular.ttf"));
        QFile::copy(QString::fromStdString(TestPaths::fontCorpus()) + "/truetype/liberation2/LiberationSerif-Regular.ttf",
                    copy);
        serif = importFile(copy);
        controller.setRootItem({serif}, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
        view.setModel(&controller);
        view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
        view.resize(500, 120);
        view.show();
    }
    QRect nameArea() const
    {
        const int main = int(view.shownColumnIdentifiers().indexOf("main"));
        const QRect cell = view.visualRect(controller.index(0, main));
        return cell.adjusted(22, 1, -2, -1);
    }
    // Renders until the cell's row state and face are in: painting itself loads nothing.
    QImage settledRender()
    {
        renderWidget(*view.viewport());
        for (int i = 0; i < 50 && FaceNameCache::sharedCache().pendingCount() > 0; ++i)
            QTest::qWait(20);
        QCoreApplication::processEvents();
        return renderWidget(*view.viewport());
    }
};

} // namespace

TEST(FontRowCellTest, NameInItsOwnFaceAndMissingFileInRed)
{
    FontRowFixture f;
    ASSERT_TRUE(f.serif);
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("WYSIWYGfontList"));
    const QImage plain = f.settledRender();
    const Ink plainInk = inkIn(plain, f.nameArea());
    EXPECT_GT(plainInk.dark, 20);
    EXPECT_EQ(plainInk.red, 0);

    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("WYSIWYGfontList"));
    const QImage own = f.settledRender();
    saveScreenshot(own, QStringLiteral("font-row-own-face"));
    EXPECT_EQ(FaceNameCache::sharedCache().pendingCount(), 0);
    EXPECT_NE(plain.copy(f.nameArea()), own.copy(f.nameArea()));
    EXPECT_GT(inkIn(own, f.nameArea()).dark, 20);

    // The file goes away: red, in the system font, once the row is looked at again.
    QFile::remove(f.serif->path());
    f.view.mainCell()->invalidateRows();
    const QImage missing = f.settledRender();
    saveScreenshot(missing, QStringLiteral("font-row-missing"));
    EXPECT_GT(inkIn(missing, f.nameArea()).red, 20);
    const ExtendedCell::RowState state = f.view.mainCell()->stateForIndex(f.controller.index(0, 0));
    EXPECT_TRUE(state.isBroken);
}

// A face removed from the library leaves its number free, and the next import is given it: the
// new row's name is drawn in its own face, not in the face cached for the one that left.
TEST(FontRowCellTest, ANameIsDrawnInItsOwnFaceAfterAnotherLeftWithItsNumber)
{
    FontRowFixture f;
    ASSERT_TRUE(f.serif);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("WYSIWYGfontList"));
    const quint64 number = f.serif->containerID();
    FaceNameCache::sharedCache().loadNow(f.serif->fonts());
    f.settledRender();
    FontController &engine = FontController::sharedController();
    ASSERT_TRUE(engine.removeContainers({f.serif}));
    waitForEngine();

    const QString path = f.folder.filePath(QStringLiteral("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), path));
    const FontContainerPtr next = importFile(path);
    ASSERT_TRUE(next);
    ASSERT_EQ(next->containerID(), number);
    f.controller.setRootItem({next}, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    const QImage shown = f.settledRender();

    // The same row drawn with nothing cached.
    TextEngine::FaceCache::shared().clear();
    FaceNameCache::sharedCache().clearRuns();
    const QImage fresh = f.settledRender();
    EXPECT_GT(inkIn(fresh, f.nameArea()).dark, 20);
    EXPECT_EQ(shown.copy(f.nameArea()), fresh.copy(f.nameArea()));
}

// The name's cell draws its item's panel alone when the item has no other part to show: that
// is what the list's style draws for the whole item, in every state and at both ratios.
TEST(FontRowCellTest, AnItemWithoutPartsIsItsPanel)
{
    FontRowFixture f;
    ASSERT_TRUE(f.serif);
    const QModelIndex index = f.controller.index(0, int(f.view.shownColumnIdentifiers().indexOf("main")));
    ASSERT_TRUE(index.isValid());
    struct Case {
        QStyle::State state;
        QBrush background;
    };
    const Case cases[] = {{QStyle::State_Enabled, QBrush()},
                          {QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active, QBrush()},
                          {QStyle::State_Enabled | QStyle::State_Selected, QBrush()},
                          {QStyle::State_Enabled, QBrush(QColor(200, 220, 255))}};
    QStyle *style = f.view.style();
    for (const qreal ratio : {1.0, 2.0})
        for (const Case &c : cases) {
            QStyleOptionViewItem item;
            item.initFrom(&f.view);
            item.widget = &f.view;
            item.index = index;
            item.rect = f.view.visualRect(index);
            item.state = c.state;
            item.backgroundBrush = c.background;
            item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            item.decorationSize = QSize(16, 16);
            item.viewItemPosition = QStyleOptionViewItem::Middle;
            item.showDecorationSelected = style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &item, &f.view);
            const auto drawn = [&](auto draw) {
                QImage image(f.view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                QPainter painter(&image);
                for (int y = 0; y < f.view.viewport()->height(); ++y)
                    painter.fillRect(QRect(0, y, image.width(), 1), y % 3 ? QColor(250, 250, 250) : QColor(90, 40, 20));
                draw(painter);
                painter.end();
                return image;
            };
            const QImage whole =
                drawn([&](QPainter &p) { style->drawControl(QStyle::CE_ItemViewItem, &item, &p, &f.view); });
            const QImage panel =
                drawn([&](QPainter &p) { style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, &p, &f.view); });
            EXPECT_EQ(whole, panel) << "state " << int(c.state) << " at ratio " << ratio << ": "
                                    << firstDifference(whole, panel);
        }
}

TEST(FontRowCellTest, TextColourRules)
{
    ExtendedCell cell;
    QStyleOptionViewItem option;
    option.palette.setColor(QPalette::Text, Qt::black);
    option.palette.setColor(QPalette::HighlightedText, Qt::white);
    struct Case {
        bool broken, notDownloaded, container, focusedSelection;
        QColor expected;
    };
    const Case cases[] = {{true, false, false, true, Qt::red},
                          {false, true, false, false, Qt::gray},
                          {false, false, true, false, Qt::gray},
                          {false, true, false, true, Qt::white},
                          {false, false, false, false, Qt::black}};
    for (const Case &c : cases) {
        ExtendedCell::RowState state;
        state.isBroken = c.broken;
        state.notDownloadedServerFont = c.notDownloaded;
        state.containerIsSelectedForWYSIWYG = c.container;
        option.state = c.focusedSelection ? QStyle::State_Selected | QStyle::State_Active | QStyle::State_HasFocus
                                          : QStyle::State_None;
        EXPECT_EQ(cell.textColor(option, state), c.expected);
    }
}

TEST(FontRowCellTest, StoreLinkOnlyOnTheSelectedRowAndOnlyReleasedInside)
{
    FontRowFixture f;
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showFontStoreLinks"));
    bool storeShown = true;
    ExtendedCell::setStoreAvailability([&storeShown] { return storeShown; });
    ExtendedCell *cell = f.view.mainCell();
    QSignalSpy linked(cell, &ExtendedCell::didClickOnLink);
    const int main = int(f.view.shownColumnIdentifiers().indexOf("main"));
    const QModelIndex index = f.controller.index(0, main);
    f.settledRender();
    const QRect rect = f.view.visualRect(index);
    const QPoint arrow(rect.right() - 17 + 3 + 6, rect.center().y());

    // Not selected: no arrow, the click is the list's.
    QStyleOptionViewItem option;
    option.rect = rect;
    option.widget = &f.view;
    EXPECT_FALSE(cell->showStoreLink(option, cell->stateForIndex(index)));
    option.state = QStyle::State_Selected;
    EXPECT_TRUE(cell->showStoreLink(option, cell->stateForIndex(index)));
    storeShown = false; // the mini window is open, or a server hides the store
    EXPECT_FALSE(cell->showStoreLink(option, cell->stateForIndex(index)));
    storeShown = true;

    f.view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QWidget *viewport = f.view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, arrow);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, arrow + QPoint(-80, 0));
    EXPECT_EQ(linked.count(), 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, arrow);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(linked.count(), 1);
    ExtendedCell::setStoreAvailability({});
}

namespace {

// The regions the viewport is painted with.
struct PaintRegions : QObject {
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

// A row whose state is not known is given it before the list paints it: the row is drawn once,
// with its state; a cell painted without one (a paint from elsewhere) is painted again alone
// once the state comes in.
TEST(FontRowCellTest, CellPaintedAgainWhenItsStateComesIn)
{
    FontRowFixture f;
    ASSERT_TRUE(f.serif);
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("WYSIWYGfontList"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    PaintRegions paints;
    f.view.viewport()->installEventFilter(&paints);
    // The window's first paints (a late expose on a busy machine among them) are over first.
    for (int quiet = 0, waited = 0; quiet < 5 && waited < 150; ++waited) {
        const qsizetype before = paints.regions.size();
        QTest::qWait(20);
        quiet = paints.regions.size() == before ? quiet + 1 : 0;
    }
    QFile::remove(f.serif->path());
    const int main = int(f.view.shownColumnIdentifiers().indexOf("main"));
    const QRect cell = f.view.visualRect(f.controller.index(0, main));
    const QRect mainColumn(cell.left(), 0, cell.width(), f.view.viewport()->height());
    // A machine too busy to check the file within the paint's wait draws the row without its
    // state, and its cell alone again when the state comes in, never the row or the list: one
    // of three tries shows the row drawn once.
    bool drawnOnce = false;
    for (int attempt = 0; attempt < 3 && !drawnOnce; ++attempt) {
        paints.regions.clear();
        f.view.mainCell()->invalidateRows();
        f.view.viewport()->update();
        QTest::qWait(100);
        ASSERT_GE(paints.regions.size(), 1);
        EXPECT_TRUE(paints.regions.first().contains(f.view.viewport()->rect()));
        for (qsizetype i = 1; i < paints.regions.size(); ++i)
            EXPECT_TRUE(QRegion(mainColumn).contains(paints.regions.at(i).boundingRect()))
                << "paint " << i << " beyond the cells of the main column";
        drawnOnce = paints.regions.size() == 1;
    }
    EXPECT_TRUE(drawnOnce);
    EXPECT_TRUE(f.view.mainCell()->stateForIndex(f.controller.index(0, 0)).isBroken);

    // Drawn into an image (no paint event of the list): the cell follows alone.
    f.view.mainCell()->invalidateRows();
    paints.regions.clear();
    QImage image(f.view.viewport()->size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(f.view.viewport());
    option.rect = cell;
    option.widget = &f.view;
    f.view.mainCell()->paint(&painter, option, f.controller.index(0, main));
    painter.end();
    for (int i = 0; i < 50 && paints.regions.isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(paints.regions.size(), 1);
    const QRegion again = paints.regions.first();
    EXPECT_TRUE(again.contains(cell));
    EXPECT_FALSE(again.contains(f.view.visualRect(f.controller.index(0, main == 0 ? 1 : 0))));
    EXPECT_TRUE(f.view.mainCell()->stateForIndex(f.controller.index(0, 0)).isBroken);
}

namespace {

// A file check that hangs on the paths containing `hangsOn` until released, as a file server
// that stopped answering does. A check made on the window's thread is counted and answered at
// once, so that the test itself never hangs.
struct HangingCheck {
    QString hangsOn;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int hanging = 0;
    std::atomic<int> onWindowThread{0};

    static FileStateChecker::Exists exists(const std::shared_ptr<HangingCheck> &check)
    {
        return [check](const QString &path) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                ++check->onWindowThread;
            } else if (path.contains(check->hangsOn)) {
                std::unique_lock guard(check->lock);
                ++check->hanging;
                check->changed.notify_all();
                check->changed.wait_for(guard, std::chrono::seconds(30), [&] { return check->released; });
            }
            return QFileInfo::exists(path);
        };
    }
    // Lets the list paint until the check hangs.
    bool waitUntilHanging()
    {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard guard(lock);
                if (hanging > 0)
                    return true;
            }
            QTest::qWait(10);
        }
        return false;
    }
    void release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

int rowOf(const LibraryController &controller, const FontContainerPtr &container)
{
    for (int row = 0; row < controller.rowCount(); ++row) {
        const QVariant object = controller.index(row, 0).data(LibraryController::ObjectRole);
        const FontPtr face = Browser::faceFromVariant(object);
        if (Browser::rowFromVariant(object) == container || (face && face->container() == container))
            return row;
    }
    return -1;
}

} // namespace

// A file server that stops answering holds the file checks, never the window: the list is
// drawn without the states meanwhile, and once the checks return, the rows get their states
// with one repaint for all of them: red for the file gone, the normal colour for the one there.
TEST(FontRowCellTest, HangingFileCheckHoldsNeitherTheWindowNorTheStatesForGood)
{
    FontRowFixture f;
    ASSERT_TRUE(f.serif);
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("WYSIWYGfontList"));
    const QString sansCopy = f.folder.filePath(QStringLiteral("LiberationSans-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fontCorpus())
                                + "/truetype/liberation2/LiberationSans-Regular.ttf",
                            sansCopy));
    const FontContainerPtr sans = importFile(sansCopy);
    ASSERT_TRUE(sans);
    f.controller.setRootItem({f.serif, sans}, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    const int main = int(f.view.shownColumnIdentifiers().indexOf("main"));
    const QModelIndex serifCell = f.controller.index(rowOf(f.controller, f.serif), main);
    const QModelIndex sansCell = f.controller.index(rowOf(f.controller, sans), main);
    ASSERT_TRUE(serifCell.isValid() && sansCell.isValid());
    const auto nameArea = [&](const QModelIndex &cell) { return f.view.visualRect(cell).adjusted(22, 1, -2, -1); };
    ExtendedCell *cell = f.view.mainCell();

    // The file goes away behind the program's back while its server hangs.
    auto check = std::make_shared<HangingCheck>();
    check->hangsOn = QStringLiteral("LiberationSans");
    cell->setFileCheck(HangingCheck::exists(check));
    ASSERT_TRUE(QFile::remove(sansCopy));
    PaintRegions paints;
    f.view.viewport()->installEventFilter(&paints);
    f.view.viewport()->update();
    ASSERT_TRUE(check->waitUntilHanging());
    QTest::qWait(50);
    EXPECT_EQ(check->onWindowThread.load(), 0);
    EXPECT_FALSE(paints.regions.isEmpty());
    EXPECT_EQ(cell->pendingRowCount(), 2);
    const QImage meanwhile = renderWidget(*f.view.viewport());
    EXPECT_EQ(inkIn(meanwhile, nameArea(sansCell)).red, 0);
    EXPECT_GT(inkIn(meanwhile, nameArea(sansCell)).dark, 20);

    paints.regions.clear();
    check->release();
    for (int i = 0; i < 200 && (cell->pendingRowCount() > 0 || paints.regions.isEmpty()); ++i)
        QTest::qWait(10);
    QTest::qWait(50);
    EXPECT_EQ(cell->pendingRowCount(), 0);
    ASSERT_EQ(paints.regions.size(), 1);
    EXPECT_TRUE(paints.regions.first().contains(f.view.visualRect(sansCell)));
    EXPECT_TRUE(paints.regions.first().contains(f.view.visualRect(serifCell)));
    const QImage settled = renderWidget(*f.view.viewport());
    saveScreenshot(settled, QStringLiteral("font-row-after-hanging-check"));
    EXPECT_GT(inkIn(settled, nameArea(sansCell)).red, 20);
    EXPECT_EQ(inkIn(settled, nameArea(serifCell)).red, 0);
    EXPECT_GT(inkIn(settled, nameArea(serifCell)).dark, 20);
    EXPECT_TRUE(cell->stateForIndex(sansCell).isBroken);
    EXPECT_FALSE(cell->stateForIndex(serifCell).isBroken);
    EXPECT_EQ(check->onWindowThread.load(), 0);
}

} // namespace fontrowcell_test
