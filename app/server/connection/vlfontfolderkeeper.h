#pragma once

#include <QString>
#include <QStringList>

// The font-folder protection while Typarium is closed: a systemd user unit that starts the
// keeper program at log-in and keeps it running, watching the folder as the application does.
// The registry installs it when a logged-in server asks for the protection and removes it,
// with the folder's kept first content, when none does any more. Without a systemd user
// manager the unit is written all the same and the protection holds while Typarium runs.
namespace VLFontFolderKeeper {

QString unitName(); // "com.velmora.Vaultkeep.service"
// In the user's unit folder, "$XDG_CONFIG_HOME/systemd/user".
QString unitPath();
// Beside the application, where its other programs are: ../libexec/typarium/typarium-vaultkeep.
QString programPath();
// The unit for these folders, the kept content's file and the program.
QString unitText(const QString &program, const QString &folder, const QString &asideFolder,
                 const QString &baselineFile);

// Writes or removes the unit and has the user's systemd take it up or let it go; nothing
// happens when the unit is already as asked. False when the unit could not be written.
bool setEnabled(bool enabled);
bool isInstalled();

} // namespace VLFontFolderKeeper
