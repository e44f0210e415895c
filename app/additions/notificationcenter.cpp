/*
 * Keeps a list of observers and calls those whose name matches a posted notification. A post from
 * another thread is first passed to the center's own thread, and deliver() then works on a copy of
 * the matching entries. The mutex guards the list and the owner connections but is never held
 * while an observer runs. Each removal clears the entry's alive flag, through which a running
 * delivery learns of it.
 */
#include "additions/notificationcenter.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Lives as long as the process, so posts during shutdown find it.
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        // Queued posts run in the thread the center belongs to, so a center first used in a worker
        // thread has to be moved to the application's.
        if (QCoreApplication *app = QCoreApplication::instance(); app && c->thread() != app->thread())
            c->moveToThread(app->thread());
        return c;
    }();
    return *center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    // Owners may outlive the center and must not call back into it when they are destroyed later.
    QMutexLocker locker(&m_mutex);
    for (const auto &connection : std::as_const(m_ownerConnections))
        QObject::disconnect(connection);
}

NotificationCenter::Token NotificationCenter::addObserver(QObject *owner, const QString &name,
                                                          Observer observer)
{
    // No entry is made; the 0 given back matches none, as tokens start at 1.
    if (!observer)
        return 0;
    QMutexLocker locker(&m_mutex);
    Entry entry;
    entry.token = m_nextToken++;
    entry.name = name;
    entry.hasOwner = owner != nullptr;
    entry.owner = owner;
    entry.ownerAddress = owner;
    entry.observer = std::make_shared<Observer>(std::move(observer));
    entry.alive = std::make_shared<std::atomic_bool>(true);
    // One connection serves all entries of an owner, however many names it observes.
    if (owner && !m_ownerConnections.contains(owner)) {
        // Direct: the entries must go while the owner is being destroyed, in its thread.
        m_ownerConnections.insert(owner, QObject::connect(owner, &QObject::destroyed, this,
                                                          [this, owner] { ownerDestroyed(owner); },
                                                          Qt::DirectConnection));
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker locker(&m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [token](const Entry &e) { return e.token == token; });
    if (it == m_entries.end())
        return;
    *it->alive = false;
    m_entries.erase(it);
}

void NotificationCenter::removeObserver(QObject *owner)
{
    if (!owner)
        return;
    ownerDestroyed(owner);
}

// The name is compared literally: an empty one removes only the entries that were added with an
// empty name.
void NotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    if (!owner)
        return;
    QMutexLocker locker(&m_mutex);
    bool ownerStillObserves = false;
    std::erase_if(m_entries, [&](const Entry &e) {
        if (e.ownerAddress != owner)
            return false;
        if (e.name != name) {
            ownerStillObserves = true;
            return false;
        }
        *e.alive = false;
        return true;
    });
    // With entries for "A" and "B", removing "A" keeps the connection because "B" still needs it;
    // removing "B" then drops it.
    if (!ownerStillObserves)
        QObject::disconnect(m_ownerConnections.take(owner));
}

// Serves both the destroyed signal and removeObserver(owner). An owner without entries changes
// nothing.
void NotificationCenter::ownerDestroyed(QObject *owner)
{
    QMutexLocker locker(&m_mutex);
    // Compared by address: while the owner is being destroyed its QPointer reads null.
    std::erase_if(m_entries, [owner](const Entry &e) {
        if (e.ownerAddress != owner)
            return false;
        *e.alive = false;
        return true;
    });
    QObject::disconnect(m_ownerConnections.take(owner));
}

int NotificationCenter::observerCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_entries.size());
}

void NotificationCenter::postNotification(const QString &name, const QVariant &object,
                                          const QVariantMap &userInfo, bool waitUntilDone)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no main thread to hand over to, so delivery happens
    // in the calling thread.
    if (!app || QThread::currentThread() == app->thread()) {
        deliver(name, object, userInfo);
        return;
    }
    // The lambda holds its own copies of the arguments, since a queued call runs after the caller
    // has returned.
    QMetaObject::invokeMethod(
        this, [this, name, object, userInfo] { deliver(name, object, userInfo); },
        waitUntilDone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void NotificationCenter::deliver(const QString &name, const QVariant &object,
                                 const QVariantMap &userInfo)
{
    struct Pending
    {
        std::shared_ptr<Observer> observer;
        std::shared_ptr<std::atomic_bool> alive;
        bool hasOwner;
        QPointer<QObject> owner;
    };
    // The shared pointers keep an observer's function alive even if it removes itself while
    // running. Observers added during the delivery do not get this notification.
    std::vector<Pending> pending;
    {
        QMutexLocker locker(&m_mutex);
        for (const Entry &e : m_entries) {
            if (!e.name.isEmpty() && e.name != name)
                continue;
            pending.push_back({e.observer, e.alive, e.hasOwner, e.owner});
        }
    }
    // Outside the lock: observers may add, remove or post in turn.
    for (const Pending &p : pending) {
        // If the first of three observers removes the second, the second is skipped here and the
        // third still runs. hasOwner tells an owner that is gone from one that was never given, as
        // both read null.
        if (!*p.alive || (p.hasOwner && !p.owner))
            continue;
        (*p.observer)(object, userInfo);
    }
}
