// The readers of the formats beside plain sfnt files: PostScript Type 1 (PFB and Mac outline
// files), resource-fork suitcases, collections, WOFF, EOT and SVG fonts, and the face data of
// every format as a plain sfnt font.
#include "fontfile/purefontcontroller.h"

#include "fontfile/formatbytes.h"
#include "fontfile/macroman.h"
#include "fontfile/resourcefork.h"
#include "fontfile/sfnttables.h"
#include "fontfile/type1.h"
#include "fontfile/webfonts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>

using namespace fontfile;

namespace {

// Platform ID handed over with the names set in this file. Platform 0 is Unicode in an sfnt 'name'
// table, so names from a PostScript header, an AFM file or an SVG font are stored under the same
// kind of key as a name record.
constexpr uint16_t kPlatformUnicode = 0;

// Saturates instead of wrapping: a metric of 40000 becomes 32767, where a bare cast would turn it
// into -25536, an ascender below the baseline.
int16_t clampedInt16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A multiple-master instance: "MM" in the name and a digit right behind one of its "_".
bool isMultipleMasterInstance(const std::string &psName)
{
    if (psName.find("MM") == std::string::npos)
        return false;
    // Goes on past an underscore that has no digit behind it, so "FooMM_Bold_400" is still an
    // instance by its second one. The "MM" may stand anywhere in the name.
    for (size_t underscore = psName.find('_'); underscore != std::string::npos;
         underscore = psName.find('_', underscore + 1)) {
        if (underscore + 1 < psName.size() && psName[underscore + 1] >= '0'
            && psName[underscore + 1] <= '9')
            return true;
    }
    return false;
}

// Meant to be called right after a face has been read, as it looks at the container's current font
// alone. Without a font, or with one that has no PostScript name, the answer is false.
bool currentFontHasPsName(const PureContainer &container, const std::string &psName)
{
    const PureFont *font = container._currentFont();
    return font && font->hasPsName() && font->psName() == psName;
}

} // namespace

// Ties the Type 1 header parser to the container by two callbacks: the first tells whether a name
// ID still needs a value, the second stores one. The number returned matters to the suitcase
// reader, which takes 0 as an unreadable printer file.
int64_t PureFontController::_processPostData(std::string &text, PureContainer &container) const
{
    return Type1::processPostData(
        text, container.isWindowsPostScriptFormat(),
        [&](int code) { return container.valueNeededForNameID(uint16_t(code), kPlatformUnicode); },
        [&](int code, const std::string &value) {
            container.setValue(value, uint16_t(code), kPlatformUnicode);
        });
}

std::vector<std::string> PureFontController::_psNamesFromFONDTable(const uint8_t *data,
                                                                    size_t size,
                                                                    const std::string &path)
{
    return Type1::psNamesFromFONDTable(data, size, path);
}

std::string PureFontController::_printerFileFromPsName(const std::string &psName)
{
    return Type1::printerFileFromPsName(psName);
}

std::string PureFontController::pfmPathFromPfbPath(const std::string &pfbPath)
{
    return Type1::pfmPathFromPfbPath(pfbPath);
}

