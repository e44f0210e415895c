/*
 * Moves a file, folder or link into a trash folder by renaming it, after writing an info file that
 * records where it came from and when. Because a rename cannot cross filesystems, moveToTrash()
 * picks the trash by device: the home trash, or one at the top of the item's own volume. The info
 * file is created first and also reserves the name, and it is deleted again if the move fails.
 */
#include "maintenance/trash.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// lstat() looks at a link itself and not at its target, which matches rename(), as that moves the
// link. A path that cannot be read gives dev_t(-1).
dev_t deviceOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// A folder that is a real folder (not a link) or can be made one with the mode.
bool ensureFolder(const QString &path, mode_t mode)
{
    // An existing folder keeps its permissions; the mode applies only to a new one. mkdir() makes
    // a single level, so the parent has to exist.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // EEXIST means that something else created the path after the first lstat(), which is fine if
    // it is a real folder.
    return ::mkdir(name.constData(), mode) == 0 || (errno == EEXIST && ::lstat(name.constData(), &st) == 0
                                                    && S_ISDIR(st.st_mode));
}

// The mount point the path lies on: the highest ancestor on the same device.
QString topDirectoryOf(const QString &path)
{
    const dev_t device = deviceOf(path);
    // With a volume mounted at /media/usb, "/media/usb/a/b.ttf" starts at /media/usb/a, climbs to
    // /media/usb and stops there because /media is on another device.
    QString top = QFileInfo(path).absolutePath();
    while (top != QLatin1String("/")) {
        const QString parent = QFileInfo(top).path();
        if (deviceOf(parent) != device)
            break;
        top = parent;
    }
    return top;
}

} // namespace

QString homeTrash() { return Paths::dataHome() + QStringLiteral("/Trash"); }

bool moveToTrash(const QString &path, QString *error)
{
    const QFileInfo source(path);
    // exists() follows links, so a link with a missing target needs the second test to be
    // accepted.
    if (!source.exists() && !source.isSymLink())
        return fail(error, QStringLiteral("No such file"));
    const QString absolute = source.absoluteFilePath();
    QString trash = homeTrash();
    const bool onHomeVolume = deviceOf(absolute) == deviceOf(Paths::dataHome());
    if (!onHomeVolume) {
        const QString top = topDirectoryOf(absolute);
        // For user id 1000 this gives /media/usb/.Trash-1000. A top of "/" is replaced by nothing
        // to avoid a double slash.
        trash = (top == QLatin1String("/") ? QString() : top)
                + QStringLiteral("/.Trash-%1").arg(::getuid());
    } else if (!QDir().mkpath(Paths::dataHome())) {
        return fail(error, QStringLiteral("Cannot create %1").arg(Paths::dataHome()));
    }
    if (!ensureFolder(trash, 0700) || !ensureFolder(trash + QStringLiteral("/files"), 0700)
        || !ensureFolder(trash + QStringLiteral("/info"), 0700))
        return fail(error, QStringLiteral("No usable trash at %1").arg(trash));

    // Reserve a unique name by creating its info file exclusively.
    const QString baseName = source.fileName();
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // Tries "a.ttf", then "a.ttf.1", up to "a.ttf.9999".
        const QString name = attempt == 0 ? baseName
                                           : QStringLiteral("%1.%2").arg(baseName).arg(attempt);
        const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + name;
        // O_EXCL makes the call fail if the file exists, so two processes cannot reserve the same
        // name.
        const int fd = ::open(QFile::encodeName(infoPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        }
        // An item may lie in the files folder without an info file, and rename() could silently
        // replace it. The reservation is dropped and the next name tried.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
            ::close(fd);
            ::unlink(QFile::encodeName(infoPath).constData());
            continue;
        }
        // The home trash stores the absolute path, a volume trash one relative to the volume's
        // top: "/media/usb/a/My Font.ttf" becomes "a/My%20Font.ttf".
        const QByteArray info =
            "[Trash Info]\nPath="
            + QUrl::toPercentEncoding(onHomeVolume ? absolute
                                                   : QDir(QFileInfo(trash).path()).relativeFilePath(absolute),
                                      "/")
            + "\nDeletionDate="
            + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        if (!written || ::rename(QFile::encodeName(absolute).constData(),
                                 QFile::encodeName(target).constData())
                            != 0) {
            // Copied before unlink(), which may change errno. The item is still in its old place.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(QFile::encodeName(infoPath).constData());
            return fail(error, written ? reason : QStringLiteral("Cannot write the trash info"));
        }
        return true;
    }
    return fail(error, QStringLiteral("No free name in the trash"));
}

} // namespace Trash
