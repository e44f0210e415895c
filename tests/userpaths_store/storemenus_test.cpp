// The store's context menus for the keyboard and a screen reader: the result list, a preview
// tile reached with Tab, the cart and the order history open their menus from the menu key and
// Shift+F10 at the row or tile they are about, and a screen reader finds each menu in the
// accessibility tree and presses its entries. Run on an X server with the accessibility bus,
// as a user of a screen reader has it.
#include "../activation/scriptedprompt.h"
#include "../peers/store/carthandlers.h"
#include "../peers/store/storecatalogue.h"
#include "../store_client/storetestsupport.h"
#include "accessibledesktop.h"
#include "storepaths.h"

#include "store/storecontroller.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storepreviewtile.h"
#include "store/widgets/storewindow.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

namespace storemenus_test {

namespace {

using namespace StorePaths;

// A dialog of the given class that shows now, once it shows; closed again at once.
template <typename Dialog>
struct DialogCatcher
{
    QTimer poll;
    bool seen = false;
    DialogCatcher()
    {
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<Dialog *>(window); dialog && dialog->isVisible()) {
                    seen = true;
                    dialog->reject();
                }
        });
        poll.start();
    }
};

} // namespace

TEST(StoreMenus, EveryMenuOpensFromTheKeyboardAndAScreenReaderPressesItsEntries)
{
    const QString self = QStringLiteral("StoreMenus.EveryMenuOpensFromTheKeyboardAndAScreenReaderPressesItsEntries");
    if (!AccessibleDesktop::isInside()) {
        SKIP_WITHOUT_PROGRAM("xdotool", "xdotool");
        SKIP_WITHOUT_PYTHON_MODULE("pyatspi", "python3-pyatspi");
        AccessibleDesktop desktop;
        const QString why = desktop.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        QByteArray output;
        EXPECT_TRUE(desktop.runAgain(self, &output)) << output.constData();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    StoreService service;
    StoreResources resources(service.url());
    RememberedCustomer customer;
    StoreCatalogue::servePictures(service);
    // The catalogue's searches beside the cart's requests; the customer signs in silently.
    CartStore cart(service, [&service](const StoreService::Request &request) {
        StoreCatalogue::answer(service, request);
        if (request.code() == 2)
            service.setReply(2, signedInReply());
    });
    cart.addToCatalogue({"1001", "Aurelia Regular", "49.00", "Aurelia"});
    cart.addUnpaidOrder(QStringLiteral("78"), {"1001"});
    cart.putInCart(QStringLiteral("1001"));
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("storeAutoloadPreview"));

    runTyparium([&](MainWindowFrame &main) {
        const auto restore = leaveTheStoreAsFound();
        ScriptedPrompt prompt;
        StoreWindow *store = showStore(main);
        ASSERT_TRUE(store);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return focused() == store->searchField(); }));
        type(QStringLiteral("aurelia"));
        press(Qt::Key_Return);
        QTreeView *results = store->resultList();
        ASSERT_TRUE(waitFor([&] { return familiesShown(results).size() == 1; }));
        // What the keys do on the X server, and what a screen reader finds of the menu then.
        const auto keyboardMenu = [](const char *keys) -> QMenu * {
            return AccessibleDesktop::pressKeys(QString::fromLatin1(keys)) ? poppedUpMenu() : nullptr;
        };
        const auto readerFinds = [](const char *entry, bool pressIt) {
            QString report;
            const bool found = AccessibleDesktop::findMenuEntry(QString::fromLatin1(entry), pressIt, &report);
            EXPECT_TRUE(found) << entry << ": " << report.toStdString();
            return found;
        };
        const auto atRow = [](QMenu *menu, QAbstractItemView *view) {
            return view->viewport()->rect().contains(view->viewport()->mapFromGlobal(menu->geometry().topLeft()));
        };

        // The result list: Shift+F10 opens the menu of the current row, there.
        results->setFocus();
        press(Qt::Key_End);
        press(Qt::Key_Home);
        QMenu *menu = keyboardMenu("shift+F10");
        ASSERT_TRUE(menu);
        EXPECT_TRUE(atRow(menu, results));
        readerFinds("Add to Cart", false);
        menu->close();
        ASSERT_TRUE(waitFor([&] {
            const auto tiles = store->tiles();
            return tiles.size() == 4
                   && std::none_of(tiles.begin(), tiles.end(), [](StorePreviewTile *t) { return t->loading(); });
        }));

        // Tab leads from the list to the tiles; the menu key opens the focused tile's menu over
        // it, and the screen reader's "Export Image..." opens the export dialog.
        StorePreviewTile *tile = nullptr;
        for (int step = 0; step < 40 && !tile; ++step) {
            press(Qt::Key_Tab);
            tile = qobject_cast<StorePreviewTile *>(focused());
        }
        ASSERT_TRUE(tile) << "no tile is reached with Tab";
        menu = keyboardMenu("Menu");
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menuTitles(menu).contains(QStringLiteral("Export Image..."))) << menuTitles(menu).join(" | ").toStdString();
        EXPECT_TRUE(QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(menu->geometry().topLeft()));
        {
            DialogCatcher<StoreImageExportDialog> exportDialog;
            if (readerFinds("Export Image...", true)) {
                EXPECT_TRUE(waitFor([&] { return exportDialog.seen; }));
            }
        }
        EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));

        // The cart's list.
        activate(&main);
        main.validateAll();
        main.actionNamed(QStringLiteral("storeCartShow:"))->trigger();
        StoreCartWindow *cartWindow = nullptr;
        ASSERT_TRUE(waitFor([&] {
            cartWindow = StoreCommands::cartWindow();
            return cartWindow && cartWindow->isVisible() && cartWindow->cartList()->model()->rowCount() == 1;
        }));
        cartWindow->cartList()->setFocus();
        cartWindow->cartList()->setCurrentIndex(cartWindow->cartList()->model()->index(0, 0));
        menu = keyboardMenu("shift+F10");
        ASSERT_TRUE(menu);
        EXPECT_TRUE(atRow(menu, cartWindow->cartList()));
        readerFinds("Remove from Cart", false);
        menu->close();

        // The order history: the order's menu, whose "Repeat Payment" opens the payment again.
        main.validateAll();
        main.actionNamed(QStringLiteral("storeOrderHistoryShow:"))->trigger();
        StoreOrderHistoryWindow *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = StoreCommands::orderHistoryWindow();
            return history && history->isVisible() && history->orderList()->model()->rowCount() == 1
                   && !StoreOrderHistoryController::sharedController().loading();
        }));
        QTreeView *orders = history->orderList();
        orders->setFocus();
        orders->setCurrentIndex(orders->model()->index(0, 0));
        menu = keyboardMenu("shift+F10");
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTitles(menu), QStringList({"Information...", "Repeat Payment", "Download Invoice"}));
        EXPECT_TRUE(atRow(menu, orders));
        if (readerFinds("Repeat Payment", true)) {
            EXPECT_TRUE(waitFor([&] { return history->checkOutSheet() && history->checkOutSheet()->isVisible(); }));
        }
        EXPECT_EQ(service.requestsWithCode(15).value(0).field("data[orderid]"), QStringLiteral("78"));
        if (history->checkOutSheet())
            history->checkOutSheet()->reject();
    });
}

} // namespace storemenus_test
