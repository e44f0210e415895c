/*
 * Builds the folder and file paths the application uses. The base folders go through envOr, and
 * the cache, preference, log and library paths are joined onto them, so a changed variable shows
 * at the next call. Two things are kept between calls, each behind its own mutex: the folder that
 * replaces the usual library folder, and the font folders read from fontconfig. The path functions
 * only build names, so a returned folder may not exist until ensureDirectory makes it.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <mutex>

namespace Paths {

// Unset and empty variables look alike in qgetenv's result, and both give the fallback.
static QString envOr(const char *name, const QString &fallback)
{
    const QByteArray value = qgetenv(name);
    // Relative values are invalid by the XDG rules and are ignored.
    if (!value.isEmpty() && value.startsWith('/'))
        return QString::fromLocal8Bit(value);
    return fallback;
}

QString homeDirectory()
{
    return QDir::homePath();
}

QString dataHome() { return envOr("XDG_DATA_HOME", homeDirectory() + QStringLiteral("/.local/share")); }
QString configHome() { return envOr("XDG_CONFIG_HOME", homeDirectory() + QStringLiteral("/.config")); }
QString cacheHome() { return envOr("XDG_CACHE_HOME", homeDirectory() + QStringLiteral("/.cache")); }
QString stateHome() { return envOr("XDG_STATE_HOME", homeDirectory() + QStringLiteral("/.local/state")); }

QString desktopDirectory()
{
    // Qt reads user-dirs.dirs below $XDG_CONFIG_HOME and falls back to ~/Desktop.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir::cleanPath(desktop.isEmpty() ? homeDirectory() + QStringLiteral("/Desktop") : desktop);
}

QStringList dataDirectories()
{
    return envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList configDirectories()
{
    return envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

static std::mutex libraryFolderLock;
// Hands out a reference to the shared string, so the caller must hold libraryFolderLock while
// using it.
static QString &libraryFolderOverride()
{
    static QString folder;
    return folder;
}

QString applicationSupportDirectory()
{
    {
        // The returned copy is made while the lock is held; the usual path needs no lock and is
        // built after its release.
        std::lock_guard guard(libraryFolderLock);
        if (!libraryFolderOverride().isEmpty())
            return libraryFolderOverride();
    }
    return dataHome() + QStringLiteral("/Velmora/Typarium");
}

void setApplicationSupportDirectory(const QString &folder)
{
    std::lock_guard guard(libraryFolderLock);
    libraryFolderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}
QString cachesDirectory() { return cacheHome() + QStringLiteral("/Velmora/Typarium"); }
QString preferencesDirectory() { return configHome() + QStringLiteral("/Velmora"); }
QString logsDirectory() { return stateHome() + QStringLiteral("/Velmora/Typarium/logs"); }

QString libraryDatabasePath()
{
    return applicationSupportDirectory() + QStringLiteral("/Typarium.tpxdb");
}

QString preferencesFilePath(const QString &domain)
{
    return preferencesDirectory() + QLatin1Char('/') + domain + QStringLiteral(".plist");
}

QString pendingPreferencesFilePath()
{
    return preferencesDirectory() + QStringLiteral("/com.velmora.Typarium_replaceWithThis.plist");
}

QString serverCacheDirectory() { return cachesDirectory() + QStringLiteral("/Server"); }

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return homeDirectory();
    // mid(1) drops only the tilde, so "~/Fonts" becomes the home folder plus "/Fonts". A form such
    // as "~other/Fonts" comes back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return homeDirectory() + path.mid(1);
    return path;
}

// The font folders fontconfig's configuration names (its <dir> elements, with the files of
// conf.d that packages add), read without scanning a font. Read again only when the
// configuration's place changes.
static QStringList configuredFontDirectories()
{
    static std::mutex lock;
    static QString readFor;
    static QStringList folders;
    const QString key = homeDirectory() + QLatin1Char('\n') + configHome() + QLatin1Char('\n')
                        + QString::fromLocal8Bit(qgetenv("FONTCONFIG_FILE")) + QLatin1Char('\n')
                        + QString::fromLocal8Bit(qgetenv("FONTCONFIG_PATH"));
    std::lock_guard guard(lock);
    if (key == readFor)
        return folders;
    // Stored before loading, so a configuration that fails to load is remembered as an empty list
    // and not tried again until the key changes. The key contains newlines, so it never equals the
    // empty initial value.
    readFor = key;
    folders.clear();
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return folders;
    if (FcStrList *list = FcConfigGetFontDirs(config)) {
        while (FcChar8 *dir = FcStrListNext(list)) {
            // The strings belong to fontconfig; the QString is a copy that outlives the list and
            // the configuration released below.
            const QString folder = QDir::cleanPath(QFile::decodeName(reinterpret_cast<const char *>(dir)));
            if (folder.startsWith(QLatin1Char('/')) && !folders.contains(folder))
                folders.append(folder);
        }
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return folders;
}

static bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps siblings apart: "/usr/share/fonts2" is not inside "/usr/share/fonts".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QStringList systemFontDirectories()
{
    QStringList folders{QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
                        dataHome() + QStringLiteral("/fonts"), homeDirectory() + QStringLiteral("/.fonts")};
    // Folders the distribution's packages add (TeX's fonts, for one) hold system fonts too;
    // those in the home folder are the user's own, listed above or imported like any other.
    const QString home = QDir::cleanPath(homeDirectory());
    for (const QString &folder : configuredFontDirectories()) {
        if (isInside(folder, home))
            continue;
        bool covered = false;
        // The list grows as the outer loop runs: "/usr/share/fonts/truetype" is covered by the
        // first entry, while "/usr/share/texmf/fonts" is appended and then covers its own
        // subfolders.
        for (const QString &known : std::as_const(folders))
            covered = covered || isInside(folder, QDir::cleanPath(known));
        if (!covered)
            folders.append(folder);
    }
    return folders;
}

QStringList volumeRoots()
{
    return {QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/")};
}

QString resourcesDirectory()
{
    const QByteArray env = qgetenv("TYPARIUM_RESOURCES_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // applicationDirPath needs an application object. A program in /usr/bin looks for
    // /usr/share/typarium/resources; without that folder the path set at build time is used.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/../share/typarium/resources");
        if (QFileInfo(installed).isDir())
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(TYPARIUM_RESOURCES_DIR);
}

QString resourcePath(const QString &name)
{
    return resourcesDirectory() + QLatin1Char('/') + name;
}

bool ensureDirectory(const QString &path, int mode)
{
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds for a folder that already exists, so its mode is changed too. A refused
    // chmod gives false although the folder is there.
    if (mode >= 0)
        return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
    return true;
}

} // namespace Paths
