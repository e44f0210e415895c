#include "shell/widgets/storeview.h"

#include "browser/sourcescontroller.h"
#include "browser/minicontroller.h"
#include "browser/widgets/fontrowcell.h"
#include "server/connection/vlservercontroller.h"
#include "shell/appcontroller.h"
#include "shell/menucommands.h"
#include "shell/widgets/mainwindowframe.h"
#include "store/storecartcontroller.h"
#include "store/storecontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/storefavoritescontroller.h"
#include "store/storeresultmodel.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storewindow.h"

#include <QItemSelectionModel>
#include <QTreeView>

void installStoreView(MainWindowFrame &window, SourcesController &sources)
{
    StoreController &controller = StoreController::sharedController();
    // The store's area shows the shopping cart and the order history while their items are
    // selected, the store window otherwise.
    window.setContentProvider(MainContentViewKind::Store, [&window, &sources]() -> QWidget * {
        if (sources.cartSelected())
            return StoreCommands::makeCartWindow(&window);
        if (sources.orderHistorySelected())
            return StoreCommands::makeOrderHistoryWindow(&window);
        const bool made = StoreCommands::storeWindow() != nullptr;
        StoreWindow *store = StoreCommands::makeStoreWindow();
        if (!made)
            QObject::connect(store, &StoreWindow::showCartRequested, &window, [&window] {
                if (QAction *show = window.actionNamed(QStringLiteral("storeCartShow:")))
                    show->trigger();
            });
        return store;
    });
    // The store item keeps what the store showed while another item is selected, and shows it
    // again when it is chosen, unless the store itself chose it to show something new.
    struct Kept
    {
        bool storeWasSelected = false;
        bool storeChoosing = false;
        // The store item the source list showed last (-1: none).
        int lastItem = -1;
        StoreInterfaceState state;
    };
    auto kept = std::make_shared<Kept>();
    QObject::connect(&sources, &SourcesController::selectionChanged, &controller, [kept, &sources, &controller] {
        const bool store = sources.storeSelected();
        controller.setStoreItemSelected(store);
        if (kept->storeWasSelected && !store)
            kept->state = controller.interfaceState();
        else if (!kept->storeWasSelected && store && !kept->storeChoosing && kept->state.valid)
            controller.setInterfaceState(kept->state);
        kept->storeWasSelected = store;
        // Each store item asks the store first whether it answers, then loads.
        using Item = StoreController::SourceItem;
        int item = -1;
        if (store)
            item = int(Item::Store);
        else if (sources.cartSelected())
            item = int(Item::Cart);
        else if (sources.orderHistorySelected())
            item = int(Item::OrderHistory);
        else if (sources.favoritesSelected())
            item = int(Item::Favourites);
        const int previous = std::exchange(kept->lastItem, item);
        if (item >= 0 && item != previous)
            controller.sourceItemSelected(Item(item), kept->storeChoosing);
    });
    // The store did not answer a store item: the store item is shown, and nothing loads.
    QObject::connect(&controller, &StoreController::storeItemWantedAfterFailure, &window, [kept, &sources] {
        kept->storeChoosing = true;
        sources.selectStoreItem();
        kept->storeChoosing = false;
    });
    // Searches started elsewhere (a link, a document's missing font) show the store.
    QObject::connect(&controller, &StoreController::storeItemWanted, &window, [&window, &sources, kept] {
        if (!sources.storeSelected()) {
            kept->storeChoosing = true;
            sources.setShowStoreItem(true);
            sources.selectStoreItem();
            kept->storeChoosing = false;
        }
        window.show();
        window.raise();
        window.activateWindow();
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
    // The cart and the order history are source items: showing them selects them.
    window.setHandler(QStringLiteral("storeCartShow:"), [&sources] {
        sources.setShowStoreItem(true);
        sources.selectCart();
    });
    window.setHandler(QStringLiteral("storeOrderHistoryShow:"), [&sources] {
        sources.setShowStoreItem(true);
        sources.selectOrderHistory();
    });
    StoreCartController &cart = StoreCartController::sharedController();
    // A payment that ends in the order history shows it.
    QObject::connect(&cart, &StoreCartController::showOrderHistory, &window, [&sources] {
        sources.setShowStoreItem(true);
        sources.selectOrderHistory();
    });
    QObject::connect(&cart, &StoreCartController::signInCancelled, &window, [&sources] { sources.selectStoreItem(); });
    QObject::connect(&StoreOrderHistoryController::sharedController(), &StoreOrderHistoryController::signInCancelled,
                     &window, [&sources] { sources.selectStoreItem(); });
    window.setHandler(QStringLiteral("storeFavoritesShow:"), [&sources] {
        sources.setShowStoreItem(true);
        sources.setShowStoreFavoritesItem(true);
        sources.selectFavorites();
    });
    const auto chosenRows = [](const std::function<void(const StoreResultModel &, const QModelIndexList &)> &act) {
        StoreWindow *store = StoreCommands::storeWindow();
        if (!store)
            return;
        QTreeView *list = store->shownList();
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
    window.setHandler(QStringLiteral("storeCartAddSelection:"), [&controller] { controller.addSelectionToCart(); });
    window.setHandler(QStringLiteral("storeCartRemoveSelection:"), [] {
        if (StoreCartWindow *cart = StoreCommands::cartWindow(); cart && cart->isVisible())
            cart->removeButton()->click();
    });
    window.setHandler(QStringLiteral("storeOrderHistoryDownloadSelection:"), [] {
        if (StoreOrderHistoryWindow *orders = StoreCommands::orderHistoryWindow(); orders && orders->isVisible())
            orders->downloadSelection();
    });
    setStoreSelectionAnswer([&controller](int tag) {
        if (tag == 6063) {
            StoreCartWindow *cart = StoreCommands::cartWindow();
            return cart && cart->isVisible() && cart->removeButton()->isEnabled();
        }
        if (tag == 6072) {
            StoreOrderHistoryWindow *orders = StoreCommands::orderHistoryWindow();
            return orders && orders->isVisible() && orders->downloadButton()->isEnabled();
        }
        StoreWindow *store = StoreCommands::storeWindow();
        return store && store->isVisible() && controller.selectionActionsEnabled();
    });
    QObject::connect(&controller, &StoreController::previewChanged, &window, [&window] { window.validateAll(); });
    StoreFontInfoWindow::install(&window);
    // The store link of a library row shows while no font server hides the store and the mini
    // window is closed (both known in memory: the rows ask while they paint).
    ExtendedCell::setStoreAvailability([] {
        const MiniController *mini = MiniController::sharedController();
        return ServerListener::sharedController()._showFontStore() && !(mini && mini->isVisibleOrMiniaturized());
    });
    window.setHandler(QStringLiteral("storeGoSearch:"), [&controller] { controller.goSearch(); });
    window.setHandler(QStringLiteral("storeGoBrowse:"), [&controller] { controller.goBrowse(); });
    window.setHandler(QStringLiteral("storeGoHome:"), [&controller] { controller.goHome(); });
    window.validateAll();
}
