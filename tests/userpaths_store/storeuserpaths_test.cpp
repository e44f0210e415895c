// The store as a customer meets it in the running application: signing in through the sheet,
// the order history and a bought order downloaded into the library, against the loopback store.
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "runningapp.h"

#include "activation/fontcontroller.h"
#include "additions/keychainstores.h"
#include "shell/appcontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "store/storecharactersets.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storecharactersetinfowindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storewebpages.h"
#include "store/widgets/storedownloadswindow.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storewindow.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QListView>
#include <QToolButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("s3cret&key=%41");

// The store's replies come from a loopback server; allow them a little longer.
bool waitFor(const std::function<bool()> &condition)
{
    return RunningApp::waitUntil(condition, 15000);
}

// Starts Typarium through its own start-up code, runs `steps` once it is ready, then quits.
void runTyparium(const std::function<void(MainWindowFrame &)> &steps)
{
    RunningApp::runApplication([&](ApplicationDelegate &delegate) { steps(*delegate.mainWindow()); });
}

StoreSignInSheet *signInSheet()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *sheet = qobject_cast<StoreSignInSheet *>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// The window whose keys the test types; its focus widget gets them.
QPointer<QWidget> &keyWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Brings the window forward as a click on it would, so that its keys reach it.
void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    keyWindow() = window;
}

QWidget *focused()
{
    return keyWindow() ? keyWindow()->focusWidget() : nullptr;
}

// Types into the focused widget of the window in front, as the user does.
void type(const QString &text)
{
    QTest::keyClicks(focused(), text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), key, modifiers);
}

QVariantMap orders()
{
    const QVariantMap font{{"name", "Test Regular"}, {"materialnr", "11"}, {"format", "TT"},
                           {"licensecount", "1"}, {"cf", "Latin"}};
    const QVariantMap paid{{"id", "77"}, {"renr", "R-77"}, {"paid", true}, {"orderdate", "1700000000"},
                           {"articles", QVariantList{font}}};
    const QVariantMap unpaid{{"id", "78"}, {"renr", "R-78"}, {"paid", false}, {"orderdate", "1700000000"},
                             {"articles", QVariantList{QVariantMap{{"name", "Sans Bold"}, {"materialnr", "12"},
                                                                   {"format", "OT"}, {"licensecount", "3"}}}}};
    return {{"status", StoreService::status(0)}, {"order", QVariantList{paid, unpaid}}};
}

} // namespace

