/*
 * Matches a document's MIME types against the desktop entries to list the programs that can open
 * it, and starts the one chosen. The types run from most specific to most general, and that order
 * ranks both the programs and the search for a default. Defaults are read separately from the
 * mimeapps.list files and joined to the programs by desktop-entry id, so an id that matches no
 * listed program has no effect. Nothing is kept between calls here: the lists and metadata files
 * are read again each time.
 */
#include "documents/documentapplications.h"

#include "platform/paths.h"
#include "platform/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>

namespace DocumentApplications {

namespace {

// The data folder of a desktop entry: the parent of its "applications" folder.
QString dataFolderOfEntry(const QString &entryPath)
{
    // Entries may sit in subfolders, so this climbs until it meets the folder:
    // "/usr/share/applications/kde/a.desktop" gives "/usr/share". Without such a folder the climb
    // ends at the root, where cdUp() fails, and the result is empty.
    QDir folder = QFileInfo(entryPath).dir();
    while (folder.dirName() != QLatin1String("applications"))
        if (!folder.cdUp())
            return QString();
    return folder.cdUp() ? folder.path() : QString();
}

bool isOwnEntry(const Workspace::DesktopEntry &entry)
{
    // Either match is enough, so an entry under a different id is still recognised by its program
    // path.
    return entry.id.contains(QLatin1String("Typarium"), Qt::CaseInsensitive)
        || entry.executable.contains(QLatin1String("typarium"), Qt::CaseInsensitive);
}

// mimeapps.list files, most important first, as the XDG MIME applications spec orders them.
QStringList mimeappsFiles()
{
    // The reader keeps ids in the order it meets them, so this order decides which default wins.
    // Files that don't exist may be listed; they are skipped when they fail to open.
    QStringList files{Paths::configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString &dir : Paths::configDirectories())
        files << dir + QStringLiteral("/mimeapps.list");
    files << Paths::dataHome() + QStringLiteral("/applications/mimeapps.list");
    for (const QString &dir : Paths::dataDirectories())
        files << dir + QStringLiteral("/applications/mimeapps.list");
    return files;
}

} // namespace

QStringList mimeTypesForDocument(const QString &path)
{
    // Ancestors let general programs qualify too: an SVG file is also XML and plain text, so text
    // editors are offered after the image viewers.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid())
        return {};
    return QStringList{type.name()} + type.allAncestors();
}

QStringList defaultApplicationIds(const QString &mimeType)
{
    QStringList ids;
    for (const QString &name : mimeappsFiles()) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Reset for each file, so a group left open at the end of one file doesn't carry over into
        // the next.
        bool inDefaults = false;
        while (!file.atEnd()) {
            // The limit bounds the memory that one overlong line can take.
            const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            // Other groups, such as "[Added Associations]", use the same "type=ids" form but name
            // no default.
            if (!inDefaults)
                continue;
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0 || line.left(equals).trimmed() != mimeType)
                continue;
            // "image/png=org.example.Viewer.desktop;other.desktop;" gives "org.example.Viewer" and
            // "other". The suffix goes because the ids are compared with desktop-entry ids, which
            // are held without it. A repeated id keeps its first, most important place.
            for (QString id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                id = id.trimmed();
                if (id.endsWith(QLatin1String(".desktop")))
                    id.chop(8);
                if (!id.isEmpty() && !ids.contains(id))
                    ids << id;
            }
        }
    }
    return ids;
}

QString applicationVersion(const Workspace::DesktopEntry &entry)
{
    const QString data = dataFolderOfEntry(entry.path);
    if (data.isEmpty() || entry.id.isEmpty())
        return QString();
    // The first file with a usable version wins; one that is absent, too large or without a
    // version leads on to the next name.
    for (const QString &candidate :
         {data + QStringLiteral("/metainfo/%1.metainfo.xml"), data + QStringLiteral("/metainfo/%1.appdata.xml"),
          data + QStringLiteral("/appdata/%1.appdata.xml")}) {
        QFile file(candidate.arg(entry.id));
        // Metadata files are small; a larger one is not read.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
            continue;
        QXmlStreamReader xml(&file);
        // Releases are listed newest first.
        while (!xml.atEnd()) { // a damaged file ends the loop at its error
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("release"))
                continue;
            const QString version = xml.attributes().value(QLatin1String("version")).toString().trimmed();
            // An empty or overlong version is passed over, and the next release is tried.
            if (!version.isEmpty() && version.size() <= 64)
                return version;
        }
    }
    return QString();
}

QList<Application> applicationsForDocument(const QString &path,
                                           const QList<Workspace::DesktopEntry> &entries)
{
    const QStringList types = mimeTypesForDocument(path);
    QList<Application> applications;
    // Keyed by program file, so two entries that start the same program give one row, taken from
    // the entry met first.
    QSet<QString> programs;
    // Programs of the most specific type first.
    for (const QString &type : types) {
        for (const Workspace::DesktopEntry &entry : entries) {
            if (entry.hidden || entry.executable.isEmpty() || !entry.mimeTypes.contains(type)
                || isOwnEntry(entry) || programs.contains(entry.executable))
                continue;
            programs.insert(entry.executable);
            Application application;
            // A name that merely repeats the program path is shortened: "/usr/bin/viewer" becomes
            // "viewer".
            application.title = entry.name.isEmpty() || entry.name == entry.executable
                                    ? QFileInfo(entry.executable).fileName()
                                    : entry.name;
            application.version = applicationVersion(entry);
            if (!application.version.isEmpty())
                application.title += QStringLiteral(" (%1)").arg(application.version);
            application.desktopId = entry.id;
            application.executable = entry.executable;
            applications << application;
        }
    }
    // The default of a parent type counts only when no default of a more specific type is in the
    // list. With ids "a" and "b" for the first type and only "b" listed, "b" is chosen.
    for (const QString &type : types) {
        for (const QString &id : defaultApplicationIds(type)) {
            for (qsizetype i = 0; i < applications.size(); ++i) {
                if (applications[i].desktopId == id) {
                    Application chosen = applications.takeAt(i);
                    chosen.isDefault = true;
                    applications.prepend(chosen);
                    // Leaving at once keeps the default mark to a single program and ends the
                    // loops whose list has just been changed.
                    return applications;
                }
            }
        }
    }
    return applications;
}

QList<Application> applicationsForDocument(const QString &path)
{
    return applicationsForDocument(path, Workspace::desktopEntries());
}

bool openWith(const Application &application, const QString &path, const Launcher &launcher)
{
    if (application.executable.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Absolute, so that a file name starting with "-" can't read as an option.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A given launcher replaces the process start and gets the same program and arguments.
    if (launcher)
        return launcher(application.executable, {absolute});
    // The path goes as one argument without a shell, so spaces in it need no quoting. True means
    // that the program started, not that it could read the document.
    return QProcess::startDetached(application.executable, {absolute});
}

} // namespace DocumentApplications
