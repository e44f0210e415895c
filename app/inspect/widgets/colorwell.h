#pragma once

#include <QPushButton>

// A button filled with its colour; a click opens the colour panel and every colour picked
// there is taken over at once.
class ColorWell : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorWell(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    // Does not emit `colorChanged`.
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {44, 23}; }

signals:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();
    QColor m_color = Qt::black;
};
