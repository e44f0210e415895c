#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class StoreSignInController;

// The sign-in sheet over the main window: e-mail address, password, whether the keyring keeps
// the password; Sign In, Cancel and the forgotten-password request. It shows the controller's
// fields and hands every action to it.
class StoreSignInSheet : public QDialog
{
    Q_OBJECT
public:
    explicit StoreSignInSheet(StoreSignInController &controller, QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QCheckBox *savePasswordBox() const { return m_save; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *passwordButton() const { return m_forgot; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadFields();
    void updateControls();

    StoreSignInController &m_controller;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QCheckBox *m_save;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_forgot;
    QProgressBar *m_progress;
    bool m_closing = false;
};
