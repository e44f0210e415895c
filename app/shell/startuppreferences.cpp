#include "shell/startuppreferences.h"

#include "additions/userdefaults.h"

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
    const char *const pairs[][2] = {
        {"plugInsDeactivateServerFontsOnAppQuit", "plugInsDeactivateOnAppQuit"},
        {"fontRequestsDeactivateServerFontsOnAppQuit", "fontRequestsDeactivateOnAppQuit"}};
    for (const auto &pair : pairs) {
        const QString key = QString::fromLatin1(pair[0]);
        if (!defaults.objectForKey(key).isValid())
            defaults.setInteger(defaults.integerForKey(QString::fromLatin1(pair[1])), key);
    }
}
