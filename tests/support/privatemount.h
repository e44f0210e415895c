#pragma once

// Folders of the test's home mounted as a user's disk can be: read-only, or small and full.
// The calling thread (the test's main thread, where the application opens its library, and
// the threads it starts afterwards) gets a mount namespace of its own, so that nothing is
// mounted for any other program; the mounts go when this ends. Needs the rights to mount
// (tests run as root in CI): `ok` tells.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/mount.h>

class PrivateMount
{
public:
    PrivateMount()
    {
        ok = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    ~PrivateMount()
    {
        for (auto it = m_mounted.crbegin(); it != m_mounted.crend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }
    PrivateMount(const PrivateMount &) = delete;
    PrivateMount &operator=(const PrivateMount &) = delete;

    // The folder as it is, but read-only.
    bool readOnly(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        if (!ok || ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_mounted.append(path);
        return ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // An empty disk of `bytes` in the folder's place.
    bool smallDisk(const QString &folder, qint64 bytes)
    {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (!ok || ::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        m_mounted.append(path);
        return true;
    }

    bool ok = false;

private:
    QList<QByteArray> m_mounted;
};
