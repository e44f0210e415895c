#include "shell/widgets/storeview.h"

#include "browser/sourcescontroller.h"
#include "browser/minicontroller.h"
#include "browser/previewimages.h"
#include "browser/widgets/fontrowcell.h"
#include "server/connection/vlservercontroller.h"
#include "shell/appcontroller.h"
#include "shell/menucommands.h"
#include "shell/preferencesstore.h"
#include "shell/widgets/mainwindowframe.h"
#include "store/storecartcontroller.h"
#include "store/storecontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/storefavoritescontroller.h"
#include "store/storeresultmodel.h"
#include "store/storesession.h"
#include "store/widgets/storearea.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storepreviewtile.h"
#include "store/widgets/storewindow.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

void installStoreView(MainWindowFrame &window, SourcesController &sources)
{
    StoreController &controller = StoreController::sharedController();
    // The store's area shows the shopping cart and the order history while their items are
    // selected, the store window otherwise.
    auto area = std::make_shared<QPointer<StoreArea>>();
    const auto showPage = [area, &sources] {
        if (!*area)
            return;
        (*area)->showPage(sources.cartSelected()           ? StoreArea::Page::Cart
                          : sources.orderHistorySelected() ? StoreArea::Page::OrderHistory
                                                           : StoreArea::Page::Store);
    };
    window.setContentProvider(MainContentViewKind::Store, [&window, &sources, area, showPage]() -> QWidget * {
        if (!*area) {
            *area = new StoreArea(&window);
            QObject::connect(StoreCommands::makeStoreWindow(), &StoreWindow::showCartRequested, &window, [&window] {
                if (QAction *show = window.actionNamed(QStringLiteral("storeCartShow:")))
                    show->trigger();
            });
            // Signed out while the customer's own items show: the store's item is shown.
            (*area)->accountBar()->setSignedOut([&sources] {
                if (sources.validStoreSubSelection())
                    sources.selectStoreItem();
            });
        }
        showPage();
        return *area;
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
        controller.setShownItem(item >= 0 ? Item(item) : Item::None);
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
    window.setHandler(QStringLiteral("storeFavoritesAddSelection:"), [chosenRows, &favorites, &sources] {
        // From the cart its selected fonts; they stay in the cart.
        if (sources.cartSelected()) {
            if (StoreCartWindow *cart = StoreCommands::cartWindow(); cart && cart->isVisible())
                favorites.addToFavorites(cart->selectedNumbers());
            return;
        }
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
    setStoreSelectionAnswer([&controller, &sources](int tag) {
        if (tag == 6052 && sources.cartSelected()) {
            StoreCartWindow *cart = StoreCommands::cartWindow();
            return cart && cart->isVisible() && !cart->selectedNumbers().isEmpty();
        }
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
    // A preview tile's picture becomes a file the way the library's previews do.
    StorePreviewTile::setImageFiles(
        {[](const QImage &card, const QString &folder, const QString &name, int format, QString *error) {
             return PreviewImages::writeImage(card, folder, name, format, error);
         },
         [](const QImage &card, const QString &name, int format, QString *error) {
             const PreviewImages::DragExport staged = PreviewImages::exportImageForDrag(card, name, format);
             if (staged.files.isEmpty() && error)
                 *error = staged.error;
             return staged.files.value(0);
         }});
    // The preferences' "Forgot Password..." asks the store.
    StoreAccountSettings::setNewPasswordRequest(
        [](const QString &email) { StoreSession::sharedSession().requestNewPasswordFor(email); });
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
