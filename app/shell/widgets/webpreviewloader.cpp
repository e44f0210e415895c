#include "shell/widgets/webpreviewloader.h"

#include "additions/bundleadditions.h"
#include "additions/userdefaults.h"
#include "additions/widgets/commandwindow.h"
#include "library/prompt.h"
#include "store/widgets/storewebpages.h"
#include "webpreview/webpreviewplugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// The context the engine's GL contexts share, made just before the engine loads. Asked for
// with the application object (Qt::AA_ShareOpenGLContexts), it would load the GL driver at
// every start, tens of megabytes resident and a thread a core, for windows that draw
// without GL.
void makeShareContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext; // lives as long as the engine: the process
    context->create();
    // The engine takes it as the attribute's context (the attribute itself can no longer
    // be set once the application runs).
    qt_gl_set_global_share_context(context);
}

} // namespace

namespace WebPreviewLoader {

QStringList pluginPaths()
{
    const QString name = QString::fromLatin1(WebPreviewPlugin::kFileName);
    // Beside the program in the build, among the plug-ins of the private library folder where
    // it is installed.
    const Bundle bundle = Bundle::mainBundle();
    return {bundle.executableDirectory() + u'/' + name,
            bundle.privateLibraryDirectory() + QStringLiteral("/plugins/") + name};
}

const WebPreviewPluginEntry *entry(QString *error)
{
    using EntryFunction = const WebPreviewPluginEntry *(*)();
    static const WebPreviewPluginEntry *loaded = nullptr;
    static QString failure;
    if (loaded || !failure.isEmpty()) {
        if (error)
            *error = failure;
        return loaded;
    }
    QString path;
    for (const QString &candidate : pluginPaths())
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    if (path.isEmpty()) {
        failure = QCoreApplication::translate("WebPreview", "Its plug-in is not installed (%1).")
                      .arg(pluginPaths().join(QStringLiteral(", ")));
    } else {
        makeShareContext();
        // Never unloaded: the engine's threads live as long as the process.
        auto *library = new QLibrary(path);
        // Every symbol now, so that a plug-in of another build fails here, not in a call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        const auto function =
            library->load() ? reinterpret_cast<EntryFunction>(library->resolve(WebPreviewPlugin::kEntrySymbol))
                            : nullptr;
        const WebPreviewPluginEntry *candidate = function ? function() : nullptr;
        if (candidate && candidate->version == WebPreviewPlugin::kVersion)
            loaded = candidate;
        else if (candidate)
            failure = QCoreApplication::translate("WebPreview", "Its plug-in %1 belongs to another version of Typarium.").arg(path);
        else
            failure = library->errorString();
    }
    if (error)
        *error = failure;
    return loaded;
}

namespace {

// The plug-in, or null after telling the user why the web preview cannot start.
const WebPreviewPluginEntry *entryOrAlert()
{
    QString why;
    const WebPreviewPluginEntry *plugin = entry(&why);
    if (!plugin)
        Prompt::current().alert(QCoreApplication::translate("WebPreview", "Web Preview"),
                                QCoreApplication::translate("WebPreview", "The web preview cannot start. %1").arg(why),
                                {QCoreApplication::translate("WebPreview", "OK")}, Prompt::Style::Warning);
    return plugin;
}

} // namespace

std::function<void(const QString &)> attach(CommandWindow &window, SourcesController *sources)
{
    // Without the plug-in the store shows its plain view, which offers the desktop's browser.
    StoreWebPages::setFactory([](QWidget *parent, std::function<bool(const QUrl &)> isStoreAddress) -> StoreWebPageView * {
        const WebPreviewPluginEntry *plugin = entry();
        return plugin ? plugin->createStorePage(parent, std::move(isStoreAddress)) : nullptr;
    });
    const auto show = [sources](const QString &address) {
        if (const WebPreviewPluginEntry *plugin = entryOrAlert())
            plugin->showWebPreview(sources, address);
    };
    window.setHandler(QStringLiteral("showWebPreview:"), [show] { show(QString()); });
    window.validateAll();
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("openWebPreviewOnLaunch")))
        show(QString());
    return show;
}

} // namespace WebPreviewLoader
