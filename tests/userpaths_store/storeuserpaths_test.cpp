// The store as a customer meets it in the running application: signing in through the sheet,
// the order history and a bought order downloaded into the library, a result's information
// window and the favourites, the cart and the account assistant, against the loopback store.
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "../peers/store/carthandlers.h"
#include "../peers/store/favouritehandlers.h"
#include "runningapp.h"
#include "storepaths.h"
#include "../activation/scriptedprompt.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "additions/keychainstores.h"
#include "shell/appcontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "store/storecart.h"
#include "store/storecartcontroller.h"
#include "store/storecharactersets.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storefontinfo.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storecharactersetfeaturesview.h"
#include "store/widgets/storecharactersetinfowindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storewebpages.h"
#include "store/widgets/storewindow.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace storeuserpaths_test {

namespace {

using namespace StorePaths;

// Builds the store's answer to the order history request, code 4, with two orders that differ
// where the test looks: 77 is paid, 78 is not. Their sequence matters, since the test addresses
// row 0 as the paid order and row 1 as the unpaid one.
QVariantMap orders()
{
    // The licence counts "1" here and "3" in the unpaid order let the history window show both
    // wordings, "1 Unit" and "3 Units".
    const QVariantMap font{{"name", "Test Regular"}, {"materialnr", "11"}, {"format", "TT"},
                           {"licensecount", "1"}, {"cf", "Latin"}};
    // The id is what the application sends back as data[orderid] when it fetches the order, and it
    // is also the number in the row's title, "Order No. 77".
    const QVariantMap paid{{"id", "77"}, {"renr", "R-77"}, {"paid", true}, {"orderdate", "1700000000"},
                           {"articles", QVariantList{font}}};
    // Only the paid flag should keep this order from being fetched: it has an article and a date
    // like the other one.
    const QVariantMap unpaid{{"id", "78"}, {"renr", "R-78"}, {"paid", false}, {"orderdate", "1700000000"},
                             {"articles", QVariantList{QVariantMap{{"name", "Sans Bold"}, {"materialnr", "12"},
                                                                   {"format", "OT"}, {"licensecount", "3"}}}}};
    // Status 0 is the accepted answer throughout these tests. The list keeps the paid order first,
    // and the model is expected to show the rows in that sequence.
    return {{"status", StoreService::status(0)}, {"order", QVariantList{paid, unpaid}}};
}

} // namespace

// Follows one customer from a refused sign-in to a font in the library. The request observer plays
// the store's side: it judges the password and notes how many fonts the library holds when the
// download is confirmed. The steps build on each other, because the key from the sign-in goes into
// the history request and the history row starts the download.
TEST(StoreUserPaths, SignInThroughTheSheetThenDownloadABoughtOrderIntoTheLibrary)
{
    // The service, log and keychain are locals of the test body and are declared ahead of
    // runTyparium, so they outlive everything the application does while the lambda runs.
    StoreService service;
    StoreResources resources(service.url());
    StoreLogCapture log;
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    // The test expects the downloaded font to become a row of the containers table, so importing
    // after a download is switched on instead of relying on whatever value the preferences hold.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeImportAfterDownloading"));
    // The store takes only the right password; it counts the library's fonts when a download is
    // confirmed to it.
    QList<int> fontsAtConfirmation;
    // Runs for every request and sets the reply to code 2 just in time for the request being
    // handled. "wrong" gets status 3 and no key; kPassword gets status 0 and the key K3Y. The
    // reply is set again on each attempt, so a refusal does not linger into the next try.
    service.setRequestObserver([&](const StoreService::Request &request) {
        if (request.code() == 2)
            service.setReply(2, request.field("data[password]") == kPassword
                                    ? QVariantMap{{"status", StoreService::status(0)},
                                                  {"login", QVariantMap{{"key", "K3Y"}}}}
                                    : QVariantMap{{"status", StoreService::status(3)}});
        // Code 611 is the confirmation of a finished download. Taking the library's size at that
        // very moment proves the order of events: had the confirmation gone out before the import,
        // the recorded number would be one too low.
        if (request.code() == 611)
            fontsAtConfirmation.append(int(FontController::sharedController().allContainers().size()));
    });
    // The archive set next for code 601 holds one font inside a folder named after the order. The
    // file name Test-Regular.ttf is the one the database query looks for later, so the two have to
    // stay in step.
    service.setReply(4, orders());
    service.setAnswer(601, zipBytes({{"Order 77/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));

    // A failing ASSERT inside the lambda returns from the lambda only, not from the test. The line
    // after runTyparium that takes the keychain store away therefore still has its turn.
    runTyparium([&](MainWindowFrame &main) {
        // The result is kept in a named variable so that it lives to the end of the lambda.
        // Without a name it would be destroyed on this very line, before the test has touched the
        // store.
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        StoreSignInController &signIn = StoreSignInController::sharedController();
        QAction *signInAction = main.actionNamed(QStringLiteral("storeSignInOrOut:"));
        ASSERT_TRUE(signInAction);
        activate(&main);
        // The menu item's text and enabled state are read after a validation pass, both here and
        // after signing in. The same action carries both commands: "Sign In..." now, "Sign Out"
        // once a key is held.
        main.validateAll();
        EXPECT_EQ(signInAction->text(), QStringLiteral("Sign In..."));
        ASSERT_TRUE(signInAction->isEnabled());
        signInAction->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        StoreSignInSheet *sheet = signInSheet();
        // The keys that follow go to the widget that has the focus, which depends on the sheet
        // being the active window. Typing before that could end up in the main window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        activate(sheet);
        // The address field has the focus from the start, which is why the next step types without
        // choosing a field first.
        EXPECT_EQ(sheet->focusWidget(), sheet->emailField());
        EXPECT_FALSE(sheet->okButton()->isEnabled());

        // A wrong password: refused, the sheet stays for another try.
        type(kEmail);
        // An address alone is enough to enable the button: the password field is still empty at
        // this point.
        EXPECT_TRUE(sheet->okButton()->isEnabled());
        press(Qt::Key_Tab);
        type(QStringLiteral("wrong"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Sign in failed")); }));
        // The alert does not yet mean the sheet is ready. A disabled widget takes no key events,
        // so the second password is typed only after the field has been enabled again.
        ASSERT_TRUE(waitFor([&] { return sheet->passwordField()->isEnabled(); }));
        // The same object must still be showing, not a fresh sheet that looks alike; the pointer
        // taken above is used again for the second try.
        EXPECT_EQ(signInSheet(), sheet);
        EXPECT_FALSE(signIn.signedIn());
        EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());

        // The right one, kept in the keyring.
        sheet->passwordField()->setFocus();
        // Selects whatever the first try left in the field, so the typed password replaces it.
        // Otherwise the new letters could be added to "wrong" and be refused again.
        press(Qt::Key_A, Qt::ControlModifier);
        type(kPassword);
        // Tab leads from the password to the save box, and Space ticks it. The tick is what the
        // later check of the keychain depends on.
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), sheet->savePasswordBox());
        press(Qt::Key_Space);
        EXPECT_TRUE(sheet->savePasswordBox()->isChecked());
        press(Qt::Key_Return);
        // Both halves are needed: the key has arrived and the sheet has gone. With only the first,
        // the following steps could still find the sheet in front.
        ASSERT_TRUE(waitFor([&] { return signIn.signedIn() && signInSheet() == nullptr; }));
        EXPECT_EQ(signIn.key(), QStringLiteral("K3Y"));
        // The two parts of the sign-in are kept apart: the address goes to the preferences, the
        // password to the keychain store.
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeSignInEmail")), kEmail);
        EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail(kEmail), kPassword);
        const auto attempts = service.requestsWithCode(2);
        // One request per try. The size is asserted because the next lines read the element at
        // index 1, the second and accepted attempt.
        ASSERT_EQ(attempts.size(), 2);
        EXPECT_EQ(attempts[1].field("data[username]"), kEmail);
        EXPECT_EQ(attempts[1].field("data[password]"), kPassword);
        // Guards the loop over the log at the end of this test: with no lines recorded it would
        // pass without having examined anything.
        ASSERT_FALSE(log.texts.isEmpty());
        main.validateAll();
        EXPECT_EQ(signInAction->text(), QStringLiteral("Sign Out"));
        // Compared as a whole list, so it shows two things: the refusal was reported once, and the
        // successful try raised no alert of its own.
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Sign in failed")});

        // The order history lists both orders; the request carried the key.
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        StoreOrderHistoryWindow *history = nullptr;
        // The window and its rows arrive separately, as the rows need the store's answer. The
        // pointer is fetched anew on each poll, and the assertion guarantees it is not null for
        // the lines below.
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 2;
        }));
        // value(0) yields an empty request if none was sent, so a missing request shows up as a
        // failed comparison and not as a read past the end of the list.
        EXPECT_EQ(service.requestsWithCode(4).value(0).field("key"), QStringLiteral("K3Y"));
        QAbstractItemModel *model = history->orderList()->model();
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Order No. 77"));
        EXPECT_EQ(model->index(0, StoreOrderModel::Status).data().toString(), QStringLiteral("Cleared"));
        // The model has two levels: orders at the top, their articles as children of the order's
        // first column. The parent index picks the order, and row 0 below it is the order's only
        // article.
        EXPECT_EQ(model->index(0, StoreOrderModel::Licenses, model->index(0, 0)).data().toString(),
                  QStringLiteral("1 Unit"));
        EXPECT_EQ(model->index(0, StoreOrderModel::Licenses, model->index(1, 0)).data().toString(),
                  QStringLiteral("3 Units"));

        // The unpaid order is never fetched.
        activate(history);
        history->orderList()->setFocus();
        // Row 1 is order 78, the unpaid one. Return on it is the same gesture that downloads order
        // 77 further down.
        history->orderList()->setCurrentIndex(model->index(1, 0));
        press(Qt::Key_Return);
        // That nothing happens cannot be waited for as a condition, so a fixed pause gives a
        // mistaken request time to arrive before the two checks look for it.
        QTest::qWait(200);
        EXPECT_TRUE(service.requestsWithCode(601).isEmpty());
        EXPECT_TRUE(StoreDownloadsController::sharedController().downloads().items().isEmpty());

        // Counted right before the paid order is chosen, so that the difference afterwards is due
        // to this one download.
        const int fontsBefore = int(FontController::sharedController().allContainers().size());
        // The paid one, chosen with the keyboard, lands in the library, and only then is it
        // confirmed to the store.
        press(Qt::Key_Home);
        // Home has moved from row 1 to row 0, the paid order, and Return now starts its download.
        press(Qt::Key_Return);
        StoreDownloadsWindow *downloads = nullptr;
        // The recorded confirmation is the last step of the chain, so once it is there the archive
        // has been fetched and the import has had its chance.
        ASSERT_TRUE(waitFor([&] {
            downloads = StoreCommands::downloadsWindow();
            return downloads && downloads->isVisible() && !fontsAtConfirmation.isEmpty();
        }));
        // Checks the number of confirmations and their moment together. If the library held 5
        // fonts before, the list has to be exactly {6}: {5} would mean confirmed too early, {6, 6}
        // confirmed twice.
        EXPECT_EQ(fontsAtConfirmation, QList<int>{fontsBefore + 1});
        // The Window menu's item shows the downloads window as open.
        QAction *downloadsItem = main.actionNamed(QStringLiteral("toggleStoreDownloads:"));
        EXPECT_TRUE(waitFor([&] { return downloadsItem->isChecked(); }));
        EXPECT_EQ(service.requestsWithCode(601).value(0).field("data[orderid]"), QStringLiteral("77"));
        // Asks the database itself, not the controller, for the imported font. The pattern starts
        // with "%/" because the folder is not known to the test, only that the file keeps the name
        // it had in the archive.
        const SqlRows rows = rowsOf(QStringLiteral("SELECT path FROM containers WHERE path LIKE '%/Test-Regular.ttf';"));
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers;")), fontsBefore + 1);
        // Exactly one row has to match before rows[0] is read. The path in it is then checked on
        // disk, since a row alone would not prove that the file is there.
        ASSERT_EQ(rows.size(), 1);
        const QString path = rows[0].value(0);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Test-Regular.ttf"));
        ASSERT_EQ(downloads->rows().size(), 1);
        // Waited for, as the row may still be finishing when the confirmation has already been
        // recorded.
        EXPECT_TRUE(waitFor([&] { return downloads->clearButton()->isEnabled(); }));
        EXPECT_EQ(downloads->statusField()->text(), QStringLiteral("1 Download"));
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Sign in failed")});
        // Neither the password nor the sign-in key reached the request log.
        for (const QString &line : std::as_const(log.texts))
            EXPECT_FALSE(line.contains(QStringLiteral("s3cret")) || line.contains(QStringLiteral("K3Y")))
                << line.toStdString();

        // Signing out drops the key; the Window menu's command hides the downloads.
        signInAction->trigger();
        // Read directly after the trigger with no wait: signing out needs no answer from the
        // store, and the key is gone as soon as the command returns.
        EXPECT_FALSE(signIn.signedIn());
        EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());
        // The same checkable item that followed the window when it appeared now hides it, and its
        // tick must follow again in the same step.
        downloadsItem->trigger();
        EXPECT_FALSE(downloads->isVisible());
        EXPECT_FALSE(downloadsItem->isChecked());
    });
    // The keychain holds a plain pointer to a local of this test. It is withdrawn before that
    // local is destroyed, or later tests would reach a dead object.
    Keychain::setStore(nullptr);
}

