// The store's roads as the source list, the library list and the preview tiles lead to them:
// each store item asks the store first, the cart and the order history show in the store's
// area, an unpaid order is paid again and the purchase downloaded into the library, a font
// row's link searches the store, and a tile goes to the cart, the favourites and the disk.
#include "../activation/scriptedprompt.h"
#include "../peers/loopbacksocket.h"
#include "../peers/store/carthandlers.h"
#include "../peers/store/favouritehandlers.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"
#include "menuwalk.h"

#include "accessiblenames.h"
#include "additions/widgets/windowgeometry.h"

#include "activation/fontcontroller.h"
#include "additions/keychainstores.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/outlineviews.h"
#include "sets/fontset.h"
#include "shell/preferencescontroller.h"
#include "shell/widgets/preferenceswindow.h"
#include "store/storecartcontroller.h"
#include "store/storecontroller.h"
#include "store/storeresultmodel.h"
#include "store/storedownloadscontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"
#include "store/widgets/storearea.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storepreviewtile.h"
#include "store/widgets/storewebpages.h"
#include "store/widgets/storewindow.h"

#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

namespace storeroads_test {

namespace {

using namespace StorePaths;

// The index of the first request that matches, -1 for none.
qsizetype firstRequest(const StoreService &service, const std::function<bool(const StoreService::Request &)> &match,
                       qsizetype from = 0)
{
    const QList<StoreService::Request> &requests = service.requests();
    for (qsizetype i = from; i < requests.size(); ++i)
        if (match(requests[i]))
            return i;
    return -1;
}

auto code(int wanted)
{
    return [wanted](const StoreService::Request &r) { return r.method == "POST" && r.code() == wanted; };
}

auto get(const QByteArray &path)
{
    return [path](const StoreService::Request &r) { return r.method == "GET" && r.path.startsWith(path); };
}

} // namespace

// Store items of the source list: the store is asked first; a store that does not answer is
// reported and nothing loads; once it answers, the store's start page shows after a silent
// sign-in, and the Shopping Cart item shows the cart in the store's area.
TEST(StoreRoads, EachStoreItemAsksTheStoreFirstThenShowsWhatItHolds)
{
    StoreService service;
    StoreResources resources(service.url());
    RememberedCustomer customer;
    const QUrl home(service.url() + QStringLiteral("home.html"));
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
    service.setPathAnswer("/typarium/home.html",
                          {"<html><body><h1>Store</h1></body></html>", 200, {{"Content-Type", "text/html"}}});
    CartStore store(service, [&service](const StoreService::Request &request) {
        if (request.code() == 2)
            service.setReply(2, signedInReply());
    });
    store.addToCatalogue({"4711", "Sans Regular", "10.50"});
    store.putInCart("4711");
    service.setFailure(0, StoreService::Failure::BadGateway);

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        QTreeView *sources = main.sourceView();
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Store Unavailable")); }));
        QTest::qWait(200);
        EXPECT_EQ(service.requests().value(0).code(), 0);
        EXPECT_EQ(firstRequest(service, get("/typarium/website")), -1);
        EXPECT_EQ(firstRequest(service, code(2)), -1);

        // The store answers again: choosing its item asks first, then signs in and shows home.
        service.setFailure(0, StoreService::Failure::None);
        clickRow(sources, rowShowing(sources, QStringLiteral("Fonts")));
        const qsizetype before = service.requests().size();
        clickRow(sources, rowShowing(sources, QStringLiteral("Font Store")));
        StoreWindow *window = nullptr;
        ASSERT_TRUE(waitFor([&] {
            window = StoreCommands::storeWindow();
            StoreWebPageView *page = window ? window->webPageView(StoreController::MainWebView) : nullptr;
            return page && page->isVisible() && page->url() == home;
        }));
        const qsizetype probe = firstRequest(service, code(0), before);
        const qsizetype signIn = firstRequest(service, code(2), before);
        const qsizetype website = firstRequest(service, get("/typarium/website"), before);
        ASSERT_GE(probe, 0);
        EXPECT_LT(probe, signIn);
        EXPECT_LT(signIn, website);
        EXPECT_TRUE(StoreSignInController::sharedController().signedIn());

        // The Shopping Cart item: asked first, then the cart's request; the area shows the cart.
        const qsizetype atCart = service.requests().size();
        clickRow(sources, rowShowing(sources, QStringLiteral("Shopping Cart")));
        StoreCartWindow *cart = nullptr;
        ASSERT_TRUE(waitFor([&] {
            cart = StoreCommands::cartWindow();
            return cart && cart->isVisible() && cart->cartList()->model()->rowCount() == 1;
        }));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(cart->cartList()->model()->index(0, 0).data().toString(), QStringLiteral("Sans Regular"));
        EXPECT_LT(firstRequest(service, code(0), atCart), firstRequest(service, code(10), atCart));
        EXPECT_EQ(service.requestsWithCode(10).value(0).field("key"), QStringLiteral("K3Y"));
        // Back at the store, the store window shows again.
        clickRow(sources, rowShowing(sources, QStringLiteral("Font Store")));
        EXPECT_TRUE(waitFor([&] { return window->isVisible() && !cart->isVisible(); }));
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Store Unavailable")});
    });
}

