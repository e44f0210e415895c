#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fontfile {

// Small text helpers of the reader, on UTF-8 std::string and UTF-32 std::u32string.

void appendUtf8(std::string &out, char32_t character);
std::string toUtf8(const std::u32string &text);
// Lenient: an invalid byte becomes U+FFFD.
std::u32string fromUtf8(const std::string &text);

// UTF-16 code units (big- or little-endian) as UTF-32; an odd last byte is dropped and an
// unpaired surrogate becomes U+FFFD.
std::u32string decodeUtf16(std::span<const uint8_t> bytes, bool bigEndian);
// ISO Latin 1.
std::u32string decodeLatin1(std::span<const uint8_t> bytes);
// ASCII with backslash escapes (\uXXXX, \ooo, \\); nullopt for bytes above 127.
std::optional<std::u32string> decodeNonLossyAscii(std::span<const uint8_t> bytes);
// Bytes of a Mac OS script (0 Roman, 1 Japanese, 2 traditional Chinese, ...), or nullopt when
// the script has no converter here.
std::optional<std::u32string> decodeMacScript(std::span<const uint8_t> bytes, int script);

// The PostScript name without characters of code 127 and above and without the ten
// PostScript delimiters ( ) < > [ ] { } / %.
std::string cleanedPsName(const std::string &name);

// Case-insensitive comparison in which runs of digits compare by value: -1, 0 or 1.
int compareNumerically(const std::string &a, const std::string &b);

// Integer value of the leading number of a text (blanks, sign, digits), 0 when none.
long long integerValue(const std::string &text);

} // namespace fontfile
