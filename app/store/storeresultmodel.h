#pragma once

#include "store/storeitems.h"

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QSet>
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

// The store's font lists (result list and the browser's family list) over a `StoreItem` root:
// the tree of libraries, families, weights and value-pack members shown flat, one model row
// per shown row, each knowing its depth. The model holds which rows are open (families open,
// libraries and packs closed, at first); opening a row inserts the rows under it, closing
// removes them, so a view lays out only plain rows. Columns by identifier: "name",
// "designer", "format", "price", "priceWithVat", "materialnr", "features".
class StoreResultModel : public QAbstractItemModel
{
    Q_OBJECT
    struct Row;

public:
    enum Column { Name, Designer, Format, Price, PriceWithVat, MaterialNumber, Features, ColumnCount };
    enum class Kind : quint8 { Root, Library, Family, Weight, PackMember };
    // The features column's character-set and feature codes, a QStringList.
    static constexpr int FeatureCodesRole = Qt::UserRole + 1;

    // The rows a new root shows, made apart from a model: a worker that builds a root makes
    // them too, so that showing tens of thousands of families costs the painting thread
    // little. Good for that root as long as it does not change.
    class Outline
    {
    public:
        Outline() : m_root(nullptr) {}

    private:
        friend class StoreResultModel;
        const StoreItem *m_root;
        std::vector<Row> m_rows;
    };
    static Outline outlineFor(const std::shared_ptr<StoreItem> &root);

    explicit StoreResultModel(QObject *parent = nullptr);
    ~StoreResultModel() override;

    // Setting the same root again does nothing. The old root is kept alive by whoever else
    // holds it (the history). A new root shows its families open; an outline made for it
    // saves making its rows here.
    void setRootItem(std::shared_ptr<StoreItem> root, Outline outline = {});
    const std::shared_ptr<StoreItem> &rootItem() const { return m_root; }
    void setCurrency(const QString &currency);

    static QString columnIdentifier(int column);
    Kind kindAt(const QModelIndex &index) const;
    const void *itemAt(const QModelIndex &index) const;
    const QVariantMap *infosAt(const QModelIndex &index) const;

    // The outline: 0 for the root's rows, one more for each row it is shown under.
    int depthAt(const QModelIndex &index) const;
    // A row with rows under it: a library or family with any, a value pack.
    bool isExpandable(const QModelIndex &index) const;
    bool isOpen(const QModelIndex &index) const;
    // Shows or hides the rows under an expandable row; false when nothing changed.
    bool setOpen(const QModelIndex &index, bool open);
    // The row this one is shown under (a weight's family); invalid for the root's rows.
    QModelIndex ownerRow(const QModelIndex &index) const;
    // The rows shown directly under a row (none while it is closed); tests walk the tree with it.
    QModelIndexList rowsUnder(const QModelIndex &index) const;
    // A row's place in the tree (its position in the root, then in each item under it),
    // which opening and closing rows does not change; and the row shown for such a place,
    // invalid while it is hidden or gone.
    QList<int> treePath(const QModelIndex &index) const;
    QModelIndex rowForTreePath(const QList<int> &path) const;
    // Type-to-select: the first of the root's rows from `from` on (wrapping round) whose name
    // begins with the text; -1 when none.
    int topRowStartingWith(int from, const QString &text, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    // Sorts the weights of every family by the parameters and tells the views (rows keep
    // their places in the tree; persistent indexes follow their items).
    void sortWithParameters(const QVariantMap &parameters);

    // The fonts the rows stand for, in row order, each once.
    std::vector<StoreSelectedFont> fontsForRows(QModelIndexList rows) const;
    // One line per selected weight: name, format and price with the currency, tab-separated.
    QString copyText(QModelIndexList rows) const;
    // The weight rows whose "materialnr" is among the numbers, in row order; a closed family
    // holding one is opened to show it.
    QModelIndexList weightsWithMaterialNumbers(const QStringList &numbers);
    // The family rows shown, in row order.
    QModelIndexList familyIndexes() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        const void *item = nullptr;
        int place = 0; // position among its owner's children
        Kind kind = Kind::Root;
        quint8 depth = 0;
    };
    using Toggled = QSet<const void *>;
    const Row *rowAt(const QModelIndex &index) const;
    bool itemIsOpen(Kind kind, const void *item) const { return itemIsOpen(m_toggled, kind, item); }
    static bool itemIsOpen(const Toggled &toggled, Kind kind, const void *item);
    static bool itemIsExpandable(Kind kind, const void *item);
    // Appends the item's row and, while it is open, the rows under it.
    static void appendRows(std::vector<Row> &rows, const Toggled &toggled, Kind kind, const void *item, int place,
                           int depth);
    static void appendChildRows(std::vector<Row> &rows, const Toggled &toggled, const Row &owner);
    static void buildRows(std::vector<Row> &rows, const StoreItem *root, const Toggled &toggled);
    int ownerRowOf(int row) const;
    int endOfBlock(int row) const;
    QString text(const Row &row, int column) const;
    QList<int> sortedRows(const QModelIndexList &rows) const;

    std::shared_ptr<StoreItem> m_root;
    std::vector<Row> m_rows;
    // Items whose open state differs from their kind's first one.
    QSet<const void *> m_toggled;
    QString m_currency;
};
