#pragma once

// A bound on every test case, kept by a thread of its own: a test that hangs (a wait that
// never returns, a quit held up by a stuck worker) ends its program with the test's name and
// what it waited for, and the programs it started are killed with it, long before ctest's
// time-out, which names neither.
#include <string>

namespace TestWatchdog {

// The bound of one test case.
constexpr int kTestSeconds = 300;
// The bound of an application's quit in a test: one held up (a worker that never ends) fails
// with that rather than with the test's whole bound.
constexpr int kQuitSeconds = 60;

// Call once from the test main, after InitGoogleTest.
void install();

// A tighter bound while it lives, for one step of the running test; `what` says what the step
// waits for ("the application to end after its quit").
class Bound
{
public:
    Bound(int seconds, std::string what);
    ~Bound();
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;
};

} // namespace TestWatchdog
