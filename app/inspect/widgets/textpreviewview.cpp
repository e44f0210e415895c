/*
 * Shows a text in a scroll area whose single child, the canvas, is as wide as the viewport and as
 * tall as the text needs. m_layout both measures and draws: reloadAndDisplay asks it for the
 * height and sizes the canvas, whose paint event then has it draw. A change to the layout
 * therefore needs reloadAndDisplay, while a new colour needs only a repaint.
 */
#include "inspect/widgets/textpreviewview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

class TextPreviewView::Canvas : public QWidget
{
public:
    explicit Canvas(TextPreviewView *owner) : QWidget(owner), m_owner(owner)
    {
        setAccessibleName(tr("Text preview"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_owner->m_layout.draw(painter, rect(), m_owner->m_textColor, m_owner->m_background);
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { emit m_owner->textCustomizationRequested(); }

private:
    TextPreviewView *m_owner;
};

TextPreviewView::TextPreviewView(QWidget *parent) : QScrollArea(parent), m_canvas(new Canvas(this))
{
    setWidget(m_canvas);
    // The canvas keeps the size that reloadAndDisplay gives it.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text takes the width beside the scroller, whether or not it scrolls.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
}

void TextPreviewView::setTextColor(const QColor &color)
{
    m_textColor = color;
    m_canvas->update();
}

void TextPreviewView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    // The viewport gets the colour too, for any part of it that the canvas does not cover.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, color);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    m_canvas->update();
}

void TextPreviewView::setFont(const TextEngine::FacePtr &face, const QString &text, bool waterfall,
                              const QList<TextEngine::FeatureSetting> &features)
{
    m_layout.setWaterfall(waterfall);
    m_layout.setFeatures(features);
    m_layout.setFace(face);
    // Without a face the layout keeps its last text.
    if (face)
        m_layout.setText(text);
    reloadAndDisplay();
    verticalScrollBar()->setValue(0);
}

void TextPreviewView::reloadAndDisplay()
{
    const QSize visible = viewport()->size();
    const double height = m_layout.heightForVisibleSize(visible.width(), visible.height());
    // Rounded up, so that a height of 812.2 gets 813 pixels and the last line is not cut.
    m_canvas->resize(visible.width(), int(std::ceil(height)));
    m_canvas->update();
}

void TextPreviewView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The height depends on the visible size, so it is measured again; unlike setFont, this does
    // not scroll to the top.
    reloadAndDisplay();
}
