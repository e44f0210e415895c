#pragma once

#include <QString>

// The keychain as the font-server session sees it: the login name and password of each
// server, keyed by its database identifier. The application installs its keyring; without
// one the secrets live in memory for this run only.
class VLCredentialStore
{
public:
    virtual ~VLCredentialStore() = default;
    virtual QString userForServer(const QString &serverId) = 0;
    virtual QString passwordForServer(const QString &serverId) = 0;
    virtual void setUserForServer(const QString &user, const QString &serverId) = 0;
    virtual void setPasswordForServer(const QString &password, const QString &serverId) = 0;
    virtual void deleteUserForServer(const QString &serverId) = 0;
    virtual void deletePasswordForServer(const QString &serverId) = 0;

    static VLCredentialStore &current();
    // Installs a store (not owned); null goes back to the one in memory.
    static void setCurrent(VLCredentialStore *store);
};