// Walks the three ways to a font: the search form, the browser's columns and a tpx link. All of
// them work on one store window, so later steps start from what earlier ones left, such as the
// name order that is turned round and then back again.
TEST(StoreUserPaths, SearchTheStoreThenBrowseToAFamilyAndSeeItsPreviews)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    // With this set, choosing a row is enough to load its preview pictures. The test counts tiles
    // and picture requests right after moving the selection.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        QAction *show = main.actionNamed(QStringLiteral("storeShow:"));
        ASSERT_TRUE(show);
        ASSERT_TRUE(show->isEnabled());
        show->trigger();
        StoreWindow *store = nullptr;
        // The window is fetched within the condition on each poll, since it may not exist yet when
        // the command returns.
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));

        // Store > Search Store: the form on top, the cursor in its text field.
        main.validateAll();
        QAction *search = main.actionNamed(QStringLiteral("storeGoSearch:"));
        ASSERT_TRUE(search && search->isEnabled());
        search->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        // The button follows the length of the text: empty and "au" are too short, while "aurelia"
        // with its seven letters is accepted.
        EXPECT_FALSE(store->searchButton()->isEnabled());
        type(QStringLiteral("au"));
        EXPECT_FALSE(store->searchButton()->isEnabled());
        type(QStringLiteral("relia"));
        EXPECT_TRUE(store->searchButton()->isEnabled());
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        // Counts the family rows only. The weights below them are examined separately through the
        // model.
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(100).value(0).field("data[search]"), QStringLiteral("aurelia"));
        // The cast is unchecked, so it relies on the result list being driven by a
        // StoreResultModel. The model's own calls, isOpen and rowsUnder, are needed below.
        auto *resultModel = static_cast<StoreResultModel *>(results->model());
        // A plain index does not follow its row when rows move. It stays usable here because the
        // search found a single family, which remains at row 0 while only the weights beneath it
        // change places.
        const QModelIndex family = results->model()->index(0, 0);
        EXPECT_EQ(family.data().toString(), QStringLiteral("Aurelia (Velmo Type)"));
        EXPECT_TRUE(resultModel->isOpen(family));

        // A click on the Name column's title turns the weights' order round, and is kept.
        QHeaderView *header = results->header();
        // Reads the names through rowsUnder each time it is called, so the same helper shows the
        // sequence before and after a click on the column title.
        const auto weightNames = [&] {
            QStringList names;
            for (const QModelIndex &weight : resultModel->rowsUnder(family))
                names << weight.data().toString();
            return names;
        };
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Regular", "Aurelia Bold"}));
        // Twenty pixels into the section keeps the click away from its edge, where a header would
        // take the press as the start of a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        // The pack keeps its place at the top in both directions; only the weights trade places,
        // from Regular, Bold to Bold, Regular.
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Bold", "Aurelia Regular"}));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("storeSortNamesDescending")));
        // A second click restores the ascending order. The next step counts on it, because it
        // takes the second row under the family to be Aurelia Regular.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Regular", "Aurelia Bold"}));

        // The features column shows a weight's codes as pictures; a click on one explains it.
        const QModelIndex regularFeatures =
            resultModel->rowsUnder(family).value(1).siblingAtColumn(StoreResultModel::Features);
        // Confirms that the row picked by position is the intended weight. If the order above were
        // to change, the test stops here and does not click another weight's pictures.
        ASSERT_EQ(regularFeatures.siblingAtColumn(0).data().toString(), QStringLiteral("Aurelia Regular"));
        // A click only reaches a cell that lies inside the viewport, so the row is brought into
        // view before its rectangle is measured.
        results->scrollTo(regularFeatures);
        const QRect cell = results->visualRect(regularFeatures);
        // The pictures are centred vertically in the cell, so half of the spare height is the gap
        // above them. In a cell 20 high, for instance, a picture 14 high would start 3 below the
        // top.
        const int pictureTop = cell.top() + (cell.height() - StoreCharacterSets::kPictureSize) / 2;
        // One pitch to the right of the cell's edge is where the second picture begins, and 5 more
        // lands inside it. The weight's codes are Latin, then Kerning, so this click must explain
        // Kerning.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + StoreCharacterSets::kPitch + 5, pictureTop + 5));
        ASSERT_TRUE(store->characterSetInfoWindow());
        EXPECT_TRUE(store->characterSetInfoWindow()->isVisible());
        EXPECT_EQ(store->characterSetInfoWindow()->code(), QStringLiteral("Kerning"));
        // Closing hides the window but the store window still hands it out: the checks below ask
        // the same accessor whether it is visible.
        store->characterSetInfoWindow()->close();
        activate(&main);
        // The column keeps to whole pictures; narrowed to one, its arrow widens it to both.
        header->resizeSection(StoreResultModel::Features, 20);
        // A width of 20 lies between one picture, 14, and two, 30, and the column settles on the
        // smaller whole number of pictures.
        EXPECT_EQ(header->sectionSize(StoreResultModel::Features), 14);
        // The same spot that would hold a picture in a wide column now holds the arrow. Only the
        // column's width has changed, so the vertical position worked out earlier still fits.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          QPoint(results->visualRect(regularFeatures).left() + 5, pictureTop + 5));
        EXPECT_EQ(header->sectionSize(StoreResultModel::Features), 30);
        // The click on the arrow has to be used up by widening the column. If it also counted as a
        // click on a picture, the information window would have come back.
        EXPECT_FALSE(store->characterSetInfoWindow()->isVisible());
        // From the keyboard: the current row's first code.
        results->setFocus();
        // The shortcut works on the current row whatever column is current, so the first column is
        // chosen here. It explains the row's first code, Latin, where the mouse picked the second.
        results->setCurrentIndex(regularFeatures.siblingAtColumn(0));
        press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(store->characterSetInfoWindow()->isVisible());
        EXPECT_EQ(store->characterSetInfoWindow()->code(), QStringLiteral("Latin"));
        store->characterSetInfoWindow()->close();
        activate(&main);

        // Choosing the family with the keyboard shows a tile per font, each with its picture.
        results->setFocus();
        EXPECT_EQ(focused(), results);
        // End first makes sure that Home really moves the current row. If the family were already
        // current, Home alone would change nothing and no selection would be reported.
        press(Qt::Key_End);
        press(Qt::Key_Home);
        // The number of tiles alone is not enough, as a tile exists before its picture does. The
        // wait ends when four tiles are there and none of them is still loading.
        ASSERT_TRUE(waitFor([&] {
            const auto tiles = store->tiles();
            return tiles.size() == 4
                   && std::none_of(tiles.begin(), tiles.end(), [](StorePreviewTile *t) { return t->loading(); });
        }));
        EXPECT_EQ(store->tiles().first()->accessibleName(), QStringLiteral("Aurelia Regular (OpenType)"));
        // Before the user types, the pictures show the default text, and the text field says it.
        const QString sample = QStringLiteral("The quick brown fox jumps over a lazy dog.");
        EXPECT_EQ(store->previewTextField()->text(), sample);
        // In the request a space and a full stop travel as numeric character references whose "&"
        // and "#" are percent-encoded. The space, character 32, becomes "%26%2332;", so "The
        // quick" is sent as "The%26%2332;quick". Neither replacement contains a space or a full
        // stop, so the second replace cannot disturb the first.
        const QString sent = QString(sample).replace(QLatin1Char(' '), QStringLiteral("%26%2332;"))
                                 .replace(QLatin1Char('.'), QStringLiteral("%26%2346;"));
        int pictures = 0;
        for (const StoreService::Request &request : service.requests())
            if (request.method == "GET" && request.path.startsWith("/typarium/preview")) {
                // The text is compared together with the "&" that follows it, which shows that
                // nothing was added at its end.
                ++pictures;
                EXPECT_TRUE(request.path.contains(("&text=" + sent + "&").toLatin1())) << request.path.toStdString();
            }
        // At least four and not exactly four: rows passed on the way to the family may have asked
        // for pictures as well.
        EXPECT_GE(pictures, 4);
        // Ctrl+C copies the weights selected with the family's row and the next one.
        press(Qt::Key_Down, Qt::ShiftModifier);
        // The selection is the family's row and the pack below it. The copied text begins with the
        // pack's name and a tab, so the family's own title does not appear as a first line.
        press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Aurelia Family Pack\t")));

        // Browse: the catalogue's first column, a group, then a family in it.
        QTest::mouseClick(store->browseButton(), Qt::LeftButton);
        StoreBrowserView *browser = store->browser();
        // Two top-level groups are expected, Sans at row 0 and Serif at row 1. They come from a
        // single request with code 312.
        ASSERT_TRUE(waitFor([&] { return browser->isVisible() && browser->model()->rowCount() == 2; }));
        EXPECT_EQ(service.requestsWithCode(312).size(), 1);
        const QModelIndex sans = browser->model()->index(0, 0);
        // The column that shows an entry's level, as the user sees it.
        const auto columnShowing = [browser](const QModelIndex &parent) -> StoreBrowserColumn * {
            // Columns are told apart by the entry whose children they show. An invalid index,
            // written {}, stands for the top level. Hidden columns are passed over, because a
            // column out of use may still have a root index. The result is null while the level is
            // not on screen.
            for (StoreBrowserColumn *column : browser->findChildren<StoreBrowserColumn *>())
                if (column->isVisible() && column->rootIndex() == parent)
                    return column;
            return nullptr;
        };
        StoreBrowserColumn *first = columnShowing({});
        ASSERT_TRUE(first);
        QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, first->visualRect(sans).center());
        // Needs both the group's two families in the model and a visible column for them, as the
        // next step takes that column without checking the pointer again.
        ASSERT_TRUE(waitFor([&] { return browser->model()->rowCount(sans) == 2 && columnShowing(sans); }));
        // Typing in the family column picks "Brixton Sans" and loads it half a second later.
        StoreBrowserColumn *second = columnShowing(sans);
        second->setFocus();
        keyWindow() = &main;
        EXPECT_EQ(focused(), second);
        type(QStringLiteral("br"));
        QTreeView *families = store->browserResultList();
        // Waiting for the list covers the delay between the typed letters and the load. The result
        // list of the browser is another view than the one the search filled.
        ASSERT_TRUE(waitFor([&] { return families->isVisible() && familiesShown(families).size() == 1; }));
        EXPECT_EQ(families->model()->index(0, 0).data().toString(), QStringLiteral("Brixton Sans (Velmo Type)"));
        // The first request with code 202 is already for family 102, so opening the group did not
        // load some other family on its own.
        EXPECT_EQ(service.requestsWithCode(202).value(0).field("data[familyid]"), QStringLiteral("102"));
        // The tile count drops from the four of Aurelia to two for this family, so the old tiles
        // cannot satisfy the condition.
        ASSERT_TRUE(waitFor([&] {
            const auto tiles = store->tiles();
            return tiles.size() == 2
                   && std::none_of(tiles.begin(), tiles.end(), [](StorePreviewTile *t) { return t->loading(); });
        }));
        // Arrow keys in the first column reach the next group, whose column then loads.
        first->setFocus();
        EXPECT_EQ(focused(), first);
        press(Qt::Key_Down);
        const QModelIndex serif = browser->model()->index(1, 0);
        ASSERT_TRUE(waitFor([&] { return browser->model()->rowCount(serif) == 1; }));
        // One request per opened group: Sans was asked for once and Serif once, and moving between
        // them repeats neither.
        EXPECT_EQ(service.requestsWithCode(313).size(), 2);
        EXPECT_TRUE(prompt.alerts.isEmpty());

        // A store link from a web page or another program searches the store.
        AppController::sharedController().handleURLEvent(QStringLiteral("tpx://search/corvid/"));
        // The word between "search/" and the last slash becomes the search text. The list of the
        // search must be back on screen in place of the browser, and the search field shows the
        // same word.
        ASSERT_TRUE(waitFor([&] {
            return results->isVisible() && familiesShown(results) == QStringList{QStringLiteral("Corvid Serif (Northline)")};
        }));
        EXPECT_EQ(store->searchField()->text(), QStringLiteral("corvid"));
    });
}

