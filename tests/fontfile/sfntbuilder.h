#pragma once

// Small typed builders for sfnt fonts in memory, so that malformed cases are written field by
// field instead of being kept as opaque blobs.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using ByteVector = std::vector<uint8_t>;

// Big-endian fields appended one after the other.
class TableBytes
{
public:
    TableBytes &u8(uint8_t v) { m_bytes.push_back(v); return *this; }
    TableBytes &i8(int8_t v) { return u8(uint8_t(v)); }
    TableBytes &u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    TableBytes &i16(int16_t v) { return u16(uint16_t(v)); }
    TableBytes &u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    TableBytes &tag(const char *t) { for (int i = 0; i < 4; ++i) u8(uint8_t(t[i])); return *this; }
    TableBytes &raw(const ByteVector &b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); return *this; }
    TableBytes &text(const std::string &s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); return *this; }
    TableBytes &zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); return *this; }
    // Pads with zeros up to an absolute size.
    TableBytes &padTo(size_t n) { if (m_bytes.size() < n) zeros(n - m_bytes.size()); return *this; }
    size_t size() const { return m_bytes.size(); }
    const ByteVector &bytes() const { return m_bytes; }
    operator ByteVector() const { return m_bytes; }

private:
    ByteVector m_bytes;
};

inline ByteVector utf16be(const std::u16string &text)
{
    TableBytes b;
    for (char16_t c : text)
        b.u16(uint16_t(c));
    return b;
}

inline ByteVector ascii(const std::string &text) { return ByteVector(text.begin(), text.end()); }

// A 'name' table from records given in order (the order is kept, not sorted).
class NameTableBuilder
{
public:
    struct Record { uint16_t platform, encoding, language, nameID; ByteVector bytes; };

    NameTableBuilder &add(uint16_t platform, uint16_t encoding, uint16_t nameID, ByteVector bytes,
                          uint16_t language = 0)
    {
        m_records.push_back({platform, encoding, language, nameID, std::move(bytes)});
        return *this;
    }
    // The usual Windows Unicode BMP record.
    NameTableBuilder &windows(uint16_t nameID, const std::u16string &text)
    {
        return add(3, 1, nameID, utf16be(text), 0x409);
    }
    NameTableBuilder &mac(uint16_t nameID, const std::string &text)
    {
        return add(1, 0, nameID, ascii(text));
    }
    ByteVector build() const
    {
        TableBytes header, storage;
        header.u16(0).u16(uint16_t(m_records.size())).u16(uint16_t(6 + 12 * m_records.size()));
        for (const auto &r : m_records) {
            header.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.nameID)
                .u16(uint16_t(r.bytes.size())).u16(uint16_t(storage.size()));
            storage.raw(r.bytes);
        }
        return header.raw(storage.bytes());
    }

private:
    std::vector<Record> m_records;
};

// An sfnt font: the offset table, the directory and the tables (4-byte aligned), in the
// order they were added.
class SfntBuilder
{
public:
    explicit SfntBuilder(uint32_t scaler = 0x00010000) : m_scaler(scaler) {}
    SfntBuilder &table(const char *tag, ByteVector bytes)
    {
        m_tables.emplace_back(std::string(tag, 4), std::move(bytes));
        return *this;
    }
    ByteVector build() const
    {
        TableBytes out;
        out.u32(m_scaler).u16(uint16_t(m_tables.size())).u16(0).u16(0).u16(0);
        uint32_t offset = uint32_t(12 + 16 * m_tables.size());
        for (const auto &[tag, bytes] : m_tables) {
            out.tag(tag.c_str()).u32(0).u32(offset).u32(uint32_t(bytes.size()));
            offset += uint32_t((bytes.size() + 3) & ~size_t(3));
        }
        for (const auto &[tag, bytes] : m_tables)
            out.raw(bytes).padTo((out.size() + 3) & ~size_t(3));
        return out;
    }

private:
    uint32_t m_scaler;
    std::vector<std::pair<std::string, ByteVector>> m_tables;
};

// Minimal tables with the fields the reader takes.
inline ByteVector headTable(uint16_t unitsPerEm, int16_t locaFormat = 0, size_t size = 54)
{
    ByteVector b = TableBytes().u32(0x00010000).padTo(18).u16(unitsPerEm).padTo(50)
                       .i16(locaFormat).padTo(size);
    b.resize(size);
    return b;
}
inline ByteVector hheaTable(int16_t ascender, int16_t descender, int16_t lineGap = 0)
{
    return TableBytes().u32(0x00010000).i16(ascender).i16(descender).i16(lineGap).padTo(36);
}
inline ByteVector os2Table(uint16_t fsType, const char *vendor, int16_t typoAscender,
                           int16_t typoDescender, uint16_t winAscent, uint16_t winDescent,
                           size_t size = 96)
{
    ByteVector b = TableBytes().u16(4).padTo(8).u16(fsType).padTo(58).tag(vendor).padTo(68)
                       .i16(typoAscender).i16(typoDescender).padTo(74).u16(winAscent)
                       .u16(winDescent).padTo(size);
    b.resize(size);
    return b;
}
// A 'feat' table: one record per feature type with its selectors.
inline ByteVector featTable(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>> &features)
{
    TableBytes t;
    t.u32(0x00010000).u16(uint16_t(features.size())).u16(0).u32(0);
    uint32_t settings = uint32_t(12 + 12 * features.size());
    for (const auto &[type, selectors] : features) {
        t.u16(type).u16(uint16_t(selectors.size())).u32(settings).u16(0).i16(256);
        settings += uint32_t(4 * selectors.size());
    }
    for (const auto &[type, selectors] : features)
        for (uint16_t selector : selectors)
            t.u16(selector).i16(257);
    return t;
}

// A GSUB/GPOS header with a FeatureList of the tags.
inline ByteVector layoutTable(const std::vector<const char *> &tags)
{
    TableBytes t;
    t.u32(0x00010000).u16(0).u16(10).u16(0); // FeatureList right behind the header
    t.u16(uint16_t(tags.size()));
    for (const char *tag : tags)
        t.tag(tag).u16(0);
    return t;
}
