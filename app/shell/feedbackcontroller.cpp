/*
 * Holds the feedback form and carries it from opening to sending to closing. The form is filled
 * for a crash log of the last run or for an error of this run, and signals tell the window to
 * refresh, show or close. Sending posts the encoded fields and treats only the reply "OK" as
 * success. The shouldRestart flag links the steps: it is set for an error of this run and cleared
 * before the restart question, so that the question comes once. Closing the window removes the
 * crash log, so it is not offered at the next start.
 */
#include "shell/feedbackcontroller.h"

#include "additions/configuration.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "additions/systeminfo.h"
#include "additions/textencodings.h"
#include "platform/paths.h"
#include "additions/corecontroller.h"
#include "additions/storelog.h"
#include "additions/userdefaults.h"
#include "shell/webrequest.h"

#include <QFile>

namespace {

FeedbackController *s_shared = nullptr;
constexpr int kTimeoutMs = 10000;

// Form values are percent-encoded over their code page 1250 bytes, which is what the
// service reads its body in.
QByteArray formValue(const QString &text)
{
    // Encoding also covers "&" and "=", so a value cannot be mistaken for a field boundary: "a
    // b&c" becomes "a%20b%26c".
    return TextEncodings::encodeCodePage(text, 1250).toPercentEncoding();
}

} // namespace

// Created on first use and without a lock, which relies on the calls coming from the main thread.
FeedbackController &FeedbackController::sharedController()
{
    if (!s_shared)
        s_shared = new FeedbackController;
    return *s_shared;
}

// References obtained from sharedController() before this call dangle afterwards; the next call
// creates a fresh object with an empty form.
void FeedbackController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

FeedbackController::FeedbackController(QObject *parent) : QObject(parent), m_timeoutMs(kTimeoutMs) {}

// The position in this list is what categoryIndex holds, while the number is what is sent: index 2
// is sent as 3. Reordering the entries would break kCrashCategoryIndex.
QList<QPair<QString, int>> FeedbackController::categoryItems()
{
    return {{localizedString("Problem Report"), 1},
            {localizedString("Suggestion"), 2},
            {localizedString("Crash or Error"), 3},
            {localizedString("Other Comment"), 4}};
}

QString FeedbackController::crashLogPath()
{
    return Paths::logsDirectory() + QStringLiteral("/Typarium.crash.log");
}

// Kept in the user defaults and not in a field, so the choice outlives both clean() and the
// process.
bool FeedbackController::sendCopyToUser() const
{
    return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("feedbackSendCopyToUser"));
}

void FeedbackController::setSendCopyToUser(bool on)
{
    UserDefaults::standardUserDefaults().setBool(on, QStringLiteral("feedbackSendCopyToUser"));
    emit formChanged();
}

bool FeedbackController::canSend() const
{
    return !m_sending && !title.isEmpty() && !description.isEmpty();
}