TEST(StoreUserPaths, SignInThroughTheSheetThenDownloadABoughtOrderIntoTheLibrary)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreLogCapture log;
    InMemoryKeychainStore keychain;
    Keychain::setStore(&keychain);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeImportAfterDownloading"));
    // The store takes only the right password; it counts the library's fonts when a download is
    // confirmed to it.
    QList<int> fontsAtConfirmation;
    service.setRequestObserver([&](const StoreService::Request &request) {
        if (request.code() == 2)
            service.setReply(2, request.field("data[password]") == kPassword
                                    ? QVariantMap{{"status", StoreService::status(0)},
                                                  {"login", QVariantMap{{"key", "K3Y"}}}}
                                    : QVariantMap{{"status", StoreService::status(3)}});
        if (request.code() == 611)
            fontsAtConfirmation.append(int(FontController::sharedController().allContainers().size()));
    });
    service.setReply(4, orders());
    service.setAnswer(601, zipBytes({{"Order 77/Test-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), {}}}));

    runTyparium([&](MainWindowFrame &main) {
        ScriptedPrompt prompt;
        StoreSignInController &signIn = StoreSignInController::sharedController();
        QAction *signInAction = main.actionNamed(QStringLiteral("storeSignInOrOut:"));
        ASSERT_TRUE(signInAction);
        activate(&main);
        main.validateAll();
        EXPECT_EQ(signInAction->text(), QStringLiteral("Sign In..."));
        ASSERT_TRUE(signInAction->isEnabled());
        signInAction->trigger();
        ASSERT_TRUE(waitFor([] { return signInSheet() != nullptr; }));
        StoreSignInSheet *sheet = signInSheet();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        activate(sheet);
        EXPECT_EQ(sheet->focusWidget(), sheet->emailField());
        EXPECT_FALSE(sheet->okButton()->isEnabled());

        // A wrong password: refused, the sheet stays for another try.
        type(kEmail);
        EXPECT_TRUE(sheet->okButton()->isEnabled());
        press(Qt::Key_Tab);
        type(QStringLiteral("wrong"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return prompt.alerts.contains(QStringLiteral("Sign in failed")); }));
        ASSERT_TRUE(waitFor([&] { return sheet->passwordField()->isEnabled(); }));
        EXPECT_EQ(signInSheet(), sheet);
        EXPECT_FALSE(signIn.signedIn());
        EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());

        // The right one, kept in the keyring.
        sheet->passwordField()->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        type(kPassword);
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), sheet->savePasswordBox());
        press(Qt::Key_Space);
        EXPECT_TRUE(sheet->savePasswordBox()->isChecked());
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return signIn.signedIn() && signInSheet() == nullptr; }));
        EXPECT_EQ(signIn.key(), QStringLiteral("K3Y"));
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeSignInEmail")), kEmail);
        EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail(kEmail), kPassword);
        const auto attempts = service.requestsWithCode(2);
        ASSERT_EQ(attempts.size(), 2);
        EXPECT_EQ(attempts[1].field("data[username]"), kEmail);
        EXPECT_EQ(attempts[1].field("data[password]"), kPassword);
        ASSERT_FALSE(log.texts.isEmpty());
        main.validateAll();
        EXPECT_EQ(signInAction->text(), QStringLiteral("Sign Out"));
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Sign in failed")});

        // The order history lists both orders; the request carried the key.
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 2;
        }));
        EXPECT_EQ(service.requestsWithCode(4).value(0).field("key"), QStringLiteral("K3Y"));
        QAbstractItemModel *model = history->orderList()->model();
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Order No. 77"));
        EXPECT_EQ(model->index(0, StoreOrderModel::Status).data().toString(), QStringLiteral("Cleared"));
        EXPECT_EQ(model->index(0, StoreOrderModel::Licenses, model->index(0, 0)).data().toString(),
                  QStringLiteral("1 Unit"));
        EXPECT_EQ(model->index(0, StoreOrderModel::Licenses, model->index(1, 0)).data().toString(),
                  QStringLiteral("3 Units"));

        // The unpaid order is never fetched.
        activate(history);
        history->orderList()->setFocus();
        history->orderList()->setCurrentIndex(model->index(1, 0));
        press(Qt::Key_Return);
        QTest::qWait(200);
        EXPECT_TRUE(service.requestsWithCode(601).isEmpty());
        EXPECT_TRUE(StoreDownloadsController::sharedController().downloads().items().isEmpty());

        const int fontsBefore = int(FontController::sharedController().allContainers().size());
        // The paid one, chosen with the keyboard, lands in the library, and only then is it
        // confirmed to the store.
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        StoreDownloadsWindow *downloads = nullptr;
        ASSERT_TRUE(waitFor([&] {
            downloads = StoreCommands::downloadsWindow();
            return downloads && downloads->isVisible() && !fontsAtConfirmation.isEmpty();
        }));
        EXPECT_EQ(fontsAtConfirmation, QList<int>{fontsBefore + 1});
        EXPECT_EQ(service.requestsWithCode(601).value(0).field("data[orderid]"), QStringLiteral("77"));
        const SqlRows rows = rowsOf(QStringLiteral("SELECT path FROM containers WHERE path LIKE '%/Test-Regular.ttf';"));
        EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM containers;")), fontsBefore + 1);
        ASSERT_EQ(rows.size(), 1);
        const QString path = rows[0].value(0);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Test-Regular.ttf"));
        ASSERT_EQ(downloads->rows().size(), 1);
        EXPECT_TRUE(waitFor([&] { return downloads->clearButton()->isEnabled(); }));
        EXPECT_EQ(downloads->statusField()->text(), QStringLiteral("1 Download"));
        EXPECT_EQ(prompt.alerts, QStringList{QStringLiteral("Sign in failed")});
        // Neither the password nor the sign-in key reached the request log.
        for (const QString &line : std::as_const(log.texts))
            EXPECT_FALSE(line.contains(QStringLiteral("s3cret")) || line.contains(QStringLiteral("K3Y")))
                << line.toStdString();

        // Signing out drops the key; the Window menu's command hides the downloads.
        signInAction->trigger();
        EXPECT_FALSE(signIn.signedIn());
        EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());
        main.actionNamed(QStringLiteral("toggleStoreDownloads:"))->trigger();
        EXPECT_FALSE(downloads->isVisible());
    });
    Keychain::setStore(nullptr);
}

