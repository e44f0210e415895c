/*
 * Shows what the shared UpdateController offers and carries the user's choice back to it. The
 * constructor wires both directions: the buttons call the controller, and its signals fill the
 * window, close it or open the licence. The controller is told when an offer is on screen and when
 * the window is done, so it can follow an offer from start to end.
 */
#include "shell/widgets/updatewindow.h"

#include "additions/localization.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QTextBrowser *htmlView(QWidget *parent)
{
    auto *view = new QTextBrowser(parent);
    // With link opening off, the view stays on its page when a link is clicked and just emits
    // anchorClicked, which hands the address to the desktop.
    view->setOpenLinks(false);
    QObject::connect(view, &QTextBrowser::anchorClicked, view,
                     [](const QUrl &url) { QDesktopServices::openUrl(url); });
    return view;
}

// An empty text is replaced by a localized word, so the user does not face a blank view.
void setHtml(QTextBrowser *view, const QString &html)
{
    // Nothing from the feed is fetched by the view: no images or style sheets from outside.
    view->setHtml(html.isEmpty() ? localizedString("Error") : html);
}

} // namespace

UpdateWindow::UpdateWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Update"));
    setWindowTitle(localizedString("Software Update"));
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_notes = htmlView(this);
    m_notes->setAccessibleName(localizedString("Release Notes"));

    m_later = new QPushButton(localizedString("Remind Me Later"), this);
    m_skip = new QPushButton(localizedString("Skip This Version"), this);
    m_update = new QPushButton(localizedString("Update"), this);
    m_update->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_skip);
    buttons->addStretch();
    buttons->addWidget(m_later);
    buttons->addWidget(m_update);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    UpdateController &controller = UpdateController::sharedController();
    // The buttons only inform the controller. The window closes when the controller answers with
    // closeOfferRequested, which may also come without a click.
    connect(m_later, &QPushButton::clicked, &controller, &UpdateController::remindMeLater);
    connect(m_skip, &QPushButton::clicked, &controller, &UpdateController::skipThisVersion);
    connect(m_update, &QPushButton::clicked, &controller, &UpdateController::update);
    connect(&controller, &UpdateController::offerReady, this, &UpdateWindow::showOffer);
    connect(&controller, &UpdateController::closeOfferRequested, this, &QDialog::accept);
    connect(&controller, &UpdateController::licenceRequested, this, &UpdateWindow::showLicence);
}

// The same window is refilled for each offer, so every text and the update button's visibility are
// set anew. A plain message has nothing to install and hides that button.
void UpdateWindow::showOffer(const UpdateController::Offer &offer)
{
    m_title->setText(offer.isMessage ? localizedString("A message about Typarium")
                                     : localizedString("A new version of Typarium is available!"));
    m_message->setText(offer.message);
    m_update->setText(offer.buttonTitle);
    m_update->setVisible(!offer.isMessage);
    m_skip->setText(offer.isMessage ? localizedString("Ignore This Version")
                                    : localizedString("Skip This Version"));
    setHtml(m_notes, offer.html);
    show();
    // show() alone would leave a window that is already open behind others.
    raise();
    activateWindow();
    UpdateController::sharedController().offerShown();
}

void UpdateWindow::showLicence(const QString &html)
{
    // The sheet lives on the stack: exec() runs its own event loop and returns before the sheet
    // goes out of scope.
    QDialog sheet(this);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setWindowTitle(localizedString("License Agreement"));
    auto *view = htmlView(&sheet);
    setHtml(view, html);
    auto *buttons = new QDialogButtonBox(&sheet);
    buttons->addButton(localizedString("Agree"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(localizedString("Decline"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(view, 1);
    layout->addWidget(buttons);
    // Slightly smaller than the window below: at 560 x 420 the sheet gets 520 x 380.
    sheet.resize(size() - QSize(40, 40));
    // Declining or closing the sheet calls nothing on the controller; agreement alone is reported.
    if (sheet.exec() == QDialog::Accepted)
        UpdateController::sharedController().eulaAgree();
}

// accept(), reject(), Escape and the title bar's close button all end here, which makes it the one
// place to report the closing. The controller hears of it before the dialog hides.
void UpdateWindow::done(int result)
{
    UpdateController::sharedController().offerClosed();
    QDialog::done(result);
}
