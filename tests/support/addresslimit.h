#pragma once

// A process that the system refuses new threads, as under a tight `ulimit -v`: a forked
// child of the test caps its address space just above what it uses, so that small
// allocations still succeed and no thread gets a stack. Whatever the child finds wrong it
// reports back as text; how it ended (a signal, a hang) tells whether it aborted.
#include <functional>
#include <string>
#include <system_error>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace AddressLimit {

// Room left for allocations. A thread asks for far more (see leaveNoRoomForThreads).
constexpr unsigned long kHeadroomBytes = 96ul << 20;
constexpr unsigned long kThreadStackBytes = 512ul << 20;

inline unsigned long addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// In the child: from now on no thread can start. Every new thread asks for a stack larger
// than the room left (so that neither the room nor a stack glibc kept from an ended thread
// serves it). Answers what went wrong, empty when threads are refused indeed.
inline std::string leaveNoRoomForThreads()
{
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return "no default thread attributes";
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    const int set = pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
    if (set != 0)
        return "the default stack size was not taken";
    const rlimit limit{addressSpaceInUse() + kHeadroomBytes, RLIM_INFINITY};
    if (limit.rlim_cur == kHeadroomBytes || setrlimit(RLIMIT_AS, &limit) != 0)
        return std::string("the address space could not be limited: ") + std::strerror(errno);
    try {
        std::thread([] {}).join();
        return "a thread still started under the limit";
    } catch (const std::system_error &) {
    }
    return {};
}

struct ChildEnd
{
    bool exited = false; // by exit, not by a signal
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    std::string report; // what the child found wrong; empty when all went well
};

// Runs `body` in a forked child and answers how the child ended and what `body` reported.
inline ChildEnd runInChild(const std::function<std::string()> &body, int timeoutMs = 20000)
{
    ChildEnd end;
    int channel[2];
    if (pipe(channel) != 0) {
        end.report = "no pipe";
        return end;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        end.report = "no fork";
        return end;
    }
    if (child == 0) {
        close(channel[0]);
        const std::string report = body();
        for (size_t written = 0; written < report.size();) {
            const ssize_t n = write(channel[1], report.data() + written, report.size() - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
        // No destructors, no handlers: the parent's objects are not the child's to end.
        _exit(0);
    }
    close(channel[1]);
    timespec started;
    clock_gettime(CLOCK_MONOTONIC, &started);
    const auto elapsedMs = [&] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
    };
    char buffer[4096];
    for (;;) {
        const long left = timeoutMs - elapsedMs();
        if (left <= 0) {
            end.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd readable{channel[0], POLLIN, 0};
        if (poll(&readable, 1, int(left)) <= 0)
            continue;
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        end.report.append(buffer, size_t(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// For a gtest assertion: how the child ended, in words.
inline std::string describe(const ChildEnd &end)
{
    if (end.timedOut)
        return "the child hung: " + end.report;
    if (!end.exited)
        return "the child was ended by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal)
               + "): " + end.report;
    return "exit status " + std::to_string(end.status) + ": " + end.report;
}

inline bool endedWell(const ChildEnd &end)
{
    return end.exited && end.status == 0 && end.report.empty();
}

} // namespace AddressLimit
