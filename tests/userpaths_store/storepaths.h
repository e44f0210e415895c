#pragma once

// What the store's user-path tests share: the running application, the window whose keys are
// typed, the sign-in sheet and the lists as the user sees them.
#include "runningapp.h"

#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "../peers/store/storeservice.h"
#include "additions/keychainstores.h"
#include "store/storecartcontroller.h"
#include "store/storedownload.h"
#include "store/storedownloadscontroller.h"
#include "store/storefontinfo.h"
#include "store/storeorderhistorycontroller.h"
#include "store/storeresultmodel.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storefontinfowindow.h"
#include "store/widgets/storepreviewtile.h"
#include "store/widgets/storesigninsheet.h"
#include "store/widgets/storewindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace StorePaths {

inline const QString kEmail = QStringLiteral("ada@example.com");
inline const QString kPassword = QStringLiteral("s3cret&key=%41");

// The store's replies come from a loopback server; allow them a little longer.
inline bool waitFor(const std::function<bool()> &condition)
{
    return RunningApp::waitUntil(condition, 15000);
}

// Starts Typarium through its own start-up code, runs `steps` once it is ready, then quits.
inline void runTyparium(const std::function<void(MainWindowFrame &)> &steps)
{
    RunningApp::runApplication([&](ApplicationDelegate &delegate) { steps(*delegate.mainWindow()); });
}

inline StoreSignInSheet *signInSheet()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *sheet = qobject_cast<StoreSignInSheet *>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// The window whose keys the test types; its focus widget gets them.
inline QPointer<QWidget> &keyWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Brings the window forward as a click on it would, so that its keys reach it.
inline void activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    keyWindow() = window;
}

inline QWidget *focused()
{
    return keyWindow() ? keyWindow()->focusWidget() : nullptr;
}

// Types into the focused widget of the window in front, as the user does.
inline void type(const QString &text)
{
    QTest::keyClicks(focused(), text);
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), key, modifiers);
}

// The family rows a store list shows, by name.
inline QStringList familiesShown(QTreeView *list)
{
    QStringList names;
    if (auto *model = qobject_cast<StoreResultModel *>(list->model()))
        for (const QModelIndex &family : model->familyIndexes())
            names << family.data().toString();
    return names;
}

// The first row of a view that shows exactly `text`.
inline QModelIndex rowShowing(QAbstractItemView *view, const QString &text)
{
    QAbstractItemModel *model = view->model();
    std::function<QModelIndex(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == text)
                return index;
            if (const QModelIndex below = walk(index); below.isValid())
                return below;
        }
        return QModelIndex();
    };
    return walk(QModelIndex());
}

// A click on the row of a list, as the user clicks it.
inline void clickRow(QAbstractItemView *view, const QModelIndex &row)
{
    view->scrollTo(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
}

// The menu that pops up now, once it shows.
inline QMenu *poppedUpMenu()
{
    QMenu *menu = nullptr;
    waitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; });
    return menu;
}

// The titles of a menu's entries, separators left out.
inline QStringList menuTitles(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    return titles;
}

inline QAction *menuEntry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Store > Show Store from the main window brought forward; the store window once it shows.
inline StoreWindow *showStore(MainWindowFrame &main)
{
    activate(&main);
    main.validateAll();
    main.actionNamed(QStringLiteral("storeShow:"))->trigger();
    StoreWindow *store = nullptr;
    waitFor([&] { return (store = StoreCommands::storeWindow()) && store->isVisible(); });
    return store && store->isVisible() ? store : nullptr;
}

// Store > Search Store with the word, then the one family found chosen with the keyboard:
// true once its tiles (that many, unless -1) have their pictures.
inline bool showFamilyFound(MainWindowFrame &main, StoreWindow *store, const QString &word, qsizetype tiles = -1)
{
    main.validateAll();
    main.actionNamed(QStringLiteral("storeGoSearch:"))->trigger();
    if (!waitFor([&] { return focused() == store->searchField(); }))
        return false;
    store->searchField()->selectAll();
    type(word);
    press(Qt::Key_Return);
    QTreeView *results = store->resultList();
    if (!waitFor([&] { return familiesShown(results).size() == 1; }))
        return false;
    results->setFocus();
    press(Qt::Key_End);
    press(Qt::Key_Home);
    const bool ok = waitFor([&] {
        const auto shown = store->tiles();
        return !shown.isEmpty() && (tiles < 0 || shown.size() == tiles)
               && std::none_of(shown.begin(), shown.end(), [](StorePreviewTile *t) { return t->loading(); });
    });
    return ok;
}

// What a test leaves of the store's lasting state (the customer, the downloads, the open
// information windows, the order list's period) goes when the returned guard does, however
// the test ends.
inline auto leaveTheStoreAsFound()
{
    return qScopeGuard([] {
        for (StoreFontInfoWindow *info : StoreFontInfoWindow::openWindows())
            info->close();
        StoreDownloadsController::sharedController().downloads().removeAllItems();
        StoreOrderHistoryController::sharedController().changePeriod(0, false);
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
    });
}

// The customer signed in before: the keyring keeps the password, so the store signs in silently.
struct RememberedCustomer
{
    InMemoryKeychainStore keychain;
    RememberedCustomer()
    {
        Keychain::setStore(&keychain);
        UserDefaults::standardUserDefaults().setString(kEmail, StoreSignInController::emailPreference());
        Keychain::putPasswordInKeychainForEmail(kEmail, kPassword);
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
    }
    ~RememberedCustomer()
    {
        if (StoreSignInController::sharedController().signedIn())
            StoreSignInController::sharedController().signOff();
        Keychain::setStore(nullptr);
    }
};

inline QVariantMap signedInReply()
{
    return {{"status", StoreService::status(0)}, {"login", QVariantMap{{"key", "K3Y"}}}};
}

// The overview, the card data and the summary of the checkout, paid with "Buy".
inline void payByCard(StoreCheckOutSheet *sheet)
{
    activate(sheet);
    sheet->continueButton()->setFocus();
    press(Qt::Key_Space);
    ASSERT_EQ(focused(), sheet->firstNameField());
    type(QStringLiteral("Ada"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Lovelace"));
    sheet->numberField()->setFocus();
    type(QStringLiteral("4929000000006"));
    press(Qt::Key_Tab);
    type(QStringLiteral("917"));
    press(Qt::Key_Return);
    ASSERT_EQ(StoreCartController::sharedController().currentView(), StoreCartController::SummaryView);
    sheet->termsBox()->setFocus();
    press(Qt::Key_Space);
    sheet->licencesBox()->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(sheet->continueButton()->isEnabled());
    sheet->continueButton()->setFocus();
    press(Qt::Key_Space);
}

} // namespace StorePaths
