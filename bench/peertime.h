#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// Runs a peer's command (fontTools under Debian's Python) that prints the milliseconds its
// own work took, so that its start-up is not counted; 0 when it printed none.
inline double peerMilliseconds(const std::string &command)
{
    FILE *pipe = popen(command.c_str(), "r");
    double ms = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &ms) != 1)
            ms = 0;
        pclose(pipe);
    }
    return ms;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), 0 when absent.
inline long procStatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
