#pragma once

#include <QString>
#include <QStringList>

// The reasons the font reader gives for a broken face, as the library keeps them: the number
// stands in the broken flag's column, so a broken row says why without its file being read.

// The reason of a stored broken flag: 0 not broken, the reader's reasons as they are, and
// 1 (unknown) for a flag written before reasons were kept or a number not known here.
quint8 brokenReasonFromStored(qint64 stored);
// What the broken flag's column holds for the face or file.
inline qint64 storedBrokenFlag(bool broken, quint8 reason) { return broken ? (reason ? reason : 1) : 0; }
// The reason in the user's words; empty when not broken. `format` (a FontFormatType) stands
// in for an unknown reason; `printerFile` names the outline file of a Mac PostScript face.
QString brokenReasonText(quint8 reason, int format, const QString &printerFile = {});
// A font whose file is not where the library has it.
QString missingFileText(const QString &path);

#include <functional>

class Font;
class FontContainer;
class LibraryObject;

// What is wrong with a face or a file of the library, for the lists' tooltips, the
// information pane and a click on a box that cannot switch it. `exists` answers whether a
// file is there: answers already known (painting never asks the disk) or the disk itself.
struct FontProblem {
    QStringList lines;           // empty: nothing is wrong
    bool fileMissing = false;    // the file is not where the library has it
    bool isEmpty() const { return lines.isEmpty(); }
};
using FileExists = std::function<bool(const QString &path)>;
FontProblem problemOfFace(const Font &face, const FileExists &exists);
FontProblem problemOfContainer(const FontContainer &container, const FileExists &exists);
// A face, a file or a grouping row (each face that is not sound, by name).
FontProblem problemOfObject(const LibraryObject &object, const FileExists &exists);
// The disk asked directly.
bool fileExistsOnDisk(const QString &path);