// Returns true even when the program header can't be read; the container then has its format set
// but gets no font here. Names come from the header first and the AFM second.
bool PureFontController::_parsePfb(const std::string &path, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatPostScriptWin);
    const std::string pfmPath = Type1::pfmPathFromPfbPath(path);
    // Fonts from Unix systems come with an AFM in place of the PFM, or with no metrics file at
    // all: the program's header then gives the names and its bounding box the metrics.
    const std::string afmPath = pfmPath.empty() ? Type1::afmPathFromPath(path) : std::string();
    const auto afm = afmPath.empty() ? std::nullopt : Type1::readAfm(afmPath);

    auto header = Type1::programHeaderText(path);
    if (!header)
        return true;
    PureFont &font = container.prepareForNewFont();
    // Type 1 programs are commonly drawn on an em of 1000 units. The 800 and 200 are stand-by
    // metrics, set with false as the second argument; values found in a file are set with true
    // further down and replace them.
    font.setUnitsPerEm(1000);
    font.setAscender(800, false);
    font.setDescender(200, false);
    _processPostData(*header, container);
    if (afm) {
        // Names the header left out.
        for (const auto &[code, value] : {std::pair{6, &afm->fontName}, {4, &afm->fullName},
                                          {1, &afm->familyName}, {2, &afm->weight}}) {
            // The codes are sfnt name IDs: 6 PostScript name, 4 full name, 1 family and 2 style,
            // for which the AFM's weight serves. The check runs after the header was processed, so
            // a name from the header is not overwritten.
            if (!value->empty() && container.valueNeededForNameID(uint16_t(code), kPlatformUnicode))
                container.setValue(*value, uint16_t(code), kPlatformUnicode);
        }
    }

    // One source of metrics is chosen: PFM, then AFM, then the bounding box. A PFM path rules out
    // the other two, so when its ascent is missing or 0 the 800 and 200 set above stay.
    if (!pfmPath.empty()) {
        // An ascent of 0 is no value (some tools leave it empty); it must not make the
        // descender a whole em.
        if (const auto ascent = Type1::pfmAscent(pfmPath); ascent && *ascent > 0) {
            font.setAscender(clampedInt16(*ascent), true);
            // The descender is taken as the rest of the em: an ascent of 750 gives 250.
            font.setDescender(clampedInt16(1000 - *ascent), true);
        }
    } else if (const int ascender = afm ? afm->ascender.value_or(0) : 0,
                         descender = afm ? afm->descender.value_or(0) : 0;
               ascender || descender) {
        // Some AFM files write 0 for both; the bounding box then serves.
        font.setAscender(clampedInt16(ascender), true);
        font.setDescender(clampedInt16(descender), true);
    } else if (const auto box = Type1::fontBBox(*header)) {
        font.setAscender(clampedInt16(std::llround(box->yMax)), true);
        font.setDescender(clampedInt16(std::llround(box->yMin)), true);
    }
    return true;
}

bool PureFontController::_parseSvg(const std::string &path, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatSVG);
    const auto info = WebFonts::parseSvgFont(path);
    if (!info)
        return false;
    PureFont &font = container.prepareForNewFont();
    font.setUnitsPerEm(uint16_t(info->unitsPerEm));
    // Without metrics of its own the font gets its em split four to one, 800 and 200 for an em of
    // 1000. The descender is the em less the ascender, not a second fraction, so that both stay
    // tied to the em.
    font.setAscender(clampedInt16(info->unitsPerEm * 800 / 1000), false);
    font.setDescender(clampedInt16(info->unitsPerEm - info->unitsPerEm * 800 / 1000), false);
    if (info->hasAscentAndDescent) {
        font.setAscender(clampedInt16(info->ascender), true);
        font.setDescender(clampedInt16(info->descender), true);
    }
    // The one name that the parser reports serves as full name and as PostScript name.
    font.setFullName(info->name);
    font.setPsName(info->name);
    if (info->familyName)
        font.setFamilyName(*info->familyName);
    if (info->weight)
        font.setStyle(*info->weight);
    if (info->trademark)
        container.setValue(*info->trademark, 7, kPlatformUnicode);
    if (info->copyright)
        container.setValue(*info->copyright, 0, kPlatformUnicode);
    return true;
}

