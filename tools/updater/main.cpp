// typarium-updater: replaces the copy of Typarium it lies in with the newest build of the
// update feed and starts it again. The application starts it without arguments and quits.
#include "updatercore.h"
#include "updaterwindow.h"

#include "additions/configuration.h"
#include "platform/networkfilesystem.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// The application holds this lock while it runs; a minute is long enough for it to quit.
bool waitForApplicationToQuit()
{
    const QString folder = Paths::applicationSupportDirectory();
    Paths::ensureDirectory(folder);
    QLockFile lock(folder + QStringLiteral("/Typarium.lock"));
    lock.setStaleLockTime(0);
    QElapsedTimer clock;
    clock.start();
    while (!lock.tryLock(100)) {
        // Only a lock held by the application is waited for.
        if (lock.error() != QLockFile::LockFailedError)
            return true;
        QCoreApplication::processEvents();
        if (clock.elapsed() > 60000)
            return false;
    }
    lock.unlock();
    return true;
}

bool launch(const QString &program)
{
    // The copy outlives the updater: on the updater's pipes it would die of SIGPIPE at its first
    // line of output once whoever read them (the application that started the updater) is gone.
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    for (int attempt = 0; attempt < 22; ++attempt) {
        if (process.startDetached())
            return true;
        QThread::sleep(1);
    }
    QApplication::beep();
    return false;
}

QString failureMessage(Updater::Outcome outcome, const QString &error)
{
    switch (outcome) {
    case Updater::Outcome::DownloadFailed:
        return QObject::tr("The update could not be downloaded: %1").arg(error);
    case Updater::Outcome::BadSignature:
        return QObject::tr("The update was not installed: its signature is not valid.");
    case Updater::Outcome::UnpackFailed:
        return QObject::tr("The update could not be installed: %1").arg(error);
    case Updater::Outcome::WrongBuild:
        return QObject::tr("The update was refused and nothing was installed: %1.").arg(error);
    case Updater::Outcome::NotWritable:
        return QObject::tr("The update could not be installed: the folder of Typarium cannot be changed.");
    case Updater::Outcome::MoveFailed:
        return QObject::tr("The update could not be installed; Typarium was left as it was.");
    default:
        return QString();
    }
}

