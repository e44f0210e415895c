/*
 * Provides the sheets for connecting, logging in and changing a password, and the window that
 * shows the state of one server session. The widgets are filled from the session by showModel(),
 * and what the user enters goes back through the session's setters just before login() or
 * changePassword(). While such a call or connectTo() waits, events are still handled, so each
 * sheet marks the wait with a flag that its reject() reads and checks afterwards that it still
 * exists. ServerSessionWindows keeps the windows, one to a session, and leads from a successful
 * connect to the login sheet.
 */
#include "server/session/widgets/serversessionwindows.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "server/connection/vlserverregistry.h"
#include "server/session/vlserversessions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The text can be selected with mouse or keyboard, so an address or version can be copied. The
// accessible name is needed because the label shows the bare value without its caption.
QLabel *valueLabel(QWidget *parent, const QString &accessibleName)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}

// A line in red that says why the last attempt failed.
QLabel *errorLabel(QWidget *parent, const char *objectName, const QString &accessibleName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    // Reasons can come from the server; as plain text, characters such as "<" are shown and not
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    // Changes a copy of the label's palette, so only the text colour differs and the rest follows
    // the surrounding style.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
    label->setPalette(palette);
    return label;
}

QLineEdit *field(QWidget *parent, const char *objectName, const QString &accessibleName, bool secret = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(accessibleName);
    // Only the display is masked; text() still returns what was typed.
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// --- Connect sheet ---

ConnectServerSheet::ConnectServerSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectToServer"));
    setWindowTitle(localizedString("Connect to Server"));
    setWindowModality(Qt::WindowModal);
    auto *intro = new QLabel(localizedString("Enter the host name or address of the Typarium Server. "
                                             "Leave the port empty for the standard port 6524."),
                             this);
    intro->setWordWrap(true);
    m_host = field(this, "serverHost", localizedString("Server address"));
    // Set before the textChanged connection exists, which is why the constructor calls update()
    // itself at the end.
    m_host->setText(VLServerRegistry::lastManuallyAddedServer());
    m_host->setPlaceholderText(localizedString("server.example.com"));
    m_port = field(this, "serverPort", localizedString("Port"));
    // Keeps the entry within 0 to 65535. An empty field is still possible, since connectToServer()
    // reads the text directly; it becomes the number 0 there.
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_port->setPlaceholderText(QStringLiteral("6524"));
    m_port->setMaximumWidth(90);
    auto *form = new QFormLayout;
    form->addRow(localizedString("&Address:"), m_host);
    form->addRow(localizedString("&Port:"), m_port);
    m_error = errorLabel(this, "connectError", localizedString("Connection error"));
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar show activity without a percentage, as the length of the
    // wait is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setAccessibleName(localizedString("Connecting"));
    m_progress->hide();
    auto *buttons = new QDialogButtonBox(this);
    m_connect = buttons->addButton(localizedString("Connect"), QDialogButtonBox::AcceptRole);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connect->setDefault(true);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_error);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);
    connect(m_connect, &QPushButton::clicked, this, &ConnectServerSheet::connectToServer);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An address made only of spaces counts as empty, by the same trimming as in
    // connectToServer().
    const auto update = [this] { m_connect->setEnabled(!m_host->text().trimmed().isEmpty()); };
    connect(m_host, &QLineEdit::textChanged, this, update);
    update();
}

