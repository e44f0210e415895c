// How the library list draws its rows as the arrow keys move through them.
#include "userpaths.h"
#include "waituntil.h"

#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "shell/widgets/mainwindowframe.h"
#include "sets/sourceitem.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QCursor>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace rows_test {

using namespace UserPaths;

namespace {

// The main window in front with the keyboard, and the library list's rows; null when the
// window never became active.
LibraryController *activeLibraryList()
{
    frame().show();
    frame().activateWindow();
    if (!QTest::qWaitForWindowActive(&frame()))
        return nullptr;
    return qobject_cast<LibraryController *>(fontList()->model());
}

// The viewport's pixels of one row as the view draws them at this pixel ratio.
QImage rowImage(const QRect &row, qreal ratio)
{
    QImage image((QSizeF(row.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    fontList()->viewport()->render(&image, QPoint(), QRegion(row));
    return image;
}

// The same row drawn by the application's own style, in the view's place.
QImage rowImageInApplicationStyle(const QRect &row, qreal ratio)
{
    QStyle *own = fontList()->style();
    fontList()->setStyle(QApplication::style());
    const QImage image = rowImage(row, ratio);
    fontList()->setStyle(own);
    return image;
}

struct Difference
{
    int largest = 0;   // per channel, over the whole row
    int awayFromEdges = 0; // pixels differing at all more than 3 device pixels inside the row
};

Difference differenceOf(const QImage &a, const QImage &b)
{
    Difference found;
    const int band = 3;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int channel = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            found.largest = std::max(found.largest, channel);
            const bool inside = x >= band && y >= band && x < a.width() - band && y < a.height() - band;
            if (channel && inside)
                ++found.awayFromEdges;
        }
    return found;
}

// The source clicked in the source list, once its rows are the list's.
void showSource(const LibraryController &model, const QString &title)
{
    QTest::qWait(400); // no double click
    clickSource(title);
    ASSERT_TRUE(waitUntil([&] { return model.sourceItem() && model.sourceItem()->title() == title; }, 10000))
        << title.toStdString();
    QTest::qWait(200);
}

} // namespace

// The current row, its focus frame and its check box, look as the style draws them: at pixel
// ratios 1 and 2, on a selected and on an unselected current row (Ctrl+arrow moves the focus
// alone), and the frame is really there: the row looks different once the focus has left it.
TEST(LibraryWindow, TheCurrentRowsFocusFrameIsTheStylesOwn)
{
    auto *model = activeLibraryList();
    ASSERT_TRUE(model);
    clickSource(QStringLiteral("Test Fonts"));
    ASSERT_GE(model->rowCount(), 3);
    fontList()->setFocus();
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(0, columnOf(fontList(), QStringLiteral("main")))));
    QTest::qWait(400); // no double click with the first key
    const struct Case {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        qreal ratio;
    } cases[] = {{"selected, ratio 1", {}, 1}, {"selected, ratio 2", {}, 2},
                 {"focus alone, ratio 1", Qt::ControlModifier, 1}, {"focus alone, ratio 2", Qt::ControlModifier, 2}};
    for (const Case &c : cases) {
        QTest::keyClick(fontList(), Qt::Key_Down, c.modifiers);
        QCoreApplication::processEvents();
        const QModelIndex current = fontList()->currentIndex();
        ASSERT_TRUE(current.isValid()) << c.name;
        ASSERT_EQ(fontList()->selectionModel()->isSelected(current), !c.modifiers) << c.name;
        const QRect row(0, fontList()->visualRect(current).top(), fontList()->viewport()->width(),
                        fontList()->visualRect(current).height());
        const QImage shown = rowImage(row, c.ratio);
        const Difference fromStyle = differenceOf(shown, rowImageInApplicationStyle(row, c.ratio));
        // Antialiased edges may round apart; nothing else may change.
        EXPECT_LE(fromStyle.largest, 2) << c.name;
        EXPECT_EQ(fromStyle.awayFromEdges, 0) << c.name;
        // Drawn again from what was kept, the frame is the same.
        EXPECT_EQ(rowImage(row, c.ratio), shown) << c.name;
        QTest::keyClick(fontList(), Qt::Key_Up, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_NE(rowImage(row, c.ratio), shown) << c.name << ": no frame on the current row";
        QTest::keyClick(fontList(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(fontList(), Qt::Key_Up, c.modifiers);
        QCoreApplication::processEvents();
    }
}

namespace {

// The name column's resizes and the scroll bar's hiding while it watches.
class ColumnWatch : public QObject
{
public:
    QStringList changes;
    ColumnWatch()
    {
        QHeaderView *header = fontList()->header();
        connect(header, &QHeaderView::sectionResized, this, [this](int section, int from, int to) {
            changes << QStringLiteral("column %1 from %2 to %3").arg(section).arg(from).arg(to);
        });
        fontList()->verticalScrollBar()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            changes << QStringLiteral("scroll bar hidden");
        return false;
    }
};

} // namespace

// Between two sources of more rows than the list shows, the list keeps its scroll bar and its
// columns' widths: its new rows are drawn once, without the columns moving for a moment.
TEST(LibraryWindow, ASwitchBetweenLongSourcesKeepsTheScrollBarAndTheColumns)
{
    auto *model = activeLibraryList();
    ASSERT_TRUE(model);
    const auto show = [&](const QString &title) {
        showSource(*model, title);
        ASSERT_TRUE(fontList()->verticalScrollBar()->isVisible())
            << title.toStdString() << " shows " << model->rowCount() << " rows, not more than the list's height";
    };
    // From whatever the list showed, maybe a short source: a scroll bar and widths anew.
    show(QStringLiteral("Fonts"));
    for (const QString &title : {QStringLiteral("System"), QStringLiteral("Fonts")}) {
        ColumnWatch watch;
        show(title);
        EXPECT_EQ(watch.changes.join(QStringLiteral("; ")).toStdString(), "") << title.toStdString();
    }
}

// A source shown again brings its selection back as the user left it, and the keys go on from
// there: Shift+Down from the row clicked before the switch, not from the top of the list.
TEST(LibraryWindow, TheKeysGoOnFromTheSelectionASourceBringsBack)
{
    auto *model = activeLibraryList();
    ASSERT_TRUE(model);
    const auto show = [&](const QString &title) { showSource(*model, title); };
    show(QStringLiteral("Test Fonts"));
    ASSERT_GE(model->rowCount(), 3);
    const int names = model->columnCount() > 1 ? 1 : 0;
    QTest::qWait(400);
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(1, names)));
    QTest::qWait(50);
    ASSERT_EQ(fontList()->currentIndex().row(), 1);
    show(QStringLiteral("System"));
    show(QStringLiteral("Test Fonts"));
    ASSERT_EQ(fontList()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(fontList()->currentIndex().row(), 1) << "the selection came back without its current row";
    fontList()->setFocus();
    QTest::keyClick(fontList(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::qWait(50);
    QList<int> selected;
    for (const QModelIndex &row : fontList()->selectionModel()->selectedRows())
        selected << row.row();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, QList<int>({1, 2}));
}

// A source left with each of its rows selected comes back so. What that selection leaves the
// source to remember holds when the rows brought back are other rows (the families grouped
// meanwhile), and a row clicked after it came back is what the source remembers next.
TEST(LibraryWindow, AWholeSelectionComesBackWithItsSource)
{
    auto *model = activeLibraryList();
    QAction *group = frame().actionNamed(QStringLiteral("toggleGroupFonts:"));
    ASSERT_TRUE(model && group);
    ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));
    const auto show = [&](const QString &title) { showSource(*model, title); };
    const auto selectEveryRow = [&] {
        fontList()->setFocus();
        QTest::keyClick(fontList(), Qt::Key_A, Qt::ControlModifier);
        QTest::qWait(50);
    };
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex &row : fontList()->selectionModel()->selectedRows())
            rows << row.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const int names = model->columnCount() > 1 ? 1 : 0;
    const auto clickRow = [&](int row) {
        QTest::qWait(400);
        fontList()->scrollTo(model->index(row, names));
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, centreOf(fontList(), model->index(row, names)));
        QTest::qWait(50);
    };
    // The preview area takes the faces of a few hundred selected rows at once: hidden, as a
    // whole library's selection leaves them untaken.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 preview = defaults.integerForKey(QStringLiteral("previewVisible"));
    const auto restorePreview = qScopeGuard([&] {
        defaults.setInteger(preview, QStringLiteral("previewVisible"));
        frame().changePreviewType(true);
    });
    defaults.setInteger(0, QStringLiteral("previewVisible"));
    frame().changePreviewType(true);
    show(QStringLiteral("Fonts"));
    ASSERT_GE(model->rowCount(), 3);
    selectEveryRow();
    ASSERT_EQ(selectedRows().size(), model->rowCount());
    const qsizetype faces = model->selectedFonts().size();
    ASSERT_GT(faces, model->rowCount() / 2);
    // Nothing asks for the selected faces before the source is left.
    const auto selectAfresh = [&] {
        clickRow(1);
        selectEveryRow();
    };

    selectAfresh();
    show(QStringLiteral("System"));
    show(QStringLiteral("Fonts"));
    EXPECT_EQ(selectedRows().size(), model->rowCount()) << "shown again";
    EXPECT_EQ(model->selectedFonts().size(), faces) << "shown again";

    selectAfresh();
    show(QStringLiteral("System"));
    group->trigger();
    QTest::qWait(20);
    show(QStringLiteral("Fonts"));
    EXPECT_EQ(model->selectedFonts().size(), faces) << "grouped";
    group->trigger();
    QTest::qWait(20);
    ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")));

    selectAfresh();
    show(QStringLiteral("System"));
    show(QStringLiteral("Fonts"));
    ASSERT_EQ(selectedRows().size(), model->rowCount());
    clickRow(1);
    ASSERT_EQ(selectedRows(), QList<int>({1}));
    show(QStringLiteral("System"));
    show(QStringLiteral("Fonts"));
    EXPECT_EQ(selectedRows(), QList<int>({1})) << "the row clicked after the whole selection came back";
}

