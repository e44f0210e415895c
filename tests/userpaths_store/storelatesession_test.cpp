// A long session of store roads, then a store gone silent: the search is dropped within the
// time-out of every store request, whatever came before it.
#include "../activation/scriptedprompt.h"
#include "../peers/store/carthandlers.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"

#include "store/storecontroller.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storewindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

using namespace StorePaths;

// Turns an event loop as the application's own does, whose timers keep their place behind the
// other events (a test's polling would hurry them), until the condition holds; a thread of its
// own ends the wait at the bound.
bool waitInOwnEventLoop(const std::function<bool()> &condition, int boundMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(100);
    std::atomic<bool> over{false};
    std::thread bound([&] {
        for (int waited = 0; waited < boundMs && !over; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!condition())
        loop.exec();
    over = true;
    bound.join();
    return condition();
}

// Runs a search for "aurelia" in the store window.
void search(StoreWindow *store)
{
    store->searchField()->setFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("aurelia"));
    press(Qt::Key_Return);
}

} // namespace

TEST(StoreLateSession, ASilentStoreIsDroppedInTimeAfterEveryOtherRoad)
{
    StoreService service;
    StoreResources resources(service.url());
    RememberedCustomer customer;
    const QByteArray font = fixtureBytes("TypariumTest-Regular.ttf");
    StoreCatalogue::servePictures(service);
    const QUrl home(service.url() + QStringLiteral("home.html"));
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}}), 200, {}});
    service.setPathAnswer("/typarium/home.html", {"<html><body>Home</body></html>", 200, {{"Content-Type", "text/html"}}});
    // The catalogue's searches beside the cart's requests; the customer signs in silently.
    CartStore cart(service, [&service](const StoreService::Request &request) {
        StoreCatalogue::answer(service, request);
        if (request.code() == 2)
            service.setReply(2, signedInReply());
    });
    cart.addToCatalogue({"1001", "Aurelia Regular", "49.00", "Aurelia"});
    cart.setArchive(zipBytes({{"Order 100/Test-Regular.ttf", font, {}}}));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        StoreWindow *store = showStore(main);
        ASSERT_TRUE(store);
        ASSERT_TRUE(waitFor([] { return StoreSignInController::sharedController().signedIn(); }));

        // Browse, then search.
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoBrowse:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return store->browser()->isVisible() && store->browser()->model()->rowCount() == 2; }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        search(store);
        QTreeView *results = store->resultList();
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; }));

        // A weight into the cart, the cart paid, the order downloaded into the library.
        clickRow(results, rowShowing(results, QStringLiteral("Aurelia Regular")));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeCartAddSelection:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return cart.cart() == QStringList{QStringLiteral("1001")}; }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeCartShow:"))->trigger();
        StoreCartWindow *cartWindow = nullptr;
        ASSERT_TRUE(waitFor([&] {
            cartWindow = StoreCommands::cartWindow();
            return cartWindow && cartWindow->isVisible() && cartWindow->cartList()->model()->rowCount() == 1;
        }));
        activate(&main);
        cartWindow->checkOutButton()->setFocus();
        press(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return cartWindow->checkOutSheet() && cartWindow->checkOutSheet()->isVisible(); }));
        payByCard(cartWindow->checkOutSheet());
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Download Order")); }));
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(611).size() == 1; }));
        RunningApp::waitForEngine();

        // The same order again, as an archive that climbs out of its folder: refused.
        cart.setArchive(zipBytes({{"../climbed.ttf", font, {}}}));
        StoreDownloadsWindow *downloadsWindow = StoreCommands::downloadsWindow();
        ASSERT_TRUE(downloadsWindow && downloadsWindow->clearButton()->isEnabled());
        QTest::mouseClick(downloadsWindow->clearButton(), Qt::LeftButton);
        StoreOrderHistoryWindow *history = StoreCommands::orderHistoryWindow();
        ASSERT_TRUE(history && history->isVisible());
        history->orderList()->setFocus();
        history->orderList()->selectAll();
        const int downloads = int(service.requestsWithCode(601).size());
        QTest::mouseClick(history->downloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(601).size() == downloads + 1; }));
        ASSERT_TRUE(waitFor([&] {
            const auto asked = prompt.askedAlerts();
            return std::any_of(asked.cbegin(), asked.cend(), [](const ScriptedPrompt::Asked &a) {
                return a.message.contains(QStringLiteral("lies outside its folder"));
            });
        }));
        RunningApp::waitForEngine();

        // Back in the store: a proxy's error page, a reply of 500 MB and one that trickles.
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        for (const StoreService::Failure failure : {StoreService::Failure::BadGateway, StoreService::Failure::Huge,
                                                     StoreService::Failure::Trickle}) {
            service.setFailure(100, failure);
            const qsizetype before = prompt.alerts.count(QStringLiteral("Store Unavailable"));
            search(store);
            ASSERT_TRUE(RunningApp::waitUntil(
                [&] { return prompt.alerts.count(QStringLiteral("Store Unavailable")) == before + 1; }, 90000))
                << int(failure);
            ASSERT_TRUE(waitFor([] { return !StoreController::sharedController().requestRunning(); }));
        }

        // Then silence: the search is given up within its 20 seconds, the connection closed.
        service.setFailure(100, StoreService::Failure::Hold);
        const qsizetype before = prompt.alerts.count(QStringLiteral("Store Unavailable"));
        const int closed = service.heldRequestsClosed();
        QElapsedTimer clock;
        clock.start();
        search(store);
        EXPECT_TRUE(waitInOwnEventLoop([&] { return prompt.alerts.count(QStringLiteral("Store Unavailable")) == before + 1; },
                                       60000))
            << "the silent search was not given up";
        EXPECT_TRUE(waitInOwnEventLoop([&] { return service.heldRequestsClosed() == closed + 1; }, 60000))
            << "the silent search's connection stayed open";
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_TRUE(store->searchButton()->isEnabled());
    });
}
