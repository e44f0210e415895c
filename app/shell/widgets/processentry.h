#pragma once

#include <functional>

class ApplicationDelegate;

// The process of Typarium from its entry: the restart helper, the process's limits, the
// application object, the command line, fontconfig's warm-up and the application's life.
// `started`, when given, is called with the delegate before it runs (a tool that drives the
// program as a user's start makes it).
namespace ProcessEntry {
int run(int argc, char **argv, const char *version,
        const std::function<void(ApplicationDelegate &)> &started = {});
}
