#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Programs with desktop entries in the private data home; the system's entries are out of
// sight while it lives. The system's MIME database stays in sight: Qt looks for it again every
// few seconds, and without it a document type read before that moment and after it would differ.
struct DesktopPrograms
{
    QTemporaryDir programs;
    QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");

    DesktopPrograms()
    {
        const QString dataDir = programs.filePath(QStringLiteral("none"));
        QDir().mkpath(dataDir);
        const QString systemDirs = QString::fromLocal8Bit(savedDataDirs.isEmpty() ? QByteArray("/usr/local/share:/usr/share")
                                                                                 : savedDataDirs);
        for (const QString &dir : systemDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (QFile::exists(dir + QStringLiteral("/mime/mime.cache"))) {
                QFile::link(dir + QStringLiteral("/mime"), dataDir + QStringLiteral("/mime"));
                break;
            }
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDir));
        QDir().mkpath(applications);
    }
    ~DesktopPrograms() { qputenv("XDG_DATA_DIRS", savedDataDirs); }

    QString entryPath(const QString &id) const
    {
        return applications + QLatin1Char('/') + id + QStringLiteral(".desktop");
    }

    QString add(const QString &id, const QString &name, const QString &program, const QString &mimeTypes,
                bool hidden = false, const QString &icon = {})
    {
        const QString path = programs.filePath(program);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile entry(entryPath(id));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %F\nMimeType=%3\n%4%5")
                        .arg(name, path, mimeTypes, hidden ? QStringLiteral("Hidden=true\n") : QString(),
                             icon.isEmpty() ? QString() : QStringLiteral("Icon=%1\n").arg(icon))
                        .toUtf8());
        return path;
    }
};
