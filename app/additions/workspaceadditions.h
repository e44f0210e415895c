#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariant>

// Running applications and the file manager, for host requests, application sets and the
// "reveal" commands. An application's path is the program file its process runs.

// The program of the process id (a number or text) when it runs; else, for a host signature
// ('8BIM', 'ART5', 'InCp', 'InDn', 'XPR3'), the first running program whose path contains the
// host's name; else the active application's path.
QString pathOfRunningApplicationWithPid(const QVariant &pid, const QString &signature);

// Paths of the running applications the user can see (with a desktop entry that menus show),
// without file managers and this application, each once, in process order.
QStringList pathsForRunningApplicationsExceptFinderAndTPX();

// Shows the items selected in the file manager; empty paths are skipped.
void revealFilesInFinder(const QStringList &paths,
                         const QDBusConnection &bus = QDBusConnection::sessionBus());
