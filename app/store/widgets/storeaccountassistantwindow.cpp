#include "store/widgets/storeaccountassistantwindow.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "store/storeaccountassistant.h"
#include "store/storesession.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPointer<StoreAccountAssistantWindow> s_shown;
bool s_fetching = false;

QLabel *pageText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

void StoreAccountAssistantWindow::addSignUpLink(QDialog *signInSheet)
{
    auto *layout = qobject_cast<QBoxLayout *>(signInSheet->layout());
    if (!layout)
        return;
    auto *link = new QPushButton(localizedString("Create an Account..."), signInSheet);
    link->setObjectName(QStringLiteral("signUpLink"));
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; }"));
    link->setToolTip(localizedString("Register a new customer account at the store"));
    layout->insertWidget(layout->count() - 1, link, 0, Qt::AlignLeft);
    QObject::connect(link, &QPushButton::clicked, signInSheet, [signInSheet] {
        QWidget *owner = signInSheet->parentWidget();
        signInSheet->reject();
        showAssistant(false, owner);
    });
}

StoreAccountAssistantWindow *StoreAccountAssistantWindow::shown()
{
    return s_shown;
}

void StoreAccountAssistantWindow::showAssistant(bool update, QWidget *parent)
{
    if (s_shown) {
        s_shown->show();
        s_shown->raise();
        s_shown->activateWindow();
        return;
    }
    // A second request while the first is on its way only beeps.
    if (s_fetching) {
        Prompt::current().beep();
        return;
    }
    s_fetching = true;
    QPointer<QWidget> owner(parent);
    StoreAccountAssistant::fetchUserInfo(update, parent, [owner, update](std::optional<QVariantMap> info) {
        s_fetching = false;
        if (!owner)
            return;
        // A registration opens without the countries it could not fetch; an account the store
        // did not describe is not offered as a blank form, which would invite a second one.
        if (!info && !update)
            info = QVariantMap{{QStringLiteral("countrylist"), QVariantMap()}};
        if (!info || (update && !info->contains(QStringLiteral("userinfo")))) {
            StoreSession::requestError();
            return;
        }
        auto *window = new StoreAccountAssistantWindow(new StoreAccountAssistant(*info), owner);
        s_shown = window;
        window->show();
        window->raise();
        window->activateWindow();
    });
}

