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

// Limits for untrusted documents.
constexpr qint64 kMaxDocumentBytes = qint64(1) << 30;
constexpr qint64 kMaxMemberBytes = qint64(64) << 20; // one unpacked zip member or gzip stream
constexpr int kMaxPdfDepth = 100;
constexpr qint64 kMaxPdfObjects = 2'000'000;

} // namespace DocumentFonts

Q_DECLARE_METATYPE(DocumentFonts::ParseResult)