void ConnectServerSheet::connectToServer()
{
    const QString host = m_host->text().trimmed();
    if (host.isEmpty())
        return;
    // An empty port field converts to 0, and the registry turns host and entry into the port to
    // use.
    const quint16 port = VLServerRegistry::portForManuallyAddedServer(host, m_port->text().toLongLong());
    m_error->clear();
    m_progress->show();
    m_connect->setEnabled(false);
    // Both flags must be set before connectTo(), because reject() can run while that call waits
    // and decides by them.
    m_connecting = true;
    m_cancelled = false;
    QString error;
    VLServerSession *session = nullptr;
    // The sheet may be deleted during the wait. After connectTo() no member may be used until this
    // pointer has been checked.
    const QPointer<ConnectServerSheet> self(this);
    const bool ok = VLServerSessions::shared().connectTo(host, port, &error, true, &session);
    if (!self)
        return;
    m_connecting = false;
    m_progress->hide();
    m_connect->setEnabled(true);
    // Looked at before the result: if the connection succeeded just as the user cancelled, the
    // sheet still closes and connected() is not emitted. The base class is called directly, as the
    // sheet's own reject() is meant for the user's Cancel.
    if (m_cancelled) {
        QDialog::reject();
        return;
    }
    // The sheet stays open with its entries, so the user can correct the address and try again.
    if (!ok) {
        m_error->setText(error);
        m_host->setFocus();
        return;
    }
    // The sheet closes before the signal goes out, so the login sheet that follows does not open
    // beneath it. Deletion on close is left to the event loop, so this object can still emit.
    accept();
    if (session)
        emit connected(session);
}

void ConnectServerSheet::reject()
{
    // During a connection attempt Cancel only asks for its end. connectToServer() is still running
    // further up the stack; it finds m_cancelled set when connectTo() returns and closes the sheet
    // itself.
    if (m_connecting) {
        // The sheet goes once the wait has ended, which it does at once.
        m_cancelled = true;
        VLServerSessions::shared().cancelConnecting();
        return;
    }
    QDialog::reject();
}

// --- Login sheet ---

ServerLoginSheet::ServerLoginSheet(VLServerSession *session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("ServerLogin"));
    setWindowTitle(localizedString("Log In to Server"));
    setWindowModality(Qt::WindowModal);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    m_user = field(this, "loginUser", localizedString("User name"));
    m_password = field(this, "loginPassword", localizedString("Password"), true);
    m_domainLabel = new QLabel(localizedString("&Log in with:"), this);
    m_domain = new QComboBox(this);
    m_domain->setObjectName(QStringLiteral("loginDomain"));
    m_domain->setAccessibleName(localizedString("Login domain"));
    // The label is made by hand so that it can be hidden together with the box. The form does not
    // link such a label to its field, so the buddy is set here to make the shortcut in its text
    // work.
    m_domainLabel->setBuddy(m_domain);
    auto *form = new QFormLayout;
    form->addRow(localizedString("&User name:"), m_user);
    form->addRow(localizedString("Pass&word:"), m_password);
    form->addRow(m_domainLabel, m_domain);
    m_save = new QCheckBox(localizedString("&Remember the password in the keyring"), this);
    m_save->setObjectName(QStringLiteral("loginSaveInKeychain"));
    m_automatic = new QCheckBox(localizedString("Log in &automatically"), this);
    m_automatic->setObjectName(QStringLiteral("loginAutomatically"));
    m_error = errorLabel(this, "loginError", localizedString("Login error"));
    // Takes no space until logIn() has a reason to show.
    m_error->hide();
    auto *note = new QLabel(localizedString("The server's connection is not encrypted."), this);
    note->setWordWrap(true);
    QFont small = note->font();
    // One tenth smaller than the normal text: 10 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    note->setFont(small);
    auto *buttons = new QDialogButtonBox(this);
    m_login = buttons->addButton(localizedString("Log In"), QDialogButtonBox::AcceptRole);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addLayout(form);
    layout->addWidget(m_save);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(20);
    indent->addWidget(m_automatic);
    layout->addLayout(indent);
    layout->addWidget(note);
    layout->addWidget(m_error);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);

    // Filled before the signals below are connected, so setting the boxes from the session does
    // not look like a change.
    showModel();
    // textEdited comes only from the user's typing, not from setText(). The flag therefore stays
    // false for a password that showModel() filled in.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    // Logging in automatically depends on a remembered password, so clearing the first box also
    // clears and disables the second. toggled covers changes made by code as well as by the user.
    connect(m_save, &QCheckBox::toggled, this, [this](bool on) {
        m_automatic->setEnabled(on);
        if (!on)
            m_automatic->setChecked(false);
    });
    // The boxes take effect when the user changes them: a password no longer to be
    // remembered leaves the keyring at once, whether or not a login follows.
    const auto applyOptions = [this] {
        if (!m_session)
            return;
        m_session->setLoginOptions(m_save->isChecked(), m_automatic->isChecked());
        m_session->loginOptionsChanged();
    };
    // A click emits toggled before clicked. When the user clears this box, the automatic login is
    // therefore already unchecked as applyOptions reads both, and the session gets a matching
    // pair. Clearing it by code emits no clicked, so the options are applied once.
    connect(m_save, &QCheckBox::clicked, this, applyOptions);
    connect(m_automatic, &QCheckBox::clicked, this, applyOptions);
    connect(m_login, &QPushButton::clicked, this, &ServerLoginSheet::logIn);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Lets the session point to the field that needs attention.
    if (session)
        connect(session, &VLServerSession::focusRequested, this, &ServerLoginSheet::focusField);
    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

