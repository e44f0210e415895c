#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The feedback window over FeedbackController: type, title, description, the e-mail copy
// and the privacy details; sending shows progress and keeps the form for another try.
class FeedbackWindow : public QDialog
{
    Q_OBJECT
public:
    explicit FeedbackWindow(QWidget *parent = nullptr);

    QPushButton *sendButton() const { return m_send; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *descriptionView() const { return m_description; }

protected:
    void done(int result) override;

private:
    void loadForm();
    void updateSendButton();
    void showPrivacy();

    QComboBox *m_type;
    QLineEdit *m_title;
    QPlainTextEdit *m_description;
    QCheckBox *m_sendCopy;
    QLineEdit *m_email;
    QPushButton *m_send;
    QProgressBar *m_progress;
    bool m_loading = false;
    bool m_closing = false;
};
