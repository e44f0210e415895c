#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fontfile/purefont.h"

// The parse record of one font file (or one multi-file unit named by its main file): the
// file-level texts, vendor, embedding rights, table families, format code and the faces.
class PureContainer
{
public:
    using FontList = std::vector<std::unique_ptr<PureFont>>;

    // Name codes without a slot that carry numbers for the current face.
    static constexpr uint16_t kItalicAngleNameID = 99;
    static constexpr uint16_t kAscenderNameID = 101;
    static constexpr uint16_t kDescenderNameID = 102;
    static constexpr int kSlotCount = 19;
    static constexpr int kWindowsFamilySlot = 15;
    static constexpr int kTypographicFamilySlot = 16; // name ID 16
    static constexpr int kTypographicStyleSlot = 17;  // name ID 17
    // The face's own Windows family (name ID 1 on platform 3), reset for each face; the
    // container's slot keeps the first face's.
    static constexpr int kFaceWindowsFamilySlot = 18;

    explicit PureContainer(const std::string &path);
    static std::unique_ptr<PureContainer> pureContainerWithPath(const std::string &path);
    PureContainer(const PureContainer &) = delete;
    PureContainer &operator=(const PureContainer &) = delete;

    // Face bookkeeping of the readers.
    PureFont &prepareForNewFont();
    void finish();
    void invalidateCurrentFont() { _currentPureFont.reset(); }
    PureFont *_currentFont() const { return _currentPureFont.get(); }
    int64_t count() const { return int64_t(_fonts.size()); }

    bool valueNeededForNameID(uint16_t nameID, uint16_t platformID) const;
    static int16_t _priorityForNameID(uint16_t nameID, uint16_t platformID);
    void setValue(const std::string &text, uint16_t nameID, uint16_t platformID);

    void setIsBroken(BrokenReason reason);
    void setVendorID(uint32_t vendor) { _vendorID = vendor; }
    void setEmbeddingRights(int64_t rights) { _embeddingRights = rights; }
    void setContainerAscender(int16_t value);
    void setContainerDescender(int16_t value);
    void setExistsCFF() { _existsCFF = true; }
    void setExistsTTOTTable() { _existsTTOTTable = true; }
    void setExistsAATTable() { _existsAATTable = true; }
    void setExistsSFNTFork() { _existsSFNTFork = true; }
    void setSfntScalerType(uint32_t type) { _sfntScalerType = type; }
    void setPredefinedFormat(int32_t format) { _predefinedFormat = format; }

    // A table whose directory entry claims more than such a table can hold: the reader cut
    // it to its bound or left it out. Noted once per table, whatever the number of faces.
    struct OversizedTable
    {
        uint32_t tag = 0;
        uint64_t claimedLength = 0;
        bool cut = false; // read up to its bound; else left out
        bool operator==(const OversizedTable &) const = default;
    };
    void noteOversizedTable(uint32_t tag, uint64_t claimedLength, bool cut);
    const std::vector<OversizedTable> &oversizedTables() const { return _oversizedTables; }

    // Reading. Texts answer the empty text when missing.
    const std::string &path() const { return _path; }
    std::string copyright() const { return text(_copyright); }
    std::string version() const { return text(_version); }
    std::string trademark() const { return text(_trademark); }
    std::string _description() const { return text(_descriptionField); }
    std::string manufacturer() const { return text(_manufacturer); }
    std::string vendorURL() const { return text(_vendorURL); }
    std::string designer() const { return text(_designer); }
    std::string designerURL() const { return text(_designerURL); }
    std::string license() const { return text(_license); }
    std::string licenseURL() const { return text(_licenseURL); }
    std::string windowsFamilyName() const { return text(_windowsFamilyName); }
    bool isBroken() const { return _isBroken; }
    BrokenReason brokenReason() const { return _isBroken ? _brokenReason : BrokenReason::None; }
    uint32_t vendorID() const { return _vendorID; }
    int64_t embeddingRights() const { return _embeddingRights; }
    bool existsCFF() const { return _existsCFF; }
    bool existsTTOTTable() const { return _existsTTOTTable; }
    bool existsAATTable() const { return _existsAATTable; }
    bool existsSFNTFork() const { return _existsSFNTFork; }
    uint32_t sfntScalerType() const { return _sfntScalerType; }
    double containerAscender() const;
    double containerDescender() const;
    bool hasValidContainerAscenderOrDescender() const
    {
        return _containerAscender != 0 || _containerDescender != 0;
    }
    bool isWindowsPostScriptFormat() const { return _predefinedFormat == 9; }
    int32_t format() const;
    std::string formatName() const;

    // The faces: sorted (not broken first, then by PostScript name) unless the file is a
    // collection, whose faces keep the order of its offset table.
    const FontList &pureFonts();
    const FontList &fontsInReadOrder() const { return _fonts; }
    std::string style() const;
    std::string psName() const;
    std::string uniqueName() const;
    std::string fullName() const;
    std::string familyName() const;
    PureFont *fontWithPsName(const std::string &name) const;
    PureFont *fontWithFullName(const std::string &name) const;
    std::string description();

private:
    static std::string text(const std::optional<std::string> &value)
    {
        return value.value_or(std::string());
    }
    static int slotForNameID(uint16_t nameID, uint16_t platformID);

    std::string _path;
    std::optional<std::string> _copyright;
    std::optional<std::string> _version;
    std::optional<std::string> _trademark;
    std::optional<std::string> _descriptionField; // name text 10
    std::optional<std::string> _manufacturer;
    std::optional<std::string> _vendorURL;
    std::optional<std::string> _designer;
    std::optional<std::string> _designerURL;
    std::optional<std::string> _license;
    std::optional<std::string> _licenseURL;
    std::optional<std::string> _windowsFamilyName;
    int32_t _predefinedFormat = 0;
    bool _isBroken = false;
    BrokenReason _brokenReason = BrokenReason::None;
    uint32_t _vendorID = 0;
    int64_t _embeddingRights = 0;
    bool _existsCFF = false;
    bool _existsTTOTTable = false;
    bool _existsAATTable = false;
    bool _existsSFNTFork = false;
    uint32_t _sfntScalerType = 0;
    std::array<int16_t, kSlotCount> _priorityTable{};
    std::unique_ptr<PureFont> _currentPureFont;
    int16_t _containerAscender = 0;
    int16_t _containerDescender = 0;
    FontList _fonts;
    std::vector<OversizedTable> _oversizedTables;
};
