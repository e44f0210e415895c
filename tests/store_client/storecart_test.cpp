// The shopping cart, the checkout and the card payment against the loopback store.
#include "storetestsupport.h"
#include "../activation/scriptedprompt.h"
#include "../peers/store/carthandlers.h"

#include "additions/keychainstores.h"
#include "store/storecart.h"
#include "store/storecartcontroller.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"

namespace storecart_test {

using namespace StoreCart;

namespace {

// Keeps the text next to the parsed price. A text that cannot be parsed leaves the line without a
// price, which is how totals() can tell an unreadable price from a price of zero.
QList<Line> linesWithPrices(const QStringList &prices)
{
    QList<Line> lines;
    for (const QString &price : prices) {
        Line line;
        line.priceText = price;
        line.price = parsePrice(price);
        lines.append(line);
    }
    return lines;
}

} // namespace

TEST(StoreCartTotals, AddUpInCentsWithVAT)
{
    // The VAT is a factor on the net sum, so 1.19 adds 19 percent. The amounts are compared as
    // formatted text, which also tests the two decimals and the currency.
    struct Case
    {
        QStringList prices;
        double vat;
        const char *net, *vatText, *total;
        bool free, valid;
    };
    // VAT is worked out on the sum and not per line. Three times 19.99 is 5997 cents, times 1.16
    // gives 6956.52, rounded to 6957, and the VAT shown is the difference of 960 cents. Net and
    // VAT therefore add up to the total. A cart is free when its total is zero and all its prices
    // could be read.
    const Case cases[] = {
        {{"10.50", "4.50"}, 1.19, "15.00 EUR", "2.85 EUR", "17.85 EUR", false, true},
        // Binary fractions would give 0.30000000000000004 and round the wrong way below.
        {{"0.10", "0.20"}, 1.0, "0.30 EUR", "0.00 EUR", "0.30 EUR", false, true},
        {{"0.05"}, 1.19, "0.05 EUR", "0.01 EUR", "0.06 EUR", false, true},
        // 0.595 exactly: half a cent rounds up, where a binary product (0.59499...) rounds down.
        {{"0.50"}, 1.19, "0.50 EUR", "0.10 EUR", "0.60 EUR", false, true},
        {{"19.99", "19.99", "19.99"}, 1.16, "59.97 EUR", "9.60 EUR", "69.57 EUR", false, true},
        {{"0.00", "0"}, 1.19, "0.00 EUR", "0.00 EUR", "0.00 EUR", true, true},
        {{"12,5"}, 1.0, "12.50 EUR", "0.00 EUR", "12.50 EUR", false, true},
        // A price that cannot be read never makes a free cart.
        {{"abc"}, 1.19, "0.00 EUR", "0.00 EUR", "0.00 EUR", false, false},
        {{"", "5.00"}, 1.0, "5.00 EUR", "0.00 EUR", "5.00 EUR", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prices.join(" + ").toStdString());
        // The factor is passed as a whole number, 1.19 as 1190000, to keep the product exact: 50
        // cents give 59500000 millionths, which is 59.5 cents and rounds up to 60.
        const Totals t = totals(linesWithPrices(c.prices), vatFactorMillionths(c.vat));
        EXPECT_EQ(formatAmount(t.net, "EUR"), c.net);
        EXPECT_EQ(formatAmount(t.vat, "EUR"), c.vatText);
        EXPECT_EQ(formatAmount(t.total, "EUR"), c.total);
        EXPECT_EQ(t.isFree(), c.free);
        EXPECT_EQ(t.valid, c.valid);
    }
    // A third decimal is rounded and not cut off: 1.005 is 100.5 cents and becomes 101.
    EXPECT_EQ(parsePrice("1.005"), 101);
    EXPECT_EQ(parsePrice("-3.25"), -325);
    // Exponents, a second point and amounts too large for 64 bits are refused as a whole. Reading
    // just the first part would turn "1e3" into a price of 1.00.
    EXPECT_FALSE(parsePrice("1e3"));
    EXPECT_FALSE(parsePrice("1.2.3"));
    EXPECT_FALSE(parsePrice("99999999999999999999"));
}

TEST(StoreCartCard, RulesExpiryAndMasks)
{
    // The last three numbers are the card type, the month and the year: type 2, valid to March
    // 2027.
    const CardData good{"Ada", "Lovelace", "4111111111111111", "123", 2, 3, 2027};
    // A card is good to the end of its month. The two times lie two seconds apart on either side
    // of that limit, so a mistake of one day or one month shows.
    const QDateTime lastDay(QDate(2027, 3, 31), QTime(23, 59, 59));
    const QDateTime nextMonth(QDate(2027, 4, 1), QTime(0, 0, 1));
    EXPECT_EQ(cardFailures(good, lastDay), 0);
    EXPECT_EQ(cardFailures(good, nextMonth), ExpiryField);

    // Failures are bits and are reported together, so the card view can mark all wrong fields at
    // once. Seven digits are too few for a number and two are too few for a code.
    CardData bad = good;
    bad.firstName = "A";
    bad.number = "1234567";
    bad.securityCode = "12";
    EXPECT_EQ(cardFailures(bad, lastDay), FirstNameField | NumberField | CodeField);
    bad = good;
    // Nine characters are long enough, so it is the letter that fails here. Month 13 fails
    // although the year is still good.
    bad.number = "12345678a";
    bad.month = 13;
    EXPECT_EQ(cardFailures(bad, lastDay), NumberField | ExpiryField);

    // Separators go first, then the limit applies to the digits: 18 digits are left and the last
    // two, "99", are cut.
    EXPECT_EQ(digitsOnly("4111-1111 1111-1111-99", 16), "4111111111111111");
    EXPECT_EQ(maskedNumber("4111111111111234"), QString(12, u'•') + "1234");
    EXPECT_EQ(maskedCode("1234"), QString(4, u'•'));
    // The store gets a two-digit year with a leading zero in the month; the summary shown to the
    // customer has four digits for the year.
    EXPECT_EQ(expiryField(3, 2015), "03/15");
}

TEST(StoreCartAddress, BillingAddressLines)
{
    const QVariantMap countries{{"276", "Germany"}, {"840", "United States"}};
    // Empty parts leave no trace in the result: no blank line for the company or the second street
    // line, and no comma after the city when the state is empty.
    QVariantMap user{{"vorname", "Ada"}, {"name", "Lovelace"}, {"company", ""},
                     {"adresse", QVariantMap{{"strasse1", "Main St 1"}, {"strasse2", ""}, {"zip", "10115"},
                                             {"ort", "Berlin"}, {"state", ""}, {"nationcode", "276"}}}};
    EXPECT_EQ(billingAddress(user, countries), "Ada Lovelace\nMain St 1\n10115 Berlin\nGermany");
    user["company"] = "Type Co";
    user["adresse"] = QVariantMap{{"strasse1", "1 Elm"}, {"strasse2", "Suite 2"}, {"zip", "02139"},
                                  {"ort", "Cambridge"}, {"state", "MA"}, {"nationcode", "840"}};
    EXPECT_EQ(billingAddress(user, countries),
              "Type Co\nAda Lovelace\n1 Elm\nSuite 2\n02139 Cambridge, MA\nUnited States");
}

TEST(StoreCartItems, MaterialNumbersOnceInOrderAndLicenceTree)
{
    const QVariantList families{QVariantMap{
        {"name", "Sans"},
        {"weights", QVariantList{QVariantMap{{"name", "Sans Regular"}, {"materials", QVariantList{QVariantMap{{"materialnr", "1"}, {"license", "A"}}}}},
                                 QVariantMap{{"name", "Sans Bold"}, {"materials", QVariantList{QVariantMap{{"materialnr", "2"}, {"license", "B"}}}}}}}}};
    const auto root = StoreItem::storeItemWithArray(families);
    // These are plain pointers into the tree that root owns, so root has to stay alive for as long
    // as they are used.
    const StoreLibraryFamily *family = root->families().front().get();
    const StoreLibraryFamilyWeight *bold = family->weights()[1].get();
    // The selection names the bold weight, then its whole family, then nothing. The weight gives
    // "2", the family adds "1" but not "2" again, and the empty entry adds nothing. The order is
    // that of the selection, not of the family.
    EXPECT_EQ(materialNumbers({{nullptr, bold}, {family}, {}}), QStringList({"2", "1"}));

    // UTF-16 licence text, as the store sends it.
    QByteArray utf16;
    // High byte first and without a byte order mark, so the reader has to recognise the encoding
    // from the bytes themselves. The other licence has plain text and must come through as well.
    for (QChar c : QStringLiteral("Text B"))
        utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xff);
    const auto tree = licenceTree({QVariantMap{{"id", "B"}, {"name", "Web"}, {"content", utf16}},
                                   QVariantMap{{"id", "A"}, {"name", "Desktop"}, {"content", "Text A"}}},
                                  linesOf(*root));
    ASSERT_EQ(tree->numberOfItems(), 2);
    EXPECT_EQ(tree->itemAtIndex(0)->title(), "Web");
    EXPECT_EQ(tree->itemAtIndex(0)->value().toString(), "Text B");
    // Weights hang below the licence their material names: "Sans Bold" has licence B and so
    // appears under "Web". The licences keep the order of the list given, with B before A.
    ASSERT_EQ(tree->itemAtIndex(0)->numberOfItems(), 1);
    EXPECT_EQ(tree->itemAtIndex(0)->itemAtIndex(0)->title(), "Sans Bold");
    EXPECT_EQ(tree->itemAtIndex(1)->itemAtIndex(0)->title(), "Sans Regular");
}