// Copies the session's login fields into the widgets; without a session the sheet stays blank.
void ServerLoginSheet::showModel()
{
    if (!m_session)
        return;
    const VLServerSession::LoginFields &fields = m_session->loginFields();
    m_intro->setText(localizedString("Log in to the server \u201c%1\u201d.").arg(m_session->title()));
    m_user->setText(fields.user);
    m_password->setText(fields.password);
    m_domain->clear();
    m_domain->addItems(fields.domains);
    m_domain->setCurrentText(fields.domain);
    // Box and label are switched together, so no caption is left without its field. logIn() later
    // uses this visibility to decide whether a domain is passed on.
    m_domain->setVisible(fields.domainVisible);
    m_domainLabel->setVisible(fields.domainVisible);
    // With one domain or none there is nothing to choose; a single one is shown but cannot be
    // changed.
    m_domain->setEnabled(fields.domains.size() > 1);
    m_save->setChecked(fields.saveInKeychain);
    m_automatic->setChecked(fields.loginAutomatically);
    // States the rule of the two boxes once more, because the connection that keeps it does not
    // exist yet when the constructor calls this.
    m_automatic->setEnabled(fields.saveInKeychain);
}

// Any field other than the user name leads to the password. The text is selected so that typing
// replaces it.
void ServerLoginSheet::focusField(VLServerSession::Field field)
{
    QLineEdit *target = field == VLServerSession::Field::User ? m_user : m_password;
    target->setFocus();
    target->selectAll();
}

void ServerLoginSheet::logIn()
{
    if (!m_session)
        return;
    m_session->setUser(m_user->text());
    // Only a password the user typed goes in; a saved one stays where the session keeps it.
    if (m_passwordEdited)
        m_session->setTypedPassword(m_password->text());
    // A hidden box means that the server offers no choice of domain, so the session keeps the one
    // it has.
    if (m_domain->isVisible())
        m_session->setDomain(m_domain->currentText());
    m_session->setLoginOptions(m_save->isChecked(), m_automatic->isChecked());
    // The button is off during the wait, so a second click cannot start another login inside the
    // first.
    m_login->setEnabled(false);
    m_error->hide();
    // Set before login(), so that reject() knows there is a wait to end.
    m_loggingIn = true;
    // The login waits in an event loop of its own, where the sheet may be cancelled or closed
    // with its window (and deleted).
    const QPointer<ServerLoginSheet> self(this);
    m_session->login();
    if (!self)
        return;
    m_loggingIn = false;
    m_login->setEnabled(true);
    // A sheet that is no longer visible was cancelled or closed during the wait, so the result is
    // not shown and accept() is not called.
    if (!m_session || !isVisible())
        return;
    if (m_session->isLoggedIn()) {
        accept();
        return;
    }
    const QString why = m_session->loginFields().loginError;
    m_error->setText(why);
    // A failed login without a reason leaves no empty line behind.
    m_error->setVisible(!why.isEmpty());
    // The sheet takes the height the whole reason needs at its width.
    adjustSize();
}

void ServerLoginSheet::reject()
{
    // Ends the wait first and then closes at once, unlike the connect sheet. logIn() returns
    // later, finds the sheet gone or hidden and does nothing more.
    if (m_loggingIn && m_session)
        m_session->cancelWait();
    QDialog::reject();
}

// --- Change password ---

