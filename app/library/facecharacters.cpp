/*
 * Turns a face into the input of the glyph analysis, fetches the resulting character bit field and
 * tests whether one such field covers another. The overload that takes a parse record runs the
 * analysis and hands its result to the one that copies the field out.
 */
#include "library/facecharacters.h"

#include "library/font.h"
#include "library/fontcontainer.h"

#include "fontfile/fontfilefunctions.h"

#include <cstring>

namespace FaceCharacters {

GlyphAnalysisFace analysisFace(const Font &font)
{
    GlyphAnalysisFace face;
    const FontContainerPtr owner = font.container();
    // The container's format wins over the font's own; a font without a container uses its own
    // format and its own path for both paths.
    face.formatType = owner ? owner->formatType() : font.formatType();
    face.path = font.path().toStdString();
    face.psName = font.psName().toStdString();
    face.containerPath = owner ? owner->path().toStdString() : face.path;
    return face;
}

QByteArray validCharactersField(const FontFileInfoWrapper *analysis)
{
    if (!analysis || analysis->validCharactersFieldSize() == 0 || !analysis->validCharactersField())
        return {};
    // A deep copy, because the caller below destroys the analysis as soon as this returns.
    return QByteArray(reinterpret_cast<const char *>(analysis->validCharactersField()),
                      qsizetype(analysis->validCharactersFieldSize()));
}

QByteArray validCharactersField(const Font &font, const PureFont &pure)
{
    GlyphAnalysisFace face = analysisFace(font);
    face.charactersOnly = true;
    const std::unique_ptr<FontFileInfoWrapper> analysis =
        FontFileFunctions::sharedFunctions().infoWrapperForFont(face, false, true, &pure);
    return validCharactersField(analysis.get());
}

bool fieldContainsField(const QByteArray &face, const QByteArray &needed)
{
    if (needed.size() > face.size())
        return false;
    const char *a = face.constData();
    const char *b = needed.constData();
    // Eleven needed bytes make one 8-byte word, and the loop after it checks bytes 8 to 10. An
    // empty needed field passes both loops and fits any face.
    const qsizetype words = needed.size() / 8;
    for (qsizetype i = 0; i < words; ++i) {
        quint64 have, want;
        std::memcpy(&have, a + i * 8, 8);
        std::memcpy(&want, b + i * 8, 8);
        // Keeps the bits that are wanted but missing: want 0110 and have 0100 leave 0010, so the
        // face does not fit.
        if (want & ~have)
            return false;
    }
    for (qsizetype i = words * 8; i < needed.size(); ++i)
        if (uchar(b[i]) & ~uchar(a[i]))
            return false;
    return true;
}

} // namespace FaceCharacters
