#include "platform/fontconfigwarmup.h"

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
    // Detached: a quit during the scan need not wait for it.
    std::thread([&s] {
        FcInit();
        {
            std::lock_guard guard(s.lock);
            s.running = false;
        }
        s.ended.notify_all();
    }).detach();
}

void wait()
{
    State &s = state();
    std::unique_lock guard(s.lock);
    s.ended.wait(guard, [&s] { return !s.running; });
}

} // namespace FontconfigWarmup
