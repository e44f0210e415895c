#pragma once

#include <QString>

// Where the secrets live. The application uses the desktop's keyring (Secret Service);
// tests install an in-memory store.
class KeychainStore
{
public:
    enum class Status { Ok, NotFound, Error };

    virtual ~KeychainStore() = default;
    virtual Status read(const QString &service, const QString &account, QString *password) = 0;
    // Creates the item or replaces its password.
    virtual Status write(const QString &service, const QString &account, const QString &password) = 0;
    virtual Status remove(const QString &service, const QString &account) = 0;
};

// The secrets of the application: font-server logins and the store password, one item per
// service and account. Reads answer the empty text when there is nothing (or the keyring
// fails); writes and deletions answer false on failure. Secrets are never logged.
class Keychain
{
public:
    static const QString &serverService(); // "Typarium Server"
    static const QString &storeService();  // "Velmora Typarium Store"

    static QString getPasswordFromKeychain(const QString &account, const QString &service);
    static bool putPassword(const QString &password, const QString &account, const QString &service);
    static bool deleteServerPasswordItemWithAccount(const QString &account);

    // A null server id or value does nothing (reads answer the empty text).
    static QString getUserForServer(const QString &serverId);
    static QString getPasswordForServer(const QString &serverId);
    static void setUserForServer(const QString &user, const QString &serverId);
    static void setPasswordForServer(const QString &password, const QString &serverId);
    static bool deleteUserForServer(const QString &serverId);
    static bool deletePasswordForServer(const QString &serverId);

    static QString getPasswordFromKeychainForEmail(const QString &email);
    static bool putPasswordInKeychainForEmail(const QString &email, const QString &password);
    static bool removePasswordFromKeychainForEmail(const QString &email);

    // The store in use: the desktop's keyring unless one was installed.
    static KeychainStore &store();
    // Installs a store (not owned); null goes back to the desktop's keyring.
    static void setStore(KeychainStore *store);
};
