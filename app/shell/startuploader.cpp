#include "shell/startuploader.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "library/movejournal.h"
#include "library/engineaccess.h"
#include "library/fontcontainer.h"
#include "library/fontlanguagecontroller.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "platform/paths.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// glibc's default top padding.
constexpr int kDefaultTopPad = 128 * 1024;
// The threshold for allocations mapped on their own while the library loads: the largest
// glibc allows.
constexpr int kLoadMmapThreshold = 32 * 1024 * 1024;
// Afterwards. Once set, glibc no longer raises the threshold itself as mapped blocks are
// freed, and the lists of a large library's every action (its rows, its selection, their
// sort) would each be mapped anew, faulted in page by page and unmapped, flushing every
// thread's TLB: blocks this small come from the heap, which keeps this much free at its top.
constexpr int kAfterLoadMmapThreshold = 16 * 1024 * 1024;
constexpr int kAfterLoadTrimThreshold = 2 * kAfterLoadMmapThreshold;
// A thread's malloc heap is at most this large; the padding makes each new one usable whole.
constexpr int kHeapTopPad = 64 * 1024 * 1024;
// How much of a heap the prefaulter faults in with one call: a few huge pages.
constexpr size_t kPopulateStep = 8 * 1024 * 1024;
// The analysis's writer after the window shows: a small share of the processors while others
// want them, all of them otherwise.
constexpr int kAnalysisNiceness = 10;

// The private, anonymous mappings of the process with their access.
struct AnonymousMapping
{
    uintptr_t start = 0;
    uintptr_t stop = 0;
    std::string perms;
};

std::vector<AnonymousMapping> anonymousMappings()
{
    std::vector<AnonymousMapping> mappings;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return mappings;
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fd);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        unsigned long start = 0, stop = 0, inode = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s %*x %*x:%*x %lu %n", &start, &stop, perms, &inode,
                        &pathAt) < 4)
            continue;
        if (inode == 0 && (pathAt <= 0 || size_t(pathAt) >= line.size()))
            mappings.push_back({start, stop, perms});
    }
    return mappings;
}

// The writable mappings that start a malloc heap of a thread: glibc places each such heap at
// a multiple of its largest size.
std::map<uintptr_t, size_t> threadHeaps()
{
    std::map<uintptr_t, size_t> heaps;
    for (const AnonymousMapping &mapping : anonymousMappings())
        if (mapping.perms == "rw-p" && mapping.start % kHeapTopPad == 0)
            heaps.emplace(mapping.start, mapping.stop - mapping.start);
    return heaps;
}

// Where the usable part of a heap ends when the rest of its reservation, up to its largest
// size, is still inaccessible and unused (a neighbouring reservation may share its mapping);
// 0 otherwise. Read afresh: reading the map itself grows the heap.
uintptr_t reservationStart(uintptr_t heap)
{
    const std::vector<AnonymousMapping> mappings = anonymousMappings();
    for (size_t i = 0; i + 1 < mappings.size(); ++i) {
        if (mappings[i].start != heap)
            continue;
        const AnonymousMapping &rest = mappings[i + 1];
        const bool reserved = mappings[i].perms == "rw-p" && rest.start == mappings[i].stop
                              && rest.perms == "---p" && rest.stop >= heap + uintptr_t(kHeapTopPad)
                              && rest.start < heap + uintptr_t(kHeapTopPad);
        return reserved ? rest.start : 0;
    }
    return 0;
}

} // namespace

