#pragma once

#include "testenv.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The fontTools runners of tests/fontfile (fonttools_*.py), run under the Debian python that
// has fontTools: their output lines and exit status.
struct FontToolsRun
{
    std::vector<std::string> lines;
    int status = -1;
};

inline FontToolsRun runFontTools(const std::string &runner, const std::vector<std::string> &arguments)
{
    std::string command = TestPaths::python() + " '" + TestPaths::testSource("fontfile/" + runner) + "'";
    for (const auto &argument : arguments)
        command += " '" + argument + "'";
    FontToolsRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string pending;
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, pipe)) {
        pending += buffer;
        if (pending.back() != '\n')
            continue; // a line longer than the buffer
        pending.pop_back();
        run.lines.push_back(std::move(pending));
        pending.clear();
    }
    if (!pending.empty())
        run.lines.push_back(pending);
    run.status = pclose(pipe);
    return run;
}

// A list of files, one a line, for the runners that take one.
inline std::string writeFileList(const std::string &listPath, const std::vector<std::string> &files)
{
    std::ofstream list(listPath);
    for (const auto &file : files)
        list << file << "\n";
    return listPath;
}

// Lines grouped by the "FILE\t<path>\t..." line that starts each file's record.
inline std::map<std::string, std::vector<std::string>> recordsByFile(const std::vector<std::string> &lines)
{
    std::map<std::string, std::vector<std::string>> records;
    std::string current;
    for (const auto &line : lines) {
        if (line.rfind("FILE\t", 0) == 0)
            current = line.substr(5, line.find('\t', 5) - 5);
        records[current].push_back(line);
    }
    return records;
}
