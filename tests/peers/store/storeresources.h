#pragma once

// The application's resources as the bundle has them, but with the store's addresses on a
// loopback store; for tests and the developer tools that show the store, never the product.

#include "additions/configuration.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
