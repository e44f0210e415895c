/*
 * Converts rich text to RTF by walking a document's blocks and their fragments, with bold as the
 * only character formatting carried over. HTML is first parsed into a temporary document, and its
 * text passes through appendEscaped, which keeps the result ASCII for saveRtf to write as bytes.
 */
#include "browser/importreport.h"

#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace ImportReport {

namespace {

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (unit == 0x2028 || c == QLatin1Char('\n')) {
            // A line break inside a block arrives as U+2028. The space ends the control word and
            // is not shown.
            out += QStringLiteral("\\line ");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\tab ");
        } else if (unit < 0x20) {
            continue;
        } else if (unit < 0x80) {
            out += c;
        } else {
            // RTF counts in UTF-16 units written as signed 16-bit numbers; "?" stands in for
            // readers without Unicode.
            out += QStringLiteral("\\u%1?").arg(qint16(unit));
        }
    }
}

} // namespace

QString rtfFromDocument(const QTextDocument &document)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\n\\f0\\fs24 ");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const bool bold = fragment.charFormat().fontWeight() >= QFont::DemiBold;
            if (bold)
                out += QStringLiteral("{\\b ");
            appendEscaped(out, fragment.text());
            if (bold)
                out += QLatin1Char('}');
        }
        // Written between blocks only, so the text does not end with an empty paragraph.
        if (block.next().isValid())
            out += QStringLiteral("\\par\n");
    }
    out += QStringLiteral("}\n");
    return out;
}

QString rtfFromHtml(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return rtfFromDocument(document);
}

bool saveRtf(const QString &html, const QString &path, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = rtfFromHtml(html).toLatin1(); // pure ASCII after escaping
    // QSaveFile replaces the target only in commit(), so a failed open or a short write leaves an
    // existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ImportReport
