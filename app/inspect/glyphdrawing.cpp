#include "inspect/glyphdrawing.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

double GlyphDrawing::clampedSize(double size)
{
    // `std::clamp` would let a NaN through, so it is caught first. Infinity also becomes 1, not
    // the largest size.
    if (!std::isfinite(size))
        return 1;
    return std::clamp(size, 1.0, kLargestSize);
}

QPainterPath GlyphDrawing::glyphPath(const TextEngine::Face &face, uint32_t glyph,
                                     double pixelSize)
{
    const QRawFont raw = face.rawFont(clampedSize(pixelSize));
    if (!raw.isValid() || glyph > 0xFFFF)
        return {};
    return raw.pathForGlyph(glyph);
}

double GlyphDrawing::fontSizeForHeight(const TextEngine::Face &face, double height,
                                       double factor)
{
    const double line = face.metrics(1.0).lineHeight();
    if (line <= 0)
        return clampedSize(height);
    return clampedSize(std::floor(height * factor / line));
}

double GlyphDrawing::xHeight(const TextEngine::Face &face, double pixelSize)
{
    // Turns font units into pixels, which relies on `hbFont()` being scaled to the units per em:
    // 500 of 1000 units at 20 pixels is 10.
    const double scale = pixelSize / face.unitsPerEm();
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(face.hbFont(), HB_OT_METRICS_TAG_X_HEIGHT, &value)
        && value > 0)
        return value * scale;
    hb_glyph_extents_t extents{};
    const uint32_t x = face.glyphForCharacter(U'x');
    // Glyph 0 means the face has no "x".
    if (x && hb_font_get_glyph_extents(face.hbFont(), x, &extents) && extents.y_bearing > 0)
        return extents.y_bearing * scale;
    return face.metrics(pixelSize).xHeight;
}

TextEngine::FacePtr GlyphDrawing::substituteFaceFor(char32_t character)
{
    // One face per file and index; fontconfig is asked once per character.
    static std::mutex lock;
    static QHash<QString, TextEngine::FacePtr> faces;
    static QHash<char32_t, QString> fileForCharacter;
    std::lock_guard guard(lock);
    auto known = fileForCharacter.constFind(character);
    // An empty entry records that no font was found, so a failed search is not repeated.
    if (known == fileForCharacter.constEnd()) {
        QString file;
        FcPattern *pattern = FcPatternCreate();
        FcCharSet *charset = FcCharSetCreate();
        FcCharSetAddChar(charset, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
            // The sorted list runs from best to worst match but may hold fonts without the
            // character, so each is checked. The path belongs to the set and must be copied before
            // the set is destroyed.
            for (int i = 0; i < set->nfont && file.isEmpty(); ++i) {
                FcCharSet *has = nullptr;
                FcChar8 *path = nullptr;
                int index = 0;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch
                    && FcCharSetHasChar(has, character)
                    && FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch) {
                    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                    // Path and index share one key, so the faces of a collection file stay apart.
                    file = QString::fromUtf8(reinterpret_cast<const char *>(path))
                           + QLatin1Char('\n') + QString::number(index);
                }
            }
            FcFontSetDestroy(set);
        }
        FcCharSetDestroy(charset);
        FcPatternDestroy(pattern);
        known = fileForCharacter.insert(character, file);
    }
    if (known->isEmpty())
        return nullptr;
    auto face = faces.constFind(*known);
    if (face == faces.constEnd())
        face = faces.insert(*known, TextEngine::Face::fromFile(known->section(QLatin1Char('\n'), 0, 0),
                                                               known->section(QLatin1Char('\n'), 1).toInt()));
    return *face;
}
