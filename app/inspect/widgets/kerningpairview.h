#pragma once

#include "print/textengine.h"

#include <QWidget>

// One kerning pair drawn large: the second glyph at its kerned place, its outline at the
// unkerned one, dashed guides for the baseline and both places.
class KerningPairView : public QWidget
{
    Q_OBJECT
public:
    explicit KerningPairView(QWidget *parent = nullptr);

    // Units per em from the analysis; 0 leaves the view white (no offset can be had).
    void setFace(TextEngine::FacePtr face, uint16_t unitsPerEm);
    void showPair(uint16_t leftGlyph, uint16_t rightGlyph, int16_t kerningValue, double fontSize);
    bool isEmpty() const { return m_isEmpty; }

    struct Layout
    {
        double baseline = 0; // y downwards
        double leftOrigin = 0;
        double unkerned = 0; // x of the right glyph without kerning
        double kerned = 0;
    };
    std::optional<Layout> layout() const;

    QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextEngine::FacePtr m_face;
    bool m_isEmpty = true;
    double m_fontSize = 0;
    int16_t m_kerningValue = 0;
    uint16_t m_leftGlyph = 0;
    uint16_t m_rightGlyph = 0;
    uint16_t m_unitsPerEm = 0;
};