ChangePasswordSheet::ChangePasswordSheet(VLServerSession *session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("ChangeServerPassword"));
    setWindowTitle(localizedString("Change Password"));
    setWindowModality(Qt::WindowModal);
    auto *intro = new QLabel(localizedString("Change your password on the server \u201c%1\u201d.")
                                 .arg(session ? session->title() : QString()),
                             this);
    intro->setWordWrap(true);
    m_current = field(this, "currentPassword", localizedString("Current password"), true);
    m_new = field(this, "newPassword", localizedString("New password"), true);
    m_retyped = field(this, "retypedPassword", localizedString("Retype new password"), true);
    // If the session knows the current password it is filled in, and the focus then starts in the
    // field for the new one.
    if (session)
        m_current->setText(session->loginFields().currentPassword);
    auto *form = new QFormLayout;
    form->addRow(localizedString("&Current password:"), m_current);
    form->addRow(localizedString("&New password:"), m_new);
    form->addRow(localizedString("&Retype new password:"), m_retyped);
    auto *buttons = new QDialogButtonBox(this);
    m_change = buttons->addButton(localizedString("Change Password"), QDialogButtonBox::AcceptRole);
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    m_change->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);
    connect(m_change, &QPushButton::clicked, this, &ChangePasswordSheet::change);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only a request for the new password moves the focus; requests for the login fields concern
    // the other sheet and are ignored.
    if (session)
        connect(session, &VLServerSession::focusRequested, this, [this](VLServerSession::Field field) {
            if (field == VLServerSession::Field::NewPassword)
                m_new->setFocus();
        });
    (m_current->text().isEmpty() ? m_current : m_new)->setFocus();
}

// Same order as in the login sheet: the waiting request is ended before the sheet closes.
void ChangePasswordSheet::reject()
{
    if (m_changing && m_session)
        m_session->cancelWait();
    QDialog::reject();
}

void ChangePasswordSheet::change()
{
    if (!m_session)
        return;
    // The three texts are handed over as they are. Nothing here compares the new password with the
    // retyped one; the session's result alone decides whether the sheet closes.
    m_session->setChangePasswordFields(m_current->text(), m_new->text(), m_retyped->text());
    m_changing = true;
    // changePassword() can wait while events are handled, and the sheet may be deleted in that
    // time.
    const QPointer<ChangePasswordSheet> self(this);
    const bool changed = m_session->changePassword();
    if (!self)
        return;
    m_changing = false;
    // After a failure the sheet stays open with its entries. If it was cancelled meanwhile, it
    // must not be accepted as well.
    if (changed && isVisible())
        accept();
}

// --- Server window ---

namespace {
// One set of callbacks for all windows, created empty on first use.
ServerSessionWindow::Openers &openers()
{
    static ServerSessionWindow::Openers installed;
    return installed;
}
} // namespace

// The parameter hides the function of the same name, hence the leading :: in the body. Until this
// has been called, the buttons for licences and server settings do nothing, as their handlers test
// the callback first.
void ServerSessionWindow::setOpeners(Openers openers)
{
    ::openers() = std::move(openers);
}

