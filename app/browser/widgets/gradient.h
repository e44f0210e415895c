#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

// The application's two-colour linear gradient: label rows, selection plates, headers and
// panels all paint with it.
class VLGradient
{
public:
    VLGradient(const QColor &beginning, const QColor &ending);
    // Lighter at the beginning (0.5 toward white), darker at the end (0.1 toward black); the
    // lists draw label colours with it.
    static VLGradient gradientWithNegativeBlendedColor(const QColor &color);

    QColor beginningColor() const { return m_beginning; }
    QColor endingColor() const { return m_ending; }

    // Not vertical: the beginning colour along the rect's top edge, the ending colour along its
    // bottom. Vertical: beginning at the right, ending at the left. Unclipped, the band covers
    // the painter's whole clip across the other axis.
    void drawInRect(QPainter &painter, const QRectF &rect, bool vertical = false, bool clip = false) const;
    void drawInClippedRect(QPainter &painter, const QRectF &rect, bool vertical = false) const
    {
        drawInRect(painter, rect, vertical, true);
    }

private:
    QColor m_beginning;
    QColor m_ending;
};

// Background panels the window layouts put behind groups of controls.
class GradientView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

class ColoredBackgroundView : public QWidget
{
public:
    using QWidget::QWidget;
    // Invalid colours are not drawn; neither setter repaints by itself.
    void setBackgroundColor(const QColor &color) { m_background = color; }
    void setBottomBorderColor(const QColor &color) { m_bottomBorder = color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_background;
    QColor m_bottomBorder;
};

