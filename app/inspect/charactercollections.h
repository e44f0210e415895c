#pragma once

#include "inspect/charactermap.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <utility>

class FontFileInfoWrapper;

// The collection list of the characters tab: every collection in order with the user's
// visibility, the face's count in each, and the collections listed after the title search
// and the "hide empty" filter.
class CharacterCollections
{
public:
    // The Unicode blocks of Debian's character database, then the glyph variants; a short
    // built-in list when the database is missing.
    static QList<CharacterCollection> standardCollections();
    // The blocks of a Blocks.txt file; empty when it can't be read.
    static QList<CharacterCollection> collectionsFromBlocksFile(const QString &path);
    // "{location, length}" (the range covers location to location + length); empty for the
    // glyph variants.
    static QString rangeText(const CharacterCollection &collection);

    // Collections whose range text is among hiddenRanges start hidden.
    CharacterCollections(QList<CharacterCollection> all, const QStringList &hiddenRanges);

    // Counts the face's characters in every collection (a null analysis counts none).
    void countCharacters(const FontFileInfoWrapper *analysis);
    // Lists again; true when the listed collections changed.
    bool relist(const QString &search, bool hideEmpty);

    const QList<CharacterCollection> &all() const { return m_all; }
    int listedCount() const { return int(m_listed.size()); }
    const CharacterCollection &listed(int row) const { return m_all[m_listed[row]]; }
    // The listed collections, for the character map.
    QList<CharacterCollection> listedCollections() const;
    // The listed row of a collection (index into all()), -1 when not listed.
    int listedRowOf(int collectionIndex) const { return int(m_listed.indexOf(collectionIndex)); }
    int collectionIndexOfRow(int row) const { return m_listed.value(row, -1); }
    // Characters of the listed visible collections.
    uint64_t visibleCharacterCount() const;
    // "Title (count)".
    QString rowTitle(int row) const;

    // Flips a listed collection that has characters; false for rows without characters.
    bool toggle(int row);
    // Shows or hides every listed collection (not those the filters leave out).
    void setListedVisible(bool visible);
    // The range texts of the hidden collections, in collection order.
    QStringList hiddenRanges() const;
    // As the window manager stores them: "range" and "visible" of each collection.
    QVariantList asVariantList() const;

    // The map's highlight for a selected row: {0, 0} none, the range, or the glyph variants.
    std::pair<uint64_t, uint64_t> highlightForRow(int row, bool highlighting) const;
    // Title of the first collection, in order, that holds the character; empty for none.
    QString titleForCharacter(uint32_t character) const;

private:
    QList<CharacterCollection> m_all;
    QList<int> m_listed;
};
