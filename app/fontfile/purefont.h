#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fontfile/bytereader.h"
#include "fontfile/kepttable.h"

class PureContainer;

// Why a face is broken, as the reader found it. The numbers are stored in the library's
// broken flag: 1 is what older libraries wrote before a reason was kept.
enum class BrokenReason : uint8_t {
    None = 0,
    Unknown = 1,
    TablesPastEnd = 2,         // the file ends before the tables (or directory) it lists
    PrinterFileMissing = 3,    // a Mac PostScript face's outline file is not beside it
    PrinterFileUnreadable = 4, // that outline file holds no PostScript program
};

// The parse record of one face: names, metrics, feature masks and the raw tables that the
// glyph analysis reads. Filled by the reader, then only read.
class PureFont
{
public:
    using Bytes = std::vector<uint8_t>;
    using TableData = fontfile::TableBuffer;

    PureFont(const std::string &path, PureContainer *container);
    PureFont(const PureFont &) = delete;
    PureFont &operator=(const PureFont &) = delete;

    PureContainer *container() const { return _container; }

    // Names. Texts are UTF-8; the getters answer the empty text for a missing one.
    void setPsName(const std::string &name); // stored cleaned (cleanedPsName)
    void setStyle(const std::string &style) { _style = style; }
    void setFullName(const std::string &name) { _fullName = name; }
    void setFamilyName(const std::string &name) { _familyName = name; }
    // The family of the face's Windows records: the family it has when no other record
    // names one, as other programs show it.
    void setWindowsFamilyName(const std::string &name) { _windowsFamilyName = name; }
    void setUniqueName(const std::string &name) { _uniqueName = name; }
    // The typographic family and subfamily (name IDs 16 and 17): the names users and other
    // programs group the face by; they win over the legacy four-style names when present.
    void setTypographicFamily(const std::string &name) { _typographicFamily = name; }
    void setTypographicStyle(const std::string &name) { _typographicStyle = name; }
    void setFileName(const std::string &name) { _fileName = name; }
    std::string psName() const { return _psName.value_or(std::string()); }
    // The typographic family, else the family of the Macintosh or Unicode records, else that
    // of the Windows records.
    std::string familyName() const
    {
        if (_typographicFamily)
            return *_typographicFamily;
        return _familyName ? *_familyName : _windowsFamilyName.value_or(std::string());
    }
    std::string uniqueName() const { return _uniqueName.value_or(std::string()); }
    // The full name, else the PostScript name, else the empty text.
    std::string fullName() const;
    const std::string &fileName() const { return _fileName; }
    // The subfamily, with "Italic" added for a slanted Type 1 face.
    std::string style() const;
    bool hasPsName() const { return _psName.has_value(); }
    bool hasFullName() const { return _fullName.has_value(); }
    bool hasStyle() const { return _style.has_value() || _typographicStyle.has_value(); }

    // Whole degrees, from a Type 1 header's key or an sfnt face's 'post' table. Only the
    // header's names the style: an sfnt face's style names its slant itself.
    void setItalicAngle(int64_t angle) { _italicAngle = angle; }
    void setPostItalicAngle(int64_t angle)
    {
        _italicAngle = angle;
        _italicAngleFromPost = true;
    }
    int64_t italicAngle() const { return _italicAngle; }
    // The first reason found is kept.
    void setIsBroken(BrokenReason reason)
    {
        if (_brokenReason == BrokenReason::None)
            _brokenReason = reason;
        _isBroken = true;
    }
    bool isBroken() const { return _isBroken; }
    BrokenReason brokenReason() const { return _isBroken ? _brokenReason : BrokenReason::None; }

    // Metrics in design units; the per-em getters divide.
    void setUnitsPerEm(uint16_t unitsPerEm);
    uint16_t unitsPerEm() const { return _unitsPerEm ? _unitsPerEm : 1000; }
    uint16_t rawUnitsPerEm() const { return _unitsPerEm; }
    void setAscender(int16_t value, bool priority);
    void setDescender(int16_t value, bool priority);
    int16_t rawAscender() const { return _ascender; }
    int16_t rawDescender() const { return _descender; }
    double ascender() const;  // per em, non-negative
    double descender() const; // per em, non-negative
    void setBitmapAscender(double ascender, double descender);
    bool hasBitmapAscenderAndDescender() const { return _hasBitmapAscenderAndDescender; }
    void setLineGap(int16_t gap) { _lineGap = gap; }
    int16_t lineGap() const { return _lineGap; }
    void setLocaTableOffsetFormat(int16_t format) { _locaTableOffsetFormat = format; }
    int16_t locaTableOffsetFormat() const { return _locaTableOffsetFormat; }
    void setGlyphCount(uint16_t count) { _glyphCount = count; }
    uint16_t glyphCount() const { return _glyphCount; }

