#pragma once

#include "browser/widgets/gradient.h"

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
    bool drawsOwnDivider() const { return m_drawOwnDivider; }
    void setDrawOwnDivider(bool draw);

    // Paints the divider into the rect (the handle calls it).
    void drawDividerInRect(QPainter &painter, const QRect &rect, QWidget *handle) const;

protected:
    QSplitterHandle *createHandle() override;

private:
    double m_thickness = -1; // not set
    bool m_drawOwnDivider = false;
};
