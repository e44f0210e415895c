/*
 * Adds up what happened to the containers of one import and turns the sums into a report, once as
 * HTML and once as plain text. The add methods only raise counters or append to lists; the first
 * request for either text builds both, and later requests return the stored strings. So every
 * count, every file and the server upload setting must be in place before a report is first asked
 * for. File lists and their reasons are parallel lists, matched by index.
 */
#include "library/fontimportreportinfo.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/characterlisting.h"
#include "library/fontcontainer.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace {

// The difference of two UTC millisecond counts, divided by 1000.0 so that the fraction survives:
// exactly one day after the reference gives 86400.0, and 1500 ms after it gives 1.5.
double nowSinceReferenceDate()
{
    static const qint64 reference =
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

} // namespace

// The clock of the report starts with the object, so it should be made when the import begins; the
// duration runs from here to the building of the report.
FontImportReportInfo::FontImportReportInfo() : _startTime(nowSinceReferenceDate()) {}

// Only containers that end up in the library by this import come through here, as the total in the
// report is the sum of these format counters.
void FontImportReportInfo::addFormatCounts(const FontContainer &container)
{
    // By outlines, as users know the files: a TrueType font with OpenType layout tables (a
    // ".ttf" of today) is a TrueType font; OpenType fonts are those with PostScript outlines.
    if (container.formatType() == 4) {
        // Every face counts, whatever OpenTypeCount() says: a container of this format with 3
        // faces adds 3 to TrueType and nothing to OpenType.
        _TrueTypeFontCount += container.count();
    } else {
        _OpenTypeFontCount += container.OpenTypeCount();
        _TrueTypeFontCount += container.TrueTypeCount();
    }
    _PostScriptFontCount += container.PostScriptCount();
    _webFontCount += container.WebFontsCount();
    // The line of missing printer files counts Mac PostScript faces; other broken files are
    // listed with what is wrong with them.
    if (container.formatType() == 2)
        _brokenFontCount += container.brokenCount();
}

void FontImportReportInfo::addToImportedRegularly(const FontContainer &container)
{
    addFormatCounts(container);
    _regularlyImportedFontCount += container.count();
}

void FontImportReportInfo::addToImportedAsDuplicate(const FontContainer &container)
{
    addFormatCounts(container);
    _duplicateImportedFontCount += container.count();
}

void FontImportReportInfo::addToReimported(const FontContainer &container)
{
    addFormatCounts(container);
    _reimportedFontCount += container.count();
}

// No format counts here: these fonts were in the library before, and adding them would raise the
// total of imported fonts.
void FontImportReportInfo::addToUsedAlreadyImported(const FontContainer &container)
{
    _alreadyImportedFontCount += container.count();
}

// Skipped fonts stay out of the format counts too, and so out of the total.
void FontImportReportInfo::addToSkipped(const FontContainer &container)
{
    _skippedFontCount += container.count();
}

void FontImportReportInfo::addUnreadable(const QString &path, const QString &reason)
{
    // Both lists grow together, even with an empty reason, or the index of a path would no longer
    // lead to its own reason.
    _unreadableFiles.append(path);
    _unreadableReasons.append(reason);
}

QString FontImportReportInfo::reasonForUnreadable(const QString &path) const
{
    // With a path added twice the first entry wins. An unknown path gives -1, and so an empty
    // string.
    const qsizetype at = _unreadableFiles.indexOf(path);
    return at < 0 ? QString() : _unreadableReasons.value(at);
}

void FontImportReportInfo::addDamaged(const QString &path, const QString &what)
{
    _damagedFiles.append(path);
    _damagedParts.append(what);
}

