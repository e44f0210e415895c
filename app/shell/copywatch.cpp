#include "shell/copywatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

CopyWatch::CopyWatch(const QString &copyFolder, QObject *parent)
    : QObject(parent), m_folder(QFileInfo(copyFolder).canonicalFilePath())
{
    struct stat info{};
    if (m_folder.isEmpty() || ::stat(QFile::encodeName(m_folder).constData(), &info) != 0)
        return;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    // A rename shows in the folder that holds the renamed entry: the copy's own parent, or a
    // parent of one of its parents.
    QStringList folders{m_folder};
    for (QDir up(m_folder); up.cdUp();) {
        folders.append(up.path());
        if (up.isRoot())
            break;
    }
    m_watcher.addPaths(folders);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Many changes of a busy parent (the home folder) come as one look.
        if (m_checkQueued)
            return;
        m_checkQueued = true;
        QTimer::singleShot(100, this, &CopyWatch::check);
    });
}

bool CopyWatch::stillThere() const
{
    struct stat info{};
    return ::stat(QFile::encodeName(m_folder).constData(), &info) == 0 && info.st_dev == m_device
           && info.st_ino == m_inode;
}

void CopyWatch::check()
{
    m_checkQueued = false;
    if (m_told || stillThere())
        return;
    m_told = true;
    m_watcher.removePaths(m_watcher.directories());
    emit moved();
}
