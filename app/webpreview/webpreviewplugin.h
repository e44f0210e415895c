#pragma once

// What the web preview's plug-in offers the application. The plug-in carries Qt WebEngine,
// whose libraries take a few hundred milliseconds to load and start: the application loads
// it when a web page is first asked for, never at its own start.
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
class SourcesController;
class StoreWebPageView;

struct WebPreviewPluginEntry
{
    // Raised with any change of this structure: a plug-in of another build is refused.
    int version;
    // Opens the web preview's window, on `address` unless it is empty; false when the engine
    // cannot start here (the user was told why).
    bool (*showWebPreview)(SourcesController *sources, const QString &address);
    // A store page made with the engine; null where the engine cannot start.
    StoreWebPageView *(*createStorePage)(QWidget *parent,
                                         std::function<bool(const QUrl &)> isStoreAddress);
};

namespace WebPreviewPlugin {
inline constexpr int kVersion = 1;
// The plug-in's one exported function: `const WebPreviewPluginEntry *typariumWebPreviewEntry()`.
inline constexpr char kEntrySymbol[] = "typariumWebPreviewEntry";
inline constexpr char kFileName[] = "typarium_webpreview.so";
} // namespace WebPreviewPlugin
