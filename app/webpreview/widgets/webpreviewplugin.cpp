// The entry of the web preview's plug-in, loaded by the application on first use.
#include "webpreview/webpreviewplugin.h"

#include "webpreview/widgets/fontschemehandler.h"
#include "webpreview/widgets/storewebpageengine.h"
#include "webpreview/widgets/webpreviewcontroller.h"
#include "webpreview/widgets/webpreviewinstall.h"

namespace {

bool showWebPreview(SourcesController *sources, const QString &address)
{
    WebPreviewController *preview = WebPreviewInstall::open(sources);
    if (!preview)
        return false;
    if (address.isEmpty())
        preview->showWindow();
    else
        preview->showWindowWithURL(address);
    return true;
}

} // namespace

extern "C" Q_DECL_EXPORT const WebPreviewPluginEntry *typariumWebPreviewEntry()
{
    // The scheme is registered before the engine makes its first profile, which locks them.
    static const bool registered = (FontSchemeHandler::registerScheme(), true);
    Q_UNUSED(registered);
    static const WebPreviewPluginEntry entry{WebPreviewPlugin::kVersion, &showWebPreview,
                                             &StoreWebPageEngine::create};
    return &entry;
}