// Tests that closing and opening rows never loses track of what was chosen. The model keeps what
// is on screen as one flat list, so closing a family shifts the rows below it, and both the view's
// selection and the controller's material numbers have to follow the weight and not the row
// number.
TEST(StoreUserPaths, TheResultListOpensAndClosesFamiliesByTheirTrianglesAndArrowKeysKeepingTheSelection)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        // The store window may still show a text from an earlier search, so the field's content is
        // selected first and then overwritten.
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("aurelia corvid"));
        press(Qt::Key_Return);
        // The triangle's rectangle is known only to StoreOutlineView, hence the checked cast and
        // the assertion after it.
        auto *results = qobject_cast<StoreOutlineView *>(store->resultList());
        ASSERT_TRUE(results);
        auto *model = static_cast<StoreResultModel *>(results->model());
        StoreController &controller = StoreController::sharedController();
        // Both conditions are needed: two families are shown and the request is over. Rows still
        // arriving would upset the row numbers used below.
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 2 && !controller.requestRunning(); }));
        const auto shown = [&] {
            QStringList names;
            // Rows are read at the top level alone, yet weights turn up among them: an open
            // family's weights are rows of the same flat list, and a closed family's weights are
            // not in it at all.
            for (int row = 0; row < model->rowCount(); ++row)
                names << model->index(row, 0).data().toString();
            return names;
        };
        const QStringList aureliaRows{QStringLiteral("Aurelia (Velmo Type)"), QStringLiteral("Aurelia Family Pack"),
                                      QStringLiteral("Aurelia Regular"), QStringLiteral("Aurelia Bold")};
        const QStringList corvidRows{QStringLiteral("Corvid Serif (Northline)"), QStringLiteral("Corvid Serif Text")};
        // Six rows in all: the family, its pack and two weights at 0 to 3, then Corvid at 4 with
        // its weight at 5.
        EXPECT_EQ(shown(), aureliaRows + corvidRows);
        // Row 0 never moves in this test, as what is opened or closed lies below it, so this index
        // can be used throughout.
        const QModelIndex aurelia = model->index(0, 0);
        const auto selectedNames = [&] {
            QStringList names;
            for (const QModelIndex &row : results->selectionModel()->selectedRows())
                names << row.data().toString();
            return names;
        };
        // What a screen reader hears of a row's open state.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(results);
        ASSERT_TRUE(list && list->tableInterface());
        // A missing cell gives a text of its own. Otherwise it could not be told from a cell with
        // an empty description, which is the right answer for a weight.
        const auto heard = [&](int row) {
            QAccessibleInterface *cell = list->tableInterface()->cellAt(row, 0);
            return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
        };
        // The view lays out the new rows on its next turn of the event loop.
        ASSERT_TRUE(waitFor([&] { return list->tableInterface()->cellAt(5, 0) != nullptr; }));
        EXPECT_EQ(heard(0), QStringLiteral("expanded"));
        // A weight has nothing to open, so it is announced as neither expanded nor collapsed.
        EXPECT_EQ(heard(2), QString());

        // Corvid's weight chosen with a click; a click on Aurelia's triangle closes Aurelia, and
        // the chosen weight stays chosen where it now stands.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualRect(model->index(5, 0)).center());
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Corvid Serif Text")});
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("3001")});
        const QRect triangle = results->disclosureRect(aurelia);
        // Makes sure the triangle lies inside the family's own cell, so that a click at its centre
        // goes to this row.
        EXPECT_TRUE(results->visualRect(aurelia).contains(triangle));
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, triangle.center());
        // Three of the six rows are gone, and the family's own row stays.
        EXPECT_EQ(shown(), QStringList{aureliaRows.first()} + corvidRows);
        EXPECT_EQ(heard(0), QStringLiteral("collapsed"));
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Corvid Serif Text")});
        // The chosen weight stood at row 5 and three rows above it were removed, so it is now at
        // row 2. A selection kept by row number would be out of range.
        EXPECT_EQ(results->selectionModel()->selectedRows().value(0).row(), 2);
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("3001")});
        // Opened again the same way, the weight still chosen.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->disclosureRect(aurelia).center());
        // Opening puts three rows back above the chosen weight, which moves it from row 2 to row 5
        // again.
        EXPECT_EQ(shown(), aureliaRows + corvidRows);
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Corvid Serif Text")});
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("3001")});

        // From the keyboard, as in a tree: Left closes the family, Right opens it, Right again
        // steps into it, Right opens the pack there, Left closes it, Left goes up to the family.
        results->setFocus();
        EXPECT_EQ(focused(), results);
        press(Qt::Key_Home);
        EXPECT_EQ(selectedNames(), QStringList{aureliaRows.first()});
        press(Qt::Key_Left);
        EXPECT_EQ(shown(), QStringList{aureliaRows.first()} + corvidRows);
        EXPECT_EQ(selectedNames(), QStringList{aureliaRows.first()});
        // The family's row stands for its three entries, the pack, Regular and Bold, even while
        // they are hidden. The controller still gets three material numbers from the one selected
        // row.
        EXPECT_EQ(controller.selectedMaterialNumbers().size(), 3);
        press(Qt::Key_Right);
        EXPECT_EQ(shown(), aureliaRows + corvidRows);
        // Opening leaves the current row where it is. Only another Right, on a row that is already
        // open, moves into it.
        EXPECT_EQ(results->currentIndex().row(), 0);
        press(Qt::Key_Right);
        EXPECT_EQ(results->currentIndex().row(), 1);
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Aurelia Family Pack")});
        press(Qt::Key_Right);
        EXPECT_EQ(model->rowsUnder(model->index(1, 0)).size(), 2);
        // The pack brings two rows of its own, so six rows become eight.
        EXPECT_EQ(shown().size(), 8);
        press(Qt::Key_Left);
        EXPECT_EQ(shown(), aureliaRows + corvidRows);
        // The Left before this one closed the pack and stayed on it. Now the pack is closed, so
        // Left moves up to the family at row 0.
        press(Qt::Key_Left);
        EXPECT_EQ(results->currentIndex().row(), 0);
        EXPECT_EQ(selectedNames(), QStringList{aureliaRows.first()});
        // A weight current while its family closes hands its place to the family.
        press(Qt::Key_Down, Qt::ControlModifier);
        press(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(results->currentIndex().row(), 2);
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->disclosureRect(aurelia).center());
        // Row 2 went away with the family's other rows. Staying at that number would have made
        // Corvid's weight current, although the user never went there.
        EXPECT_EQ(results->currentIndex().row(), 0);
        EXPECT_EQ(shown(), QStringList{aureliaRows.first()} + corvidRows);

        // A click on the Name title turns the weights round: the chosen weight moves, and what
        // the store acts on (cart, favourites, preview) is still that weight.
        press(Qt::Key_Right);
        // Right has opened the family again, so row 2 is Aurelia Regular once more. In the shut
        // list that number belonged to Corvid's weight.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualRect(model->index(2, 0)).center());
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Aurelia Regular")});
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("1001")});
        QHeaderView *header = results->header();
        const QPoint nameTitle(header->sectionViewportPosition(0) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameTitle);
        // Turned round, the rows read pack at 1, Bold at 2, Regular at 3. The chosen weight has
        // moved from 2 to 3; a selection that stuck to its row would now name Bold.
        EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("Aurelia Regular"));
        EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Aurelia Regular")});
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("1001")});
        // The preview is checked as well as the selection: it holds one entry, and its title is
        // still the chosen weight's. The size is asserted first because front() needs an entry.
        ASSERT_EQ(controller.pager().entries().size(), 1u);
        EXPECT_EQ(controller.pager().entries().front().title, QStringLiteral("Aurelia Regular"));
        // Turning the names back also leaves the ascending order behind for the tests that follow,
        // and the weight returns to row 2.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameTitle);
        EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Aurelia Regular"));
        EXPECT_EQ(controller.selectedMaterialNumbers(), QStringList{QStringLiteral("1001")});
        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
    });
}

