/*
 * Builds the "Debug" menu for the menu bar and the window that shows the last store request and
 * reply. installDebugMenu ties the two to a CoreController: the items read their marks from it
 * once, when the menu is built, and hand each click back to it. The window is the context object
 * of the menu's connections, so they end when it is destroyed. In developer mode the store log is
 * routed into the window as well, and at quit the controller is told whether the window was
 * showing.
 */
#include "shell/widgets/debugmenu.h"

#include "additions/localization.h"
#include "additions/corecontroller.h"
#include "additions/storelog.h"
#include "additions/userdefaults.h"
#include "additions/widgets/windowgeometry.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr const char *kTagProperty = "tag";
// The value is "x y width height" in plain numbers, written by hideEvent and read by the
// constructor.
const QString kFrameKey = QStringLiteral("NSWindow Frame Typarium Debug Window");

enum Tags { DebugMenu = 900, ServerLogging = 913, ShowDebugWindow = 914, FakeCrash = 9014 };

QAction *addTagged(QMenu *menu, const QString &title, int tag)
{
    QAction *action = menu->addAction(title);
    action->setProperty(kTagProperty, tag);
    return action;
}

// Takes the item's look from the stored state: 2 is checked, 1 is unchecked with "Partly On" in
// the text, and anything else is unchecked with the plain text.
void showServerLoggingState(QAction *item)
{
    const int state = CoreController::serverLoggingState();
    item->setChecked(state == 2);
    item->setText(state == 1 ? localizedString("Log Server Messages (Partly On)")
                             : localizedString("Log Server Messages"));
}

} // namespace

DebugWindow::DebugWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(localizedString("Debug"));
    setObjectName(QStringLiteral("debugWindow"));
    auto *layout = new QVBoxLayout(this);
    // Both views get the stretch factor 1, so they share the height that the captions leave.
    const auto addView = [this, layout](const QString &caption) {
        layout->addWidget(new QLabel(caption, this));
        auto *view = new QPlainTextEdit(this);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(view, 1);
        return view;
    };
    m_request = addView(localizedString("Last store request:"));
    m_response = addView(localizedString("Last store reply:"));
    const QStringList saved = UserDefaults::standardUserDefaults().stringForKey(kFrameKey).split(u' ');
    // A missing value splits into one empty part and fails the count; text that is not a number
    // reads as 0 and fails the size test. "-20 40 560 420" passes, as a position may be negative.
    if (saved.size() == 4 && saved[2].toInt() > 0 && saved[3].toInt() > 0)
        WindowGeometry::place(this, QRect(saved[0].toInt(), saved[1].toInt(), saved[2].toInt(), saved[3].toInt()));
    else
        WindowGeometry::place(this, QRect(), QSize(560, 420));
}

void DebugWindow::setRequestText(const QString &text) { m_request->setPlainText(text); }
void DebugWindow::setResponseText(const QString &text) { m_response->setPlainText(text); }

// Runs when the window is closed as well as when it is hidden, so the frame is stored without a
// close handler.
void DebugWindow::hideEvent(QHideEvent *event)
{
    const QRect frame = geometry();
    UserDefaults::standardUserDefaults().setString(
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()), kFrameKey);
    QWidget::hideEvent(event);
}

