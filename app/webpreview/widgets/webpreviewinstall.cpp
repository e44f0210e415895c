/*
 * Connects the web preview to the application. The menu command, the start-up option and the
 * function returned by attach all go through open, which checks that the engine can start before
 * it asks for the shared window. Each of them does nothing more when open gives null.
 */
#include "webpreview/widgets/webpreviewinstall.h"

#include "additions/userdefaults.h"
#include "additions/widgets/commandwindow.h"
#include "library/prompt.h"
#include "webpreview/widgets/fontschemehandler.h"
#include "webpreview/widgets/storewebpageengine.h"
#include "webpreview/widgets/webpreviewcontroller.h"

#include <QCoreApplication>

#include <unistd.h>

namespace WebPreviewInstall {

void prepareProcess()
{
    FontSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString whyEngineCannotStart(bool runsAsRoot, const QByteArray &disableSandbox,
                             const QByteArray &chromiumFlags)
{
    // For root, a variable value of "1" passes, while "0" or an empty one leaves the decision to
    // the flags. These are split at spaces and compared whole, so "--no-sandbox" counts but
    // "--no-sandbox=1" does not.
    if (!runsAsRoot || (!disableSandbox.isEmpty() && disableSandbox != "0")
        || chromiumFlags.split(' ').contains("--no-sandbox"))
        return QString();
    return QCoreApplication::translate(
        "WebPreview", "The web preview cannot start: its web engine does not run for the "
                      "administrator (root) with its sandbox. Start Typarium as your own user to "
                      "preview web pages.");
}

WebPreviewController *open(SourcesController *sources)
{
    // Refused here, the rest of Typarium goes on; started, the engine would end it.
    const QString why = whyEngineCannotStart(::geteuid() == 0,
                                             qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                             qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    // Each refused call shows the alert again, as the answer is not remembered.
    if (!why.isEmpty()) {
        Prompt::current().alert(QCoreApplication::translate("WebPreview", "Web Preview"), why,
                                {QCoreApplication::translate("WebPreview", "OK")},
                                Prompt::Style::Warning);
        return nullptr;
    }
    return WebPreviewController::sharedController(sources);
}

std::function<void(const QString &)> attach(CommandWindow &window, SourcesController *sources)
{
    StoreWebPageEngine::install();
    // The pointer is copied into the lambda, so the source list must outlive both the command
    // handler and the returned function.
    auto open = [sources] { return WebPreviewInstall::open(sources); };
    window.setHandler(QStringLiteral("showWebPreview:"), [open] {
        if (WebPreviewController *preview = open())
            preview->showWindow();
    });
    // Runs after setHandler so that the new command is already in place when the window validates.
    window.validateAll();
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("openWebPreviewOnLaunch")))
        if (WebPreviewController *preview = open())
            preview->showWindow();
    return [open](const QString &text) {
        if (WebPreviewController *preview = open())
            preview->showWindowWithURL(text);
    };
}

} // namespace WebPreviewInstall
