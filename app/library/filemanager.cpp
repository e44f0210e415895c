#include "library/filemanager.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/workspace.h"

namespace {

// A session bus connection of our own, made again once its bus went away (Qt keeps its
// default one for the life of the process, connected or not); the address is read each time
// a connection is made.
const QString kConnectionName = QStringLiteral("typarium-file-manager");

QDBusConnection fileManagerBus()
{
    if (QDBusConnection bus(kConnectionName); bus.isConnected())
        return bus;
    QDBusConnection::disconnectFromBus(kConnectionName);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)
                             : QDBusConnection::connectToBus(address, kConnectionName);
}

} // namespace

void showInFileManager(const QStringList &paths)
{
    Workspace::showItemsInFileManager(paths, fileManagerBus(), [](const QString &reason) {
        Prompt::current().alert(localizedString("The file cannot be shown in the file manager."), reason,
                                {localizedString("OK")}, Prompt::Style::Warning);
    });
}
