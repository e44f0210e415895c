/*
 * Switches the main window between its normal, full-screen and mini forms, keeps its frame across
 * starts, and passes menu actions to another window in front. Window events drive the saving: a
 * state change records full screen, and hiding writes the frame that restoreWindowFrame reads
 * back. m_restoredFrame links restoring, showing and saving, so that a frame the program had to
 * fit to the screen is not mistaken for the user's choice. The mini controller and mini window are
 * built on first need, and the controller has to exist before the window.
 */
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/mainwindowframeparts.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/fontcommandtarget.h"
#include "library/prompt.h"
#include "additions/widgets/windowgeometry.h"
#include "browser/librarycontroller.h"
#include "browser/librarylayout.h"
#include "browser/selectionorder.h"
#include "browser/widgets/batcheditsheet.h"
#include "browser/widgets/importreportsheet.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/sourcelistbadges.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "browser/widgets/toolbar.h"
#include "browser/widgets/gradient.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/searchfield.h"
#include "browser/minicontroller.h"
#include "browser/previewsettings.h"
#include "browser/previewtablemodel.h"
#include "browser/fileoperations.h"
#include "inspect/previewconfiguration.h"
#include "shell/widgets/exportsheet.h"
#include "inspect/widgets/informationpane.h"
#include "sets/containerexport.h"
#include "sets/fontset.h"
#include "sets/smartsetrefreshhold.h"
#include "browser/sourcescontroller.h"
#include "browser/sourceselectionanswers.h"
#include "library/fontimportreportinfo.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversession.h"
#include "shell/appcontroller.h"
#include "additions/windowplacement.h"
#include "additions/userdefaults.h"

#include <QToolButton>
#include <QAction>
#include <cmath>
#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QScreen>
#include <QShortcut>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>

using namespace MainWindowFrameParts;

namespace {

const QString kFullScreenKey = QStringLiteral("MainWindowIsInFullScreenMode");

// Holds "x y width height" separated by spaces. changeEvent uses it up on leaving full screen and
// then removes it.
const QString kFrameAfterFullScreenKey = QStringLiteral("MainWindowFrameWhenExitFromFullscreenMode");

} // namespace

// --- Full screen, mini window, reopening ---

void MainWindowFrame::setFullScreen(bool on)
{
    // Without this test, a call with false would reach showNormal() on a maximised window and take
    // it out of that state.
    if (on == isFullScreen())
        return;
    if (on)
        showFullScreen();
    else
        showNormal();
}

void MainWindowFrame::changeEvent(QEvent *event)
{
    // The modifier keys may have changed while another window had the focus, so they are queried
    // afresh on activation. On deactivation the highlight is dropped, as a key release may then go
    // to another window.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_listGlue->highlightSetsFlagChanged(QGuiApplication::queryKeyboardModifiers());
        else
            m_listGlue->resetHighlightedSets();
    }
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // The event carries the old state and the window the new one. Comparing both singles out a
        // real entry or exit, since minimising or maximising sends the same event type.
        const bool was = change->oldState() & Qt::WindowFullScreen;
        const bool now = windowState() & Qt::WindowFullScreen;
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        if (now && !was) {
            defaults.setBool(true, kFullScreenKey);
        } else if (was && !now) {
            defaults.setBool(false, kFullScreenKey);
            // The frame the start-up remembered when it opened the window in full screen.
            const QStringList frame = defaults.stringForKey(kFrameAfterFullScreenKey).split(QLatin1Char(' '));
            // "100 80 1200 700" passes and gives a 1200 by 700 rectangle at 100, 80. Fewer than
            // four fields fail the size test, and text that is not a number becomes 0, so a broken
            // width or height is rejected too.
            if (frame.size() >= 4 && frame[2].toInt() > 0 && frame[3].toInt() > 0) {
                const QRect rect(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
                // Placing waits for the event loop, so that it comes after the handling of this
                // state change. The rectangle is captured by value because the key is removed at
                // once below.
                QTimer::singleShot(0, this, [this, rect] { WindowGeometry::place(this, rect); });
            }
            defaults.removeObjectForKey(kFrameAfterFullScreenKey);
        }
    }
    QMainWindow::changeEvent(event);
}

