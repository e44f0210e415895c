#include "shell/widgets/tpxapplication.h"

#include "additions/exceptionadditions.h"
#include "additions/localization.h"
#include "additions/prompt.h"
#include "shell/errorreports.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cxxabi.h>
#include <typeinfo>

TPXApplication::TPXApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Typarium"));
    setOrganizationName(QStringLiteral("Velmora"));
    setOrganizationDomain(QStringLiteral("velmora.com"));
    setDesktopFileName(QStringLiteral("com.velmora.Typarium"));
}

bool TPXApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &exception) {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
        const QString typeName = QString::fromUtf8(status == 0 && name ? name
                                                                       : typeid(exception).name());
        std::free(name);
        handleException(typeName, QString::fromUtf8(exception.what()));
    } catch (...) {
        handleException(QStringLiteral("unknown exception"), QStringLiteral("unknown"));
    }
    return false;
}

void TPXApplication::handleException(const QString &name, const QString &reason)
{
    if (ErrorReports::shouldIgnoreException(name, reason)) {
        qWarning().noquote() << QStringLiteral("Ignored exception nameed '%1' with reason: '%2'")
                                    .arg(name, reason);
        return;
    }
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
    const QString message =
        localizedString("%1\n\nWould you like to submit a bug report or restart Typarium "
                        "immediately?")
            .arg(reason);
    const int answer = Prompt::current().alert(
        localizedString("Bug Discovered"), message,
        {localizedString("Submit Report..."), localizedString("Continue"),
         localizedString("Restart")},
        Prompt::Style::Critical);
    if (answer == 0) {
        // No feedback form in this build: the report is shown where it lies.
        QDesktopServices::openUrl(QUrl::fromLocalFile(ErrorReports::reportsFolder()));
        m_handlingExceptionAlready = false;
    } else if (answer == 2) {
        if (Relauncher::relaunchAfterQuit())
            emit restartRequested();
        m_handlingExceptionAlready = false;
    } else {
        m_handlingExceptionAlready = false;
    }
}