StoreAccountAssistantWindow::StoreAccountAssistantWindow(StoreAccountAssistant *assistant, QWidget *parent)
    : QDialog(parent), m_assistant(assistant)
{
    assistant->setParent(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StoreRegistrationAssistant"));
    setWindowTitle(assistant->windowTitle());
    m_title = new QLabel(this);
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_title->setFont(big);
    m_pages = new QStackedWidget(this);

    // Introduction.
    auto *intro = new QWidget(m_pages);
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(pageText(
        localizedString("This assistant creates your customer account at the store. It asks for your name and "
                        "address, your phone numbers and VAT number, and the e-mail address and password you "
                        "will sign in with.\n\nFields marked with an asterisk (*) are required."),
        intro));
    introLayout->addStretch(1);
    m_pages->addWidget(intro);

    // Name and address.
    auto *address = new QWidget(m_pages);
    auto *addressForm = new QFormLayout(address);
    addField(address, addressForm, QStringLiteral("firstName"), localizedString("&First name:"), true);
    addField(address, addressForm, QStringLiteral("lastName"), localizedString("&Last name:"), true);
    addField(address, addressForm, QStringLiteral("company"), localizedString("C&ompany:"), false);
    addField(address, addressForm, QStringLiteral("street"), localizedString("&Street:"), true);
    addField(address, addressForm, QStringLiteral("street2"), localizedString("Street (&2nd line):"), false);
    addField(address, addressForm, QStringLiteral("city"), localizedString("C&ity:"), true);
    addField(address, addressForm, QStringLiteral("zip"), localizedString("&ZIP code:"), true);
    m_country = new QComboBox(address);
    m_country->setAccessibleName(localizedString("Country"));
    for (const auto &[name, code] : assistant->countries())
        m_country->addItem(name, code);
    m_state = new QComboBox(address);
    m_state->setAccessibleName(localizedString("State"));
    m_state->addItems(StoreAccountAssistant::states());
    auto *countryLabel = new QLabel(localizedString("Co&untry:"), address);
    countryLabel->setBuddy(m_country);
    auto *stateLabel = new QLabel(localizedString("S&tate:"), address);
    stateLabel->setBuddy(m_state);
    addressForm->addRow(countryLabel, m_country);
    addressForm->addRow(stateLabel, m_state);
    m_pages->addWidget(address);

    // Phone and VAT number.
    auto *phone = new QWidget(m_pages);
    auto *phoneForm = new QFormLayout(phone);
    addField(phone, phoneForm, QStringLiteral("phone"), localizedString("&Phone:"), false);
    addField(phone, phoneForm, QStringLiteral("mobilePhone"), localizedString("&Mobile phone:"), false);
    addField(phone, phoneForm, QStringLiteral("fax"), localizedString("&Fax:"), false);
    addField(phone, phoneForm, QStringLiteral("vat"), localizedString("&VAT number:"), false);
    phoneForm->addRow(pageText(localizedString("A VAT number can be entered for a company in a country of the "
                                               "European Union."),
                               phone));
    m_pages->addWidget(phone);

    // E-mail and password.
    auto *login = new QWidget(m_pages);
    auto *loginForm = new QFormLayout(login);
    addField(login, loginForm, QStringLiteral("email"), localizedString("&E-mail address:"), true);
    addField(login, loginForm, QStringLiteral("pass"), localizedString("&Password:"), true)
        ->setEchoMode(QLineEdit::Password);
    addField(login, loginForm, QStringLiteral("pass2"), localizedString("&Repeat password:"), true)
        ->setEchoMode(QLineEdit::Password);
    loginForm->addRow(pageText(localizedString("The password needs at least five characters."), login));
    m_pages->addWidget(login);

    // Registering.
    auto *registering = new QWidget(m_pages);
    m_progress = new QProgressBar(registering);
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(localizedString("Progress"));
    m_status = new QLabel(registering);
    m_status->setAccessibleName(localizedString("Status"));
    auto *registeringLayout = new QVBoxLayout(registering);
    registeringLayout->addStretch(1);
    registeringLayout->addWidget(m_status);
    registeringLayout->addWidget(m_progress);
    registeringLayout->addStretch(1);
    m_pages->addWidget(registering);

    // Confirmation.
    auto *confirmation = new QWidget(m_pages);
    m_message = pageText(QString(), confirmation);
    m_message->setAccessibleName(localizedString("Message"));
    m_review = new QPushButton(localizedString("Review &data"), confirmation);
    auto *confirmationLayout = new QVBoxLayout(confirmation);
    confirmationLayout->addWidget(m_message);
    confirmationLayout->addWidget(m_review, 0, Qt::AlignLeft);
    confirmationLayout->addStretch(1);
    m_pages->addWidget(confirmation);

    m_back = new QPushButton(this);
    m_continue = new QPushButton(this);
    m_continue->setDefault(true);
    m_cancel = new QPushButton(localizedString("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_continue);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    for (QLineEdit *edit : std::as_const(m_fields))
        connect(edit, &QLineEdit::textEdited, this, &StoreAccountAssistantWindow::takeForm);
    connect(m_country, &QComboBox::currentIndexChanged, this, &StoreAccountAssistantWindow::takeForm);
    connect(m_state, &QComboBox::currentIndexChanged, this, &StoreAccountAssistantWindow::takeForm);
    connect(m_continue, &QPushButton::clicked, this, [this] { m_assistant->goNext(); });
    connect(m_back, &QPushButton::clicked, this, [this] { m_assistant->goBack(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_review, &QPushButton::clicked, this, [this] { m_assistant->reviewData(); });
    connect(assistant, &StoreAccountAssistant::pageChanged, this, &StoreAccountAssistantWindow::showPage);
    connect(assistant, &StoreAccountAssistant::formChanged, this, &StoreAccountAssistantWindow::loadForm);
    connect(assistant, &StoreAccountAssistant::statusChanged, this,
            [this] { m_status->setText(m_assistant->statusText()); });
    connect(assistant, &StoreAccountAssistant::marksChanged, this, [this] {
        for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
            it.value()->setVisible(m_assistant->marks().contains(it.key()));
    });
    connect(assistant, &StoreAccountAssistant::closeRequested, this, [this] {
        m_closing = true;
        close();
    });
    loadForm();
    showPage();
}

QLineEdit *StoreAccountAssistantWindow::addField(QWidget *page, QFormLayout *form, const QString &name,
                                                 const QString &label, bool required)
{
    auto *edit = new QLineEdit(page);
    QString readable = label;
    readable.remove(u'&').remove(u':');
    edit->setAccessibleName(readable);
    auto *text = new QLabel(required ? label.chopped(1) + QStringLiteral("*:") : label, page);
    text->setBuddy(edit);
    auto *mark = new QLabel(QStringLiteral("✱"), page);
    mark->setStyleSheet(QStringLiteral("color: #c62828;"));
    mark->setAccessibleName(localizedString("%1 needs checking").arg(readable));
    mark->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(mark);
    form->addRow(text, row);
    m_fields.insert(name, edit);
    m_marks.insert(name, mark);
    return edit;
}

void StoreAccountAssistantWindow::loadForm()
{
    m_loading = true;
    const StoreAccountAssistant::Form &f = m_assistant->form();
    const QList<QPair<QString, const QString *>> texts{
        {"firstName", &f.firstName}, {"lastName", &f.lastName}, {"company", &f.company}, {"street", &f.street},
        {"street2", &f.street2},     {"city", &f.city},         {"zip", &f.zip},         {"phone", &f.phone},
        {"mobilePhone", &f.mobilePhone}, {"fax", &f.fax},       {"vat", &f.vat},         {"email", &f.email},
        {"pass", &f.password},       {"pass2", &f.password2}};
    for (const auto &[name, value] : texts)
        if (QLineEdit *edit = m_fields.value(name); edit && edit->text() != *value)
            edit->setText(*value);
    m_country->setCurrentIndex(qMax(0, m_country->findData(f.country)));
    m_state->setCurrentIndex(qMax(0, m_state->findText(f.state)));
    m_state->setEnabled(m_assistant->stateEnabled());
    m_fields.value(QStringLiteral("vat"))->setEnabled(m_assistant->vatEnabled());
    m_loading = false;
}

void StoreAccountAssistantWindow::takeForm()
{
    if (m_loading)
        return;
    const auto text = [this](const char *name) { return m_fields.value(QLatin1String(name))->text(); };
    StoreAccountAssistant::Form f;
    f.firstName = text("firstName");
    f.lastName = text("lastName");
    f.company = text("company");
    f.street = text("street");
    f.street2 = text("street2");
    f.city = text("city");
    f.zip = text("zip");
    f.state = m_state->currentText();
    f.country = m_country->currentData().toInt();
    f.phone = text("phone");
    f.mobilePhone = text("mobilePhone");
    f.fax = text("fax");
    f.vat = text("vat");
    f.email = text("email");
    f.password = text("pass");
    f.password2 = text("pass2");
    m_assistant->setForm(f);
}

void StoreAccountAssistantWindow::showPage()
{
    const StoreAccountAssistant::Page page = m_assistant->page();
    m_pages->setCurrentIndex(int(page));
    m_title->setText(m_assistant->pageTitle());
    m_continue->setText(m_assistant->continueLabel());
    m_back->setText(localizedString("Go Back"));
    m_continue->setEnabled(m_assistant->continueEnabled());
    m_back->setEnabled(m_assistant->backEnabled());
    m_cancel->setEnabled(m_assistant->cancelEnabled());
    m_progress->setVisible(page == StoreAccountAssistant::Registering);
    loadForm();
    if (page == StoreAccountAssistant::Confirmation) {
        m_message->setText(m_assistant->confirmationMessage());
        m_review->setVisible(m_assistant->failed());
    }
    const char *first = page == StoreAccountAssistant::AccountInfo    ? "firstName"
                        : page == StoreAccountAssistant::AccountInfo2 ? "phone"
                        : page == StoreAccountAssistant::AccountInfo3 ? "email"
                                                                      : nullptr;
    if (first)
        m_fields.value(QLatin1String(first))->setFocus();
    else
        m_continue->setFocus();
}

void StoreAccountAssistantWindow::reject()
{
    if (!m_closing && !m_assistant->shouldClose())
        return;
    m_closing = true;
    QDialog::reject();
    // Every way out ends this assistant; the next request opens a new one.
    deleteLater();
}

void StoreAccountAssistantWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !m_assistant->shouldClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
}
