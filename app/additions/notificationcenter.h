#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The process's named notifications ("ActivationStateOfLoadedFontsChanged", ...), with
// names kept exactly as the application has always posted them. Observers always run on
// the main thread: a post on the main thread delivers at once, in the order the observers
// were added; a post from another thread is queued to the main thread, or waits there for
// delivery when asked to.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Observer = std::function<void(const QVariant &object, const QVariantMap &userInfo)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter() override;

    // An empty name observes every notification. With an owner the observer is dropped
    // when the owner is destroyed; without one it stays until removed by its token.
    // Gives a token that is never 0.
    Token addObserver(QObject *owner, const QString &name, Observer observer);
    void removeObserver(Token token);
    // Every observer of the owner.
    void removeObserver(QObject *owner);
    // The owner's observers of one name.
    void removeObserver(QObject *owner, const QString &name);

    // waitUntilDone: a post from another thread returns only after every observer ran
    // (the main thread must not be blocked waiting for the posting thread then).
    void postNotification(const QString &name, const QVariant &object = {},
                          const QVariantMap &userInfo = {}, bool waitUntilDone = false);

    // Tests check with it that observers leave with their owners.
    int observerCount() const;

private:
    struct Entry
    {
        Token token = 0;
        QString name;
        bool hasOwner = false;
        QPointer<QObject> owner;
        QObject *ownerAddress = nullptr; // only compared, never dereferenced
        std::shared_ptr<Observer> observer;
        // Cleared on removal so that a delivery in progress skips it.
        std::shared_ptr<std::atomic_bool> alive;
    };

    void deliver(const QString &name, const QVariant &object, const QVariantMap &userInfo);
    void ownerDestroyed(QObject *owner);

    mutable QMutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_nextToken = 1;
    QHash<QObject *, QMetaObject::Connection> m_ownerConnections;
};
