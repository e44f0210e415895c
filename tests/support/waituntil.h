#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Keeps the event loop turning until the condition holds or the time is up (a bound against a
// hang, not a measurement).
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}
