#include "shell/widgets/storeview.h"

#include "browser/sourcescontroller.h"
#include "shell/appcontroller.h"
#include "shell/menucommands.h"
#include "shell/widgets/mainwindowframe.h"
#include "store/storecontroller.h"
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
    window.setContentProvider(MainContentViewKind::Store, []() -> QWidget * { return StoreCommands::makeStoreWindow(); });
    // Searches started elsewhere (a link, a document's missing font) show the store.
    QObject::connect(&controller, &StoreController::storeItemWanted, &window, [&window, &sources] {
        if (!sources.storeSelected()) {
            sources.setShowStoreItem(true);
            sources.selectStoreItem();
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
    setStoreSelectionAnswer([&controller] {
        StoreWindow *store = StoreCommands::storeWindow();
        return store && store->isVisible() && !controller.requestRunning()
               && store->shownList()->selectionModel()->hasSelection();
    });
    QObject::connect(&controller, &StoreController::previewChanged, &window, [&window] { window.validateAll(); });
    StoreFontInfoWindow::install(&window);
    window.setHandler(QStringLiteral("storeGoSearch:"), [&controller] { controller.goSearch(); });
    window.setHandler(QStringLiteral("storeGoBrowse:"), [&controller] { controller.goBrowse(); });
    window.setHandler(QStringLiteral("storeGoHome:"), [&controller] { controller.goHome(); });
    window.validateAll();
}