// A store that does not answer: the window says so in the store's area with Try Again, for
// the store item, the catalogue and the start page alike; once the store answers, Try Again
// loads what failed and the message goes.
TEST(StoreRoads, AStoreThatDoesNotAnswerIsSaidInTheWindowWithTryAgain)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    const QUrl home(service.url() + QStringLiteral("home.html"));
    const StoreService::Answer down{"<html><body>Bad Gateway</body></html>", 502, {{"Content-Type", "text/html"}}};
    service.setPathAnswer("/typarium/website", down);
    service.setPathAnswer("/typarium/home.html",
                          {"<html><body><h1>Store</h1></body></html>", 200, {{"Content-Type", "text/html"}}});
    service.setFailure(0, StoreService::Failure::BadGateway);
    service.setFailure(312, StoreService::Failure::BadGateway);

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        // Told, and said in the window where the store's pages would be.
        ASSERT_TRUE(waitFor([&] { return store->failureBanner()->isVisible(); }));
        EXPECT_TRUE(store->failureText()->text().contains(QStringLiteral("unavailable")));
        EXPECT_TRUE(store->retryButton()->isVisible() && store->retryButton()->isEnabled());

        // Browse: the catalogue cannot come; the message stays, the list is empty.
        QTest::mouseClick(store->browseButton(), Qt::LeftButton);
        StoreBrowserView *browser = store->browser();
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(312).size() == 1 && !StoreController::sharedController().requestRunning(); }));
        EXPECT_TRUE(store->failureBanner()->isVisible());
        EXPECT_EQ(browser->model()->rowCount(), 0);

        // The store answers again: Try Again brings the catalogue, and the message goes.
        service.setFailure(0, StoreService::Failure::None);
        service.setFailure(312, StoreService::Failure::None);
        QTest::mouseClick(store->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return browser->isVisible() && browser->model()->rowCount() == 2; }));
        EXPECT_FALSE(store->failureBanner()->isVisible());

        // Home while the store's site is down: said in the window (not nothing); Try Again
        // shows the start page once the site answers.
        QTest::mouseClick(store->homeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->failureBanner()->isVisible(); }));
        service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
        QTest::mouseClick(store->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            StoreWebPageView *page = store->webPageView(StoreController::MainWebView);
            return page && page->isVisible() && page->url() == home;
        }));
        EXPECT_FALSE(store->failureBanner()->isVisible());
    });
}

