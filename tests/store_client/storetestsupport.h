#pragma once

#include "../activation/importtestsupport.h"
#include "../peers/store/storeservice.h"
#include "eventloop.h"
#include "zipwriter.h"

#include "additions/configuration.h"
#include "additions/corecontroller.h"
#include "additions/storelog.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "store/storeconnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

// The application's resources with the store addresses pointed at the loopback service.
class StoreResources
{
public:
    explicit StoreResources(const QString &storeURL)
    {
        const QDir real(Paths::resourcesDirectory());
        for (const QString &entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("config.plist"))
                QFile::link(real.filePath(entry), m_dir.filePath(entry));
        QFile original(real.filePath(QStringLiteral("config.plist")));
        original.open(QIODevice::ReadOnly);
        QVariantMap config = UserDefaults::propertyListFromData(original.readAll()).toMap();
        for (const char *key : {"StoreURL", "StoreSSLURL", "StoreTestURL", "StoreTestSSLURL",
                                "StoreDevelopmentURL", "StoreDevelopmentSSLURL"})
            config.insert(QLatin1String(key), storeURL);
        // The web-site descriptor, a GET of "website" from the same service.
        for (const char *key : {"StoreWebsiteURL", "StoreTestWebsiteURL", "StoreDevelopmentWebsiteURL"})
            config.insert(QLatin1String(key), storeURL + QStringLiteral("website"));
        QFile written(m_dir.filePath(QStringLiteral("config.plist")));
        written.open(QIODevice::WriteOnly);
        written.write(UserDefaults::xmlDataFromPropertyList(config));
        written.close();
        m_previous = qgetenv("TYPARIUM_RESOURCES_DIR");
        qputenv("TYPARIUM_RESOURCES_DIR", QFile::encodeName(m_dir.path()));
        Configuration::reset();
    }
    ~StoreResources()
    {
        if (m_previous.isEmpty())
            qunsetenv("TYPARIUM_RESOURCES_DIR");
        else
            qputenv("TYPARIUM_RESOURCES_DIR", m_previous);
        Configuration::reset();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Every text handed to the store log, in order.
struct StoreLogCapture
{
    QStringList texts;
    StoreLogCapture()
    {
        StoreLog::setSink([this](const QString &text, bool) { texts.append(text); });
    }
    ~StoreLogCapture() { StoreLog::setSink({}); }
};

// A store service with the application's addresses on it; nobody signed in.
struct StoreTest : ::testing::Test
{
    StoreService service;
    StoreResources resources{service.url()};
    StoreLogCapture log;

    ~StoreTest() override { CoreController::sharedController().setStoreSignInKey(QString()); }
};

// A zip archive with deflated entries, as bytes.
inline QByteArray zipBytes(const QList<ZipEntry> &entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    writeZip(path, entries);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline QByteArray fixtureBytes(const char *name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short request's dictionary, waited for here with the event loop turning.
inline std::optional<QVariantMap> dictionaryReply(const StoreRequest::Form &form)
{
    QObject context;
    std::optional<std::optional<QVariantMap>> answer;
    StoreConnection::dictionaryForRequest(form, &context, [&answer](const auto &reply) { answer = reply; });
    turnEventLoopUntil([&answer] { return answer.has_value(); });
    return answer.value_or(std::nullopt);
}

// A whole exchange, waited for the same way.
inline StoreConnection::Result exchange(const QUrl &url, const std::optional<QByteArray> &body,
                                        StoreConnection::Options options = {})
{
    QObject context;
    std::optional<StoreConnection::Result> result;
    QObject::connect(StoreConnection::start(url, body, QString(), &context, std::move(options)),
                     &StoreConnection::finished, &context,
                     [&result](const StoreConnection::Result &r) { result = r; });
    turnEventLoopUntil([&result] { return result.has_value(); });
    return result.value_or(StoreConnection::Result{});
}