// Works in stages: family metrics from the 'FOND' resources, else averages from the bitmap
// strikes, then the sfnt resources, and printer files if there are none of those. The result is
// true on every path, also without a resource fork; trouble with printer files is reported through
// the broken marks instead.
bool PureFontController::_getResorceForkInfoFromPath(const std::string &path,
                                                     PureContainer &container) const
{
    const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(path, false);
    if (!fork)
        return true;

    for (const auto &fond : fork->FONDDataSet()) {
        // The two metrics end at byte 12, so a shorter resource is passed over. With several
        // 'FOND' resources the last one long enough sets the container's values.
        if (fond.size() < 12)
            continue;
        // Family metrics are signed fixed-point numbers with 12 fraction bits, in which 4096
        // stands for one em.
        container.setContainerAscender(int16_t(formatbytes::be16(fond, 8)));
        container.setContainerDescender(int16_t(formatbytes::be16(fond, 10)));
    }
    // Without family metrics, the average of the bitmap strikes.
    if (!container.hasValidContainerAscenderOrDescender()
        && !fork->nfntDataForResourceID().empty()) {
        double ascentSum = 0, descentSum = 0;
        int strikes = 0;
        for (const auto &fond : fork->FONDDataSet()) {
            // The association table stores its number of entries less one: a stored 2 means three
            // entries, which need 54 + 3 * 6 = 72 bytes.
            const unsigned count = unsigned(formatbytes::be16(fond, 52)) + 1;
            if (fond.size() < 54 || fond.size() < 54 + 6 * uint64_t(count))
                continue;
            for (unsigned i = 0; i < count; ++i) {
                const uint16_t pointSize = formatbytes::be16(fond, 54 + 6 * i);
                const uint16_t resourceID = formatbytes::be16(fond, 54 + 6 * i + 4);
                const auto bitmap = fork->nfntDataForResourceID().find(resourceID);
                // A size of 0 marks an outline entry, not a strike, and would be the divisor
                // below. The bitmap's ascent and descent lie at bytes 18 to 21, hence the 22 bytes
                // asked for.
                if (pointSize == 0 || bitmap == fork->nfntDataForResourceID().end()
                    || bitmap->second.size() < 22)
                    continue;
                const uint16_t ascent = formatbytes::be16(bitmap->second, 18);
                const uint16_t descent = formatbytes::be16(bitmap->second, 20);
                if (ascent == 0 && descent == 0)
                    continue;
                // Dividing by the point size turns pixels into fractions of an em, so that strikes
                // of different sizes count alike: an ascent of 9 at 12 points gives 0.75.
                ascentSum += double(ascent) / pointSize;
                descentSum += double(descent) / pointSize;
                ++strikes;
            }
        }
        if (strikes > 0) {
            // Back to the fixed-point form of the 'FOND' metrics: an average of 0.75 becomes 3072.
            container.setContainerAscender(clampedInt16(int64_t(ascentSum / strikes * 4096)));
            container.setContainerDescender(clampedInt16(int64_t(descentSum / strikes * 4096)));
        }
    }

    for (const auto &sfnt : fork->sfntDataSet())
        _getDataForkInfoFromData(sfnt.data(), uint32_t(sfnt.size()), container);
    // With at least one sfnt resource the suitcase holds its own outlines, and the search for
    // printer files is left out.
    if (!fork->sfntDataSet().empty()) {
        container.setExistsSFNTFork();
        return true;
    }

    // A Mac PostScript family: the outlines lie in printer files beside the suitcase.
    std::set<std::string> psNames;
    // The set merges names that several 'FOND' resources share, so that one PostScript name gives
    // one font.
    for (const auto &fond : fork->FONDDataSet()) {
        for (auto &name : Type1::psNamesFromFONDTable(fond.data(), fond.size(), container.path()))
            psNames.insert(std::move(name));
    }
    const std::string folder = formatbytes::directoryOf(container.path());
    for (const auto &psName : psNames) {
        // Multiple-master instances get no font entry and are not looked up as printer files, so
        // they can't mark the container broken.
        if (psName.size() < 2 || isMultipleMasterInstance(psName))
            continue;
        // The font is added, named and given its expected file name before the printer file is
        // looked for. A missing file thus still shows up as a broken font with a name, and the
        // name has to follow prepareForNewFont to land on this font.
        PureFont &font = container.prepareForNewFont();
        container.setValue(psName, 6, kPlatformUnicode);
        const std::string printerFile = Type1::printerFileFromPsName(psName);
        font.setFileName(printerFile);
        const std::string outlinePath = folder + "/" + printerFile;
        const bool outlinePresent = formatbytes::isRegularFile(outlinePath);
        const auto outline = outlinePresent
                                 ? ResourceForkFileWrapper::resourceForkWrapperWithPath(outlinePath,
                                                                                        false)
                                 : nullptr;
        // Either kind of POST data is enough to go on. The reason tells a file that isn't there
        // from one that is there but yields no outline.
        if (!outline || (outline->POSTASCIIData().empty() && outline->POSTBinaryData().empty())) {
            const BrokenReason reason =
                outlinePresent ? BrokenReason::PrinterFileUnreadable : BrokenReason::PrinterFileMissing;
            container.setIsBroken(reason);
            font.setIsBroken(reason);
            continue;
        }
        // The header is a UTF-8 copy for the name parser; the font keeps the bytes as they were
        // read.
        std::string header = macRomanToUtf8(outline->POSTASCIIData());
        Bytes ascii = outline->POSTASCIIData();
        Bytes binary = outline->POSTBinaryData();
        font._setTableData_asciiPOST(std::move(ascii));
        font._setTableData_binaryPOST(std::move(binary));
        // An outline with binary data alone passes the check above but has an empty header, and is
        // caught here.
        if (header.empty() || _processPostData(header, container) == 0)
            container.setIsBroken(BrokenReason::PrinterFileUnreadable);
    }
    return true;
}

