#pragma once
// The report of the fonts that documents use, as text or as an XML property list, grouped by
// document or by font, optionally with what the library knows about each font.
#include "documents/documentfontsmodels.h"

class Font;

struct DocumentReportOptions
{
    bool groupByFont = false;
    bool propertyList = false;
    bool showLocalFontInfo = false;
    bool onlyMatchingFormat = false;
    bool fullInformation = false;

    // The options kept in the user defaults ("FontDetector_..." keys).
    static DocumentReportOptions fromDefaults();
    void saveToDefaults() const;
};

namespace DocumentFontReport {

// The product's web address in the footer and in "generatorURL".
inline const QString kGeneratorURL = QStringLiteral("https://typarium.velmora.com/");

QString build(const QList<DocumentRecord> &documents, const DocumentReportOptions &options,
              const FaceLookup &lookup);

// Whether the library face is the font the document recorded, by the recorded format.
bool formatMatches(Font &face, const DocumentFonts::FontInfo &info, const QString &documentPath);

// "Document Font Report", or "<file name> Font Report" for one document; no extension.
QString suggestedName(const QList<DocumentRecord> &documents);
QString fileExtension(const DocumentReportOptions &options);

// Writes atomically as UTF-8; false with the reason when the file cannot be written.
bool save(const QString &path, const QString &report, QString *error);

} // namespace DocumentFontReport