// One purchase from an empty cart to the downloaded order, almost entirely by keyboard. CartStore
// keeps the cart and the orders on the store's side, so the test can compare what the window shows
// with what the store really holds. The log is searched at the end for the card data and the
// password.
TEST(StoreUserPaths, FillTheCartAndPayByCardThenFindTheOrderInTheHistory)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreLogCapture log;
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    // With no remembered address the sign-in sheet starts empty, and the address can be typed
    // straight into it.
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    // The callback handed to CartStore decides sign-ins by password: only kPassword yields the
    // key.
    CartStore store(service, [&service](const StoreService::Request &request) {
        if (request.code() == 2)
            service.setReply(2, request.field("data[password]") == kPassword
                                    ? QVariantMap{{"status", StoreService::status(0)},
                                                  {"login", QVariantMap{{"key", "K3Y"}}}}
                                    : QVariantMap{{"status", StoreService::status(3)}});
    });
    // The two numbers typed into the cart window later have to be known to the store, or its
    // answer could not turn them into rows.
    store.addToCatalogue({"4711", "Sans Regular", "10.50"});
    store.addToCatalogue({"4712", "Sans Bold", "4.50"});
    store.setArchive(zipBytes({{"Order 100/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));
    // Kept in variables because each value is used three ways: typed into the sheet, compared with
    // the request or the emptied fields, and searched for in the log.
    const QString cardNumber = QStringLiteral("4929000000006");
    const QString code = QStringLiteral("9173");

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        QAction *showCart = main.actionNamed(QStringLiteral("storeCartShow:"));
        ASSERT_TRUE(showCart);
        ASSERT_TRUE(showCart->isEnabled());
        showCart->trigger();
        // Nobody signed in: the cart asks through the sign-in sheet first.
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([] { return StoreSignInController::sharedController().signedIn() && !signInSheet(); }));

        StoreCartWindow *cart = StoreCommands::cartWindow();
        ASSERT_TRUE(cart);
        // The cart is loaded from the store after the sign-in. Adding numbers while that load is
        // under way would mix two answers.
        ASSERT_TRUE(waitFor([&] { return !StoreCartController::sharedController().loading(); }));
        activate(cart);
        cart->materialField()->setFocus();
        // One entry with a comma adds two articles. Both the window's rows and the store's own
        // cart are checked, in the order in which they were typed.
        type(QStringLiteral("4711,4712"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return cart->cartList()->model()->rowCount() == 2; }));
        EXPECT_EQ(store.cart(), QStringList({"4711", "4712"}));
        EXPECT_EQ(cart->cartList()->model()->index(0, 3).data().toString(), QStringLiteral("10.50 EUR"));

        // Check out with the keyboard: overview, card data, summary, "Buy".
        cart->checkOutButton()->setFocus();
        // Space presses a button that has the focus, so the check-out starts without the mouse.
        press(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return cart->checkOutSheet() && cart->checkOutSheet()->isVisible(); }));
        StoreCheckOutSheet *sheet = cart->checkOutSheet();
        activate(sheet);
        EXPECT_EQ(sheet->continueButton()->text(), QStringLiteral("Continue"));
        // The overview is the first page, so there is nothing to go back to.
        EXPECT_FALSE(sheet->backButton()->isEnabled());
        sheet->continueButton()->setFocus();
        press(Qt::Key_Space);
        // The change of page puts the cursor in the first name, and the following keys depend on
        // that.
        ASSERT_EQ(focused(), sheet->firstNameField());
        type(QStringLiteral("Ada"));
        press(Qt::Key_Tab);
        type(QStringLiteral("Lovelace"));
        press(Qt::Key_Tab);
        // Two Tabs, because one more control sits between the last name and the card number. The
        // assertion catches a changed tab order before the number is typed into the wrong field.
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), sheet->numberField());
        type(QStringLiteral("4929"));
        // Too short yet: the mark shows and Continue waits.
        EXPECT_TRUE(sheet->errorMark(StoreCart::NumberField)->isVisible());
        EXPECT_FALSE(sheet->continueButton()->isEnabled());
        // Supplies the rest of the number after the first four digits, and the mark has to
        // disappear once it is complete.
        type(cardNumber.mid(4));
        press(Qt::Key_Tab);
        type(code);
        EXPECT_FALSE(sheet->errorMark(StoreCart::NumberField)->isVisible());
        ASSERT_TRUE(sheet->continueButton()->isEnabled());
        // Return moves on from the card page, but on the summary it cannot buy at once, since the
        // button is disabled there until both boxes are ticked.
        press(Qt::Key_Return);
        ASSERT_EQ(StoreCartController::sharedController().currentView(), StoreCartController::SummaryView);
        EXPECT_EQ(sheet->continueButton()->text(), QStringLiteral("Buy"));
        EXPECT_FALSE(sheet->continueButton()->isEnabled());
        ASSERT_EQ(focused(), sheet->termsBox());
        press(Qt::Key_Space);
        sheet->licencesBox()->setFocus();
        press(Qt::Key_Space);
        // The terms and the licences both have to be accepted. The button was disabled when the
        // page opened and is enabled now that the two boxes are ticked.
        ASSERT_TRUE(sheet->continueButton()->isEnabled());
        sheet->continueButton()->setFocus();
        press(Qt::Key_Space);

        // The thanks come only after the store has accepted the order. The sheet closes and the
        // history opens as consequences of that, so each of them is waited for in turn.
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Thank you for your Order")); }));
        EXPECT_TRUE(waitFor([&] { return !sheet->isVisible(); }));
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 1;
        }));
        EXPECT_EQ(history->orderList()->model()->index(0, 0).data().toString(), QStringLiteral("Order No. 100"));
        // Half a second after the list, the order just bought is offered for download, and comes.
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Download Order")); }));
        // The confirmation with code 611 ends the download, so the request that fetched the
        // archive has been sent by then and can be examined in the next line.
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(611).size() == 1; }));
        EXPECT_EQ(service.requestsWithCode(601).value(0).field("data[orderid]"), QStringLiteral("100"));
        // The number does reach the store in full with the order, request 501. That is the
        // counterpart to the search of the log below, where it must not appear.
        EXPECT_EQ(service.requestsWithCode(501).value(0).field("data[cc_nr]"), cardNumber);
        // The purchase empties the cart, and the window takes over the change without being opened
        // again.
        EXPECT_TRUE(waitFor([&] { return cart->cartList()->model()->rowCount() == 0; }));

        // The card number, its code and the password reached no log.
        ASSERT_FALSE(log.texts.isEmpty());
        for (const QString &line : std::as_const(log.texts))
            EXPECT_FALSE(line.contains(cardNumber) || line.contains(code) || line.contains(QStringLiteral("s3cret")))
                << line.toStdString();
        // The card data do not outlast the purchase: the sheet's fields and the controller's own
        // copy are both empty although the objects still exist.
        EXPECT_TRUE(sheet->numberField()->text().isEmpty());
        EXPECT_TRUE(sheet->codeField()->text().isEmpty());
        EXPECT_TRUE(StoreCartController::sharedController().card().number.isEmpty());
        // The sign-in controller is shared by all tests in the process. Signing off here lets the
        // next test start signed out.
        StoreSignInController::sharedController().signOff();
    });
    Keychain::setStore(nullptr);
}

