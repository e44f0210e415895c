#pragma once

// Reading the column texts of a database row (UTF-8 or null) into model fields. Numbers are
// read in the C locale whatever the process locale is.

#include <QString>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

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

// One empty (not null) text shared by every model object that has no value yet.
inline const QString &emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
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

// A text of the reader (UTF-8); empty or invalid gives the shared empty text.
inline QString fromStd(const std::string &value)
{
    return value.empty() ? emptyText() : text(value.c_str());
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

// Several column texts in one allocation: each text is a terminated slice of a shared
// buffer, so a face's names cost one heap block instead of one each. A slice behaves as any
// QString (a change detaches it). Null, empty or non-ASCII texts are read one by one.
template <int N>
inline void texts(const char *const (&values)[N], QString *(&&targets)[N])
{
    size_t lengths[N];
    size_t total = 0;
    bool plain = true;
    for (int i = 0; i < N; ++i) {
        const char *value = values[i];
        lengths[i] = value ? std::strlen(value) : 0;
        for (size_t k = 0; k < lengths[i] && plain; ++k)
            plain = static_cast<unsigned char>(value[k]) < 0x80;
        plain = plain && lengths[i] > 0;
        total += lengths[i] + 1;
    }
    if (!plain) {
        for (int i = 0; i < N; ++i)
            *targets[i] = text(values[i]);
        return;
    }
    QString buffer(qsizetype(total - 1), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(buffer.data());
    QStringPrivate &shared = buffer.data_ptr();
    for (int i = 0; i < N; ++i) {
        char16_t *start = out;
        for (size_t k = 0; k < lengths[i]; ++k)
            *out++ = char16_t(static_cast<unsigned char>(values[i][k]));
        *out++ = u'\0';
        shared.d_ptr()->ref();
        *targets[i] = QString(QStringPrivate(shared.d_ptr(), start, qsizetype(lengths[i])));
    }
}

// The file name of a path as a slice of the path's own text (it ends where the path ends).
inline QString lastPathComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return path.isNull() ? QStringLiteral("") : path;
    QStringPrivate shared = path.data_ptr();
    if (!shared.d_ptr() || slash + 1 >= path.size())
        return path.mid(slash + 1);
    shared.d_ptr()->ref();
    return QString(QStringPrivate(shared.d_ptr(), shared.data() + slash + 1,
                                  path.size() - slash - 1));
}

} // namespace RowValues

#include "library/objectarena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QLatin1StringView>

#include <memory>
#include <vector>

namespace RowValues {

// Texts that many rows repeat (licences, copyrights, styles, families) read once per load
// and shared by every object that holds them; the objects of the load come from its arena.
// A lookup compares the row's bytes with the kept texts themselves, so a text that is new
// costs only its own string: no copy of the bytes as a key and no node of its own.
class TextPool
{
public:
    ObjectArena arena;
    // The database the rows come from (StoredTexts::sourceForDatabase), 0 when none.
    uint8_t textSource = 0;
    // Id lists of the rows (languages, tags) by their column text: rows of equal text share
    // one set.
    QHash<QByteArray, QSet<int>> idSets;

    QString text(const char *value)
    {
        if (!value || !*value)
            return RowValues::text(value);
        const size_t length = std::strlen(value);
        bool ascii = true;
        for (size_t i = 0; i < length && ascii; ++i)
            ascii = static_cast<unsigned char>(value[i]) < 0x80;
        // Other texts are compared converted (invalid ones all read as the empty text).
        QString converted;
        if (!ascii)
            converted = RowValues::text(value);
        const size_t hash = qHash(QByteArrayView(value, qsizetype(length)), size_t(0));
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        const size_t mask = m_slots.size() - 1;
        const uint32_t tag = tagOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.tag == 0) {
                if (ascii)
                    converted = QString::fromLatin1(value, qsizetype(length));
                if (m_count % kChunk == 0)
                    m_chunks.push_back(std::make_unique<Entry[]>(kChunk));
                m_chunks.back()[m_count % kChunk] = {converted, hash};
                slot = {tag, uint32_t(m_count++)};
                return converted;
            }
            if (slot.tag != tag)
                continue;
            const QString &kept = entry(slot.index).text;
            if (ascii ? kept == QLatin1StringView(value, qsizetype(length)) : kept == converted)
                return kept;
        }
    }

private:
    struct Slot
    {
        uint32_t tag = 0; // 0: free
        uint32_t index = 0;
    };
    struct Entry
    {
        QString text;
        size_t hash = 0;
    };
    // The kept texts never move: a new one is added to the last chunk.
    static constexpr size_t kChunk = 2048;

    static uint32_t tagOf(size_t hash) { return uint32_t(hash >> 32) | 1; }
    const Entry &entry(size_t index) const { return m_chunks[index / kChunk][index % kChunk]; }

    void grow()
    {
        std::vector<Slot> table(std::max<size_t>(m_slots.size() * 2, 256));
        const size_t mask = table.size() - 1;
        for (size_t index = 0; index < m_count; ++index) {
            const size_t hash = entry(index).hash;
            size_t i = hash & mask;
            while (table[i].tag != 0)
                i = (i + 1) & mask;
            table[i] = {tagOf(hash), uint32_t(index)};
        }
        m_slots.swap(table);
    }

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Entry[]>> m_chunks;
    size_t m_count = 0;
};

} // namespace RowValues
