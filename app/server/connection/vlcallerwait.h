#pragma once
// Blocking network work never runs on the main thread: there it moves to a thread of its
// own while the caller waits with the event loop turning; elsewhere it runs in place.

#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <optional>
#include <thread>
#include <type_traits>

namespace VLCallerWait {

inline bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template<class Function>
auto run(Function &&function) -> std::invoke_result_t<Function>
{
    using Result = std::invoke_result_t<Function>;
    if (!onMainThread())
        return function();
    QEventLoop loop;
    auto finish = [&loop] {
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    };
    // Without a thread it runs in place here too; its own timeouts bound the wait.
    if constexpr (std::is_void_v<Result>) {
        std::thread worker;
        if (!Threads::start(worker, [&] {
                function();
                finish();
            })) {
            function();
            return;
        }
        loop.exec();
        worker.join();
    } else {
        std::optional<Result> result;
        std::thread worker;
        if (!Threads::start(worker, [&] {
                result.emplace(function());
                finish();
            }))
            return function();
        loop.exec();
        worker.join();
        return std::move(*result);
    }
}

} // namespace VLCallerWait
