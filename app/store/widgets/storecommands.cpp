#include "store/widgets/storecommands.h"

#include "additions/widgets/commandwindow.h"
#include "browser/sourcescontroller.h"
#include "shell/appcontroller.h"
#include "shell/widgets/mainwindowframe.h"
#include "store/storecontroller.h"
#include "store/storedownloadscontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storewindow.h"

#include <QPointer>
#include <QWidget>

namespace StoreCommands {

namespace {

QPointer<StoreOrderHistoryWindow> s_orders;
QPointer<StoreDownloadsWindow> s_downloads;
QPointer<StoreWindow> s_store;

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

void installStoreView(MainWindowFrame &window, SourcesController &sources)
{
    StoreController &controller = StoreController::sharedController();
    window.setContentProvider(MainContentViewKind::Store, [&controller]() -> QWidget * {
        if (!s_store)
            s_store = new StoreWindow(controller);
        return s_store;
    });
    // Searches started elsewhere (a link, a document's missing font) show the store.
    QObject::connect(&controller, &StoreController::storeItemWanted, &window, [&window, &sources] {
        if (!sources.storeSelected()) {
            sources.setShowStoreItem(true);
            sources.selectStoreItem();
        }
        bringForward(&window);
    });
    QObject::connect(&AppController::sharedController(), &AppController::storeURLRequested, &controller,
                     &StoreController::handleRequestedURL);
    window.setHandler(QStringLiteral("storeShow:"), [&sources] {
        // Asking for the store brings its items into the source list.
        sources.setShowStoreItem(true);
        sources.selectStoreItem();
    });
    window.setHandler(QStringLiteral("storeGoSearch:"), [&controller] { controller.goSearch(); });
    window.setHandler(QStringLiteral("storeGoBrowse:"), [&controller] { controller.goBrowse(); });
    window.setHandler(QStringLiteral("storeGoHome:"), [&controller] { controller.goHome(); });
    window.validateAll();
}

StoreDownloadsWindow *downloadsWindow()
{
    return s_downloads;
}

void install(CommandWindow &window)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    const QPointer<QWidget> alive(window.windowWidget());
    signIn.setSheetPresenter([&window, &signIn, alive] {
        // Another sheet on the main window: nothing is shown.
        if (!alive || window.attachedSheet())
            return false;
        return window.beginSheet(new StoreSignInSheet(signIn, window.windowWidget()));
    });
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

    window.setHandler(QStringLiteral("storeOrderHistoryShow:"), [&window] {
        StoreOrderHistoryController &orders = StoreOrderHistoryController::sharedController();
        if (!s_orders)
            s_orders = new StoreOrderHistoryWindow(orders, window.windowWidget());
        bringForward(s_orders);
        orders.loadOrderHistory();
    });

    StoreDownloadsController &controller = StoreDownloadsController::sharedController();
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
