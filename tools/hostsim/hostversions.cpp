/*
 * Holds the table of simulated host applications, finds or creates their folders, and lists the
 * plug-ins each of them would load. A host is picked by its full name or by kind and generation,
 * and its row then supplies the folder names, the process name and the name that plug-ins must
 * declare. Folders lie under the data home, one for each host. Progress and refusals go to
 * standard output, while an unknown host name is reported on standard error.
 */
#include "hostversions.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <iostream>

#include <sys/prctl.h>

namespace HostSim {

namespace {

// A plug-in's Info.plist is small; anything larger is not one.
constexpr qint64 kMaximumInfoSize = 1024 * 1024;

QString qt(const std::string &text) { return QString::fromStdString(text); }

// A missing, unreadable or oversized file and data that is not a dictionary all give an empty map,
// so callers need only one test.
QVariantMap readInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumInfoSize)
        return {};
    return UserDefaults::propertyListFromData(file.readAll()).toMap();
}

} // namespace

// Order matters: defaultVersion takes the first row that fits. The list is static, so references
// and pointers to its rows stay valid until the program ends.
const std::vector<HostVersion> &hostVersions()
{
    // The plug-in folder's spelling differs between kinds, "Plug-ins" and "Plug-Ins", which are
    // two different folders on a case-sensitive file system.
    static const std::vector<HostVersion> hosts = {
        {"Adobe Photoshop CC 2014", "photoshop", false, "hostsim-ps14", "Plug-ins"},
        {"Adobe Photoshop CS4", "photoshop", true, "hostsim-pscs4", "Plug-ins"},
        {"Adobe Illustrator CC", "illustrator", false, "hostsim-ai", "Plug-ins"},
        {"Adobe Illustrator CS5", "illustrator", true, "hostsim-aics5", "Plug-ins"},
        {"Adobe InDesign CC 2014", "indesign", false, "hostsim-id14", "Plug-Ins"},
        {"Adobe InCopy CC 2014", "indesign", false, "hostsim-ic14", "Plug-Ins"},
        {"Adobe InCopy CS6", "indesign", true, "hostsim-iccs6", "Plug-Ins"},
        {"Adobe InCopy CS5.5", "indesign", true, "hostsim-iccs55", "Plug-Ins"},
    };
    return hosts;
}

// The name must match exactly, case included; otherwise the result is null.
const HostVersion *hostVersion(const std::string &name)
{
    for (const HostVersion &host : hostVersions())
        if (host.name == name)
            return &host;
    return nullptr;
}

// "indesign" with legacy set fits two rows and gives the CS6 one, which stands before CS5.5.
const HostVersion &defaultVersion(const std::string &kind, bool legacy)
{
    for (const HostVersion &host : hostVersions())
        if (host.kind == kind && host.legacy == legacy)
            return host;
    // An unknown kind ends up with the first row of the table, whatever legacy says.
    return hostVersions().front();
}

std::string hostFolder(const HostVersion &host)
{
    return (Paths::dataHome() + QStringLiteral("/typarium-hostsim/") + qt(host.name)).toStdString();
}

std::string pluginsFolder(const HostVersion &host)
{
    return hostFolder(host) + "/" + host.pluginsFolder;
}

bool installHosts()
{
    bool made = true;
    for (const HostVersion &host : hostVersions()) {
        // mkpath stands before "&& made" so that one failure does not keep the remaining folders
        // from being created. A folder that already exists counts as made.
        made = QDir().mkpath(qt(pluginsFolder(host))) && made;
        std::cout << "host: " << host.name << " in " << hostFolder(host) << std::endl;
    }
    return made;
}

// PR_SET_NAME renames the calling thread, so this has to run on the main thread to change the name
// shown for the process. The longest name in the table, "hostsim-iccs55", has 14 characters.
void becomeHost(const HostVersion &host)
{
    // The kernel keeps 15 characters; the names fit.
    ::prctl(PR_SET_NAME, host.process.c_str(), 0, 0, 0);
}

// legacy counts only when no version is named; a named version must also be of the wanted kind.
// The caller has to handle null, which means the reason has already been printed.
const HostVersion *chooseHost(const std::string &kind, const std::string &versionName, bool legacy)
{
    if (versionName.empty())
        return &defaultVersion(kind, legacy);
    const HostVersion *host = hostVersion(versionName);
    if (!host || host->kind != kind) {
        std::cerr << "typarium-hostsim: no " << kind << " host named '" << versionName << "'\n";
        return nullptr;
    }
    return host;
}

// Returns library paths in the order of the bundle names and loads nothing. A refused bundle is
// reported and passed over, so one bad plug-in does not stop the others.
std::vector<std::string> installedPlugins(const HostVersion &host)
{
    std::vector<std::string> libraries;
    const QDir folder(qt(pluginsFolder(host)));
    for (const QFileInfo &bundle : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // A bundle keeps its Info.plist in "Contents" with the library in "Contents/Linux", or,
        // as page-layout plug-ins do, in "Resources" with the library at its top.
        const QString path = bundle.absoluteFilePath();
        QVariantMap info = readInfo(path + QStringLiteral("/Contents/Info.plist"));
        QString libraryFolder = path + QStringLiteral("/Contents/Linux");
        // Also taken when Contents/Info.plist exists but gives nothing usable. If the second file
        // fails too, info stays empty and the bundle is refused below for naming no library.
        if (info.isEmpty()) {
            info = readInfo(path + QStringLiteral("/Resources/Info.plist"));
            libraryFolder = path;
        }
        const QString executable = info.value(QStringLiteral("CFBundleExecutable")).toString();
        // A plain string in place of a list becomes a list of one, so both forms work. The entries
        // are compared with the host's full name.
        const QStringList hosts = info.value(QStringLiteral("TPXHostApplications")).toStringList();
        const std::string name = bundle.fileName().toStdString();
        // A name with a slash could lead out of libraryFolder, so it is treated like a missing
        // one.
        if (executable.isEmpty() || executable.contains(QLatin1Char('/'))) {
            std::cout << "plug-in refused: " << name << ": no library named" << std::endl;
        } else if (!hosts.contains(qt(host.name))) {
            std::cout << "plug-in refused: " << name << ": built for " << hosts.join(QStringLiteral(", ")).toStdString()
                      << std::endl;
        } else if (!QFileInfo(libraryFolder + QLatin1Char('/') + executable).isFile()) {
            std::cout << "plug-in refused: " << name << ": its library is missing" << std::endl;
        } else {
            std::cout << "plug-in: " << name << " " << info.value(QStringLiteral("CFBundleShortVersionString")).toString().toStdString()
                      << std::endl;
            libraries.push_back((libraryFolder + QLatin1Char('/') + executable).toStdString());
        }
    }
    return libraries;
}

} // namespace HostSim