namespace {

// A fixed time keeps the expiry checks independent of the day the tests run. December 2028 is
// still good and February 2027 has just expired.
const QDateTime kNow(QDate(2027, 3, 15), QTime(12, 0));

// A signed-in customer with a small catalogue and a loopback store that takes orders. The
// controllers are shared objects, so they are reset before and after a test; otherwise a cart, a
// session or a card would reach the next one.
struct StoreCartFlow : StoreTest
{
    InMemoryKeychainStore keychain;
    ScriptedPrompt prompt;
    CartStore store{service};
    int orderHistoryShown = 0;

    StoreCartFlow()
    {
        Keychain::setStore(&keychain);
        StoreSignInController::resetShared();
        StoreSession::resetShared();
        StoreCartController::resetShared();
        // Signed in through a silent sign-in with the remembered address.
        service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
        UserDefaults::standardUserDefaults().setString("ada@example.com", StoreSignInController::emailPreference());
        Keychain::putPasswordInKeychainForEmail("ada@example.com", "pw-Secret9");
        store.addToCatalogue({"11", "Sans Regular", "10.50"});
        store.addToCatalogue({"12", "Sans Bold", "4.50"});
        store.addToCatalogue({"13", "Free Mono", "0.00", "Free"});
        cart().setClock([] { return kNow; });
        // The payment state is asked for repeatedly while a payment is in progress; without a
        // pause between the questions the test does not have to wait.
        cart().setPollInterval(0);
        QObject::connect(&cart(), &StoreCartController::showOrderHistory, [this] { ++orderHistoryShown; });
    }
    ~StoreCartFlow() override
    {
        // The cart goes first because it follows the sign-in, as signing out empties it. Its reset
        // also ends the connection that counts into this fixture.
        StoreCartController::resetShared();
        StoreSignInController::resetShared();
        StoreSession::resetShared();
        Keychain::setStore(nullptr);
    }

