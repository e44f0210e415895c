#pragma once
// Blocking network work never runs on the main thread: there it moves to a thread of its
// own while the caller waits with the event loop turning; elsewhere it runs in place.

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
    if constexpr (std::is_void_v<Result>) {
        std::thread worker([&] {
            function();
            finish();
        });
        loop.exec();
        worker.join();
    } else {
        std::optional<Result> result;
        std::thread worker([&] {
            result.emplace(function());
            finish();
        });
        loop.exec();
        worker.join();
        return std::move(*result);
    }
}

} // namespace VLCallerWait
