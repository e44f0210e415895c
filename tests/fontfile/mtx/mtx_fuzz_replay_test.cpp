// Replays every input the fuzzer of the decoder kept (tests/fixtures/fuzz/mtx): each must be
// decoded or refused without a fault (the sanitizer builds catch what a plain build cannot).
#include "testenv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "../../fuzz/mtx/mtx_fuzzer.cpp"

TEST(MTXFuzzReplay, KeptInputsAreHandled)
{
    const std::filesystem::path folder = TestPaths::sourceFixture("fuzz/mtx");
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int replayed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
