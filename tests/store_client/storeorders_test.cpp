// The order history and the downloads list against the loopback store.
#include "storetestsupport.h"

#include "additions/keychainstores.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"

namespace storeorders_test {

namespace {

// Everything but the shipping flag is text, the licence count included. The format code "TT" is
// what the Format column later shows as "TrueType".
QVariantMap article(const char *name, const char *number, bool shipping = false)
{
    return {{"name", name}, {"materialnr", number}, {"format", "TT"}, {"licensecount", "1"},
            {"shipping", shipping}};
}

// The paid and shipping flags decide whether the order can be fetched. A shipping flag on a single
// article holds back that article alone.
QVariantMap order(const char *id, bool paid, const QVariantList &articles, bool shipping = false)
{
    return {{"id", id}, {"paid", paid}, {"shipping", shipping}, {"orderdate", "0"},
            {"invoice", "https://127.0.0.1:9/invoice.pdf"}, {"articles", articles}};
}

// Gives each test an empty keychain, a scripted prompt and freshly made controllers. The shared
// controllers live longer than one test, so what the constructor sets up the destructor has to
// undo.
struct StoreOrders : StoreTest
{
    InMemoryKeychainStore keychain;
    ScriptedPrompt prompt;
    int sheetsShown = 0;

    // The keychain store is replaced before the first controller is asked for. The remembered
    // address is removed because preferences can outlast a test, and a leftover one would change
    // what the sign-in does.
    StoreOrders()
    {
        Keychain::setStore(&keychain);
        UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
        // The comma expression counts the call and then yields true, so the controller is answered
        // as if a sheet had come up, with no window involved.
        StoreSignInController::sharedController().setSheetPresenter([this] { return ++sheetsShown, true; });
        // Downloads stay running, so the queue can be seen.
        service.setFailure(600, StoreService::Failure::Hold);
        // Code 600 fetches a single font and 601 a whole order, so both are held: the tests queue
        // either kind.
        service.setFailure(601, StoreService::Failure::Hold);
    }
    // The controllers go first, while the keychain and the prompt still exist; the keychain
    // pointer is cleared last, before the member it points to is destroyed.
    ~StoreOrders() override
    {
        StoreDownloadsController::resetShared();
        StoreOrderHistoryController::resetShared();
        StoreSignInController::resetShared();
        Keychain::setStore(nullptr);
    }

    // Asks for the shared instance at each call, so no reference is kept across a reset.
    StoreOrderHistoryController &history() { return StoreOrderHistoryController::sharedController(); }
    StoreDownloadsController &downloads() { return StoreDownloadsController::sharedController(); }

    // Names in list order. A whole order stands as one entry such as "Order No. 77", a single font
    // under its own name.
    QStringList names() const
    {
        QStringList out;
        for (StoreDownloadObject *item : StoreDownloadsController::sharedController().downloads().items())
            out << item->infos().value("name").toString();
        return out;
    }

    // Brings a test to a loaded order list: the key is set, the sign-in controller is made anew,
    // replies 2 and 4 are scripted, and an address with its password is kept so that no sheet is
    // needed. The replies must be in place before the load starts. A failed wait ends this helper
    // only; the calling test runs on into its own checks.
    void loadSignedIn(const QVariantList &orders)
    {
        CoreController::sharedController().setStoreSignInKey(QStringLiteral("K3Y"));
        StoreSignInController::resetShared();
        // Signed in as far as the controller knows: through a silent sign-in's reply.
        service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
        UserDefaults::standardUserDefaults().setString("ada@example.com", StoreSignInController::emailPreference());
        Keychain::putPasswordInKeychainForEmail("ada@example.com", "pw");
        service.setReply(4, {{"status", StoreService::status(0)}, {"order", orders}});
        bool loaded = false;
        QObject::connect(&history(), &StoreOrderHistoryController::ordersLoaded, [&] { loaded = true; });
        history().loadOrderHistory();
        ASSERT_TRUE(turnEventLoopUntil([&] { return loaded; }));
    }

