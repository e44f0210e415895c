#pragma once

class MainWindowFrame;
class SourcesController;

// The store's area of the main window (shown while a store item is selected), the commands
// that move around in it and the favourites, composed with the source list and the menus.
void installStoreView(MainWindowFrame &window, SourcesController &sources);