// Registers an account in two tries. The first is refused by the store because of the address, the
// second goes through after only the address was changed. The reply to code 1 is swapped between
// the tries, and the pages are passed with Return, as each puts the cursor in its first field.
TEST(StoreUserPaths, RegisterAnAccountFromTheSignInSheet)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreLogCapture log;
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    // Code 7 delivers the countries by their numbers. The test later picks Germany by the number
    // 276, not by its name or its place in the list.
    service.setReply(7, {{"status", StoreService::status(0)},
                         {"countrylist", QVariantMap{{"276", "Germany"}, {"840", "United States"}}}});
    // The first try names an address the store already knows.
    service.setReply(1, {{"status", StoreService::status(13)}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        // Nobody signed in from an earlier run.
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        activate(&main);
        main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        StoreSignInSheet *sheet = signInSheet();
        activate(sheet);
        // The link is found by its object name, so that name is part of what this test depends on.
        auto *link = sheet->findChild<QPushButton *>(QStringLiteral("signUpLink"));
        ASSERT_TRUE(link);
        link->setFocus();
        press(Qt::Key_Space);
        StoreAccountAssistantWindow *window = nullptr;
        // The assistant replaces the sheet: it has to be visible and the sheet has to be gone
        // before keys are sent.
        ASSERT_TRUE(waitFor([&] {
            window = StoreAccountAssistantWindow::shown();
            return window && window->isVisible() && !signInSheet();
        }));
        activate(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Store Account Registration Assistant"));
        EXPECT_EQ(window->titleLabel()->text(), QStringLiteral("Introduction"));
        EXPECT_FALSE(window->backButton()->isEnabled());
        press(Qt::Key_Return);
        ASSERT_EQ(window->titleLabel()->text(), QStringLiteral("Account Information"));
        ASSERT_EQ(focused(), window->field(QStringLiteral("firstName")));
        // One letter is not a name: marked, and the page stays.
        type(QStringLiteral("A"));
        press(Qt::Key_Return);
        // Read without a wait, as the page checks its fields itself and needs no answer from the
        // store.
        EXPECT_EQ(prompt.alerts.back(), QStringLiteral("Missing Input"));
        EXPECT_TRUE(window->mark(QStringLiteral("firstName"))->isVisible());
        // Typed on behind the "A" that is still in the field, which makes "Ada". The greeting on
        // the last page shows that the name arrived in this form.
        type(QStringLiteral("da"));
        // The same text serves for five fields, as it is long enough for each. The last name
        // therefore becomes "Lovelace 1", which the greeting repeats.
        for (const char *name : {"lastName", "company", "street", "city", "zip"}) {
            window->field(QLatin1String(name))->setFocus();
            type(QStringLiteral("Lovelace 1"));
        }
        window->countryBox()->setFocus();
        window->countryBox()->setCurrentIndex(window->countryBox()->findData(276));
        // Germany needs no state, so that box is out of use once the country is chosen.
        EXPECT_FALSE(window->stateBox()->isEnabled());
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), window->field(QStringLiteral("phone")));
        EXPECT_FALSE(window->mark(QStringLiteral("firstName"))->isVisible());
        // With Germany chosen and a company given, the field for the tax number can be filled in.
        EXPECT_TRUE(window->field(QStringLiteral("vat"))->isEnabled());
        // The page is left with nothing typed into it: its fields are optional, and Return goes
        // straight on to the address and password.
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), window->field(QStringLiteral("email")));
        type(QStringLiteral("taken@example.com"));
        press(Qt::Key_Tab);
        type(QStringLiteral("pw-Secret9"));
        press(Qt::Key_Tab);
        type(QStringLiteral("pw-Secret9"));
        press(Qt::Key_Return);
        // Status 13 turns into the alert "Warning", and the cursor goes back to the address, the
        // one entry that has to change.
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.back() == QStringLiteral("Warning"); }));
        ASSERT_EQ(focused(), window->field(QStringLiteral("email")));

        service.setReply(1, {{"status", StoreService::status(0)}});
        // Only the address is replaced. The two password fields keep what was typed before, so
        // Return can send the form again at once.
        press(Qt::Key_A, Qt::ControlModifier);
        type(kEmail);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return window->titleLabel()->text() == QStringLiteral("Confirmation"); }));
        EXPECT_TRUE(window->messageLabel()->text().startsWith(QStringLiteral("Dear Ada Lovelace 1,")));
        // The account exists by now, so the last page offers neither a look back nor a way to
        // cancel.
        EXPECT_FALSE(window->reviewButton()->isVisible());
        EXPECT_FALSE(window->cancelButton()->isEnabled());
        // One request per try and none besides. The last one carries the new address, in a field
        // named EMAIL, where the sign-in uses username.
        EXPECT_EQ(service.requestsWithCode(1).size(), 2);
        EXPECT_EQ(service.requestsWithCode(1).back().field("data[EMAIL]"), kEmail);
        // A finished registration is remembered like a saved sign-in, the address in the
        // preferences and the password in the keychain, with no box to tick. The refused address
        // must not be what was kept.
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference()), kEmail);
        EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail(kEmail), QStringLiteral("pw-Secret9"));
        for (const QString &line : std::as_const(log.texts))
            EXPECT_FALSE(line.contains(QStringLiteral("pw-Secret9"))) << line.toStdString();
        // The window may delete itself when it closes. The guarded pointer then turns null,
        // whereas the plain one would point to freed memory, so the final wait accepts either
        // outcome.
        QPointer<StoreAccountAssistantWindow> alive(window);
        EXPECT_EQ(window->continueButton()->text(), QStringLiteral("Finish"));
        press(Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !alive || !alive->isVisible(); }));
    });
    Keychain::setStore(nullptr);
}

