/*
 * Shows the feedback form and keeps it in step with the shared FeedbackController, which holds the
 * actual values. An edit in a field is written to the controller at once, and its formChanged
 * signal brings the values back through loadForm(). m_loading marks that second direction, so that
 * values being loaded are not stored again. The controller's other signals show the progress bar,
 * close the window or bring it to the front, and done() reports a closing back to it.
 */
#include "shell/widgets/feedbackwindow.h"

#include "additions/localization.h"
#include "shell/feedbackcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

FeedbackWindow::FeedbackWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(localizedString("Send Feedback"));
    setObjectName(QStringLiteral("Feedback"));
    FeedbackController &controller = FeedbackController::sharedController();

    m_type = new QComboBox(this);
    // The list is filled before its signal is connected: the first item added becomes current, and
    // that change would otherwise overwrite the controller's categoryIndex with 0.
    for (const auto &item : FeedbackController::categoryItems())
        m_type->addItem(item.first, item.second);
    m_title = new QLineEdit(this);
    m_description = new QPlainTextEdit(this);
    m_description->setTabChangesFocus(true);
    m_description->setAccessibleName(localizedString("Description"));
    m_sendCopy = new QCheckBox(localizedString("Send me a copy by e-mail"), this);
    m_email = new QLineEdit(this);
    m_email->setPlaceholderText(localizedString("name@example.com"));
    m_progress = new QProgressBar(this);
    // A range from 0 to 0 makes the bar a busy indicator that shows no percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->hide();

    auto *form = new QFormLayout;
    form->addRow(localizedString("Type:"), m_type);
    form->addRow(localizedString("Title:"), m_title);
    form->addRow(localizedString("Description:"), m_description);
    form->addRow(QString(), m_sendCopy);
    form->addRow(localizedString("E-mail:"), m_email);

    auto *privacy = new QPushButton(localizedString("Privacy Details..."), this);
    // Push buttons in a dialog are auto-default, so Return on a focused one would click it;
    // without that, Send stays the default.
    privacy->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(localizedString("Send"), QDialogButtonBox::AcceptRole);
    m_send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(privacy);
    bottom->addStretch();
    bottom->addWidget(m_progress);
    bottom->addWidget(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(bottom);
    resize(520, 420);

    // The connections have this window as their context, so they end with it. The value is stored
    // before updateSendButton(), which asks the controller and not the field.
    connect(m_title, &QLineEdit::textChanged, this, [this, &controller](const QString &text) {
        if (!m_loading)
            controller.title = text;
        updateSendButton();
    });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this, &controller] {
        if (!m_loading)
            controller.description = m_description->toPlainText();
        updateSendButton();
    });
    connect(m_email, &QLineEdit::textChanged, this, [this, &controller](const QString &text) {
        if (!m_loading)
            controller.email = text;
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this, &controller](int index) {
        if (!m_loading)
            controller.categoryIndex = index;
    });
    connect(m_sendCopy, &QCheckBox::toggled, this, [this, &controller](bool on) {
        if (!m_loading)
            controller.setSendCopyToUser(on);
        m_email->setEnabled(on);
    });
    connect(privacy, &QPushButton::clicked, this, &FeedbackWindow::showPrivacy);
    // A click only starts the submission; the window stays open with its text until the controller
    // emits closeRequested or the user cancels.
    connect(m_send, &QPushButton::clicked, &controller, &FeedbackController::submitReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&controller, &FeedbackController::formChanged, this, &FeedbackWindow::loadForm);
    connect(&controller, &FeedbackController::sendingChanged, this, [this](bool sending) {
        m_progress->setVisible(sending);
        updateSendButton();
    });
    connect(&controller, &FeedbackController::closeRequested, this, &QDialog::close);
    connect(&controller, &FeedbackController::showRequested, this, [this] {
        show();
        raise();
        activateWindow();
        m_title->setFocus();
    });
    loadForm();
}

void FeedbackWindow::loadForm()
{
    const FeedbackController &controller = FeedbackController::sharedController();
    m_loading = true;
    m_type->setCurrentIndex(controller.categoryIndex);
    // Setting equal text again would still move the cursor and drop the undo history, so only a
    // differing text is set.
    if (m_title->text() != controller.title)
        m_title->setText(controller.title);
    if (m_description->toPlainText() != controller.description)
        m_description->setPlainText(controller.description);
    m_email->setText(controller.email);
    m_sendCopy->setChecked(controller.sendCopyToUser());
    // toggled is emitted only on a change: when the first load finds the copy switched off, the
    // box is unchecked already and the e-mail field would stay enabled without this line.
    m_email->setEnabled(m_sendCopy->isChecked());
    m_loading = false;
    updateSendButton();
}

void FeedbackWindow::updateSendButton()
{
    m_send->setEnabled(FeedbackController::sharedController().canSend());
}

void FeedbackWindow::showPrivacy()
{
    QMessageBox box(QMessageBox::Information, localizedString("Privacy Details"),
                    localizedString("Your report is sent over an encrypted connection to our "
                                    "support team together with the version of Typarium and of "
                                    "your system, your processor, memory and preferred languages. "
                                    "No fonts, file names or account data are sent."),
                    QMessageBox::Ok, this);
    // exec() keeps a modality set before it; otherwise the box would block all windows of the
    // application, not just this one and its parents.
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

void FeedbackWindow::done(int result)
{
    // Closing tells the controller once, however the window was closed.
    if (!m_closing) {
        m_closing = true;
        // The dialog is finished before the controller hears of it. A call of done() from within
        // either step finds m_closing set and takes the plain path below, without a second report.
        QDialog::done(result);
        FeedbackController::sharedController().windowWillClose();
        m_closing = false;
        return;
    }
    QDialog::done(result);
}
