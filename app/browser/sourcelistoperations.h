#pragma once

#include "sets/fontset.h"

#include <functional>
#include <optional>

class Prompt;
class SourcesController;

// What the user does to the items of the source list: making, renaming, duplicating and
// deleting them, with the selection following as the list expects. The widgets only ask
// and forward; every decision is made here.
class SourceListOperations
{
public:
    explicit SourceListOperations(SourcesController &sources);

    // --- Creation ---
    struct Created
    {
        FontSet::Ptr item;
        bool startEditing = false;    // the title editor opens on the new row
        bool openSmartSetEditor = false; // a duplicated smart set is edited at once
    };
    // Where a new set or folder goes: a selected folder takes it, a set or smart set passes
    // it to its own parent; everything else gives it to Sets.
    SourceItemPtr parentForNewItem(const SourceItemPtr &proposed = {}) const;
    Created addSet(const QString &title = {}, const SourceItemPtr &parent = {}, bool select = true,
                   const FontContainerList &containers = {});
    Created addFolder(const QString &title = {}, const SourceItemPtr &parent = {}, bool select = true);
    // A set of the fonts selected in the font list; its title is always opened for editing.
    Created addSetWithContainers(const QString &title, const FontContainerList &containers);
    // The first plain "Ad hoc Set" under Sets takes the fonts; one is made when missing. The
    // selection does not move.
    FontSet::Ptr addContainersToTemporarySet(const FontContainerList &containers);
    Created addCollection(const QString &title = {});
    // Copies a smart set, set or folder next to itself; other items give no copy.
    Created duplicate(const SourceItemPtr &item);

    // --- Renaming ---
    enum class RenameOutcome { Ignored, Unchanged, Beep, TitleInUse, Renamed };
    // A title given in the editor. Siblings are compared without regard to case; an item may
    // take its own title in other letter case.
    RenameOutcome rename(const SourceItemPtr &item, const QString &title);
    static QString titleInUseMessage(const QString &title);

    // --- Deletion ---
    // The question asked before the item leaves the list; empty when none is asked.
    QString deleteQuestion(const SourceItemPtr &item) const;
    // Removes the selected item from the list and the library database; its fonts stay.
    // False when nothing was deleted (refused, cancelled, not deletable).
    bool deleteSelection(Prompt &prompt);
    // The containers that may leave the library with the set: those no other set holds, or
    // all of them when "deleteInAllSets" is on.
    FontContainerList containersDeletableFromLibrary(const SourceItemPtr &set,
                                                     const FontContainerList &containers) const;
    QString deleteFromLibraryQuestion(const SourceItemPtr &item, const FontContainerList &deletable,
                                      QString *button) const;
    // Removes the selected set and those of its fonts no other set holds; the fonts go to
    // `removeFromLibrary` (the engine's removal when none is given).
    bool deleteSelectionFromLibrary(Prompt &prompt,
                                    const std::function<void(const FontContainerList &)> &removeFromLibrary = {});

    // --- Highlighting ---
    // The visible items that hold the one selected container: a collapsed item stands for
    // what it holds, an expanded one lets its children answer. Nothing for no container or a
    // store source; no answer (the marks stay) for several containers.
    std::optional<SourceItemList> setsToHighlight(const FontContainerList &selected) const;

    // The rows of the list as shown, headings included.
    QList<SourceItemPtr> visibleRows() const;

private:
    FontSet::Ptr deletableSelection() const;
    bool confirm(Prompt &prompt, const QString &message, const QString &button) const;
    // Removes the item and lets the selection fall on the row that followed it, or else on
    // the row above. False (nothing moved) when the removal was refused.
    bool removeAndMoveSelection(const SourceItemPtr &item, const std::function<bool()> &remove);
    void showNewItem(const SourceItemPtr &item, const SourceItemPtr &parent);

    SourcesController &m_sources;
};
