#pragma once

#include "browser/minicontroller.h"

#include <QImage>
#include <QTreeView>
#include <QWidget>

class QMenu;
class QWidgetAction;

// One entry of the mini window's source menu: a labelled separator, or a source with its
// image, a folder arrow and a count badge. Inside a menu it gets no clicks from the menu,
// so it triggers its action itself.
class MenuItemView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 220;
    static constexpr int kSourceHeight = 18;

    MenuItemView(bool isLabel, const QString &labelTitle, const SourceItemPtr &sourceItem,
                 QWidget *parent = nullptr);

    bool isLabel() const { return m_isLabel; }
    bool isFolder() const { return m_isFolder; }
    bool isExpandable() const { return m_isExpandable; }
    QString title() const { return m_title; }
    SourceItemPtr sourceItem() const { return m_sourceItem; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    // "%ld" in bold 10-point white on blue-grey (inverted when highlighted), 14 high and the
    // text's width plus 12 wide, with fully round ends.
    static QImage infoImageWithNumber(qint64 number, bool highlighted, qreal devicePixelRatio = 2.0);
    // A 16-point source image scaled to 12 points, for the button's title.
    static QImage downsizedSourceItemImage(const QImage &image);
    static QImage imageForSourceItem(const SourceItem &item);

    QSize sizeHint() const override;

signals:
    void triggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SourceItemPtr m_sourceItem;
    QImage m_image;
    QString m_title;
    bool m_isLabel = false;
    bool m_isFolder = false;
    bool m_isExpandable = false;
    bool m_highlighted = false;
};

// Puts entries into a menu as actions with their own views; sources carry the item as data.
QWidgetAction *addSourceItemAction(QMenu *menu, const MiniMenuEntry &entry);
QWidgetAction *addLabelledSeparator(QMenu *menu, const QString &title);
// The whole source menu with submenus for folders; `chosen` gets the entry's item.
void fillSourceMenu(QMenu *menu, const QList<MiniMenuEntry> &entries,
                    const std::function<void(const SourceItemPtr &)> &chosen);

// The mini window's list: label colours as rounded row backgrounds and, on selected rows, as
// a dot at the start of the name column.
class MiniOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit MiniOutlineView(QWidget *parent = nullptr);
    void setMainColumn(int column) { m_mainColumn = column; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    QColor labelColorAt(const QModelIndex &index) const;
    int m_mainColumn = 1;
};

// The 16-point image of an application set: the icon of its first program.
QImage applicationSetImage(const QString &applicationPath);

// The window's background: a light grey gradient, darker while the window is key, inside
// corners of radius 5 that stay transparent.
void paintMiniWindowBackground(QPainter &painter, const QRectF &bounds, bool keyWindow);
