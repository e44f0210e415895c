/*
 * Holds the names, metrics, features and kept tables of one face while and after its file is read.
 * Setters guard what is stored, so that zeros and weaker sources do not replace good values, and
 * getters apply the fallbacks between sources. For ascender and descender the last fallback is the
 * owning container, which also orders its faces through comparePureFont().
 */
#include "fontfile/purefont.h"

#include "fontfile/bytereader.h"
#include "fontfile/fontfeatures.h"
#include "fontfile/purecontainer.h"
#include "fontfile/textutil.h"

#include <algorithm>
#include <cstdlib>

using fontfile::fourCC;

namespace {
std::string lastPathComponent(const std::string &path)
{
    std::string trimmed = path;
    // Trailing slashes go first, so that "/fonts/Alpha/" gives "Alpha" and not an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}
} // namespace

// The container is held as a plain pointer and not owned, so it must outlive the face wherever the
// metric getters may fall back to it.
PureFont::PureFont(const std::string &path, PureContainer *container)
    : _container(container), _fileName(lastPathComponent(path))
{
}

void PureFont::setPsName(const std::string &name)
{
    // The cleaned name is what is stored, so the container's length test and its lookups see that
    // form.
    _psName = fontfile::cleanedPsName(name);
}

std::string PureFont::fullName() const
{
    if (_fullName)
        return *_fullName;
    return psName();
}

std::string PureFont::style() const
{
    const std::optional<std::string> &style = _typographicStyle ? _typographicStyle : _style;
    // An angle marked as coming from 'post' does not affect the style name. With any other
    // non-zero angle "Bold" becomes "Bold Italic", while "Medium" or a missing style becomes
    // "Italic".
    const int64_t headerAngle = _italicAngleFromPost ? 0 : _italicAngle;
    if (!style)
        return headerAngle != 0 ? "Italic" : "";
    if (headerAngle == 0)
        return *style;
    return *style == "Medium" ? "Italic" : *style + " Italic";
}

void PureFont::setUnitsPerEm(uint16_t unitsPerEm)
{
    if (unitsPerEm)
        _unitsPerEm = unitsPerEm;
}

void PureFont::setAscender(int16_t value, bool priority)
{
    // Zero means unset and is never stored. A value without priority only fills a gap; one with
    // priority, as the container passes for its numeric name codes, replaces what is there.
    if (value == 0 || (_ascender != 0 && !priority))
        return;
    _ascender = value;
}

void PureFont::setDescender(int16_t value, bool priority)
{
    if (value == 0 || (_descender != 0 && !priority))
        return;
    _descender = value;
}

double PureFont::ascender() const
{
    // Design units become a fraction of the em: 1536 / 2048 = 0.75. Without both numbers the
    // bitmap metrics are used, then the container's.
    if (_unitsPerEm && _ascender)
        return std::abs(double(_ascender)) / _unitsPerEm;
    if (_hasBitmapAscenderAndDescender)
        return std::abs(_bitmapAscender);
    return _container ? _container->containerAscender() : 0.0;
}

double PureFont::descender() const
{
    if (_unitsPerEm && _descender)
        return std::abs(double(_descender)) / _unitsPerEm;
    if (_hasBitmapAscenderAndDescender)
        return std::abs(_bitmapDescender);
    return _container ? _container->containerDescender() : 0.0;
}

void PureFont::setBitmapAscender(double ascender, double descender)
{
    if (_hasBitmapAscenderAndDescender)
        return;
    _bitmapAscender = ascender;
    _bitmapDescender = descender;
    // A pair of zeros leaves the flag down, so a later call can still supply the metrics; after a
    // pair with a non-zero value, further calls are ignored.
    _hasBitmapAscenderAndDescender = !(ascender == 0.0 && descender == 0.0);
}

void PureFont::_saveTableData(std::shared_ptr<const TableData> data, uint32_t tag)
{
    // Null data is passed on as a null table, which empties the slot for that tag.
    _saveKeptTable(data ? std::make_shared<const fontfile::KeptTable>(std::move(data)) : nullptr,
                   tag);
}

namespace {
size_t keptIndex(uint32_t tag)
{
    // An unlisted tag gives the index just past the end, which callers reject by comparing it with
    // _keptTables.size(); both arrays therefore need the same length.
    return size_t(std::find(PureFont::kKeptTableTags.begin(), PureFont::kKeptTableTags.end(), tag)
                  - PureFont::kKeptTableTags.begin());
}
} // namespace

void PureFont::_saveKeptTable(std::shared_ptr<const fontfile::KeptTable> table, uint32_t tag)
{
    // Other tags are released with the argument.
    if (const size_t index = keptIndex(tag); index < _keptTables.size())
        _keptTables[index] = std::move(table);
}

const fontfile::KeptTable *PureFont::keptTable(uint32_t tag) const
{
    const size_t index = keptIndex(tag);
    return index < _keptTables.size() ? _keptTables[index].get() : nullptr;
}

const PureFont::TableData *PureFont::keptTableData(uint32_t tag) const
{
    const fontfile::KeptTable *table = keptTable(tag);
    return table ? table->bytes() : nullptr;
}

void PureFont::setHasOpentypeFeature(uint32_t tag)
{
    _opentypeFeatures |= fontfile::featureMaskForOpenTypeTag(tag);
}

void PureFont::setHasFeature(uint16_t featureType, uint16_t selector)
{
    // The general AAT bit is set along with whatever the mapping yields, and bits add up over
    // calls.
    _aatFeatures |= FontFeatureMask::AnyAATFeature
                    | fontfile::featureMaskForAATSetting(featureType, selector);
}

int PureFont::comparePureFont(const PureFont &other) const
{
    if (_isBroken != other._isBroken)
        return _isBroken ? 1 : -1;
    return fontfile::compareNumerically(psName(), other.psName());
}

std::string PureFont::description() const
{
    auto field = [](const std::optional<std::string> &value) {
        // Stored fields are printed without the getters' fallbacks, so a missing name can be told
        // from an empty one.
        return value ? *value : std::string("(null)");
    };
    std::string text = "\n\tFONT:\n";
    text += "\t\t_style: \t" + field(_style) + "\n";
    text += "\t\t_psName: \t" + field(_psName) + "\n";
    text += "\t\t_fullName: \t" + field(_fullName) + "\n";
    text += "\t\t_familyName: \t" + field(_familyName) + "\n";
    text += "\t\t_uniqueName: \t" + field(_uniqueName) + "\n";
    text += "\t\t_fileName: \t" + _fileName + "\n";
    return text;
}
