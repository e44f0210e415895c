/*
 * Registers one reset with TestIsolation that ends what a Qt test case left running, then drops
 * the shared objects it used. Pending work is finished first, controllers follow, and process-wide
 * hooks and the default locale come last.
 */
#include "qtisolation.h"
#include "testenv.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "activation/nimbrelcontroller.h"
#include "activation/sharedengine.h"
#include "additions/configuration.h"
#include "sets/containerexport.h"
#include "library/dbcontroller.h"
#include "platform/fontmanager.h"
#include "platform/notifications.h"
#include "platform/threadstart.h"
#include "sets/classificationcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "shell/appcontroller.h"
#include "additions/desktopnotificationcontroller.h"
#include "shell/feedbackcontroller.h"
#include "additions/storelog.h"
#include "shell/updatecontroller.h"
#include "store/storecontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThreadPool>

void installQtIsolation()
{
    // As the application does first at start; a test that brings its own engine installs it.
    SharedEngine::install();
    // The default locale at the time of installation, captured by value, so a case's
    // QLocale::setDefault is undone.
    const QLocale locale;
    // The last registered reset runs first: one a program adds after this call still finds the
    // controllers.
    TestIsolation::addReset([locale] {
        // Pools before events: a worker may post its result as it finishes, and the receiver has
        // to exist when that is delivered.
        QThreadPool::globalInstance()->waitForDone();
        Threads::WorkerPool::shared().waitForDone();
        QCoreApplication::sendPostedEvents();
        // Objects given to deleteLater() wait for an event loop that does not turn between cases;
        // asking by type deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Users before what they use.
        AppleEventsController::resetShared();
        NimbrelController::resetShared();
        DesktopNotificationController::resetShared();
        DesktopNotices::resetShared();
        SmartGroupController::resetShared();
        StoreController::resetShared();
        ClassificationController::resetShared();
        FontController::resetShared();
        DBController::resetShared();
        FontManager::resetShared();
        AppController::resetShared();
        FeedbackController::resetShared();
        UpdateController::resetShared();
        StoreLog::setSink({});
        UserDefaults::resetShared();
        FileManager::setExportNoticeHandler({});
        Configuration::reset();
        QLocale::setDefault(locale);
        EngineAccess::setCurrent(nullptr);
        RequestRulesAccess::setCurrent(nullptr);
        StreamingAccess::setCurrent(nullptr);
    });
}
