// Favourites and the font information windows against the loopback store.
#include "storetestsupport.h"
#include "../peers/store/favouritehandlers.h"

#include "additions/keychainstores.h"
#include "store/storecontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storefontinfo.h"
#include "store/storeresultmodel.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"

#include <QSignalSpy>
#include <QTest>

namespace storefavoritesinfo_test {

namespace {

// Puts a signed-out customer in front of a store with a catalogue and a favourites list. The
// controllers involved are shared objects that outlive a test, so whatever the constructor hands
// them is taken back in the destructor.
struct StoreFavorites : StoreTest
{
    InMemoryKeychainStore keychain;
    ScriptedPrompt prompt;
    // Counts how often the sign-in sheet was asked for; no real sheet appears.
    int sheetsShown = 0;
    // What the favourites controller is told when it asks whether its list is on show. Tests set
    // it to false to act as a customer who has moved on.
    bool shown = true;
    // The store's list of favourites, shared with the handlers, so a test can fill it without
    // sending a request.
    std::shared_ptr<StoreFavouriteHandlers::Book> book = std::make_shared<StoreFavouriteHandlers::Book>();

    StoreFavorites()
    {
        Keychain::setStore(&keychain);
        // Removes an address kept by an earlier test, so that the customer starts out signed out.
        UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
        // The comma expression counts the call and then returns true, which reports the sheet as
        // shown.
        StoreSignInController::sharedController().setSheetPresenter([this] { return ++sheetsShown, true; });
        StoreCatalogue::serve(service);
        StoreFavouriteHandlers::serve(service, book);
        favorites().setFavoritesShown([this] { return shown; });
    }
    ~StoreFavorites() override
    {
        // The callbacks given to the shared controllers capture this fixture, so the controllers
        // go first. The keychain is a member of the fixture and is unhooked before it is
        // destroyed.
        StoreFavoritesController::resetShared();
        StoreController::resetShared();
        StoreSignInController::resetShared();
        Keychain::setStore(nullptr);
    }

    StoreFavoritesController &favorites() { return StoreFavoritesController::sharedController(); }
    StoreResultModel &results() { return StoreController::sharedController().resultModel(); }

    QStringList familyNames()
    {
        // Reads the names from the model, so the tests compare what the result list would show and
        // not what the store sent.
        QStringList names;
        for (const QModelIndex &family : results().familyIndexes())
            names << family.data().toString();
        return names;
    }

    bool waitIdle()
    {
        // True at once when nothing is loading, so it only says something after a call that has
        // already started an operation.
        return turnEventLoopUntil([this] { return !favorites().loading(); });
    }

