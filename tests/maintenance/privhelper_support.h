/*
 * Gives the helper's tests a private folder tree, an environment that points the helper at it, and
 * a way to run the helper and collect its outcome. A test fills the tree, hands the home to the
 * invoking user if the helper must write there, runs a command and compares the files afterwards.
 * The skip macro has to come first, since the rest relies on a helper path and an existing user
 * nobody.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The helper as tests run it: directly as root, its system folders under a private tree.
struct HelperTree
{
    // Deletes the whole tree when the test ends. The helper is told of root and home but not of
    // outside, so a change there means a link was followed.
    QTemporaryDir dir;
    QString root() const { return dir.path() + QStringLiteral("/root"); }
    QString home() const { return dir.path() + QStringLiteral("/home"); }
    QString outside() const { return dir.path() + QStringLiteral("/outside"); }
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }

    HelperTree()
    {
        // The invoking user must be able to reach its home below the private folder.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        for (const char *folder : {"root/usr/share/fonts", "root/usr/local/share/fonts",
                                   "root/var/cache/fontconfig", "root/etc/polkit-1/rules.d",
                                   "home/Desktop", "outside/dir"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
    }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so absence needs a check of its
    // own.
    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void link(const QString &target, const QString &relative) const
    {
        QFile::link(target, path(relative));
    }
    // Hands the home tree to the user, as a real home would be.
    void giveHomeTo(uid_t uid, gid_t gid) const
    {
        // With -h a link itself changes owner, not its target. Files written into the home after
        // this call belong to root again.
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-hR"), QStringLiteral("%1:%2").arg(uid).arg(gid), home()});
    }
};

struct HelperResult
{
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

inline QString helperTestingPath()
{
#ifdef TYPARIUM_PRIVHELPER_TESTING_PATH
    return QStringLiteral(TYPARIUM_PRIVHELPER_TESTING_PATH);
#else
    return QString();
#endif
}

// The result points to storage that a later lookup may overwrite, so copy it to keep it; it is
// null without such a user.
inline const passwd *nobodyUser() { return getpwnam("nobody"); }

inline QProcessEnvironment helperEnvironment(const HelperTree &tree, uid_t uid)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PKEXEC_UID"), QString::number(uid));
    env.insert(QStringLiteral("TYPARIUM_PRIVHELPER_TEST_ROOT"), tree.root());
    env.insert(QStringLiteral("TYPARIUM_PRIVHELPER_TEST_HOME"), tree.home());
    return env;
}

inline HelperResult runHelper(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(helperTestingPath(), arguments);
    process.waitForFinished(60000);
    HelperResult result;
    // Exit codes run from 0 to 255, so -1 marks a crash without being mistaken for one.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// GTEST_SKIP returns from the enclosing function only, so use this directly in SetUp or a test
// body, not in a helper function.
#define SKIP_UNLESS_ROOT()                                                                  \
    if (geteuid() != 0)                                                                     \
    GTEST_SKIP() << "the privileged helper only runs as root (tests run as root in CI)";    \
    if (helperTestingPath().isEmpty() || !nobodyUser())                                     \
    GTEST_SKIP() << "the helper's test build or the user nobody is missing"
