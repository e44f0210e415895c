#pragma once

#include "library/librarytypes.h"
#include "sets/classificationcontroller.h"

#include <QAbstractItemModel>
#include <QHash>

// One classification axis (1 usages, 2 themes, 3 categories) as an outline: the maker's
// list and, once it has entries, the custom list, each entry with a tri-state check box that
// tags or untags every selected face at once.
class ClassificationTaggingModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { StateColumn, NameColumn };

    explicit ClassificationTaggingModel(int type, QObject *parent = nullptr);

    int type() const { return m_type; }
    void setFontsToClassify(const FontList &fonts);
    FontList fontsToClassify() const { return m_fonts; }
    // Recomputes the states of both lists (another window changed the tags).
    void refreshStates();
    // 1 every face carries the entry, 0 none, -1 mixed.
    int stateOfEntry(const QModelIndex &index) const;
    int stateOfGroup(int group) const;
    // The check box of the row clicked: an entry is tagged or untagged on every face; a
    // group drops all its tags after the user agrees.
    void toggle(const QModelIndex &index);
    bool isGroup(const QModelIndex &index) const;

    // The user's own entries: added under a proposed name, renamed in place, removed (after
    // asking when a face carries the entry).
    bool isCustomEntry(const QModelIndex &index) const;
    // The new entry's row; invalid when none could be made.
    QModelIndex addCustomEntry();
    bool removeCustomEntry(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const ClassificationList &list(int group) const;
    void removeAllTags(int group);
    void finishChange(const QString &batch);

    int m_type;
    FontList m_fonts;
    QHash<int, int> m_states[2]; // by entry id, for the maker's and the custom list
};
