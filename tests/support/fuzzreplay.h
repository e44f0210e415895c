#pragma once
// The replay of the inputs that fuzzing kept: each target's inputs live in
// tests/fixtures/fuzz/<target>/ and must all be handled (the sanitizer builds of the fuzzers
// catch what a plain build cannot; here each must simply come back).
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace FuzzReplay {

using Entry = int (*)(const uint8_t *, size_t);

inline std::map<std::string, Entry> &targets()
{
    static std::map<std::string, Entry> registered;
    return registered;
}

inline bool registerTarget(const char *name, Entry entry)
{
    targets()[name] = entry;
    return true;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every kept input of the target goes through its entry; a missing or empty folder fails.
inline void replayKeptInputs(const std::string &target, Entry entry)
{
    SCOPED_TRACE("fuzz target " + target);
    const std::filesystem::path folder = TestPaths::sourceFixture("fuzz/" + target);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int replayed = 0;
    for (const auto &file : std::filesystem::directory_iterator(folder)) {
        if (!file.is_regular_file() || file.path().filename().string().front() == '.')
            continue;
        SCOPED_TRACE(file.path().filename().string());
        const std::vector<uint8_t> bytes = readBytes(file.path());
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no kept inputs in " << folder;
}

} // namespace FuzzReplay
