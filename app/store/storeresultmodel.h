#pragma once

#include "store/storeitems.h"

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QStringList>

#include <memory>
#include <vector>

// A store font a selection stands for: a weight or a value-pack member. Families, libraries
// and orders are only ways of choosing them.
struct StoreSelectedFont
{
    const void *item = nullptr;
    bool isPackMember = false;
    const QVariantMap *infos = nullptr;
    // The item's "format": a pack member's own, else the weight's.
    QString format() const;
};

// The store's font lists (result list and the browser's family list): a tree of libraries,
// families, weights and value-pack members over a `StoreItem` root. Columns by identifier:
// "name", "designer", "format", "price", "priceWithVat", "materialnr", "features".
class StoreResultModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { Name, Designer, Format, Price, PriceWithVat, MaterialNumber, Features, ColumnCount };
    enum class Kind { Root, Library, Family, Weight, PackMember };
    // The features column's character-set and feature codes, a QStringList.
    static constexpr int FeatureCodesRole = Qt::UserRole + 1;

    explicit StoreResultModel(QObject *parent = nullptr);
    ~StoreResultModel() override;

    // Setting the same root again does nothing. The old root is kept alive by whoever else
    // holds it (the history).
    void setRootItem(std::shared_ptr<StoreItem> root);
    const std::shared_ptr<StoreItem> &rootItem() const { return m_root; }
    void setCurrency(const QString &currency);

    static QString columnIdentifier(int column);
    Kind kindAt(const QModelIndex &index) const;
    const void *itemAt(const QModelIndex &index) const;
    const QVariantMap *infosAt(const QModelIndex &index) const;

    // Sorts the weights of every family by the parameters and tells the views (rows keep
    // their places in the tree; persistent indexes follow their items).
    void sortWithParameters(const QVariantMap &parameters);

    // The fonts the rows stand for, in row order, each once.
    std::vector<StoreSelectedFont> fontsForRows(QModelIndexList rows) const;
    // One line per selected weight: name, format and price with the currency, tab-separated.
    QString copyText(QModelIndexList rows) const;
    // The weight rows whose "materialnr" is among the numbers, in tree order.
    QModelIndexList weightsWithMaterialNumbers(const QStringList &numbers) const;
    // The families, in tree order (for expanding them).
    QModelIndexList familyIndexes() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Type-to-select over the names, without making a text for every row it passes.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    struct Node;
    struct Row
    {
        Kind kind = Kind::Root;
        const void *item = nullptr;
    };
    // What a row shows, without making a node for it.
    Row rowFor(const QModelIndex &index) const;
    Node *nodeFor(const QModelIndex &index) const;
    Node *childNode(Node *node, int row) const;
    int childCount(const Node &node) const;
    QString text(const QModelIndex &index, int column) const;
    void sortedByRow(QModelIndexList &rows) const;

    std::shared_ptr<StoreItem> m_root;
    std::unique_ptr<Node> m_rootNode;
    QString m_currency;
};
