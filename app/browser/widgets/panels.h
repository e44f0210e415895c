#pragma once

#include "browser/widgets/gradient.h"

#include <QImage>
#include <QLabel>
#include <QSplitter>
#include <QWidget>

// A split view with its own divider (a light gradient with a dimple and two edge lines),
// hidden draggers, a settable thickness and colour, and tab-button layout.
class ExtendedSplitView : public QSplitter
{
    Q_OBJECT

public:
    explicit ExtendedSplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    // The set thickness, or the style's own while none is set.
    double dividerThickness() const;
    void setDividerThickness(double thickness);
    QColor dividerColor() const;
    void setDividerColor(const QColor &color);
    bool drawsOwnDivider() const { return m_drawOwnDivider; }
    void setDrawOwnDivider(bool draw);
    bool hidesDraggers() const { return m_hideDraggers; }
    void setHideDraggers(bool hide);

    void collapseSubView(QWidget *view);
    void expandSubView(QWidget *view);
    // Every pane holds one tab button: equal widths of floor(W / n) - thickness.
    void prepareForHorizontalTabButtons();
    // Side by side with exactly two panes: the left (right) pane's width; 0 otherwise.
    double currentLeftWidth() const;
    double currentRightWidth() const;

    // Paints the divider into the rect (the handle calls it).
    void drawDividerInRect(QPainter &painter, const QRect &rect, QWidget *handle) const;

protected:
    QSplitterHandle *createHandle() override;

private:
    double m_thickness = -1; // not set
    QColor m_dividerColor;
    bool m_drawOwnDivider = false;
    bool m_hideDraggers = false;
};

// The header of the information pane: icon, title and label colour of the shown item as a
// tinted band with a coloured base line; several labels show eight dots at the right.
class SmallInfoTopView : public QWidget
{
    Q_OBJECT

public:
    enum class Label { None, One, Several };
    explicit SmallInfoTopView(QWidget *parent = nullptr);
    ~SmallInfoTopView() override;

    // An invalid colour with `several` set stands for several labels.
    void setImage(const QImage &image, const QColor &labelColor, const QString &text, bool several = false);
    void setLabelColor(const QColor &color, bool several = false);
    QString text() const { return m_text; }
    Label label() const { return m_label; }
    // The rectangle the title is drawn in.
    QRectF textRect() const;

    QSize sizeHint() const override { return {200, 32}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_image;
    QString m_text;
    QColor m_color;
    Label m_label = Label::None;
};

// A one-line status text, centred unless told otherwise; a text wider than the view starts
// at its left edge and is cut at the end.
class InfoView : public QWidget
{
public:
    explicit InfoView(QWidget *parent = nullptr);
    QString stringValue() const { return m_title; }
    void setStringValue(const QString &text);
    void setTextAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Where the text goes in the view.
    QRectF textRect() const;
    QSize sizeHint() const override { return {200, 18}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QString m_title;
};

// An image view that takes a dropped file; only the first of several is passed on.
class DragAndDropImageView : public QLabel
{
    Q_OBJECT

public:
    explicit DragAndDropImageView(QWidget *parent = nullptr);

signals:
    void fileWasDragged(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