    // Looks the controller up on each call, as a reference kept from before a reset would no
    // longer be valid.
    StoreCartController &cart() { return StoreCartController::sharedController(); }

    // Loading the cart also starts the silent sign-in. The last wait compares the number of lines
    // with the number of items asked for, so the cart has to be empty before and the material
    // numbers must differ.
    void fillCart(const QStringList &numbers)
    {
        cart().loadCart();
        // The sign-in is awaited first: a cart that has not begun to load would satisfy the next
        // wait at once, and the items would be added too early.
        ASSERT_TRUE(turnEventLoopUntil([&] { return StoreSignInController::sharedController().signedIn(); }));
        ASSERT_TRUE(turnEventLoopUntil([&] { return !cart().loading(); }));
        cart().addToCart(numbers);
        ASSERT_TRUE(turnEventLoopUntil([&] { return cart().lines().size() == numbers.size(); }));
    }

    // Needs a filled cart. Once the checkout is ready, the totals, the billing address, the terms
    // and the licences can be read.
    void openCheckOut()
    {
        bool ready = false;
        QObject::connect(&cart(), &StoreCartController::checkOutReady, [&] { ready = true; });
        cart().checkOut();
        ASSERT_TRUE(turnEventLoopUntil([&] { return ready; }));
    }

    void enterCard(const QString &number = "4111111111111111")
    {
        cart().setCard({"Ada", "Lovelace", number, "737", 2, 12, 2028});
    }

