// Information windows opened again in the running application, after others were used and
// closed: each new window shows what a new window shows (the state a user left in a closed or
// open window stays there), on the faces asked for, where a new window goes.
#include "fontpaths.h"
#include "runningapp.h"
#include "testenv.h"

#include "inspect/infowindowmanager.h"
#include "inspect/infowindowstate.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/informationpanel.h"
#include "library/font.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "additions/userdefaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace infowindowreopen_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");

QList<InfoWindow *> infoWindows(bool visible)
{
    QList<InfoWindow *> found;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *info = qobject_cast<InfoWindow *>(window); info && info->isVisible() == visible)
            found.append(info);
    return found;
}

QCheckBox *keepInFront(InfoWindow *info)
{
    for (QCheckBox *box : info->findChildren<QCheckBox *>())
        if (box->text() == QLatin1String("Keep in Front"))
            return box;
    return nullptr;
}

QSplitter *summarySplitter(InfoWindow *info)
{
    return qobject_cast<QSplitter *>(info->summaryPanel()->parentWidget());
}

// What a user sees of a window's own state, the faces aside.
struct WindowState
{
    int tab = -1;
    bool keepInFront = false;
    bool onTop = false;
    QList<int> summarySplit;
    int summaryScroll = -1;
    QString collectionSearch;
    QStringList hiddenCollections;
    QStringList waterfallSizes;
    QString kerningFilter;
    bool operator==(const WindowState &) const = default;
};

std::ostream &operator<<(std::ostream &out, const WindowState &state)
{
    out << "tab " << state.tab << ", keep in front " << state.keepInFront << ", on top " << state.onTop
        << ", split";
    for (int size : state.summarySplit)
        out << ' ' << size;
    return out << ", scroll " << state.summaryScroll << ", search \"" << state.collectionSearch.toStdString()
               << "\", hidden " << state.hiddenCollections.join(u',').toStdString() << ", waterfall "
               << state.waterfallSizes.join(u',').toStdString() << ", kerning filter \""
               << state.kerningFilter.toStdString() << '"';
}

// Read before the other tabs are built by reading them.
WindowState stateOf(InfoWindow *info)
{
    WindowState state;
    state.tab = info->tabs()->currentIndex();
    state.keepInFront = keepInFront(info) && keepInFront(info)->isChecked();
    state.onTop = info->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    state.summarySplit = summarySplitter(info)->sizes();
    state.summaryScroll = info->summaryPanel()->verticalScrollBar()->value();
    state.collectionSearch = info->collectionSearch()->text();
    state.hiddenCollections = info->collections().hiddenRanges();
    for (int row = 0; row < info->waterfallSizesList()->count(); ++row)
        state.waterfallSizes.append(info->waterfallSizesList()->item(row)->text());
    state.kerningFilter = info->kerningFilter()->text();
    return state;
}

void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Get Info by its shortcut on the rows selected with `select`; the window that shows.
InfoWindow *getInfo(MainWindowFrame *frame, const std::function<void(QAbstractItemView *)> &select,
                    const QList<InfoWindow *> &shownBefore)
{
    QAbstractItemView *list = frame->fontView();
    activate(frame);
    list->setFocus();
    select(list);
    QTest::keySequence(frame, frame->actionNamed(QStringLiteral("fontGetInfo:"))->shortcut());
    InfoWindow *shown = nullptr;
    waitUntil([&] {
        for (InfoWindow *info : infoWindows(true))
            if (!shownBefore.contains(info) && info->isActiveWindow())
                shown = info;
        return shown != nullptr;
    });
    // Laid out at its size.
    QTest::qWait(50);
    return shown;
}

void selectAll(QAbstractItemView *list) { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); }

std::function<void(QAbstractItemView *)> selectRow(const QString &text)
{
    return [text](QAbstractItemView *list) {
        const QModelIndex row = rowShowing(list, text);
        ASSERT_TRUE(row.isValid()) << text.toStdString();
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    };
}

// Closed as a user closes it, and gone; the window made ahead in its place, when one is.
void closeAndSettle(InfoWindow *info)
{
    QPointer<InfoWindow> closed(info);
    info->close();
    ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));
    QTest::qWait(100);
}

} // namespace

