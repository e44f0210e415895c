#pragma once

#include <QStringList>
#include <QWidget>

// A font's character-set and feature codes as a vertical list: each code's picture with its
// short label. Clicking a row, or Return on the current one, asks for its explanation.
class StoreCharacterSetFeaturesView : public QWidget
{
    Q_OBJECT
public:
    explicit StoreCharacterSetFeaturesView(QWidget *parent = nullptr);

    void setFeatures(const QStringList &codes);
    const QStringList &features() const { return m_codes; }
    int currentRow() const { return m_current; }
    // The row whose picture or label holds the point, or -1.
    int rowAt(QPoint point) const;
    QRect rowRect(int row) const;
    QSize sizeHint() const override;

signals:
    void codeClicked(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setCurrent(int row);

    QStringList m_codes;
    int m_tracked = -1;
    int m_current = -1;
};
