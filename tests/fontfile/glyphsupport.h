#pragma once

#include "fontfile/fontfilefunctions.h"
#include "fontfile/purefontcontroller.h"

#include <memory>
#include <string>

// The analysis of the first face of a file, the way the information views ask for it.
inline std::unique_ptr<FontFileInfoWrapper> analyseFile(const std::string &path,
                                                        bool withMapAndKerning = true,
                                                        const std::string &containerPath = {})
{
    auto container = PureFontController::sharedController().pureContainerForPath(
        containerPath.empty() ? path : containerPath);
    GlyphAnalysisFace face;
    face.path = path;
    face.containerPath = containerPath.empty() ? path : containerPath;
    if (container && !container->pureFonts().empty()) {
        face.formatType = container->format();
        face.psName = container->pureFonts().front()->psName();
    } else if (fontfile::lowerCaseExtension(path) == "pfb") {
        face.formatType = kFormatPostScriptWin; // read without its metrics file
    }
    return FontFileFunctions::sharedFunctions().infoWrapperForFont(face, withMapAndKerning);
}
