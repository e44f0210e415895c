#pragma once

// A file path kept as two text handles, its folder and its file name: files of one folder
// share the folder's text, and the texts are Latin-1 bytes where they allow (see
// CompactText). Equal paths give equal handles, so a path can key a hash without a copy of
// its text.

#include "library/compacttext.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>

class CompactPath
{
public:
    CompactPath() = default; // the empty path
    explicit CompactPath(const QString &path) { assign(path); }
    // A path column of a database row (UTF-8 or null): null or invalid gives the empty path,
    // as RowValues::text does.
    static CompactPath fromUtf8(const char *value);
    // The handles of a path that was kept before; false when it never was (nothing is added).
    static bool findExisting(const QString &path, CompactPath &found);

    QString toString() const;
    bool isEmpty() const { return m_folder.isNull() && m_name.isEmpty(); }
    friend bool operator==(CompactPath a, CompactPath b)
    {
        return a.m_folder == b.m_folder && a.m_name == b.m_name;
    }
    friend bool operator!=(CompactPath a, CompactPath b) { return !(a == b); }
    friend size_t qHash(CompactPath path, size_t seed = 0)
    {
        return ::qHash(path.key(), seed);
    }

private:
    void assign(const QString &path);
    quint64 key() const;

    // Null when the path has no "/" (then the name is all of it).
    CompactText m_folder = CompactText(QString());
    CompactText m_name;
};