// A store nobody answers at (the connection refused, as with no network): Browse, Home and a
// search each say so in the window with Try Again, not an empty list; once the store is
// there, Try Again sends the search again and its results show.
TEST(StoreRoads, AStoreNobodyAnswersAtIsSaidInTheWindowForBrowseHomeAndSearch)
{
    auto nobody = std::make_unique<RefusedPort>();
    ASSERT_NE(nobody->port(), 0);
    const quint16 port = nobody->port();
    StoreResources resources(QStringLiteral("https://127.0.0.1:%1/typarium/").arg(port));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        ASSERT_TRUE(waitFor([&] { return store->failureBanner()->isVisible(); }));

        StoreController &controller = StoreController::sharedController();
        QSignalSpy failures(&controller, &StoreController::failureChanged);
        const auto saidAfter = [&](const char *road, const std::function<void()> &go) {
            SCOPED_TRACE(road);
            failures.clear();
            go();
            // A failure of this road's own, once its request has ended.
            ASSERT_TRUE(waitFor([&] {
                return !controller.requestRunning()
                       && std::any_of(failures.cbegin(), failures.cend(),
                                      [](const QList<QVariant> &args) { return !args.value(0).toString().isEmpty(); });
            }));
            EXPECT_TRUE(store->failureBanner()->isVisible());
            EXPECT_TRUE(store->failureText()->text().contains(QStringLiteral("unavailable")))
                << store->failureText()->text().toStdString();
            EXPECT_TRUE(store->retryButton()->isVisible() && store->retryButton()->isEnabled());
        };
        saidAfter("browse", [&] { QTest::mouseClick(store->browseButton(), Qt::LeftButton); });
        EXPECT_EQ(store->browser()->model()->rowCount(), 0);
        saidAfter("home", [&] { QTest::mouseClick(store->homeButton(), Qt::LeftButton); });
        saidAfter("search", [&] {
            QTest::mouseClick(store->searchNavigationButton(), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return store->searchField()->isVisible(); }));
            store->searchField()->setFocus();
            type(QStringLiteral("aurelia"));
            ASSERT_TRUE(store->searchButton()->isEnabled());
            press(Qt::Key_Return);
        });
        EXPECT_TRUE(familiesShown(store->resultList()).isEmpty());

        // The store is there again, at the same address: Try Again asks for the search.
        nobody.reset();
        StoreService service(QHostAddress::LocalHost, port);
        ASSERT_EQ(service.serverPort(), port);
        StoreCatalogue::serve(service);
        QTest::mouseClick(store->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return familiesShown(store->resultList()).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(100).value(0).field("data[search]"), QStringLiteral("aurelia"));
        EXPECT_FALSE(store->failureBanner()->isVisible());
    });
}

// The store window as a screen reader walks it, searched and browsed, and the information
// window of a weight: every control has a name a person reads. That window opens whole on
// the screen though the frame it remembers is twice as large as the screen.
TEST(StoreRoads, TheStoreWindowsControlsHaveNamesPeopleReadAndItsInformationFitsTheScreen)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        // Remembered at twice the size of this screen.
        StoreFontInfoController::sharedController().setLastUsedFrame(QRect(100, 80, 3360, 2100));
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        QStringList unnamed;
        int met = 0;

        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        type(QStringLiteral("corvid"));
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; }));
        AccessibleNames::collectUnnamed(store, &unnamed, &met);
        // The search form's fields and options, the navigation, the result list's titles.
        EXPECT_GT(met, 10);

        QTest::mouseClick(store->browseButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->browser()->isVisible() && store->browser()->model()->rowCount() > 0; }));
        int inBrowser = 0;
        AccessibleNames::collectUnnamed(store, &unnamed, &inBrowser);
        EXPECT_GT(inBrowser, 3);

        // A weight's information window, from a double click on its family in the results.
        QTest::mouseClick(store->searchNavigationButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return results->isVisible() && familiesShown(results).size() == 1; }));
        const QPoint onFamily = results->visualRect(results->model()->index(0, 0)).center();
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, onFamily);
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, onFamily);
        StoreFontInfoWindow *info = nullptr;
        ASSERT_TRUE(waitFor([&] {
            const auto open = StoreFontInfoWindow::openWindows();
            return open.size() == 1 && (info = open.first())->isVisible();
        }));
        QTest::qWait(50);
        const QRect screen = info->screen()->availableGeometry();
        const QRect outside = info->geometry().marginsAdded(WindowGeometry::frameMargins(info));
        EXPECT_TRUE(screen.contains(outside)) << outside.width() << "x" << outside.height() << " at " << outside.x()
                                              << "," << outside.y();
        int inInfo = 0;
        AccessibleNames::collectUnnamed(info, &unnamed, &inInfo);
        EXPECT_GT(inInfo, 3);
        info->close();
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    });
}

