/*
 * Groups faces or containers that conflict, in one of two kinds. A group of activated faces holds
 * a face list; a group of duplicate containers holds a container list sorted by path, with one
 * container selected. Each container of the second kind carries a plain pointer back to its group,
 * which is set on creation and cleared on removal or destruction. The accessors fonts() and
 * containers() derive the list that the group's kind does not store.
 */
#include "library/fontconflictcollection.h"

#include "additions/stringadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <QSet>

#include <algorithm>

std::shared_ptr<FontConflictCollection>
FontConflictCollection::collectionWithMultipleActivatedFonts(const FontList &fonts)
{
    std::shared_ptr<FontConflictCollection> group(new FontConflictCollection);
    group->_conflichtType = MultipleActivatedFonts;
    group->_fonts = fonts;
    if (!fonts.isEmpty() && fonts.first())
        group->_title = fonts.first()->psName();
    return group;
}

std::shared_ptr<FontConflictCollection>
FontConflictCollection::collectionWithDupliacteContainers(const FontContainerList &containers)
{
    std::shared_ptr<FontConflictCollection> group(new FontConflictCollection);
    group->_conflichtType = DuplicateContainers;
    // The title comes from the list as it was handed in, before sorting, so it need not belong to
    // the container selected below.
    if (!containers.isEmpty() && containers.first())
        group->_title = containers.first()->title();
    // Null entries are dropped here, so the sort and the loops over _containers can use the
    // pointers without a test.
    for (const FontContainerPtr &container : containers)
        if (container)
            group->_containers.append(container);
    std::stable_sort(group->_containers.begin(), group->_containers.end(),
                     [](const FontContainerPtr &a, const FontContainerPtr &b) {
                         return a->conflictsCompareUsingPath(*b) < 0;
                     });
    for (const FontContainerPtr &container : group->_containers)
        container->_setDuplicateGroup(group.get());
    // The selection follows the sort: it is the container that comes first by path.
    if (!group->_containers.isEmpty())
        group->_selectedContainer = group->_containers.first();
    return group;
}

FontConflictCollection::~FontConflictCollection()
{
    // The containers refer to their group without owning it.
    for (const FontContainerPtr &container : _containers)
        releaseDuplicateGroupOf(container);
}

void FontConflictCollection::releaseDuplicateGroupOf(const FontContainerPtr &container)
{
    // Clears the link only while it still points here. A container may have joined a newer group
    // in the meantime, and destroying the old one must not cut that link.
    if (container && container->duplicateGroup() == this)
        container->_setDuplicateGroup(nullptr);
}

qsizetype FontConflictCollection::count() const
{
    return _conflichtType == MultipleActivatedFonts ? _fonts.size() : _containers.size();
}

FontList FontConflictCollection::fonts() const
{
    if (_conflichtType == MultipleActivatedFonts)
        return _fonts;
    FontList result;
    // The set catches repeats by address while the result keeps the order of first appearance.
    QSet<Font *> seen;
    for (const FontContainerPtr &container : _containers)
        for (const FontPtr &font : container->fonts())
            if (!seen.contains(font.get())) {
                seen.insert(font.get());
                result.append(font);
            }
    return result;
}

FontContainerList FontConflictCollection::containers() const
{
    if (_conflichtType == DuplicateContainers)
        return _containers;
    FontContainerList result;
    QSet<FontContainer *> seen;
    for (const FontPtr &font : _fonts)
        if (const FontContainerPtr container = font->container())
            if (!seen.contains(container.get())) {
                seen.insert(container.get());
                result.append(container);
            }
    return result;
}

int FontConflictCollection::compareNumerically(const FontConflictCollection &other) const
{
    // The leading colons reach the free function, which the method of the same name hides. The
    // result is reduced to -1, 0 or 1.
    const int result = ::compareNumerically(_title, other._title);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void FontConflictCollection::removeContaines(const FontContainerList &containers)
{
    QSet<FontContainer *> removed;
    for (const FontContainerPtr &container : containers)
        removed.insert(container.get());
    if (_conflichtType == MultipleActivatedFonts) {
        // Faces hold no link back to the group, so dropping them from the list is all this kind
        // needs.
        _fonts.removeIf([&removed](const FontPtr &font) {
            return removed.contains(font->container().get());
        });
        return;
    }
    // Locked before anything is removed, so the selected container stays alive and its address can
    // be compared at the end.
    const FontContainerPtr chosen = _selectedContainer.lock();
    for (const FontContainerPtr &container : _containers)
        if (removed.contains(container.get()))
            releaseDuplicateGroupOf(container);
    _containers.removeIf([&removed](const FontContainerPtr &container) {
        return removed.contains(container.get());
    });
    // The selection survives if its container stays; otherwise it moves to the first one left, or
    // to none.
    if (!chosen || removed.contains(chosen.get()))
        _selectedContainer = _containers.isEmpty() ? FontContainerPtr() : _containers.first();
}

int FontConflictCollection::stateForContainerActivity() const
{
    bool anyActive = false;
    bool anyInactive = false;
    // Any state other than 1 counts as inactive, including a face's own mixed state. States 1 and
    // 0 together give -1.
    for (const FontPtr &font : _fonts)
        (font->stateForContainerActivity() == 1 ? anyActive : anyInactive) = true;
    if (anyActive && anyInactive)
        return -1;
    return anyActive ? 1 : 0;
}

void FontConflictCollection::setLabelColorID(int labelColorID, QString *appendToQuery)
{
    for (const FontPtr &font : _fonts)
        font->setLabelColorID(labelColorID, appendToQuery);
}

bool FontConflictCollection::containsOnlySystemFonts() const
{
    // The test is whether the items lie in the system folder. An empty group gives true, as all_of
    // does for an empty range.
    if (_conflichtType == MultipleActivatedFonts)
        return std::all_of(_fonts.cbegin(), _fonts.cend(),
                           [](const FontPtr &font) { return font->isInSystemFolder(); });
    return std::all_of(_containers.cbegin(), _containers.cend(),
                       [](const FontContainerPtr &c) { return c->isInSystemFolder(); });
}