void FontImportReportInfo::buildReport()
{
    QString html;
    QString plain;
    // Adds one run of text to both versions. Escaping has to come before the line breaks and tabs
    // are replaced, or the inserted tags would be escaped themselves and show up as text.
    auto piece = [&](const QString &text, bool bold) {
        plain += text;
        QString escaped = text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        escaped.replace(QLatin1Char('\t'), QLatin1String("&emsp;"));
        html += bold ? QStringLiteral("<span style=\"font-weight:bold; font-size:13pt\">%1</span>")
                           .arg(escaped)
                     : QStringLiteral("<span style=\"font-size:12pt\">%1</span>").arg(escaped);
    };
    // A count with the word that fits it: one font, two fonts.
    auto count = [](const char *one, const char *many, quint64 value) {
        // Zero takes the plural form, as do all values but 1.
        return fillPlaceholders(localizedString(value == 1 ? one : many), {QString::number(value)});
    };
    // Seconds to two decimals, halves away from zero.
    const double seconds = std::round((nowSinceReferenceDate() - _startTime) * 100.0) / 100.0;
    // The seconds are written with the decimal sign of the default locale: 1.236 s becomes 123.6,
    // rounds to 124 and is shown as 1.24 or 1,24.
    piece(fillPlaceholders(localizedString("Font Import completed on %@ in %@ seconds\n\n"),
                           {descriptionWithShortDateAndShortTime(),
                            QLocale().toString(seconds, 'f', 2)}),
          true);
    // Fonts imported regularly, as duplicates or again are in this sum; those already there or
    // skipped are not. 5 regular and 2 skipped fonts, each of one counted format, give a total of
    // 5.
    const quint64 total =
        _OpenTypeFontCount + _TrueTypeFontCount + _PostScriptFontCount + _webFontCount;
    piece(count("Total number of fonts imported: %d\n", "Total number of fonts imported: %d\n", total), true);
    piece(count("\t%d OpenType font\n", "\t%d OpenType fonts\n", _OpenTypeFontCount), false);
    piece(count("\t%d TrueType font\n", "\t%d TrueType fonts\n", _TrueTypeFontCount), false);
    piece(count("\t%d PostScript font\n", "\t%d PostScript fonts\n", _PostScriptFontCount), false);
    piece(count("\t%d WebFont (EOT/WOFF/SVG)\n", "\t%d WebFonts (EOT/WOFF/SVG)\n", _webFontCount), false);
    piece(QStringLiteral("\n"), false);
    piece(localizedString("Details:\n"), true);
    piece(count("%u file was filtered out.\n", "%u files were filtered out.\n", _filteredFilesCount), false);
    piece(count("%u font was imported regularly.\n", "%u fonts were imported regularly.\n",
                _regularlyImportedFontCount),
          false);
    // An upload to a server reports neither duplicates nor reimported fonts, and further down no
    // skipped ones; their counters are left out of the text even when they are not zero.
    if (!_serverUpload) {
        piece(count("%u font was imported as a duplicate.\n", "%u fonts were imported as duplicates.\n",
                    _duplicateImportedFontCount),
              false);
        piece(count("%u font was removed from Typarium and reimported.\n",
                    "%u fonts were removed from Typarium and reimported.\n", _reimportedFontCount),
              false);
    }
    piece(count("%u font was already imported.\n", "%u fonts were already imported.\n", _alreadyImportedFontCount),
          false);
    if (!_serverUpload)
        piece(count("%u font was skipped.\n", "%u fonts were skipped.\n", _skippedFontCount), false);
    // Broken faces are damaged files as often as Mac suitcases without their printer fonts.
    piece(count("%u font is damaged or misses its printer-font file.\n",
                "%u fonts are damaged or miss their printer-font files.\n", _brokenFontCount),
          false);
    // The heading and its blank line appear only when there is something to list beneath them.
    if (!_unreadableFiles.isEmpty()) {
        piece(QStringLiteral("\n"), false);
        piece(count("%u file could not be read:\n", "%u files could not be read:\n", quint64(_unreadableFiles.size())),
              true);
        for (qsizetype i = 0; i < _unreadableFiles.size(); ++i) {
            const QString &reason = _unreadableReasons.at(i);
            // Path and reason go into one arg() call: with two calls in a row, a "%2" in a file
            // name would be taken for a placeholder. Without a reason the colon is left out as
            // well.
            piece(reason.isEmpty() ? QStringLiteral("\t%1\n").arg(_unreadableFiles.at(i))
                                   : QStringLiteral("\t%1: %2\n").arg(_unreadableFiles.at(i), reason),
                  false);
        }
    }
    if (!_damagedFiles.isEmpty()) {
        piece(QStringLiteral("\n"), false);
        piece(count("%u file was imported without its damaged parts:\n",
                    "%u files were imported without their damaged parts:\n", quint64(_damagedFiles.size())),
              true);
        // Damaged parts are printed without a test for empty text, unlike the reasons above, so an
        // entry always has its colon.
        for (qsizetype i = 0; i < _damagedFiles.size(); ++i)
            piece(QStringLiteral("\t%1: %2\n").arg(_damagedFiles.at(i), _damagedParts.at(i)),
                  false);
    }
    _attributedString = html;
    _plainString = plain;
}

QString FontImportReportInfo::attributedTextReport()
{
    // An empty string stands for "not built yet". That works because a built report is never
    // empty: its fixed line breaks are added whatever the counts are.
    if (_attributedString.isEmpty())
        buildReport();
    return _attributedString;
}

QString FontImportReportInfo::plainTextReport()
{
    if (_plainString.isEmpty())
        buildReport();
    return _plainString;
}