// Has two uses. Without a name it reads the faces into the container and returns nullopt, which is
// no failure. With a name it stops at the first face whose PostScript name matches and returns
// that face as a font of its own.
std::optional<Bytes> PureFontController::_getInfoFromTTCF(
    const FontSource &file, PureContainer &container,
    const std::string *onlyReturnFontDataForPsName) const
{
    std::vector<uint32_t> offsets;
    if (!WebFonts::readTtcOffsets(file, offsets))
        return std::nullopt;
    // One session for all faces: tables they share are read once, and the work stays in
    // proportion to the file however its faces point into it.
    SfntReadSession session(file.size());
    for (const uint32_t offset : offsets) {
        // Once the session is used up the remaining faces are left out; those already read stay in
        // the container.
        if (session.exhausted())
            break;
        readSfntFace(file, offset, container, false, session);
        if (onlyReturnFontDataForPsName
            && currentFontHasPsName(container, *onlyReturnFontDataForPsName))
            return _extractTTFFromTTCFile(file, offset);
    }
    return std::nullopt;
}

bool PureFontController::isCollectionOfCFFFaces(const std::string &path)
{
    FontFile file(path);
    std::vector<uint32_t> offsets;
    if (!file.isOpen() || !WebFonts::readTtcOffsets(file, offsets))
        return false;
    // The faces of a collection share one kind of outline; a few distinct faces tell it, and
    // a crafted list of millions of offsets costs no more.
    constexpr size_t kFacesLooked = 16;
    std::set<uint32_t> looked;
    for (const uint32_t offset : offsets) {
        // Repeated offsets are dropped before the limit is tested, so they don't use up the 16
        // looks.
        if (!looked.insert(offset).second)
            continue;
        // The set already holds the current offset, so the seventeenth distinct one ends the loop
        // before anything is read for it.
        if (looked.size() > kFacesLooked)
            break;
        uint8_t head[12];
        if (!file.readAt(offset, head, sizeof head))
            continue;
        // An sfnt header is 12 bytes with the table count at byte 4, followed by records of 16
        // bytes that begin with the tag. The 16-bit count keeps the directory below 1 MB.
        const uint16_t numTables = ByteReader(head, sizeof head).u16(4);
        std::vector<uint8_t> directory(size_t(numTables) * 16);
        // A face with no tables, or whose directory runs past the end of the file, is skipped and
        // the next one is tried.
        if (directory.empty() || !file.readAt(uint64_t(offset) + 12, directory.data(), directory.size()))
            continue;
        const ByteReader records(directory.data(), directory.size());
        for (uint32_t i = 0; i < numTables; ++i)
            if (records.u32(16 * uint64_t(i)) == fourCC("CFF "))
                return true;
    }
    return false;
}

std::optional<Bytes> PureFontController::_extractTTFFromTTCFile(const FontSource &file,
                                                                uint32_t offset)
{
    Bytes font = WebFonts::extractTTFFromTTCFile(file, offset);
    if (font.empty())
        return std::nullopt;
    return font;
}

void PureFontController::_getInfoFromWOFF(const FontSource &file, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatWOFF);
    WebFonts::WoffHeader header;
    std::vector<WebFonts::WoffTableEntry> entries;
    // A file with a bad directory leaves the container with its format but without a font.
    if (!WebFonts::readWoffDirectory(file, header, entries))
        return;
    PureFont &font = container.prepareForNewFont();
    // Entries that claim more than their stored bytes can hold are refused unread, and the
    // whole face may not expand to more than one font's worth of tables.
    uint64_t budget = formatbytes::kMaxFontDataSize;
    for (const auto &entry : entries) {
        if (!WebFonts::woffEntryIsSane(entry, file.size()))
            continue;
        // An entry over the remaining budget ends the loop, even if later ones would fit. Testing
        // before subtracting also keeps the unsigned budget from wrapping round.
        if (entry.origLength > budget)
            break;
        budget -= entry.origLength;
        _getInfoFromTableInFile(&file, entry.tag, entry.offset, nullptr, entry.origLength,
                                entry.compLength, font, container);
    }
}

std::optional<Bytes> PureFontController::_fontDataFromWOFF(const FontSource &file)
{
    Bytes font = WebFonts::fontDataFromWOFFSource(file);
    if (font.empty())
        return std::nullopt;
    return font;
}

