#pragma once

#include <QByteArray>
#include <QString>

class PureFont;

// The bit field of the characters a face draws (bit c in byte c >> 3 at position c & 7),
// cut after the highest one; empty when the face cannot be read or maps no character.
namespace FaceCharacters {

QByteArray validCharactersField(const PureFont &font);
QByteArray validCharactersFieldForFile(const QString &path, const QString &psName);

// Whether every bit of the needed field is set in the face's field; a needed field longer
// than the face's never fits. Compared in 64-bit words.
bool fieldContainsField(const QByteArray &face, const QByteArray &needed);

} // namespace FaceCharacters