    // With the default -1 this is the order's own row; otherwise a font below it, so row(0, 1) is
    // the second font of the first order.
    QModelIndex row(int orderRow, int fontRow = -1)
    {
        StoreOrderModel &model = history().model();
        const QModelIndex order = model.index(orderRow, 0);
        return fontRow < 0 ? order : model.index(fontRow, 0, order);
    }
};

} // namespace

// The fixture leaves neither address nor password, so a silent sign-in has nothing to send. The
// sheet is asked for within the call itself, without a turn of the event loop.
TEST_F(StoreOrders, WithoutAKeptPasswordTheOrderHistoryAsksThroughTheSheet)
{
    history().loadOrderHistory();
    EXPECT_EQ(sheetsShown, 1);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(StoreOrders, OnlyPaidDownloadableOrdersAndFontsAreFetchedEachOnce)
{
    loadSignedIn({order("77", true, {article("Alpha", "11"), article("Beta", "12", true)}),
                  order("78", false, {article("Gamma", "13")}),
                  order("79", true, {article("Delta", "14")}, true)});
    // Code 4 is the order list. One request is expected, carrying the key from the sign-in.
    const auto asked = service.requestsWithCode(4);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].field("key"), QStringLiteral("K3Y"));
    EXPECT_EQ(history().model().rowCount(), 3);
    EXPECT_EQ(row(0, 0).siblingAtColumn(StoreOrderModel::Format).data().toString(), QStringLiteral("TrueType"));
    // An unpaid order is drawn red. A paid one answers with an invalid value, which leaves the
    // colour to the view.
    EXPECT_EQ(row(1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(row(0).data(Qt::ForegroundRole).isValid());

    // An order with one of its fonts: the order once. The unpaid order, the shipped order and
    // the shipped font: nothing.
    history().downloadFonts({row(0, 0), row(0), row(1), row(1, 0), row(2), row(2, 0), row(0, 1)});
    EXPECT_EQ(names(), QStringList{"Order No. 77"});
    // A font alone, then the same again: the second beeps and adds nothing.
    history().downloadFonts({row(0, 0)});
    history().downloadFonts({row(0, 0)});
    // The order and its font are separate entries, so Alpha can still be added while order 77 is
    // in the list.
    EXPECT_EQ(names(), (QStringList{"Order No. 77", "Alpha"}));
    // One beep over the three calls: the first call skipped several rows but stayed silent, since
    // it had something to add.
    EXPECT_EQ(prompt.beeps, 1);
}

TEST_F(StoreOrders, AtMostTwoDownloadsRunAndAFinishedOneLetsTheNextStart)
{
    loadSignedIn({order("77", true, {article("Alpha", "11"), article("Beta", "12"), article("Gamma", "13")})});
    history().downloadFonts({row(0, 0)});
    history().downloadFonts({row(0, 1)});
    history().downloadFonts({row(0, 2)});
    // The clear below takes out items[0], which is not used after it; the other two pointers are
    // still needed to stop their downloads.
    const QList<StoreDownloadObject *> items = downloads().downloads().items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->downloadInProgress() && items[1]->downloadInProgress());
    EXPECT_TRUE(items[2]->downloadPending());
    EXPECT_EQ(items[2]->statusText(), QStringLiteral("Waiting..."));
    EXPECT_EQ(downloads().statusText(), QStringLiteral("2 Active, 1 Pending"));
    EXPECT_FALSE(downloads().clearEnabled());

    // The free place is filled inside this call: the next line sees the third download running
    // with no event loop turn between.
    items[0]->stopDownload();
    EXPECT_TRUE(items[2]->downloadInProgress());
    EXPECT_EQ(downloads().activeDownloads(), 2);
    EXPECT_EQ(downloads().statusText(), QStringLiteral("2 Active"));
    EXPECT_TRUE(downloads().clearEnabled());
    downloads().clearDownloads();
    // Clearing removes the stopped download and leaves the two running ones.
    EXPECT_EQ(names(), (QStringList{"Beta", "Gamma"}));
    items[1]->stopDownload();
    items[2]->stopDownload();
    EXPECT_EQ(downloads().activeDownloads(), 0);
    // With nothing running or waiting, the text counts the entries left in the list.
    EXPECT_EQ(downloads().statusText(), QStringLiteral("2 Downloads"));
}

} // namespace storeorders_test
