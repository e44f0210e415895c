#pragma once

// The font file reader seen from the library model. Its format enumeration shares its name
// with the model's, so model files reach the reader through these functions only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PureContainer;

namespace FontFileAccess {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<PureContainer> pureContainerForPath(const std::string &path);
std::optional<Bytes> fontDataFromMacTrueTypeOrDfont(const std::string &path,
                                                    const std::string &psName);
std::optional<Bytes> fontDataFromTrueTypeCollection(const std::string &path,
                                                    const std::string &psName);
std::optional<Bytes> fontDataFromEOT(const std::string &path);

} // namespace FontFileAccess
