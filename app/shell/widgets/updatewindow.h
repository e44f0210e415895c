#pragma once

#include "shell/updatecontroller.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

// The window that offers a newer build with its release notes (or the feed's message), and
// the licence text as a sheet on it. Links open in the browser.
class UpdateWindow : public QDialog
{
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget *parent = nullptr);

    void showOffer(const UpdateController::Offer &offer);
    QPushButton *updateButton() const { return m_update; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *laterButton() const { return m_later; }
    QTextBrowser *notesView() const { return m_notes; }

protected:
    void done(int result) override;

private:
    void showLicence(const QString &html);

    QLabel *m_title;
    QLabel *m_message;
    QTextBrowser *m_notes;
    QPushButton *m_update;
    QPushButton *m_skip;
    QPushButton *m_later;
};
