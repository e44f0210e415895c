#include "platform/networkfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/vfs.h>

namespace NetworkFileSystem {

namespace {

// statfs magic numbers of file systems served over the network (linux/magic.h and the file
// systems' own sources).
constexpr unsigned long kNetworkMagics[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x564C,     // NCP
    0x73757245, // Coda
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x47504653, // GPFS
};

bool networkType(const QString &type)
{
    static const QStringList network{QStringLiteral("nfs"),    QStringLiteral("nfs4"), QStringLiteral("cifs"),
                                     QStringLiteral("smb3"),   QStringLiteral("smbfs"), QStringLiteral("ncpfs"),
                                     QStringLiteral("coda"),   QStringLiteral("afs"),  QStringLiteral("9p"),
                                     QStringLiteral("ceph"),   QStringLiteral("davfs"), QStringLiteral("gpfs")};
    // FUSE file systems that reach another computer.
    static const QStringList fuse{QStringLiteral("sshfs"),     QStringLiteral("rclone"), QStringLiteral("s3fs"),
                                  QStringLiteral("curlftpfs"), QStringLiteral("glusterfs"),
                                  QStringLiteral("ceph-fuse"), QStringLiteral("davfs")};
    if (type.startsWith(QLatin1String("fuse.")) || type.startsWith(QLatin1String("fuseblk.")))
        return fuse.contains(type.section(QLatin1Char('.'), 1));
    return network.contains(type);
}

// "\040" and the like in a field of the mount table.
QString unescaped(const QString &field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

QString mountTypeForPath(const QString &mountInfo, const QString &path)
{
    QString best;
    qsizetype bestLength = -1;
    for (const QString &line : mountInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QStringList fields = line.split(QLatin1Char(' '));
        const qsizetype separator = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || separator < 5 || separator + 1 >= fields.size())
            continue;
        const QString point = unescaped(fields[4]);
        const bool holds = point == QLatin1String("/") || path == point
                           || path.startsWith(point + QLatin1Char('/'));
        // The last mount of the longest point is the one in effect.
        if (holds && point.size() >= bestLength) {
            bestLength = point.size();
            best = fields[separator + 1];
        }
    }
    return best;
}

bool isNetworkFileSystem(unsigned long magic, const QString &mountType)
{
    for (unsigned long network : kNetworkMagics)
        if (magic == network)
            return true;
    // FUSE serves local file systems too: its subtype tells. Other magics named by the mount
    // table under a network type count as well (the table's word where statfs said nothing).
    return networkType(mountType);
}

bool isOnNetworkFileSystem(const QString &path, const QString &mountInfoFile)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    struct statfs info{};
    const unsigned long magic =
        ::statfs(QFile::encodeName(canonical).constData(), &info) == 0 ? (unsigned long)(info.f_type) : 0;
    QFile table(mountInfoFile.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : mountInfoFile);
    const QString mountInfo = table.open(QIODevice::ReadOnly) ? QString::fromUtf8(table.readAll()) : QString();
    return isNetworkFileSystem(magic, mountTypeForPath(mountInfo, canonical));
}

} // namespace NetworkFileSystem