    // Signed in silently with a kept password, and the (empty) list loaded.
    void signInAndLoad()
    {
        CoreController::sharedController().setStoreSignInKey(QStringLiteral("K3Y"));
        service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
        UserDefaults::standardUserDefaults().setString("ada@example.com", StoreSignInController::emailPreference());
        // With the address in the preferences and its password in the keychain, signing in needs
        // no sheet.
        Keychain::putPasswordInKeychainForEmail("ada@example.com", "pw");
        // The spy exists before the load begins, so it can't miss the signal.
        QSignalSpy loaded(&favorites(), &StoreFavoritesController::favoritesLoaded);
        favorites().loadFavorites();
        ASSERT_TRUE(turnEventLoopUntil([&] { return loaded.count() == 1; }));
    }
};

// The catalogue as the result list shows it.
std::shared_ptr<StoreItem> catalogue()
{
    return StoreItem::storeItemWithArray(StoreCatalogue::families());
}

} // namespace

TEST(StoreFavoriteNumbers, RowsGiveTheirWeightsNumbersOnceInRowOrder)
{
    StoreResultModel model;
    model.setRootItem(catalogue());
    const QModelIndex aurelia = model.index(0, 0);
    // Aurelia's weights as the model orders them, and the pack's first member.
    QModelIndex pack, regular;
    // The rows are picked by material number because their order is up to the model, not to the
    // catalogue.
    for (const QModelIndex &weight : model.rowsUnder(aurelia)) {
        if (model.infosAt(weight)->value("materialnr") == "1003")
            pack = weight;
        if (model.infosAt(weight)->value("materialnr") == "1001")
            regular = weight;
    }
    ASSERT_TRUE(pack.isValid() && regular.isValid());
    model.setOpen(pack, true);
    const QModelIndex member = model.rowsUnder(pack).value(0);
    // Checks that the first row under the opened pack is a member; with any other row the pack
    // case below would test something else.
    ASSERT_EQ(model.kindAt(member), StoreResultModel::Kind::PackMember);
    const QModelIndex brixton = model.familyIndexes().at(1);

    struct Case { const char *what; QModelIndexList rows; QStringList numbers; };
    // In the third case the rows are passed as regular, brixton, aurelia. The numbers still come
    // out in the order of the list, Aurelia's three before 2001 and 2002, and the 1001 of the
    // single weight is not repeated.
    const QList<Case> cases = {
        {"a family gives all its weights, the pack's own number among them", {brixton}, {"2001", "2002"}},
        {"a pack member stands for its pack", {member}, {"1003"}},
        {"a weight and its family: each number once, in row order", {regular, brixton, aurelia},
         StoreFavoritesController::materialNumbers(model, {aurelia}) + QStringList{"2001", "2002"}},
        {"nothing chosen", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoreFavoritesController::materialNumbers(model, c.rows), c.numbers) << c.what;
    // The expected value of the third case is itself built with materialNumbers(), so the number
    // of Aurelia's entries is checked separately here.
    EXPECT_EQ(StoreFavoritesController::materialNumbers(model, {aurelia}).size(), 3);
}

TEST_F(StoreFavorites, AddedFontsAreListedAndARemovalReloadsTheList)
{
    signInAndLoad();
    EXPECT_TRUE(familyNames().isEmpty());
    // Loading the favourites also switches the store window to the result list, with the preview
    // below it.
    EXPECT_EQ(StoreController::sharedController().topView(), StoreController::ResultList);
    EXPECT_EQ(StoreController::sharedController().bottomView(), StoreController::Preview);

    favorites().addToFavorites({"2001", "3001"});
    ASSERT_TRUE(waitIdle());
    const auto added = service.requestsWithCode(21);
    ASSERT_EQ(added.size(), 1);
    // Several fonts go out in one request, their numbers joined by commas.
    EXPECT_EQ(added[0].field("data[materialnr]"), QStringLiteral("2001,3001"));
    EXPECT_EQ(added[0].field("key"), QStringLiteral("K3Y"));
    // An addition does not reload the list.
    EXPECT_EQ(service.requestsWithCode(20).size(), 1);

    QSignalSpy loaded(&favorites(), &StoreFavoritesController::favoritesLoaded);
    favorites().loadFavorites();
    ASSERT_TRUE(turnEventLoopUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(familyNames(), (QStringList{"Brixton Sans (Velmo Type)", "Corvid Serif (Northline)"}));

    // Removing reloads: the list follows the store.
    favorites().removeFromFavorites({"3001"});
    // The spy has already counted the load asked for above, so a count of 2 is the reload that the
    // removal started by itself.
    ASSERT_TRUE(turnEventLoopUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(service.requestsWithCode(22).value(0).field("data[materialnr]"), QStringLiteral("3001"));
    EXPECT_EQ(familyNames(), QStringList{"Brixton Sans (Velmo Type)"});

    // A refused removal reloads nothing; a list the store refuses empties the result list.
    QSignalSpy finished(&favorites(), &StoreFavoritesController::operationFinished);
    // 999 is not among the favourites, so the store refuses to remove it.
    favorites().removeFromFavorites({"999"});
    ASSERT_TRUE(turnEventLoopUntil([&] { return finished.count() == 1; }));
    // The second argument of the signal tells whether the operation succeeded.
    EXPECT_FALSE(finished[0][1].toBool());
    // Three lists so far: at sign-in, on request and after the successful removal. A fourth would
    // come from the refused one.
    EXPECT_EQ(service.requestsWithCode(20).size(), 3);
    EXPECT_TRUE(prompt.alerts.isEmpty());
}

TEST_F(StoreFavorites, AListArrivingAfterTheCustomerLeftChangesNothing)
{
    signInAndLoad();
    book->numbers = {"2001"};
    // The customer searches while the list is on its way.
    favorites().loadFavorites();
    // Set after the load has started, so whether the list is on show has to be asked when the
    // reply arrives and not just when the request is sent.
    shown = false;
    StoreController::sharedController().setRootItem(catalogue(), false);
    ASSERT_TRUE(waitIdle());
    // The list was asked for a second time, so the result below is not simply due to a request
    // that never went out.
    EXPECT_EQ(service.requestsWithCode(20).size(), 2);
    ASSERT_TRUE(turnEventLoopUntil([&] { return familyNames().size() == 3; }));
    EXPECT_EQ(StoreController::sharedController().resultModel().rootItem()->count(), 3);

    // Damaged or refused lists show no fonts.
    shown = true;
    service.setFailure(20, StoreService::Failure::HtmlPage);
    favorites().loadFavorites();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(familyNames().isEmpty());
    service.setFailure(20, StoreService::Failure::None);
    // The refusal carries a full set of families next to status 16, so the test fails if the
    // families are used without looking at the status first.
    service.addRequestObserver([this](const StoreService::Request &request) {
        if (request.code() == 20)
            service.setReply(20, {{"status", StoreService::status(16)}, {"families", StoreCatalogue::families()}});
    });
    favorites().loadFavorites();
    ASSERT_TRUE(waitIdle());
    // One list at sign-in, one before the search, the damaged one and the refused one: each load
    // really asked the store and did not show an earlier state.
    EXPECT_EQ(service.requestsWithCode(20).size(), 4);
    EXPECT_TRUE(familyNames().isEmpty());
}

TEST_F(StoreFavorites, AddingWhileSignedOutAsksThroughTheSheetAndSendsNothing)
{
    favorites().addToFavorites({"2001"});
    // The sheet is asked for once, and the fixture leaves it unanswered, so the addition must not
    // reach the store.
    EXPECT_EQ(sheetsShown, 1);
    EXPECT_TRUE(service.requests().isEmpty());
}

// --- Information windows ---

namespace {

// A weight as the result list would hand it over, with id and material number the same. A null
// license leaves the key out altogether, which is not the same as an empty licence.
QVariantMap weightInfos(const char *name, const char *id, const char *license = "L7")
{
    QVariantMap infos{{"name", name}, {"id", id}, {"materialnr", id}, {"psname", QString(name).remove(' ')},
                      {"formatextended", "OpenType PS"}, {"cf", QStringList{"Latin", "Kerning"}},
                      {"designer", "Ada Velmo"}, {"priceWithVat", "49.00"}};
    if (license)
        infos.insert("license", license);
    return infos;
}

struct StoreInfo : StoreTest
{
    std::shared_ptr<StoreFavouriteHandlers::Book> book = std::make_shared<StoreFavouriteHandlers::Book>();

    StoreInfo()
    {
        StoreFavouriteHandlers::serve(service, book);
        StoreSession::sharedSession().processStatus(StoreCatalogue::status(0));
    }
    ~StoreInfo() override
    {
        // The windows go before the session, together with the requests they still have running.
        StoreFontInfoController::resetShared();
        StoreSession::resetShared();
    }

    StoreFontInfoController &manager() { return StoreFontInfoController::sharedController(); }

    StoreFontInfoWindowController *open(const QList<QVariantMap> &weights)
    {
        manager().showInfosForWeights(weights);
        // A new window is added at the end, so this is the right one only when the call opens a
        // window. When an open window is reused, last() may be another one. The manager keeps
        // ownership of the pointer.
        return manager().controllers().last();
    }

    static QStringList titles(const StoreFontInfoWindowController &window)
    {
        QStringList out;
        for (const auto &row : window.summaryRows())
            out << row.title;
        return out;
    }
};

} // namespace

TEST_F(StoreInfo, AWeightsSummaryLicenceAndCharacterMapsComeFromTheStore)
{
    StoreFontInfoWindowController *window = open({weightInfos("Aurelia Regular", "1001")});
    // Created after the window was opened, so it counts only a raise that comes later, while the
    // information loads.
    QSignalSpy raised(window, &StoreFontInfoWindowController::raiseWanted);
    // Waits for both: a window that is idle but has no picture, or has a picture but is still
    // loading, is not finished.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !window->characterMapImage().isNull() && !window->busy(); }));
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(window->title(), QStringLiteral("Aurelia Regular"));

    const QList<StoreFontInfoWindowController::Row> &rows = window->summaryRows();
    EXPECT_EQ(titles(*window), (QStringList{"PostScript Name", "Format", "Character Set Features", "Designer",
                                            "Description", "Material number", "Price"}));
    EXPECT_EQ(rows.value(0).content, QStringLiteral("AureliaRegular"));
    EXPECT_EQ(rows.value(2).content, QStringLiteral("Latin, Kerning"));
    // The weight passed in has no description, so this row has to come from the reply to request
    // 211.
    EXPECT_EQ(rows.value(4).content, QStringLiteral("Drawn for text, weight 1001."));
    EXPECT_EQ(rows.value(6).content, QStringLiteral("49.00 EUR"));
    EXPECT_EQ(service.requestsWithCode(211).value(0).field("data[weightid]"), QStringLiteral("1001"));

    // The licence request names the licence, then the weight's identifier and number.
    const auto licence = service.requestsWithCode(16);
    ASSERT_EQ(licence.size(), 1);
    // Only the data[...] fields are kept, so key, platform and the like don't matter. The list
    // keeps the order of sending, which is part of the comparison.
    QStringList fields;
    for (const auto &[name, value] : licence[0].fields)
        if (name.startsWith("data["))
            fields << name + "=" + value;
    EXPECT_EQ(fields, (QStringList{"data[licenseid]=L7", "data[orderid]=1001", "data[materialr]=1001"}));
    EXPECT_EQ(window->licenseText(), QStringLiteral("Desktop licence L7 für fünf Rechner."));

    // Glyph map; Windows with an encoding of two pages; Macintosh Roman as one page of id 0.
    const StoreInfoCharacterMapItem &root = window->characterMapRoot();
    ASSERT_EQ(root.numberOfItems(), 3);
    const auto glyphs = root.itemAtIndex(0), windows = root.itemAtIndex(1), mac = root.itemAtIndex(2);
    // The type says what an item is: 4 is the glyph map, 2 an encoding that groups pages, and 3 a
    // page with a picture of its own.
    EXPECT_EQ(glyphs->type(), 4);
    EXPECT_EQ(glyphs->value().toString(), service.url() + "charmap/glyphs");
    EXPECT_EQ(windows->title(), QStringLiteral("Windows"));
    ASSERT_EQ(windows->numberOfItems(), 1);
    EXPECT_EQ(windows->itemAtIndex(0)->type(), 2);
    EXPECT_EQ(windows->itemAtIndex(0)->numberOfItems(), 2);
    EXPECT_EQ(windows->itemAtIndex(0)->itemAtIndex(1)->title(), QStringLiteral("Latin-1 Supplement"));
    ASSERT_EQ(mac->numberOfItems(), 1);
    // An encoding whose one page has id 0 is not kept as a group: it becomes the page itself and
    // keeps the title of the encoding.
    EXPECT_EQ(mac->itemAtIndex(0)->type(), 3);
    EXPECT_EQ(mac->itemAtIndex(0)->title(), QStringLiteral("Roman"));
    // The glyph map is shown first: the store's picture, not the error picture.
    EXPECT_EQ(window->selectedCharacterMap(), glyphs.get());
    EXPECT_EQ(window->characterMapImage().size(), QSize(600, 90));

    // A page whose picture is no image shows the error picture.
    service.setPathAnswer("/typarium/charmap/map-1-0-0", {"not a picture", 200, {}});
    window->selectCharacterMap(mac->itemAtIndex(0).get());
    // The reply has status 200, so it is decoding the picture that fails here and not the request.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !window->busy(); }));
    EXPECT_EQ(window->characterMapImage(), StoreFontInfoWindowController::errorImage());
    // An address of another kind than the store's is never opened.
    const int asked = service.requests().size();
    // Built with type 3, like a page that can be shown, so only its file address can be the reason
    // to refuse it.
    const StoreInfoCharacterMapItem local(QStringLiteral("Local"), QStringLiteral("file:///etc/hostname"), 3);
    window->selectCharacterMap(&local);
    // Checked without turning the event loop: the address is refused within the call and the
    // window never becomes busy.
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(window->characterMapImage(), StoreFontInfoWindowController::errorImage());
    window->selectCharacterMap(mac->itemAtIndex(0).get());
    ASSERT_TRUE(turnEventLoopUntil([&] { return !window->busy(); }));
    // One more request for two selections: the file address caused none, and choosing the page
    // again does load it again.
    EXPECT_EQ(service.requests().size(), asked + 1);
    // Platforms and encodings only group: choosing one loads nothing.
    window->selectCharacterMap(windows.get());
    // The selection stays on the page chosen before and does not move to the group.
    EXPECT_EQ(window->selectedCharacterMap(), mac->itemAtIndex(0).get());
}

TEST_F(StoreInfo, MissingLicencesIdentifiersAndFailedRequestsDegradeWithoutStopping)
{
    // No licence: "Not Available", and the character maps still load.
    StoreFontInfoWindowController *unlicensed = open({weightInfos("Corvid Serif Text", "3001", nullptr)});
    ASSERT_TRUE(turnEventLoopUntil([&] { return unlicensed->characterMapRoot().numberOfItems() > 0; }));
    EXPECT_EQ(unlicensed->licenseText(), QStringLiteral("Not Available"));
    EXPECT_TRUE(service.requestsWithCode(16).isEmpty());
    // The character maps are asked for with code 210, by material number, and need no licence.
    EXPECT_EQ(service.requestsWithCode(210).value(0).field("data[materialnr]"), QStringLiteral("3001"));

    // The weight information fails: the rows from the weight itself stay, the licence follows.
    service.setFailure(211, StoreService::Failure::ErrorPage);
    // The licence request fails as well, with a page that is no reply. It must end in the same
    // text as a weight without a licence.
    service.setFailure(16, StoreService::Failure::HtmlPage);
    StoreFontInfoWindowController *failed = open({weightInfos("Brixton Sans Light", "2001")});
    // The licence is read as soon as the maps are there, so it has to be settled by the time they
    // arrive.
    ASSERT_TRUE(turnEventLoopUntil([&] { return failed->characterMapRoot().numberOfItems() > 0; }));
    EXPECT_FALSE(titles(*failed).contains("Description"));
    // The seven rows of a full summary less the description, which only the store supplies.
    EXPECT_EQ(titles(*failed).size(), 6);
    EXPECT_EQ(failed->licenseText(), QStringLiteral("Not Available"));

    // Both windows must be idle before the requests are counted, or a late one of theirs would be
    // taken for a request of the next window.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !failed->busy() && !unlicensed->busy(); }));
    // No identifier: nothing is asked and the window stays untitled and busy.
    const int before = service.requests().size();
    // Has a name but neither id nor material number, so there is nothing to ask the store with.
    QVariantMap bare{{"name", "Aurelia Bold"}};
    StoreFontInfoWindowController *bareWindow = open({bare});
    QTest::qWait(100);
    EXPECT_EQ(service.requests().size(), before);
    EXPECT_TRUE(bareWindow->busy());
    EXPECT_TRUE(bareWindow->title().isEmpty());
}

TEST_F(StoreInfo, WeightNavigationStaysInsideTheList)
{
    // With the replies held back, nothing the store sends can change the windows while the test
    // steps through the weights.
    service.setFailure(211, StoreService::Failure::Hold);
    StoreFontInfoWindowController *single = open({weightInfos("A", "1")});
    EXPECT_FALSE(single->chooserEnabled());
    EXPECT_FALSE(single->canGoNext() || single->canGoPrevious());

    StoreFontInfoWindowController *three = open({weightInfos("A", "1"), weightInfos("B", "2"), weightInfos("C", "3")});
    EXPECT_TRUE(three->chooserEnabled());
    // At the first weight going back does nothing; it does not wrap round to the last.
    three->previousWeight();
    EXPECT_EQ(three->currentPosition(), 0);
    three->selectWeight(2);
    EXPECT_EQ(three->currentPosition(), 2);
    QSignalSpy changed(three, &StoreFontInfoWindowController::weightChanged);
    three->nextWeight();
    EXPECT_EQ(three->currentPosition(), 2);
    // A step past the end leaves the position alone and emits no signal, so listeners don't load
    // the same weight again.
    EXPECT_EQ(changed.count(), 0);
    three->previousWeight();
    EXPECT_EQ(three->currentWeight()->value("name").toString(), QStringLiteral("B"));
    // Abandoned requests may still reach the store, and in any order.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        const auto asked = service.requestsWithCode(211);
        // Looks through all requests and not just the last, since those of weights already left
        // may arrive after the one for "2".
        return std::any_of(asked.begin(), asked.end(),
                           [](const auto &r) { return r.field("data[weightid]") == QStringLiteral("2"); });
    }));
    // Position 7 is outside the list of three and is ignored, not moved to the nearest valid one.
    three->selectWeight(7);
    EXPECT_EQ(three->currentPosition(), 1);

    // Only the three tabs exist; the character maps open with the "characters" one.
    three->setTab("characters");
    EXPECT_TRUE(three->characterMapsOpen());
    three->setTab("elsewhere");
    // An unknown name keeps the current tab, so the character maps stay open.
    EXPECT_EQ(three->tab(), QStringLiteral("characters"));
    three->setTab("summary");
    EXPECT_FALSE(three->characterMapsOpen());
}

// The windows' requests end with their owner: none is left waiting on its network thread
// while the program ends.
TEST_F(StoreInfo, TheOwnersEndTakesItsWindowsAndTheirRequests)
{
    service.setFailure(211, StoreService::Failure::Hold);
    // A QPointer becomes null when its object is destroyed, which is how the test sees the end of
    // the window and of its request.
    const QPointer<StoreFontInfoWindowController> window = open({weightInfos("A", "1"), weightInfos("B", "2")});
    ASSERT_TRUE(turnEventLoopUntil([&] { return !service.requestsWithCode(211).isEmpty(); }));
    // The connection is a child object of the window, so deleting the window deletes it too.
    const QPointer<QObject> request = window->findChild<StoreConnection *>();
    // Without this check a request that was never found would look like one that had ended.
    ASSERT_FALSE(request.isNull());
    StoreFontInfoController::resetShared();
    // No event loop turns in between, so window and request have to be deleted within
    // resetShared() and not at some later turn.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(request.isNull());
}

TEST_F(StoreInfo, OpenWindowsAreReusedForOneWeightAndNewOnesCascade)
{
    service.setFailure(211, StoreService::Failure::Hold);
    QSignalSpy opened(&manager(), &StoreFontInfoController::windowOpened);
    QSignalSpy wanted(&manager(), &StoreFontInfoController::windowWanted);
    // An empty choice opens no window.
    manager().showInfosForWeights({});
    EXPECT_EQ(opened.count(), 0);

    // Without a stored frame every window opens where it would.
    StoreFontInfoWindowController *first = open({weightInfos("A", "1")});
    EXPECT_TRUE(first->initialFrame().isNull());
    manager().showInfosForWeights({weightInfos("A", "1")});
    EXPECT_EQ(opened.count(), 1);
    // Asking again for the one weight that is already open brings up its window through
    // windowWanted and opens no second one.
    ASSERT_EQ(wanted.count(), 1);
    EXPECT_EQ(wanted[0][0].value<StoreFontInfoWindowController *>(), first);
    // Two weights open a new window even when one of them is shown.
    StoreFontInfoWindowController *second = open({weightInfos("A", "1"), weightInfos("B", "2")});
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->initialFrame().isNull());

