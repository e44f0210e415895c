#pragma once

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A fixture font copied into a folder of the private home, writable by its owner only.
inline QString copyToHome(const char *name, const QString &sub = QStringLiteral("Fonts"))
{
    const QString dir = QString::fromLocal8Bit(qgetenv("HOME")) + QLatin1Char('/') + sub;
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + QString::fromLatin1(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target)) << name;
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// What another program sees: our faces that fontconfig lists, one line per file and face.
inline QStringList fcFaces()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":"), QStringLiteral("--format"),
                   QStringLiteral("%{postscriptname}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList names = QString::fromUtf8(process.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString &n) { return !n.startsWith(QLatin1String("Typarium")); });
    names.sort();
    return names;
}
