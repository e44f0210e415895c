// The store window's controller against the loopback store: searches fill the result list,
// the family browser loads its columns on demand, and the preview follows.
#include "../activation/scriptedprompt.h"
#include "../peers/store/storecatalogue.h"
#include "storetestsupport.h"

#include "store/storecontroller.h"
#include "store/storesession.h"

#include <QSignalSpy>
#include <QTest>

namespace storesearchbrowse_test {

namespace {

// Each test gets its own service, filled from the catalogue, and drives the shared controller
// against it. A test acts through the controller, waits until no request is running, then compares
// three sides: what the service received, what the models hold, and which alerts the prompt
// collected.
struct StoreWindowController : StoreTest
{
    // Collects the alerts raised during a test in order, so a test can compare the whole list and
    // notice an unexpected extra one.
    ScriptedPrompt prompt;

    StoreWindowController()
    {
        StoreCatalogue::serve(service);
        // Set here, before a test body first asks for the controller, so the preview setting is in
        // place for everything the test does.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));
    }
    ~StoreWindowController() override
    {
        // Both objects are shared across the process. Without the reset, result lists, loaded
        // browser columns and the current view would leak into the next test.
        StoreController::resetShared();
        StoreSession::resetShared();
    }

    StoreController &controller() { return StoreController::sharedController(); }
    // Gives false when a request is still running after 15 seconds, so callers assert on it. It is
    // also true when no request was ever started, which is why the tests count the service's
    // requests as well.
    bool waitIdle()
    {
        return turnEventLoopUntil([this] { return !controller().requestRunning(); }, 15000);
    }
    void search(StoreSearchForm::Field field, const QString &text)
    {
        controller().searchTextChanged(field, text);
        controller().submitSearch();
        // A fatal assertion in a helper leaves just the helper: after a timeout the failure is
        // recorded, but the calling test goes on with its next line.
        ASSERT_TRUE(waitIdle());
    }
};

} // namespace

TEST_F(StoreWindowController, TextSearchFillsTheResultListAndNothingFoundKeepsIt)
{
    StoreController &store = controller();
    // The spy must exist before the search, because it records nothing emitted earlier.
    QSignalSpy wanted(&store, &StoreController::storeItemWanted);
    search(StoreSearchForm::Text, "aurelia corvid");
    // Fatal, since the next line takes the first element and the list must not be empty there.
    ASSERT_EQ(service.requestsWithCode(100).size(), 1);
    const StoreService::Request request = service.requestsWithCode(100).first();
    EXPECT_EQ(request.field("data[search]"), "aurelia corvid");
    EXPECT_EQ(request.field("data[name]"), "1");
    EXPECT_EQ(request.field("data[family]"), "1");
    EXPECT_EQ(request.field("data[designer]"), "0");
    ASSERT_EQ(store.resultModel().familyIndexes().size(), 2);
    EXPECT_EQ(store.resultModel().familyIndexes().at(1).data().toString(), "Corvid Serif (Northline)");
    EXPECT_GE(wanted.count(), 1);
    // The reply's currency reaches the price column; the buttons are back.
    const QModelIndex corvid = store.resultModel().familyIndexes().at(1);
    // The price is read from the first weight row under the family, not from the family row
    // itself.
    EXPECT_EQ(store.resultModel().rowsUnder(corvid).first().siblingAtColumn(StoreResultModel::Price).data().toString(),
              "59.00 EUR");
    EXPECT_TRUE(store.searchForm().searchEnabled());
    EXPECT_FALSE(store.searchForm().cancelEnabled());

    search(StoreSearchForm::Text, "zebra");
    // Comparing the whole list also proves that the first, successful search raised no alert.
    EXPECT_EQ(prompt.alerts, QStringList({"Nothing Found"}));
    EXPECT_EQ(store.resultModel().familyIndexes().size(), 2);

    // A text that looks like more fields is sent as one value.
    search(StoreSearchForm::Text, "brix&data[search]=x");
    // Unescaped, the ampersand would split the form body and the second data[search] would compete
    // with the first. The service must get the text back unchanged.
    EXPECT_EQ(service.requestsWithCode(100).last().field("data[search]"), "brix&data[search]=x");
}

TEST_F(StoreWindowController, PostScriptSearchSelectsTheFoundWeightAndDamagedRepliesLoseNothing)
{
    StoreController &store = controller();
    QSignalSpy selected(&store, &StoreController::selectRows);
    store.startSearchForFontWithPostScriptName("BrixtonSansBlack");
    ASSERT_TRUE(waitIdle());
    // value(0) yields an empty request when none arrived, so a missing request fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(service.requestsWithCode(400).value(0).field("data[name]"), "BrixtonSansBlack");
    EXPECT_EQ(store.topView(), StoreController::SearchForm);
    EXPECT_FALSE(store.searchForm().fieldEnabled(StoreSearchForm::Text));
    ASSERT_EQ(selected.count(), 1);
    // The outer first() is the recorded emission, the inner one its first argument, which carries
    // the rows to select.
    const QModelIndexList rows = selected.first().first().value<QModelIndexList>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().data().toString(), "Brixton Sans Black");

