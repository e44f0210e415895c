#pragma once

#include <QColor>
#include <QWidget>

// The label colour picker: a row of eight cells, no label and the seven label colours. The
// choice is the cell under the mouse when the button goes up, wherever it went down.
class LabelColorSelectionView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCellWidth = 18;
    static constexpr int kCellHeight = 18;

    explicit LabelColorSelectionView(QWidget *parent = nullptr);
    ~LabelColorSelectionView() override;

    int selectedLabelColorID() const { return m_selected; }
    // Does not emit labelColorDidChange.
    void setSelectedLabelColorID(int labelColorID);
    int highlightedLabelType() const { return m_highlighted; }

    // The cell's rectangle; cell 0 is followed by a 4-point gap, the others by 1 point.
    static QRect cellRect(int cell);
    // The cell at the point, or -1 (a gap or outside).
    static int labelIdForPoint(const QPointF &point);

    QSize sizeHint() const override;

signals:
    // The user released the mouse over a cell (also when the id did not change).
    void labelColorDidChange(int labelColorID);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    int m_selected = 0;
    int m_highlighted = -1;
    bool m_mouseDown = false;
};

// A 20-point square showing a text or background colour; a click opens the colour dialog,
// whose every change comes back through colorChanged.
class VLColorChooser : public QWidget
{
    Q_OBJECT

public:
    explicit VLColorChooser(QWidget *parent = nullptr);

    void setIsBackground(bool background);
    bool isBackground() const { return m_isBackground; }
    // An invalid colour draws black.
    QColor color() const { return m_color.isValid() ? m_color : QColor(Qt::black); }
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {20, 20}; }

signals:
    void colorChanged(VLColorChooser *chooser);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openPanel();
    bool m_isBackground = false;
    QColor m_color;
};
