#include "shell/startuppreferences.h"

#include "additions/fileadditions.h"
#include "additions/userdefaults.h"
#include "shell/preferencesfolders.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
// Seconds from 1 January 1970 to 1 January 2001, the reference date of "PreferencesId".
constexpr double kReferenceDateOffset = 978307200.0;
} // namespace

void prepareStartupPreferences(UserDefaults &defaults)
{
    const QString identifierKey = QStringLiteral("PreferencesId");
    if (defaults.objectForKey(identifierKey).typeId() != QMetaType::QString) {
        const double seconds = QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceDateOffset;
        defaults.setString(QString::asprintf("%f-%u", seconds,
                                             QRandomGenerator::global()->bounded(0x7fffffffU)),
                           identifierKey);
    }
    // The two font folders: a value the user has is passed through the network-path rule,
    // an absent one (a library whose setup assistant never ran) gets its default, so that
    // managed and downloaded fonts always have a place to go.
    const struct
    {
        const char *key;
        QString (*fallback)();
    } folders[] = {{"fontFolderLocation", FontFolderLocations::defaultManagedFolder},
                   {"storeFontFolder", FontFolderLocations::defaultStoreFolder}};
    for (const auto &folder : folders) {
        const QString key = QString::fromLatin1(folder.key);
        const QString current = defaults.stringForKey(key);
        const QString normalised =
            current.isEmpty() ? folder.fallback() : FileManager::advancedNetworkPath(current);
        if (normalised != current || !defaults.hasUserValueForKey(key))
            defaults.setString(normalised, key);
    }
    const char *const pairs[][2] = {
        {"plugInsDeactivateServerFontsOnAppQuit", "plugInsDeactivateOnAppQuit"},
        {"fontRequestsDeactivateServerFontsOnAppQuit", "fontRequestsDeactivateOnAppQuit"}};
    for (const auto &pair : pairs) {
        const QString key = QString::fromLatin1(pair[0]);
        if (!defaults.objectForKey(key).isValid())
            defaults.setInteger(defaults.integerForKey(QString::fromLatin1(pair[1])), key);
    }
}
