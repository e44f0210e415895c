#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <functional>

class QMenu;

// Tables whose delete keys and context menus go to the owner: without a handler the delete
// keys do nothing at all and there is no menu; the selection stays as it is.
template <typename Base>
class DeleteKeyView : public Base
{
public:
    using Base::Base;
    void setDeleteHandler(std::function<void()> handler) { m_delete = std::move(handler); }
    void setMenuProvider(std::function<QMenu *(QContextMenuEvent *)> provider) { m_menu = std::move(provider); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::function<void()> m_delete;
    std::function<QMenu *(QContextMenuEvent *)> m_menu;
};

using DeleteTableView = DeleteKeyView<QTableView>;
using DeleteOutlineView = DeleteKeyView<QTreeView>;

// Return ends editing without moving on to the next row; the table keeps the focus.
class EndEditingTable : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};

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

// A table whose space key toggles the quick look through its owner, with or without
// modifiers.
class QuickLookTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

signals:
    void quickLookToggled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A text cell whose contents sit centred vertically at their natural height.
class VerticalCenterCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A check box drawn with the owner's images for on, mixed and off; the standard box where an
// image is missing; half opacity while pressed.
class ImageCheckboxCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setImageForOnState(const QImage &on, const QImage &mixed, const QImage &off);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QImage m_on, m_mixed, m_off;
};
