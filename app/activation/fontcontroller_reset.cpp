#include "activation/fontcontroller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

FontController *FontController::s_shared = nullptr;

void FontController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

FontController::~FontController()
{
    // Workers still running use the engine: they end first (they may wait on this thread).
    const QDeadlineTimer deadline(60000);
    while ((_runningWorkers > 0 || m_runningWorkers > 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Whatever is queued finishes while the tables are still there.
    _activationQueue.reset();
    // Its folder watcher would report to an engine that is gone.
    _stopWatchingFontFolders();
}
