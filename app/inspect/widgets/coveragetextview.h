#pragma once

#include "print/textengine.h"

#include <QWidget>

// A text in one face at one size, wrapped to the width it is given, with the characters the
// face lacks left blank or drawn in red from a substitute face.
class CoverageTextView : public QWidget
{
    Q_OBJECT
public:
    explicit CoverageTextView(QWidget *parent = nullptr);

    void setText(const QString &text, TextEngine::FacePtr face, double size,
                 bool previewMissingCharacters);
    void setPreviewMissingCharacters(bool preview);
    const QString &text() const { return m_text; }
    double fontSize() const { return m_fontSize; }
    bool previewsMissingCharacters() const { return m_previewMissingCharacters; }
    // Lays the text out for the width (the enclosing scroll area's, when there is one) and
    // takes that width and the text's height as its fixed size.
    void relayout();
    int lineCount() const { return int(m_layout.lines.size()); }
    double lineHeight() const { return m_lineHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int availableWidth() const;

    QString m_text;
    TextEngine::FacePtr m_face;
    double m_fontSize = 0;
    bool m_previewMissingCharacters = false;
    bool m_hasPlatformFont = false;
    double m_ascender = 0;
    double m_lineHeight = 0;
    TextEngine::TextLayout m_layout;
    QWidget *m_watchedViewport = nullptr;
};
