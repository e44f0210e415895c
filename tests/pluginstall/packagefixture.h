/*
 * Builds a plug-ins package on disk, the input that the install and manager tests work on.
 * Everything is placed below the package path, so that has to be set first. The host list and the
 * revision go into property lists, and zip archives are laid beside them by a Python script. The
 * pieces are independent, so a test can leave one out or write it again to get a missing or
 * damaged package. Checks inside the helpers are gtest assertions: a failure ends the helper and
 * marks the test as failed, but the calling test goes on.
 */
#pragma once

#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

// A plug-ins package made in the test: hosts, their plug-in archives and a revision.
struct PackageFixture
{
    QString path;

    QString resources() const { return path + QStringLiteral("/Contents/Resources"); }

    static QByteArray infoPlist(const QString &version)
    {
        // One key is enough, as the tests read nothing but the version from it. The same bytes
        // serve for copies written straight to disk and for those inside archives.
        return UserDefaults::xmlDataFromPropertyList(
            QVariantMap{{QStringLiteral("CFBundleShortVersionString"), version}});
    }

    // May be called again: both lists are overwritten, and archives already in the package stay.
    void make(const QVariantList &hosts, int revision) const
    {
        ASSERT_TRUE(QDir().mkpath(resources()));
        writeFile(resources() + QStringLiteral("/Hosts.plist"),
                  UserDefaults::xmlDataFromPropertyList(hosts));
        writeFile(resources() + QStringLiteral("/VersionInfo.plist"),
                  UserDefaults::xmlDataFromPropertyList(
                      QVariantMap{{QStringLiteral("PLUGIN_REVISION"), qint64(revision)}}));
    }

    static void writeFile(const QString &path, const QByteArray &data)
    {
        // Drops the last part of the path, so "/a/b/c.txt" creates "/a/b".
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(data);
    }

    // An archive "<name>.zip" in the package from makezip.py entries.
    void addArchive(const QString &name, const QStringList &entries) const
    {
        QDir().mkpath(resources());
        QProcess python;
        // The arguments go to Python without a shell, so entries holding spaces, quotes or line
        // breaks arrive unchanged.
        python.start(QString::fromStdString(TestPaths::python()),
                     QStringList{QString::fromStdString(TestPaths::testSource("pluginstall/makezip.py")),
                                 resources() + QLatin1Char('/') + name + QStringLiteral(".zip")}
                         + entries);
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    // A plug-in folder archive: "<name>/Contents/Info.plist" with the version, and a library.
    void addPlugin(const QString &name, const QString &version) const
    {
        // The plist travels inside the entry text, after the equals sign.
        const QString info = QString::fromUtf8(infoPlist(version));
        addArchive(name, {name + QStringLiteral("/Contents/Info.plist=") + info,
                          name + QStringLiteral("/Contents/Linux/libplugin.so")});
    }

    // With libQt set, the installation also needs the archive libqt.zip in the package.
    static QVariantMap host(const QString &name, const QString &destination,
                            const QString &filename, const QString &version, bool libQt = false)
    {
        return {{QStringLiteral("applicationDisplayName"), name},
                {QStringLiteral("applicationPluginDestination"), destination},
                {QStringLiteral("pluginFilename"), filename},
                {QStringLiteral("pluginVersion"), version},
                {QStringLiteral("installLibQt"), libQt}};
    }
};