// A missing, unreadable or empty log counts as no crash. The file is left in place here and
// deleted in windowWillClose(), so a log whose window never closed is offered again.
bool FeedbackController::startupCheck()
{
    shouldRestart = false;
    QFile file(crashLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most the first 4 MiB are read, which bounds the size of the form and of the request.
    const QString log = QString::fromUtf8(file.read(4 * 1024 * 1024));
    if (log.isEmpty())
        return false;
    showReport(log);
    return true;
}

void FeedbackController::showReport(const QString &log)
{
    categoryIndex = kCrashCategoryIndex;
    title = localizedString("Crash Report");
    description = localizedString("<Please describe what you were doing before Typarium crashed>");
    report = log;
    emit formChanged();
    emit showRequested();
}

// Unlike showReport(), this sets shouldRestart, because the failed process is still the one
// running. The flag must be set before showRequested, as the window may react to the signal at
// once.
void FeedbackController::runForException(const QString &exceptionName, const QString &text)
{
    shouldRestart = true;
    categoryIndex = kCrashCategoryIndex;
    // The placeholder is "%@" rather than "%1", so it is filled with replace() and not with arg().
    title = localizedString("Exception thrown: %@").replace(QStringLiteral("%@"), exceptionName);
    description = localizedString("<Please describe what you were doing>");
    report = text;
    emit formChanged();
    emit showRequested();
}

// The e-mail address is kept, so the user need not type it again for the next message.
void FeedbackController::clean()
{
    categoryIndex = 0;
    title.clear();
    description.clear();
    report.clear();
    emit formChanged();
}

QUrl FeedbackController::serviceURL() const
{
    return m_url.isEmpty() ? QUrl(Configuration::stringForKey(QStringLiteral("FeedbackURL"))) : m_url;
}

QByteArray FeedbackController::formBody() const
{
    const CoreController &core = CoreController::sharedController();
    const QList<QPair<QString, int>> items = categoryItems();
    // An index outside the list falls back to the first entry, so the category sent is then 1.
    const int category = items.value(categoryIndex, items.value(0)).second;
    // The session key of a signed-in store customer is a credential: it never leaves
    // the machine as the sender's identity.
    const QList<QPair<const char *, QString>> fields = {
        {"OS", QStringLiteral("Linux")},
        {"OS_VER", osVersionInfo()},
        {"USER_LANG", langInfo()},
        {"USER_EMAIL", email},
        {"USER_IDENT", QStringLiteral("-")},
        {"MEMORY", ramInfo()},
        {"BUS_CLK", busSpeedInfo()},
        {"CPU", cpuInfo()},
        {"ARCH", archInfo()},
        {"TPX_VER", appShortVersion()},
        {"TPX_LANG", core.tpxLanguage()},
        {"CATEGORY", QString::number(category)},
        {"DESCRIPTION", description},
        {"TITLE", title},
        {"REPORT", report.isEmpty() ? QStringLiteral("-") : report},
        {"USER_SENDCOPY", sendCopyToUser() ? QStringLiteral("1") : QStringLiteral("0")},
        {"TPX_BUILD_NR", appBundleVersion()},
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        body += formValue(value);
    }
    return body;
}

// Also the entry for a retry from submitFailed(), which reads the form afresh, so edits made in
// the meantime are sent. An invalid address stops the sending only when a copy is wanted;
// otherwise it is not checked.
void FeedbackController::submitReport()
{
    if (m_sending)
        return;
    if (sendCopyToUser() && !isValidEmailAddress(email)) {
        Prompt::current().alert(localizedString("Error"),
                                localizedString("The e-mail address entered is invalid. Please "
                                                "check your input and retry."),
                                {localizedString("OK")});
        return;
    }
    m_sending = true;
    emit sendingChanged(true);
    const QByteArray body = formBody();
    // Percent-encoded values and the field names are plain ASCII, so reading the body as Latin-1
    // loses nothing.
    TPXStoreLogRequest(QString::fromLatin1(body));
    WebRequest::post(serviceURL(), body, m_timeoutMs, this, [this](const WebRequest::Result &result) {
        // Cleared before the outcome is handled: submitFailed() may call submitReport() again,
        // which would return at once while the flag is set.
        m_sending = false;
        emit sendingChanged(false);
        const QString reply = TextEncodings::decodeCodePage(result.body, 1250);
        TPXStoreLogResponse(reply);
        // A completed request is not enough; the service must answer "OK", with surrounding white
        // space allowed. Another reply, such as an error page, counts as a failure.
        if (result.ok && reply.trimmed() == QLatin1String("OK"))
            submitFinished();
        else
            submitFailed();
    });
}

void FeedbackController::offerRestart(const QString &title, const QString &message)
{
    const int choice = Prompt::current().alert(title, message,
                                               {localizedString("Restart"), localizedString("Cancel")},
                                               Prompt::Style::Critical);
    if (choice == 0)
        restart();
}

void FeedbackController::submitFinished()
{
    if (shouldRestart) {
        // Cleared before closeRequested leads to windowWillClose(), which would otherwise ask
        // about the restart a second time.
        shouldRestart = false;
        offerRestart(localizedString("Thank You"),
                     localizedString("Thank you for contacting us. We will attend to your feedback "
                                     "as soon as possible.\n\nWe recommend to restart Typarium now."));
    } else {
        Prompt::current().alert(localizedString("Thank You"),
                                localizedString("Thank you for contacting us. We will attend to "
                                                "your feedback as soon as possible."),
                                {localizedString("OK")}, Prompt::Style::Informational);
    }
    emit closeRequested();
}

void FeedbackController::submitFailed()
{
    // Without a pending restart the user may retry. Declining returns without closeRequested, so
    // the window stays open with the text still in it.
    if (!shouldRestart) {
        const int choice = Prompt::current().alert(
            localizedString("Error"),
            localizedString("An error occurred while contacting our server. Do you want to try "
                            "to send your feedback again?"),
            {localizedString("Try Again"), localizedString("Don't Try")});
        if (choice == 0)
            submitReport();
        return;
    }
    shouldRestart = false;
    offerRestart(localizedString("Thank You"),
                 localizedString("Thank you for contacting us. We will attend to your feedback as "
                                 "soon as possible.\n\nWe recommend to restart Typarium now."));
    emit closeRequested();
}

// Runs after a sent report as well as after a plain close. The restart question appears here only
// if shouldRestart is still set, that is, when an error of this run was closed without its sending
// having been concluded.
void FeedbackController::windowWillClose()
{
    if (m_exceptionHandled)
        m_exceptionHandled();
    QFile::remove(crashLogPath());
    if (shouldRestart) {
        shouldRestart = false;
        offerRestart(localizedString("Warning"),
                     localizedString("Due to the error that occurred, we recommend restarting "
                                     "Typarium now."));
    }
}

// The notification has to go out before the handler runs, since the handler may begin the quit
// that it is meant to influence. With no handler installed, only the notification is posted.
void FeedbackController::restart()
{
    // The quit then asks nothing.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("BugDiscovered"));
    if (m_restartHandler)
        m_restartHandler();
}
