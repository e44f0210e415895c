#include "platform/fontconfigwarmup.h"

#include "platform/parallelfor.h"
#include "platform/threadstart.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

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

std::vector<std::string> subfoldersOf(const FcCache *cache)
{
    std::vector<std::string> subdirs;
    for (int i = 0; i < FcCacheNumSubdir(cache); ++i)
        subdirs.emplace_back(reinterpret_cast<const char *>(FcCacheSubdir(cache, i)));
    return subdirs;
}

bool isFolder(const std::string &path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The font folders as fontconfig's own walk finds them (each folder's sub-folders as its cache
// names them), looked at through the caches there are: answers the folders whose caches are
// missing or out of date, and in `seen` every folder found.
std::vector<std::string> foldersWithoutCaches(FcConfig *config, std::set<std::string> &seen)
{
    std::deque<std::string> queued;
    if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
        while (const FcChar8 *dir = FcStrListNext(dirs))
            if (seen.insert(reinterpret_cast<const char *>(dir)).second)
                queued.emplace_back(reinterpret_cast<const char *>(dir));
        FcStrListDone(dirs);
    }
    std::vector<std::string> missing;
    while (!queued.empty()) {
        std::string dir = std::move(queued.front());
        queued.pop_front();
        FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dir.c_str()), config, nullptr);
        if (!cache) {
            if (isFolder(dir))
                missing.push_back(std::move(dir));
            continue;
        }
        for (std::string &subdir : subfoldersOf(cache))
            if (seen.insert(subdir).second)
                queued.push_back(std::move(subdir));
        FcDirCacheUnload(cache);
    }
    return missing;
}

// Scans the folders without caches on a few threads at once, each scan's sub-folders queued
// as its new cache names them. fontconfig's walk scans the folders one after the other: here
// the scans run side by side, and fontconfig's load then reads what they wrote. A start whose
// caches are all there starts no thread (the threads' malloc arenas would stay for good).
void writeFolderCaches(FcConfig *config)
{
    std::set<std::string> seen;
    std::vector<std::string> missing = foldersWithoutCaches(config, seen);
    if (missing.empty())
        return;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queued(std::make_move_iterator(missing.begin()), std::make_move_iterator(missing.end()));
    int reading = 0;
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
                subdirs = subfoldersOf(cache);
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

// fontconfig's configuration of the process, loaded once the missing caches of the folders
// are written side by side. The caches' configuration is a passing one: FcInit() makes the process's own as it
// always does, and is safe beside any other caller's.
void loadConfiguration()
{
    if (FcConfig *config = FcInitLoadConfig()) {
        writeFolderCaches(config);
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
