/*
 * Stacks the store, cart and order history pages over a line that shows who is signed in. The
 * account line keeps no sign-in state of its own: it asks the shared sign-in controller whenever
 * it needs it, and both of the controller's notices lead to the same refresh of texts and
 * visibility. A click on its link starts a sign-in or signs off, after which an optional callback
 * lets the owner leave pages that belong to the customer. The page stack gets its windows from
 * StoreCommands and takes each in once.
 */
#include "store/widgets/storearea.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "store/storesignincontroller.h"
#include "store/widgets/storeaccountassistantwindow.h"
#include "store/widgets/storecartwindow.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storeorderhistorywindow.h"
#include "store/widgets/storewindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *link(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    // Inside a dialog a push button is auto-default, so Return could press the link in place of
    // the dialog's own button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; }"));
    return button;
}

} // namespace

StoreAccountBar::StoreAccountBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storeAccountBar"));
    m_email = new QLabel(this);
    m_email->setObjectName(QStringLiteral("storeSignInEmail"));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text stays empty here; accountStateChanged() sets it at the end of the constructor.
    m_signIn = link(QString(), "signInLink", this);
    m_account = link(localizedString("Account..."), "accountLink", this);
    m_account->setToolTip(localizedString("Change the data of your customer account"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 2);
    layout->addWidget(m_email);
    layout->addStretch(1);
    layout->addWidget(m_account);
    layout->addWidget(m_signIn);

    StoreSignInController &signIn = StoreSignInController::sharedController();
    // The lambda's reference is to the shared controller, not to a local, so it stays good after
    // the constructor returns. The state is read at the click and not taken from the link's text.
    connect(m_signIn, &QPushButton::clicked, this, [this, &signIn] {
        // A sign-in on its way is waited for.
        if (signIn.signingIn()) {
            Prompt::current().beep();
            return;
        }
        if (signIn.signedIn()) {
            signIn.signOff();
            if (m_signedOut)
                m_signedOut();
        } else {
            signIn.signIn();
        }
    });
    connect(m_account, &QPushButton::clicked, this, [this] {
        // The link is hidden while signed out; the state is still asked again, since changing
        // account data needs a signed-in customer.
        if (StoreSignInController::sharedController().signedIn())
            StoreAccountAssistantWindow::showAssistant(true, window());
    });
    connect(&signIn, &StoreSignInController::signedInNotice, this, &StoreAccountBar::accountStateChanged);
    connect(&signIn, &StoreSignInController::signedOutNotice, this, &StoreAccountBar::accountStateChanged);
    // The notices tell of changes alone, so the state at construction has to be fetched once by
    // hand.
    accountStateChanged();
}

void StoreAccountBar::accountStateChanged()
{
    const bool signedIn = StoreSignInController::sharedController().signedIn();
    if (signedIn) {
        // The address comes from the preferences, not from the controller. With an empty
        // preference the line reads "Signed in as Not Available".
        const QString email =
            UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference());
        m_email->setText(localizedString("Signed in as %1")
                             .arg(email.isEmpty() ? localizedString("Not Available") : email));
    } else {
        m_email->setText(localizedString("Not signed in"));
    }
    m_signIn->setText(signedIn ? localizedString("Sign Out") : localizedString("Sign In..."));
    m_account->setVisible(signedIn);
}

StoreArea::StoreArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storeArea"));
    m_pages = new QStackedWidget(this);
    m_bar = new StoreAccountBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_bar);
    showPage(Page::Store);
}

void StoreArea::showPage(Page page)
{
    // The casts give the three window types one common type, which the conditional operator needs.
    QWidget *shown = page == Page::Cart           ? static_cast<QWidget *>(StoreCommands::makeCartWindow(m_pages))
                     : page == Page::OrderHistory ? static_cast<QWidget *>(StoreCommands::makeOrderHistoryWindow(m_pages))
                                                  : static_cast<QWidget *>(StoreCommands::makeStoreWindow());
    // indexOf() is -1 for a widget that is no page yet. A window that comes back on a later call
    // is just raised, which keeps it from being added twice.
    if (m_pages->indexOf(shown) < 0)
        m_pages->addWidget(shown);
    m_pages->setCurrentWidget(shown);
}
