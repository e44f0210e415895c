#pragma once
// A fuzz target's entry, written once for both builds. The fuzzer build (TYPARIUM_FUZZER)
// makes it libFuzzer's entry; the test build registers it under its name, so that the
// replay test runs every kept input of tests/fixtures/fuzz/<name>/ through it.
#include <cstddef>
#include <cstdint>

#ifdef TYPARIUM_FUZZER
#define TYPARIUM_FUZZ_TARGET(name)                                                             \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
#else
#include "fuzzreplay.h"
#define TYPARIUM_FUZZ_TARGET(name)                                                             \
    static int fuzzEntry_##name(const uint8_t *, size_t);                                      \
    [[maybe_unused]] static const bool fuzzRegistered_##name                                   \
        = FuzzReplay::registerTarget(#name, fuzzEntry_##name);                                 \
    static int fuzzEntry_##name(const uint8_t *data, size_t size)
#endif
