#pragma once

#include <QString>
#include <QStringList>

// Where the macOS folders of the application live on Linux, in one place.
// Every folder follows the XDG base-directory variables so tests can redirect them.
namespace Paths {

QString homeDirectory();
QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
QString configHome();  // $XDG_CONFIG_HOME or ~/.config
QString cacheHome();   // $XDG_CACHE_HOME or ~/.cache
QString stateHome();   // $XDG_STATE_HOME or ~/.local/state
// $XDG_DATA_DIRS and $XDG_CONFIG_DIRS as lists, with their defaults when unset.
QStringList dataDirectories();
QStringList configDirectories();
// The desktop folder as `xdg-user-dir DESKTOP` names it (XDG_DESKTOP_DIR of the user's
// user-dirs.dirs), else ~/Desktop.
QString desktopDirectory();

// "~/Library/Application Support/Velmora/Typarium"
QString applicationSupportDirectory();
// Another folder takes its place for the rest of the session (a library the user opened
// elsewhere because the usual folder cannot be written); empty goes back to the usual one.
void setApplicationSupportDirectory(const QString &folder);
// "~/Library/Caches/Velmora/Typarium"
QString cachesDirectory();
// "~/Library/Preferences"
QString preferencesDirectory();
// "~/Library/Logs"
QString logsDirectory();
// The library database file.
QString libraryDatabasePath();
// The user-defaults property list of the application's domain.
QString preferencesFilePath(const QString &domain);
// The preferences a restore or a configuration import leaves for the next start.
QString pendingPreferencesFilePath();
// Per-user cache of font server files, mode 0700.
QString serverCacheDirectory();

// "~/Typarium/..." stays in the home folder.
QString expandTilde(const QString &path);

// Folders in which the system and the user keep fonts outside the application.
QStringList systemFontDirectories();
// Folders of mounted volumes ("/Volumes/" on macOS).
QStringList volumeRoots();

// Bundle resources ("defaults", "DatabaseInit", string tables...).
QString resourcesDirectory();
QString resourcePath(const QString &name);

// Creates the folder and its parents; applies the mode to the last component when given.
bool ensureDirectory(const QString &path, int mode = -1);

} // namespace Paths
