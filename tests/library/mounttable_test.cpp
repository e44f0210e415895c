// One reading of the mount table stands for the per-file one in bookmarks.
#include "library/filebookmark.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mounttable_test {

TEST(MountTableSnapshot, FindsTheVolumeThePerFileReadingFinds)
{
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/mount-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("a font.ttf"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at once.
    QFile(file).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(QStringLiteral("link to root"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), link));

    // Mixes ordinary files, mount points, virtual file systems and a symbolic link whose target
    // lies on another path.
    const QStringList paths{file, dir.path(), QStringLiteral("/"), QStringLiteral("/proc/self/status"),
                            QStringLiteral("/dev/null"), QStringLiteral("/tmp"), link,
                            QStringLiteral("/usr/share/fonts")};
    // Gathered before the snapshot exists and compared again while it is alive, so a snapshot that
    // altered what bookmarks report would show up. A path without a bookmark counts as an empty
    // string in both passes.
    QStringList perFile;
    for (const QString &path : paths)
        perFile.append(FileBookmark::bookmarkForPath(path) ? FileBookmark::bookmarkForPath(path)->volume
                                                           : QString());
    const FileBookmark::MountTableSnapshot snapshot;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        // QStorageInfo is the independent reference here, asked afresh for each path.
        EXPECT_EQ(snapshot.volumeForPath(paths[i]), QStorageInfo(paths[i]).rootPath());
        const std::optional<FileBookmark> bookmark = FileBookmark::bookmarkForPath(paths[i]);
        EXPECT_EQ(bookmark ? bookmark->volume : QString(), perFile[i]);
    }
    // Nothing there, no volume.
    EXPECT_TRUE(snapshot.volumeForPath(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

} // namespace mounttable_test