    // The purchases tested here end in an alert, whether paid, refused or failed, so a new alert
    // means the purchase is over. An answer other than the prompt's own has to be queued before
    // this call.
    void buy()
    {
        const int before = int(prompt.alerts.size());
        cart().continueClicked();
        ASSERT_TRUE(turnEventLoopUntil([&] { return int(prompt.alerts.size()) > before; }));
    }

    // Overview → card data → summary with both boxes ticked.
    void walkToSummary()
    {
        ASSERT_EQ(cart().currentView(), StoreCartController::OverviewView);
        cart().continueClicked();
        ASSERT_EQ(cart().currentView(), StoreCartController::CardView);
        enterCard();
        cart().continueClicked();
        ASSERT_EQ(cart().currentView(), StoreCartController::SummaryView);
        // Both boxes start unticked, also when the sheet is opened a second time within one test,
        // so consent given for an earlier checkout does not count for the next.
        EXPECT_FALSE(cart().state().continueEnabled);
        cart().setTermsAccepted(true);
        cart().setLicencesAccepted(true);
        EXPECT_TRUE(cart().state().continueEnabled);
        EXPECT_EQ(cart().state().continueTitle, "Buy");
    }
};

} // namespace

TEST_F(StoreCartFlow, AcceptedCardPaysTheOrderAndOpensTheOrderHistory)
{
    fillCart({"11", "12"});
    EXPECT_TRUE(cart().addedSomething());
    openCheckOut();
    // 10.50 and 4.50 make 15.00, and with the store's 19 percent VAT 17.85.
    EXPECT_EQ(formatAmount(cart().totals().total, cart().currency()), "17.85 EUR");
    EXPECT_EQ(cart().billingAddress(), "Ada Lovelace\nMain St 1\n10115 Berlin\nGermany");
    EXPECT_EQ(cart().termsText(), "Terms of business: pay what you owe.");
    ASSERT_EQ(cart().licences()->numberOfItems(), 1);
    // Both fonts share one licence, so it is listed once with two entries below it.
    EXPECT_EQ(cart().licences()->itemAtIndex(0)->numberOfItems(), 2);
    walkToSummary();
    EXPECT_EQ(cart().cardSummary(),
              QStringList({"Ada Lovelace", QString(12, u'•') + "1111", "•••", "12/2028"}));

    buy();
    ASSERT_EQ(prompt.alerts.size(), 1);
    EXPECT_EQ(prompt.alerts.back(), "Thank you for your Order");
    EXPECT_EQ(orderHistoryShown, 1);
    EXPECT_EQ(cart().currentView(), StoreCartController::NoView);
    EXPECT_TRUE(cart().lastPaymentSuccessful());
    // The card details must not stay in memory once the order is paid.
    EXPECT_TRUE(cart().card().number.isEmpty());

    const auto pays = service.requestsWithCode(501);
    ASSERT_EQ(pays.size(), 1);
    EXPECT_EQ(pays[0].field("data[orderid]"), "100");
    EXPECT_EQ(pays[0].field("data[renr]"), "R-100");
    EXPECT_EQ(pays[0].field("data[cc_nr]"), "4111111111111111");
    EXPECT_EQ(pays[0].field("data[cc_date_to]"), "12/28");
    EXPECT_EQ(pays[0].field("data[cc_securitycode]"), "737");
    EXPECT_EQ(pays[0].field("data[cc_type]"), "2");
    // Code 500 creates the order and 501 pays it. The tests count the two separately to tell a new
    // order from a further attempt to pay.
    EXPECT_EQ(service.requestsWithCode(500).size(), 1);

    // Nothing secret reached the request log.
    const QString logged = log.texts.join('\n');
    EXPECT_FALSE(logged.contains("4111111111111111"));
    EXPECT_FALSE(logged.contains("737"));
    EXPECT_FALSE(logged.contains("pw-Secret9"));
}

