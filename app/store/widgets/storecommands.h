#pragma once

#include <QString>

class CommandWindow;
class QWidget;
class StoreCartWindow;
class StoreWindow;
class StoreDownloadsWindow;
class StoreOrderHistoryWindow;

// The store's commands of the main window: sign in and out, the checkout and the downloads
// window; the store's views the main window shows.
namespace StoreCommands {

void install(CommandWindow &window);
// The store area, made on first use; once made (null before).
StoreWindow *makeStoreWindow();
StoreWindow *storeWindow();
// Looks a font up in the store by its PostScript name and shows the store's results; what
// the documents, conflicts and font-request windows call.
void searchForPostScriptName(const QString &name);
// The order history and the shopping cart, shown in the store's area of the main window
// while their source items are selected; made on first use.
StoreOrderHistoryWindow *makeOrderHistoryWindow(QWidget *parent);
StoreCartWindow *makeCartWindow(QWidget *parent);
// The windows once opened (null before).
StoreOrderHistoryWindow *orderHistoryWindow();
StoreDownloadsWindow *downloadsWindow();
StoreCartWindow *cartWindow();

} // namespace StoreCommands
