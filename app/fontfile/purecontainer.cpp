/*
 * Collects what the readers find in one font file and answers questions about the file as a whole.
 * Readers call prepareForNewFont() for each face, offer names through valueNeededForNameID() and
 * setValue(), and call finish() after the last face. A priority table decides which of several
 * records for the same name wins; its face slots are cleared for each face, while the file-level
 * slots last as long as the container. The format code is worked out on request from the flags,
 * scaler type and path gathered on the way.
 */
#include "fontfile/purecontainer.h"

#include "fontfile/bytereader.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/textutil.h"

#include <algorithm>
#include <cstdlib>

using fontfile::fourCC;

namespace {

constexpr uint16_t kLastSlotNameID = 14;
constexpr double kFixed412 = 4096.0; // family metrics of the resource fork are 4.12 fixed

std::string lastPathComponent(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowerExtension(const std::string &path)
{
    const std::string name = lastPathComponent(path);
    // The directory part is already gone, so a dot in a folder name is not taken for an extension.
    // A leading dot does not count either: ".dfont" has no extension, "Font.DFONT" gives "dfont".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string extension = name.substr(dot + 1);
    for (char &c : extension)
        c = char(std::tolower(uint8_t(c)));
    return extension;
}

// Diagnostic shortening: long texts are cut, line breaks shown as escapes.
std::string shortString(const std::optional<std::string> &value)
{
    if (!value)
        return "(null)";
    // Cutting by code points instead of bytes keeps a multi-byte UTF-8 character from being split.
    std::u32string text = fontfile::fromUtf8(*value);
    if (text.size() > 99)
        text = text.substr(0, 100) + U" ...";
    std::string out;
    for (char32_t c : text) {
        if (c == U'\n')
            out += "\\n";
        else if (c == U'\r')
            out += "\\r";
        else
            fontfile::appendUtf8(out, c);
    }
    return out;
}

} // namespace

PureContainer::PureContainer(const std::string &path) : _path(path) {}

std::unique_ptr<PureContainer> PureContainer::pureContainerWithPath(const std::string &path)
{
    return std::make_unique<PureContainer>(path);
}

PureFont &PureContainer::prepareForNewFont()
{
    // The previous face has to be filed before its pointer is replaced, or it would be lost.
    finish();
    _currentPureFont = std::make_unique<PureFont>(_path, this);
    for (int slot : {1, 2, 3, 4, 6, kTypographicFamilySlot, kTypographicStyleSlot,
                     kFaceWindowsFamilySlot})
        _priorityTable[size_t(slot)] = 0;
    return *_currentPureFont;
}

void PureContainer::finish()
{
    if (!_currentPureFont)
        return;
    // The PostScript name decides whether a face is kept: with fewer than two bytes the face and
    // its names are dropped, though file-level texts it supplied stay in the container. Until this
    // runs, the current face is missing from count() and from the lookups.
    if (_currentPureFont->psName().size() >= 2)
        _fonts.push_back(std::move(_currentPureFont));
    _currentPureFont.reset();
}

// Maps a name ID to its index in the priority table, or to -1 when it has none. IDs 15 and 18 must
// give -1, because those indexes serve the two Windows family slots. Name ID 1 goes to slot 15 on
// platform 3 and to slot 1 elsewhere, so the two families do not compete.
int PureContainer::slotForNameID(uint16_t nameID, uint16_t platformID)
{
    if (nameID == 16)
        return kTypographicFamilySlot;
    if (nameID == 17)
        return kTypographicStyleSlot;
    if (nameID > kLastSlotNameID)
        return -1;
    return nameID == 1 && platformID == 3 ? kWindowsFamilySlot : nameID;
}

int16_t PureContainer::_priorityForNameID(uint16_t nameID, uint16_t platformID)
{
    const int slot = slotForNameID(nameID, platformID);
    const bool faceSlot = (slot >= 1 && slot <= 6) || slot >= kWindowsFamilySlot;
    switch (platformID) {
    case 0: return faceSlot ? 3 : 4;
    case 1: return faceSlot ? 4 : 2;
    case 3: return faceSlot ? 2 : 3;
    default: return 1;
    }
}

bool PureContainer::valueNeededForNameID(uint16_t nameID, uint16_t platformID) const
{
    if (nameID == kItalicAngleNameID || nameID == kAscenderNameID
        || nameID == kDescenderNameID)
        return true;
    const int slot = slotForNameID(nameID, platformID);
    if (slot < 0)
        return false;
    const int16_t priority = _priorityForNameID(nameID, platformID);
    // The Windows family fills two slots. For the second face slot 15 already holds 2 but slot 18
    // is back at 0, so the record is still needed for the face.
    if (slot == kWindowsFamilySlot && _priorityTable[kFaceWindowsFamilySlot] < priority)
        return true;
    // The comparison is strict, so among records of equal rank the first one stored stays.
    return _priorityTable[size_t(slot)] < priority;
}

// Apart from the Windows family, this stores without comparing priorities, so callers ask
// valueNeededForNameID() first. Otherwise a weaker record would overwrite a better one and lower
// the slot's rank.
void PureContainer::setValue(const std::string &text, uint16_t nameID, uint16_t platformID)
{
    PureFont *font = _currentPureFont.get();
    switch (nameID) {
    case kItalicAngleNameID:
        if (font)
            font->setItalicAngle(fontfile::integerValue(text));
        return;
    case kAscenderNameID:
    case kDescenderNameID: {
        if (!font)
            return;
        // Clamping comes before the narrowing to 16 bits: 40000 becomes 32767 instead of wrapping
        // to a negative number.
        const long long value = std::clamp<long long>(fontfile::integerValue(text), -32768, 32767);
        if (nameID == kAscenderNameID)
            font->setAscender(int16_t(value), true);
        else
            font->setDescender(int16_t(value), true);
        return;
    }
    default:
        break;
    }
    const int slot = slotForNameID(nameID, platformID);
    if (slot < 0)
        return;
    switch (slot) {
    case 0: _copyright = text; break;
    case 5: _version = text; break;
    case 7: _trademark = text; break;
    case 8: _manufacturer = text; break;
    case 9: _designer = text; break;
    case 10: _descriptionField = text; break;
    case 11: _vendorURL = text; break;
    case 12: _designerURL = text; break;
    case 13: _license = text; break;
    case 14: _licenseURL = text; break;
    case kWindowsFamilySlot: {
        const int16_t priority = _priorityForNameID(nameID, platformID);
        if (font && _priorityTable[kFaceWindowsFamilySlot] < priority) {
            font->setWindowsFamilyName(text);
            _priorityTable[kFaceWindowsFamilySlot] = priority;
        }
        if (_priorityTable[kWindowsFamilySlot] >= priority)
            return; // a later face of the file: the container keeps the first face's
        _windowsFamilyName = text;
        break;
    }
    default:
        // Face slots without a face to hold them are not recorded either.
        if (!font)
            return;
        switch (slot) {
        case 1: font->setFamilyName(text); break;
        case 2: font->setStyle(text); break;
        case 3: font->setUniqueName(text); break;
        case 4: font->setFullName(text); break;
        case 6: font->setPsName(text); break;
        case kTypographicFamilySlot: font->setTypographicFamily(text); break;
        case kTypographicStyleSlot: font->setTypographicStyle(text); break;
        }
    }
    // Reached only when the text was stored; the early returns above leave the slot's rank as it
    // was.
    _priorityTable[size_t(slot)] = _priorityForNameID(nameID, platformID);
}

void PureContainer::setIsBroken(BrokenReason reason)
{
    // The container keeps the first reason given, while the current face is told of each one.
    if (_brokenReason == BrokenReason::None)
        _brokenReason = reason;
    _isBroken = true;
    if (_currentPureFont)
        _currentPureFont->setIsBroken(reason);
}

void PureContainer::noteOversizedTable(uint32_t tag, uint64_t claimedLength, bool cut)
{
    const OversizedTable note{tag, claimedLength, cut};
    // Faces of a collection can share a table, so an identical note is not added again. The same
    // tag with another length or outcome is a separate note.
    if (std::find(_oversizedTables.begin(), _oversizedTables.end(), note) == _oversizedTables.end())
        _oversizedTables.push_back(note);
}

void PureContainer::setContainerAscender(int16_t value)
{
    // Zero stands for "not set", so it never erases a value that was found earlier.
    if (value)
        _containerAscender = value;
}

void PureContainer::setContainerDescender(int16_t value)
{
    if (value)
        _containerDescender = value;
}

double PureContainer::containerAscender() const
{
    // A stored 3072 gives 3072 / 4096 = 0.75. The sign is dropped, so descenders come out positive
    // too.
    return std::abs(double(_containerAscender)) / kFixed412;
}

double PureContainer::containerDescender() const
{
    return std::abs(double(_containerDescender)) / kFixed412;
}

int32_t PureContainer::format() const
{
    // The order of the tests matters. A format set by a reader beats everything, and the scaler
    // types 'ttcf' and 'OTTO' are tested before the file extension, so PostScript outlines in a
    // .dfont file report as OpenType PostScript.
    if (_predefinedFormat != 0)
        return _predefinedFormat;
    // A collection of PostScript-outline faces is OpenType PostScript, not TrueType; it is
    // still read and cut into faces as a collection (by its 'ttcf' header).
    if (_sfntScalerType == fourCC("ttcf"))
        return _existsCFF ? kFormatOpenTypeCFF : kFormatTrueTypeCollection;
    if (_sfntScalerType == fourCC("OTTO"))
        return kFormatOpenTypeCFF;
    if (lowerExtension(_path) == "dfont")
        return kFormatDataForkSuitcase;
    // Anything other than the two TrueType scaler types ends here, including 0 when no type was
    // set.
    if (_sfntScalerType != 0x00010000 && _sfntScalerType != fourCC("true"))
        return _existsSFNTFork ? kFormatTrueTypeMac : kFormatPostScriptMac;
    if (!_existsCFF && _existsTTOTTable)
        return kFormatOpenTypeTT;
    return _existsAATTable ? kFormatTrueTypeAAT : kFormatTrueTypePC;
}

std::string PureContainer::formatName() const
{
    return formatDisplayName(format());
}

const PureContainer::FontList &PureContainer::pureFonts()
{
    // This sorts _fonts in place, so fontsInReadOrder() reflects the reading order only until the
    // first call. The faces themselves do not move, so pointers to them stay valid.
    if (_sfntScalerType != fourCC("ttcf"))
        std::stable_sort(_fonts.begin(), _fonts.end(), [](const auto &a, const auto &b) {
            return a->comparePureFont(*b) < 0;
        });
    return _fonts;
}

std::string PureContainer::style() const
{
    return _fonts.size() == 1 ? _fonts.front()->style() : std::string();
}

std::string PureContainer::psName() const
{
    return _fonts.size() == 1 ? _fonts.front()->psName() : std::string();
}

std::string PureContainer::uniqueName() const
{
    return _fonts.size() == 1 ? _fonts.front()->uniqueName() : std::string();
}

std::string PureContainer::fullName() const
{
    if (_fonts.size() == 1)
        return _fonts.front()->fullName();
    // With no face or several, the file name stands in: "Family.ttc" gives "Family".
    std::string name = lastPathComponent(_path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

std::string PureContainer::familyName() const
{
    if (_fonts.size() == 1) {
        const std::string family = _fonts.front()->familyName();
        return family.empty() ? windowsFamilyName() : family;
    }
    // Several faces must agree on one family. "Alpha", "" and "Alpha" give "Alpha", since a face
    // without a family has no say, while "Alpha" and "Beta" give the empty text.
    std::string candidate;
    for (const auto &font : _fonts) {
        const std::string family = font->familyName();
        if (family.empty())
            continue;
        if (candidate.empty())
            candidate = family;
        else if (family != candidate)
            return {};
    }
    return candidate;
}

PureFont *PureContainer::fontWithPsName(const std::string &name) const
{
    // The face found stays owned by the container, and a face not yet filed by finish() is not
    // searched.
    for (const auto &font : _fonts)
        if (font->hasPsName() && font->psName() == name)
            return font.get();
    return nullptr;
}

PureFont *PureContainer::fontWithFullName(const std::string &name) const
{
    // PureFont::fullName() falls back to the PostScript name, so a face without a full name can be
    // found by that.
    for (const auto &font : _fonts)
        if (font->fullName() == name)
            return font.get();
    return nullptr;
}

std::string PureContainer::description()
{
    const uint32_t v = _vendorID;
    std::string vendor = "'";
    // The tag is printed from its highest byte down, with zero bytes shown as spaces: 0x41424300
    // gives 'ABC '.
    for (int shift = 24; shift >= 0; shift -= 8)
        vendor += char((v >> shift) & 0xFF ? (v >> shift) & 0xFF : ' ');
    vendor += "'";
    std::string text = "CONTAINER: " + _path + "\n";
    text += "\t_copyright: \t\t" + shortString(_copyright) + "\n";
    text += "\t_version: \t\t" + shortString(_version) + "\n";
    text += "\t_trademark: \t\t" + shortString(_trademark) + "\n";
    text += "\t_description: \t\t" + shortString(_descriptionField) + "\n";
    text += "\t_manufacturer: \t\t" + shortString(_manufacturer) + "\n";
    text += "\t_vendorURL: \t\t" + shortString(_vendorURL) + "\n";
    text += "\t_designer: \t\t" + shortString(_designer) + "\n";
    text += "\t_designerURL: \t\t" + shortString(_designerURL) + "\n";
    text += "\t_license: \t\t" + shortString(_license) + "\n";
    text += "\t_licenseURL: \t\t" + shortString(_licenseURL) + "\n";
    text += "\t_windowsFamilyName: \t" + shortString(_windowsFamilyName) + "\n";
    text += "\tfamilyName: \t" + familyName() + "\n";
    text += "\t_embeddingRights: \t" + std::to_string(_embeddingRights) + "\n";
    text += "\t_vendorID: \t\t" + vendor + "\n";
    text += "\t_format: \t\t" + formatName() + "\n";
    // pureFonts() may reorder the faces, which is why this method is not const.
    for (const auto &font : pureFonts())
        text += font->description();
    return text;
}
