#pragma once

#include "platform/fontmanager.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reading font files with FreeType for the font manager: whether a file loads, its faces and
// their names, and single faces cut out of collections.
namespace FontFaces {

// Empty when every face of the file opens; else why it does not.
QString checkFileLoads(const QString &path);
QString checkDataLoads(const QByteArray &data);
// Empty when FreeType recognises the file as a font and can count its faces; the faces
// themselves are not opened (fontconfig's listing judges them after linking).
QString checkFileRecognised(const QString &path);
// The number of faces in the file, read without opening them; 0 when it is no font.
int faceCount(const QString &path);

QList<FontFaceInfo> facesInFile(const QString &path);
// The exact PostScript name first, then the name without "-" and " ", then the full name.
std::optional<FontFaceInfo> matchingFace(const QList<FontFaceInfo> &faces, const QString &psName,
                                         const QString &fullName);

// The face at `index` of a TrueType or OpenType collection as a font file of its own; empty
// when the collection is damaged or has no such face.
QByteArray faceFromCollection(const QByteArray &collection, int index);

// Single sfnt fonts joined into one collection, each table copied; empty when one of them
// is damaged.
QByteArray collectionFromFaces(const QList<QByteArray> &faces);

} // namespace FontFaces
