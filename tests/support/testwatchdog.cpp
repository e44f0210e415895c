/*
 * A single detached thread sleeps until the nearest deadline in one shared list and, once that
 * passes, prints what was waited for, kills the descendant processes and exits with status 1. A
 * listener on the test framework refills the list when a test starts and empties it when the test
 * ends, while Bound objects push and pop tighter entries in between. All of them change the list
 * under the same mutex and notify afterwards, so that the thread picks its deadline anew.
 */
#include "testwatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace TestWatchdog {
namespace {

using Clock = std::chrono::steady_clock;

struct Step
{
    Clock::time_point deadline;
    int seconds = 0;
    std::string what;
};

// Never destroyed: the watching thread still waits on it while the program ends.
struct State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string test;
    std::vector<Step> steps; // the test's own bound, then its steps' bounds
};

State &state()
{
    static State *const shared = new State;
    return *shared;
}

// Every running process below this one, read from /proc at once: children, then theirs.
std::vector<pid_t> descendants()
{
    std::vector<std::pair<pid_t, pid_t>> parents; // process, parent
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        // A process that ended since the listing leaves an empty line here, has no bracket to find
        // below and is skipped.
        std::getline(file, stat);
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char processState = 0;
        pid_t parent = 0;
        if (rest >> processState >> parent && processState != 'Z')
            parents.emplace_back(pid_t(std::stol(name)), parent);
    }
    // Starts from this process and grows while it is walked, hence the index: push_back may
    // invalidate iterators. With this process 10 and the pairs (20, 10) and (30, 20), the list
    // becomes 10, 20, 30, and the first is erased before the return.
    std::vector<pid_t> found{::getpid()};
    for (size_t i = 0; i < found.size(); ++i)
        for (const auto &[process, parent] : parents)
            if (parent == found[i])
                found.push_back(process);
    found.erase(found.begin());
    return found;
}

[[noreturn]] void end(const std::string &test, const std::string &why)
{
    std::fprintf(stderr, "\n[  HANG    ] %s: %s; the test program and every program it started end here\n",
                 test.empty() ? "(outside a test)" : test.c_str(), why.c_str());
    std::fflush(stderr);
    for (const pid_t process : descendants())
        ::kill(process, SIGKILL);
    // Skips static destructors and exit handlers, which could wait for the very thread that hangs.
    std::_Exit(1);
}

void watch()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    for (;;) {
        // With the test's 300 s and a step's 60 s begun early in it, the step's deadline is the
        // nearest and its text is the one reported. Between tests the list is empty and the wait
        // below has no time limit.
        const auto nearest = std::min_element(s.steps.begin(), s.steps.end(), [](const Step &a, const Step &b) {
            return a.deadline < b.deadline;
        });
        if (nearest == s.steps.end()) {
            s.changed.wait(lock);
        } else if (Clock::now() >= nearest->deadline) {
            end(s.test, "waited " + std::to_string(nearest->seconds) + " s for " + nearest->what);
        } else {
            s.changed.wait_until(lock, nearest->deadline);
        }
    }
}

class Listener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &info) override
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.test = std::string(info.test_suite_name()) + "." + info.name();
        s.steps = {Step{Clock::now() + std::chrono::seconds(kTestSeconds), kTestSeconds, "the test to end"}};
        s.changed.notify_all();
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.test.clear();
        s.steps.clear();
        s.changed.notify_all();
    }
};

} // namespace

void install()
{
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    std::thread(watch).detach();
}

Bound::Bound(int seconds, std::string what)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.steps.push_back(Step{Clock::now() + std::chrono::seconds(seconds), seconds, std::move(what)});
    s.changed.notify_all();
}

Bound::~Bound()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // OnTestEnd may have emptied the list before this object dies.
    if (!s.steps.empty())
        s.steps.pop_back();
    s.changed.notify_all();
}

} // namespace TestWatchdog
