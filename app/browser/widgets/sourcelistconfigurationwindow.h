#pragma once

#include "browser/sourcelistconfiguration.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

// The sheet showing the optional source-list items with a checkbox each. Every click takes
// effect at once; Done keeps the changes, Reset (and Escape) undoes them.
class SourceListConfigurationWindow : public QDialog
{
    Q_OBJECT

public:
    SourceListConfigurationWindow(SourcesController &sources, bool storeAllowed, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // The row of the item of this type, or null.
    QTreeWidgetItem *rowOfType(int type) const;
    void reject() override;

private:
    void reload();
    void refreshStates();
    void showState(QTreeWidgetItem *row, const SourceItem &item);
    void addChildren(const SourceItem *parent, QTreeWidgetItem *into);

    SourceListConfiguration m_configuration;
    QTreeWidget *m_tree;
    bool m_reloading = false;
};
