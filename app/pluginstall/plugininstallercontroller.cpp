/*
 * Runs the plug-in manager: it keeps a controller bound to one package and a list of rows read
 * from it, and acts on a row by its index in that list. reload rebuilds the list and puts back
 * folders remembered in the user defaults. performAction picks removal or installation, asks about
 * a running host, hands the file work to PluginInstall and then reads the row's state from disk
 * again. The update check runs in one synchronous pass and, after a successful installation, binds
 * to the package with the greater revision. Views follow through rowsChanged, emitted once the
 * rows are changed.
 */
#include "pluginstall/plugininstallercontroller.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "additions/systeminfo.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "pluginstall/plugininstaller.h"
#include "pluginstall/pluginpackageupdate.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as present
// when performAction checks before a removal.
bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void warn(const char *message)
{
    Prompt::current().alert(localizedString("Warning"), localizedString(message),
                            {localizedString("OK")}, Prompt::Style::Critical);
}

} // namespace

// The object is made on the first call and kept until the process ends. Each call binds again,
// which replaces the rows and emits rowsChanged, so references into rows() taken before a call
// must not be used after it.
PluginInstaller &PluginInstaller::sharedInstaller()
{
    static PluginInstaller *installer = new PluginInstaller(PluginPackage::pluginPath());
    // The update check may have brought a newer package into the user's folder.
    installer->usePackage(PluginPackage::pluginPath());
    return *installer;
}

PluginInstaller::PluginInstaller(const QString &bundlePath, QObject *parent)
    : QObject(parent), m_controller(std::make_unique<ExternalPlugInsController>(bundlePath))
{
    reload();
}

PluginInstaller::~PluginInstaller() = default;

// The new controller must be in place before reload, which takes the rows from it. An unreadable
// package gives a controller without rows, and the list becomes empty.
void PluginInstaller::usePackage(const QString &bundlePath)
{
    m_controller = std::make_unique<ExternalPlugInsController>(bundlePath);
    reload();
}

QString PluginInstaller::bundlePath() const { return m_controller->bundlePath(); }

void PluginInstaller::reload()
{
    m_rows = m_controller->prepareDataForTable();
    // A folder the user chose earlier stands for a host that was not found.
    for (PluginRow &row : m_rows) {
        // The preference holds the plug-in's whole path, as install stores it, not just the
        // folder.
        const QString chosen = UserDefaults::standardUserDefaults().stringForKey(destinationPreferenceKey(row));
        // A folder the package list found itself wins over the remembered one. Rows with the same
        // display name share one key, so the file name is compared too: "/home/u/plug/Foo.bundle"
        // gives the destination "/home/u/plug" for the row of "Foo.bundle" and is ignored for
        // "Bar.bundle".
        if (row.applicationPluginDestination == ExternalPlugInsController::placeholderString()
            && !chosen.isEmpty() && QFileInfo(chosen).fileName() == row.pluginFilename) {
            row.applicationPluginDestination = QFileInfo(chosen).absolutePath();
            // prepareDataForTable saw the placeholder and filled in "-", so the state has to be
            // read again for the new folder.
            ExternalPlugInsController::updateInstalledState(row);
        }
    }
    emit rowsChanged();
}

bool PluginInstaller::needToUpdateOrInstallPlugins() const
{
    return PluginPackage::needToUpdateOrInstallPlugins(m_rows);
}

QString PluginInstaller::destinationPreferenceKey(const PluginRow &row)
{
    return QStringLiteral("PluginDestinationForApplicationWithDisplayName_")
           + row.applicationDisplayName;
}

