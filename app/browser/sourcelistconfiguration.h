#pragma once

#include "sets/sourceitem.h"

#include <QHash>
#include <QString>

class SourcesController;

// What the sheet that shows and hides the optional source-list items decides: the checkbox
// of each item, the effect of a click, and undoing every click since the sheet opened.
class SourceListConfiguration
{
public:
    explicit SourceListConfiguration(SourcesController &sources) : m_sources(sources) {}

    // The items the tree shows under an item (the root when null).
    SourceItemList children(const SourceItem *item) const;
    // 1 on, 0 off, -1 mixed (Activation Control with some of its items shown).
    int checkboxState(const SourceItem &item) const;
    bool checkboxEnabled(const SourceItem &item) const;
    // False when the item has no checkbox action (Library).
    bool toggleVisibleItem(const SourceItem &item);
    int stateForSSAdvanced() const;

    void open(bool storeAllowed = true);
    void close() { m_backup.clear(); }
    void resetAndClose();

private:
    bool toggleType(int type);

    SourcesController &m_sources;
    QHash<QString, bool> m_backup;
};
