#pragma once
// The sessions of the servers this run has connected to, and connecting to a typed address.
// A small list of its own: the source list shows the items through the hooks the application
// installs.

#include "sets/specialset.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class VLServerSession;

class VLServerSessions
{
public:
    static VLServerSessions &shared();

    struct Hooks
    {
        // Shows the server item in the source list (and selects it when asked).
        std::function<void(const SpecialSet::Ptr &item, bool select)> showServerItem;
        // Takes the server item out of the source list.
        std::function<void(const SpecialSet *item)> removeServerItem;
        // A session was created or its state changed: menus and windows look again.
        std::function<void(VLServerSession *session)> sessionChanged;
    };
    void setHooks(Hooks hooks);
    const Hooks &hooks() const { return m_hooks; }

    VLServerSession *sessionWithDatabaseIdentifier(const QString &identifier) const;
    // The session of the server an item of the source list belongs to.
    VLServerSession *sessionForItem(const SourceItem *item) const;
    QList<VLServerSession *> sessions() const;

    // Asks the address for its server and connects that server's session (made when new).
    // A server first seen at another address is connected only when the user agrees, and then
    // without its saved password and without automatic login. False with the reason in error.
    bool connectTo(const QString &host, unsigned short port, QString *error, bool select,
                   VLServerSession **connected = nullptr);
    // Forgets every session (their items leave the source list).
    void removeAll();
    // Logs out of every logged-in server as the application quits.
    void logoutAllBecauseQuit();

    // Where the saved login of a server belongs: "host:port" as first seen.
    static QString pinnedAddress(const QString &identifier);
    static void setPinnedAddress(const QString &identifier, const QString &address);

private:
    Hooks m_hooks;
    QList<std::shared_ptr<VLServerSession>> m_sessions;
};