// Creates the controller on the first call and returns the same one afterwards. The two window
// requests are wired here, once, so code that needs the swap must come through this method instead
// of reading m_mini directly.
MiniController *MainWindowFrame::miniController()
{
    if (!m_mini) {
        m_mini = new MiniController(m_sources, m_library, this);
        connect(m_mini, &MiniController::beep, this, [] { QApplication::beep(); });
        connect(m_mini, &MiniController::showMiniWindowRequested, this, [this] {
            if (!m_miniWindow)
                m_miniWindow = makeMiniWindow();
            // Hiding runs hideEvent, which saves the main window's frame before the mini window
            // takes over.
            hide();
            m_miniWindow->show();
            m_miniWindow->raise();
            m_miniWindow->activateWindow();
            validateAll();
        });
        connect(m_mini, &MiniController::showMainWindowRequested, this, [this] {
            if (m_miniWindow)
                m_miniWindow->hide();
            show();
            raise();
            activateWindow();
            validateAll();
        });
    }
    return m_mini;
}

// Reads m_mini directly, so miniController() must have run before.
MiniWindow *MainWindowFrame::makeMiniWindow()
{
    auto *window = new MiniWindow(m_mini, m_library);
    // Font View's choice selects the rows here, so that everything following them follows.
    window->setMainListSelection(this);
    // The activity badge over the mini window's list while the engine works.
    auto badge = std::make_shared<QPointer<QWidget>>();
    // Both lambdas share one guarded pointer. Deleting through it leaves at most one badge, and
    // the pointer clears itself if the badge has already gone with its parent, which makes the
    // delete a harmless delete of null.
    connect(m_mini, &MiniController::fontActionStarted, window, [window, badge](qint64 faces, int type) {
        delete badge->data();
        if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showStatusInFontList")))
            *badge = ListOperationsGlue::showBadgeOver(window->outlineView(), faces, type);
    });
    connect(m_mini, &MiniController::fontActionFinished, window, [badge] { delete badge->data(); });
    // The menu bar stays with this window: the mini window has the activation keys itself.
    for (const bool activate : {true, false}) {
        auto *key = new QShortcut(QKeySequence(activate ? QStringLiteral("Ctrl+Return") : QStringLiteral("Ctrl+Shift+Return")),
                                  window);
        key->setObjectName(activate ? QStringLiteral("activateKey") : QStringLiteral("deactivateKey"));
        // The target is chosen when the key is pressed: source items go to the mini controller,
        // otherwise the file operations act on the rows selected in the main list.
        connect(key, &QShortcut::activated, this, [this, activate] {
            if (m_mini->showsSourceItemsInOutlineView())
                activate ? m_mini->activateSelectedFonts() : m_mini->deactivateSelectedFonts();
            else if (activate)
                m_listGlue->fontOperations().activateSelected();
            else
                m_listGlue->fontOperations().deactivateSelected();
        });
    }
    return window;
}

bool MainWindowFrame::changeToMiniWindow()
{
    // An attached sheet is reported to the controller, which gives the answer. The windows
    // themselves are swapped in the showMiniWindowRequested handler.
    return miniController()->switchFromMainWindow(attachedSheet() != nullptr);
}

void MainWindowFrame::showWindowIfClosed()
{
    // Qt counts a minimised window as visible, so a minimised main window is left as it is.
    if (isVisible())
        return;
    // Another of our windows in front (About, preferences, splash...) is left alone.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window != m_miniWindow && window->isVisible() && window->isWindow()
            && !window->isMinimized() && window->windowType() != Qt::ToolTip
            && window->windowType() != Qt::Popup)
            return;
    bringForward();
}

void MainWindowFrame::bringForward()
{
    // A minimised mini window counts as in use, so it is brought back in preference to the main
    // window.
    const bool miniShown = m_miniWindow && (m_miniWindow->isVisible() || m_miniWindow->isMinimized());
    if (miniShown
        || UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("minitpxIsPreferedWindow"))) {
        // Called for its side effect: makeMiniWindow() below needs m_mini.
        miniController();
        if (!m_miniWindow)
            m_miniWindow = makeMiniWindow();
        m_miniWindow->showNormal();
        m_miniWindow->raise();
        m_miniWindow->activateWindow();
        return;
    }
    // show() would leave a minimised window minimised. For the other states show() is used,
    // because showNormal() would also undo maximising or full screen.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// --- The window's frame, kept across starts ---

namespace {
const QString kFrameKey = QStringLiteral("NSWindow Frame Typarium Main Window");
} // namespace

