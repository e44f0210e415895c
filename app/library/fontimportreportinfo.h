#pragma once

#include "library/librarytypes.h"

#include <QString>
#include <QStringList>

// Counts what one import into the library, or one upload to a font server, did, and makes
// the report text of it once.
class FontImportReportInfo
{
public:
    FontImportReportInfo();
    // Whole and fractional seconds since 1 January 2001 of the start (tests set it).
    void _setStartTime(double seconds) { _startTime = seconds; }

    void setIsServerUpload(bool serverUpload) { _serverUpload = serverUpload; }
    void increaseFilteredOutCount() { ++_filteredFilesCount; }
    void addToImportedRegularly(const FontContainer &container);
    void addToImportedAsDuplicate(const FontContainer &container);
    void addToReimported(const FontContainer &container);
    void addToUsedAlreadyImported(const FontContainer &container);
    void addToSkipped(const FontContainer &container);
    quint64 skipped() const { return _skippedFontCount; }
    // A file the import could not read as a font (damaged, not a font at all, or not a
    // regular file), with the reason in the user's words when one is known.
    void addUnreadable(const QString &path, const QString &reason = QString());
    const QStringList &unreadableFiles() const { return _unreadableFiles; }
    // The reason given for an unreadable file; empty when none was.
    QString reasonForUnreadable(const QString &path) const;
    // An imported file of which damaged parts were left out, and what they were.
    void addDamaged(const QString &path, const QString &what);
    const QStringList &damagedFiles() const { return _damagedFiles; }
    const QStringList &damagedParts() const { return _damagedParts; } // beside damagedFiles()

    // The report as text with its bold ranges (HTML, as the report view shows it).
    QString attributedTextReport();
    // The same without formatting; tests read the report's words with this.
    QString plainTextReport();

private:
    void addFormatCounts(const FontContainer &container);
    void buildReport();

    double _startTime = 0;
    quint64 _filteredFilesCount = 0;
    quint64 _brokenFontCount = 0;
    quint64 _OpenTypeFontCount = 0;
    quint64 _TrueTypeFontCount = 0;
    quint64 _PostScriptFontCount = 0;
    quint64 _webFontCount = 0;
    quint64 _regularlyImportedFontCount = 0;
    quint64 _duplicateImportedFontCount = 0;
    quint64 _reimportedFontCount = 0;
    quint64 _alreadyImportedFontCount = 0;
    quint64 _skippedFontCount = 0;
    QStringList _unreadableFiles;
    QStringList _unreadableReasons; // beside _unreadableFiles
    QStringList _damagedFiles;
    QStringList _damagedParts; // beside _damagedFiles
    QString _attributedString;
    QString _plainString;
    bool _serverUpload = false;
};
