/*
 * Presents the sign-in fields and keeps them in step with a controller that holds the values and
 * does the work. Each edit or click is passed to the controller, and its signals come back to
 * reload the fields, to enable or lock the controls, or to close the sheet. The sheet ends in one
 * of two ways: the controller asks for it, or the user rejects it, which cancels the sign-in
 * first.
 */
#include "store/widgets/storesigninsheet.h"

#include "additions/localization.h"
#include "store/storesignincontroller.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

StoreSignInSheet::StoreSignInSheet(StoreSignInController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreSignIn"));
    setWindowTitle(localizedString("Sign In to the Font Store"));
    setWindowModality(Qt::WindowModal);

    auto *title = new QLabel(localizedString("Sign in to the Font Store"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *intro = new QLabel(localizedString("Enter the e-mail address and password of your store account to "
                                             "see your orders and download the fonts you bought."),
                             this);
    intro->setWordWrap(true);

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setAccessibleName(localizedString("E-mail address"));
    m_email->setPlaceholderText(localizedString("name@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setAccessibleName(localizedString("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_save = new QCheckBox(localizedString("&Remember password in the keyring"), this);
    m_save->setObjectName(QStringLiteral("savePassword"));
    auto *form = new QFormLayout;
    form->addRow(localizedString("&E-mail:"), m_email);
    form->addRow(localizedString("&Password:"), m_password);
    form->addRow(QString(), m_save);

    m_progress = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as the length of a request is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_progress->setAccessibleName(localizedString("Signing in"));
    m_progress->setVisible(false);

    auto *buttons = new QDialogButtonBox(this);
    m_forgot = new QPushButton(localizedString("&Forgot Password?"), this);
    m_forgot->setObjectName(QStringLiteral("passwordButton"));
    // Push buttons in a dialog are auto-default, so one with the focus would take the Return key.
    // Switching that off here and for Cancel leaves Return to Sign In.
    m_forgot->setAutoDefault(false);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setAutoDefault(false);
    m_ok = buttons->addButton(localizedString("&Sign In"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_forgot);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    setMinimumWidth(460);

    connect(m_email, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller.setEmail(text); });
    // A new address, typed or loaded, enables OK exactly when it is one.
    connect(&m_controller, &StoreSignInController::okEnabledChanged, this, &StoreSignInSheet::updateControls);
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller.setPassword(text); });
    connect(m_save, &QCheckBox::toggled, this, [this](bool on) { m_controller.setSavePassword(on); });
    // The click does not accept the dialog, and the button box's accepted signal is not connected.
    // The sheet therefore stays open until the controller emits closeSheet, and a failed attempt
    // can be corrected in place.
    connect(m_ok, &QPushButton::clicked, this, [this] { m_controller.ok(); });
    connect(m_cancel, &QPushButton::clicked, this, &StoreSignInSheet::reject);
    connect(m_forgot, &QPushButton::clicked, this, [this] { m_controller.forgotPassword(); });
    connect(&m_controller, &StoreSignInController::sheetFieldsReset, this, &StoreSignInSheet::loadFields);
    connect(&m_controller, &StoreSignInController::busyChanged, this, &StoreSignInSheet::updateControls);
    connect(&m_controller, &StoreSignInController::passwordRequestChanged, this, &StoreSignInSheet::updateControls);
    connect(&m_controller, &StoreSignInController::closeSheet, this, [this] {
        // Set before accept(), so that a later reject() does not cancel a sign-in the controller
        // has already finished with.
        m_closing = true;
        accept();
    });
    // Comes after the connections and fills the sheet with what the controller already holds.
    loadFields();
}

void StoreSignInSheet::loadFields()
{
    // Without the blockers, setText and setChecked would send the loaded values straight back to
    // the controller, the e-mail even before the password is read. They end with this method.
    const QSignalBlocker emailBlock(m_email), passwordBlock(m_password), saveBlock(m_save);
    m_email->setText(m_controller.email());
    m_password->setText(m_controller.password());
    m_save->setChecked(m_controller.savePassword());
    m_email->setFocus();
    // Called directly because a reload need not come with any of the signals that otherwise lead
    // here.
    updateControls();
}

// A running sign-in locks both text fields and Sign In; a running password request locks only its
// own button. Either one shows the progress bar. Cancel is never disabled, so the user can always
// leave.
void StoreSignInSheet::updateControls()
{
    const bool busy = m_controller.busy();
    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_ok->setEnabled(!busy && m_controller.okEnabled());
    m_forgot->setEnabled(!m_controller.passwordRequestRunning());
    m_progress->setVisible(busy || m_controller.passwordRequestRunning());
}

void StoreSignInSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
    // Puts the cursor into the address field with each showing, wherever the focus was before.
    m_email->setFocus(Qt::OtherFocusReason);
}

void StoreSignInSheet::reject()
{
    // Escape, Cancel and closing the sheet all cancel the sign-in.
    if (!m_closing) {
        // Set before cancel(), so that a reject() reached again from within that call closes the
        // sheet without cancelling twice.
        m_closing = true;
        m_controller.cancel();
    }
    QDialog::reject();
}