// Qt::Window makes this a window of its own even when it has a parent.
ServerSessionWindow::ServerSessionWindow(VLServerSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("ServerSession"));
    // The window deletes itself when closed, so the list in ServerSessionWindows holds it without
    // owning it and has to cope with entries that have become null.
    setAttribute(Qt::WA_DeleteOnClose);
    m_name = valueLabel(this, localizedString("Server name"));
    QFont title = m_name->font();
    title.setBold(true);
    // A quarter larger than the normal text: 10 points become 12.5.
    title.setPointSizeF(title.pointSizeF() * 1.25);
    m_name->setFont(title);
    m_status = valueLabel(this, localizedString("Connection state"));
    m_status->setObjectName(QStringLiteral("serverStatus"));
    m_address = valueLabel(this, localizedString("Server address"));
    m_version = valueLabel(this, localizedString("Server version"));
    m_platform = valueLabel(this, localizedString("Server platform"));
    m_type = valueLabel(this, localizedString("Server type"));
    m_space = valueLabel(this, localizedString("Used and free space"));
    m_user = valueLabel(this, localizedString("Logged-in user"));
    auto *form = new QFormLayout;
    form->addRow(localizedString("Status:"), m_status);
    form->addRow(localizedString("Address:"), m_address);
    form->addRow(localizedString("Version:"), m_version);
    form->addRow(localizedString("Platform:"), m_platform);
    form->addRow(localizedString("Type:"), m_type);
    form->addRow(localizedString("Used / free:"), m_space);
    form->addRow(localizedString("User:"), m_user);
    m_offline = valueLabel(this, localizedString("Offline use of server fonts"));
    m_offline->setObjectName(QStringLiteral("serverOffline"));
    m_lockdown = valueLabel(this, localizedString("Local font folder"));
    m_clientUpdates = valueLabel(this, localizedString("Application updates"));
    form->addRow(localizedString("Offline use:"), m_offline);
    form->addRow(localizedString("Local font folder:"), m_lockdown);
    form->addRow(localizedString("Updates:"), m_clientUpdates);
    // The rights of the user's security level, shown and never changed here.
    auto *rights = new QGroupBox(localizedString("Your rights on this server"), this);
    auto *rightsGrid = new QGridLayout(rights);
    // The titles are matched to permissionKeys() by position, so both must keep the same order. A
    // key added there without a title here gets a box with no text, because value() returns an
    // empty string past the end.
    const QStringList rightTitles = {
        localizedString("Log in"), localizedString("Manage users"), localizedString("Manage groups"),
        localizedString("Manage security levels"), localizedString("Manage sets"),
        localizedString("Manage licences"), localizedString("Delete fonts"), localizedString("Change options"),
        localizedString("View statistics"), localizedString("Manage backups")};
    const QStringList &rightKeys = VLServerSession::permissionKeys();
    for (int i = 0; i < rightKeys.size(); ++i) {
        auto *box = new QCheckBox(rightTitles.value(i), rights);
        box->setObjectName(rightKeys.at(i));
        // The boxes only display. Ignoring the mouse and refusing the focus keeps the user from
        // changing them without the greyed look of a disabled box.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        // showModel() finds the box for a right by this key.
        m_permissions.insert(rightKeys.at(i), box);
        // Fills two columns row by row: index 5 goes to row 2, column 1.
        rightsGrid->addWidget(box, i / 2, i % 2);
    }
    m_login = new QPushButton(localizedString("Log &In..."), this);
    m_login->setObjectName(QStringLiteral("serverLogIn"));
    m_logout = new QPushButton(localizedString("Log &Out"), this);
    m_logout->setObjectName(QStringLiteral("serverLogOut"));
    m_changePassword = new QPushButton(localizedString("&Change Password..."), this);
    m_changePassword->setObjectName(QStringLiteral("serverChangePassword"));
    m_tryToConnect = new QPushButton(localizedString("&Try to Connect"), this);
    m_tryToConnect->setObjectName(QStringLiteral("serverTryToConnect"));
    m_administration = new QPushButton(localizedString("&Server Settings..."), this);
    m_administration->setObjectName(QStringLiteral("serverAdministration"));
    m_licenses = new QPushButton(localizedString("Font &Licences..."), this);
    m_licenses->setObjectName(QStringLiteral("serverLicenses"));
    // Two rows: the server's commands, then the user's own; each button as wide as its text.
    auto *serverButtons = new QHBoxLayout;
    serverButtons->addWidget(m_tryToConnect);
    serverButtons->addWidget(m_administration);
    serverButtons->addWidget(m_licenses);
    serverButtons->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_changePassword);
    buttons->addWidget(m_logout);
    buttons->addWidget(m_login);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addLayout(form);
    layout->addWidget(rights);
    // The over-licensed fonts, for a user who manages licences.
    m_violations = new QLabel(this);
    m_violations->setObjectName(QStringLiteral("serverLicenseViolations"));
    m_violations->setWordWrap(true);
    // The text comes from the session's summary and is shown literally, without being read as
    // markup.
    m_violations->setTextFormat(Qt::PlainText);
    layout->addWidget(m_violations);
    layout->addStretch();
    layout->addLayout(serverButtons);
    layout->addLayout(buttons);
    // The layout keeps the window as wide as its buttons need (an explicit minimum would take
    // its place and let them be cut); it opens a little wider than that.
    resize(std::max(480, sizeHint().width()), sizeHint().height());

    connect(m_login, &QPushButton::clicked, this, [this] { openLoginSheet(); });
    connect(m_logout, &QPushButton::clicked, this, [this] {
        // Nothing is updated here after the logout; the window follows the session's changed
        // signal.
        if (m_session)
            m_session->logout();
    });
    connect(m_changePassword, &QPushButton::clicked, this, [this] { openChangePasswordSheet(); });
    connect(m_licenses, &QPushButton::clicked, this, [this] {
        if (m_session && openers().licences)
            openers().licences(m_session);
    });
    connect(m_administration, &QPushButton::clicked, this, [this] {
        if (m_session && openers().administration)
            openers().administration(m_session);
    });
    connect(m_tryToConnect, &QPushButton::clicked, this, [this] {
        if (!m_session)
            return;
        m_tryToConnect->setEnabled(false);
        m_session->tryToConnect();
        m_tryToConnect->setEnabled(true);
    });
    if (session) {
        connect(session, &VLServerSession::changed, this, &ServerSessionWindow::showModel);
        // Queued, so the sheet opens only after the session's code that emitted the signal has
        // returned, and not in the middle of it.
        connect(session, &VLServerSession::changePasswordRequested, this, [this] {
            QMetaObject::invokeMethod(this, [this] { openChangePasswordSheet(); }, Qt::QueuedConnection);
        });
        // A window has nothing to show without its session, so it closes with it and is then
        // deleted.
        connect(session, &QObject::destroyed, this, &QWidget::close);
    }
    showModel();
}