void MainWindowFrame::restoreWindowFrame()
{
    // The text is kept whole, not just its parsed numbers, so that saveWindowState can write it
    // back unchanged. Only the first four fields are read here.
    const QString text = UserDefaults::standardUserDefaults().stringForKey(kFrameKey);
    const QStringList saved = text.split(QLatin1Char(' '));
    if (saved.size() >= 4) {
        const QRect frame(saved[0].toInt(), saved[1].toInt(), saved[2].toInt(), saved[3].toInt());
        if (frame.width() > 0 && frame.height() > 0) {
            // The saved rectangle is the window's inside (geometry(), not its frame): set back
            // the same way, or the window moves down by its title bar at every start.
            WindowGeometry::place(this, WindowGeometry::shownFromSaved(frame));
            // A frame fitted to a smaller screen (or a larger scale) is not what the user
            // chose: unless the user moves or sizes the window, the saved one stays.
            m_restoredFrame = {text, geometry()};
            return;
        }
    }
    // First start: most of the screen, centred, never below the layout's minimum where the
    // screen has room for it.
    const QRect area = WindowGeometry::usableArea(this, QRect());
    // Rounded up, so a fractional minimum of 800.2 becomes 801 and the layout is not a pixel
    // short.
    const QSize minimum(int(std::ceil(minWindowWidth())), kFirstStartHeight);
    WindowGeometry::place(this, QRect(), WindowPlacement::firstStartSize(minimum, area, {}));
}

// If a saved width of 1600 was fitted to 1280 on a smaller screen and the window still has the
// geometry it was placed with, the old text with 1600 is written again. Once the geometry differs,
// the current one is saved.
void MainWindowFrame::saveWindowState()
{
    // A window never shown cannot have been moved or sized by the user either.
    if (m_restoredFrame && (!m_restoredFrame->shown || geometry() == m_restoredFrame->placed)) {
        UserDefaults::standardUserDefaults().setString(m_restoredFrame->saved, kFrameKey);
        return;
    }
    const QRect frame = WindowGeometry::savedFromShown(geometry());
    // The screen's available area follows the frame as fields five to eight. Both go through the
    // same conversion, so they stay in one coordinate system.
    const QRect screen = WindowGeometry::savedFromShown(
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    UserDefaults::standardUserDefaults().setString(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .arg(screen.x())
                                                       .arg(screen.y())
                                                       .arg(screen.width())
                                                       .arg(screen.height()),
                                                   kFrameKey);
}

void MainWindowFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The exchange clears the flag as it reads it, so later shows do not override a divider the
    // user has moved.
    if (std::exchange(m_paneSizePending, false)) {
        // Two fifths of the column go to the pane, room for a font's rows beside a source list
        // that keeps the larger part on a small screen too.
        if (QLayout *frameLayout = layout())
            frameLayout->activate();
        // The layout was activated just before so that this height is current. With a height of
        // 510 and a handle of 10, the column is 500: the pane gets 200 and the source list 300.
        // The list takes the remainder, so rounding loses no pixel.
        const int column = m_sourcesSplit->height() - m_sourcesSplit->handleWidth();
        if (column > 0) {
            m_infoPaneHeight = column * 2 / 5;
            m_sourcesSplit->setSizes({column - m_infoPaneHeight, m_infoPaneHeight});
        }
    }
    // Showing may adjust the geometry, so the reference for "not moved by the user" is taken again
    // here. It happens on the first show alone; repeating it would make a user's own move look
    // like the program's placement.
    if (m_restoredFrame && !m_restoredFrame->shown) {
        m_restoredFrame->placed = geometry();
        m_restoredFrame->shown = true;
    }
}

void MainWindowFrame::hideEvent(QHideEvent *event)
{
    // A hide event can also come from minimising, which is no reason to save the frame.
    if (!isMinimized())
        saveWindowState();
    QMainWindow::hideEvent(event);
}

// --- Windows in front with faces of their own ---

void MainWindowFrame::addFrontCommandTarget(FontCommandTarget *target, QObject *owner)
{
    if (target && owner)
        m_frontTargets.append({target, owner});
}

FontCommandTarget *MainWindowFrame::frontCommandTarget() const
{
    // The owner is tested before the target is called, and the order matters because the target is
    // a plain pointer. The first registered match wins.
    for (const FrontTarget &front : m_frontTargets)
        if (front.owner && front.target->hasKeyWindow())
            return front.target;
    return nullptr;
}

// True means that the front target was called, not that it changed anything. False covers both no
// target in front and an action not listed here, leaving the action to the caller. Names must
// match exactly, colon included.
bool MainWindowFrame::runOnFrontTarget(const QString &action)
{
    FontCommandTarget *front = frontCommandTarget();
    if (!front)
        return false;
    if (action == QLatin1String("activateSelection:"))
        front->activateSelectedFonts();
    else if (action == QLatin1String("deactivateSelection:"))
        front->deactivateSelectedFonts();
    else if (action == QLatin1String("fontGetInfo:"))
        front->showInfoWindow();
    else if (action == QLatin1String("revealInFinder:"))
        front->revealInFinder();
    else if (action == QLatin1String("addToTemporarySet:"))
        front->addToTemporarySet();
    else
        return false;
    return true;
}
