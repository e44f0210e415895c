/*
 * Maps format codes to display names and to the switches of an import filter. Reading and setting
 * a switch both go through flagForFormat(), so the pairing of code and member stands in one place.
 */
#include "fontfile/fontformatfilter.h"

std::string formatDisplayName(int32_t format)
{
    switch (format) {
    case kFormatTrueTypeMac: return "TrueType (Mac)";
    case kFormatPostScriptMac: return "Mac PostScript (Type1)";
    case kFormatOpenTypeCFF: return "OpenType (PostScript Flavored)";
    case kFormatOpenTypeTT: return "OpenType (TrueType Flavored)";
    case kFormatTrueTypePC: return "TrueType (PC)";
    case kFormatDataForkSuitcase: return "Data-Fork Suitcase (TrueType)";
    case kFormatTrueTypeAAT: return "Apple Advanced Typography (TrueType)";
    case kFormatTrueTypeCollection: return "TrueType Collection";
    case kFormatPostScriptWin: return "Windows PostScript (Type1)";
    case kFormatWOFF: return "WOFF (Web Open Font Format)";
    case kFormatEOT: return "EOT (Embedded OpenType)";
    case kFormatSVG: return "SVG (Scalable Vector Graphics)";
    default: return "Unknown";
    }
}

// The pointer leads into this object, so it must not outlive the filter. A new format code needs a
// case here as well as a name above; without it the setter would silently drop the choice.
bool *FontFormatFilter::flagForFormat(int32_t format)
{
    switch (format) {
    case kFormatTrueTypeMac: return &_trueType_Mac;
    case kFormatPostScriptMac: return &_postScript_Mac;
    case kFormatOpenTypeCFF: return &_openType_CFF;
    case kFormatOpenTypeTT: return &_openType_TT;
    case kFormatTrueTypePC: return &_trueType_PC;
    case kFormatDataForkSuitcase: return &_trueType_Dfont;
    case kFormatTrueTypeAAT: return &_trueType_AAT;
    case kFormatTrueTypeCollection: return &_trueType_Collection;
    case kFormatPostScriptWin: return &_postScript_Win;
    case kFormatWOFF: return &_woff;
    case kFormatEOT: return &_eot;
    case kFormatSVG: return &_svg;
    default: return nullptr;
    }
}

bool FontFormatFilter::filterOutFormat(int32_t format) const
{
    // The cast lets this const method share the lookup; the flag is only read through it.
    const bool *flag = const_cast<FontFormatFilter *>(this)->flagForFormat(format);
    // A null flag means an unknown code, which is reported as not filtered, so such a format is
    // let through.
    return flag && *flag;
}

void FontFormatFilter::setFormat(int32_t format, bool toBeIgnored)
{
    if (bool *flag = flagForFormat(format))
        *flag = toBeIgnored;
}
