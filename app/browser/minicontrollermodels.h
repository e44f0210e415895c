#pragma once

#include "sets/sourceitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QStringList>

class MiniController;

// Font View's list: the library font list's rows with the mini window's own columns
// ("status", "main", "formatNameShort", "formatName"), whatever columns the main window shows.
class MiniFontListModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit MiniFontListModel(QObject *parent = nullptr);
    static const QStringList &columnIdentifiers();

    void setSourceModel(QAbstractItemModel *model) override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QModelIndex sourceCell(const QModelIndex &proxyIndex, const QString &identifier) const;
};

// Set View's tree: the user's or the servers' sets with their activation checkboxes.
class MiniSetModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Columns { StatusColumn = 0, MainColumn = 1 };
    enum Roles { BadgeRole = Qt::UserRole + 20 };

    explicit MiniSetModel(MiniController *controller, QObject *parent = nullptr);

    void reload();
    SourceItemPtr itemAt(const QModelIndex &index) const;
    QModelIndex indexForItem(const SourceItem *item, int column = MainColumn) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The checkbox of a row: activates or deactivates the selected set, in the direction the
    // row's state gives (with the Option key, Alt here, a mixed set is deactivated).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The check box of the row was clicked: the row is selected before its set is worked on.
    void checkboxClicked(const QModelIndex &row);

private:
    struct Node
    {
        SourceItemPtr item;
        const SourceItem *parent = nullptr;
        int row = 0;
    };
    void walk(const SourceItemPtr &item, const SourceItem *parent);

    MiniController *m_controller;
    QHash<const SourceItem *, Node> m_nodes;
};