// The order history: its period is chosen, an unpaid order is paid again (its own order, no
// new one), and the store offers the order just paid for download; the fonts reach the library
// in a set of their own without any preference touched.
TEST(StoreRoads, AnUnpaidOrderIsPaidAgainAndTheOrderIsOfferedForDownload)
{
    StoreService service;
    StoreResources resources(service.url());
    RememberedCustomer customer;
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("storeImportAfterDownloading"));
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("storeCreateSetForFonts"));
    CartStore store(service, [&service](const StoreService::Request &request) {
        if (request.code() == 2)
            service.setReply(2, signedInReply());
    });
    store.addToCatalogue({"4711", "Sans Regular", "10.50"});
    store.addUnpaidOrder(QStringLiteral("78"), {"4711"});
    store.setArchive(zipBytes({{"Order 78/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 1;
        }));
        EXPECT_EQ(service.requestsWithCode(4).value(0).field("data[method]"), QStringLiteral("0"));

        // Another period, chosen with the keyboard, lists the orders again for it.
        activate(&main);
        history->periodButton()->setFocus();
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        // Each step asks for its period; the first one's request is abandoned for the second,
        // before or after it went out.
        ASSERT_TRUE(waitFor([&] {
            const auto lists = service.requestsWithCode(4);
            return lists.size() >= 2 && lists.last().field("data[method]") == QLatin1String("2");
        }));
        ASSERT_TRUE(waitFor([&] { return !StoreOrderHistoryController::sharedController().loading(); }));

        // The unpaid order: its menu and its button pay it again.
        QTreeView *orders = history->orderList();
        orders->setFocus();
        orders->setCurrentIndex(orders->model()->index(0, 0));
        const QPoint onOrder = orders->visualRect(orders->model()->index(0, 0)).center();
        QContextMenuEvent onRow(QContextMenuEvent::Mouse, onOrder, orders->viewport()->mapToGlobal(onOrder));
        QApplication::sendEvent(orders->viewport(), &onRow);
        QMenu *menu = poppedUpMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTitles(menu), QStringList({"Information...", "Repeat Payment", "Download Invoice"}));
        menu->close();
        EXPECT_EQ(history->downloadButton()->text(), QStringLiteral("&Repeat Payment"));
        ASSERT_TRUE(history->downloadButton()->isEnabled());
        QTest::mouseClick(history->downloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return history->checkOutSheet() && history->checkOutSheet()->isVisible(); }));
        EXPECT_EQ(service.requestsWithCode(15).value(0).field("data[orderid]"), QStringLiteral("78"));
        EXPECT_EQ(service.requestsWithCode(15).value(0).field("data[renr]"), QStringLiteral("R-78"));
        payByCard(history->checkOutSheet());
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Repayment Successful")); }));
        EXPECT_TRUE(service.requestsWithCode(500).isEmpty());
        EXPECT_EQ(service.requestsWithCode(501).value(0).field("data[orderid]"), QStringLiteral("78"));

        // The list comes again with the order paid, and the store offers it for download.
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Download Order")); }));
        EXPECT_EQ(orders->model()->index(0, StoreOrderModel::Status).data().toString(), QStringLiteral("Cleared"));
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(611).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(601).value(0).field("data[orderid]"), QStringLiteral("78"));
        RunningApp::waitForEngine();
        EXPECT_TRUE(waitFor([] {
            for (const FontContainerPtr &container : FontController::sharedController().allContainers())
                if (container->path().endsWith(QLatin1String("/Test-Regular.ttf")))
                    return true;
            return false;
        }));
        // Its set is named after the download.
        EXPECT_TRUE(waitFor([&] { return rowShowing(main.sourceView(), QStringLiteral("Order No. 78")).isValid(); }));
        EXPECT_FALSE(prompt.alerts.contains(QStringLiteral("Error"))) << prompt.alerts.join(" | ").toStdString();
    });
}

