#include "library/filemanager.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "platform/workspace.h"

void showInFileManager(const QStringList &paths)
{
    Workspace::showItemsInFileManager(paths, QDBusConnection::sessionBus(), [](const QString &reason) {
        Prompt::current().alert(localizedString("The file cannot be shown in the file manager."), reason,
                                {localizedString("OK")}, Prompt::Style::Warning);
    });
}
