#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The small window shown while the library loads: icon, name, a status line, a busy
// indicator and the version.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    QString status() const;
    // Centres the window on the screen it will appear on.
    void centerOnScreen();

private:
    QLabel *m_info;
    QLabel *m_version;
    QProgressBar *m_progress;
};
