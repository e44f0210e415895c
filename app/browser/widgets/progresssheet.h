#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The sheet shown while a worker runs: a message, an optional line under it, a bar that is
// busy or counts, and a Cancel button for work that can stop.
class ProgressSheet : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressSheet(const QString &message, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subInfoLabel() const { return m_subInfo; }
    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Import states: counting (busy, no Cancel), then counting up to `count`.
    void showCounting();
    void startCounting(int count);
    void advance(const QString &fileName);

signals:
    void cancelRequested();

protected:
    // Escape cancels only when Cancel is offered; the sheet never closes on its own.
    void reject() override;

private:
    QLabel *m_title;
    QLabel *m_subInfo;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};
