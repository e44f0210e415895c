#pragma once

#include <cstdint>
#include <string>

// Format codes of font files (`FontFormatType`).
enum FontFormatType : int32_t {
    kFormatUnknown = 0,
    kFormatTrueTypeMac = 1,
    kFormatPostScriptMac = 2,
    kFormatOpenTypeCFF = 3,
    kFormatOpenTypeTT = 4,
    kFormatTrueTypePC = 5,
    kFormatDataForkSuitcase = 6,
    kFormatTrueTypeAAT = 7,
    kFormatTrueTypeCollection = 8,
    kFormatPostScriptWin = 9,
    kFormatWOFF = 10,
    kFormatEOT = 11,
    kFormatSVG = 12,
};
constexpr int32_t kLastFormatCode = kFormatSVG;

// The English display name of a format code ("Unknown" for codes outside 1 to 12). The
// application localizes codes 3, 4 and the unknown case itself.
std::string formatDisplayName(int32_t format);

// The formats an import is to skip. A new filter lets every format through.
class FontFormatFilter
{
public:
    FontFormatFilter() = default;
    static FontFormatFilter emptyFormatFilter() { return {}; }

    // False for any code outside 1 to 12.
    bool filterOutFormat(int32_t format) const;
    // A code outside 1 to 12 changes nothing.
    void setFormat(int32_t format, bool toBeIgnored);

private:
    bool *flagForFormat(int32_t format);

    bool _trueType_Mac = false;
    bool _postScript_Mac = false;
    bool _postScript_Win = false;
    bool _openType_CFF = false;
    bool _openType_TT = false;
    bool _trueType_PC = false;
    bool _trueType_Dfont = false;
    bool _trueType_AAT = false;
    bool _trueType_Collection = false;
    bool _woff = false;
    bool _eot = false;
    bool _svg = false;
};
