#pragma once

class CommandWindow;
class StoreCartWindow;
class StoreDownloadsWindow;
class StoreOrderHistoryWindow;

// The store's commands of the main window: sign in and out, the shopping cart, the order history and
// the downloads window.
namespace StoreCommands {

void install(CommandWindow &window);
// The windows once opened (null before).
StoreOrderHistoryWindow *orderHistoryWindow();
StoreDownloadsWindow *downloadsWindow();
StoreCartWindow *cartWindow();

} // namespace StoreCommands
