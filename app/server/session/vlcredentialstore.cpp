/*
 * Keeps server logins in a hash in memory and hands them out until another store is installed.
 * User names and passwords share the one hash, told apart by a key prefix: server "a" has the
 * entries "USER_a" and "PASSWORD_a".
 */
#include "server/session/vlcredentialstore.h"

#include <QHash>
#include <QMutex>

#include <atomic>

namespace {

class MemoryCredentials : public VLCredentialStore
{
public:
    QString userForServer(const QString &id) override { return value(QStringLiteral("USER_") + id); }
    QString passwordForServer(const QString &id) override { return value(QStringLiteral("PASSWORD_") + id); }
    void setUserForServer(const QString &user, const QString &id) override { set(QStringLiteral("USER_") + id, user); }
    void setPasswordForServer(const QString &password, const QString &id) override
    {
        set(QStringLiteral("PASSWORD_") + id, password);
    }
    void deleteUserForServer(const QString &id) override { remove(QStringLiteral("USER_") + id); }
    void deletePasswordForServer(const QString &id) override { remove(QStringLiteral("PASSWORD_") + id); }

private:
    QString value(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        // An unknown key gives a null string, so a missing login is no error.
        return m_items.value(key);
    }
    void set(const QString &key, const QString &value)
    {
        QMutexLocker locker(&m_mutex);
        m_items.insert(key, value);
    }
    void remove(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        m_items.remove(key);
    }
    QMutex m_mutex;
    QHash<QString, QString> m_items;
};

std::atomic<VLCredentialStore *> g_installed{nullptr};

} // namespace

VLCredentialStore &VLCredentialStore::current()
{
    static MemoryCredentials fallback;
    // Loaded once, so that the test and the dereference see the same pointer even if setCurrent
    // runs in between.
    VLCredentialStore *installed = g_installed.load();
    return installed ? *installed : fallback;
}

void VLCredentialStore::setCurrent(VLCredentialStore *store)
{
    // Nothing is copied between stores; the caller keeps the installed one alive.
    g_installed.store(store);
}
