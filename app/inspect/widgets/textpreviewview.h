#pragma once

#include "inspect/textpreview.h"

#include <QScrollArea>
#include <QWidget>

// A text preview in one face inside its own scroll area: it always takes the visible width
// and its height from its content (block or waterfall). A double click asks for the text
// customisation.
class TextPreviewView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TextPreviewView(QWidget *parent = nullptr);

    TextPreviewLayout &layout() { return m_layout; }
    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    // Replaces face, text, mode and features and scrolls to the top; a null face keeps the text.
    void setFont(const TextEngine::FacePtr &face, const QString &text, bool waterfall,
                 const QList<TextEngine::FeatureSetting> &features);
    // After a change of the layout's settings: measure again and redraw.
    void reloadAndDisplay();

signals:
    void textCustomizationRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    TextPreviewLayout m_layout;
    Canvas *m_canvas;
    QColor m_textColor = Qt::black;
    QColor m_background = Qt::white;
};
