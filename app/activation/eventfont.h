#pragma once

#include "library/librarytypes.h"

#include <QString>

class Font;

// One font a host asked for: its names and the font type the host needs.
class EventFont
{
public:
    static EventFont emptyEventFont() { return EventFont(); }

    const QString &psName() const { return m_psName; }
    // Stored without the characters PostScript names may not contain.
    void setPsName(const QString &psName);
    const QString &typeName() const { return m_typeName; }
    void setTypeName(const QString &typeName) { m_typeName = typeName; }
    const QString &syncID() const { return m_syncID; }
    void setSyncID(const QString &syncID) { m_syncID = syncID; }
    const QString &familyName() const { return m_familyName; }
    void setFamilyName(const QString &familyName) { m_familyName = familyName; }
    const QString &styleName() const { return m_styleName; }
    void setStyleName(const QString &styleName) { m_styleName = styleName; }

    // Library and server faces of the PostScript name (else library faces of the family):
    // type-matching ones first, each part best first.
    FontList matchingFonts() const;
    FontList typematchingFontsFromMatchingFonts(const FontList &fonts) const;
    bool fontMatchesType(const Font &font) const;
    // PostScript names, case-insensitive, numbers by value.
    int caseInsensitiveCompare(const EventFont &other) const;
    QString description() const;

    // "Best font first": active first, then the format rank, then fewer faces.
    static int compareBestFont(const Font &a, const Font &b);
    // Whether a face still belongs to the library (or to a server).
    static bool fontHasValidContainer(const Font &font);
    // Whether a Mac TrueType suitcase face carries OpenType layout tables.
    static bool isResourceforkOpentypeFont(const Font &font);

private:
    QString m_psName;
    QString m_typeName;
    QString m_syncID;
    QString m_familyName;
    QString m_styleName;
};
