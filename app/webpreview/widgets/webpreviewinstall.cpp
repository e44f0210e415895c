#include "webpreview/widgets/webpreviewinstall.h"

#include "shell/appcontroller.h" // the application asks for the web preview
#include "additions/userdefaults.h"
#include "shell/widgets/applicationdelegate.h" // reaches up: the web preview's own target attaches itself to the composed application
#include "shell/widgets/mainwindowframe.h" // reaches up: the web preview's own target attaches itself to the composed application
#include "webpreview/widgets/fontschemehandler.h"
#include "webpreview/widgets/webpreviewcontroller.h"

#include <QCoreApplication>

namespace WebPreviewInstall {

void prepareProcess()
{
    FontSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void attach(ApplicationDelegate &delegate)
{
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&delegate] {
        MainWindowFrame *window = delegate.mainWindow();
        if (!window)
            return;
        auto open = [&delegate] { return WebPreviewController::sharedController(delegate.sources()); };
        window->setHandler(QStringLiteral("showWebPreview:"), [open] {
            if (WebPreviewController *preview = open())
                preview->showWindow();
        });
        window->validateAll();
        QObject::connect(&AppController::sharedController(), &AppController::webPreviewRequested,
                         &delegate, [open](const QString &text) {
                             if (WebPreviewController *preview = open())
                                 preview->showWindowWithURL(text);
                         });
        if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("openWebPreviewOnLaunch")))
            if (WebPreviewController *preview = open())
                preview->showWindow();
    });
}

} // namespace WebPreviewInstall
