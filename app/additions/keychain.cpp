/*
 * Stores and fetches secrets by a pair of service and account. The Keychain functions refuse
 * missing keys, put a prefix before server ids and go through store(), which gives either the
 * installed store or the desktop's keyring. The keyring store makes its requests as jobs that
 * runJob() turns into blocking calls, while the in-memory store answers from a hash under a mutex.
 * Both report the same three statuses, which Keychain reduces to a text or a bool.
 */
#include "additions/keychain.h"

#include "additions/keychainstores.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <memory>

namespace {

// An installed store must stay alive until another one or null is installed. Atomic, so that
// setStore() and store() can run in different threads.
std::atomic<KeychainStore *> s_installed{nullptr};

// Login name and password of one server are two items of the same service: the id "7" gives the
// accounts USER_7 and PASSWORD_7.
const QString kUserPrefix = QStringLiteral("USER_");
const QString kPasswordPrefix = QStringLiteral("PASSWORD_");

// Only a missing entry is told apart; every other failure of the job ends as Error.
KeychainStore::Status statusOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError: return KeychainStore::Status::Ok;
    case QKeychain::EntryNotFound: return KeychainStore::Status::NotFound;
    default: return KeychainStore::Status::Error;
    }
}

// Runs the job and waits for its end in a local loop (the keyring answers over D-Bus).
KeychainStore::Status runJob(QKeychain::Job &job, const QString &account)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input waits, but timers and queued calls still run in this loop, so application code
    // can be entered again before the job ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const KeychainStore::Status status = statusOf(job);
    if (status == KeychainStore::Status::Error)
        qWarning().noquote() << "Keyring:" << job.errorString();
    return status;
}

} // namespace

// *password is written only on Ok; with a null pointer the call just tests whether the item can be
// read.
KeychainStore::Status SecretServiceKeychainStore::read(const QString &service,
                                                        const QString &account, QString *password)
{
    QKeychain::ReadPasswordJob job(service);
    const Status status = runJob(job, account);
    if (status == Status::Ok && password)
        *password = job.textData();
    return status;
}

KeychainStore::Status SecretServiceKeychainStore::write(const QString &service,
                                                         const QString &account,
                                                         const QString &password)
{
    QKeychain::WritePasswordJob job(service);
    job.setTextData(password);
    return runJob(job, account);
}

KeychainStore::Status SecretServiceKeychainStore::remove(const QString &service,
                                                          const QString &account)
{
    // The keyring answers a deletion of nothing with success; a deletion counts only when
    // there was an item.
    const Status found = read(service, account, nullptr);
    // NotFound and Error both go back unchanged, so the delete job starts only after a successful
    // read.
    if (found != Status::Ok)
        return found;
    QKeychain::DeletePasswordJob job(service);
    return runJob(job, account);
}

KeychainStore::Status InMemoryKeychainStore::read(const QString &service, const QString &account,
                                                   QString *password)
{
    QMutexLocker locker(&m_mutex);
    if (m_failing)
        return Status::Error;
    const auto it = m_items.constFind({service, account});
    if (it == m_items.cend())
        return Status::NotFound;
    if (password)
        *password = it.value();
    return Status::Ok;
}

KeychainStore::Status InMemoryKeychainStore::write(const QString &service, const QString &account,
                                                    const QString &password)
{
    QMutexLocker locker(&m_mutex);
    if (m_failing)
        return Status::Error;
    // Replaces the value of an existing key, so a second write for the same account leaves
    // itemCount() unchanged.
    m_items.insert({service, account}, password);
    return Status::Ok;
}

KeychainStore::Status InMemoryKeychainStore::remove(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_mutex);
    if (m_failing)
        return Status::Error;
    return m_items.remove({service, account}) ? Status::Ok : Status::NotFound;
}

int InMemoryKeychainStore::itemCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_items.size());
}

