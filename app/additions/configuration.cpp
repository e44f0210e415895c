#include "additions/configuration.h"

#include "platform/paths.h"
#include "shell/userdefaults.h"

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
        if (it.value().typeId() == QMetaType::QString)
            values.insert(it.key(), it.value().toString());
    }
    return values;
}

} // namespace

namespace Configuration {

QString stringForKey(const QString &key)
{
    static QMutex mutex;
    static bool loaded = false;
    static QHash<QString, QString> values;
    QMutexLocker lock(&mutex);
    if (!loaded) {
        values = loadConfiguration();
        loaded = true;
    }
    return values.value(key);
}

} // namespace Configuration
