// The glyph analysis driver: gathers a face's tables, runs the glyph and character readers
// in their order, and hands back the result.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/kepttable.h"

#include "fontfile/fontformatfilter.h"
#include "fontfile/formatbytes.h"
#include "fontfile/glyphreaders.h"
#include "fontfile/purefont.h"
#include "fontfile/purefontcontroller.h"
#include "fontfile/resourcefork.h"
#include "fontfile/type1.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

using fontfile::ByteReader;
using fontfile::ByteSpan;
using fontfile::fourCC;

namespace {

struct GlyphNameEntry
{
    const char *name;
    // Sixteen bits hold only characters of the BMP; higher ones are reached through the "u" plus
    // hex digits form in characterForGlyphName.
    uint16_t unicode;
};

// Ordered by byte-wise name comparison.
constexpr GlyphNameEntry kGlyphNameToUnicode[] = {
#include "fontfile/glyphlist.inc"
};

constexpr uint32_t kDefaultUnitsPerEm = 1000;
// Replaces a count of 0, with which the 'cmap' format 12 reader would refuse every group, since it
// skips start glyphs at or above the count.
constexpr uint32_t kGlyphCountWhenUnknown = 256;

// Everything one analysis reads; empty readers stand for absent tables.
struct AnalysisInput
{
    // These are views, not copies: the font bytes or the parse record behind them must outlive the
    // analysis.
    ByteReader cmap, loca, bloc, cff, head, maxp, hhea, gpos, kern;
    ByteReader colourStrikes, sbix, colr;
    // Read only when the outlines draw nothing: beside outlines they are a few MB of CJK
    // faces that the analysis does not need.
    std::function<ByteReader()> bitmapStrikes;
    // The record's CFF table, read in parts (then `cff` is empty).
    const fontfile::KeptTable *cffTable = nullptr;
    std::optional<int16_t> recordLocaFormat; // set when the tables come from a parse record
    bool isType1 = false;
    ByteSpan binaryPost, asciiPost;
};

bool isType1Format(int32_t formatType)
{
    return formatType == kFormatPostScriptMac || formatType == kFormatPostScriptWin;
}

// The tables that say which glyphs draw, as the analysis takes them whichever road it comes
// by (a parse record or the face's file): `table` answers the bytes of a tag, empty when the
// face has none.
template <typename Lookup>
void selectGlyphTables(const Lookup &table, AnalysisInput &input)
{
    input.cmap = table(fourCC("cmap"));
    input.loca = table(fourCC("loca"));
    input.cff = table(fourCC("CFF "));
    input.bloc = table(fourCC("bloc"));
    // The lookup is copied into the closure because analyse calls it after this function has
    // returned. Whatever the lookup itself refers to must still exist then.
    input.bitmapStrikes = [table] { return table(fourCC("EBLC")); };
    input.colourStrikes = table(fourCC("CBLC"));
    const ByteReader sbix = table(fourCC("sbix"));
    // The length is cut to the table's size first, because sub() refuses a range whole when it
    // does not fit: a table shorter than the limit would otherwise read as absent.
    input.sbix = sbix.sub(0, std::min<uint64_t>(sbix.size(), GlyphReaders::kSbixBytesRead));
    input.colr = table(fourCC("COLR"));
}

} // namespace

// Searches the table directory in order and takes the first record with the tag. A table whose
// stored range leaves the font comes back empty, just like one that is not listed.
ByteReader sfntTable(ByteReader font, uint32_t tag)
{
    const uint16_t count = font.u16(4);
    for (uint32_t i = 0; i < count; ++i) {
        // Sixteen-byte records follow a twelve-byte header, so record 2 starts at 44; its offset
        // is at 52 and its length at 56.
        const uint64_t record = 12 + 16ull * i;
        if (!font.has(record, 16))
            break;
        if (font.u32(record) == tag)
            return font.sub(font.u32(record + 8), font.u32(record + 12));
    }
    return {};
}

const FontFileFunctions &FontFileFunctions::sharedFunctions()
{
    // Made once, thread-safely; the glyph-name table is constant data.
    static const FontFileFunctions shared;
    return shared;
}

