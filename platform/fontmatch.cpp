#include "platform/fontmatch.h"

#include <fontconfig/fontconfig.h>

namespace FontMatch {

MatchedFace bestMatch(const QString &pattern)
{
    MatchedFace result;
    FcPattern *wanted = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.toUtf8().constData()));
    if (!wanted)
        return result;
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult outcome = FcResultNoMatch;
    FcPattern *found = FcFontMatch(nullptr, wanted, &outcome);
    if (found) {
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
            result.path = QString::fromUtf8(reinterpret_cast<const char *>(file));
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
                result.faceIndex = index & 0xffff; // the high bits name a named instance
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(wanted);
    return result;
}

} // namespace FontMatch
