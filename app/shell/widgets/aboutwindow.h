#pragma once

#include "shell/aboutscroller.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QTextBrowser;

// The about window: version and build, and the credits rolling slowly upwards. A click,
// Escape, Return or leaving the window closes it.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    void startScrolling();
    void stopScrolling();
    const AboutScroller &scroller() const { return m_scroller; }
    QLabel *versionLabel() const { return m_version; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollStep();
    void applyPosition();

    QLabel *m_version;
    QTextBrowser *m_credits;
    QWidget *m_fader;
    AboutScroller m_scroller;
    QTimer m_pause;
    QTimer m_roll;
};