// A library row's store link: a click on the selected row's arrow searches the store for the
// font's PostScript name and shows the store.
TEST(StoreRoads, AFontRowsStoreLinkSearchesTheStoreForItsFont)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    QVariantMap typarium = StoreCatalogue::family(
        "900", "Typarium Sans", "Velmo Type", {StoreCatalogue::weight("Typarium Sans Bold", "9001", "OT", "29.00", "1")});
    service.addRequestObserver([&service, typarium](const StoreService::Request &request) {
        if (request.code() == 400 && request.field("data[name]") == QLatin1String("TypariumSans-Bold"))
            service.setReply(400, {{"status", StoreCatalogue::status(0)},
                                   {"families", QVariantList{typarium}},
                                   {"found", QVariantList{"9001"}}});
    });
    const QString folder = QDir::homePath() + QStringLiteral("/Fonts");
    QDir().mkpath(folder);
    const QString font = folder + QStringLiteral("/TypariumSans-Bold.otf");
    QFile::copy(fixturePath("TypariumSans-Bold.otf"), font);

    RunningApp::runApplication({font}, [&](ApplicationDelegate &delegate) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        MainWindowFrame &main = *delegate.mainWindow();
        RunningApp::waitForEngine();
        activate(&main);
        QTreeView *list = main.fontView();
        QModelIndex row;
        ASSERT_TRUE(waitFor([&] {
            for (int r = 0; r < list->model()->rowCount(); ++r)
                for (int c = 0; c < list->model()->columnCount(); ++c)
                    if (list->model()->index(r, c).data().toString().startsWith(QLatin1String("Typarium Sans")))
                        row = list->model()->index(r, c);
            return row.isValid();
        }));
        const int mainColumn = RunningApp::columnOf(list, QStringLiteral("main"));
        ASSERT_GE(mainColumn, 0);
        row = row.siblingAtColumn(mainColumn);
        clickRow(list, row);
        QTest::qWait(50);
        const QRect rect = list->visualRect(row);
        const QPoint arrow(rect.right() - 17 + 3 + 6, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, arrow);
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] {
            store = StoreCommands::storeWindow();
            return store && store->isVisible()
                   && familiesShown(store->resultList()) == QStringList{QStringLiteral("Typarium Sans (Velmo Type)")};
        }));
        EXPECT_EQ(service.requestsWithCode(400).value(0).field("data[name]"), QStringLiteral("TypariumSans-Bold"));
        EXPECT_TRUE(delegate.sources()->storeSelected());
        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
    });
}

