// The font list of a library of a few hundred faces, walked row by row with the arrow keys in
// the running application.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QDirIterator>
#include <QTreeView>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace listscrollbar_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Where the bar's thumb is drawn and whether either end is reached.
std::tuple<QRect, bool, bool> thumbOf(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return {bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar),
            bar.value() == bar.minimum(), bar.value() == bar.maximum()};
}

} // namespace

// Past the last row shown, each arrow key scrolls the list by a row: the scroll bar is drawn
// again when its thumb moves, and only then; between, it looks as it was drawn.
TEST(UserPathsFonts, TheListsScrollBarIsDrawnAgainOnlyWhenARowsScrollMovesItsThumb)
{
    // The system's fonts, linked into a folder the start-up imports.
    const QString folder = QDir::homePath() + QStringLiteral("/Many Fonts");
    QDir().mkpath(folder);
    QStringList files;
    QDirIterator found(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext() && files.size() < 400) {
        const QFileInfo file(found.next());
        const QString link = folder + QStringLiteral("/%1-").arg(files.size()) + file.fileName();
        if (QFile::link(file.absoluteFilePath(), link))
            files << link;
    }
    ASSERT_GE(files.size(), 150);

    runApplication({folder}, [&](ApplicationDelegate &) {
        RunningApp::waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QAbstractItemView *list = frame->fontView();
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() >= 100; }, 60000))
            << list->model()->rowCount();
        frame->raise();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        // A short list: many rows to each pixel of the bar's track.
        auto *split = frame->findChild<QSplitter *>(QStringLiteral("LibrarySplitView"));
        ASSERT_TRUE(split);
        split->setSizes({160, std::max(0, split->height() - 160)});
        QTest::qWait(100);
        QScrollBar *bar = list->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        ASSERT_GT(bar->maximum() - bar->minimum(), 2 * bar->height()) << "too few rows for the bar";

        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTest::qWait(400); // no double click with the first key
        PaintCounter counter;
        bar->installEventFilter(&counter);
        int still = 0, moved = 0;
        QImage drawn = bar->grab().toImage();
        auto shown = thumbOf(*bar);
        for (int key = 0; key < 3 * bar->pageStep() + 40 && bar->value() < bar->maximum(); ++key) {
            const int value = bar->value();
            const int paints = counter.paints;
            QTest::keyClick(list, Qt::Key_Down);
            QTest::qWait(5);
            if (bar->value() == value)
                continue;
            const auto now = thumbOf(*bar);
            const std::string where = "value " + std::to_string(bar->value());
            if (now == shown) {
                ++still;
                EXPECT_EQ(counter.paints, paints) << where;
                EXPECT_EQ(bar->grab().toImage(), drawn) << where;
            } else {
                ++moved;
                EXPECT_EQ(counter.paints, paints + 1) << where;
                drawn = bar->grab().toImage();
                shown = now;
            }
        }
        bar->removeEventFilter(&counter);
        EXPECT_GT(still, 0) << "no row's scroll left the thumb in place";
        EXPECT_GT(moved, 0) << "no row's scroll moved the thumb";
    });
}

} // namespace listscrollbar_test
