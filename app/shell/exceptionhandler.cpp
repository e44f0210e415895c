/*
 * Turns an exception caught elsewhere into a log entry, a saved report and a question to the user.
 * Harmless ones stop after a warning. For the others one description with the stack trace is built
 * and shared by the log, the report file and the feedback form. The answer then opens that form,
 * lets the program carry on, or starts the relaunch helper and asks the application to quit.
 */
#include "shell/exceptionhandler.h"

#include "additions/exceptionadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "shell/errorreports.h"
#include "shell/feedbackcontroller.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

void ExceptionHandler::handleException(const QString &name, const QString &reason)
{
    if (ErrorReports::shouldIgnoreException(name, reason)) {
        qWarning().noquote() << QStringLiteral("Ignored exception nameed '%1' with reason: '%2'")
                                    .arg(name, reason);
        return;
    }
    // An exception arriving while an earlier one is being handled is dropped here, without a log
    // line or a report.
    if (m_handlingExceptionAlready)
        return;
    m_handlingExceptionAlready = true;
    const QString description = descriptionWithStackTrace(name, reason);
    qWarning().noquote() << QStringLiteral("\n%1\n%2%3").arg(QString(48, QLatin1Char('>')),
                                                             description,
                                                             QString(48, QLatin1Char('<')));
    // Kept on disk as well; it is answered here, so the next start does not offer it.
    const QString report = ErrorReports::writeReport(description);
    if (!report.isEmpty())
        ErrorReports::markOffered(report);
    // The reason is put in after the translation, so a "%" in it stays as it is.
    const QString message =
        localizedString("%1\n\nWould you like to submit a bug report or restart Typarium "
                        "immediately?")
            .arg(reason);
    // The answer is the position in the button list, so reordering the buttons means changing the
    // tests below: 0 submits, 1 continues and 2 restarts.
    const int answer = Prompt::current().alert(
        localizedString("Bug Discovered"), message,
        {localizedString("Submit Report..."), localizedString("Continue"),
         localizedString("Restart")},
        Prompt::Style::Critical);
    if (answer == 0) {
        FeedbackController::sharedController().runForException(reason, description);
    } else if (answer == 2 && Relauncher::relaunchAfterQuit()) {
        // Emitted only once the helper runs, since the helper waits for this process to end; if it
        // could not start, the application stays open.
        emit restartRequested();
    }
    m_handlingExceptionAlready = false;
}