// Preview tiles: asked for the preview area's width, a tile's menu sends its font to the cart,
// a double click shows its information, dragged it goes to the favourites and becomes a file
// for the file manager, and its picture is exported under names that never clash.
TEST(StoreRoads, PreviewTilesGoToTheCartAndTheFavouritesAndBecomePictures)
{
    StoreService service;
    StoreResources resources(service.url());
    RememberedCustomer customer;
    StoreCatalogue::serve(service);
    auto book = std::make_shared<StoreFavouriteHandlers::Book>();
    StoreFavouriteHandlers::serve(service, book);
    service.setReply(2, signedInReply());
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("storeAutoloadPreview"));
    defaults.setBool(true, QStringLiteral("showStoreFavorites"));
    defaults.setInteger(4, QStringLiteral("previewDragToFinderFormat"));
    QTemporaryDir exports;

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        ASSERT_TRUE(waitFor([] { return StoreSignInController::sharedController().signedIn(); }));
        ASSERT_TRUE(showFamilyFound(main, store, QStringLiteral("aurelia"), 4));
        QTreeView *results = store->resultList();
        // The weight sold alone, not the member of the family pack of the same name.
        StorePreviewTile *tile = nullptr;
        for (StorePreviewTile *each : store->tiles())
            if (each->entry().materialNumber == QLatin1String("1001"))
                tile = each;
        ASSERT_TRUE(tile);
        ASSERT_EQ(tile->entry().title, QStringLiteral("Aurelia Regular"));

        // The pictures are rendered for the width of the area they are shown in.
        auto *area = store->findChild<QScrollArea *>();
        ASSERT_TRUE(area && area->isVisible());
        const StoreService::Request picture =
            service.requests().value(firstRequest(service, get("/typarium/preview")));
        const QUrlQuery query(QUrl(QString::fromLatin1(picture.path)).query());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("sizex")).toInt(), int((area->width() - 20) * 1.5));
        EXPECT_GT(area->width(), 300);

        // The tile's menu, by a right click: its information, the cart, the favourites, export.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 30), tile->mapToGlobal(QPoint(20, 30)));
        QApplication::sendEvent(tile, &click);
        QMenu *menu = poppedUpMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTitles(menu), QStringList({"Information...", "Add to Cart", "Add to Favorites", "Export Image..."}));
        EXPECT_EQ(MenuWalk::unhandled(&main, menu, QStringLiteral("tile")), QStringList());
        menuEntry(menu, QStringLiteral("Add to Cart"))->trigger();
        menu->close();
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(11).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(11).first().field("data[materialnr]"), QStringLiteral("1001"));
        // The add button offers the same.
        ASSERT_TRUE(tile->addButton()->isVisible());
        QTest::mouseClick(tile->addButton(), Qt::LeftButton);
        menu = poppedUpMenu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menuTitles(menu).contains(QStringLiteral("Add to Favorites")));
        menu->close();

        // A double click opens its information.
        QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(20, 30));
        EXPECT_TRUE(waitFor([] {
            for (StoreFontInfoWindow *info : StoreFontInfoWindow::openWindows())
                if (info->isVisible() && info->windowTitle().contains(QStringLiteral("Aurelia Regular")))
                    return true;
            return false;
        })) << StoreFontInfoWindow::openWindows().size();
        activate(&main);

        // Dragged onto the source list's Favorites item, the font becomes a favourite.
        std::unique_ptr<QMimeData> dragged(tile->dragData());
        ASSERT_TRUE(dragged);
        QTreeView *sources = main.sourceView();
        const QModelIndex favourites = rowShowing(sources, QStringLiteral("Favorites"));
        ASSERT_TRUE(favourites.isValid());
        sources->scrollTo(favourites);
        const QPoint onFavourites = sources->visualRect(favourites).center();
        QDragEnterEvent enter(onFavourites, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sources->viewport(), &enter);
        QDragMoveEvent move(onFavourites, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sources->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(onFavourites, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sources->viewport(), &drop);
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(21).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(21).first().field("data[materialnr]"), QStringLiteral("1001"));
        EXPECT_EQ(book->numbers, QStringList{QStringLiteral("1001")});
        // Another tile dragged onto the Shopping Cart item goes into the cart; over a set of
        // the library it is refused.
        StorePreviewTile *other = nullptr;
        for (StorePreviewTile *each : store->tiles())
            if (each != tile && !each->entry().materialNumber.isEmpty())
                other = each;
        ASSERT_TRUE(other);
        const QString otherNumber = other->entry().materialNumber;
        std::unique_ptr<QMimeData> toCart(other->dragData());
        ASSERT_TRUE(toCart);
        const auto dropOn = [&](const QString &title, QMimeData *data) {
            const QModelIndex row = rowShowing(sources, title);
            EXPECT_TRUE(row.isValid()) << title.toStdString();
            sources->scrollTo(row);
            const QPoint at = sources->visualRect(row).center();
            QDragEnterEvent enterRow(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(sources->viewport(), &enterRow);
            QDragMoveEvent moveRow(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(sources->viewport(), &moveRow);
            if (!moveRow.isAccepted() || moveRow.dropAction() == Qt::IgnoreAction) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(sources->viewport(), &leave);
                return false;
            }
            QDropEvent dropRow(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(sources->viewport(), &dropRow);
            return dropRow.isAccepted();
        };
        EXPECT_FALSE(dropOn(QStringLiteral("Fonts"), toCart.get()));
        EXPECT_EQ(service.requestsWithCode(11).size(), 1);
        EXPECT_TRUE(dropOn(QStringLiteral("Shopping Cart"), toCart.get()));
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(11).size() == 2; }));
        EXPECT_EQ(service.requestsWithCode(11).last().field("data[materialnr]"), otherNumber);
        EXPECT_EQ(service.requestsWithCode(21).size(), 1) << "not a favourite as well";
        // The file manager asks for its file: a picture in the preferred format (PNG).
        const QList<QUrl> files = dragged->urls();
        ASSERT_EQ(files.size(), 1);
        QFile staged(files.first().toLocalFile());
        ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
        EXPECT_TRUE(staged.read(4) == QByteArray("\x89PNG"));
        EXPECT_EQ(QFileInfo(staged).fileName(), QStringLiteral("Aurelia Regular.png"));

        // Exported twice as PNG and once as PDF into a folder of the user's choice.
        const auto exportAs = [&](int format) {
            QTimer::singleShot(0, [&, format] {
                auto *dialog = qobject_cast<StoreImageExportDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(dialog);
                dialog->formatBox()->setCurrentIndex(format);
                dialog->folderField()->setText(exports.path());
                QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
            });
            QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(20, 30), tile->mapToGlobal(QPoint(20, 30)));
            QApplication::sendEvent(tile, &again);
            QMenu *shown = poppedUpMenu();
            ASSERT_TRUE(shown);
            QAction *entry = menuEntry(shown, QStringLiteral("Export Image..."));
            ASSERT_TRUE(entry);
            shown->close();
            entry->trigger();
        };
        exportAs(4);
        exportAs(4);
        exportAs(2);
        QStringList written = QDir(exports.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written, QStringList({"Aurelia Regular 2.png", "Aurelia Regular.pdf", "Aurelia Regular.png"}));
        QFile pdf(exports.filePath(QStringLiteral("Aurelia Regular.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == QByteArray("%PDF-"));
        // The result list's own menu, on a row that was not selected: it becomes the selection
        // (and the tiles follow it).
        auto *listModel = static_cast<StoreResultModel *>(results->model());
        const QModelIndex bold = rowShowing(results, QStringLiteral("Aurelia Bold"));
        ASSERT_TRUE(bold.isValid());
        ASSERT_EQ(listModel->kindAt(bold), StoreResultModel::Kind::Weight);
        results->scrollTo(bold);
        QContextMenuEvent onRow(QContextMenuEvent::Mouse, results->visualRect(bold).center(),
                                results->viewport()->mapToGlobal(results->visualRect(bold).center()));
        QApplication::sendEvent(results->viewport(), &onRow);
        menu = poppedUpMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTitles(menu), QStringList({"Information...", "Add to Cart", "Add to Favorites"}));
        EXPECT_EQ(MenuWalk::unhandled(&main, menu, QStringLiteral("result list")), QStringList());
        EXPECT_EQ(results->selectionModel()->selectedRows(), QModelIndexList{bold});
        menuEntry(menu, QStringLiteral("Add to Favorites"))->trigger();
        menu->close();
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(21).size() == 2; }));
        EXPECT_EQ(service.requestsWithCode(21).last().field("data[materialnr]"), QStringLiteral("1002"));

        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
    });
}

