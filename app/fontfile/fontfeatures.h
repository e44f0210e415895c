#pragma once

#include <cstdint>

#include "fontfile/bytereader.h"

class PureFont;

// `FontFeatureMask`: one bit per typographic feature, shared by the OpenType and the AAT
// mask of a face.
namespace FontFeatureMask {
enum : uint32_t {
    StandardLigatures = 1u << 0,
    DiscretionaryLigatures = 1u << 1,
    ContextualLigatures = 1u << 2,
    HistoricalForms = 1u << 3,
    CapitalsToSmallCapitals = 1u << 4,
    SmallCapitals = 1u << 5,
    TabularFigures = 1u << 6,
    ProportionalFigures = 1u << 7,
    Superscript = 1u << 8,
    Subscript = 1u << 9,
    Ordinals = 1u << 10,
    ScientificInferiors = 1u << 11,
    Fractions = 1u << 12,
    SlashedZero = 1u << 13,
    OldStyleFigures = 1u << 14,
    LiningFigures = 1u << 15,
    CaseSensitiveForms = 1u << 16,
    CapitalSpacing = 1u << 17,
    ContextualAlternates = 1u << 18,
    Swash = 1u << 19,
    ContextualSwash = 1u << 20,
    AnyAATFeature = 1u << 31,
};
}

namespace fontfile {

// The mask bit of an OpenType feature tag, 0 for tags without one.
uint32_t featureMaskForOpenTypeTag(uint32_t tag);
// The mask bit of an AAT feature type and selector, 0 for pairs without one.
uint32_t featureMaskForAATSetting(uint16_t featureType, uint16_t selector);

// Reads the FeatureList of a 'GSUB' or 'GPOS' table into the face's OpenType mask.
void ExtractFeaturesFormGSUBGPOS(ByteReader table, PureFont &font);
// The same from the FeatureList alone (its count and records, up to the table's end).
void ExtractFeatureList(ByteReader list, PureFont &font);
constexpr uint32_t kLayoutHeaderSize = 8;
// Reads the feature names of a 'feat' table into the face's AAT mask.
void ExtractFeaturesFormAAT(ByteReader table, PureFont &font);

} // namespace fontfile