TEST(StoreUserPaths, SearchTheStoreThenBrowseToAFamilyAndSeeItsPreviews)
{
    StoreService service;
    StoreResources resources(service.url());
    StoreCatalogue::serve(service);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));

    runTyparium([&](MainWindowFrame &main) {
        ScriptedPrompt prompt;
        activate(&main);
        main.validateAll();
        QAction *show = main.actionNamed(QStringLiteral("storeShow:"));
        ASSERT_TRUE(show);
        ASSERT_TRUE(show->isEnabled());
        show->trigger();
        StoreWindow *store = nullptr;
        ASSERT_TRUE(waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); }));

        // Store > Search Store: the form on top, the cursor in its text field.
        main.validateAll();
        QAction *search = main.actionNamed(QStringLiteral("storeGoSearch:"));
        ASSERT_TRUE(search && search->isEnabled());
        search->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        EXPECT_FALSE(store->searchButton()->isEnabled());
        type(QStringLiteral("au"));
        EXPECT_FALSE(store->searchButton()->isEnabled());
        type(QStringLiteral("relia"));
        EXPECT_TRUE(store->searchButton()->isEnabled());
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        ASSERT_TRUE(waitFor([&] { return results->model()->rowCount() == 1; }));
        EXPECT_EQ(service.requestsWithCode(100).value(0).field("data[search]"), QStringLiteral("aurelia"));
        const QModelIndex family = results->model()->index(0, 0);
        EXPECT_EQ(family.data().toString(), QStringLiteral("Aurelia (Velmo Type)"));
        EXPECT_TRUE(results->isExpanded(family));

        // A click on the Name column's title turns the weights' order round, and is kept.
        QHeaderView *header = results->header();
        const auto weightNames = [&] {
            QStringList names;
            for (int row = 0; row < results->model()->rowCount(family); ++row)
                names << results->model()->index(row, 0, family).data().toString();
            return names;
        };
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Regular", "Aurelia Bold"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Bold", "Aurelia Regular"}));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("storeSortNamesDescending")));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        EXPECT_EQ(weightNames(), QStringList({"Aurelia Family Pack", "Aurelia Regular", "Aurelia Bold"}));

        // The features column shows a weight's codes as pictures; a click on one explains it.
        const QModelIndex regularFeatures =
            results->model()->index(1, StoreResultModel::Features, family);
        ASSERT_EQ(regularFeatures.siblingAtColumn(0).data().toString(), QStringLiteral("Aurelia Regular"));
        results->scrollTo(regularFeatures);
        const QRect cell = results->visualRect(regularFeatures);
        const int pictureTop = cell.top() + (cell.height() - StoreCharacterSets::kPictureSize) / 2;
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + StoreCharacterSets::kPitch + 5, pictureTop + 5));
        ASSERT_TRUE(store->characterSetInfoWindow());
        EXPECT_TRUE(store->characterSetInfoWindow()->isVisible());
        EXPECT_EQ(store->characterSetInfoWindow()->code(), QStringLiteral("Kerning"));
        store->characterSetInfoWindow()->close();
        activate(&main);
        // The column keeps to whole pictures; narrowed to one, its arrow widens it to both.
        header->resizeSection(StoreResultModel::Features, 20);
        EXPECT_EQ(header->sectionSize(StoreResultModel::Features), 14);
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          QPoint(results->visualRect(regularFeatures).left() + 5, pictureTop + 5));
        EXPECT_EQ(header->sectionSize(StoreResultModel::Features), 30);
        EXPECT_FALSE(store->characterSetInfoWindow()->isVisible());
        // From the keyboard: the current row's first code.
        results->setFocus();
        results->setCurrentIndex(regularFeatures.siblingAtColumn(0));
        press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(store->characterSetInfoWindow()->isVisible());
        EXPECT_EQ(store->characterSetInfoWindow()->code(), QStringLiteral("Latin"));
        store->characterSetInfoWindow()->close();
        activate(&main);

        // Choosing the family with the keyboard shows a tile per font, each with its picture.
        results->setFocus();
        EXPECT_EQ(focused(), results);
        press(Qt::Key_End);
        press(Qt::Key_Home);
        ASSERT_TRUE(waitFor([&] {
            const auto tiles = store->tiles();
            return tiles.size() == 4
                   && std::none_of(tiles.begin(), tiles.end(), [](StorePreviewTile *t) { return t->loading(); });
        }));
        EXPECT_EQ(store->tiles().first()->accessibleName(), QStringLiteral("Aurelia Regular (OpenType)"));
        // Ctrl+C copies the weights selected with the family's row and the next one.
        press(Qt::Key_Down, Qt::ShiftModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Aurelia Family Pack\t")));

        // Browse: the catalogue's first column, a group, then a family in it.
        QTest::mouseClick(store->browseButton(), Qt::LeftButton);
        StoreBrowserView *browser = store->browser();
        ASSERT_TRUE(waitFor([&] { return browser->isVisible() && browser->model()->rowCount() == 2; }));
        EXPECT_EQ(service.requestsWithCode(312).size(), 1);
        const QModelIndex sans = browser->model()->index(0, 0);
        // The column that shows an entry's level, as the user sees it.
        const auto columnShowing = [browser](const QModelIndex &parent) -> StoreBrowserColumn * {
            for (StoreBrowserColumn *column : browser->findChildren<StoreBrowserColumn *>())
                if (column->isVisible() && column->rootIndex() == parent)
                    return column;
            return nullptr;
        };
        StoreBrowserColumn *first = columnShowing({});
        ASSERT_TRUE(first);
        QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, first->visualRect(sans).center());
        ASSERT_TRUE(waitFor([&] { return browser->model()->rowCount(sans) == 2 && columnShowing(sans); }));
        // Typing in the family column picks "Brixton Sans" and loads it half a second later.
        StoreBrowserColumn *second = columnShowing(sans);
        second->setFocus();
        keyWindow() = &main;
        EXPECT_EQ(focused(), second);
        type(QStringLiteral("br"));
        QTreeView *families = store->browserResultList();
        ASSERT_TRUE(waitFor([&] { return families->isVisible() && families->model()->rowCount() == 1; }));
        EXPECT_EQ(families->model()->index(0, 0).data().toString(), QStringLiteral("Brixton Sans (Velmo Type)"));
        EXPECT_EQ(service.requestsWithCode(202).value(0).field("data[familyid]"), QStringLiteral("102"));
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
        EXPECT_EQ(service.requestsWithCode(313).size(), 2);
        EXPECT_TRUE(prompt.alerts.isEmpty());

        // A store link from a web page or another program searches the store.
        AppController::sharedController().handleURLEvent(QStringLiteral("tpx://search/corvid/"));
        ASSERT_TRUE(waitFor([&] {
            return results->isVisible() && results->model()->rowCount() == 1
                   && results->model()->index(0, 0).data().toString() == QStringLiteral("Corvid Serif (Northline)");
        }));
        EXPECT_EQ(store->searchField()->text(), QStringLiteral("corvid"));
    });
}