// A forgotten password asked for from the sign-in sheet and from the preferences; a new account
// begun from the preferences; and the signed-in customer's own data changed through the
// account assistant, opened from the account line under the store.
TEST(StoreRoads, AForgottenPasswordANewAccountAndTheCustomersOwnData)
{
    StoreService service;
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    service.setReply(5, {{"status", StoreService::status(0)}});
    service.setReply(2, signedInReply());
    service.setReply(7, {{"status", StoreService::status(0)},
                         {"countrylist", QVariantMap{{"276", "Germany"}, {"840", "United States"}}}});
    service.setReply(6, {{"status", StoreService::status(0)},
                         {"userinfo", QVariantMap{{"vorname", "Ada"}, {"name", "Lovelace"}, {"company", ""},
                                                  {"adresse", QVariantMap{{"strasse1", "Main St 1"}, {"zip", "10115"},
                                                                          {"ort", "Berlin"}, {"nationcode", "276"}}}}}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        StoreSignInSheet *sheet = signInSheet();
        activate(sheet);
        type(kEmail);
        auto *forgot = sheet->findChild<QPushButton *>(QStringLiteral("passwordButton"));
        ASSERT_TRUE(forgot && forgot->isEnabled());
        QTest::mouseClick(forgot, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Success")); }));
        EXPECT_EQ(service.requestsWithCode(5).value(0).field("data[email]"), kEmail);
        EXPECT_TRUE(waitFor([&] { return forgot->isEnabled(); }));
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([] { return signInSheet() == nullptr; }));

        // The preferences' Store pane asks for one too, after asking the user.
        activate(&main);
        main.actionNamed(QStringLiteral("showPreferences:"))->trigger();
        auto *preferences = RunningApp::waitForWidget<PreferencesWindow>("Preferences");
        ASSERT_TRUE(preferences);
        preferences->paneAction(Preferences::Pane::Store)->trigger();
        auto *email = preferences->findChild<QLineEdit *>(QStringLiteral("storeEmail"));
        auto *lost = preferences->findChild<QPushButton *>(QStringLiteral("storeLostPasswordButton"));
        ASSERT_TRUE(email && lost);
        activate(preferences);
        email->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("grace@example.com"));
        ASSERT_TRUE(lost->isEnabled());
        QTest::mouseClick(lost, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(5).size() == 2 && lost->isEnabled(); }));
        EXPECT_EQ(service.requestsWithCode(5).value(1).field("data[email]"), QStringLiteral("grace@example.com"));
        EXPECT_TRUE(prompt.alerts.contains(QStringLiteral("Forgot Password?")));
        EXPECT_EQ(prompt.alerts.count(QStringLiteral("Success")), 2);

        // Its sign-up link begins a registration with the store's countries.
        auto *signUp = preferences->findChild<QPushButton *>(QStringLiteral("storeSignUpLink"));
        ASSERT_TRUE(signUp && signUp->isVisible());
        QTest::mouseClick(signUp, Qt::LeftButton);
        StoreAccountAssistantWindow *assistant = nullptr;
        ASSERT_TRUE(waitFor([&] { return (assistant = StoreAccountAssistantWindow::shown()) && assistant->isVisible(); }));
        EXPECT_EQ(assistant->windowTitle(), QStringLiteral("Store Account Registration Assistant"));
        EXPECT_EQ(service.requestsWithCode(7).size(), 1);
        EXPECT_TRUE(service.requestsWithCode(6).isEmpty());
        prompt.answer({0});
        assistant->close();
        ASSERT_TRUE(waitFor([] { return !StoreAccountAssistantWindow::shown(); }));
        preferences->close();

        // Signed in from the account line, the customer changes the account's own data.
        activate(&main);
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreAccountBar *bar = nullptr;
        ASSERT_TRUE(waitFor([&] { return (bar = RunningApp::waitForWidget<StoreAccountBar>("storeAccountBar")); }));
        EXPECT_EQ(bar->emailLabel()->text(), QStringLiteral("Not signed in"));
        EXPECT_FALSE(bar->accountLink()->isVisible());
        QTest::mouseClick(bar->signInLink(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return bar->accountLink()->isVisible(); }));
        EXPECT_EQ(bar->emailLabel()->text(), QStringLiteral("Signed in as ") + kEmail);
        QTest::mouseClick(bar->accountLink(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return (assistant = StoreAccountAssistantWindow::shown()) && assistant->isVisible(); }));
        EXPECT_EQ(assistant->windowTitle(), QStringLiteral("Store Account Update Assistant"));
        EXPECT_EQ(assistant->titleLabel()->text(), QStringLiteral("Account Information"));
        EXPECT_EQ(assistant->field(QStringLiteral("firstName"))->text(), QStringLiteral("Ada"));
        EXPECT_EQ(service.requestsWithCode(6).value(0).field("key"), QStringLiteral("K3Y"));
        prompt.answer({0});
        assistant->close();
        // Signing out from the line drops the key.
        QTest::mouseClick(bar->signInLink(), Qt::LeftButton);
        EXPECT_FALSE(StoreSignInController::sharedController().signedIn());
        EXPECT_EQ(bar->emailLabel()->text(), QStringLiteral("Not signed in"));
    });
    Keychain::setStore(nullptr);
}

} // namespace storeroads_test
