#pragma once
// Helpers of the font manager tests: fontconfig's tools in a child process as the judge, and
// fixtures copied into the private HOME.

#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fmtest {

inline QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }
inline QString home() { return QString::fromLocal8Bit(qgetenv("HOME")); }
inline QString dataHome() { return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")); }

// Runs a tool in a child process with the test's environment; its standard output by line.
inline QStringList runTool(const QString &tool, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                    Qt::SkipEmptyParts);
}

inline QStringList fcList(const QString &pattern, const QString &format = QStringLiteral("%{file}\n"))
{
    return runTool(QStringLiteral("fc-list"), {pattern, QStringLiteral("--format"), format});
}

inline QString fcMatchFile(const QString &pattern)
{
    return runTool(QStringLiteral("fc-match"),
                   {pattern, QStringLiteral("--format"), QStringLiteral("%{file}\n")})
        .value(0);
}

// Copies a fixture into the private HOME, so it lies on the same file system as the folders.
inline QString copyToHome(const char *name, const QString &as = QString(), const QString &sub = QString())
{
    const QString dir = home() + QStringLiteral("/Fonts/") + sub;
    QDir().mkpath(dir);
    const QString target = QDir::cleanPath(dir + QLatin1Char('/')
                                           + (as.isEmpty() ? QString::fromLatin1(name) : as));
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(name), target)) << name;
    return target;
}

// A file under ~/Fonts holding only `text`: a stand-in for a font only a converter reads.
inline QString writeStandIn(const QString &name, const QByteArray &text)
{
    const QString path = home() + QStringLiteral("/Fonts/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

inline bool isHardLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && st.st_nlink > 1;
}

// Font files under a folder, without hidden files and without the session folder inside the
// persistent one.
inline int fontFilesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    int count = 0;
    const QString session = folder + QStringLiteral("/Session/");
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        count += it.next().startsWith(session) ? 0 : 1;
    return count;
}

} // namespace fmtest
