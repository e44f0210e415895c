/*
 * Remembers a file by path, device and inode so that it can be found again after a rename or a
 * short move. bookmarkForPath() takes the record, data() and fromData() carry it to bytes and
 * back, and resolvedPath() looks first at the old path and then nearby for the same device and
 * inode. While a MountTableSnapshot lives, bookmarks made on its thread take their volume from one
 * reading of the mount table instead of querying the storage for each file.
 */
#include "library/filebookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr char kMagic[] = "TPXBOOKMARK1\n";
// sizeof counts the closing zero byte, which is not part of the stored header: 14 - 1 = 13.
constexpr int kMagicLength = sizeof(kMagic) - 1;

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modificationTime = 0;
};

// stat follows symbolic links, so a link has the identity of its target. An empty path or a failed
// stat gives no identity.
std::optional<Identity> identityForPath(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                    qint64(info.st_mtim.tv_sec)};
}

// One per thread, so a snapshot does not affect bookmarks made on other threads.
thread_local FileBookmark::MountTableSnapshot *currentSnapshot = nullptr;

// "\040" and the like in a mount point of /proc/self/mountinfo.
QString unescapedMountPoint(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters to count as an escape; "\040" is octal for 32, a
        // space. Anything that is not octal is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                // Skips the three digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

} // namespace

// Saves the snapshot that was active, so snapshots can be nested. If the table cannot be opened
// the list stays empty and volumeForPath() finds no volume.
FileBookmark::MountTableSnapshot::MountTableSnapshot() : m_previous(currentSnapshot)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (table.open(QIODevice::ReadOnly)) {
        // "id parent major:minor root mountpoint options ..."
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The mount point is the fifth field; the check also drops the empty piece after the
            // last line break.
            if (fields.size() > 4)
                m_mountPoints.append(unescapedMountPoint(fields.at(4)));
        }
    }
    // Longest first, so the first match is the deepest mount: a file under /home/data is tried
    // against /home/data before /home, and / comes last.
    std::stable_sort(m_mountPoints.begin(), m_mountPoints.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    currentSnapshot = this;
}

FileBookmark::MountTableSnapshot::~MountTableSnapshot()
{
    // Restores the outer snapshot, which is right only if snapshots end in reverse order on the
    // thread that made them.
    currentSnapshot = m_previous;
}

QString FileBookmark::MountTableSnapshot::volumeForPath(const QString &path) const
{
    // Mount points are compared with the real location, so links are resolved first; a path that
    // does not exist gives an empty result.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    for (const QString &mountPoint : m_mountPoints) {
        // The next character must be a slash, or /mnt/a would claim /mnt/ab/x. Equality is tested
        // before it, so at() stays within the string. The root needs its own test because its
        // slash is already part of the prefix.
        if (mountPoint == QLatin1String("/") || canonical == mountPoint
            || (canonical.startsWith(mountPoint) && canonical.at(mountPoint.size()) == QLatin1Char('/')))
            return mountPoint;
    }
    return {};
}

std::optional<FileBookmark> FileBookmark::bookmarkForPath(const QString &path)
{
    const std::optional<Identity> identity = identityForPath(path);
    if (!identity)
        return std::nullopt;
    FileBookmark bookmark;
    // Absolute but not resolved: for a link the link's own path is stored, next to the identity of
    // its target.
    bookmark.path = QFileInfo(path).absoluteFilePath();
    bookmark.device = identity->device;
    bookmark.inode = identity->inode;
    bookmark.size = identity->size;
    bookmark.modificationTime = identity->modificationTime;
    bookmark.volume = currentSnapshot ? currentSnapshot->volumeForPath(path)
                                      : QStorageInfo(path).rootPath();
    return bookmark;
}

QByteArray FileBookmark::data() const
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), path);
    // Numbers are stored as decimal text because JSON numbers are often read as doubles, which are
    // exact only up to 2^53; a 64-bit inode keeps all its digits this way.
    object.insert(QStringLiteral("device"), QString::number(device));
    object.insert(QStringLiteral("inode"), QString::number(inode));
    object.insert(QStringLiteral("size"), QString::number(size));
    object.insert(QStringLiteral("mtime"), QString::number(modificationTime));
    object.insert(QStringLiteral("volume"), volume);
    return QByteArray(kMagic, kMagicLength) + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FileBookmark> FileBookmark::fromData(const QByteArray &data)
{
    if (!data.startsWith(QByteArray(kMagic, kMagicLength)))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.mid(kMagicLength), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    FileBookmark bookmark;
    bookmark.path = object.value(QStringLiteral("path")).toString();
    bool ok1 = false, ok2 = false;
    bookmark.device = object.value(QStringLiteral("device")).toString().toULongLong(&ok1);
    bookmark.inode = object.value(QStringLiteral("inode")).toString().toULongLong(&ok2);
    bookmark.size = object.value(QStringLiteral("size")).toString().toLongLong();
    bookmark.modificationTime = object.value(QStringLiteral("mtime")).toString().toLongLong();
    bookmark.volume = object.value(QStringLiteral("volume")).toString();
    // Path, device and inode are required, since resolving depends on them. An unreadable size or
    // time just becomes 0.
    if (bookmark.path.isEmpty() || !QDir::isAbsolutePath(bookmark.path) || !ok1 || !ok2)
        return std::nullopt;
    return bookmark;
}

std::optional<QString> FileBookmark::resolvedPath() const
{
    // The volume must still be mounted; nothing is mounted for us.
    if (!volume.isEmpty() && !QFileInfo(volume).isDir())
        return std::nullopt;
    // Size and time are not compared, so a file edited in place still matches, while a new file
    // put at the old path has another inode and does not.
    const auto sameFile = [this](const std::optional<Identity> &identity) {
        return identity && identity->device == device && identity->inode == inode;
    };
    if (sameFile(identityForPath(path)))
        return path;
    // Renamed within its folder, or moved into a folder beside it.
    const QFileInfo stored(path);
    // The search covers the old folder and the visible folders directly inside it, no deeper and
    // not the parent.
    QDir folder = stored.dir();
    QStringList candidates;
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        candidates.append(entry.absoluteFilePath());
    for (const QFileInfo &sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo &entry :
             QDir(sub.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            candidates.append(entry.absoluteFilePath());
    // Files of the folder itself come first in the list, so among several hard links to the file
    // one beside the old path wins over one in a subfolder.
    for (const QString &candidate : candidates)
        if (sameFile(identityForPath(candidate)))
            return candidate;
    return std::nullopt;
}
