/*
 * Keeps one instance of each store window and connects the store's commands to a CommandWindow.
 * The make functions create a window on first use and return the same one later, while the plain
 * getters give null until it exists. install ties the shared sign-in and downloads controllers to
 * the window's sheets and handlers, which use the same window pointers.
 */
#include "store/widgets/storecommands.h"

#include "additions/widgets/commandwindow.h"
#include "store/storecartcontroller.h"
#include "store/storecontroller.h"
#include "store/storedownloadscontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storefontinfo.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storewindow.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

namespace StoreCommands {

namespace {

// A QPointer turns null when its window is destroyed, for example along with its parent, so the
// next request builds a new one instead of returning a dangling pointer.
QPointer<StoreOrderHistoryWindow> s_orders;
QPointer<StoreDownloadsWindow> s_downloads;
QPointer<StoreWindow> s_store;
QPointer<StoreCartWindow> s_cart;

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

StoreDownloadsWindow *downloads(CommandWindow &window)
{
    if (!s_downloads)
        s_downloads = new StoreDownloadsWindow(StoreDownloadsController::sharedController(), window.windowWidget());
    return s_downloads;
}

} // namespace

StoreOrderHistoryWindow *makeOrderHistoryWindow(QWidget *parent)
{
    // parent matters only to the call that creates the window; later callers get the existing one
    // under its first parent.
    if (!s_orders)
        s_orders = new StoreOrderHistoryWindow(StoreOrderHistoryController::sharedController(), parent);
    return s_orders;
}

StoreCartWindow *makeCartWindow(QWidget *parent)
{
    if (!s_cart)
        s_cart = new StoreCartWindow(StoreCartController::sharedController(), parent);
    return s_cart;
}

StoreOrderHistoryWindow *orderHistoryWindow()
{
    return s_orders;
}

StoreWindow *storeWindow()
{
    return s_store;
}

void searchForPostScriptName(const QString &name)
{
    if (!name.isEmpty())
        StoreController::sharedController().startSearchForFontWithPostScriptName(name);
}

StoreWindow *makeStoreWindow()
{
    // Created without a parent, so it is not destroyed along with another widget as a child would
    // be.
    if (!s_store)
        s_store = new StoreWindow(StoreController::sharedController());
    return s_store;
}


StoreDownloadsWindow *downloadsWindow()
{
    return s_downloads;
}

StoreCartWindow *cartWindow()
{
    return s_cart;
}

void install(CommandWindow &window)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    // The presenter stays with the shared controller and may outlive the window's widget. alive is
    // therefore tested first, before window is touched.
    const QPointer<QWidget> alive(window.windowWidget());
    signIn.setSheetPresenter([&window, &signIn, alive] {
        // Another sheet on the main window: nothing is shown.
        if (!alive || window.attachedSheet())
            return false;
        auto *sheet = new StoreSignInSheet(signIn, window.windowWidget());
        StoreAccountAssistantWindow::addSignUpLink(sheet);
        return window.beginSheet(sheet);
    });
    // The widget is the context object: Qt drops the connection when it is destroyed, and the
    // lambda no longer runs.
    QObject::connect(&signIn, &StoreSignInController::signedInNotice, window.windowWidget(),
                     [&window] { window.validateAll(); });
    QObject::connect(&signIn, &StoreSignInController::signedOutNotice, window.windowWidget(),
                     [&window] { window.validateAll(); });
    window.setHandler(QStringLiteral("storeSignInOrOut:"), [&signIn] {
        if (signIn.signedIn())
            signIn.signOff();
        else
            signIn.signIn();
    });

    // Without a visible cart window the command does nothing, so checkout does not start from a
    // cart that is not on screen.
    window.setHandler(QStringLiteral("storeCartCheckOut:"), [] {
        if (s_cart && s_cart->isVisible())
            StoreCartController::sharedController().checkOut();
    });

    StoreDownloadsController &controller = StoreDownloadsController::sharedController();
    // A request from the controller leaves a visible window as it is, without raising it; the
    // toggle command below closes it instead.
    QObject::connect(&controller, &StoreDownloadsController::showWindowRequested, window.windowWidget(),
                     [&window] {
                         StoreDownloadsWindow *shown = downloads(window);
                         if (!shown->isVisible())
                             bringForward(shown);
                     });
    window.setHandler(QStringLiteral("toggleStoreDownloads:"), [&window] {
        StoreDownloadsWindow *shown = downloads(window);
        if (shown->isVisible())
            shown->close();
        else
            bringForward(shown);
    });
    window.validateAll();
}

} // namespace StoreCommands
