#pragma once

#include <QString>
#include <QWidget>

// The text of the main window's status bar. A label asks the window to lay itself out again
// on every new text; this line keeps its height and only repaints itself, so that a
// keystroke's counts cost no second layout of the window after the list's frame.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // A line beside another one in the bar is as wide as its text and hidden without one;
    // its height stays the bar's, so its coming and going lays out the bar alone.
    void setFitsText(bool fits);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    bool m_fitsText = false;
};