    // A family-name search turns font names off and asks for families.
    store.startSearchForFontWithFamilyName("Corvid");
    ASSERT_TRUE(waitIdle());
    const StoreService::Request family = service.requestsWithCode(100).last();
    EXPECT_EQ(family.field("data[name]"), "0");
    EXPECT_EQ(family.field("data[family]"), "1");
    ASSERT_EQ(store.resultModel().familyIndexes().size(), 1);

    // A reply that is no property list: "Store Unavailable", the list stays.
    service.setFailure(100, StoreService::Failure::HtmlPage);
    search(StoreSearchForm::Text, "aurelia");
    EXPECT_TRUE(prompt.alerts.contains("Store Unavailable"));
    // The one family left is the result of the Corvid search above.
    EXPECT_EQ(store.resultModel().familyIndexes().size(), 1);
    // A cancelled search ends and gives the buttons back.
    service.setFailure(100, StoreService::Failure::Hold);
    // The search helper is not used here: it waits for idle, and a held reply would keep it
    // waiting until the timeout.
    store.searchTextChanged(StoreSearchForm::Text, "aurelia");
    store.submitSearch();
    // Checked before the event loop turns again, so the request has to count as running as soon as
    // the search is submitted.
    EXPECT_TRUE(store.requestRunning());
    EXPECT_TRUE(store.searchForm().cancelEnabled());
    store.cancelSearch();
    // The reply is still held, so idle can be reached here just through the cancel.
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(store.searchForm().searchEnabled());
}

TEST_F(StoreWindowController, LinksSearchOrRequestAndShortTermsWarn)
{
    StoreController &store = controller();
    // Two letters are too few: the link ends in a warning and no request starts.
    store.handleRequestedURL("search/ab");
    EXPECT_EQ(prompt.alerts, QStringList({"Warning"}));
    EXPECT_FALSE(store.requestRunning());

    store.handleRequestedURL("search/brixton");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service.requestsWithCode(100).value(0).field("data[search]"), "brixton");
    // A search link also fills the form, so the user sees the term that was searched.
    EXPECT_EQ(store.searchForm().text(StoreSearchForm::Text), "brixton");
    EXPECT_EQ(store.topView(), StoreController::SearchForm);
    ASSERT_EQ(store.resultModel().familyIndexes().size(), 1);

    store.handleRequestedURL("req=2&id=103&s=Serif");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service.requestsWithCode(202).value(0).field("data[familyid]"), "103");
    ASSERT_EQ(store.resultModel().familyIndexes().size(), 1);
    // The list held one family before this link too, so the size proves nothing. The name shows
    // that Brixton was replaced by family 103.
    EXPECT_EQ(store.resultModel().index(0, 0).data().toString(), "Corvid Serif (Northline)");
    // The same link with one extra field is refused as a whole, not sent without that field: the
    // count of 202 requests stays at 1.
    store.handleRequestedURL("req=2&id=103&s=Serif&data[x]=1");
    EXPECT_FALSE(store.requestRunning());
    EXPECT_EQ(service.requestsWithCode(202).size(), 1);
}