namespace {

// The regions a widget is painted with.
struct PaintRegions : QObject {
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted |= static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
    // Until nothing has been painted for a while.
    void waitForQuiet()
    {
        for (int quiet = 0, waited = 0; quiet < 5 && waited < 150; ++waited) {
            const int before = paints;
            QTest::qWait(20);
            quiet = paints == before ? quiet + 1 : 0;
        }
    }
};

// One step of the wheel down over the viewport at `at`, as the pointer's device sends it.
void wheelDown(const QPoint &at)
{
    QWidget *viewport = fontList()->viewport();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

} // namespace

// A step of the wheel draws only the rows it uncovers: the rows under the pointer, whose look
// does not change, are not drawn again; a listener for the row entered still hears of the row
// that came under the still pointer.
TEST(LibraryWindow, AWheelStepDrawsOnlyTheRowsItUncovers)
{
    auto *model = activeLibraryList();
    ASSERT_TRUE(model);
    showSource(*model, QStringLiteral("Fonts"));
    QScrollBar *bar = fontList()->verticalScrollBar();
    ASSERT_GE(bar->maximum(), 6) << "Fonts shows too few rows to scroll";
    bar->setValue(0);
    QWidget *viewport = fontList()->viewport();
    const QPoint middle = viewport->rect().center();
    QCursor::setPos(viewport->mapToGlobal(middle));
    PaintRegions paints;
    viewport->installEventFilter(&paints);
    paints.waitForQuiet();

    const int rowHeight = fontList()->visualRect(model->index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    paints.painted = QRegion();
    const int topBefore = fontList()->visualRect(model->index(0, 0)).top();
    wheelDown(middle);
    ASSERT_GT(bar->value(), 0);
    paints.waitForQuiet();
    const int moved = topBefore - fontList()->visualRect(model->index(0, 0)).top();
    ASSERT_GT(moved, 0);
    const QRect uncovered(0, viewport->height() - moved, viewport->width(), moved);
    const QRect underPointer(0, fontList()->visualRect(fontList()->indexAt(middle)).top(), viewport->width(), rowHeight);
    EXPECT_TRUE(paints.painted.contains(uncovered)) << "the rows uncovered were not drawn";
    EXPECT_FALSE(paints.painted.intersects(underPointer)) << "the row under the pointer was drawn again";
    EXPECT_TRUE((paints.painted - uncovered).isEmpty()) << paints.painted.boundingRect().y();

    QModelIndex entered;
    const QMetaObject::Connection told =
        QObject::connect(fontList(), &QAbstractItemView::entered, [&](const QModelIndex &index) { entered = index; });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(told); });
    wheelDown(middle);
    QCoreApplication::processEvents();
    ASSERT_TRUE(entered.isValid()) << "a listener was not told of the row under the pointer";
    EXPECT_EQ(entered.row(), fontList()->indexAt(middle).row());
}

} // namespace rows_test