// Brings the whole window in line with the session. It runs once from the constructor and again on
// each changed signal, so every value that can vary must be set here in both directions, shown as
// well as hidden.
void ServerSessionWindow::showModel()
{
    if (!m_session)
        return;
    const VLServerSession::Summary &summary = m_session->summary();
    // A session without a title still gets a readable name in the window title and the heading.
    const QString title = m_session->title().isEmpty() ? localizedString("Typarium Server") : m_session->title();
    setWindowTitle(title);
    m_name->setText(title);
    m_status->setText(summary.status);
    QPalette palette = m_status->palette();
    // Any state other than green or orange is shown in red.
    const QColor colour = summary.statusColor == VLServerSession::StatusColor::Green ? QColor(0, 153, 0)
                          : summary.statusColor == VLServerSession::StatusColor::Orange ? QColor(0xd0, 0x70, 0x00)
                                                                                          : QColor(0xc0, 0x1c, 0x1c);
    palette.setColor(QPalette::WindowText, colour);
    m_status->setPalette(palette);
    m_address->setText(summary.address);
    m_version->setText(summary.version);
    m_platform->setText(summary.platform);
    m_type->setText(summary.type);
    m_space->setText(summary.space);
    // The login fields can hold a name before anyone is logged in, so it is shown only for an
    // actual login.
    m_user->setText(m_session->isLoggedIn() ? m_session->loginFields().user : QString());
    // While a login is running the button is off, so that a second one cannot be started beside
    // it.
    m_login->setEnabled(m_session->isConnected() && !m_session->isLoggedIn() && !m_session->loginProcessIsRunning());
    m_logout->setEnabled(m_session->isLoggedIn());
    const VLRights rights = m_session->rights();
    // Either right is enough to open the settings, whereas the licences button below needs its
    // right and also a server of version 1.7 or later.
    m_administration->setVisible(m_session->isLoggedIn() && (rights.canChangeOptions || rights.canCreateBackups));
    m_licenses->setVisible(m_session->isLoggedIn() && rights.canManageLicenses && m_session->versionIsAtLeast_1_7());
    m_changePassword->setEnabled(m_session->isLoggedIn() && !m_session->hidesPasswordManagement());
    m_offline->setText(m_session->offlineUsageDescription());
    m_lockdown->setText(lockdownLocalFontFolderDescription(m_session->restrictions().lockdownLocalFontFolder));
    m_clientUpdates->setText(disableClientUpdatesDescription(m_session->restrictions().disableClientUpdates));
    // All boxes are cleared first, so a right that the summary no longer lists does not keep its
    // old tick.
    for (QCheckBox *box : std::as_const(m_permissions))
        box->setChecked(false);
    // A right without a box in this window is passed over.
    for (const auto &[right, granted] : summary.permissions)
        if (QCheckBox *box = m_permissions.value(right))
            box->setChecked(granted);
    m_tryToConnect->setVisible(summary.tryToConnectVisible);
    m_violations->setText(summary.licenseViolations);
    // Hidden when there is nothing to report, so the layout leaves no gap.
    m_violations->setVisible(!summary.licenseViolations.isEmpty());
}

