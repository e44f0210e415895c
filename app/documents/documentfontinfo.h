#pragma once
// What the document parsers find: per font name, the details the document recorded.
#include <QMap>
#include <QMetaType>
#include <QString>

namespace DocumentFonts {

// Keys of a font information: "PostScriptName" always, the rest only from XMP font lists.
inline const QString kPostScriptName = QStringLiteral("PostScriptName");
inline const QString kFamilyName = QStringLiteral("FamilyName");
inline const QString kStyleName = QStringLiteral("StyleName");
inline const QString kFormatName = QStringLiteral("FormatName");
inline const QString kVersion = QStringLiteral("Version");
inline const QString kFileName = QStringLiteral("FileName");

using FontInfo = QMap<QString, QString>;
// Name -> details; a QMap so that the names come out sorted by plain comparison.
using FontInfos = QMap<QString, FontInfo>;

struct ParseResult
{
    FontInfos fonts;
    QString error; // empty when the document was read
    bool ok() const { return error.isEmpty(); }
};

// Limits for untrusted documents. A document larger than the cap of its kind is refused before
// anything of it is read.
constexpr qint64 kMaxPdfBytes = qint64(256) << 20;      // read by qpdf from the file, in pieces
constexpr qint64 kMaxTextDocumentBytes = qint64(64) << 20; // RTF, SVG, Pages and Keynote XML
constexpr qint64 kMaxEpsBytes = qint64(192) << 20;     // EPS comments, read whole
constexpr qint64 kMaxBinaryDocumentBytes = qint64(192) << 20; // XMP searched as bytes, zip packages
constexpr qint64 kMaxMemberBytes = qint64(64) << 20; // one unpacked zip member or gzip stream
// A zip without its central directory is read member by member: every member passed over is
// unpacked to find its end, so the whole read has one budget of unpacked bytes and of time.
constexpr qint64 kMaxArchiveInflatedBytes = qint64(128) << 20;
constexpr int kMaxArchiveMilliseconds = 1000;
constexpr qsizetype kMaxFontNames = 10'000; // distinct names kept from one document
constexpr size_t kMaxXmpItems = 50'000;     // entries of XMP font lists read from one document
constexpr int kMaxPdfDepth = 100;
constexpr qint64 kMaxPdfObjects = 2'000'000;
constexpr qint64 kMaxPdfStreamBytes = qint64(64) << 20;   // one decoded object stream
constexpr qint64 kMaxPdfDecodedBytes = qint64(256) << 20; // all object streams of a document

} // namespace DocumentFonts

Q_DECLARE_METATYPE(DocumentFonts::ParseResult)