TEST_F(StoreWindowController, BrowserLoadsEachColumnOnceAndSelectedFamiliesInOneRequest)
{
    StoreController &store = controller();
    StoreBrowserModel &browser = store.browserModel();
    store.goBrowse();
    store.initialBrowserLoad();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service.requestsWithCode(312).size(), 1);
    EXPECT_EQ(store.topView(), StoreController::Browser);
    EXPECT_EQ(store.middleView(), StoreController::BrowserResultList);
    EXPECT_EQ(store.bottomView(), StoreController::Preview);
    ASSERT_EQ(browser.rowCount(), 2);
    const QModelIndex sans = browser.index(0, 0);
    // The group reports children before its column has been loaded, so a view can offer to open
    // it.
    EXPECT_TRUE(browser.hasChildren(sans));

    store.browserClicked(sans, {});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(service.requestsWithCode(313).size(), 1);
    EXPECT_EQ(service.requestsWithCode(313).first().field("data[params]"), "1");
    ASSERT_EQ(browser.rowCount(sans), 2);
    // The column is already there, so this click must start nothing. No wait is needed, because a
    // new request would show as running at once.
    store.browserClicked(sans, {});
    EXPECT_FALSE(store.requestRunning());
    EXPECT_EQ(service.requestsWithCode(313).size(), 1);

    // These indexes can be taken just now, after the column under the group has arrived.
    const QModelIndex aurelia = browser.index(0, 0, sans);
    const QModelIndex brixton = browser.index(1, 0, sans);
    EXPECT_TRUE(browser.isFamily(aurelia));
    // A family is a leaf in the browser; its weights appear in the browser's result list instead.
    EXPECT_FALSE(browser.hasChildren(aurelia));
    // The second argument is the full selection. Both families go out as one comma-separated list,
    // "101,102", although one row was clicked.
    store.browserClicked(brixton, {aurelia, brixton});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(service.requestsWithCode(202).size(), 1);
    EXPECT_EQ(service.requestsWithCode(202).first().field("data[familyid]"), "101,102");
    EXPECT_EQ(store.browserResultModel().familyIndexes().size(), 2);
    // The families' weights fill the preview at once, the pack by its members and a name once.
    QStringList titles;
    for (const StorePreview::Entry &entry : store.pager().entries())
        titles << entry.title;
    // Joining the titles checks order, count and duplicates in one comparison.
    EXPECT_EQ(titles.join(","), "Aurelia Regular,Aurelia Bold,Brixton Sans Light,Brixton Sans Black");
    EXPECT_TRUE(store.pager().entries().front().url.startsWith(service.url() + "preview?fg_r="));

    // A failed column request leaves the group without children; a second click retries.
    service.setFailure(313, StoreService::Failure::ErrorPage);
    const QModelIndex serif = browser.index(1, 0);
    store.browserClicked(serif, {});
    ASSERT_TRUE(waitIdle());
    // Staying unloaded after the failure is what lets the next click ask again; a loaded group
    // would ignore it, as above.
    EXPECT_FALSE(browser.childrenLoaded(serif));
    service.setFailure(313, StoreService::Failure::None);
    store.browserClicked(serif, {});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(browser.rowCount(serif), 1);
}

TEST_F(StoreWindowController, RepliesOfTheWrongShapeGiveEmptyListsAndKeepEverythingElse)
{
    StoreController &store = controller();
    // Families that are no list, groups that are no dictionaries, ids that are no texts.
    service.setRequestObserver({});
    service.setReply(100, {{"status", StoreService::status(0)}, {"families", "not a list"}, {"found", 7}});
    // Of the three subgroups, a text, a number and a dictionary, just the dictionary becomes a
    // row, hence the row count of 1 below.
    service.setReply(312, {{"status", StoreService::status(0)},
                           {"subgroups", QVariantList{"text", 3, QVariantMap{{"name", "Only"}, {"code", "x"}}}}});
    search(StoreSearchForm::Text, "anything");
    EXPECT_EQ(store.resultModel().familyIndexes().size(), 0);
    store.initialBrowserLoad();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(store.browserModel().rowCount(), 1);
    // A group whose code is no number asks nothing.
    store.browserClicked(store.browserModel().index(0, 0), {});
    EXPECT_FALSE(store.requestRunning());
    // Unlike the search for "zebra", the malformed family list empties the result list without any
    // alert.
    EXPECT_TRUE(prompt.alerts.isEmpty());
}