// Returns the sheet in use, or null when there is no session or the user is already logged in.
// Calling it again while the sheet is visible brings back the same sheet with what was typed.
ServerLoginSheet *ServerSessionWindow::openLoginSheet()
{
    if (!m_session || m_session->isLoggedIn())
        return nullptr;
    // A sheet that was closed goes once the events turn: a new one takes its place.
    if (!m_loginSheet || !m_loginSheet->isVisible()) {
        m_loginSheet = new ServerLoginSheet(m_session, this);
        m_loginSheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    // open() shows the sheet as window-modal and returns at once, so the caller does not wait for
    // the login.
    m_loginSheet->open();
    return m_loginSheet;
}

ChangePasswordSheet *ServerSessionWindow::openChangePasswordSheet()
{
    // The same conditions as for the button, tested again because the session can also ask for
    // this sheet through a queued call, and its state may have changed by then.
    if (!m_session || !m_session->isLoggedIn() || m_session->hidesPasswordManagement())
        return nullptr;
    if (!m_passwordSheet || !m_passwordSheet->isVisible()) {
        m_passwordSheet = new ChangePasswordSheet(m_session, this);
        m_passwordSheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_passwordSheet->open();
    return m_passwordSheet;
}

// --- Windows of all sessions ---

ServerSessionWindows &ServerSessionWindows::shared()
{
    static ServerSessionWindows windows;
    return windows;
}

// Gives the existing window for a session or makes a new one, which is not shown yet; that is left
// to showSession().
ServerSessionWindow *ServerSessionWindows::windowForSession(VLServerSession *session)
{
    // Windows that were closed have deleted themselves and left null entries. These must go first,
    // because the loop below uses each entry without a check.
    m_windows.removeAll(nullptr);
    for (const auto &window : std::as_const(m_windows))
        if (window->session() == session)
            return window;
    if (!session)
        return nullptr;
    auto *window = new ServerSessionWindow(session);
    m_windows.append(window);
    return window;
}

// Showing a session again raises the window it already has. A null session without a window gives
// null.
ServerSessionWindow *ServerSessionWindows::showSession(VLServerSession *session, bool login)
{
    ServerSessionWindow *window = windowForSession(session);
    if (!window)
        return nullptr;
    window->show();
    window->raise();
    window->activateWindow();
    // The same conditions as for the Log In button: the sheet is asked for only when a login can
    // start now.
    if (login && session->isConnected() && !session->isLoggedIn() && !session->loginProcessIsRunning())
        window->openLoginSheet();
    return window;
}

ConnectServerSheet *ServerSessionWindows::showConnectSheet(QWidget *parent)
{
    auto *sheet = new ConnectServerSheet(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // A successful connect leads directly to the session's window and, if the user is not logged
    // in yet, to its login sheet.
    connect(sheet, &ConnectServerSheet::connected, this, [this](VLServerSession *session) {
        showSession(session, true);
    });
    sheet->open();
    return sheet;
}

void ServerSessionWindows::closeAll()
{
    // reject() is virtual, so each visible sheet runs its own version and ends a wait before its
    // window closes. Closing does not change this list, which is emptied only after the loop.
    for (const auto &window : std::as_const(m_windows))
        if (window) {
            // Their sheets end as their Cancel ends them: a login that waits stops waiting.
            for (QDialog *sheet : window->findChildren<QDialog *>())
                if (sheet->isVisible())
                    sheet->reject();
            window->close();
        }
    m_windows.clear();
}