TEST(StoreUserPaths, StoreHomeShowsTheStoresStartPage)
{
    StoreService service;
    StoreResources resources(service.url());
    const QUrl home(service.url() + QStringLiteral("home.html"));
    service.setPathAnswer("/typarium/website", {StorePlist::xml(QVariantMap{{"page", home.toString()}})});
    service.setPathAnswer("/typarium/home.html", {"<html><body><h1>Store</h1></body></html>", 200, {{"Content-Type", "text/html"}}});

    runTyparium([&](MainWindowFrame &main) {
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
        ASSERT_TRUE(waitFor([&] {
            StoreWebPageView *page = store->webPageView(StoreController::MainWebView);
            return page && page->isVisible() && page->url() == home;
        }));
        EXPECT_EQ(store->webPageView(StoreController::MainWebView)->accessibleName(), QStringLiteral("Store Home"));
        EXPECT_TRUE(store->homeButton()->isChecked());
        EXPECT_FALSE(store->moreInformationButton()->isVisible());

        // Search, then "More Information" in place of the preview, then Home again.
        QTest::mouseClick(store->searchNavigationButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->searchField()->isVisible(); }));
        ASSERT_TRUE(store->moreInformationButton()->isVisible());
        QTest::mouseClick(store->moreInformationButton(), Qt::LeftButton);
        EXPECT_EQ(StoreController::sharedController().bottomView(), StoreController::AboutWebView);
        EXPECT_TRUE(store->moreInformationButton()->isChecked());
        const qsizetype asked = service.requests().size();
        QTest::mouseClick(store->homeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return store->webPageView(StoreController::MainWebView)->isVisible(); }));
        EXPECT_EQ(service.requests().size(), asked);
    });
}
