#pragma once

#include <cstdint>

// Conversion between UTF-8, UTF-16 and UTF-32 in the manner of the Unicode Consortium's
// reference routines: each takes the source cursor and end, the target cursor and end, and
// advances both cursors as far as it converted.
namespace Korvel::UTF {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

enum ConversionResult {
    conversionOK = 0,
    // The source ends inside a character.
    sourceExhausted = 1,
    // No room for the next character; the source cursor stays at its start.
    targetExhausted = 2,
    sourceIllegal = 3,
};

enum ConversionFlags {
    strictConversion = 0,
    // Surrogates and values beyond U+10FFFF become U+FFFD instead of stopping.
    lenientConversion = 1,
};

// Number of bytes that follow a lead byte (4 and 5 for the lead bytes UTF-8 no longer allows).
extern const char trailingBytesForUTF8[256];
// What the bytes of a sequence add up to beyond its value, by number of trailing bytes.
extern const UTF32 offsetsFromUTF8[6];
// The marker bits of a lead byte, by sequence length.
extern const UTF8 firstByteMark[7];

ConversionResult ConvertUTF8toUTF16(const UTF8 **sourceStart, const UTF8 *sourceEnd, UTF16 **targetStart,
                                    UTF16 *targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16 **sourceStart, const UTF16 *sourceEnd, UTF8 **targetStart,
                                    UTF8 *targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32 **sourceStart, const UTF32 *sourceEnd, UTF8 **targetStart,
                                    UTF8 *targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16 **sourceStart, const UTF16 *sourceEnd, UTF32 **targetStart,
                                     UTF32 *targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(const UTF32 **sourceStart, const UTF32 *sourceEnd, UTF16 **targetStart,
                                     UTF16 *targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8 **sourceStart, const UTF8 *sourceEnd, UTF32 **targetStart,
                                    UTF32 *targetEnd, ConversionFlags flags);

// Whether the `length` bytes at `source` form one well-formed sequence (no overlong form, no
// surrogate, nothing beyond U+10FFFF).
bool isLegalUTF8(const UTF8 *source, int length);
// Whether the sequence that starts at `source` is well-formed and ends before `sourceEnd`.
bool isLegalUTF8Sequence(const UTF8 *source, const UTF8 *sourceEnd);

} // namespace Korvel::UTF
