#pragma once

#include <QString>

class QTextDocument;

// The import report as RTF: plain text with bold runs, escaped, non-ASCII as \u.
namespace ImportReport {

QString rtfFromDocument(const QTextDocument &document);
QString rtfFromHtml(const QString &html);
// Writes the RTF atomically; false with the reason when it could not be written.
bool saveRtf(const QString &html, const QString &path, QString *error);

} // namespace ImportReport