std::optional<uint16_t> FontFileFunctions::unicodeForGlyphName(std::string_view name) const
{
    const auto compare = [](const GlyphNameEntry &entry, std::string_view key) {
        return std::string_view(entry.name) < key;
    };
    const auto it = std::lower_bound(std::begin(kGlyphNameToUnicode),
                                     std::end(kGlyphNameToUnicode), name, compare);
    // The search gives the first entry not below the name, so for an unlisted name it points at a
    // neighbour or the end; only an exact match counts.
    if (it == std::end(kGlyphNameToUnicode) || std::string_view(it->name) != name)
        return std::nullopt;
    return it->unicode;
}

// The name table wins; only names it lacks are read as hex digits, "uni" with exactly four or "u"
// with four to six. So "u1F600" gives 0x1F600, while "uni00e9" is refused for its lower-case
// digit.
std::optional<uint32_t> FontFileFunctions::characterForGlyphName(std::string_view name) const
{
    if (const auto unicode = unicodeForGlyphName(name))
        return *unicode;
    const auto hexValue = [](std::string_view digits) -> std::optional<uint32_t> {
        // Callers pass at most six digits, so the value stays within 24 bits and cannot overflow.
        uint32_t value = 0;
        for (const char c : digits) {
            if (c >= '0' && c <= '9')
                value = value * 16 + uint32_t(c - '0');
            else if (c >= 'A' && c <= 'F')
                value = value * 16 + uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    };
    std::optional<uint32_t> value;
    if (name.size() == 7 && name.substr(0, 3) == "uni")
        value = hexValue(name.substr(3));
    else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
        value = hexValue(name.substr(1));
    // Surrogates and values past the last code point are no characters: "uniD800" and "u110000"
    // both parse but are refused.
    if (!value || (*value >= 0xD800 && *value <= 0xDFFF) || *value > 0x10FFFF)
        return std::nullopt;
    return value;
}

namespace {

// The common end of every road: marks the drawn glyphs, adds the characters, then wraps the
// result, with kerning only when the map is wanted too. The order of the readers matters, since
// they share the glyph count and the drawn flag in `info`.
std::unique_ptr<FontFileInfoWrapper> analyse(const FontFileFunctions &functions,
                                             const GlyphAnalysisFace &face,
                                             bool withMapAndKerning, const AnalysisInput &input,
                                             uint32_t numberOfGlyphs, uint32_t unitsPerEm)
{
    CharactersAndGlyphsInfo info(withMapAndKerning);
    info.numberOfGlyphs = numberOfGlyphs == 0 ? kGlyphCountWhenUnknown : numberOfGlyphs;

    FontFileFunctions::Type1GlyphIds type1GlyphIds;
    if (input.isType1) {
        // The glyph ids are collected only when kerning follows, where the AFM reader needs them.
        functions.GetValidGlyphsFromPOSTIntoCharactersAndGlyphsInfo(
            info, input.binaryPost, input.asciiPost, withMapAndKerning ? &type1GlyphIds : nullptr);
    } else {
        if (input.cffTable)
            GlyphReaders::GetValidGlyphsFromCFF(*input.cffTable, info);
        else
            GlyphReaders::GetValidGlyphsFromCFF(input.cff, info);
        // Must run before the 'bloc' reader, which overwrites the glyph count: this one compares
        // the size of 'loca' with that count to tell short offsets from long ones.
        GlyphReaders::GetValidGlyphsFrom_loca(input.loca, input.recordLocaFormat, input.head,
                                              info);
        GlyphReaders::GetValidGlyphsFrom_bloc(input.bloc, info);
        // Bitmap strikes beside outlines only serve small sizes; a face whose outlines draw
        // nothing (a bitmap font, often with empty 'glyf' and 'loca') is drawn by them.
        if (input.bloc.empty() && !info.hasDrawnGlyphs && input.bitmapStrikes)
            GlyphReaders::GetValidGlyphsFromBitmapStrike(input.bitmapStrikes(), info);
        GlyphReaders::GetValidGlyphsFromBitmapStrike(input.colourStrikes, info);
        GlyphReaders::GetValidGlyphsFrom_sbix(input.sbix, info);
        GlyphReaders::GetValidGlyphsFrom_COLR(input.colr, info);
    }
    // Runs after the glyph readers, so a format 12 subtable is limited by the count they leave,
    // which 'bloc' may have set to its last glyph plus one.
    GlyphReaders::GetValidCharactersFromCMAP(input.cmap, face.formatType, info);
    // A request for characters only is honoured just when no map is wanted; otherwise the glyph
    // fields stay.
    if (face.charactersOnly && !withMapAndKerning)
        info.dropGlyphFields();
    else
        info.collectGlyphVariants();

    if (!withMapAndKerning)
        return FontFileInfoWrapper::wrapperWithCharactersAndGlyphsInfo(std::move(info),
                                                                       std::nullopt, unitsPerEm);
    // With a map wanted, a face that has neither mapped characters nor variants gives null before
    // any kerning is read. Without one, the return above hands back a wrapper even when nothing
    // was found.
    if (info.charToGlyphMap->empty() && info.glyphVariants.empty())
        return nullptr;
    KerningCollector pairs;
    if (face.formatType == kFormatPostScriptMac) {
        GlyphReaders::PostScript_GetKerningPairs(face.psName, face.containerPath, pairs,
                                                 *info.charToGlyphMap);
    } else if (face.formatType == kFormatPostScriptWin) {
        // Off the Mac a Type 1 face's kerning lives in the AFM file beside it.
        GlyphReaders::AFM_GetKerningPairs(Type1::afmPathFromPath(face.path), type1GlyphIds,
                                          pairs);
    } else {
        GlyphReaders::GPOS_GetKerningPairs(input.gpos, pairs);
        GlyphReaders::KERN_GetKerningPairs(input.kern, pairs);
    }
    // `info` is moved from here, so the kerning readers that use its map have to come first.
    return FontFileInfoWrapper::wrapperWithCharactersAndGlyphsInfo(std::move(info),
                                                                   pairs.finish(), unitsPerEm);
}

ByteReader tableOf(const PureFont::TableData *data)
{
    // A missing table becomes an empty reader, which the readers take as absent; otherwise the
    // reader only borrows the record's bytes.
    return data ? ByteReader(data->data(), data->size()) : ByteReader();
}

} // namespace

std::unique_ptr<FontFileInfoWrapper> FontFileFunctions::infoWrapperForSfntData(
    ByteSpan sfnt, const GlyphAnalysisFace &face, bool withCharToGlyphMapAndKerning) const
{
    const ByteReader font(sfnt);
    AnalysisInput input;
    // Capturing `font` by reference holds because the deferred strike lookup runs inside analyse,
    // before this function returns.
    selectGlyphTables([&font](uint32_t tag) { return sfntTable(font, tag); }, input);
    input.head = sfntTable(font, fourCC("head"));
    input.maxp = sfntTable(font, fourCC("maxp"));
    input.hhea = sfntTable(font, fourCC("hhea"));
    input.gpos = sfntTable(font, fourCC("GPOS"));
    input.kern = sfntTable(font, fourCC("kern"));

    uint32_t numberOfGlyphs = 0;
    uint32_t unitsPerEm = kDefaultUnitsPerEm;
    if (input.maxp.size() >= 6)
        numberOfGlyphs = input.maxp.u16(4);
    // The field ends at byte 20. A stored 0 is ignored and the default of 1000 stays.
    if (input.head.size() >= 20 && input.head.u16(18) != 0)
        unitsPerEm = input.head.u16(18);
    // Comes after the units are settled, because the gap is handed over together with the em it is
    // measured in.
    if (input.hhea.size() >= 10 && face.setLineGap)
        face.setLineGap(input.hhea.i16(8), uint16_t(unitsPerEm));
    return analyse(*this, face, withCharToGlyphMapAndKerning, input, numberOfGlyphs, unitsPerEm);
}

std::unique_ptr<FontFileInfoWrapper> FontFileFunctions::infoWrapperForFont(
    const GlyphAnalysisFace &face, bool withCharToGlyphMapAndKerning) const
{
    return infoWrapperForFont(face, withCharToGlyphMapAndKerning, false, nullptr);
}

// Takes the tables from the parse record when `fromRawFile` is set, else from the font file. A
// Type 1 program is gathered first for both, and its two vectors stay local here because the
// analysis input only holds spans over them.
std::unique_ptr<FontFileInfoWrapper> FontFileFunctions::infoWrapperForFont(
    const GlyphAnalysisFace &face, bool withCharToGlyphMapAndKerning, bool fromRawFile,
    const PureFont *pureFont) const
{
    // The printer font of a Type 1 face: from the parse record, the outline file's resource
    // fork, or the program file (PFB, PFA or ".t1").
    std::vector<uint8_t> binaryPost, asciiPost;
    bool hasProgram = false;
    if (isType1Format(face.formatType)) {
        // Needs the binary part; a record without it falls through to the file even when
        // `fromRawFile` is set.
        if (fromRawFile && pureFont && pureFont->tableData_binaryPOST()) {
            binaryPost = *pureFont->tableData_binaryPOST();
            if (pureFont->tableData_asciiPOST())
                asciiPost = *pureFont->tableData_asciiPOST();
            hasProgram = true;
        } else if (face.formatType == kFormatPostScriptMac) {
            if (auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(face.path, false)) {
                binaryPost = fork->POSTBinaryData();
                asciiPost = fork->POSTASCIIData();
                // Either part of the fork is enough to count as a program.
                hasProgram = !binaryPost.empty() || !asciiPost.empty();
            }
        } else {
            std::vector<uint8_t> file;
            Type1::PfbSegments segments;
            if (formatbytes::readWholeFile(face.path, file, formatbytes::kMaxFontDataSize)
                && Type1::parseProgram(file, segments)) {
                binaryPost = std::move(segments.binary);
                asciiPost = std::move(segments.ascii);
                hasProgram = true;
            }
        }
    }

    if (fromRawFile) {
        // Without a record there is nothing to analyse, and the file is not tried instead.
        if (!pureFont)
            return nullptr;
        AnalysisInput input;
        // The CFF table is read in parts through its kept table, never whole.
        selectGlyphTables(
            [pureFont](uint32_t tag) {
                // Answering empty leaves `cff` empty as well, so a face without a kept CFF table
                // takes the in-memory reader, which returns at once on no bytes.
                return tag == fourCC("CFF ") ? ByteReader() : tableOf(pureFont->keptTableData(tag));
            },
            input);
        input.cffTable = pureFont->keptTable_CFF();
        // 'head' is not filled on this road, so the offset format comes from the record or, if
        // that has none, from the size of 'loca'.
        input.recordLocaFormat = pureFont->locaTableOffsetFormat();
        input.isType1 = isType1Format(face.formatType);
        input.binaryPost = binaryPost;
        input.asciiPost = asciiPost;
        if (face.setLineGap)
            face.setLineGap(pureFont->lineGap(), pureFont->unitsPerEm());
        return analyse(*this, face, withCharToGlyphMapAndKerning, input, pureFont->glyphCount(),
                       pureFont->unitsPerEm());
    }

    // Fetched for Type 1 faces too, since their 'cmap' can come from here.
    const auto sfnt = PureFontController::sharedController().sfntFontData(face.path, face.psName);
    if (!isType1Format(face.formatType)) {
        if (!sfnt)
            return nullptr;
        return infoWrapperForSfntData(*sfnt, face, withCharToGlyphMapAndKerning);
    }
    // A Type 1 face needs just one of the two: the program gives its glyphs, the sfnt data its
    // 'cmap'.
    if (!hasProgram && !sfnt)
        return nullptr;
    AnalysisInput input;
    if (sfnt)
        input.cmap = sfntTable(ByteReader(sfnt->data(), sfnt->size()), fourCC("cmap"));
    input.isType1 = true;
    input.binaryPost = binaryPost;
    input.asciiPost = asciiPost;
    // The count of 0 makes analyse start from 256 glyphs.
    return analyse(*this, face, withCharToGlyphMapAndKerning, input, 0, kDefaultUnitsPerEm);
}
