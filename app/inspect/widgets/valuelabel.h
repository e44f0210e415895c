#pragma once

#include <QLabel>
#include <QStaticText>
#include <QTextLayout>

#include <memory>
#include <vector>

// A value's text, word-wrapped and selectable. A selectable label keeps a text document that it
// fills and lays out several times over for each new value; while nobody selects in it, the
// text is drawn and measured from one kept layout, to the same pixels, and the document is
// filled only once the user presses in the label or gives it the focus.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(QWidget *parent = nullptr);
    ~ValueLabel() override;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label's own text document draws it now: the user selects in it, or it has the focus.
    bool drawsWithTextControl() const;

    // The text's paragraphs laid out at a width as the label's document lays them out.
    struct Layout
    {
        QString text;
        QString font;
        int width = -1;
        int alignment = 0;
        std::vector<std::unique_ptr<QTextLayout>> blocks;
        qreal height = 0;
        qreal contentsWidth = 0;
    };
    static void layOut(Layout &layout, const QString &text, const QFont &font, int width, int alignment);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void beginInteraction();
    bool drawsOwnText() const;
    int textWidthFor(int width) const;
    const Layout &layoutAt(int textWidth) const;

    // What the page's layout asks of a value over and over in each pass (both hints, the
    // height at its own width and at that of its one-line hint), kept for the text, font,
    // margins and alignment it was asked with.
    struct Measured
    {
        QString text;
        QMargins margins;
        int margin = 0;
        int alignment = 0;
        QSize minimum;
        int widths[2] = {-1, -1};
        int heights[2] = {0, 0};
        int nextWidth = 0;
        QSize hint;
        QSize minimumHint;
    };
    Measured &measured() const;
    int measuredHeightForWidth(int width) const;
    const QString &fontKey() const;

    mutable std::shared_ptr<const Layout> m_layout;
    mutable Measured m_measured;
    mutable QString m_fontKey;
    // The text the user started selecting in; another value ends the selection.
    QString m_interactionText;
    bool m_interacting = false;
};

// A row's title: one line of plain text, laid out once for both its size and its drawing.
// The titles of a large selection hold its counts, which change with every click in the list.
// A title with a mnemonic, one disabled, or one centred or not at the top, is the label's own.
class TitleLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawsOwnText() const;
    const QStaticText &line() const;

    mutable QStaticText m_line;
    mutable QString m_lineText;
    mutable QString m_fontKey;
    mutable bool m_lineMade = false;
};
