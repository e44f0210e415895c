// Every fuzz target replays the inputs kept for it, and every folder of kept inputs belongs
// to a target.
#include "fuzzreplay.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace replay_test {

TEST(FuzzReplay, EveryTargetReplaysItsKeptInputs)
{
    ASSERT_FALSE(FuzzReplay::targets().empty());
    for (const auto &[name, entry] : FuzzReplay::targets())
        FuzzReplay::replayKeptInputs(name, entry);
}

TEST(FuzzReplay, EveryFolderOfKeptInputsHasItsTarget)
{
    // "findings" is read by the findings test; "mtx" is replayed by the decoder's tests.
    for (const auto &entry : std::filesystem::directory_iterator(TestPaths::sourceFixture("fuzz"))) {
        const std::string name = entry.path().filename().string();
        if (name == "findings" || name == "mtx")
            continue;
        EXPECT_TRUE(FuzzReplay::targets().count(name)) << "no fuzz target named " << name;
    }
}

} // namespace replay_test