// Page faults are costly one at a time on some machines (a virtual machine takes a trap for
// each), and the load touches a few hundred megabytes of fresh heap: tens of thousands of
// small pages, a large part of the load's time. The loader's malloc arena lives in heaps of
// its own (each made usable whole by the top padding); this companion advises each of them
// for huge pages as soon as it appears and faults it in with one call beside the loader. A
// heap starts with glibc's heap header, whose first field is its arena.
class StartupLoader::HeapPrefaulter
{
public:
    // On the loader's thread.
    HeapPrefaulter()
    {
        void *probe = std::malloc(1);
        const uintptr_t own = reinterpret_cast<uintptr_t>(probe) & ~uintptr_t(kHeapTopPad - 1);
        std::free(probe);
        const std::map<uintptr_t, size_t> heaps = threadHeaps();
        // On the main arena (no heap of its own) there is nothing to follow.
        const auto found = heaps.find(own);
        if (found == heaps.end())
            return;
        // The arena may be an older thread's, its heap made usable a page at a time: the rest
        // of its reservation is made usable now, so that huge pages fit in it and glibc's
        // growth finds it ready.
        const uintptr_t reserved = reservationStart(own);
        if (reserved && ::mprotect(reinterpret_cast<void *>(reserved), own + kHeapTopPad - reserved,
                                   PROT_READ | PROT_WRITE) == 0)
            m_ownSize = size_t(kHeapTopPad);
        else
            m_ownSize = found->second;
        m_arena = arenaOfHeap(own);
        m_own = own;
        for (const auto &[start, size] : heaps)
            m_known.insert(start);
        // The pages the loader has not touched yet come as huge pages from now on.
        adviseHuge(own, m_ownSize);
        // Without its thread the load only faults its pages in one at a time.
        (void)Threads::start(m_thread, [this] { run(); });
    }
    ~HeapPrefaulter()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    // Read through the kernel: a heap of another thread may be given back meanwhile.
    static void *arenaOfHeap(uintptr_t start)
    {
        void *arena = nullptr;
        iovec local{&arena, sizeof arena};
        iovec remote{reinterpret_cast<void *>(start), sizeof arena};
        if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != ssize_t(sizeof arena))
            return nullptr;
        return arena;
    }

    // The usable part of a heap, or its whole reservation when that is its own: glibc's later
    // mprotect keeps the advice.
    static void adviseHuge(uintptr_t start, size_t usable)
    {
        const size_t length = usable < size_t(kHeapTopPad) && reservationStart(start)
                                  ? size_t(kHeapTopPad)
                                  : std::min(usable, size_t(kHeapTopPad));
        ::madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
    }

    void run()
    {
        std::unique_lock guard(m_lock);
        while (!m_stop) {
            guard.unlock();
            prefaultNewHeaps();
            guard.lock();
            // Often: what the loader touches of a new heap before the advice comes in small pages.
            m_wake.wait_for(guard, std::chrono::milliseconds(2), [this] { return m_stop.load(); });
        }
    }

    void prefaultNewHeaps()
    {
        for (const auto &[start, size] : threadHeaps()) {
            if (m_known.count(start) && (start != m_own || m_ownPopulated))
                continue;
            if (!m_known.count(start)) {
                void *arena = arenaOfHeap(start);
                if (!arena)
                    continue; // its header is not written yet: looked at again next time
                m_known.insert(start);
                if (arena != m_arena)
                    continue; // another thread's
                adviseHuge(start, size);
            }
            if (start == m_own)
                m_ownPopulated = true;
            if (!m_canPopulate)
                continue;
            // A heap is at most that large; a neighbour in the same mapping is not ours.
            const size_t length = std::min(start == m_own ? std::max(size, m_ownSize) : size,
                                           size_t(kHeapTopPad));
            // In steps, so that the end of the load (an empty library's comes at once) never
            // waits for the rest of a heap it does not need.
            for (size_t done = 0; done < length && !m_stop.load(std::memory_order_relaxed);
                 done += kPopulateStep) {
                // An older system cannot fault a range in at once; the advice still holds there.
                if (::madvise(reinterpret_cast<void *>(start + done), std::min(kPopulateStep, length - done),
                              MADV_POPULATE_WRITE)
                        != 0
                    && errno == EINVAL) {
                    m_canPopulate = false;
                    break;
                }
            }
        }
    }

    void *m_arena = nullptr;
    uintptr_t m_own = 0;
    size_t m_ownSize = 0;
    bool m_ownPopulated = false;
    bool m_canPopulate = true;
    std::set<uintptr_t> m_known;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false}; // set under m_lock
    std::thread m_thread;
};

StartupLoader::StartupLoader(QObject *parent) : QObject(parent) {}

StartupLoader::~StartupLoader()
{
    join();
}

bool StartupLoader::start(const Options &options, std::function<void()> loadControllers)
{
    if (m_thread.joinable())
        return true;
    m_running = true;
    // The load allocates hundreds of megabytes on this worker's own malloc heaps. Without
    // padding glibc makes a heap usable one page at a time, an mprotect each, and every one
    // interrupts the other threads for a TLB flush. The padding is set before the worker's
    // first heap exists and put back once the library is in memory.
    mallopt(M_TOP_PAD, kHeapTopPad);
    // The load's large arrays come from those heaps too, in huge pages, not from mappings of
    // their own faulted in page by page.
    mallopt(M_MMAP_THRESHOLD, kLoadMmapThreshold);
    if (Threads::start(m_thread, [this, options, load = std::move(loadControllers)] {
            run(options, load);
        }))
        return true;
    mallopt(M_TOP_PAD, kDefaultTopPad);
    mallopt(M_MMAP_THRESHOLD, kAfterLoadMmapThreshold);
    Threads::setMallocTrimThreshold(kAfterLoadTrimThreshold);
    m_running = false;
    return false;
}

void StartupLoader::join()
{
    if (m_thread.joinable())
        m_thread.join();
    m_stopAnalysis = true;
    if (m_analysis.joinable())
        m_analysis.join();
}