// Follows one family, Corvid with its single weight 3001, through the information window and then
// into and out of the favourites. The book shared with the store's handlers is the store's own
// record, so the test can see what was really saved there.
TEST(StoreUserPaths, ADoubleClickedResultShowsItsInformationAndBecomesAFavourite)
{
    StoreService service;
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    StoreCatalogue::serve(service);
    // Shared ownership lets the handlers and the test look at the same list: what a request adds
    // or removes is visible here at once.
    auto book = std::make_shared<StoreFavouriteHandlers::Book>();
    StoreFavouriteHandlers::serve(service, book);
    // This reply is fixed and takes any password, since the sign-in is only a step on the way here
    // and not what is being tested.
    service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("corvid"));
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        // The list may still show an earlier result, so the wait also asks for the search request
        // of this test to have been made.
        ASSERT_TRUE(waitFor([&] {
            return service.requestsWithCode(100).size() == 1
                   && familiesShown(results) == QStringList{QStringLiteral("Corvid Serif (Northline)")};
        }));

        // A double click on the family opens the information of its weight.
        const QModelIndex family = results->model()->index(0, 0);
        // As the window system delivers it: a click, then the second press as a double click.
        const QPoint onFamily = results->visualRect(family).center();
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, onFamily);
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, onFamily);
        StoreFontInfoWindow *info = nullptr;
        // The title is the weight's, not the family's: the family has a single weight, and the
        // window opens for that one.
        ASSERT_TRUE(waitFor([&] {
            const auto open = StoreFontInfoWindow::openWindows();
            return open.size() == 1 && (info = open.first())->isVisible()
                   && info->windowTitle() == QStringLiteral("Corvid Serif Text");
        }));
        const auto rows = info->summaryRows();
        EXPECT_TRUE(rows.contains({QStringLiteral("PostScript Name"), QStringLiteral("CorvidSerifText")}));
        EXPECT_TRUE(rows.contains({QStringLiteral("Designer"), QStringLiteral("Ada Velmo")}));
        EXPECT_TRUE(rows.contains({QStringLiteral("Description"), QStringLiteral("Drawn for text, weight 3001.")}));
        EXPECT_TRUE(rows.contains({QStringLiteral("Price"), QStringLiteral("59.00 EUR")}));
        // With one weight there is nothing to choose from. A window opened for two fonts has this
        // control enabled.
        EXPECT_FALSE(info->weightChooser()->isEnabled());
        EXPECT_EQ(info->licenceView()->toPlainText(), QStringLiteral("Not Available"));

        // The Characters tab, reached with the keyboard, opens the character maps beside it.
        activate(info);
        EXPECT_FALSE(info->characterMapsPanel()->isVisible());
        info->tabs()->setFocus();
        // Ctrl+Tab moves one tab on. Two presses lead from the first tab, index 0, to the
        // characters at index 2.
        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(info->tabs()->currentIndex(), 2);
        EXPECT_TRUE(info->characterMapsPanel()->isVisible());
        // The list of maps arrives first and the picture for the chosen map after it, so the two
        // are awaited one after the other.
        ASSERT_TRUE(waitFor([&] {
            return info->characterMapList()->model()->index(0, 0).data().toString() == QStringLiteral("Glyphmap");
        }));
        ASSERT_TRUE(waitFor([&] { return !info->characterMapImage()->pixmap().isNull(); }));
        EXPECT_EQ(info->characterMapImage()->pixmap().size(), QSize(600, 90));
        // Escape closes it.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([] { return StoreFontInfoWindow::openWindows().isEmpty(); }));
        // Closing the window must also release its controller; the shared controller keeps none
        // behind.
        EXPECT_TRUE(StoreFontInfoController::sharedController().controllers().isEmpty());

        // Store > Add Selection to Favorites: signed out, the sheet asks first, then it is added.
        activate(&main);
        // Chooses the family again for the menu command, which works on the list's selection. The
        // index is still good because the list has not changed since the search.
        results->setCurrentIndex(family);
        main.validateAll();
        QAction *add = main.actionNamed(QStringLiteral("storeFavoritesAddSelection:"));
        ASSERT_TRUE(add && add->isEnabled());
        add->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        StoreSignInSheet *sheet = signInSheet();
        activate(sheet);
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        // The command carries on by itself after the sign-in, with no second trigger. The family's
        // row was selected, and what is stored is the number of its weight.
        ASSERT_TRUE(waitFor([&] { return book->numbers == QStringList{"3001"}; }));

        // Store > Show Favorites: the favourites in the result list, no search form above it.
        activate(&main);
        main.validateAll();
        QAction *show = main.actionNamed(QStringLiteral("storeFavoritesShow:"));
        ASSERT_TRUE(show && show->isEnabled());
        show->trigger();
        // The favourites use the same list as the search, so the row looks alike before and after.
        // The request with code 20 and the hidden search field are what tell the two apart.
        ASSERT_TRUE(waitFor([&] {
            return service.requestsWithCode(20).size() == 1 && results->isVisible()
                   && familiesShown(results) == QStringList{QStringLiteral("Corvid Serif (Northline)")};
        }));
        EXPECT_FALSE(store->searchField()->isVisible());

        // Remove Selection from Favorites empties it again.
        results->setCurrentIndex(results->model()->index(0, 0));
        main.validateAll();
        QAction *remove = main.actionNamed(QStringLiteral("storeFavoritesRemoveSelection:"));
        ASSERT_TRUE(remove && remove->isEnabled());
        remove->trigger();
        // Removing is followed by a second fetch of the favourites, and the rows are counted only
        // when that has finished loading.
        ASSERT_TRUE(waitFor([&] {
            return book->numbers.isEmpty() && service.requestsWithCode(20).size() == 2
                   && !StoreFavoritesController::sharedController().loading();
        }));
        EXPECT_EQ(service.requestsWithCode(22).value(0).field("data[materialnr]"), QStringLiteral("3001"));
        EXPECT_EQ(results->model()->rowCount(), 0);
        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
        // The key is held by a shared controller and would otherwise still be there for the next
        // test.
        CoreController::sharedController().setStoreSignInKey(QString());
    });
    Keychain::setStore(nullptr);
}