bool PluginInstaller::performAction(int index)
{
    if (index < 0 || index >= m_rows.size())
        return false;
    PluginRow &row = m_rows[index];
    // Without a real folder, pluginPath() would join the file name to an empty text or to the
    // placeholder, so nothing below may run.
    if (row.applicationPluginDestination.isEmpty()
        || row.applicationPluginDestination == ExternalPlugInsController::placeholderString()) {
        Prompt::current().beep();
        return false;
    }
    // The versions are compared as text, as in actionTitle, so that the button's title and its
    // action agree. Package "2.1" over installed "2.1" removes; over "2.0", "2.2" or "-" it
    // installs.
    const bool removal = row.pluginVersion == row.pluginInstalledVersion;
    // The installed version was read when the row was last refreshed; the plug-in may have been
    // deleted since.
    if (removal && !exists(row.pluginPath())) {
        warn("The Plug-In couldn't be removed because it was not found.");
        return false;
    }
    // A running host keeps the old plug-in loaded: the user decides.
    if (const QList<qint64> running = ExternalPlugInsController::runningApplicationInfo(row);
        !running.isEmpty()) {
        const QString name = row.applicationDisplayName;
        const QString message =
            removal ? fillPlaceholders(localizedString("We recommend to quit %@ before removing the "
                                                       "Plug-In. %@ shouldn't be in use while removing "
                                                       "the Plug-In."),
                                       {name, name})
                    : fillPlaceholders(localizedString("We recommend to quit %@ before installing the "
                                                       "Plug-In. %@ shouldn't be in use while installing "
                                                       "the Plug-In. The Plug-In will not work until "
                                                       "you restart %@."),
                                       {name, name, name});
        // The answer is the index of the button: 0 quits the host and goes on, 1 cancels, 2 goes
        // on with the host still running.
        const int answer = Prompt::current().alert(
            localizedString("Warning"), message,
            {fillPlaceholders(localizedString("Quit %@"), {name}), localizedString("Cancel"),
             removal ? localizedString("Remove Anyway") : localizedString("Install Anyway")},
            Prompt::Style::Critical);
        if (answer == 1)
            return false;
        // Looked up again: while the question waited, the host may have ended and its process
        // ids gone to other programs.
        if (answer == 0)
            ExternalPlugInsController::quitApplication(ExternalPlugInsController::runningApplicationInfo(row));
    }
    const bool changed = removal ? remove(row) : install(row);
    if (changed) {
        // Reading the state back from disk turns the button around: after an installation the
        // versions match, so the next action on this row removes.
        ExternalPlugInsController::updateInstalledState(row);
        emit rowsChanged();
    }
    return changed;
}

bool PluginInstaller::remove(PluginRow &row)
{
    // All failures share one message here; a plug-in that is not there was already reported by
    // performAction.
    if (!PluginInstall::remove(row).ok()) {
        warn("The Plug-In couldn't be removed because of insufficient rights.");
        return false;
    }
    return true;
}

bool PluginInstaller::install(PluginRow &row)
{
    const PluginInstall::Result result = PluginInstall::install(*m_controller, row);
    // With these two outcomes there is nothing to install from or no usable name, so the
    // destination is not remembered either.
    if (result.outcome == PluginInstall::Outcome::ArchiveMissing
        || result.outcome == PluginInstall::Outcome::NoFilename) {
        Prompt::current().beep();
        return false;
    }
    // Stored before the other failures are looked at, so the chosen folder is remembered even when
    // this attempt fails, and reload can offer it again.
    UserDefaults::standardUserDefaults().setString(row.pluginPath(), destinationPreferenceKey(row));
    if (result.outcome == PluginInstall::Outcome::ExtractFailed) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("The Plug-In couldn't be installed because its "
                                                "archive is damaged."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return false;
    }
    // What remains is NotWritable or CannotRemoveOld, both matters of access to the destination.
    if (!result.ok()) {
        warn("The Plug-In couldn't be installed because of insufficient access rights.");
        return false;
    }
    return true;
}

// The choice lives in m_rows alone until install stores it as a preference. An index out of range
// or an empty folder leaves the row as it was.
void PluginInstaller::setDestination(int index, const QString &folder)
{
    if (index < 0 || index >= m_rows.size() || folder.isEmpty())
        return;
    PluginRow &row = m_rows[index];
    row.applicationPluginDestination = QFileInfo(folder).absoluteFilePath();
    ExternalPlugInsController::updateInstalledState(row);
    emit rowsChanged();
}

bool PluginInstaller::clientUpdatesForbidden()
{
    // Set from the connected font servers' restrictions.
    return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("disableClientUpdates"));
}