// Needs neither the service nor the controller, so it works on a bare model.
TEST(StoreBrowserModel, TypedTextSelectsTheFirstNameThatSortsAtOrAfterIt)
{
    StoreBrowserModel model;
    const auto group = [](const char *name) { return QVariantMap{{"name", name}, {"id", name}, {"code", "1"}}; };
    // The empty index stands for the root, and the names are handed over in sorted order.
    model.setChildren({}, {group("Antiqua"), group("Gothic"), group("Grotesk"), group("Script")});
    struct Case { QString typed; int row; };
    // Case is ignored: "GR" passes Gothic and stops at Grotesk, row 2. "gz" sorts after Grotesk,
    // so it lands on Script, row 3. Nothing sorts at or after "z", so the last row is taken, and
    // empty text gives the first.
    const Case cases[] = {{"g", 1}, {"GR", 2}, {"gz", 3}, {"z", 3}, {"a", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(model.rowForTypedText({}, c.typed), c.row) << c.typed.toStdString();
    // Antiqua has no children, so there is no row to select.
    EXPECT_EQ(model.rowForTypedText(model.index(0, 0), "a"), -1);
    // Children arrive once.
    model.setChildren({}, {group("Other")});
    // The second call for the same parent is ignored: the count is neither 1 nor 5.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(StoreWindowController, StoreHomeShowsTheDescriptorsPageAndKeepsOnlyTheStoresLinksInside)
{
    StoreController &store = controller();
    QSignalSpy pages(&store, &StoreController::webPageWanted);
    const QUrl home(service.url() + QStringLiteral("home.html"));
    // A descriptor that names a local file shows nothing.
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", "file:///etc/passwd"}})});
    store.goHome();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !service.requests().isEmpty(); }, 15000));
    // A signal that must not come gives nothing to wait for, so once the service has seen the
    // request the reply gets a fixed 200 ms to take effect.
    QTest::qWait(200);
    EXPECT_EQ(pages.count(), 0);
    EXPECT_NE(store.currentView(), StoreController::MainWebView);

    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
    // The refused page was not remembered, so this call asks for the descriptor again and gets the
    // new answer.
    store.goHome();
    ASSERT_TRUE(turnEventLoopUntil([&] { return pages.count() == 1; }, 15000));
    EXPECT_EQ(pages.first().at(0).value<StoreController::ViewType>(), StoreController::MainWebView);
    EXPECT_EQ(pages.first().at(1).toUrl(), home);
    EXPECT_FALSE(store.usingSplitView());
    EXPECT_EQ(store.currentView(), StoreController::MainWebView);
    EXPECT_EQ(store.webPage(StoreController::MainWebView), home);
    // Once loaded, Store Home shows the same page again without asking.
    const qsizetype asked = service.requests().size();
    // Leaves the page first, so the check below proves that Store Home switches back to it.
    store.goSearch();
    store.goHome();
    EXPECT_EQ(store.currentView(), StoreController::MainWebView);
    EXPECT_EQ(service.requests().size(), asked);

    // The host decides, and both http and https pass. Other schemes and an empty address count as
    // outside.
    const std::pair<const char *, bool> links[] = {
        {"https://127.0.0.1:1/other/page", true}, // the store's host, any port and path
        {"http://127.0.0.1/", true},
        {"https://example.org/fonts", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto &[link, inside] : links)
        EXPECT_EQ(store.isStoreAddress(QUrl(QString::fromLatin1(link))), inside) << link;
}

TEST_F(StoreWindowController, ChoosingAWeightLoadsItsMoreInformationPageOnce)
{
    StoreController &store = controller();
    QSignalSpy pages(&store, &StoreController::webPageWanted);
    const QUrl page(service.url() + QStringLiteral("about/aurelia.html"));
    service.setPathAnswer("/typarium/info/aurelia", {StorePlist::xml(QVariantMap{{"page", page.toString()}})});
    QVariantMap family = StoreCatalogue::families().first().toMap();
    QVariantList weights = family.value("weights").toList();
    QVariantMap weight = weights.first().toMap();
    // The entry holds the address of a descriptor, not of the page. The controller has to fetch
    // the descriptor first and then show the page it names.
    weight.insert("info", service.url() + QStringLiteral("info/aurelia"));
    // The maps and lists taken out of a QVariant are copies, so the change is written back level
    // by level: weight into weights, then weights into family.
    weights[0] = weight;
    family.insert("weights", weights);
    // Fills the result list directly, without a search, so the altered weight is in it.
    store.setRootItem(StoreItem::storeItemWithArray({family}), false);
    const QModelIndex familyRow = store.resultModel().index(0, 0);
    QModelIndex withInfo;
    // Finds the row by its info entry, so the test does not depend on where the list places that
    // weight.
    for (const QModelIndex &row : store.resultModel().rowsUnder(familyRow)) {
        if (!store.resultModel().infosAt(row)->value("info").toString().isEmpty())
            withInfo = row;
    }
    ASSERT_TRUE(withInfo.isValid());
    store.listSelectionChanged({withInfo});
    ASSERT_TRUE(turnEventLoopUntil([&] { return pages.count() == 1; }, 15000));
    EXPECT_EQ(pages.first().at(0).value<StoreController::ViewType>(), StoreController::AboutWebView);
    EXPECT_EQ(pages.first().at(1).toUrl(), page);
    EXPECT_EQ(store.webPage(StoreController::AboutWebView), page);
    // The same page again is not loaded twice.
    store.listSelectionChanged({withInfo});
    // Again a fixed wait, because a second load would show up just as an extra signal.
    QTest::qWait(300);
    EXPECT_EQ(pages.count(), 1);
}

} // namespace storesearchbrowse_test