TEST(UserPathsInfoWindow, NewWindowsShowTheStateOfANewWindowWhateverTheClosedOnesLeft)
{
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSans.ttf")).toStdString(), "fonts-dejavu-core");
    SKIP_WITHOUT_FILE((kDejaVu + QStringLiteral("/DejaVuSerif-Bold.ttf")).toStdString(), "fonts-dejavu-core");
    const QString folder = QDir::homePath() + QStringLiteral("/DejaVu");
    QDir().mkpath(folder);
    QStringList files;
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif-Bold.ttf"})
        if (QFile::copy(kDejaVu + QLatin1Char('/') + QLatin1String(name), folder + QLatin1Char('/') + QLatin1String(name)))
            files << folder + QLatin1Char('/') + QLatin1String(name);
    ASSERT_EQ(files.size(), 3);

    runApplication(files, [&](ApplicationDelegate &) {
        waitForEngine();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(waitUntil([&] { return rowShowing(frame->fontView(), QStringLiteral("DejaVu Serif")).isValid(); }));
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const auto chosenTab = [&] {
            return int(InfoWindowState::tabs().indexOf(defaults.stringForKey(InfoWindowManager::selectedTabKey())));
        };

        // A first window, its state changed every way a user changes it, moved and closed.
        InfoWindow *first = getInfo(frame, selectAll, {});
        ASSERT_TRUE(first);
        ASSERT_EQ(first->state().fonts().size(), 3);
        first->collectionSearch()->setText(QStringLiteral("Latin"));
        first->kerningFilter()->setText(QStringLiteral("AV"));
        first->selectTab(QStringLiteral("characters"));
        first->characterGrid()->verticalScrollBar()->setValue(first->characterGrid()->verticalScrollBar()->maximum());
        first->selectTab(QStringLiteral("summary"));
        keepInFront(first)->click();
        ASSERT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        summarySplitter(first)->setSizes({600, 300});
        const QList<int> userSplit = summarySplitter(first)->sizes();
        first->summaryPanel()->verticalScrollBar()->setValue(first->summaryPanel()->verticalScrollBar()->maximum());
        first->fontPopUp()->setCurrentIndex(2);
        first->selectTab(QStringLiteral("kerning"));
        const QRect movedTo(120, 90, 900, 600);
        first->setGeometry(movedTo);
        QTest::qWait(50);
        const QRect firstFrame = first->geometry();
        closeAndSettle(first);
        EXPECT_EQ(InfoWindowManager::shared()->lastUsedFrame(), firstFrame);
        // The next window is there before it is asked for.
        const QList<InfoWindow *> ahead = infoWindows(false);
        ASSERT_EQ(ahead.size(), 1);

        // Get Info on one face: that window, with nothing of the closed one's, where it was.
        InfoWindow *second = getInfo(frame, selectRow(QStringLiteral("DejaVu Serif")), {});
        ASSERT_TRUE(second);
        EXPECT_EQ(second, ahead.front());
        EXPECT_TRUE(infoWindows(false).isEmpty());
        ASSERT_EQ(second->state().fonts().size(), 1);
        EXPECT_EQ(second->currentFont()->psName(), QStringLiteral("DejaVuSerif-Bold"));
        EXPECT_EQ(second->windowTitle(), second->currentFont()->fullName());
        EXPECT_EQ(second->fontPopUp()->count(), 1);
        EXPECT_EQ(second->geometry(), firstFrame);
        EXPECT_EQ(second->tabs()->currentIndex(), chosenTab());
        const WindowState made = stateOf(second);
        EXPECT_FALSE(made.keepInFront);
        EXPECT_FALSE(made.onTop);
        EXPECT_EQ(made.summaryScroll, 0);
        EXPECT_EQ(second->characterGrid()->verticalScrollBar()->value(), 0);

        // The same face again raises its window; no other opens.
        EXPECT_EQ(getInfo(frame, selectRow(QStringLiteral("DejaVu Serif")), {}), second);
        EXPECT_EQ(infoWindows(true).size(), 1);

        // Get Info on every face opens a second window (none was made ahead: no window
        // closed since), cascaded from the first, in the same state as the one made ahead.
        InfoWindow *third = getInfo(frame, selectAll, {second});
        ASSERT_TRUE(third);
        EXPECT_NE(third, second);
        EXPECT_EQ(third->state().fonts().size(), 3);
        EXPECT_EQ(third->geometry(), firstFrame.translated(InfoWindowManager::kCascadeOffset, InfoWindowManager::kCascadeOffset));
        EXPECT_EQ(stateOf(third), made);
        EXPECT_EQ(second->currentFont()->psName(), QStringLiteral("DejaVuSerif-Bold"));

        // A window made ahead while settings it read change in an open window: the next new
        // window has the changed ones.
        closeAndSettle(third);
        ASSERT_EQ(infoWindows(false).size(), 1);
        second->selectTab(QStringLiteral("detailedPreview"));
        QPushButton *add = nullptr;
        for (QPushButton *button : second->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Add"))
                add = button;
        ASSERT_TRUE(add);
        const int sizes = second->waterfallSizesList()->count();
        add->click();
        ASSERT_EQ(second->waterfallSizesList()->count(), sizes + 1);
        second->toggleCollection(0);
        const QStringList hidden = second->collections().hiddenRanges();
        ASSERT_NE(hidden, made.hiddenCollections);
        second->selectTab(QStringLiteral("summary"));
        const QRect last = InfoWindowManager::shared()->lastUsedFrame();
        InfoWindow *fourth = getInfo(frame, selectAll, {second});
        ASSERT_TRUE(fourth);
        const WindowState changed = stateOf(fourth);
        EXPECT_EQ(changed.waterfallSizes, stateOf(second).waterfallSizes);
        EXPECT_EQ(changed.hiddenCollections, hidden);
        EXPECT_EQ(fourth->geometry(), last.translated(InfoWindowManager::kCascadeOffset, InfoWindowManager::kCascadeOffset));
        EXPECT_FALSE(changed.keepInFront);
        // On the summary this time: its splitter where a new window puts it.
        ASSERT_EQ(fourth->tabs()->currentIndex(), 0);
        EXPECT_NE(changed.summarySplit, userSplit);
        EXPECT_EQ(changed.summarySplit.value(0), fourth->summaryPanel()->minimumWidth());
        EXPECT_EQ(infoWindows(true).size(), 2);
        fourth->close();
        second->close();
    });
}

} // namespace infowindowreopen_test
