#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fontfile {

// The Unicode character of one Mac OS Roman byte (0xDB is the euro sign, as in Mac OS 8.5
// and later; 0xF0 is the Apple logo in the private use area).
char32_t macRomanToUnicode(uint8_t byte);

// Mac OS Roman bytes as UTF-8. Every byte has a character, so this never fails.
std::string macRomanToUtf8(std::span<const uint8_t> bytes);
std::string macRomanToUtf8(const std::string &bytes);

} // namespace fontfile
