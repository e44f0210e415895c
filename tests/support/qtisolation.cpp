#include "qtisolation.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "platform/fontmanager.h"
#include "sets/classificationcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThreadPool>

void installQtIsolation()
{
    const QLocale locale;
    TestIsolation::addReset([locale] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Users before what they use.
        SmartGroupController::resetShared();
        ClassificationController::resetShared();
        FontController::resetShared();
        DBController::resetShared();
        FontManager::resetShared();
        UserDefaults::resetShared();
        QLocale::setDefault(locale);
    });
}
