#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <sys/types.h>

// Watches the unpacked copy of the application that runs (the folder the updater manages):
// renaming or moving it, or any folder above it, while the program runs leaves the program
// without its own files, so `moved` tells it once, to quit.
class CopyWatch : public QObject
{
    Q_OBJECT
public:
    // Nothing is watched for an empty folder (a copy from the distribution's package).
    explicit CopyWatch(const QString &copyFolder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    bool isWatching() const { return !m_watcher.directories().isEmpty(); }

signals:
    void moved();

private:
    void check();
    bool stillThere() const;

    QString m_folder;
    QFileSystemWatcher m_watcher;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_told = false;
    bool m_checkQueued = false;
};
