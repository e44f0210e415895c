// Replays every input the fuzzer of the decoder kept (tests/fixtures/fuzz/mtx): each must be
// decoded or refused without a fault (the sanitizer builds catch what a plain build cannot).
#include "../../fuzz/mtx/mtx_fuzzer.cpp"

namespace mtx_fuzz_replay_test {

TEST(MTXFuzzReplay, KeptInputsAreHandled)
{
    FuzzReplay::replayKeptInputs("mtx", FuzzReplay::targets().at("mtx"));
}

} // namespace mtx_fuzz_replay_test
