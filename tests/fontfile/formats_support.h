#pragma once

#include "reader_support.h"
#include "testenv.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Copies a fixture (and optionally more files) into a fresh folder of the test home.
inline std::string freshFolder(const ScopedTestHome &home, const std::string &name)
{
    const std::string folder = home.root() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::unique_ptr<PureContainer> readPath(const std::string &path)
{
    return PureFontController::sharedController().pureContainerForPath(path);
}

// Damaged variants of a file: cut at several lengths, and single bytes flipped across the
// header and directory and at spread positions; each variant is handed to check. The
// variants are deterministic so a failure can be reproduced.
inline void forEachDamagedVariant(const ByteVector &original,
                                  const std::function<void(const ByteVector &)> &check)
{
    const size_t size = original.size();
    for (size_t cut : {size_t(0), size_t(3), size_t(15), size_t(16), size_t(44), size_t(128),
                       size / 4, size / 2, size - 1}) {
        if (cut < size)
            check(ByteVector(original.begin(), original.begin() + ptrdiff_t(cut)));
    }
    std::vector<size_t> positions;
    for (size_t i = 0; i < std::min<size_t>(size, 160); ++i)
        positions.push_back(i);
    for (size_t i = 160; i < size; i += std::max<size_t>(1, size / 97))
        positions.push_back(i);
    for (size_t at : positions) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(original[at] ^ 0x80)}) {
            ByteVector damaged = original;
            damaged[at] = value;
            check(damaged);
        }
    }
}