// With onlyGetTTFData the font data is returned and the container may be null. Otherwise the face
// is read into the container and the result is nullopt, on success too.
std::optional<Bytes> PureFontController::_getInfoFromEOT(const FontSource &file,
                                                        PureContainer *container,
                                                        bool onlyGetTTFData) const
{
    if (container)
        container->setPredefinedFormat(kFormatEOT);
    WebFonts::EotHeader header;
    if (!WebFonts::readEotHeader(file, header))
        return std::nullopt;
    // Compressed or XOR-ed data has to be decoded in memory first; plain data can be read from the
    // file where it lies.
    if (header.isCompressed() || header.isXorObfuscated()) {
        Bytes data = WebFonts::eotFontData(file, header);
        // The length is passed on as 32 bits, so data beyond that is refused rather than cut
        // short.
        if (data.empty() || data.size() > UINT32_MAX)
            return std::nullopt;
        if (onlyGetTTFData)
            return data;
        if (container)
            _getDataForkInfoFromData(data.data(), uint32_t(data.size()), *container);
        return std::nullopt;
    }
    if (onlyGetTTFData) {
        Bytes data;
        if (!file.readBytes(header.fontDataOffset, header.fontDataSize, data))
            return std::nullopt;
        return data;
    }
    if (container)
        _getDataForkInfoFromFile(file, uint32_t(header.fontDataOffset), *container, true);
    return std::nullopt;
}

std::optional<Bytes> PureFontController::fontDataFromMacTrueTypeOrDfont(
    const std::string &path, const std::string &psName) const
{
    const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(path, false);
    if (fork) {
        PureContainer scratch(path);
        // The resources are read one by one into a scratch container until the current font bears
        // the name asked for; that resource is returned whole.
        for (const auto &sfnt : fork->sfntDataSet()) {
            _getDataForkInfoFromData(sfnt.data(), uint32_t(sfnt.size()), scratch);
            if (currentFontHasPsName(scratch, psName))
                return sfnt;
        }
    }
    std::fprintf(stderr, "Could not find font data for psName: %s\n", psName.c_str());
    return std::nullopt;
}

std::optional<Bytes> PureFontController::fontDataFromTrueTypeCollection(
    const std::string &path, const std::string &psName) const
{
    FontFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    // The faces go into a scratch container, needed just to learn their PostScript names.
    PureContainer scratch(path);
    return _getInfoFromTTCF(file, scratch, &psName);
}

std::optional<Bytes> PureFontController::fontDataFromWOFF(const std::string &path) const
{
    FontFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return _fontDataFromWOFF(file);
}

std::optional<Bytes> PureFontController::fontDataFromEOT(const std::string &path) const
{
    FontFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return _getInfoFromEOT(file, nullptr, true);
}

// Chooses by the first four bytes, except for Type 1, SVG and EOT, which go by extension. What
// matches nothing is tried as a resource-fork file, so that step has to come last.
std::optional<Bytes> PureFontController::sfntFontData(const std::string &path,
                                                      const std::string &psName) const
{
    const std::string extension = lowerCaseExtension(path);
    if (isType1Extension(extension) || extension == "svg")
        return std::nullopt;
    uint32_t scaler = 0;
    {
        FontFile file(path);
        if (!file.isOpen())
            return std::nullopt;
        uint8_t head[4];
        // A file shorter than four bytes, such as a suitcase with an empty data fork, leaves the
        // scaler at 0 and so can reach the resource-fork step.
        if (file.readAt(0, head, sizeof head))
            scaler = ByteReader(head, sizeof head).u32(0);
        // The container made here lives until the call has returned, long enough for the reference
        // passed.
        if (scaler == fourCC("ttcf"))
            return _getInfoFromTTCF(file, *PureContainer::pureContainerWithPath(path), &psName);
        // An EOT file begins with its size, not a signature, so the extension has to tell it.
        if (extension == "eot")
            return _getInfoFromEOT(file, nullptr, true);
        if (scaler == fourCC("wOFF"))
            return _fontDataFromWOFF(file);
        // The signatures of a plain font: TrueType outlines, CFF outlines and Apple's TrueType.
        // The file already is the sfnt wanted and is returned whole if it is within the size
        // limit.
        if (scaler == 0x00010000 || scaler == fourCC("OTTO") || scaler == fourCC("true")) {
            Bytes data;
            if (file.size() > formatbytes::kMaxFontDataSize
                || !file.readBytes(0, file.size(), data))
                return std::nullopt;
            return data;
        }
    }
    return fontDataFromMacTrueTypeOrDfont(path, psName);
}
