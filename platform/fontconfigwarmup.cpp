#include "platform/fontconfigwarmup.h"

#include "platform/parallelfor.h"
#include "platform/threadstart.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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

// Beyond a few threads the scans mostly wait on each other: every font file is mapped into
// memory and unmapped again, and one process's mappings take turns.
constexpr unsigned kMostScanThreads = 8;

// Reads every font folder's cache on a few threads at once, each folder's sub-folders queued
// as its cache names them, as fontconfig's own walk finds them. With a cold cache a read
// scans the folder and writes its cache, and fontconfig's walk scans the folders one after
// the other: here the scans run side by side, and fontconfig's load then reads what they
// wrote. A folder missed here is only scanned by that load.
void readFolderCaches(FcConfig *config)
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queued;
    std::set<std::string> seen;
    int reading = 0;
    if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
        while (const FcChar8 *dir = FcStrListNext(dirs))
            if (seen.insert(reinterpret_cast<const char *>(dir)).second)
                queued.emplace_back(reinterpret_cast<const char *>(dir));
        FcStrListDone(dirs);
    }
    const auto work = [&] {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return !queued.empty() || reading == 0; });
            if (queued.empty())
                return;
            const std::string dir = std::move(queued.front());
            queued.pop_front();
            ++reading;
            guard.unlock();
            std::vector<std::string> subdirs;
            if (FcCache *cache = FcDirCacheRead(reinterpret_cast<const FcChar8 *>(dir.c_str()), FcFalse, config)) {
                for (int i = 0; i < FcCacheNumSubdir(cache); ++i)
                    subdirs.emplace_back(reinterpret_cast<const char *>(FcCacheSubdir(cache, i)));
                FcDirCacheUnload(cache);
            }
            guard.lock();
            --reading;
            for (std::string &subdir : subdirs)
                if (seen.insert(subdir).second)
                    queued.push_back(std::move(subdir));
            changed.notify_all();
        }
    };
    runOnThreads(std::min(Threads::usableCores(), kMostScanThreads), work);
}

// fontconfig's configuration of the process, loaded once the folders' caches are written side
// by side. The caches' configuration is a passing one: FcInit() makes the process's own as it
// always does, and is safe beside any other caller's.
void loadConfiguration()
{
    if (FcConfig *config = FcInitLoadConfig()) {
        readFolderCaches(config);
        FcConfigDestroy(config);
    }
    FcInit();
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
        loadConfiguration();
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
