/*
 * Reads a plug-ins package from its property lists and compares it with what is installed. The
 * controller parses the host list once, in its constructor, and decides there which hosts are
 * present; prepareDataForTable then hands out copies of those rows with their installed state read
 * from disk. A row is a snapshot, so updateInstalledState has to run again whenever its
 * destination or the files in it change. The functions in PluginPackage choose between the
 * application's package and the user's by revision, and derive button titles and the need for an
 * update from the rows. Running hosts are found through /proc.
 */
#include "pluginstall/pluginpackage.h"

#include "additions/bundleadditions.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Property lists of a package are small; anything larger is not one.
constexpr qint64 kMaximumListSize = 4 * 1024 * 1024;

// A file that cannot be opened or is too large gives an invalid QVariant, which callers see as a
// wrong type or an empty map. The size is checked first so that a huge file is not read into
// memory.
QVariant readPropertyList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumListSize)
        return QVariant();
    return UserDefaults::propertyListFromData(file.readAll());
}

QString resourcesFolder(const QString &bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/Resources");
}

// "~/" and "$XDG_DATA_HOME/", "$XDG_CONFIG_HOME/" lead into the user's folders.
QString expandedFolder(const QString &path)
{
    // Each prefix includes its slash and counts only at the start of the path:
    // "$XDG_DATA_HOME/host/plugins" becomes the data folder followed by "/host/plugins".
    static const struct { const char *prefix; QString (*folder)(); } variables[] = {
        {"$XDG_DATA_HOME/", &Paths::dataHome},
        {"$XDG_CONFIG_HOME/", &Paths::configHome},
    };
    for (const auto &variable : variables) {
        const QLatin1String prefix(variable.prefix);
        if (path.startsWith(prefix))
            return variable.folder() + QLatin1Char('/') + path.mid(prefix.size());
    }
    // cleanPath also drops a trailing slash. With one, QFileInfo::absolutePath() would return the
    // folder itself, not the parent that serves as the default probe.
    return QDir::cleanPath(Paths::expandTilde(path));
}

bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

// A plain join without checks: callers must first rule out the placeholder destination and an
// unusable file name.
QString PluginRow::pluginPath() const
{
    return applicationPluginDestination + QLatin1Char('/') + pluginFilename;
}

ExternalPlugInsController::ExternalPlugInsController(const QString &bundlePath)
    : m_bundlePath(bundlePath)
{
    const QString listPath = resourcesFolder(bundlePath) + QStringLiteral("/Hosts.plist");
    const QVariant list = readPropertyList(listPath);
    // A missing, oversized or damaged file and a list with another top-level type all end here,
    // with no rows and isValid() false. An empty array passes and makes a valid package without
    // rows.
    if (list.typeId() != QMetaType::QVariantList) {
        m_error = QStringLiteral("cannot read %1").arg(listPath);
        return;
    }
    for (const QVariant &item : list.toList()) {
        // Missing keys read as empty text or false, and the row is still added; without a
        // destination it shows as a host that was not found.
        const QVariantMap host = item.toMap();
        PluginRow row;
        row.applicationDisplayName = host.value(QStringLiteral("applicationDisplayName")).toString();
        row.pluginFilename = host.value(QStringLiteral("pluginFilename")).toString();
        row.pluginVersion = host.value(QStringLiteral("pluginVersion")).toString();
        row.installLibQt = host.value(QStringLiteral("installLibQt")).toBool();
        row.hostProcess = host.value(QStringLiteral("hostProcess")).toString();
        const QString destination =
            host.value(QStringLiteral("applicationPluginDestination")).toString();
        const QString folder = destination.isEmpty() ? QString() : expandedFolder(destination);
        QString probe = host.value(QStringLiteral("hostProbe")).toString();
        // For a destination "/opt/host/plugins" without a probe, "/opt/host" is tested. The
        // plug-in folder itself may be missing, since the installation makes it.
        probe = probe.isEmpty() ? QFileInfo(folder).absolutePath() : expandedFolder(probe);
        // A host without a destination is not present even when its probe exists, because there
        // would be no folder to install into.
        const bool present = !folder.isEmpty() && QFileInfo(probe).exists();
        row.applicationPluginDestination = present ? folder : placeholderString();
        m_rows.append(row);
    }
    m_valid = true;
}

QList<PluginRow> ExternalPlugInsController::prepareDataForTable() const
{
    // The states are filled into a copy, so each call looks at the disk afresh and m_rows keeps
    // what the package says.
    QList<PluginRow> rows = m_rows;
    for (PluginRow &row : rows)
        updateInstalledState(row);
    return rows;
}

QString ExternalPlugInsController::placeholderString()
{
    return QStringLiteral("(application not found)");
}

// The name is checked because it is joined to the Resources folder: "libqt" and "zip" give
// "Contents/Resources/libqt.zip", while ".." or a name with a slash gives an empty path. A folder
// of that name counts as missing.
QString ExternalPlugInsController::pathForResource(const QString &name, const QString &type) const
{
    if (!PluginPackage::isValidPluginFilename(name))
        return QString();
    const QString path = resourcesFolder(m_bundlePath) + QLatin1Char('/') + name
                         + (type.isEmpty() ? QString() : QLatin1Char('.') + type);
    return QFileInfo(path).isFile() ? path : QString();
}

