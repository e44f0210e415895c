#pragma once

#include <QCoreApplication>

#include <mutex>

// Makes a shared object once, on whichever thread asks first, and hands it to the main
// thread so that its timers and queued calls run there. `slot` is the class's own pointer,
// which its reset drops.
template <class T, class Make>
T &sharedMainThreadInstance(T *&slot, Make make)
{
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!slot) {
        slot = make();
        if (QCoreApplication *app = QCoreApplication::instance(); app && slot->thread() != app->thread())
            slot->moveToThread(app->thread());
    }
    return *slot;
}
