#pragma once
// The windows of the font-server session: the sheet to connect to a server by address, the
// login sheet, the password-change sheet and the server window with the connection's facts
// and state. They show the session's model and hand what the user does to its operations.

#include "server/session/vlserversession.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class ConnectServerSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectServerSheet(QWidget *parent = nullptr);
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *portField() const { return m_port; }
    QPushButton *connectButton() const { return m_connect; }
    QLabel *errorField() const { return m_error; }

    // Cancel while the server is sought ends that wait.
    void reject() override;

signals:
    // The server answered and its session is ready.
    void connected(VLServerSession *session);

private:
    void connectToServer();

    QLineEdit *m_host;
    QLineEdit *m_port;
    QLabel *m_error;
    QProgressBar *m_progress;
    QPushButton *m_connect;
    QPushButton *m_cancel;
    bool m_connecting = false;
    bool m_cancelled = false;
};

class ServerLoginSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ServerLoginSheet(VLServerSession *session, QWidget *parent = nullptr);
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QComboBox *domainMenu() const { return m_domain; }
    QCheckBox *saveInKeychainBox() const { return m_save; }
    QCheckBox *loginAutomaticallyBox() const { return m_automatic; }
    QPushButton *loginButton() const { return m_login; }
    // Why the last login failed.
    QLabel *errorField() const { return m_error; }

    // Cancel while the login waits for the server ends that wait.
    void reject() override;

private:
    void showModel();
    void logIn();
    void focusField(VLServerSession::Field field);

    QPointer<VLServerSession> m_session;
    QLabel *m_intro;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_domainLabel;
    QComboBox *m_domain;
    QCheckBox *m_save;
    QCheckBox *m_automatic;
    QLabel *m_error;
    QPushButton *m_login;
    bool m_passwordEdited = false;
    bool m_loggingIn = false;
};

class ChangePasswordSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ChangePasswordSheet(VLServerSession *session, QWidget *parent = nullptr);
    QLineEdit *currentField() const { return m_current; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *retypedField() const { return m_retyped; }
    QPushButton *changeButton() const { return m_change; }

    // Cancel while the server is asked ends that wait.
    void reject() override;

private:
    void change();

    QPointer<VLServerSession> m_session;
    QLineEdit *m_current;
    QLineEdit *m_new;
    QLineEdit *m_retyped;
    QPushButton *m_change;
    bool m_changing = false;
};

// The server window: name, address, version, platform, type, space and the login state, with
// the commands that change it.
class ServerSessionWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ServerSessionWindow(VLServerSession *session, QWidget *parent = nullptr);
    VLServerSession *session() const { return m_session; }
    QLabel *statusField() const { return m_status; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *logoutButton() const { return m_logout; }
    QPushButton *changePasswordButton() const { return m_changePassword; }
    // Opens the server's settings and backups; shown to users whose rights allow them.
    QPushButton *administrationButton() const { return m_administration; }
    // Opens the server's font licences; shown to users who manage them.
    QPushButton *licensesButton() const { return m_licenses; }
    QLabel *offlineField() const { return m_offline; }
    // "There is 1 license violation..." for a user who manages licences; hidden without any.
    QLabel *licenseViolationsField() const { return m_violations; }
    // The check box of a right, by its security-level key.
    QCheckBox *permissionBox(const QString &key) const { return m_permissions.value(key); }

    // The sheets over this window.
    ServerLoginSheet *openLoginSheet();
    ChangePasswordSheet *openChangePasswordSheet();

    // What the administration and licences buttons open. The server's settings and licences
    // windows stand a floor above the session's, so the shell hands them in at start-up.
    struct Openers
    {
        std::function<void(VLServerSession *)> administration;
        std::function<void(VLServerSession *)> licences;
    };
    static void setOpeners(Openers openers);

private:
    void showModel();

    QPointer<VLServerSession> m_session;
    QLabel *m_name;
    QLabel *m_address;
    QLabel *m_version;
    QLabel *m_platform;
    QLabel *m_type;
    QLabel *m_space;
    QLabel *m_status;
    QLabel *m_user;
    QLabel *m_offline;
    QLabel *m_lockdown;
    QLabel *m_clientUpdates;
    QLabel *m_violations = nullptr;
    QMap<QString, QCheckBox *> m_permissions;
    QPushButton *m_login;
    QPushButton *m_logout;
    QPushButton *m_changePassword;
    QPushButton *m_tryToConnect;
    QPushButton *m_administration;
    QPushButton *m_licenses;
    QPointer<ServerLoginSheet> m_loginSheet;
    QPointer<ChangePasswordSheet> m_passwordSheet;
};

// One server window per session, made when first asked for.
class ServerSessionWindows : public QObject
{
    Q_OBJECT
public:
    static ServerSessionWindows &shared();
    ServerSessionWindow *windowForSession(VLServerSession *session);
    // Shows the window; with login, the login sheet too unless the session is logged in.
    ServerSessionWindow *showSession(VLServerSession *session, bool login);
    // Begins the connect sheet over parent.
    ConnectServerSheet *showConnectSheet(QWidget *parent);
    void closeAll();

private:
    QList<QPointer<ServerSessionWindow>> m_windows;
};
