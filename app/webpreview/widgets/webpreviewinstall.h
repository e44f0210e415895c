#pragma once

class ApplicationDelegate;

// How the application takes up the web preview, which lives in a library of its own.
namespace WebPreviewInstall {
// Before the application object exists: the font scheme and shared GL contexts.
void prepareProcess();
// The menu command, the text service and the start-up option open the window.
void attach(ApplicationDelegate &delegate);
}
