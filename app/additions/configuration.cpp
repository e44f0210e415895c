/*
 * Reads the text values of a property list once and serves look-ups from memory. The first
 * look-up, at the start or after reset(), loads the file while holding the mutex, so callers on
 * other threads wait for the finished table. A failed load counts as loaded too: it warns once,
 * and look-ups give null texts until reset().
 */
#include "additions/configuration.h"

#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QDebug>

namespace {

QHash<QString, QString> loadConfiguration()
{
    QHash<QString, QString> values;
    const QString path = Paths::resourcePath(QStringLiteral("config.plist"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Configuration resource missing:" << path;
        return values;
    }
    const QVariant root = UserDefaults::propertyListFromData(file.readAll());
    if (root.typeId() != QMetaType::QVariantMap) {
        qWarning() << "Configuration resource unreadable:" << path;
        return values;
    }
    const QVariantMap dictionary = root.toMap();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // Values of other types are left out, so a number or a boolean reads like a missing key.
        if (it.value().typeId() == QMetaType::QString)
            values.insert(it.key(), it.value().toString());
    }
    return values;
}

} // namespace

namespace Configuration {

namespace {
QMutex g_mutex;
bool g_loaded = false;
QHash<QString, QString> g_values;
} // namespace

QString stringForKey(const QString &key)
{
    QMutexLocker lock(&g_mutex);
    if (!g_loaded) {
        g_values = loadConfiguration();
        g_loaded = true;
    }
    return g_values.value(key);
}

void reset()
{
    QMutexLocker lock(&g_mutex);
    g_loaded = false;
    g_values.clear();
}

} // namespace Configuration
