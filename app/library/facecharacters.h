#pragma once

#include <QByteArray>
#include <QString>

class Font;
class FontFileInfoWrapper;
class PureFont;
struct GlyphAnalysisFace;

// The characters a face really draws, as the glyph analysis finds them: a bit field (bit c in
// byte c >> 3 at position c & 7) cut after the highest one; empty when the face cannot be
// read or draws no character.
namespace FaceCharacters {

// What the glyph analysis needs of a library face (a Mac PostScript face: its outline file
// and its suitcase).
GlyphAnalysisFace analysisFace(const Font &font);
QByteArray validCharactersField(const FontFileInfoWrapper *analysis);
// The face analysed from its parse record, as the language decision does.
QByteArray validCharactersField(const Font &font, const PureFont &pure);

// Whether every bit of the needed field is set in the face's field; a needed field longer
// than the face's never fits. Compared in 64-bit words.
bool fieldContainsField(const QByteArray &face, const QByteArray &needed);

} // namespace FaceCharacters
