#pragma once

#include "library/libraryobject.h"
#include "library/librarytypes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>

// A row of the library list that stands for several faces (a family, or the separate files
// of one Windows family), and the base of FontContainer. Sort values are computed once when
// the row is made, so that long lists sort on integers.
class FontBaseContainer : public LibraryObject,
                          public std::enable_shared_from_this<FontBaseContainer>
{
public:
    FontBaseContainer();
    ~FontBaseContainer() override = default;
    FontBaseContainer(const FontBaseContainer &) = delete;
    FontBaseContainer &operator=(const FontBaseContainer &) = delete;

    static FontBaseContainerPtr baseContainerWithFonts(const FontList &fonts, int type);
    // The same with the "familyViewCount" default read once by the caller, for many rows.
    static FontBaseContainerPtr baseContainerWithFonts(const FontList &fonts, int type,
                                                       bool countInFamilyTitle);
    // A row whose title, common format (0 when mixed) and Nimbrel mark the caller already
    // knows from the faces' containers.
    static FontBaseContainerPtr groupingRowWithFonts(FontList fonts, int type, const QString &title,
                                                     int format, bool isNimbrel);
    // The same when the caller also knows whether any of the faces is broken, and whether the
    // row can be switched on or off as far as the faces' kinds say (`Switchable`).
    enum class Switchable : qint8 { AskTheFaces, Yes, No };
    static FontBaseContainerPtr groupingRowWithFonts(FontList fonts, int type, const QString &title,
                                                     int format, bool isNimbrel, bool anyBroken,
                                                     Switchable switchable = Switchable::AskTheFaces);

    // The identifiers whose row values are fixed when the row is made, and those asked anew.
    static const QSet<QString> &_identifiersWithStaticValues();
    static const QSet<QString> &_identifiersWithDynamicValues();

    void _finishWithFonts(FontList fonts, const QString &title);
    const FontList &fonts() const { return _fonts; }
    const FontList &nonBrokenFonts() const { return _nonBrokenFonts; }
    FontPtr firstFont() const { return _fonts.isEmpty() ? FontPtr() : _fonts.first(); }
    FontPtr fontAtIndex(qsizetype index) const { return _fonts.value(index); }
    // Drops the faces of these containers; true when any was dropped.
    bool removeFontsBelongingToContainers(const QSet<FontContainer *> &containers);

    int baseContainerType() const { return _baseContainerType; }
    const QString &title() const { return _title; }
    const QString &fullName() const { return _title; }
    int formatType() const { return _format; }

    quint64 count() const { return _count; }
    quint64 nonBrokenCount() const { return _nonBrokenCount; }
    quint64 brokenCount() const { return _count - _nonBrokenCount; }
    quint64 countWithoutBrokenFonts(bool without) const { return without ? _nonBrokenCount : _count; }
    // Asks early for what a list's layout reads of the row: its type, counts and whether it
    // can be switched.
    void prefetchLayoutFields() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&_count);
        __builtin_prefetch(&_switchable);
    }
    quint64 OpenTypeCount() const;
    quint64 TrueTypeCount() const;
    quint64 PostScriptCount() const;
    quint64 WebFontsCount() const;

    // Summaries over the faces (a container answers its own).
    int type() const override { return FontObjectTypeGroupingRow; }
    int stateForContainerActivity() const override;
    bool canActivateOrDeactivateContainedFonts(bool checkFiles = true) const override;
    // Whether each of the row's faces can be switched as far as its file's kind says, known
    // when the row was made (false when not known): an open list asks every face shown.
    bool everyFaceSwitchable() const { return _everyFaceSwitchable; }
    void _setEveryFaceSwitchable(bool every) { _everyFaceSwitchable = every; }
    bool isSystemFont() const override;
    virtual qint64 rating() const;
    virtual void setRating(qint64 rating, QString *appendToQuery = nullptr);
    virtual int labelColorID() const;
    virtual QString labelColorAsString() const;
    virtual qint64 activationCount() const;
    virtual qint64 lastActivated() const;
    virtual qint64 importDate() const;
    virtual bool isOnServer() const;
    virtual bool isNimbrel() const { return _isNimbrel; }
    virtual bool isItemExpandable() const { return true; }
    virtual QString main() const { return _title; }
    virtual quint64 containerID() const { return 0; }
    QString brokenDescription() const { return QString(); }
    QString supportedLanguagesAsString() const { return QString(); }
    virtual QString image() const;

    // Sorting.
    virtual QString sortableValueForColumnIdentifier(const QString &identifier) const;
    int formatTypeSortID() const { return formatTypeSortIDForFormat(_format); }
    int shortFormatTypeSortID() const { return shortFormatTypeSortIDForFormat(_format); }
    static int formatTypeSortIDForFormat(int format);
    static int shortFormatTypeSortIDForFormat(int format);
    void prepareForComparingWithIdentifier(const QString &text);
    // The packed keys that gives a text, without keeping it.
    static std::array<quint64, 2> packedKeys(const QString &text);
    // What prepareForComparingWithIdentifier(title()) gives, from keys packed elsewhere.
    void _setTitleComparisonKeys(quint64 rep, quint64 rep2)
    {
        _currentCompareString = _title;
        _hasCompareString = true;
        _fourcharStringRep = rep;
        _fourcharStringRep2 = rep2;
    }
    // The row's place in an order of titles that a list found for its rows, under the list's
    // stamp (0: none). A new title drops it.
    quint64 titleRankStamp() const { return _titleRankStamp; }
    quint32 titleRank() const { return _titleRank; }
    void setTitleRank(quint64 stamp, quint32 rank)
    {
        _titleRankStamp = stamp;
        _titleRank = rank;
    }
    const QString &currentCompareString() const { return _currentCompareString; }
    quint64 fourcharStringRep() const { return _fourcharStringRep; }
    quint64 fourcharStringRep2() const { return _fourcharStringRep2; }
    // The comparison of every sort of the library list: packed keys first, then the full
    // text, then compare(). A strict weak order.
    int compareUsingInteger(const FontBaseContainer &other) const;
    virtual int compare(const FontBaseContainer &other) const;
    virtual bool isEqual(const FontBaseContainer &other) const;

    // Sorts rows by the column: each row packs its sort text once, then integers decide.
    static void sortUsingPackedKeys(QList<FontBaseContainerPtr> &rows, const QString &identifier,
                                    bool ascending = true);
    template <typename Ptr>
    static void sortRowsUsingPackedKeys(QList<Ptr> &rows, const QString &identifier,
                                        bool ascending = true);

