#include "tpxfontinfo.h"

namespace TPX {

std::string TPXFontInfo::getTechnology() const
{
    switch (font.type) {
    case TpxProtocol::Font::T1: return "PostScript";
    case TpxProtocol::Font::TT: return "TrueType";
    case TpxProtocol::Font::OT_T1: return "OpenType PostScript";
    case TpxProtocol::Font::OT_TT: return "OpenType TrueType";
    default: return "Unknown";
    }
}

std::string TPXFontInfo::getTypeString() const
{
    switch (font.type) {
    case TpxProtocol::Font::T1: return "T1";
    case TpxProtocol::Font::TT: return "TT";
    case TpxProtocol::Font::OT_T1: return "OT_T1";
    case TpxProtocol::Font::OT_TT: return "OT_TT";
    default: return {};
    }
}

int TPXFontInfo::typeStringToEnum(const std::string &text)
{
    if (text == "OT_TT")
        return TpxProtocol::Font::OT_TT;
    if (text == "OT_T1")
        return TpxProtocol::Font::OT_T1;
    if (text == "TT")
        return TpxProtocol::Font::TT;
    if (text == "T1")
        return TpxProtocol::Font::T1;
    return TpxProtocol::Font::All;
}

bool TPXFontInfo::SDescendingInfoSort(const std::shared_ptr<TPXFontInfo> &a,
                                      const std::shared_ptr<TPXFontInfo> &b)
{
    return a->font.familyName < b->font.familyName;
}

} // namespace TPX
