#pragma once

#include <QAbstractItemModel>
#include <QVariantMap>

#include <memory>
#include <vector>

// The store's catalogue as columns: top-level groups, their subgroups and, in the last
// column, font families. Every entry keeps "name", "id", "code" and "info"; an entry with an
// empty "code" is a family and has no column to its right. Children arrive from the store
// one entry at a time and are never reloaded.
class StoreBrowserModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit StoreBrowserModel(QObject *parent = nullptr);
    ~StoreBrowserModel() override;

    // The first column has been asked for (it is asked for once per run).
    bool rootRequested() const { return m_rootRequested; }
    void setRootRequested() { m_rootRequested = true; }
    // The root's request failed: the next visit asks again.
    void clearRootRequested() { m_rootRequested = false; }

    QVariantMap entryAt(const QModelIndex &index) const;
    bool isFamily(const QModelIndex &index) const;
    bool childrenLoaded(const QModelIndex &index) const;
    // Stores the "subgroups" of a reply under the entry (the root for an invalid index); an
    // entry that has its children keeps them.
    void setChildren(const QModelIndex &index, const QVariantList &subgroups);
    // The row whose name is the first one equal to or sorting after the typed text (names cut
    // to its length, any case); the last row when every name sorts before it.
    int rowForTypedText(const QModelIndex &parent, const QString &typed) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Entry;
    Entry *entryFor(const QModelIndex &index) const;

    std::unique_ptr<Entry> m_root;
    bool m_rootRequested = false;
};