// The items stay in place and can be read again once failing is switched off.
void InMemoryKeychainStore::setFailing(bool failing)
{
    QMutexLocker locker(&m_mutex);
    m_failing = failing;
}

const QString &Keychain::serverService()
{
    // This text is part of the key of each server item: with another one, items already in the
    // keyring would no longer be found.
    static const QString service = QStringLiteral("Typarium Server");
    return service;
}

const QString &Keychain::storeService()
{
    static const QString service = QStringLiteral("Velmora Typarium Store");
    return service;
}

KeychainStore &Keychain::store()
{
    if (KeychainStore *installed = s_installed.load())
        return *installed;
    // Built on the first call that finds no installed store, then kept for the rest of the
    // process.
    static SecretServiceKeychainStore secretService;
    return secretService;
}

void Keychain::setStore(KeychainStore *store) { s_installed.store(store); }

QString Keychain::getPasswordFromKeychain(const QString &account, const QString &service)
{
    if (account.isEmpty())
        return {};
    QString password;
    const KeychainStore::Status status = store().read(service, account, &password);
    if (status == KeychainStore::Status::Ok)
        return password;
    // A missing item is an ordinary answer and stays silent; only Error, printed as 2, leaves a
    // warning. Both give a null text.
    if (status == KeychainStore::Status::Error)
        qWarning().noquote() << QStringLiteral("Error by GetPasswordKeychain(): %1 (key: %2 service: %3")
                                    .arg(int(status))
                                    .arg(account, service);
    return {};
}

bool Keychain::putPassword(const QString &password, const QString &account, const QString &service)
{
    if (account.isEmpty())
        return false;
    return store().write(service, account, password) == KeychainStore::Status::Ok;
}

bool Keychain::deleteServerPasswordItemWithAccount(const QString &account)
{
    if (account.isEmpty())
        return false;
    return store().remove(serverService(), account) == KeychainStore::Status::Ok;
}

// The null test must come before the prefix is added: "USER_" plus a null id is no longer empty,
// so getPasswordFromKeychain() would not refuse it.
QString Keychain::getUserForServer(const QString &serverId)
{
    return serverId.isNull() ? QString() : getPasswordFromKeychain(kUserPrefix + serverId, serverService());
}

QString Keychain::getPasswordForServer(const QString &serverId)
{
    return serverId.isNull() ? QString()
                             : getPasswordFromKeychain(kPasswordPrefix + serverId, serverService());
}

// An empty user that is not null is stored as such. The result of the write is not passed on;
// putPassword() gives it.
void Keychain::setUserForServer(const QString &user, const QString &serverId)
{
    if (!user.isNull() && !serverId.isNull())
        putPassword(user, kUserPrefix + serverId, serverService());
}

void Keychain::setPasswordForServer(const QString &password, const QString &serverId)
{
    if (!password.isNull() && !serverId.isNull())
        putPassword(password, kPasswordPrefix + serverId, serverService());
}

bool Keychain::deleteUserForServer(const QString &serverId)
{
    return !serverId.isNull() && deleteServerPasswordItemWithAccount(kUserPrefix + serverId);
}

bool Keychain::deletePasswordForServer(const QString &serverId)
{
    return !serverId.isNull() && deleteServerPasswordItemWithAccount(kPasswordPrefix + serverId);
}

QString Keychain::getPasswordFromKeychainForEmail(const QString &email)
{
    return getPasswordFromKeychain(email, storeService());
}

// The email is the account itself, without a prefix. putPassword() takes the password first, the
// reverse of the order here.
bool Keychain::putPasswordInKeychainForEmail(const QString &email, const QString &password)
{
    return putPassword(password, email, storeService());
}

// Goes to the store directly, since deleteServerPasswordItemWithAccount() is bound to the server
// service.
bool Keychain::removePasswordFromKeychainForEmail(const QString &email)
{
    if (email.isEmpty())
        return false;
    return store().remove(storeService(), email) == KeychainStore::Status::Ok;
}