TEST_F(StoreCartFlow, RefusedPaymentRetriesTheSameOrder)
{
    // The states are used up in turn: the first attempt is refused and the second is paid.
    store.setPaymentStates({"refused", "paid"});
    fillCart({"11"});
    openCheckOut();
    walkToSummary();
    prompt.answer({0}); // Retry
    buy();
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_EQ(prompt.askedAlerts()[0].title, "Thank You for your Order");
    EXPECT_TRUE(prompt.askedAlerts()[0].message.contains("reason:\n\nCard limit exceeded\n\nDo you want"));
    EXPECT_EQ(cart().currentView(), StoreCartController::CardView);
    // The order already exists and just its payment is open. The customer therefore stays on the
    // card view, which now has the "Buy" button itself, and the way back to the overview and on to
    // the summary is closed.
    EXPECT_TRUE(cart().repaymentActive());
    const auto s = cart().state();
    EXPECT_EQ(s.continueTitle, "Buy");
    EXPECT_FALSE(s.backEnabled);
    EXPECT_FALSE(s.segmentEnabled[0]);
    EXPECT_TRUE(s.segmentEnabled[1]);
    EXPECT_FALSE(s.segmentEnabled[2]);

    enterCard("5500000000000004");
    buy();
    EXPECT_EQ(prompt.alerts.back(), "Thank you for your Order");
    // The second attempt must not create a second order, or the customer would owe the same fonts
    // twice. Both payments carry the same order number.
    EXPECT_EQ(service.requestsWithCode(500).size(), 1);
    const auto pays = service.requestsWithCode(501);
    ASSERT_EQ(pays.size(), 2);
    EXPECT_EQ(pays[1].field("data[orderid]"), pays[0].field("data[orderid]"));
    EXPECT_EQ(pays[1].field("data[cc_nr]"), "5500000000000004");
}

TEST_F(StoreCartFlow, InvalidCardUnsettledAndFailedPayments)
{
    fillCart({"11"});
    // Code 50: the card again, or the order history.
    store.setCardCodes({50, 7});
    openCheckOut();
    walkToSummary();
    // Declining to check the card again closes the sheet and shows the order history; the cart
    // keeps its line, so the checkout can be opened again below.
    prompt.answer({1}); // Cancel
    buy();
    EXPECT_EQ(prompt.askedAlerts().back().message,
              "Your credit card number or security code is invalid. Do you want to check it again?");
    EXPECT_EQ(cart().currentView(), StoreCartController::NoView);
    EXPECT_EQ(orderHistoryShown, 1);

    // Another error code: the sheet stays, and the next "Buy" makes a new order.
    openCheckOut();
    walkToSummary();
    buy();
    EXPECT_EQ(prompt.alerts.back(), "Error");
    // Unlike code 50, this error asks nothing and closes nothing. The payment has to count as
    // ended, or "Buy" would stay disabled.
    EXPECT_EQ(cart().currentView(), StoreCartController::SummaryView);
    EXPECT_FALSE(cart().paymentActive());
    EXPECT_TRUE(cart().state().continueEnabled);

    // Still in progress after ten questions: not settled.
    store.setCardCodes({0});
    store.setPaymentStates({"inprogress"});
    // Earlier purchases may have asked for the state too, so just the difference belongs to this
    // one.
    const qsizetype asked = service.requestsWithCode(502).size();
    buy();
    EXPECT_EQ(service.requestsWithCode(502).size() - asked, StoreCartController::kPaymentStateRequests);
    EXPECT_TRUE(prompt.askedAlerts().back().message.startsWith("The payment process could not be completed."));
    // One order for each of the three purchases: the invalid card, the other error and the
    // unsettled payment. The order history was opened by the first and the last of them.
    EXPECT_EQ(service.requestsWithCode(500).size(), 3);
    EXPECT_EQ(orderHistoryShown, 2);
}

TEST_F(StoreCartFlow, CardViewGatesTheSummaryAndMarksOnlyOnceSeen)
{
    fillCart({"11"});
    openCheckOut();
    // The card is still empty, yet no field is marked, because the customer has not been shown the
    // card view.
    auto s = cart().state();
    EXPECT_FALSE(s.segmentEnabled[2]);
    EXPECT_FALSE(s.backEnabled);
    EXPECT_EQ(s.failingFields, 0);
    // A click on a disabled segment is ignored; the controller checks this itself and does not
    // rely on the button being disabled.
    cart().segmentClicked(StoreCartController::SummaryView);
    EXPECT_EQ(cart().currentView(), StoreCartController::OverviewView);

    cart().segmentClicked(StoreCartController::CardView);
    // Breaks four rules at once: a one-letter name, seven digits, a two-digit code, and February
    // 2027, which is over on the fixed date in March.
    cart().setCard({"A", "Lovelace", "1234567", "12", 1, 2, 2027});
    s = cart().state();
    EXPECT_EQ(s.failingFields, FirstNameField | NumberField | CodeField | ExpiryField);
    EXPECT_FALSE(s.continueEnabled);
    cart().segmentClicked(StoreCartController::SummaryView);
    EXPECT_EQ(cart().currentView(), StoreCartController::CardView);
    enterCard();
    cart().segmentClicked(StoreCartController::SummaryView);
    EXPECT_EQ(cart().currentView(), StoreCartController::SummaryView);

    // Cancelling clears the card just as a finished payment does.
    cart().cancelCheckOut();
    EXPECT_EQ(cart().currentView(), StoreCartController::NoView);
    EXPECT_TRUE(cart().card().number.isEmpty());
}

