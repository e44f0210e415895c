#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <functional>

// A column whose cell the owner chooses per row: one delegate that hands painting and
// editing to the one the provider picks, or to the default.
class MultipleCellsTableColumn : public QStyledItemDelegate
{
public:
    using Provider = std::function<QAbstractItemDelegate *(const QModelIndex &)>;
    explicit MultipleCellsTableColumn(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void setProvider(Provider provider) { m_provider = std::move(provider); }
    QAbstractItemDelegate *dataCellForRow(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    Provider m_provider;
};

// A table that never selects a row (its cells host whole views). A reload takes the hosted
// views away; the next drawing puts back those of the rows that remain.
class ViewContainingTableView : public QTableView
{
public:
    explicit ViewContainingTableView(QWidget *parent = nullptr);
    void reset() override;
};

