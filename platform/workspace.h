#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <QStringList>

// The desktop around the application: running programs from /proc, programs the user can
// see from XDG desktop entries, and the file manager over D-Bus.
namespace Workspace {

struct DesktopEntry
{
    QString id;    // desktop-entry id, "org.example.App" for ".../applications/org.example.App.desktop"
    QString path;  // the .desktop file
    QString name;
    QString executable;  // Exec's program resolved through PATH; empty when it cannot be found
    QString icon;        // the Icon key: a theme icon name or an absolute file
    QStringList categories;
    QStringList mimeTypes;  // the document types it opens
    bool noDisplay = false;
    bool hidden = false;
};

// The desktop entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, the first of each id winning.
QList<DesktopEntry> desktopEntries();
// Reads one entry file; false when it is not a desktop entry of type Application.
bool readDesktopEntry(const QString &path, const QString &id, DesktopEntry *entry);

struct RunningApplication
{
    qint64 pid = 0;
    QString path;        // the program file the process runs
    QString desktopId;   // empty when no desktop entry launches it
    bool userVisible = false;  // has a desktop entry that menus show
    QStringList categories;
};

// Processes of the current user that run a program file, in process-id order.
QList<RunningApplication> runningApplications();
// The program file of one process, empty when the process is gone or not ours to see.
QString programPathOfProcess(qint64 pid);
// The desktop entry that launches the process `pid` running the program file `path`, found
// without scanning other processes; false when there is none.
bool desktopEntryForProcess(qint64 pid, const QString &path, DesktopEntry *entry);
// The program of the focused window. Desktops give no common way to ask, so this is empty
// unless the caller's own window is active.
QString activeApplicationPath();

// Asks the file manager to show the items selected (org.freedesktop.FileManager1.ShowItems);
// when no file manager answers, opens the folder of the first item instead. Returns at once;
// when nothing can show the folder, `failed` hears why on the main thread.
void showItemsInFileManager(const QStringList &paths,
                            const QDBusConnection &bus = QDBusConnection::sessionBus(),
                            std::function<void(const QString &reason)> failed = {});

// Opens a web address in the desktop's browser (xdg-open) and returns at once. When no
// program can open it (xdg-open missing, no browser set up, the browser refused),
// `failed` is called with the reason on the thread of `context`, unless `context` is gone.
void openWebPage(const QUrl &url, QObject *context, std::function<void(const QString &reason)> failed);

} // namespace Workspace
