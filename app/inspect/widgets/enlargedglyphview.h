#pragma once

#include "print/textengine.h"

#include <QWidget>

// The selected glyph drawn large between guide lines for the descender, ascender and
// x-height, with two vertical lines enclosing its advance and the baseline.
class EnlargedGlyphView : public QWidget
{
    Q_OBJECT
public:
    explicit EnlargedGlyphView(QWidget *parent = nullptr);

    void setCharacter(char32_t character, uint32_t glyph);
    void setFontSize(double size);
    void setFace(TextEngine::FacePtr face, double size);

    // Where the guides lie in widget coordinates (y downwards); for drawing and for tests.
    struct Guides
    {
        double baseline = 0, descender = 0, ascender = 0, xHeight = 0;
        double left = 0, right = 0;
    };
    std::optional<Guides> guides() const;

    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextEngine::FacePtr m_face;
    double m_fontSize = 0;
    char32_t m_character = 0;
    uint32_t m_glyph = 0;
};
