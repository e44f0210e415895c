#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

// A rating drawn as five stars that the user sets by clicking or dragging across them.
// Values 0 to 5 are editable; -1 to -5 show that many stars disabled; -10 (or no value)
// shows nothing.
class RatingCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr qreal kStarSize = 12.0; // the star width W and height

    struct Style {
        bool highlighted = false; // a selected row of a focused list in the active window
        bool displayPlaceholders = false;
        bool useBlackStar = false;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void setAlwaysDisplayPlaceholders(bool display) { m_style.displayPlaceholders = display; }
    void setUseBlackStar(bool black) { m_style.useBlackStar = black; }
    const Style &style() const { return m_style; }

    // The rating a point gives in a cell drawn in the frame: 0 at or left of the first star,
    // n over the n-th star or the gap after it, at most 5.
    static int ratingForPoint(const QPointF &point, const QRectF &frame);
    static void drawStars(QPainter &painter, const QRectF &frame, const QVariant &value, const Style &style);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {int(5 * (kStarSize + 1) + 4), int(kStarSize + 4)};
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Tracking makes no editor: the stars are the control.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

private:
    Style m_style;
    QPersistentModelIndex m_tracked;
    int m_trackedValue = 0;
};

// A control with one rating cell: the information panels' and the batch sheet's field.
// It never takes the keyboard focus: Tab passes it by.
class RatingControl : public QWidget
{
    Q_OBJECT

public:
    enum Kind {
        FontInfo,     // placeholders always, black stars
        SmartSetInfo, // placeholders always, grey stars
    };
    explicit RatingControl(Kind kind = SmartSetInfo, QWidget *parent = nullptr);

    // An int from -10 to 5, or invalid for nothing.
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);

    QSize sizeHint() const override;

signals:
    // Sent once when the mouse goes up, with the new rating.
    // Unconnected: the batch sheet reads the value when it saves; tests watch the clicks.
    void ratingChanged(int rating);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool canTrack() const;
    RatingCell::Style m_style;
    QVariant m_value;
    bool m_tracking = false;
};

