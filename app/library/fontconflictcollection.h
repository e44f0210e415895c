#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>

#include <variant>

// One case of the conflicts view: several active faces with one PostScript name (kind 0), or
// several containers holding the same fonts (kind 11).
class FontConflictCollection
{
public:
    enum ConflictType { MultipleActivatedFonts = 0, DuplicateContainers = 11 };

    static std::shared_ptr<FontConflictCollection> collectionWithMultipleActivatedFonts(
        const FontList &fonts);
    // Sorts the containers into conflict order and makes the group their duplicate group.
    static std::shared_ptr<FontConflictCollection> collectionWithDupliacteContainers(
        const FontContainerList &containers);
    ~FontConflictCollection();
    FontConflictCollection(const FontConflictCollection &) = delete;
    FontConflictCollection &operator=(const FontConflictCollection &) = delete;

    int conflictType() const { return _conflichtType; }
    const QString &title() const { return _title; }
    qsizetype count() const;
    // The faces (kind 0) or the containers (kind 11) as library objects.
    FontPtr fontAtIndex(qsizetype index) const { return _fonts.value(index); }
    FontContainerPtr containerAtIndex(qsizetype index) const { return _containers.value(index); }
    // Kind 0: the faces; kind 11: the faces of all containers, each once.
    FontList fonts() const;
    // Kind 11: the containers; kind 0: the containers of the faces, each once.
    FontContainerList containers() const;
    int compareNumerically(const FontConflictCollection &other) const;

    void removeContaines(const FontContainerList &containers);
    int stateForContainerActivity() const;
    void setLabelColorID(int labelColorID, QString *appendToQuery = nullptr);
    bool containsOnlySystemFonts() const;

    qint64 selectionState() const { return _selectionState; }
    void setSelectionState(qint64 state) { _selectionState = state; }
    void invertSelectionState() { _selectionState = _selectionState == 0 ? 1 : 0; }
    FontContainerPtr selectedContainer() const { return _selectedContainer.lock(); }
    void setSelectedContainer(const FontContainerPtr &container) { _selectedContainer = container; }

private:
    FontConflictCollection() = default;
    void releaseDuplicateGroupOf(const FontContainerPtr &container);

    int _conflichtType = MultipleActivatedFonts;
    QString _title;
    FontList _fonts;
    FontContainerList _containers;
    qint64 _selectionState = 0;
    std::weak_ptr<FontContainer> _selectedContainer;
};
