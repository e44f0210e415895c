#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fontfile/bytereader.h"

class PureContainer;

namespace fontfile {

// The text of one name record, decoded by its platform and encoding and cleaned of control
// characters; nullopt when it does not decode. Does not apply the per-name rules.
std::optional<std::string> decodeNameRecord(ByteSpan bytes, uint16_t platformID,
                                            uint16_t encodingID);

// Removes every leading control character (codes 0 to 31 and 127) and, further on, every
// one except line feed and carriage return.
std::u32string withoutControlCharacters(const std::u32string &text);

// Delivers the name records of a 'name' table to the container's current face, by the
// name-slot priorities of the container.
void readNameTable(ByteReader table, PureContainer &container);

} // namespace fontfile
