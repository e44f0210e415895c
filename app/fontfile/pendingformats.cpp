// Readers of the formats beside plain sfnt files: PostScript Type 1 (PFB and Mac outline
// files), resource-fork suitcases, collections, WOFF, EOT and SVG fonts. Until each has its
// reader it yields no face, so the reader entry answers null for such files.
#include "fontfile/purefontcontroller.h"

using namespace fontfile;

bool PureFontController::_parsePfb(const std::string &, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatPostScriptWin);
    return false;
}

bool PureFontController::_parseSvg(const std::string &, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatSVG);
    return false;
}

bool PureFontController::_getResorceForkInfoFromPath(const std::string &, PureContainer &) const
{
    return true;
}

std::optional<Bytes> PureFontController::_getInfoFromTTCF(const FontSource &, PureContainer &,
                                                         const std::string *) const
{
    return std::nullopt;
}

void PureFontController::_getInfoFromWOFF(const FontSource &, PureContainer &container) const
{
    container.setPredefinedFormat(kFormatWOFF);
}

std::optional<Bytes> PureFontController::_getInfoFromEOT(const FontSource &,
                                                        PureContainer *container, bool) const
{
    if (container)
        container->setPredefinedFormat(kFormatEOT);
    return std::nullopt;
}
