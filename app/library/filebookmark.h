#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The stored reference to a container's file, in a format of our own: the path, the file's
// device and inode, its size and modification time and the volume it lies on. It finds the
// file again after a rename or move within its folder. Bookmarks and alias records written on
// a Mac are foreign data and read as absent.
struct FileBookmark
{
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modificationTime = 0; // seconds since 1970
    QString volume;              // mount point

    // None when nothing exists at the path.
    static std::optional<FileBookmark> bookmarkForPath(const QString &path);
    QByteArray data() const;
    // None for empty, damaged or foreign data.
    static std::optional<FileBookmark> fromData(const QByteArray &data);
    // Where the file is now, without asking the user and without mounting anything: the
    // stored path when the same file is still there, else the entry of the stored folder
    // with the same identity. None when the file cannot be found.
    std::optional<QString> resolvedPath() const;

    // While one exists, bookmarks made on its thread find their volume in this one reading
    // of the mount table rather than in a reading per file (an import makes thousands).
    class MountTableSnapshot
    {
    public:
        MountTableSnapshot();
        ~MountTableSnapshot();
        MountTableSnapshot(const MountTableSnapshot &) = delete;
        MountTableSnapshot &operator=(const MountTableSnapshot &) = delete;
        // The mount point that holds the path (after links are resolved).
        QString volumeForPath(const QString &path) const;

    private:
        QStringList m_mountPoints; // longest first
        MountTableSnapshot *m_previous;
    };
};
