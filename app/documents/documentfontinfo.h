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
// PDF documents are read by qpdf, which turns text into objects at a few megabytes a second,
// keeps every object it has read (a few kilobytes each), reads every cross-reference section
// before anything else, and unpacks and parses an object stream whole, without a pause. The
// caps keep a hostile document to a few seconds and well within a gigabyte, and lie far above
// what real documents need: the longest have tens of thousands of pages, and a manual of 1,600
// pages with links has 127,000 objects, cross-references that unpack to 0.6 MB and object
// streams of at most 80 KB, 14 MB in all.
constexpr int kMaxPdfDepth = 100;
constexpr int kMaxPdfPages = 100'000;
constexpr qint64 kMaxPdfObjects = 500'000;                   // listed by the cross-references
constexpr qint64 kMaxPdfObjectBytes = qint64(4) << 20;       // the text of one object in the file
constexpr qint64 kMaxPdfXrefStreamBytes = qint64(8) << 20;   // one cross-reference stream unpacked
constexpr qint64 kMaxPdfObjectStreamBytes = qint64(1) << 20; // one object stream unpacked
constexpr qint64 kMaxPdfDecodedBytes = qint64(32) << 20;     // all object streams unpacked
constexpr int kMaxPdfSeconds = 4; // processor time for reading one document, before its objects
// Processor time each object the cross-references list adds: twice what qpdf spends on one, so
// that a manual of 1,600 pages (127,000 objects) is read on a busy machine, and a document at
// the object cap is still given up within half a minute.
constexpr qint64 kPdfObjectMicroseconds = 50;

} // namespace DocumentFonts

Q_DECLARE_METATYPE(DocumentFonts::ParseResult)
