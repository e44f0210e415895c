#include "additions/configuration.h"

#include "platform/paths.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QDebug>

#include <plist/plist.h>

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
    const QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        qWarning() << "Configuration resource unreadable:" << path;
        if (root)
            plist_free(root);
        return values;
    }
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
        char *key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(root, it, &key, &item);
        if (!key)
            break;
        if (item && plist_get_node_type(item) == PLIST_STRING) {
            char *value = nullptr;
            plist_get_string_val(item, &value);
            if (value)
                values.insert(QString::fromUtf8(key), QString::fromUtf8(value));
            free(value);
        }
        free(key);
    }
    free(it);
    plist_free(root);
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