// The start page is reached in two steps: the application asks the store for the page's address
// and then loads that page. The second half shows that the page is kept while the window shows
// something else.
TEST(StoreUserPaths, StoreHomeShowsTheStoresStartPage)
{
    StoreService service;
    StoreResources resources(service.url());
    const QUrl home(service.url() + QStringLiteral("home.html"));
    // The answer to "website" is a property list whose entry "page" holds the full address of
    // home.html. The service's address ends in "/typarium/", which is why the page itself is
    // answered under "/typarium/home.html".
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
    service.setPathAnswer("/typarium/home.html", {"<html><body><h1>Store</h1></body></html>", 200, {{"Content-Type", "text/html"}}});

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        activate(&main);
        main.validateAll();
        QAction *show = main.actionNamed(QStringLiteral("storeShow:"));
        ASSERT_TRUE(show && show->isEnabled());
        show->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        QAction *goHome = main.actionNamed(QStringLiteral("storeGoHome:"));
        ASSERT_TRUE(goHome);
        EXPECT_TRUE(goHome->isEnabled());
        goHome->trigger();
        // The view for the page may not exist when the command returns, so a null result simply
        // counts as not ready. Comparing the address makes sure it shows the page that the store
        // named.
        ASSERT_TRUE(waitFor([&] {
            StoreWebPageView *page = store->webPageView(StoreController::MainWebView);
            return page && page->isVisible() && page->url() == home;
        }));
        EXPECT_EQ(store->webPageView(StoreController::MainWebView)->accessibleName(), QStringLiteral("Store Home"));
        EXPECT_TRUE(store->homeButton()->isChecked());
        // The button belongs to the search and browse views; a moment later, with the search form
        // on screen, it has to be visible.
        EXPECT_FALSE(store->moreInformationButton()->isVisible());

        // Search, then "More Information" in place of the preview, then Home again.
        QTest::mouseClick(store->searchNavigationButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->searchField()->isVisible(); }));
        ASSERT_TRUE(store->moreInformationButton()->isVisible());
        QTest::mouseClick(store->moreInformationButton(), Qt::LeftButton);
        // The information takes the place of the preview below the list, and the button stays
        // pressed as long as it does.
        EXPECT_EQ(StoreController::sharedController().bottomView(), StoreController::AboutWebView);
        EXPECT_TRUE(store->moreInformationButton()->isChecked());
        // The number of requests so far is kept for comparison. Going home again must leave it
        // unchanged, which means the loaded page is shown again and not fetched a second time.
        const qsizetype asked = service.requests().size();
        QTest::mouseClick(store->homeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->webPageView(StoreController::MainWebView)->isVisible(); }));
        EXPECT_EQ(service.requests().size(), asked);
    });
}

// A host plug-in's buy request: the store shows its search for the font the host names.
TEST(StoreUserPaths, AHostsBuyRequestSearchesTheStoreForItsFont)
{
    // The whole path is driven by one message from outside, with no menu command and no key, so
    // the window has to be opened by the handler itself.
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    runTyparium([&](MainWindowFrame &) {
        const QString reply = AppleEventsController::sharedController().handleAppleEvent(
            QStringLiteral("VTPX"), QStringLiteral("****"),
            QStringLiteral("<cmd>buyRequest</cmd>\n<font>\n<psName>AureliaText-Regular</psName>\n</font>\n"));
        // The answer to the host comes back from the call directly, before the window and the
        // search have been waited for.
        EXPECT_TRUE(reply.contains(QStringLiteral("<handled>1</handled>"))) << reply.toStdString();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        // Looks for the PostScript name in every field of every request, so the check does not
        // depend on which request carries the search or what the field is called.
        const auto asked = [&] {
            for (const StoreService::Request &request : service.requests())
                for (const auto &field : request.fields)
                    if (field.second == QLatin1String("AureliaText-Regular"))
                        return true;
            return false;
        };
        EXPECT_TRUE(waitFor(asked));
        // The request also leaves the preference for showing the store switched on.
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showStore")));
    });
}

// Covers the store window's own buttons: the cart and favourites, the colour of the preview text,
// and back and forward. What each of them may do depends on the selection, so the test first looks
// at them with nothing chosen.
TEST(StoreUserPaths, TheStoreWindowSendsItsSelectionToTheCartAndWalksBackAndForth)
{
    StoreService service;
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    StoreCatalogue::serve(service);
    auto book = std::make_shared<StoreFavouriteHandlers::Book>();
    StoreFavouriteHandlers::serve(service, book);
    service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
    // Codes 10 and 11 get a bare success. The number of requests with code 11 then tells how often
    // something was added to the cart.
    service.setReply(10, {{"status", StoreService::status(0)}});
    service.setReply(11, {{"status", StoreService::status(0)}});
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));
    // Without a stored colour the previews start with the default, whose red part is 0, as the
    // tile's address shows further down.
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("storePreviewFontColor"));
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        // Signed out, whatever an earlier test left.
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        type(QStringLiteral("corvid"));
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        StoreController &controller = StoreController::sharedController();
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1 && !controller.requestRunning(); }));
        const QModelIndex family = results->model()->index(0, 0);

        // Nothing chosen: the selection's buttons and commands wait.
        EXPECT_TRUE(store->addToCartButton()->isVisible());
        EXPECT_FALSE(store->addToCartButton()->isEnabled());
        EXPECT_FALSE(store->addToFavoritesButton()->isEnabled());
        main.validateAll();
        QAction *addToCart = main.actionNamed(QStringLiteral("storeCartAddSelection:"));
        ASSERT_TRUE(addToCart);
        EXPECT_FALSE(addToCart->isEnabled());
        results->setFocus();
        // End and then Home guarantee a move of the current row, and with it a selection,
        // whichever row the list had as current.
        press(Qt::Key_End);
        press(Qt::Key_Home);
        ASSERT_TRUE(waitFor([&] { return store->addToCartButton()->isEnabled(); }));
        EXPECT_TRUE(store->addToFavoritesButton()->isEnabled());
        main.validateAll();
        EXPECT_TRUE(addToCart->isEnabled());
        // Compared with the controller and not with a fixed value: the controller is shared, and
        // an earlier test may already have put something into the cart.
        EXPECT_EQ(store->showCartButton()->isVisible(), StoreCartController::sharedController().addedSomething());

        // The button adds the family's weight; signed out, the sheet asks first.
        QTest::mouseClick(store->addToCartButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        // The interrupted command is completed after the sign-in without a second click, and the
        // way to the cart appears with it.
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(11).size() == 1 && store->showCartButton()->isVisible(); }));
        EXPECT_EQ(service.requestsWithCode(11).first().field("data[materialnr]"), QStringLiteral("3001"));
        // The menu's command does the same.
        activate(&main);
        main.validateAll();
        ASSERT_TRUE(addToCart->isEnabled());
        // Already signed in, so no sheet comes between this time. Two requests in total means one
        // for each command.
        addToCart->trigger();
        ASSERT_TRUE(waitFor([&] { return service.requestsWithCode(11).size() == 2; }));
        // Once something went into the cart, the way to it is at hand.
        QTest::mouseClick(store->showCartButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return StoreCommands::cartWindow() && StoreCommands::cartWindow()->isVisible(); }));
        StoreCommands::cartWindow()->close();
        activate(&main);

        // A text colour chosen is kept; the tiles take it when the preview is applied.
        ASSERT_TRUE(waitFor([&] { return !store->tiles().isEmpty(); }));
        QTest::mouseClick(store->fontColorButton(), Qt::LeftButton);
        // The dialog may be deleted when it closes, so it is held by a guarded pointer and the
        // wait below accepts a null one.
        QPointer<QColorDialog> colours;
        ASSERT_TRUE(waitFor([&] {
            colours = store->findChild<QColorDialog *>(QStringLiteral("previewFontColorDialog"));
            return colours && colours->isVisible();
        }));
        colours->setCurrentColor(Qt::red);
        auto *choice = colours->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(choice && choice->button(QDialogButtonBox::Ok));
        QTest::mouseClick(choice->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !colours || !colours->isVisible(); }));
        // The preference holds the colour in archived form, so it is unpacked first. Only the red,
        // green, blue and alpha values are compared, not how the colour was specified.
        EXPECT_EQ(UserDefaults::unarchivedColor(UserDefaults::standardUserDefaults().objectForKey(
                      QStringLiteral("storePreviewFontColor"))).rgb(),
                  QColor(Qt::red).rgb());
        // Choosing a colour does not touch the tiles already shown. The "&" after the 0 ends the
        // number, so the text matches only a red part of exactly 0.
        EXPECT_TRUE(store->tiles().first()->entry().url.contains(QStringLiteral("fg_r=0&")));
        activate(&main);
        // Return in the preview text applies the new settings. Red then appears in the picture's
        // address as 255, 0, 0, and the tiles are awaited because they are made anew.
        store->previewTextField()->setFocus();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] {
            return !store->tiles().isEmpty()
                   && store->tiles().first()->entry().url.contains(QStringLiteral("fg_r=255&fg_g=0&fg_b=0"));
        }));

        // Browse, then back to the search with its list and selection, and forward again.
        QTest::mouseClick(store->browseButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->browser()->isVisible() && store->browser()->model()->rowCount() == 2; }));
        // Opening the browser added a step after the search: there is a way back and none forward
        // yet.
        EXPECT_TRUE(store->backButton()->isEnabled());
        EXPECT_FALSE(store->forwardButton()->isEnabled());
        QTest::mouseClick(store->backButton(), Qt::LeftButton);
        EXPECT_TRUE(store->searchField()->isVisible());
        EXPECT_TRUE(results->isVisible());
        // Going back restores the selected row as well as the list, and no new search is awaited.
        EXPECT_EQ(results->selectionModel()->selectedRows().value(0), family);
        EXPECT_TRUE(store->forwardButton()->isEnabled());
        // From the keyboard: Alt+Right and Alt+Left.
        results->setFocus();
        press(Qt::Key_Right, Qt::AltModifier);
        EXPECT_TRUE(store->browser()->isVisible());
        EXPECT_FALSE(store->forwardButton()->isEnabled());
        // The number of beeps up to now is kept, so only what the next key causes is counted.
        const int beeps = prompt.beeps;
        store->browser()->setFocus();
        // The browser is the last step in the history, so there is nowhere to go. The key has to
        // answer with one beep and leave the view as it is.
        press(Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(prompt.beeps, beeps + 1);
        press(Qt::Key_Left, Qt::AltModifier);
        EXPECT_TRUE(store->searchField()->isVisible());

        // The favourites take the list; coming back to the store shows the search as it was.
        main.validateAll();
        main.actionNamed(QStringLiteral("storeFavoritesShow:"))->trigger();
        // Nothing was put into the favourites in this test, so the shared list is now empty. That
        // makes its return with the search's rows a real restoration.
        ASSERT_TRUE(waitFor([&] {
            return service.requestsWithCode(20).size() == 1 && !StoreFavoritesController::sharedController().loading();
        }));
        EXPECT_FALSE(store->searchField()->isVisible());
        main.validateAll();
        main.actionNamed(QStringLiteral("storeShow:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return store->searchField()->isVisible(); }));
        ASSERT_EQ(familiesShown(results), QStringList{QStringLiteral("Corvid Serif (Northline)")});
        // The index is asked for anew, since the rows were taken out for the favourites and put
        // back, and the one taken at the start cannot be relied on.
        EXPECT_EQ(results->selectionModel()->selectedRows().value(0), results->model()->index(0, 0));
        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
        // Signs out and clears the key in the shared controllers, so that a following test does
        // not start signed in.
        StoreSignInController::sharedController().signOff();
        CoreController::sharedController().setStoreSignInKey(QString());
    });
    Keychain::setStore(nullptr);
}