bool confirmNetworkCopy(const QString &copy)
{
    QString mountInfo;
#ifdef TYPARIUM_UPDATER_TESTING
    // The test build reads a mount table of the test's own, where the copy lies on sshfs.
    mountInfo = qEnvironmentVariable("TYPARIUM_UPDATER_TEST_MOUNTINFO");
#endif
    if (!NetworkFileSystem::isOnNetworkFileSystem(copy, mountInfo))
        return true;
    const QString message = QObject::tr("You are running Typarium from a network volume. Please make sure that "
                                        "Typarium is not running on any other computer before updating.");
    if (qEnvironmentVariableIsSet("TYPARIUM_AUTOMATION")) {
        // Unattended, the question is told and answered with its first button, as the
        // application answers its own.
        std::fprintf(stderr, "typarium-updater: %s\n", message.toLocal8Bit().constData());
        bool proceed = true;
#ifdef TYPARIUM_UPDATER_TESTING
        proceed = qEnvironmentVariable("TYPARIUM_UPDATER_TEST_ANSWER") != QLatin1String("Cancel");
#endif
        return proceed;
    }
    QMessageBox question(QMessageBox::Critical, QObject::tr("Warning"), message);
    QPushButton *proceed = question.addButton(QObject::tr("Continue"), QMessageBox::AcceptRole);
    question.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    question.setDefaultButton(proceed);
    question.exec();
    return question.clickedButton() == proceed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Typarium Updater"));
    application.setApplicationVersion(QStringLiteral(TYPARIUM_VERSION));
    // Typarium starts it without arguments; anything else asks for its usage or is refused
    // with it, and nothing is updated.
    QCommandLineParser parser;
    parser.setApplicationDescription(QObject::tr(
        "Replaces the copy of Typarium it lies in with the newest build of the update feed and starts "
        "it again. Typarium starts it when you install an update; a copy installed by your "
        "distribution's package manager is updated by the package manager, and the updater only "
        "opens the download page for it."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(QObject::tr("typarium-updater takes no files or addresses.")),
                     qPrintable(parser.helpText()));
        return 2;
    }
    const Updater::InstalledCopy installed =
        Updater::InstalledCopy::read(QCoreApplication::applicationDirPath());
    if (installed.packageManaged) {
        // Updates of a packaged copy come from the distribution or the download page.
        QDesktopServices::openUrl(QUrl(Configuration::stringForKey(QStringLiteral("UpdateDownloadURL"))));
        return 0;
    }
    Updater::InstalledCopy copy = installed;
    if (copy.feedURL.isEmpty())
        copy.feedURL = QUrl(Configuration::stringForKey(QStringLiteral("UpdateFeedURL")));

    // A copy on another computer's disk may be running there too: replacing it would pull it
    // from under that user. Asked before anything is changed; Cancel ends here.
    if (!confirmNetworkCopy(copy.path))
        return 0;

    UpdaterWindow window;
    window.setInstalledVersion(QObject::tr("%1 (Build %2)").arg(copy.version, copy.build));
    window.setStatus(QObject::tr("Waiting for Typarium to quit"));

    Updater::UpdateRun::Options options;
#ifdef TYPARIUM_UPDATER_TESTING
    // The test build also trusts the loopback update server; the installed updater has no
    // such switch.
    if (const QString file = qEnvironmentVariable("TYPARIUM_UPDATER_TEST_CERTIFICATE"); !file.isEmpty())
        options.extraCertificates = QSslCertificate::fromPath(file);
#endif
    Updater::UpdateRun run(copy, Updater::userAgent(QStringLiteral(TYPARIUM_VERSION), QString()), options);
    QObject::connect(&run, &Updater::UpdateRun::statusChanged, &window, [&](const QString &text) {
        window.setStatus(text);
        window.setInstalling(run.isInstalling());
    });
    QObject::connect(&run, &Updater::UpdateRun::versionsKnown, &window,
                     [&window](const QString &, const QString &next) { window.setAvailableVersion(next); });
    QObject::connect(&run, &Updater::UpdateRun::progress, &window, &UpdaterWindow::setDownloadProgress);
    // Cancel asks first; the download goes on meanwhile but nothing is installed before the
    // answer. Once installing, it only beeps.
    window.onCancel = [&] {
        if (run.isInstalling()) {
            QApplication::beep();
            return;
        }
        QMessageBox confirm(QMessageBox::Warning, QObject::tr("Stop the update?"),
                            QObject::tr("Typarium will be started again as it is."),
                            QMessageBox::NoButton, &window);
        QPushButton *stop = confirm.addButton(QObject::tr("Stop Update"), QMessageBox::DestructiveRole);
        confirm.setDefaultButton(confirm.addButton(QObject::tr("Continue Update"), QMessageBox::RejectRole));
        confirm.exec();
        if (confirm.clickedButton() == stop)
            run.cancel();
    };

    // A failure is also said on standard error; run unattended (as the application's own
    // automation does), it is not waited on.
    const bool automation = qEnvironmentVariableIsSet("TYPARIUM_AUTOMATION");
    const auto tellFailure = [&](const QString &message) {
        std::fprintf(stderr, "typarium-updater: %s\n", message.toLocal8Bit().constData());
        if (automation)
            window.setStatus(message);
        else
            window.showFailure(message);
    };

    int status = 0;
    QTimer::singleShot(0, &window, [&] {
        window.show();
        if (!waitForApplicationToQuit()) {
            tellFailure(QObject::tr("Typarium is still running. Quit it and try again."));
            application.exit(1);
            return;
        }
        const Updater::Outcome outcome = run.run();
        window.setStatus(QObject::tr("Completing Update"));
        if (const QString message = failureMessage(outcome, run.errorString()); !message.isEmpty()) {
            status = 1;
            tellFailure(message);
        }
        window.cancelButton()->setEnabled(false);
        const QString preferences = Paths::preferencesFilePath(copy.identifier.isEmpty()
                                                                   ? QStringLiteral("com.velmora.Typarium")
                                                                   : copy.identifier);
        if (run.triedInstalling() && Updater::shouldReport(preferences)) {
            Updater::ReportFacts facts = Updater::ReportFacts::ofThisComputer();
            facts.fromVersion = copy.version;
            facts.fromBuild = copy.build;
            facts.toVersion = run.newVersion();
            facts.toBuild = run.newBuild();
            run.report(Updater::reportBody(facts));
        }
        launch(run.launchPath());
        application.exit(status);
    });
    return application.exec();
}
