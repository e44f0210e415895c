#include "platform/fontconfigwarmup.h"

#include "platform/threadstart.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace FontconfigWarmup {
namespace {

struct State
{
    std::mutex lock;
    std::condition_variable ended;
    bool started = false;
    bool running = false;
};

// Never destroyed: the thread may still end after main() has returned.
State &state()
{
    static State *const instance = new State;
    return *instance;
}

} // namespace

void start()
{
    State &s = state();
    {
        std::lock_guard guard(s.lock);
        if (s.started)
            return;
        s.started = true;
        s.running = true;
    }
    // Detached: a quit during the scan need not wait for it. Without a thread fontconfig
    // reads its caches when it is first asked, and nobody waits here.
    const bool started = Threads::startDetached([&s] {
        FcInit();
        {
            std::lock_guard guard(s.lock);
            s.running = false;
        }
        s.ended.notify_all();
    });
    if (!started) {
        std::lock_guard guard(s.lock);
        s.running = false;
    }
}

void wait()
{
    State &s = state();
    std::unique_lock guard(s.lock);
    s.ended.wait(guard, [&s] { return !s.running; });
}

} // namespace FontconfigWarmup
