#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Turns the event loop until the condition holds or the time is up (generous: a loaded
// machine is slow, a broken condition still ends the test).
inline bool turnEventLoopUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
