#include "activation/fontcontroller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

FontController *FontController::s_shared = nullptr;

void FontController::resetShared()
{
    if (s_shared) {
        // Workers still running use the engine: they end first (they may wait on this thread).
        const QDeadlineTimer deadline(60000);
        while ((s_shared->_runningWorkers > 0 || s_shared->m_runningWorkers > 0)
               && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        s_shared->_stopWatchingFontFolders();
    }
    delete s_shared;
    s_shared = nullptr;
}