QList<QPair<QString, QString>> ExternalPlugInsController::versionInfo() const
{
    return {{QStringLiteral("PLUGIN_REVISION"),
             QString::number(PluginPackage::revision(m_bundlePath))}};
}

QList<qint64> ExternalPlugInsController::runningApplicationInfo(const PluginRow &row)
{
    QList<qint64> found;
    if (row.hostProcess.isEmpty())
        return found;
    // The kernel keeps 15 characters of a program's name.
    const QByteArray wanted = row.hostProcess.toUtf8().left(15);
    // Processes of other users are left out: the user could not normally signal them, and their
    // host is not the one in use here.
    const uid_t user = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        struct stat info;
        const QString folder = QStringLiteral("/proc/") + entry;
        // The number test comes first, so entries such as "self" are skipped without a stat. A
        // process that ends during the walk fails the stat or the open below and is passed over.
        if (!number || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != user)
            continue;
        QFile comm(folder + QStringLiteral("/comm"));
        // The file ends with a line break, which trimmed() removes before the comparison.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == wanted)
            found.append(pid);
    }
    return found;
}

// SIGTERM lets a host close in its own way, so it may still be running when this returns. The ids
// should come straight from runningApplicationInfo, as the system reuses them.
void ExternalPlugInsController::quitApplication(const QList<qint64> &processes)
{
    for (const qint64 pid : processes)
        ::kill(pid_t(pid), SIGTERM);
}

void ExternalPlugInsController::updateInstalledState(PluginRow &row)
{
    // A placeholder or an unusable file name must not be made into a path, so both count as not
    // installed without a look at the disk.
    const QString version = row.applicationPluginDestination == placeholderString()
                                    || !PluginPackage::isValidPluginFilename(row.pluginFilename)
                                ? QString()
                                : versionForApplication(row.pluginPath());
    if (version.isEmpty()) {
        row.pluginInstalledVersion = QStringLiteral("-");
        row.pluginInstalledState = 0;
        return;
    }
    row.pluginInstalledVersion = version;
    // State 1 covers equal and newer copies: with "2.1" in the package, an installed "2.0" gives
    // -1, and "2.1" or "2.2" gives 1.
    row.pluginInstalledState = compareVersions(row.pluginVersion, version) > 0 ? -1 : 1;
}

namespace PluginPackage {

// Text that is not a whole number also counts as 0, so such a package loses to any with a positive
// revision.
int revision(const QString &bundlePath)
{
    const QVariant value = readPropertyList(resourcesFolder(bundlePath)
                                            + QStringLiteral("/VersionInfo.plist"))
                               .toMap()
                               .value(QStringLiteral("PLUGIN_REVISION"));
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

QString applicationPackagePath()
{
    return Bundle::mainBundle().pathForPlugin(QStringLiteral("PlugIns"), QStringLiteral("bundle"));
}

QString userPackagePath()
{
    return Paths::applicationSupportDirectory() + QStringLiteral("/PlugIns.bundle");
}

// With the application at 12, a user's copy at 12 or 11 is passed over and one at 13 is taken. The
// number handed back is thus the revision of the package returned.
QString packagePath(const QString &applicationPackage, const QString &userPackage, int *revisionOut)
{
    const int inside = revision(applicationPackage);
    const int user = exists(userPackage) ? revision(userPackage) : 0;
    if (revisionOut)
        *revisionOut = qMax(inside, user);
    return user > inside ? userPackage : applicationPackage;
}

QString pluginPath(int *revisionOut)
{
    return packagePath(applicationPackagePath(), userPackagePath(), revisionOut);
}

int currentPluginRevision()
{
    int result = 0;
    pluginPath(&result);
    return result;
}

bool isValidPluginFilename(const QString &name)
{
    // A null character would end the path early in system calls such as lstat, which would then
    // look at a different entry.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool installedIsOlder(const PluginRow &row)
{
    // "-" stands for no version and must be ruled out before the comparison.
    return row.pluginInstalledVersion != QLatin1String("-")
           && compareVersions(row.pluginInstalledVersion, row.pluginVersion) < 0;
}

// The order matters: "-" first, then equal text, then the comparison. Versions that differ as text
// but compare as equal end up as "Update".
QString actionTitle(const PluginRow &row)
{
    if (row.pluginInstalledVersion == QLatin1String("-"))
        return QStringLiteral("Install");
    if (row.pluginInstalledVersion == row.pluginVersion)
        return QStringLiteral("Remove");
    if (compareVersions(row.pluginVersion, row.pluginInstalledVersion) < 0)
        return QStringLiteral("Downgrade");
    return QStringLiteral("Update");
}

// A newer installed copy counts as well: package "2.1" against installed "2.2" returns true. Hosts
// that were not found are passed over, as nothing could be installed for them.
bool needToUpdateOrInstallPlugins(const QList<PluginRow> &rows)
{
    for (const PluginRow &row : rows) {
        if (row.applicationPluginDestination == ExternalPlugInsController::placeholderString())
            continue;
        // A missing version never equals anything.
        if (row.pluginVersion.isEmpty() || row.pluginInstalledVersion == QLatin1String("-")
            || row.pluginVersion != row.pluginInstalledVersion)
            return true;
    }
    return false;
}

} // namespace PluginPackage
