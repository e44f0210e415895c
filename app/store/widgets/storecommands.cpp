#include "store/widgets/storecommands.h"

#include "additions/widgets/commandwindow.h"
#include "browser/sourcescontroller.h"
#include "shell/appcontroller.h"
#include "shell/menucommands.h"
#include "shell/widgets/mainwindowframe.h"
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

void showOrderHistory(CommandWindow &window)
{
    StoreOrderHistoryController &orders = StoreOrderHistoryController::sharedController();
    if (!s_orders)
        s_orders = new StoreOrderHistoryWindow(orders, window.windowWidget());
    bringForward(s_orders);
    orders.loadOrderHistory();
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
    // Favourites: the list shows in the result list while the Favorites item is selected.
    StoreFavoritesController &favorites = StoreFavoritesController::sharedController();
    favorites.setFavoritesShown([&sources] { return sources.favoritesSelected(); });
    QObject::connect(&sources, &SourcesController::selectionChanged, &favorites, [&sources, &favorites] {
        if (sources.favoritesSelected())
            favorites.loadFavorites();
    });
    QObject::connect(&favorites, &StoreFavoritesController::progressText, &controller,
                     [&controller](const QString &text) {
                         emit controller.statusMessage(text);
                         emit controller.busyChanged(!text.isEmpty());
                     });
    QObject::connect(&favorites, &StoreFavoritesController::signInCancelled, &window,
                     [&sources] { sources.selectStoreItem(); });
    QObject::connect(&favorites, &StoreFavoritesController::favoritesLoaded, &window,
                     [&window] { window.validateAll(); });
    QObject::connect(&favorites, &StoreFavoritesController::operationFinished, &window,
                     [&window] { window.validateAll(); });
    window.setHandler(QStringLiteral("storeFavoritesShow:"), [&sources] {
        sources.setShowStoreItem(true);
        sources.setShowStoreFavoritesItem(true);
        sources.selectFavorites();
    });
    const auto chosenRows = [](const std::function<void(const StoreResultModel &, const QModelIndexList &)> &act) {
        if (!s_store)
            return;
        QTreeView *list = s_store->shownList();
        act(*static_cast<const StoreResultModel *>(list->model()), list->selectionModel()->selectedRows());
    };
    window.setHandler(QStringLiteral("storeFavoritesAddSelection:"), [chosenRows, &favorites] {
        chosenRows([&favorites](const StoreResultModel &model, const QModelIndexList &rows) {
            favorites.addToFavorites(model, rows);
        });
    });
    window.setHandler(QStringLiteral("storeFavoritesRemoveSelection:"), [chosenRows, &favorites] {
        chosenRows([&favorites](const StoreResultModel &model, const QModelIndexList &rows) {
            favorites.removeFromFavorites(model, rows);
        });
    });
    setStoreSelectionAnswer([&controller] {
        return s_store && s_store->isVisible() && !controller.requestRunning()
               && s_store->shownList()->selectionModel()->hasSelection();
    });
    QObject::connect(&controller, &StoreController::previewChanged, &window, [&window] { window.validateAll(); });
    StoreFontInfoWindow::install(&window);
    window.setHandler(QStringLiteral("storeGoSearch:"), [&controller] { controller.goSearch(); });
    window.setHandler(QStringLiteral("storeGoBrowse:"), [&controller] { controller.goBrowse(); });
    window.setHandler(QStringLiteral("storeGoHome:"), [&controller] { controller.goHome(); });
    window.validateAll();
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
    const QPointer<QWidget> alive(window.windowWidget());
    signIn.setSheetPresenter([&window, &signIn, alive] {
        // Another sheet on the main window: nothing is shown.
        if (!alive || window.attachedSheet())
            return false;
        auto *sheet = new StoreSignInSheet(signIn, window.windowWidget());
        StoreAccountAssistantWindow::addSignUpLink(sheet);
        return window.beginSheet(sheet);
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

    window.setHandler(QStringLiteral("storeOrderHistoryShow:"), [&window] { showOrderHistory(window); });

    StoreCartController &cart = StoreCartController::sharedController();
    window.setHandler(QStringLiteral("storeCartShow:"), [&window] {
        StoreCartController &cart = StoreCartController::sharedController();
        if (!s_cart)
            s_cart = new StoreCartWindow(cart, window.windowWidget());
        bringForward(s_cart);
        cart.loadCart();
    });
    window.setHandler(QStringLiteral("storeCartCheckOut:"), [] {
        if (s_cart && s_cart->isVisible())
            StoreCartController::sharedController().checkOut();
    });
    // A payment that ends in the order history opens it.
    QObject::connect(&cart, &StoreCartController::showOrderHistory, window.windowWidget(), [&window] {
        showOrderHistory(window);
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
