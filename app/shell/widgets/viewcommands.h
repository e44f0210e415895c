#pragma once

class LibraryController;
class MainWindowFrame;
class SourcesController;

// The menu commands of the View, Help and Tools menus that change a preference of the lists,
// open a page of the web site or run a small window: wired on the main window.
void installViewCommands(MainWindowFrame &frame, SourcesController &sources, LibraryController &library);
