#pragma once

#include "additions/keychain.h"

#include <QHash>
#include <QMutex>
#include <QPair>

// The desktop's keyring through the Secret Service. Each call waits for its answer; the
// insecure fallback to a plain file is off.
class SecretServiceKeychainStore : public KeychainStore
{
public:
    Status read(const QString &service, const QString &account, QString *password) override;
    Status write(const QString &service, const QString &account, const QString &password) override;
    Status remove(const QString &service, const QString &account) override;
};

// Items kept in memory, for tests and for sessions without a keyring.
class InMemoryKeychainStore : public KeychainStore
{
public:
    Status read(const QString &service, const QString &account, QString *password) override;
    Status write(const QString &service, const QString &account, const QString &password) override;
    Status remove(const QString &service, const QString &account) override;

    int itemCount() const;
    // Makes every further call fail, as a locked or refusing keyring does (tests set this).
    void setFailing(bool failing);

private:
    mutable QMutex m_mutex;
    QHash<QPair<QString, QString>, QString> m_items;
    bool m_failing = false;
};