protected:
    // _finishWithFonts() in two steps: the faces in order, then the list without the broken ones.
    void _setSortedFonts(FontList fonts, const QString &title);
    void _setNonBrokenFonts(bool anyBroken);
    // The faces' common text for the identifier, "-" when they differ.
    QString commonTextValue(const QString &identifier) const;

    // What laying out the list reads of every row comes first, beside the object's start:
    // one cache line per row.
    quint64 _count = 0;
    quint64 _nonBrokenCount = 0;
    int _format = 0;
    int _baseContainerType = BaseContainerTypeWindowsFamily;
    // Known when the row was made from local faces, or kept by a file on this computer once
    // asked (main thread): the list lays out every row by asking it.
    mutable Switchable _switchable = Switchable::AskTheFaces;
    bool _everyFaceSwitchable = false;
    bool _isNimbrel = false;
    bool _computesStaticValuesOnDemand = false;
    bool _hasCompareString = false;
    FontList _fonts;
    FontList _nonBrokenFonts;
    QString _title;
    QString _currentCompareString;
    quint64 _fourcharStringRep = 0;
    quint64 _fourcharStringRep2 = 0;
    quint64 _titleRankStamp = 0;
    quint32 _titleRank = 0;
    // Static values, filled in as they are asked for.
    mutable QHash<QString, QString> _sortableValues;
};

template <typename Ptr>
void FontBaseContainer::sortRowsUsingPackedKeys(QList<Ptr> &rows, const QString &identifier,
                                                bool ascending)
{
    for (const Ptr &row : rows)
        row->prepareForComparingWithIdentifier(row->sortableValueForColumnIdentifier(identifier));
    std::sort(rows.begin(), rows.end(), [ascending](const Ptr &a, const Ptr &b) {
        const int order = a->compareUsingInteger(*b);
        return ascending ? order < 0 : order > 0;
    });
}