    // A moved window's frame is kept; the next one opens 20 right and 20 down from it.
    manager().setLastUsedFrame(QRect(100, 120, 500, 400));
    // The frame is stored as text in the form {{x, y}, {width, height}}, the one rectFromText()
    // reads.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("storeInfoWindowFrame"),
              QStringLiteral("{{100, 120}, {500, 400}}"));
    StoreFontInfoWindowController *third = open({weightInfos("C", "3")});
    // 100 + 20 and 120 + 20 give the new corner; the size is taken over unchanged.
    EXPECT_EQ(third->initialFrame(), QRect(120, 140, 500, 400));
    // closed() takes the window off the manager's list, so the pointers are not used again after
    // this.
    first->closed();
    second->closed();
    third->closed();
    EXPECT_TRUE(manager().controllers().isEmpty());
    // With none open the next one takes the last frame as it is, which a new run reads back.
    StoreFontInfoController::resetShared();
    // The last frame is that of the third window, at 120, 140. No window is open, so nothing is
    // added to it, and the manager is a new one, so the frame must come from the stored text.
    EXPECT_EQ(open({weightInfos("D", "4")})->initialFrame(), QRect(120, 140, 500, 400));
}

TEST(StoreInfoTexts, FramesAndLicenceTextsAreReadDefensively)
{
    struct Frame { const char *text; QRect rect; };
    // Fractions are cut towards zero, so -5.5 gives -5 and 300.7 gives 300. A width of zero, a
    // missing number or 1e99 gives a null rectangle, while 999999999999 is limited to 100000.
    for (const Frame &f : {Frame{"{{10, 20}, {300, 200}}", QRect(10, 20, 300, 200)},
                           Frame{"{{-5.5, 0}, {300.7, 200}}", QRect(-5, 0, 300, 200)},
                           Frame{"{{10, 20}, {0, 200}}", QRect()}, Frame{"", QRect()},
                           Frame{"{{10, 20}, {300}}", QRect()}, Frame{"{{1e99, 2}, {3, 4}}", QRect()},
                           Frame{"{{999999999999, 2}, {3, 4}}", QRect(100000, 2, 3, 4)}})
        EXPECT_EQ(StoreFontInfoController::rectFromText(f.text), f.rect) << f.text;

    const QString text = QStringLiteral("Lizenz für Ü");
    // The UTF-16 units as they lie in memory, two bytes each, which is the little-endian form on a
    // little-endian machine.
    const QByteArray le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray be;
    for (QChar c : text)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    struct Licence { const char *what; QVariant content; QString text; };
    // The marks FF FE and FE FF decide the byte order, and without one the text is taken as
    // big-endian. The lone zero byte is given with its length, because QByteArray would otherwise
    // stop at the zero and add nothing.
    for (const Licence &l : {Licence{"little-endian with its mark", QByteArray("\xff\xfe", 2) + le, text},
                             Licence{"big-endian with its mark", QByteArray("\xfe\xff", 2) + be, text},
                             Licence{"no mark is big-endian", be, text},
                             Licence{"an odd last byte is dropped", be + QByteArray("\x00", 1), text},
                             Licence{"text as it is", QVariant(text), text},
                             Licence{"a number is no licence", QVariant(7), QString()}})
        EXPECT_EQ(StoreFontInfoWindowController::licenceText(l.content), l.text) << l.what;

    // Names the table does not hold.
    StoreInfoCharacterMapItem root;
    StoreFontInfoWindowController::buildCharacterMaps(
        root, {{"baseurl", "https://x/"}, {"platforms", QVariantList{QVariantMap{
                   {"id", 42}, {"encodings", QVariantList{QVariantMap{{"id", 9}, {"pages", QVariantList{
                       QVariantMap{{"id", 1}, {"image", "p"}}}}}}}}}}});
    // The glyph map comes first although the reply doesn't name one, so the platform is at index
    // 1. Its unknown id 42 gives a substitute title and does not drop the entry.
    ASSERT_EQ(root.numberOfItems(), 2);
    EXPECT_EQ(root.itemAtIndex(1)->title(), QStringLiteral("Not Available"));
    // One page whose id is not 0 stays an encoding with one page.
    EXPECT_EQ(root.itemAtIndex(1)->itemAtIndex(0)->type(), 2);
    // The address of a page is the base address followed directly by the name of its image.
    EXPECT_EQ(root.itemAtIndex(1)->itemAtIndex(0)->itemAtIndex(0)->value().toString(), QStringLiteral("https://x/p"));
}

} // namespace storefavoritesinfo_test
