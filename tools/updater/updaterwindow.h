#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The updater's one window: the installed and the new version, a status line, a progress
// bar and Cancel. A failure takes the place of the progress until the user has read it.
class UpdaterWindow : public QDialog
{
    Q_OBJECT
public:
    explicit UpdaterWindow(QWidget *parent = nullptr);

    // "1.2 (Build 300)" lines; the new one stays hidden until the feed named it.
    void setInstalledVersion(const QString &text);
    void setAvailableVersion(const QString &text);
    void setStatus(const QString &text);
    // Waiting with no measure of how long.
    void setBusy();
    // The download: an unknown total is the largest qint64.
    void setDownloadProgress(qint64 received, qint64 total);
    // Installing: Cancel only beeps, so it is shown disabled.
    void setInstalling(bool installing);
    // Shows the failure and turns Cancel into Continue; returns once the user pressed it.
    void showFailure(const QString &message);

    QLabel *statusLabel() const { return m_status; }
    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Cancel, Escape and closing the window ask through this before anything stops.
    std::function<void()> onCancel;

signals:
    // Continue (or Escape) after a failure.
    void failureRead();

protected:
    void reject() override;

private:
    QLabel *m_installed;
    QLabel *m_availableTitle;
    QLabel *m_available;
    QLabel *m_status;
    QLabel *m_failureIcon;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_failed = false;
    bool m_acknowledged = false;
};