TEST_F(StoreCartFlow, FreeCartGoesStraightToTheSummaryAndSendsNoCard)
{
    // The total is zero, so there is nothing to pay, and the checkout opens on the summary with no
    // way back to the views it skipped.
    fillCart({"13"});
    openCheckOut();
    EXPECT_EQ(cart().currentView(), StoreCartController::SummaryView);
    EXPECT_EQ(cart().cardSummary(), QStringList(4, "Not Required."));
    auto s = cart().state();
    EXPECT_FALSE(s.backEnabled);
    EXPECT_FALSE(s.continueEnabled);
    cart().setTermsAccepted(true);
    cart().setLicencesAccepted(true);
    buy();
    const auto pays = service.requestsWithCode(501);
    ASSERT_EQ(pays.size(), 1);
    // A free order is still sent through the payment request, with fixed fill-in values in the
    // card fields instead of anything the customer entered.
    EXPECT_EQ(pays[0].field("data[cc_owner_firstname]"), "FREE");
    EXPECT_EQ(pays[0].field("data[cc_date_to]"), "00/00");
    EXPECT_EQ(pays[0].field("data[cc_securitycode]"), "0000");
    EXPECT_EQ(pays[0].field("data[cc_type]"), "1");
    EXPECT_EQ(pays[0].field("data[cc_nr]"), "0000000000000000");
}

TEST_F(StoreCartFlow, RemoveLicenceCountAndVouchers)
{
    fillCart({"11", "12"});
    cart().changeLicenseCount("12", 3);
    // The lines keep the order in which they were added, so "12" is at index 1. value() gives an
    // empty line for a missing index, which lets the condition be tested even while the cart is
    // reloading.
    ASSERT_TRUE(turnEventLoopUntil([&] { return cart().lines().value(1).licenseCount == "3"; }));
    EXPECT_EQ(service.requestsWithCode(17).back().field("data[licensecount]"), "3");
    cart().removeFromCart({"11"});
    ASSERT_TRUE(turnEventLoopUntil([&] { return cart().lines().size() == 1; }));
    EXPECT_EQ(cart().lines()[0].materialNumber, "12");

    QStringList errors;
    QObject::connect(&cart(), &StoreCartController::voucherError, [&](const QString &m) { errors << m; });
    cart().redeemVoucher("USED");
    // The end of the request is awaited and not the error signal, so a missing message fails the
    // comparison below instead of holding up the test.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !cart().voucherBusy(); }));
    EXPECT_EQ(errors, QStringList{"Voucher already used."});
    cart().redeemVoucher("SPRING");
    // Accepting or deleting a voucher also reloads the cart, as the prices may change, so both
    // conditions must hold before the values are read.
    ASSERT_TRUE(turnEventLoopUntil([&] { return cart().voucherUsed() && !cart().loading(); }));
    EXPECT_EQ(cart().voucherCode(), "SPRING");
    EXPECT_EQ(cart().voucherValue(), "10% off");
    cart().deleteVoucher();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !cart().voucherUsed() && !cart().loading(); }));
    // An answer that cannot be read brings no message from the store, so the customer gets the
    // general text. The voucher was deleted first, so the same code can be entered again.
    service.setFailure(14, StoreService::Failure::ErrorPage);
    cart().redeemVoucher("SPRING");
    ASSERT_TRUE(turnEventLoopUntil([&] { return !cart().voucherBusy(); }));
    EXPECT_EQ(errors.back(), "An unknown error occurred.");

    // Signing out leaves no cart on show for the next customer.
    StoreSignInController::sharedController().signOff();
    EXPECT_TRUE(cart().lines().isEmpty());
    EXPECT_FALSE(cart().rootItem());
}

} // namespace storecart_test
