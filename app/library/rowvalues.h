#pragma once

// Reading the column texts of a database row (UTF-8 or null) into model fields. Numbers are
// read in the C locale whatever the process locale is.

#include <QString>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace RowValues {

inline bool isValidUtf8(const unsigned char *p, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t value;
        if ((c & 0xE0) == 0xC0) { extra = 1; value = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; value = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; value = c & 0x07; }
        else return false;
        if (i + size_t(extra) >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((extra == 1 && value < 0x80) || (extra == 2 && value < 0x800)
            || (extra == 3 && value < 0x10000) || value > 0x10FFFF
            || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// A null or invalid column gives the empty text (never a null QString, so that it is
// written back as '' and not NULL).
inline QString text(const char *value)
{
    if (!value || !*value)
        return QStringLiteral("");
    const size_t length = std::strlen(value);
    const auto *bytes = reinterpret_cast<const unsigned char *>(value);
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(value, qsizetype(length));
    if (!isValidUtf8(bytes, length))
        return QStringLiteral("");
    return QString::fromUtf8(value, qsizetype(length));
}

// A decimal integer; null or not a number gives 0. The sign is kept.
inline int64_t int64(const char *value)
{
    if (!value)
        return 0;
    while (*value == ' ')
        ++value;
    if (*value == '+')
        ++value;
    int64_t result = 0;
    const auto [end, error] = std::from_chars(value, value + std::strlen(value), result);
    if (error == std::errc())
        return result;
    // Beyond 64 bits signed: an unsigned reading, else a real number cut to an integer.
    uint64_t unsignedResult = 0;
    if (std::from_chars(value, value + std::strlen(value), unsignedResult).ec == std::errc())
        return int64_t(unsignedResult);
    double real = 0;
    if (std::from_chars(value, value + std::strlen(value), real).ec == std::errc()
        && real > -9.2e18 && real < 9.2e18)
        return int64_t(real);
    return 0;
}
inline uint64_t uint64(const char *value) { return uint64_t(int64(value)); }
// A 32-bit reading, widened with its sign.
inline int32_t int32(const char *value) { return int32_t(int64(value)); }
inline uint32_t uint32(const char *value) { return uint32_t(int64(value)); }
// Flags keep the lowest byte of the number.
inline bool flag(const char *value) { return uint8_t(int64(value)) != 0; }

inline double real(const char *value)
{
    if (!value)
        return 0;
    double result = 0;
    if (std::from_chars(value, value + std::strlen(value), result).ec != std::errc())
        return 0;
    return result;
}

} // namespace RowValues
