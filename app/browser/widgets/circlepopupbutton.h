#pragma once

#include <QComboBox>

// A rounded pop-up, 18 points high, drawn from its own artwork: caps and a stretched middle,
// the title cut at the tail and the arrows right after it. It dims while no window of the
// application is active, and when disabled.
class CirclePopUpButton : public QComboBox
{
    Q_OBJECT

public:
    enum Artwork { Normal, Down, Deactivated };
    static constexpr int kHeight = 18;
    static constexpr int kCapWidth = 9;
    static constexpr int kTitleLeft = 11;

    explicit CirclePopUpButton(QWidget *parent = nullptr);

    // Some window of the application is active.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHighlighted() const { return m_highlighted; }
    Artwork artwork() const;
    // Where the title and the arrows are drawn.
    QRectF titleRect() const;
    QString displayedTitle() const;
    QRectF arrowsRect() const;
    static QSizeF arrowsSize() { return {7, 10}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_active = false;
    bool m_highlighted = false;
};
