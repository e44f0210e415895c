#pragma once

#include "additions/widgets/cellsupport.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

// A cell that shows a whole view in its place: the owner gives each row's view just before
// the row is drawn; drawing puts the view on the cell's frame and into the table once. The
// criteria variant draws the standard cell underneath first; the plain variant draws nothing
// of its own. The views stay the owner's.
class ViewHostingCell : public QStyledItemDelegate
{
public:
    enum Kind { Criteria, Plain };
    using ViewProvider = std::function<QWidget *(const QModelIndex &)>;

    explicit ViewHostingCell(Kind kind = Plain, QObject *parent = nullptr);
    void setViewProvider(ViewProvider provider) { m_provider = std::move(provider); }
    Kind kind() const { return m_kind; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Kind m_kind;
    ViewProvider m_provider;
};

using CriteriaTableViewCell = ViewHostingCell;

// A text cell with a small store-link arrow at its right end, shown while "showFontStoreLinks"
// is on and the store may be shown; a click that starts and ends on the arrow is reported.
class LinkCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kStripWidth = 17;
    explicit LinkCell(QObject *parent = nullptr);

    // 1 while the mouse is held down on the arrow, else 0.
    int linkType() const { return m_link.pressed ? 1 : 0; }
    static bool arrowShown();
    // The square that takes clicks, and where the arrow is drawn.
    static QRectF hitSquare(const QRectF &frame);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Tracks a press on the arrow until the release; true while the click is the cell's.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // The press that started the click was on this row.
    void didClickOnLink(const QModelIndex &index);

private:
    CellSupport::LinkTracking m_link;
};
