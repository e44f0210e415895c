#pragma once

#include <QList>
#include <QString>

// The host plug-ins the application carries: a "PlugIns.bundle" folder with one zip archive
// per plug-in, "libqt.zip", "Contents/Resources/VersionInfo.plist" (its revision) and
// "Contents/Resources/Hosts.plist", the list of hosts, their plug-in folders and plug-ins.
//
// A row is one plug-in for one host. A host counts as present when its probe path exists
// (its plug-in folder's parent when the list names no probe); the destination of a missing
// host is the placeholder text.
struct PluginRow
{
    QString applicationDisplayName;
    QString applicationPluginDestination;
    QString pluginFilename;
    QString pluginVersion;
    bool installLibQt = false;
    // The host's program name, to find it running ("hostProcess"; empty: never looked for).
    QString hostProcess;
    // 0 not installed, 1 installed and not older than the package's, -1 installed and older.
    int pluginInstalledState = 0;
    // "-" when none is installed or it has no version.
    QString pluginInstalledVersion = QStringLiteral("-");

    QString pluginPath() const;
};

class ExternalPlugInsController
{
public:
    explicit ExternalPlugInsController(const QString &bundlePath);

    QString bundlePath() const { return m_bundlePath; }
    // False when the package or its host list cannot be read.
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    // One row per plug-in and host, their installed states filled in.
    QList<PluginRow> prepareDataForTable() const;
    static QString placeholderString();
    // Package resource: "Contents/Resources/<name>.<type>"; empty when the file is missing.
    QString pathForResource(const QString &name, const QString &type) const;
    // Texts the update check passes on as feed parameters.
    QList<QPair<QString, QString>> versionInfo() const;

    // The user's running processes of the row's host; empty when it does not run.
    static QList<qint64> runningApplicationInfo(const PluginRow &row);
    // Asks them to quit (does not wait).
    static void quitApplication(const QList<qint64> &processes);

    // Fills in the row's installed version and state from what lies in its destination.
    static void updateInstalledState(PluginRow &row);

private:
    QString m_bundlePath;
    bool m_valid = false;
    QString m_error;
    QList<PluginRow> m_rows;
};

namespace PluginPackage {

// "PLUGIN_REVISION" of the package; 0 when the file or the key is missing.
int revision(const QString &bundlePath);
// The package inside the application and the user's copy the update check keeps.
QString applicationPackagePath();
QString userPackagePath();
// The user's copy when its revision is strictly greater, else the application's; `revision`
// receives the greater of the two.
QString packagePath(const QString &applicationPackage, const QString &userPackage,
                    int *revision = nullptr);
QString pluginPath(int *revision = nullptr);
int currentPluginRevision();

// A plug-in's file name must name one entry of its folder: no separators, not "." or "..".
bool isValidPluginFilename(const QString &name);

// Button title of a row: "Install", "Remove", "Downgrade" or "Update" (Plug-Ins).
QString actionTitle(const PluginRow &row);
// The installed plug-in is numerically older than the package's.
bool installedIsOlder(const PluginRow &row);
// A present host whose installed version differs from the package's.
bool needToUpdateOrInstallPlugins(const QList<PluginRow> &rows);

} // namespace PluginPackage