// The lambdas below hold `core` by reference, so it has to outlive the returned window or at least
// the last use of the menu.
DebugWindow *installDebugMenu(QMenuBar *bar, CoreController &core, QWidget *parent)
{
    if (!core.hasDebugMenu())
        return nullptr;
    // Comes before the items are made, since their check marks are read from the controller as
    // they are added.
    core.loadMenuState();
    auto *window = new DebugWindow(parent);
    auto *menu = new QMenu(localizedString("Debug"), bar);
    menu->menuAction()->setProperty(kTagProperty, int(DebugMenu));

    // The store stage: development only in developer mode.
    QMenu *stages = menu->addMenu(localizedString("Store System"));
    // A QActionGroup is exclusive by default, so checking one stage unchecks the others.
    auto *stageGroup = new QActionGroup(stages);
    const struct
    {
        CoreController::Stage stage;
        const char *title;
    } stageItems[] = {{CoreController::Live, "Live"}, {CoreController::Test, "Test"},
                      {CoreController::Development, "Development"}};
    for (const auto &item : stageItems) {
        // When development is the marked stage but developer mode is off, the item is missing and
        // no stage shows a mark.
        if (item.stage == CoreController::Development && !core.devMode())
            continue;
        QAction *action = addTagged(stages, localizedString(item.title), item.stage);
        action->setCheckable(true);
        action->setChecked(core.markedStage() == item.stage);
        stageGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, window, [&core, stage = item.stage] { core.toggleStoreSystem(stage); });
    }

    QMenu *options = menu->addMenu(localizedString("Developer Options"));
    const struct
    {
        CoreController::DeveloperOption option;
        const char *title;
    } optionItems[] = {{CoreController::LogImageLoading, "Log Store Image Loading"},
                       {CoreController::DisableStoreCache, "Disable Store Cache"}};
    for (const auto &item : optionItems) {
        QAction *action = addTagged(options, localizedString(item.title), item.option);
        action->setCheckable(true);
        action->setChecked(core.isOptionMarked(item.option));
        // Qt has already flipped the item's own check mark when this runs; the controller is only
        // told which option was clicked.
        QObject::connect(action, &QAction::triggered, window, [&core, option = item.option] { core.toggleState(option); });
    }

    QAction *logging = addTagged(menu, localizedString("Log Server Messages"), ServerLogging);
    logging->setCheckable(true);
    showServerLoggingState(logging);
    QObject::connect(logging, &QAction::triggered, window, [logging] {
        CoreController::toggleServerLogging();
        // Qt flips a checkable item on every click, but this state has three values, so the mark
        // is set again from the stored one. At state 1 it goes back to unchecked.
        showServerLoggingState(logging);
    });

    QAction *showWindow = addTagged(menu, localizedString("Show Debug Window"), ShowDebugWindow);
    QObject::connect(showWindow, &QAction::triggered, window, [window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
    menu->addSeparator();
    QAction *fakeBug = addTagged(menu, localizedString("Raise Test Exception"), CoreController::kDeveloperOnlyTag);
    fakeBug->setEnabled(core.validateMenuItem(CoreController::kDeveloperOnlyTag));
    // Thrown from the menu's event: it reaches the error-report question like any other.
    QObject::connect(fakeBug, &QAction::triggered, window, [] { throw TestException(); });
    addTagged(menu, localizedString("Fake Crash"), FakeCrash); // does nothing, as asked

    // Directly after the menu tagged 300.
    const QList<QAction *> menus = bar->actions();
    QAction *before = nullptr;
    for (int i = 0; i < menus.size(); ++i) {
        if (menus[i]->property(kTagProperty).toInt() == 300) {
            // When the menu tagged 300 is the last one, value() gives null, and insertMenu with
            // null appends at the end. The same happens when no menu has that tag; a menu without
            // the property reads as 0.
            before = menus.value(i + 1);
            break;
        }
    }
    bar->insertMenu(before, menu);

    // The store log reaches the window only in developer mode.
    if (core.devMode()) {
        // The sink stays registered after this function returns and may be called when the window
        // is gone, so it holds a guarded pointer.
        QPointer<DebugWindow> target(window);
        StoreLog::setSink([target](const QString &text, bool isResponse) {
            if (!target)
                return;
            if (isResponse)
                target->setResponseText(text);
            else
                target->setRequestText(text);
        });
    }
    if (core.debugWindowWasVisible())
        window->show();
    // Visibility is read when the application quits, not now, so it is the last state that reaches
    // the controller.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window,
                     [&core, window] { core.applicationWillTerminate(window->isVisible()); });
    return window;
}