    // Raw tables, kept for the glyph analysis; null when the face has none. A table read from
    // a file may be read from it only when first asked for (see KeptTable).
    // Takes the buffer; kept for the tags of kKeptTableTags, dropped for other tags.
    // Faces of one collection that point at the same table share its buffer.
    void _saveTableData(std::shared_ptr<const TableData> data, uint32_t tag);
    void _saveKeptTable(std::shared_ptr<const fontfile::KeptTable> table, uint32_t tag);
    // Outlines, characters and the bitmap and colour tables that draw glyphs.
    static constexpr std::array<uint32_t, 8> kKeptTableTags = {
        fontfile::fourCC("cmap"), fontfile::fourCC("loca"), fontfile::fourCC("CFF "),
        fontfile::fourCC("bloc"), fontfile::fourCC("EBLC"), fontfile::fourCC("CBLC"),
        fontfile::fourCC("sbix"), fontfile::fourCC("COLR")};
    const TableData *keptTableData(uint32_t tag) const;
    // A kept table without its bytes read (the glyph analysis reads parts of the CFF table).
    const fontfile::KeptTable *keptTable(uint32_t tag) const;
    const TableData *tableData_cmap() const { return keptTableData(fontfile::fourCC("cmap")); }
    const TableData *tableData_loca() const { return keptTableData(fontfile::fourCC("loca")); }
    const TableData *tableData_bloc() const { return keptTableData(fontfile::fourCC("bloc")); }
    const TableData *tableData_CFF() const { return keptTableData(fontfile::fourCC("CFF ")); }
    const fontfile::KeptTable *keptTable_CFF() const { return keptTable(fontfile::fourCC("CFF ")); }
    const Bytes *tableData_asciiPOST() const { return ptr(_tableData_asciiPOST); }
    const Bytes *tableData_binaryPOST() const { return ptr(_tableData_binaryPOST); }
    void _setTableData_asciiPOST(Bytes &&data) { _tableData_asciiPOST = std::move(data); }
    void _setTableData_binaryPOST(Bytes &&data) { _tableData_binaryPOST = std::move(data); }

    // Feature masks (FontFeatureMask bits).
    uint32_t opentypeFeatures() const { return _opentypeFeatures; }
    uint32_t aatFeatures() const { return _aatFeatures; }
    void setHasOpentypeFeature(uint32_t tag);
    void setHasFeature(uint16_t featureType, uint16_t selector);
    void addFeatureMasks(uint32_t opentype, uint32_t aat)
    {
        _opentypeFeatures |= opentype;
        _aatFeatures |= aat;
    }

    // Not broken before broken, then PostScript names compared numerically.
    int comparePureFont(const PureFont &other) const;
    std::string description() const;

private:
    static const Bytes *ptr(const std::optional<Bytes> &data)
    {
        return data ? &*data : nullptr;
    }

    PureContainer *_container;
    std::optional<std::string> _style;
    std::optional<std::string> _psName;
    std::optional<std::string> _fullName;
    std::optional<std::string> _familyName;
    std::optional<std::string> _typographicFamily;
    std::optional<std::string> _windowsFamilyName;
    std::optional<std::string> _typographicStyle;
    std::optional<std::string> _uniqueName;
    std::string _fileName;
    int64_t _italicAngle = 0;
    bool _italicAngleFromPost = false;
    double _bitmapAscender = 0;
    double _bitmapDescender = 0;
    bool _isBroken = false;
    BrokenReason _brokenReason = BrokenReason::None;
    bool _hasBitmapAscenderAndDescender = false;
    uint16_t _unitsPerEm = 0;
    uint16_t _glyphCount = 0;
    int16_t _ascender = 0;
    int16_t _descender = 0;
    int16_t _lineGap = 0;
    int16_t _locaTableOffsetFormat = -1;
    std::array<std::shared_ptr<const fontfile::KeptTable>, kKeptTableTags.size()> _keptTables;
    std::optional<Bytes> _tableData_asciiPOST;
    std::optional<Bytes> _tableData_binaryPOST;
    uint32_t _opentypeFeatures = 0;
    uint32_t _aatFeatures = 0;
};
