#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Workspace {
struct DesktopEntry;
}

// The programs that open a document, from the desktop entries' MIME types, with the
// desktop's default program for the document's type marked.
namespace DocumentApplications {

struct Application
{
    QString title;      // the entry's name, else the program's file name; " (version)" after it
    QString version;    // from the program's AppStream metadata; empty when it has none
    QString desktopId;  // "org.example.Viewer"
    QString executable; // the program file
    bool isDefault = false;
};

// The document's type and its parent types, most specific first.
QStringList mimeTypesForDocument(const QString &path);
// The newest release of the program's AppStream metadata beside its desktop entry
// ("<data>/metainfo/<id>.metainfo.xml" and the older appdata names); empty when none.
QString applicationVersion(const Workspace::DesktopEntry &entry);
// Programs that open one of the types, each once, never the font manager itself; the
// default first when there is one.
QList<Application> applicationsForDocument(const QString &path,
                                           const QList<Workspace::DesktopEntry> &entries);
QList<Application> applicationsForDocument(const QString &path);
// The desktop-entry ids the mimeapps.list files name as default for the type, in the
// files' order of precedence.
QStringList defaultApplicationIds(const QString &mimeType);

// Starts the program with the document; false when it could not be started.
using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;
bool openWith(const Application &application, const QString &path, const Launcher &launcher = {});

} // namespace DocumentApplications