// The controller gives the package's revision, and the build and language are added to it. feedURL
// leaves out any pair whose value is empty.
QList<QPair<QString, QString>> PluginInstaller::feedParameters() const
{
    QList<QPair<QString, QString>> parameters = m_controller->versionInfo();
    parameters.append({QStringLiteral("TypariumProBundleVersion"), appBundleVersion()});
    QString language = localizedString("short_language", "LocalizableSpecial");
    // The key coming back unchanged means that no translation was found, and "en" is sent instead.
    if (language == QLatin1String("short_language"))
        language = QStringLiteral("en");
    parameters.append({QStringLiteral("language"), language});
    return parameters;
}

// m_download is set only while checkForUpdatesAndNotify is inside the installation, so a call at
// any other time does nothing. During a download it can come from a slot connected to
// packageDownloadProgress.
void PluginInstaller::cancelPackageDownload()
{
    if (m_download)
        m_download->cancel();
}

// When updates are forbidden this returns silently, even with `notify` set.
void PluginInstaller::checkForUpdatesAndNotify(bool notify)
{
    if (clientUpdatesForbidden())
        return;
    const auto tell = [](const QString &title, const QString &message, Prompt::Style style) {
        Prompt::current().alert(title, message, {localizedString("OK")}, style);
    };
    // The update reads the revision of the package in use as it is made, and offers are measured
    // against that number.
    PluginPackageUpdate update(bundlePath());
    PluginPackageUpdate::Offer offer;
    switch (update.check(feedParameters(), &offer)) {
    case PluginPackageUpdate::Outcome::Available:
        break;
    case PluginPackageUpdate::Outcome::NoUpdate:
        if (notify)
            tell(localizedString("The plug-ins are up to date."),
                 fillPlaceholders(localizedString("Revision %@ of the plug-ins is the newest available."),
                                  {QString::number(PluginPackage::revision(bundlePath()))}),
                 Prompt::Style::Informational);
        return;
    // FeedFailed is the one outcome of check left for this branch.
    default:
        if (notify)
            tell(localizedString("Update Error"),
                 fillPlaceholders(localizedString("The plug-ins could not be checked for updates. %@"),
                                  {update.errorString()}),
                 Prompt::Style::Critical);
        return;
    }
    const int answer = Prompt::current().alert(
        localizedString("A new version of the plug-ins is available."),
        fillPlaceholders(localizedString("Plug-ins %@ (revision %@) are available; you have revision %@. "
                                         "Would you like to install them now?"),
                         {offer.version, QString::number(offer.revision),
                          QString::number(PluginPackage::revision(bundlePath()))}),
        {localizedString("Install Update"), localizedString("Not Now")}, Prompt::Style::Informational);
    if (answer != 0)
        return;
    m_download = &update;
    connect(&update, &PluginPackageUpdate::progress, this, &PluginInstaller::packageDownloadProgress);
    emit packageDownloadStarted(offer.version);
    const PluginPackageUpdate::Outcome outcome = update.install(offer, PluginPackage::userPackagePath());
    // `update` lives on this function's stack, so the pointer must be cleared before any return
    // below; otherwise a later cancel would reach a destroyed object.
    m_download = nullptr;
    emit packageDownloadEnded();
    if (outcome == PluginPackageUpdate::Outcome::Cancelled)
        return;
    // The user asked for it: a failure is told whatever the flag.
    if (outcome != PluginPackageUpdate::Outcome::Installed) {
        tell(localizedString("Update Error"),
             fillPlaceholders(localizedString("The plug-ins could not be updated; the installed ones are "
                                              "unchanged. %@"),
                              {update.errorString()}),
             Prompt::Style::Critical);
        return;
    }
    // pluginPath compares the revisions on disk again, which selects the user's copy once it is
    // newer than the application's.
    usePackage(PluginPackage::pluginPath());
    UserDefaults::standardUserDefaults().setInteger(PluginPackage::currentPluginRevision(),
                                                    QStringLiteral("pluginRevision"));
}
