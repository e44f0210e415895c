#pragma once

#include "library/librarytypes.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

class ConflictController;
class FontConflictCollection;

// The outline of the conflicts view (and of the already-active alert): conflict groups,
// containers and faces. A thin adapter: rows are built when first shown and the controller
// decides what a click on the status cell does.
class ConflictModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { StatusColumn, MainColumn, PsNameColumn, FormatColumn, VersionColumn,
                  PathColumn, ColumnCount };
    enum Role { IsGroupRole = Qt::UserRole + 1, IsRadioRole, PathRole };

    // Follows the controller's list (the conflicts view).
    explicit ConflictModel(ConflictController *controller, QObject *parent = nullptr);
    // A fixed list of containers with their faces (the alert's outlines).
    explicit ConflictModel(const FontContainerList &containers, QObject *parent = nullptr);
    ~ConflictModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The containers behind rows: a group gives its containers, a face its container.
    FontContainerList containersForIndexes(const QModelIndexList &indexes) const;
    FontContainerPtr containerAt(const QModelIndex &index) const;
    // The row of a top-level container, for selecting it after a scan.
    QModelIndex indexOfContainer(const FontContainerPtr &container) const;

    void reload();

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    void ensureChildren(Node *node) const;
    int kind() const;

    ConflictController *m_controller = nullptr;
    FontContainerList m_fixed;
    std::unique_ptr<Node> m_root;
};
