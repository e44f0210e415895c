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
    // A file the import could not read as a font (damaged, or not a font at all).
    void addUnreadable(const QString &path) { _unreadableFiles.append(path); }
    const QStringList &unreadableFiles() const { return _unreadableFiles; }

    // The report as text with its bold ranges (HTML, as the report view shows it).
    QString attributedTextReport();
    // The same without formatting.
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
    QString _attributedString;
    QString _plainString;
    bool _serverUpload = false;
};
