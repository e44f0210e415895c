#pragma once

#include <QString>

class CommandWindow;
class StoreCartWindow;
class StoreWindow;
class StoreDownloadsWindow;
class StoreOrderHistoryWindow;

// The store's commands of the main window: sign in and out, the shopping cart, the order history and
// the downloads window.
namespace StoreCommands {

void install(CommandWindow &window);
// The store area, made on first use; once made (null before).
StoreWindow *makeStoreWindow();
StoreWindow *storeWindow();
// Looks a font up in the store by its PostScript name and shows the store's results; what
// the documents, conflicts and font-request windows call.
void searchForPostScriptName(const QString &name);
// The windows once opened (null before).
StoreOrderHistoryWindow *orderHistoryWindow();
StoreDownloadsWindow *downloadsWindow();
StoreCartWindow *cartWindow();

} // namespace StoreCommands