bool StartupLoader::startAnalysis()
{
    if (m_analysis.joinable())
        return true;
    m_stopAnalysis = false;
    m_analysing = true;
    const bool started = Threads::start(m_analysis, [this] {
        // Beside the window the user now works in, and the display server drawing it: this
        // thread, which writes what its readers found, takes a small share of the processors
        // while others want them; the readers run only on processors nobody else wants (a
        // lower priority alone is not enough: they keep every core busy, and a key waits for
        // the scheduler to take one from them).
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), kAnalysisNiceness);
        const bool pending = !EngineAccess::current()
                                  .allContainersWhere([](const FontContainer &container) {
                                      return !container.hasSupportedLanguageInfoAndOpentypeFeatures();
                                  })
                                  .isEmpty();
        if (pending) {
            const QString text = localizedString("Analyzing Fonts for features...");
            QMetaObject::invokeMethod(this, [this, text] { emit analysisStarted(text); },
                                      Qt::QueuedConnection);
        }
        const bool stored = pending
                            && FontLanguageController::sharedController()
                                   .updateSupportedLanguageIdsAndOpentypeFeaturesForAllFontsOnServer(
                                       &m_stopAnalysis);
        m_analysing = false;
        QMetaObject::invokeMethod(this, [this, stored] { emit analysisFinished(stored); },
                                  Qt::QueuedConnection);
    });
    if (!started)
        m_analysing = false;
    return started;
}

void StartupLoader::stopAnalysis()
{
    m_stopAnalysis = true;
    // A failed write may ask the user on the main thread, which answers meanwhile. It sleeps
    // between looks: on a busy machine a loop that never waits would take the processor the
    // analysis (a thread of low priority) needs to come to its end.
    if (m_analysing.load()) {
        QEventLoop wait;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &wait, [this, &wait] {
            if (!m_analysing.load())
                wait.quit();
        });
        look.start(10);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_analysis.joinable())
        m_analysis.join();
}

void StartupLoader::setStatus(const char *status)
{
    const QString text = localizedString(status);
    QMetaObject::invokeMethod(this, [this, text] { emit statusChanged(text); },
                              Qt::QueuedConnection);
}

void StartupLoader::recoverInterruptedMoves(DBController &db)
{
    // Moves into the managed folder that the last run began and did not end: each file is in
    // the library or back where it was before the library is read.
    const MoveJournal::Recovery recovery = MoveJournal::shared().recover(
        [&db](const QString &path) {
            SqlRows rows;
            return db.queryRows(QStringLiteral("SELECT 1 FROM containers WHERE path = ? LIMIT 1;"),
                                {path}, &rows)
                   && !rows.isEmpty();
        },
        Paths::expandTilde(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("fontFolderLocation"))));
    if (recovery.finished + recovery.undone > 0)
        qInfo("Moves of the last run put right: %d finished, %d undone", recovery.finished, recovery.undone);
    if (!recovery.failures.isEmpty())
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("Typarium ended while it moved fonts into its font folder. "
                                                "These files could not be put back where they were:")
                                    + QStringLiteral("\n\n") + recovery.failures.mid(0, 10).join(QLatin1Char('\n')),
                                {localizedString("OK")}, Prompt::Style::Warning);
}

void StartupLoader::run(const Options &options, const std::function<void()> &loadControllers)
{
    FontController &engine = FontController::sharedController();
    DBController &db = DBController::sharedController();
    setStatus("Loading Fonts...");
    recoverInterruptedMoves(db);
    if (engine.numberOfContainers() == 0) {
        {
            HeapPrefaulter prefaulter;
            db._loadAllFontsFromDB(&engine);
        }
        setStatus("Checking Activated Fonts...");
        engine.__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    }
    mallopt(M_TOP_PAD, kDefaultTopPad);
    mallopt(M_MMAP_THRESHOLD, kAfterLoadMmapThreshold);
    Threads::setMallocTrimThreshold(kAfterLoadTrimThreshold);
    // What the load freed on this thread's heaps (its lists, the texts' table, the untouched
    // rest of its last heap) stays resident there, while the window's rows are built on the
    // main thread's heap: it goes back now, before that peak.
    malloc_trim(0);
    // The loader's last heap was faulted in whole, and most of it may be unused.
    Threads::giveBackFreeHeapTop();
    if (options.optimizeDatabase) {
        setStatus("Optimizing Database...");
        db.executeSqlQuery(QStringLiteral("VACUUM"));
    }
    if (db.needsReindexForSpotlight()) {
        setStatus("Writing Search Metadata...");
        engine.reindexForSpotlight();
    }
    setStatus("Loading Resources...");
    engine._loadLastImportedPaths();
    if (loadControllers)
        EngineBridge::onMainThread(loadControllers, true);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("crashedWhileLoadingFonts"))) {
        defaults.setBool(false, QStringLiteral("crashedWhileLoadingFonts"));
        defaults.synchronize();
    }
    m_running = false;
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}
