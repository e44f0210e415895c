// typarium-updater: replaces the copy of Typarium it lies in with the newest build of the
// update feed and starts it again. The application starts it without arguments and quits.
#include "updatercore.h"

#include "additions/configuration.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Escape and closing the window go the way of Cancel, which asks before anything stops.
class UpdaterWindow : public QDialog
{
public:
    std::function<void()> onCancel;

protected:
    void reject() override
    {
        if (onCancel)
            onCancel();
    }
};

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
    for (int attempt = 0; attempt < 22; ++attempt) {
        if (QProcess::startDetached(program, {}))
            return true;
        QThread::sleep(1);
    }
    QApplication::beep();
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Typarium Updater"));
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

    UpdaterWindow window;
    window.setWindowTitle(QObject::tr("Typarium Updater"));
    auto *current = new QLabel(QObject::tr("%1 (Build %2)").arg(copy.version, copy.build), &window);
    auto *available = new QLabel(&window);
    auto *status = new QLabel(QObject::tr("Waiting for Typarium to quit"), &window);
    auto *bar = new QProgressBar(&window);
    bar->setRange(0, 0);
    bar->setAccessibleName(QObject::tr("Progress"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(current);
    layout->addWidget(available);
    layout->addWidget(status);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    window.resize(420, 160);

    Updater::UpdateRun run(copy, Updater::userAgent(QStringLiteral(TYPARIUM_VERSION), QString()), {});
    QObject::connect(&run, &Updater::UpdateRun::statusChanged, status, &QLabel::setText);
    QObject::connect(&run, &Updater::UpdateRun::versionsKnown, available,
                     [available](const QString &, const QString &next) { available->setText(next); });
    QObject::connect(&run, &Updater::UpdateRun::progress, bar, [bar, status](qint64 received, qint64 total) {
        const bool known = total != std::numeric_limits<qint64>::max();
        bar->setRange(0, known ? 1000 : 0);
        if (known && total > 0)
            bar->setValue(int(received * 1000 / total));
        status->setText(QObject::tr("Downloading (%1 of %2)")
                            .arg(QLocale().formattedDataSize(received),
                                 known ? QLocale().formattedDataSize(total) : QObject::tr("unknown")));
    });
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
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);

    int status_ = 0;
    QTimer::singleShot(0, &window, [&] {
        window.show();
        if (!waitForApplicationToQuit()) {
            QMessageBox::critical(&window, QObject::tr("Error"),
                                  QObject::tr("Typarium is still running. Quit it and try again."));
            application.exit(1);
            return;
        }
        const Updater::Outcome outcome = run.run();
        buttons->setEnabled(false);
        status->setText(QObject::tr("Completing Update"));
        const auto fail = [&](const QString &message) {
            status_ = 1;
            QMessageBox::critical(&window, QObject::tr("Error"), message);
        };
        switch (outcome) {
        case Updater::Outcome::Installed:
        case Updater::Outcome::NoUpdate:
        case Updater::Outcome::Cancelled:
        case Updater::Outcome::PackageManaged:
            break;
        case Updater::Outcome::DownloadFailed:
            fail(QObject::tr("The update could not be downloaded: %1").arg(run.errorString()));
            break;
        case Updater::Outcome::BadSignature:
            fail(QObject::tr("The update was not installed: its signature is not valid."));
            break;
        case Updater::Outcome::UnpackFailed:
            fail(QObject::tr("The update could not be installed: %1").arg(run.errorString()));
            break;
        case Updater::Outcome::NotWritable:
            fail(QObject::tr("The update could not be installed: the folder of Typarium cannot be "
                             "changed."));
            break;
        case Updater::Outcome::MoveFailed:
            fail(QObject::tr("The update could not be installed; Typarium was left as it was."));
            break;
        }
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
        application.exit(status_);
    });
    return application.exec();
}
