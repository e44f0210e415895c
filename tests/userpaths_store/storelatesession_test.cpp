// A long session of store roads, then a store gone silent: the search is dropped within the
// time-out of every store request, whatever came before it and however long the user takes
// to read the alert that says so. The store runs in a process of its own.
#include "../peers/store/storepeerprocess.h"
#include "../store_client/storetestsupport.h"
#include "storepaths.h"

#include "shell/widgets/widgetprompt.h"
#include "store/storecontroller.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storewindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <thread>

namespace storelatesession_test {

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

// The user before the application's own message boxes: reads each one that shows and answers
// it with Return (its first button), at once or, for the title told, only once the condition
// holds or the time is up.
class AlertReader
{
public:
    struct Shown
    {
        QString title;
        QString message;
    };

    AlertReader()
    {
        Prompt::setCurrent(&m_prompt);
        QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
        m_look.start(50);
    }
    ~AlertReader() { Prompt::setCurrent(nullptr); }

    QList<Shown> shown;

    qsizetype count(const QString &title) const
    {
        return std::count_if(shown.cbegin(), shown.cend(), [&](const Shown &s) { return s.title == title; });
    }
    bool showedMessageWith(const QString &text) const
    {
        return std::any_of(shown.cbegin(), shown.cend(), [&](const Shown &s) { return s.message.contains(text); });
    }
    // The next box of this title stays until `until` holds, `maxMs` at most.
    void readSlowly(const QString &title, std::function<bool()> until, int maxMs)
    {
        m_slowTitle = title;
        m_until = std::move(until);
        m_maxMs = maxMs;
    }
    bool boxOpen() const { return m_box != nullptr; }

private:
    void look()
    {
        if (!m_box) {
            m_box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!m_box || !m_box->isVisible()) {
                m_box = nullptr;
                return;
            }
            shown.append({m_box->text(), m_box->informativeText()});
            m_open.start();
        }
        const bool slow = !m_slowTitle.isEmpty() && m_box->text() == m_slowTitle;
        if (slow && !m_until() && m_open.elapsed() < m_maxMs)
            return;
        if (slow)
            m_slowTitle.clear();
        QTest::keyClick(m_box, Qt::Key_Return);
        m_box = nullptr;
    }

    WidgetPrompt m_prompt;
    QTimer m_look;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_open;
    QString m_slowTitle;
    std::function<bool()> m_until;
    int m_maxMs = 0;
};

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
    StorePeerProcess service;
    ASSERT_EQ(service.start(QStringLiteral(TYPARIUM_STOREPEER)), QString());
    StoreResources resources(service.url());
    RememberedCustomer customer;
    const QByteArray font = fixtureBytes("TypariumTest-Regular.ttf");
    QTemporaryDir archives;
    const auto serveArchive = [&](const QString &name, const QList<ZipEntry> &entries) {
        const QString path = archives.filePath(name);
        writeZip(path, entries);
        return service.command("archive " + QFile::encodeName(path));
    };
    ASSERT_TRUE(service.command("weight 1001|Aurelia Regular|49.00|Aurelia"));
    ASSERT_TRUE(serveArchive(QStringLiteral("order.zip"), {{"Order 100/Test-Regular.ttf", font, {}}}));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        AlertReader user;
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
        ASSERT_TRUE(waitFor([&] { return service.cart() == QStringList{QStringLiteral("1001")}; }));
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
        ASSERT_TRUE(waitFor([&] { return user.count(QStringLiteral("Download Order")) == 1; }));
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(611) == 1; }));
        RunningApp::waitForEngine();

        // The same order again, as an archive that climbs out of its folder: refused.
        ASSERT_TRUE(serveArchive(QStringLiteral("climbing.zip"), {{"../climbed.ttf", font, {}}}));
        StoreDownloadsWindow *downloadsWindow = StoreCommands::downloadsWindow();
        ASSERT_TRUE(downloadsWindow && downloadsWindow->clearButton()->isEnabled());
        QTest::mouseClick(downloadsWindow->clearButton(), Qt::LeftButton);
        StoreOrderHistoryWindow *history = StoreCommands::orderHistoryWindow();
        ASSERT_TRUE(history && history->isVisible());
        history->orderList()->setFocus();
        history->orderList()->selectAll();
        const int downloads = service.requestsWithCode(601);
        QTest::mouseClick(history->downloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(601) == downloads + 1; }));
        ASSERT_TRUE(waitFor([&] { return user.showedMessageWith(QStringLiteral("lies outside its folder")); }));
        RunningApp::waitForEngine();

        // Back in the store: a proxy's error page, a reply of 500 MB and one that trickles.
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        for (const char *failure : {"badgateway", "huge", "trickle"}) {
            ASSERT_TRUE(service.command(QByteArray("failure 100 ") + failure));
            const qsizetype before = user.count(QStringLiteral("Store Unavailable"));
            search(store);
            ASSERT_TRUE(RunningApp::waitUntil(
                [&] { return user.count(QStringLiteral("Store Unavailable")) == before + 1 && !user.boxOpen(); },
                90000))
                << failure;
            ASSERT_TRUE(waitFor([] { return !StoreController::sharedController().requestRunning(); }));
        }

        // Then silence: the search is given up within its 20 seconds and its connection closed,
        // while the user still reads the alert that says so.
        ASSERT_TRUE(service.command("failure 100 hold"));
        const qsizetype before = user.count(QStringLiteral("Store Unavailable"));
        const int closed = service.heldRequestsClosed();
        QElapsedTimer clock;
        clock.start();
        qint64 alertAfter = -1, closedAfter = -1;
        const auto watch = [&] {
            if (alertAfter < 0 && user.count(QStringLiteral("Store Unavailable")) > before)
                alertAfter = clock.elapsed();
            if (closedAfter < 0 && service.heldRequestsClosed() > closed)
                closedAfter = clock.elapsed();
            return closedAfter >= 0;
        };
        user.readSlowly(QStringLiteral("Store Unavailable"), watch, 25000);
        search(store);
        EXPECT_TRUE(waitInOwnEventLoop([&] { return watch() && alertAfter >= 0 && !user.boxOpen(); }, 90000))
            << "the silent search was not given up, or its connection stayed open";
        EXPECT_GE(alertAfter, 0) << "no alert said the store was unavailable";
        EXPECT_LT(alertAfter, 30000);
        EXPECT_GE(closedAfter, 0) << "the silent search's connection stayed open";
        EXPECT_LT(closedAfter, 30000) << "the connection closed only as the alert was answered";
        EXPECT_TRUE(waitFor([&] { return store->searchButton()->isEnabled(); }));
    });
}

} // namespace storelatesession_test
