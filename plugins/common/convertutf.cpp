/*
 * Converts text between the Unicode encodings one code point at a time. Each converter works on
 * local copies of the two cursors and writes them back on leaving, so a caller can resume at a
 * character boundary. When it stops at a cut-off or illegal character or a full target, the source
 * cursor is put back to that character's first unit and nothing of it has been written. UTF-8
 * input passes the length check, then isLegalUTF8, and only then readUtf8, which does no checking
 * of its own. The converters from UTF-32 can also report sourceIllegal for a value beyond the
 * range and still carry on.
 */
#include "convertutf.h"

#include <cstddef>

namespace Korvel::UTF {

namespace {

constexpr UTF32 kReplacement = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegal = 0x10FFFF;
// Each half covers 0x400 values and so carries 10 bits of a code point. The two ranges adjoin,
// which lets isSurrogate test a single span.
constexpr UTF32 kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr UTF32 kLowFirst = 0xDC00, kLowLast = 0xDFFF;

bool isHigh(UTF32 c) { return c >= kHighFirst && c <= kHighLast; }
bool isLow(UTF32 c) { return c >= kLowFirst && c <= kLowLast; }
bool isSurrogate(UTF32 c) { return c >= kHighFirst && c <= kLowLast; }

// One code point from UTF-16; on failure the cursor stays at the character's first unit.
ConversionResult readUtf16(const UTF16 *&source, const UTF16 *sourceEnd, ConversionFlags flags, UTF32 &ch)
{
    // The caller must have checked that at least one unit is left.
    ch = *source++;
    if (isHigh(ch)) {
        // A high surrogate at the very end is reported as exhausted in both modes, since its low
        // half may come with the next block.
        if (source >= sourceEnd) {
            --source;
            return sourceExhausted;
        }
        const UTF32 low = *source;
        if (isLow(low)) {
            // The pair D83D DE00 gives 0xF400 + 0x200 + 0x10000 = U+1F600.
            ch = ((ch - kHighFirst) << 10) + (low - kLowFirst) + 0x10000;
            ++source;
        } else if (flags == strictConversion) {
            // Strict mode refuses a high surrogate without its low half. Lenient mode hands the
            // lone value on, and the unit after it is read as a character of its own.
            --source;
            return sourceIllegal;
        }
    } else if (flags == strictConversion && isLow(ch)) {
        --source;
        return sourceIllegal;
    }
    return conversionOK;
}

// The UTF-8 length of a value; values beyond the range are written as U+FFFD.
unsigned utf8Length(UTF32 &ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    if (ch <= kMaxLegal)
        return 4;
    // The value is changed through the reference, so that writeUtf8 encodes the same character
    // that this length belongs to.
    ch = kReplacement;
    return 3;
}

// Fills the sequence from its last byte to its first, taking six bits each time; what remains fits
// beside the lead byte's marker. U+20AC with length 3 becomes E2 82 AC. The length must be at
// least 1 and the caller must have checked the room.
void writeUtf8(UTF32 ch, unsigned length, UTF8 *target)
{
    for (unsigned i = length - 1; i > 0; --i) {
        target[i] = UTF8((ch & 0x3F) | 0x80);
        ch >>= 6;
    }
    target[0] = UTF8(ch | firstByteMark[length]);
}

// One sequence's value, the sequence already checked; advances past it.
UTF32 readUtf8(const UTF8 *&source, unsigned extra)
{
    // Adds the raw bytes with their marker bits and removes all markers in one subtraction at the
    // end. For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and minus 0x3080 that is U+00E9.
    UTF32 ch = 0;
    for (unsigned i = 0; i <= extra; ++i) {
        ch += *source++;
        // No shift follows the last byte, as its bits are already in place.
        if (i < extra)
            ch <<= 6;
    }
    return ch - offsetsFromUTF8[extra];
}

} // namespace

// Continuation bytes have the entry 0 just as ASCII does, so the table alone cannot tell them
// apart; isLegalUTF8 refuses them as a lead.
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// Each entry is the sum of the markers, shifted as readUtf8 shifts the bytes: for two bytes (0xC0
// << 6) + 0x80 = 0x3080.
const UTF32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                  0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// The entry for length 1 is zero, so an ASCII value is written unchanged.
const UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// The length must be the one the lead byte calls for, as callers take it from
// trailingBytesForUTF8; a mismatch between the two is not detected here.
bool isLegalUTF8(const UTF8 *source, int length)
{
    // This also refuses the five- and six-byte forms that the length table still knows.
    if (length < 1 || length > 4)
        return false;
    // Continuation bytes from the last back to the second.
    for (int i = length - 1; i >= 2; --i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    if (length >= 2) {
        // Every lead byte needs a continuation byte here, also those whose range is
        // narrowed below (a byte under 0x80 after 0xED or 0xF4 is no continuation).
        const UTF8 second = source[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        // These lead bytes allow only part of the continuation range in second place.
        switch (source[0]) {
        case 0xE0: // overlong
            // E0 9F BF would be U+07FF, which fits in two bytes.
            if (second < 0xA0)
                return false;
            break;
        case 0xED: // surrogates
            // ED A0 80 would be U+D800, the first surrogate.
            if (second > 0x9F)
                return false;
            break;
        case 0xF0: // overlong
            // F0 8F BF BF would be U+FFFF, which fits in three bytes.
            if (second < 0x90)
                return false;
            break;
        case 0xF4: // beyond U+10FFFF
            // F4 90 80 80 would be 0x110000, one past the last code point.
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // Refuses a continuation byte as lead, and also C0 and C1, which could only begin overlong
    // forms of ASCII.
    if (source[0] >= 0x80 && source[0] < 0xC2)
        return false;
    return source[0] <= 0xF4;
}

bool isLegalUTF8Sequence(const UTF8 *source, const UTF8 *sourceEnd)
{
    // Must come before the table lookup, which reads the first byte.
    if (source >= sourceEnd)
        return false;
    const int length = trailingBytesForUTF8[*source] + 1;
    // Keeps isLegalUTF8 from reading past the end of the source.
    if (length > sourceEnd - source)
        return false;
    return isLegalUTF8(source, length);
}

ConversionResult ConvertUTF16toUTF32(const UTF16 **sourceStart, const UTF16 *sourceEnd, UTF32 **targetStart,
                                     UTF32 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16 *source = *sourceStart;
    UTF32 *target = *targetStart;
    while (source < sourceEnd) {
        // A character takes one or two units, so its start is remembered for going back when the
        // target is full.
        const UTF16 *old = source;
        UTF32 ch = 0;
        if ((result = readUtf16(source, sourceEnd, flags, ch)) != conversionOK)
            break;
        // Tested after reading, so a bad or cut-off character is reported even when the target is
        // full as well.
        if (target >= targetEnd) {
            source = old;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF16(const UTF32 **sourceStart, const UTF32 *sourceEnd, UTF16 **targetStart,
                                     UTF16 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32 *source = *sourceStart;
    UTF16 *target = *targetStart;
    while (source < sourceEnd) {
        // Room for one unit is settled before the source is read, so this exit has nothing to
        // undo.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        UTF32 ch = *source++;
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (flags == strictConversion) {
                    --source;
                    result = sourceIllegal;
                    break;
                }
                *target++ = UTF16(kReplacement);
            } else {
                *target++ = UTF16(ch);
            }
        } else if (ch > kMaxLegal) {
            // Reported, and the conversion goes on.
            if (flags == strictConversion)
                result = sourceIllegal;
            else
                *target++ = UTF16(kReplacement);
        } else {
            // A pair is written whole or not at all; with a single free unit the character is left
            // for the next call.
            if (target + 1 >= targetEnd) {
                --source;
                result = targetExhausted;
                break;
            }
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            ch -= 0x10000;
            *target++ = UTF16((ch >> 10) + kHighFirst);
            *target++ = UTF16((ch & 0x3FF) + kLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16 **sourceStart, const UTF16 *sourceEnd, UTF8 **targetStart,
                                    UTF8 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16 *source = *sourceStart;
    UTF8 *target = *targetStart;
    while (source < sourceEnd) {
        const UTF16 *old = source;
        UTF32 ch = 0;
        if ((result = readUtf16(source, sourceEnd, flags, ch)) != conversionOK)
            break;
        const unsigned length = utf8Length(ch);
        // The target cursor must not lie beyond its end, because the cast would turn a negative
        // distance into a huge one.
        if (length > size_t(targetEnd - target)) {
            source = old;
            result = targetExhausted;
            break;
        }
        writeUtf8(ch, length, target);
        target += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32 **sourceStart, const UTF32 *sourceEnd, UTF8 **targetStart,
                                    UTF8 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32 *source = *sourceStart;
    UTF8 *target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = *source++;
        if (flags == strictConversion && isSurrogate(ch)) {
            --source;
            result = sourceIllegal;
            break;
        }
        // A value beyond the range is written as U+FFFD and reported without stopping.
        if (ch > kMaxLegal)
            result = sourceIllegal;
        // Has to follow the range test above, since it overwrites such a value with U+FFFD and the
        // test would no longer see it.
        const unsigned length = utf8Length(ch);
        if (length > size_t(targetEnd - target)) {
            --source;
            result = targetExhausted;
            break;
        }
        writeUtf8(ch, length, target);
        target += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF16(const UTF8 **sourceStart, const UTF8 *sourceEnd, UTF16 **targetStart,
                                    UTF16 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8 *source = *sourceStart;
    UTF16 *target = *targetStart;
    while (source < sourceEnd) {
        const unsigned extra = unsigned(trailingBytesForUTF8[*source]);
        // The sequence needs extra + 1 bytes: a three-byte lead with two bytes left has extra 2
        // and counts as cut off. This test comes first because isLegalUTF8 reads the whole
        // sequence.
        if (extra >= size_t(sourceEnd - source)) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, int(extra) + 1)) {
            result = sourceIllegal;
            break;
        }
        // Moves the source past the sequence, so each exit below that leaves the character
        // unconverted steps back extra + 1 bytes.
        const UTF32 ch = readUtf8(source, extra);
        if (target >= targetEnd) {
            source -= extra + 1;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (isSurrogate(ch)) {
                if (flags == strictConversion) {
                    source -= extra + 1;
                    result = sourceIllegal;
                    break;
                }
                *target++ = UTF16(kReplacement);
            } else {
                *target++ = UTF16(ch);
            }
        } else if (ch > kMaxLegal) {
            if (flags == strictConversion) {
                source -= extra + 1;
                result = sourceIllegal;
                break;
            }
            *target++ = UTF16(kReplacement);
        } else {
            // Beyond U+FFFF two units are needed, while the test above vouched for only one.
            if (target + 1 >= targetEnd) {
                source -= extra + 1;
                result = targetExhausted;
                break;
            }
            *target++ = UTF16(((ch - 0x10000) >> 10) + kHighFirst);
            *target++ = UTF16(((ch - 0x10000) & 0x3FF) + kLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8 **sourceStart, const UTF8 *sourceEnd, UTF32 **targetStart,
                                    UTF32 *targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8 *source = *sourceStart;
    UTF32 *target = *targetStart;
    while (source < sourceEnd) {
        const unsigned extra = unsigned(trailingBytesForUTF8[*source]);
        if (extra >= size_t(sourceEnd - source)) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, int(extra) + 1)) {
            result = sourceIllegal;
            break;
        }
        UTF32 ch = readUtf8(source, extra);
        // One unit holds any code point here, so a single room test is enough.
        if (target >= targetEnd) {
            source -= extra + 1;
            result = targetExhausted;
            break;
        }
        if (ch > kMaxLegal || isSurrogate(ch)) {
            if (flags == strictConversion) {
                source -= extra + 1;
                result = sourceIllegal;
                break;
            }
            ch = kReplacement;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace Korvel::UTF
