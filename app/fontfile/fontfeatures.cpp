/*
 * Walks the tables in which a face lists its typographic features and hands each raw OpenType tag,
 * or AAT feature type and selector, to the PureFont. Two separate functions map such tags and
 * pairs to the shared mask bits; they hold no state and answer 0 for anything they do not know. A
 * list cut short keeps the features read before the cut, because the walk stops at the first
 * record that does not fit.
 */
#include "fontfile/fontfeatures.h"

#include "fontfile/purefont.h"

namespace fontfile {

uint32_t featureMaskForOpenTypeTag(uint32_t tag)
{
    using namespace FontFeatureMask;
    // Tags match as whole 32-bit numbers, so case counts: 'liga' is 0x6C696761, while 'LIGA' falls
    // to the default and gives 0.
    switch (tag) {
    case fourCC("liga"): return StandardLigatures;
    case fourCC("dlig"): return DiscretionaryLigatures;
    case fourCC("clig"): return ContextualLigatures;
    case fourCC("hist"): return HistoricalForms;
    case fourCC("c2sc"): return CapitalsToSmallCapitals;
    case fourCC("smcp"): return SmallCapitals;
    case fourCC("tnum"): return TabularFigures;
    case fourCC("pnum"): return ProportionalFigures;
    case fourCC("sups"): return Superscript;
    case fourCC("subs"): return Subscript;
    case fourCC("ordn"): return Ordinals;
    case fourCC("sinf"): return ScientificInferiors;
    case fourCC("frac"): return Fractions;
    case fourCC("zero"): return SlashedZero;
    case fourCC("onum"): return OldStyleFigures;
    case fourCC("lnum"): return LiningFigures;
    case fourCC("case"): return CaseSensitiveForms;
    case fourCC("cpsp"): return CapitalSpacing;
    case fourCC("calt"): return ContextualAlternates;
    case fourCC("swsh"): return Swash;
    case fourCC("cswh"): return ContextualSwash;
    default: return 0;
    }
}

uint32_t featureMaskForAATSetting(uint16_t featureType, uint16_t selector)
{
    using namespace FontFeatureMask;
    // Numbers of the published AAT feature registry.
    enum : uint16_t {
        kLigatures = 1, kNumberSpacing = 6, kVerticalPosition = 10, kFractions = 11,
        kTypographicExtras = 14, kCaseSensitiveLayout = 33, kContextualAlternates = 36,
    };
    // The inner switches have no default: an unlisted selector leaves by the break and reaches the
    // shared return 0. Ligature selector 3, say, gives no bit.
    switch (featureType) {
    case kLigatures:
        switch (selector) {
        case 2: return StandardLigatures;
        case 4: return DiscretionaryLigatures;
        case 18: return ContextualLigatures;
        case 20: return HistoricalForms;
        }
        break;
    case kNumberSpacing:
        if (selector == 0)
            return TabularFigures;
        if (selector == 1)
            return ProportionalFigures;
        break;
    case kVerticalPosition:
        switch (selector) {
        case 1: return Superscript;
        case 2: return Subscript;
        case 3: return Ordinals;
        }
        break;
    case kFractions:
        if (selector == 2)
            return Fractions;
        break;
    case kTypographicExtras:
        if (selector == 4)
            return SlashedZero;
        break;
    case kCaseSensitiveLayout:
        if (selector == 0)
            return CaseSensitiveForms;
        if (selector == 2)
            return CapitalSpacing;
        break;
    case kContextualAlternates:
        switch (selector) {
        case 0: return ContextualAlternates;
        case 2: return Swash;
        case 4: return ContextualSwash;
        }
        break;
    }
    return 0;
}

void ExtractFeaturesFormGSUBGPOS(ByteReader table, PureFont &font)
{
    if (table.size() < kLayoutHeaderSize)
        return;
    const uint32_t listOffset = table.u16(6);
    // An offset of 0 would make the table's own header pass for the list.
    if (listOffset == 0 || !table.has(listOffset, 2))
        return;
    ExtractFeatureList(table.sub(listOffset, table.size() - listOffset), font);
}

void ExtractFeatureList(ByteReader list, PureFont &font)
{
    constexpr size_t kFeatureRecordSize = 6;
    const uint16_t featureCount = list.u16(0);
    for (uint32_t i = 0; i < featureCount; ++i) {
        // Records follow the two-byte count, so record 3 starts at 2 + 6 * 3 = 20. Only its four
        // tag bytes are used; the offset after them is not followed.
        const uint64_t record = 2 + kFeatureRecordSize * i;
        if (!list.has(record, kFeatureRecordSize))
            break;
        font.setHasOpentypeFeature(list.u32(record));
    }
}

void ExtractFeaturesFormAAT(ByteReader table, PureFont &font)
{
    constexpr size_t kFirstRecord = 12;
    constexpr size_t kRecordSize = 12;
    constexpr size_t kSettingSize = 4;
    // Enough for the count at byte 4; a table of 6 to 11 bytes passes here but yields nothing,
    // since no record fits at byte 12.
    if (table.size() < 6)
        return;
    const uint16_t count = table.u16(4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = kFirstRecord + uint64_t(kRecordSize) * i;
        if (!table.has(record, kRecordSize))
            return;
        const uint16_t featureType = table.u16(record);
        const uint16_t settings = table.u16(record + 2);
        // Counts from the start of the table, not from the record.
        const uint64_t settingTable = table.u32(record + 4);
        for (uint32_t j = 0; j < settings; ++j) {
            const uint64_t setting = settingTable + uint64_t(kSettingSize) * j;
            // Two bytes suffice, as only the selector is read from the four-byte setting.
            if (!table.has(setting, 2))
                return; // a setting table beyond the end ends the whole table
            font.setHasFeature(featureType, table.u16(setting));
        }
    }
}

} // namespace fontfile