TEST(StoreUserPaths, AnOrderedFontsInformationExplainsItsFeatures)
{
    StoreService service;
    StoreResources resources(service.url());
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    StoreCatalogue::serve(service);
    auto book = std::make_shared<StoreFavouriteHandlers::Book>();
    StoreFavouriteHandlers::serve(service, book);
    service.setReply(2, {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}});
    // The codes come as one text with a comma, "Latin,Kerning", and the window is expected to show
    // them as two rows in this order.
    const QVariantMap font{{"id", "3001"}, {"name", "Corvid Serif Text"}, {"materialnr", "3001"}, {"format", "OT"},
                           {"licensecount", "1"}, {"cf", "Latin,Kerning"}};
    // A second font in the same order gives the double click two fonts to open, and so a choice
    // between weights.
    const QVariantMap other{{"id", "3002"}, {"name", "Corvid Serif Bold"}, {"materialnr", "3002"}, {"format", "OT"},
                            {"licensecount", "1"}, {"cf", "Latin"}};
    const QVariantMap paid{{"id", "77"}, {"renr", "R-77"}, {"paid", true}, {"orderdate", "1700000000"},
                           {"articles", QVariantList{font, other}}};
    service.setReply(4, {{"status", StoreService::status(0)}, {"order", QVariantList{paid}}});
    UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        // Signed out, whatever an earlier test left.
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeSignInOrOut:"))->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        activate(signInSheet());
        type(kEmail);
        press(Qt::Key_Tab);
        type(kPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([] { return StoreSignInController::sharedController().signedIn() && !signInSheet(); }));
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 1;
        }));
        QAbstractItemModel *model = history->orderList()->model();
        const QModelIndex order = model->index(0, 0);
        ASSERT_EQ(model->rowCount(order), 2);
        // Store > Download Selected Orders follows the window's selection.
        main.validateAll();
        QAction *download = main.actionNamed(QStringLiteral("storeOrderHistoryDownloadSelection:"));
        ASSERT_TRUE(download);
        // The command is enabled although the test has selected nothing itself: the window opens
        // with a selection. Clearing it has to disable the command at the next validation.
        EXPECT_TRUE(download->isEnabled());
        history->orderList()->clearSelection();
        main.validateAll();
        EXPECT_FALSE(download->isEnabled());

        // Ctrl+I on an ordered font shows its information.
        activate(history);
        history->orderList()->setFocus();
        // The parent index makes this the first font inside the order and not the order's own row,
        // so the window is for that font alone.
        history->orderList()->setCurrentIndex(model->index(0, 0, order));
        press(Qt::Key_I, Qt::ControlModifier);
        StoreFontInfoWindow *info = nullptr;
        // The list of features is built from the store's answer, so the window alone is not
        // enough: the wait goes on until the list exists.
        ASSERT_TRUE(waitFor([&] {
            const auto open = StoreFontInfoWindow::openWindows();
            return open.size() == 1 && (info = open.first())->isVisible() && info->featuresView();
        }));
        EXPECT_EQ(service.requestsWithCode(211).value(0).field("data[weightid]"), QStringLiteral("3001"));
        EXPECT_FALSE(info->weightChooser()->isEnabled());
        StoreCharacterSetFeaturesView *features = info->featuresView();
        EXPECT_EQ(features->features(), QStringList({"Latin", "Kerning"}));
        EXPECT_EQ(features->accessibleName(), QStringLiteral("Character Set Features"));

        // The features, from the keyboard: the second one explained.
        activate(info);
        features->setFocus();
        // The first row is current to begin with, so one Down reaches the second, Kerning, and
        // Return explains it.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_TRUE(info->characterSetInfoWindow());
        EXPECT_TRUE(info->characterSetInfoWindow()->isVisible());
        EXPECT_EQ(info->characterSetInfoWindow()->code(), QStringLiteral("Kerning"));
        // A click on the first row explains that one in the same window.
        QTest::mouseClick(features, Qt::LeftButton, {}, features->rowRect(0).center());
        EXPECT_EQ(info->characterSetInfoWindow()->code(), QStringLiteral("Latin"));
        info->characterSetInfoWindow()->close();
        // The explanation was in front. The information window is made active again so that Escape
        // closes that one.
        activate(info);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([] { return StoreFontInfoWindow::openWindows().isEmpty(); }));

        // A double click on the order opens one window for both of its fonts.
        activate(history);
        // Measured once and used for both events, because the two have to hit the same spot to
        // count as a double click on the order.
        const QPoint onOrder = history->orderList()->visualRect(order).center();
        QTest::mouseClick(history->orderList()->viewport(), Qt::LeftButton, {}, onOrder);
        QTest::mouseDClick(history->orderList()->viewport(), Qt::LeftButton, {}, onOrder);
        // The earlier window was seen to be gone, so the one found here was opened by the double
        // click, and it is one window for both fonts.
        ASSERT_TRUE(waitFor([&] {
            const auto open = StoreFontInfoWindow::openWindows();
            return open.size() == 1 && (info = open.first())->isVisible();
        }));
        EXPECT_TRUE(info->weightChooser()->isEnabled());
        EXPECT_EQ(info->weightChooser()->count(), 2);
        // The double click downloaded nothing.
        EXPECT_TRUE(service.requestsWithCode(601).isEmpty());
        // On this paid order Return would start a download, so the missing request above shows
        // that a double click is treated differently.
        EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(" | ").toStdString();
        CoreController::sharedController().setStoreSignInKey(QString());
    });
    Keychain::setStore(nullptr);
}

} // namespace storeuserpaths_test
