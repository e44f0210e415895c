#pragma once

#include <QImage>
#include <QWidget>

// The translucent badge laid over a list while fonts are activated or deactivated: the
// application's icon beside the running action's text.
class FontActionStatusView : public QWidget
{
    Q_OBJECT

public:
    explicit FontActionStatusView(QWidget *parent = nullptr);

    // Type 0 activates, any other deactivates.
    void createBadgeFor(qint64 count, int type);
    void createBadgeWithString(const QString &text);
    const QImage &badge() const { return m_badge; }
    // Where the badge is drawn: centred, not rounded.
    QPointF badgeOrigin() const;
    static QString textFor(qint64 count, int type);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_badge;
};
