/*
 * Maps item types to boolean preferences and flips them through the sources controller when a
 * checkbox is clicked. A click takes effect at once, so undoing needs a record: open() saves the
 * preferences, resetAndClose() toggles back those that differ, and close() only forgets the saved
 * values and leaves the clicks in force. The types are plain numbers that several switches and
 * lists here must agree on.
 */
#include "browser/sourcelistconfiguration.h"

#include "browser/sourcescontroller.h"
#include "additions/userdefaults.h"

namespace {

// The preferences open() saves. Each needs its case in keyForType() and toggleType() and its type
// in the list in resetAndClose(), or a reset leaves it changed.
const char *const kKeys[] = {"showSystemFontsInSources", "showCollections", "showLastImported",
                             "showNimbrel", "showConflicts", "showStore", "showStoreFavorites",
                             "showApplicationSets", "showFontRequests", "showActiveFonts"};

bool pref(const char *key)
{
    return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// The preference a checkbox shows, by item type; null for none.
const char *keyForType(int type)
{
    switch (type) {
    case 3: return "showConflicts";
    case 4: return "showSystemFontsInSources";
    case 20: return "showCollections";
    case 40: return "showLastImported";
    case 70: return "showNimbrel";
    case 12: return "showStore";
    case 11: return "showStoreFavorites";
    case 30: return "showApplicationSets";
    case 50: return "showFontRequests";
    case 66: return "showActiveFonts";
    default: return nullptr;
    }
}

} // namespace

SourceItemList SourceListConfiguration::children(const SourceItem *item) const
{
    const auto *special = dynamic_cast<const SpecialSet *>(item ? item : m_sources.rootItem().get());
    return special ? special->possibleItems() : SourceItemList();
}

int SourceListConfiguration::stateForSSAdvanced() const
{
    const int on = int(pref("showApplicationSets")) + int(pref("showFontRequests"))
                   + int(pref("showActiveFonts"));
    // All three on gives 1, none gives 0, and one or two give the mixed -1.
    return on == 3 ? 1 : on == 0 ? 0 : -1;
}

int SourceListConfiguration::checkboxState(const SourceItem &item) const
{
    const int type = item.type();
    if (type == 14)
        return stateForSSAdvanced();
    // With showStore off the box is clear and disabled, yet the stored showStoreFavorites keeps
    // its value and counts again once the store is back.
    if (type == 11)
        return pref("showStore") && pref("showStoreFavorites");
    const char *key = keyForType(type);
    return key ? pref(key) : 1;
}

bool SourceListConfiguration::checkboxEnabled(const SourceItem &item) const
{
    if (item.type() == 0)
        return false;
    return item.type() != 11 || pref("showStore");
}

bool SourceListConfiguration::toggleType(int type)
{
    switch (type) {
    case 3: m_sources.setShowConflictItem(!pref("showConflicts")); return true;
    case 4: m_sources.setShowSystemFontsItem(!pref("showSystemFontsInSources")); return true;
    case 20: m_sources.setShowCollectionsItem(!pref("showCollections")); return true;
    case 40: m_sources.setShowLastImportedItem(!pref("showLastImported")); return true;
    case 70: m_sources.setShowNimbrelItem(!pref("showNimbrel")); return true;
    case 12: {
        const bool show = !pref("showStore");
        UserDefaults::standardUserDefaults().setBool(show, QStringLiteral("showStore"));
        m_sources.setShowStoreItem(show);
        return true;
    }
    case 11: m_sources.setShowStoreFavoritesItem(!pref("showStoreFavorites")); return true;
    case 30: m_sources.setShowApplicationSetsItem(!pref("showApplicationSets")); return true;
    case 50: m_sources.setShowFontRequestsItem(!pref("showFontRequests")); return true;
    case 66: m_sources.setShowActiveFontsItem(!pref("showActiveFonts")); return true;
    case 14: {
        // A mixed state turns everything on: with one or two shown the state is -1, so show is
        // true. Only a click with all three on hides them.
        const bool show = stateForSSAdvanced() != 1;
        m_sources.setShowApplicationSetsItem(show);
        m_sources.setShowFontRequestsItem(show);
        m_sources.setShowActiveFontsItem(show);
        return true;
    }
    default:
        return false;
    }
}

bool SourceListConfiguration::toggleVisibleItem(const SourceItem &item)
{
    if (!checkboxEnabled(item))
        return false;
    return toggleType(item.type());
}

void SourceListConfiguration::open(bool storeAllowed)
{
    const SpecialSet::Ptr root = m_sources.rootItem();
    // Taken out first, so that reopening with storeAllowed false drops an item added by an earlier
    // open().
    root->removePossibleItem(m_sources.storeItem().get());
    if (storeAllowed)
        root->addPossibleItem(m_sources.storeItem());
    m_backup.clear();
    for (const char *key : kKeys)
        m_backup.insert(QString::fromLatin1(key), pref(key));
}

void SourceListConfiguration::resetAndClose()
{
    for (const char *key : kKeys) {
        const QString name = QString::fromLatin1(key);
        // A matching preference must be skipped, since a toggle would move it away from its saved
        // value. Without a preceding open() the backup is empty and nothing changes.
        if (!m_backup.contains(name) || pref(key) == m_backup.value(name))
            continue;
        // Type 14 is not listed because it has no preference of its own; its three are restored
        // one by one.
        for (const int type : {3, 4, 20, 40, 70, 12, 11, 30, 50, 66})
            if (qstrcmp(keyForType(type), key) == 0)
                toggleType(type);
    }
    close();
}
