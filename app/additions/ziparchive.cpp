#include "additions/ziparchive.h"

#include "additions/localization.h"
#include "additions/characterlisting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entry's name as clean relative path components, or none when it is absolute or climbs out.
QStringList safeRelativeParts(const char *name)
{
    if (!name || !*name)
        return {};
    const QString raw = QString::fromUtf8(name);
    if (raw.startsWith(QLatin1Char('/')) || raw.contains(QLatin1Char('\\')) || raw.contains(QChar(0)))
        return {};
    QStringList parts;
    for (const QString &part : raw.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts;
}

// Whether the link `linkPath` leads to a place inside the folder once every link of the archive
// is followed as the file system would follow it: "x -> ." then "x/u -> .." climbs out even
// though each text alone looks harmless.
bool linkStaysInside(const QString &linkPath, const QHash<QString, QByteArray> &links)
{
    QStringList resolved = linkPath.split(QLatin1Char('/'));
    resolved.removeLast();
    QStringList pending = QString::fromUtf8(links.value(linkPath)).split(QLatin1Char('/'));
    if (links.value(linkPath).isEmpty() || links.value(linkPath).startsWith('/'))
        return false;
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
            continue;
        }
        resolved.append(part);
        const auto link = links.constFind(resolved.join(QLatin1Char('/')));
        if (link == links.cend())
            continue;
        // Loops and long chains are refused like the kernel refuses them.
        if (++hops > 40 || link->isEmpty() || link->startsWith('/'))
            return false;
        resolved.removeLast();
        pending = QString::fromUtf8(*link).split(QLatin1Char('/')) + pending;
    }
    return true;
}

// "__MACOSX/<dir>/._<name>" as "<dir>/._<name>"; empty for anything else in that folder.
QStringList appleDoubleBesideItsFile(const QStringList &parts)
{
    if (parts.size() < 2 || parts.last().size() <= 2 || !parts.last().startsWith(QLatin1String("._")))
        return {};
    return parts.mid(1);
}

bool refuse(QString *error, const QString &archive, const QString &reason)
{
    *error = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                              {QFileInfo(archive).fileName(), reason});
    return false;
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

Descriptor openFolderAt(int parent, const QByteArray &name)
{
    return Descriptor(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder that holds `parts`' last component, made as needed. Every step is taken from the
// descriptor of the step before and never through a link, so nothing the archive made can
// redirect a later entry.
Descriptor parentFolder(int root, const QStringList &parts, bool create)
{
    Descriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i + 1 < parts.size() && current.isValid(); ++i) {
        const QByteArray name = QFile::encodeName(parts.at(i));
        if (create && ::mkdirat(current.get(), name.constData(), 0755) != 0 && errno != EEXIST)
            return Descriptor();
        current = openFolderAt(current.get(), name);
    }
    return current;
}

// Reads the rest of an entry that is not kept. Where the archive says how long it is, it is
// skipped unread; otherwise (no central directory, sizes after the data) it has to be inflated
// to find its end, and that counts against the budget like any kept entry.
bool discardEntry(archive *reader, archive_entry *entry, QByteArray &buffer, qint64 &unpacked,
                  const std::function<bool()> &overBudget)
{
    if (archive_entry_size_is_set(entry))
        return archive_read_data_skip(reader) == ARCHIVE_OK;
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, buffer.data(), size_t(buffer.size()));
        if (read <= 0)
            return read == 0;
        unpacked += read;
        if (overBudget())
            return false;
    }
}

enum class Format { Zip, TarGz };

QString tooLargeReason(const UnpackLimits &limits)
{
    return limits.tooLargeReason.isEmpty() ? localizedString("it unpacks to far more data than it holds")
                                           : limits.tooLargeReason;
}

// What the archive says it holds, from its central directory, before anything is written: its
// entries' declared sizes, their number and their expansion over the archive's own size. A
// bomb is refused here rather than after it filled the disk. Archives without a readable
// directory fall through to the checks made while unpacking.
bool declaredSizesFit(const QString &archivePath, const UnpackBudget &budget, const UnpackLimits &limits,
                      QString *reason)
{
    struct archive *reader = archive_read_new();
    archive_read_support_format_zip_seekable(reader);
    const QByteArray encoded = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader, encoded.constData(), 64 * 1024) != ARCHIVE_OK) {
        archive_read_free(reader);
        return true;
    }
    qint64 declared = 0;
    int entries = 0;
    bool fits = true;
    struct archive_entry *entry = nullptr;
    while (fits && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        if (++entries + budget.entries > limits.maxEntries) {
            *reason = localizedString("it holds too many files");
            fits = false;
            break;
        }
        if (archive_entry_size_is_set(entry)) {
            const qint64 size = archive_entry_size(entry);
            // Sizes beyond any disk are refused before they can overflow the sum.
            if (size < 0 || size > limits.maxUnpackedBytes) {
                declared = limits.maxUnpackedBytes + 1;
            } else {
                declared += size;
            }
        }
        const qint64 total = budget.unpackedBytes + declared;
        if (total > limits.maxUnpackedBytes
            || (total > limits.ratioCheckFrom
                && total > limits.maxExpansionRatio * qMax<qint64>(1, budget.archiveBytes))) {
            *reason = tooLargeReason(limits);
            fits = false;
        }
    }
    archive_read_free(reader);
    return fits;
}

bool unpackArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                   const UnpackLimits &limits, QString *error, Format format)
{
    budget.archiveBytes += QFileInfo(archivePath).size();
    if (format == Format::Zip) {
        QString reason;
        if (!declaredSizesFit(archivePath, budget, limits, &reason))
            return refuse(error, archivePath, reason);
    }
    const QString parentPath = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parentPath)
        || ::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
        return refuse(error, archivePath, localizedString("the folder could not be created"));
    const Descriptor root(::open(QFile::encodeName(folder).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.isValid())
        return refuse(error, archivePath, localizedString("the folder could not be created"));

    struct archive *reader = archive_read_new();
    if (format == Format::Zip) {
        archive_read_support_format_zip(reader);
    } else {
        archive_read_support_filter_gzip(reader);
        archive_read_support_format_tar(reader);
    }
    const QByteArray encoded = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader, encoded.constData(), 64 * 1024) != ARCHIVE_OK) {
        const QString reason = QString::fromLocal8Bit(archive_error_string(reader));
        archive_read_free(reader);
        return refuse(error, archivePath, reason);
    }
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    QString reason;
    const auto overBudget = [&] {
        if (budget.unpackedBytes > limits.maxUnpackedBytes
            || (budget.unpackedBytes > limits.ratioCheckFrom
                && budget.unpackedBytes > limits.maxExpansionRatio * qMax<qint64>(1, budget.archiveBytes))
            || (limits.maxMilliseconds > 0 && clock.elapsed() > limits.maxMilliseconds)) {
            reason = tooLargeReason(limits);
            return true;
        }
        return false;
    };
    // Links are made last, once every entry is known, so that where they lead can be worked
    // out against the whole tree.
    QHash<QString, QByteArray> links;
    QStringList linkOrder;
    struct archive_entry *entry = nullptr;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    const auto cannotWrite = [&](const QString &relative) {
        ok = false;
        reason = fillPlaceholders(localizedString("the entry \"%@\" could not be written"), {relative});
    };
    // Files and links by name: a second entry of a name would overwrite or shadow the first.
    QSet<QString> named;
    const auto namedTwice = [&](const QString &relative) {
        if (!named.contains(relative)) {
            named.insert(relative);
            return false;
        }
        ok = false;
        reason = fillPlaceholders(localizedString("the archive holds \"%@\" twice"), {relative});
        return true;
    };
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            ok = false;
            reason = QString::fromLocal8Bit(archive_error_string(reader));
            break;
        }
        if (limits.stop && *limits.stop) {
            ok = false;
            reason = localizedString("it was stopped");
            break;
        }
        if (++budget.entries > limits.maxEntries) {
            ok = false;
            reason = localizedString("it holds too many files");
            break;
        }
        QStringList parts = safeRelativeParts(archive_entry_pathname(entry));
        if (parts.isEmpty()) {
            // "./" alone names the folder itself; anything else outside it is refused.
            const QString raw = QString::fromUtf8(archive_entry_pathname(entry));
            if (QDir::cleanPath(raw) == QLatin1String("."))
                continue;
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" lies outside its folder"), {raw});
            break;
        }
        // The Mac archiver keeps resource forks apart, as "__MACOSX/<dir>/._<name>": they go
        // beside their files, where a suitcase's empty data fork needs them. Nothing else of
        // that folder is wanted.
        if (parts.first() == QLatin1String("__MACOSX")) {
            parts = appleDoubleBesideItsFile(parts);
            if (parts.isEmpty()) {
                if (!discardEntry(reader, entry, buffer, budget.unpackedBytes, overBudget)) {
                    ok = false;
                    if (reason.isEmpty())
                        reason = QString::fromLocal8Bit(archive_error_string(reader));
                    break;
                }
                continue;
            }
        }
        const QString relative = parts.join(QLatin1Char('/'));
        if (archive_entry_hardlink(entry)) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is a hard link"), {relative});
            break;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (named.contains(relative)) {
                namedTwice(relative);
                break;
            }
            parts.append(QStringLiteral("."));
            if (!parentFolder(root.get(), parts, true).isValid()) {
                cannotWrite(relative);
                break;
            }
            continue;
        }
        if (type == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            if (namedTwice(relative))
                break;
            if (!limits.allowLinksInside || !target) {
                ok = false;
                reason = fillPlaceholders(localizedString("the entry \"%@\" is a link"), {relative});
                break;
            }
            links.insert(relative, QByteArray(target));
            linkOrder.append(relative);
            continue;
        }
        if (type != AE_IFREG) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is no file"), {relative});
            break;
        }
        if (namedTwice(relative))
            break;
        // An entry that says it is larger than what is left is refused before it is begun.
        if (archive_entry_size_is_set(entry)
            && archive_entry_size(entry) > limits.maxUnpackedBytes - budget.unpackedBytes) {
            ok = false;
            reason = tooLargeReason(limits);
            break;
        }
        const Descriptor parent = parentFolder(root.get(), parts, true);
        // Never through a link or over an earlier entry.
        const Descriptor file(parent.isValid()
                                  ? ::openat(parent.get(), QFile::encodeName(parts.last()).constData(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                             limits.keepExecutableBits
                                                     && (archive_entry_perm(entry) & 0111)
                                                 ? 0755
                                                 : 0644)
                                  : -1);
        if (!file.isValid()) {
            cannotWrite(relative);
            break;
        }
        for (;;) {
            const la_ssize_t read = archive_read_data(reader, buffer.data(), size_t(buffer.size()));
            if (read == 0)
                break;
            if (read < 0) {
                ok = false;
                reason = QString::fromLocal8Bit(archive_error_string(reader));
                break;
            }
            budget.unpackedBytes += read;
            if (overBudget()) {
                ok = false;
                break;
            }
            if (limits.stop && *limits.stop) {
                ok = false;
                reason = localizedString("it was stopped");
                break;
            }
            if (::write(file.get(), buffer.constData(), size_t(read)) != read) {
                cannotWrite(relative);
                break;
            }
        }
        if (!ok)
            break;
    }
    archive_read_free(reader);

    for (qsizetype i = 0; ok && i < linkOrder.size(); ++i) {
        const QString &relative = linkOrder.at(i);
        const QStringList parts = relative.split(QLatin1Char('/'));
        const Descriptor parent = linkStaysInside(relative, links) ? parentFolder(root.get(), parts, true)
                                                                   : Descriptor();
        if (!parent.isValid()
            || ::symlinkat(links.value(relative).constData(), parent.get(),
                           QFile::encodeName(parts.last()).constData()) != 0) {
            ok = false;
            reason = fillPlaceholders(localizedString("the link \"%@\" leads outside its folder"), {relative});
        }
    }
    return ok ? true : refuse(error, archivePath, reason);
}

} // namespace

bool unpackZipArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                      const UnpackLimits &limits, QString *error)
{
    return unpackArchive(archivePath, folder, budget, limits, error, Format::Zip);
}

bool unpackTarGzArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                        const UnpackLimits &limits, QString *error)
{
    return unpackArchive(archivePath, folder, budget, limits, error, Format::TarGz);
}

namespace {

// Little-endian fields of the zip structures, read only where the bytes are there.
class LittleEndian
{
public:
    explicit LittleEndian(const QByteArray &bytes) : m_bytes(bytes) {}
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= m_bytes.size(); }
    quint64 get(qint64 at, int width) const
    {
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | quint8(m_bytes.at(at + i));
        return value;
    }
    QByteArray slice(qint64 at, qint64 count) const { return m_bytes.mid(at, count); }

private:
    const QByteArray &m_bytes;
};

constexpr quint32 kEndRecord = 0x06054b50;
constexpr quint32 kEnd64Record = 0x06064b50;
constexpr quint32 kEnd64Locator = 0x07064b50;
constexpr quint32 kCentralRecord = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kEnd64LocatorSize = 20;
constexpr qint64 kEnd64RecordSize = 56;
constexpr qint64 kCentralRecordSize = 46;
constexpr qint64 kLongestComment = 0xffff;
// No list of members this long is read: far beyond any archive we are given.
constexpr qint64 kLongestCentralDirectory = 256LL * 1024 * 1024;

bool readAt(QFile &file, qint64 at, qint64 count, QByteArray *bytes)
{
    if (at < 0 || count < 0 || !file.seek(at))
        return false;
    *bytes = file.read(count);
    return bytes->size() == count;
}

} // namespace

bool listZipMembers(const QString &archivePath, int maxMembers, QList<ZipMember> *members,
                    QString *error)
{
    members->clear();
    const auto fail = [&](const QString &reason) { return refuse(error, archivePath, reason); };
    const QString noArchive = localizedString("it is no zip archive");
    const QString damaged = localizedString("its list of files is damaged");
    QFile file(archivePath);
    if (!QFileInfo(archivePath).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(noArchive);
    const qint64 size = file.size();
    // The end record is the last thing in the file, followed only by its comment.
    const qint64 tailSize = qMin(size, kEndRecordSize + kLongestComment + kEnd64LocatorSize);
    QByteArray tail;
    if (size < kEndRecordSize || !readAt(file, size - tailSize, tailSize, &tail))
        return fail(noArchive);
    const LittleEndian end(tail);
    qint64 endAt = -1;
    for (qint64 at = tail.size() - kEndRecordSize; at >= 0; --at) {
        if (end.get(at, 4) == kEndRecord && at + kEndRecordSize + qint64(end.get(at + 20, 2)) <= tail.size()) {
            endAt = at;
            break;
        }
    }
    if (endAt < 0)
        return fail(noArchive);
    quint64 count = end.get(endAt + 10, 2);
    quint64 directorySize = end.get(endAt + 12, 4);
    quint64 directoryOffset = end.get(endAt + 16, 4);
    qint64 directoryEnd = size - tailSize + endAt; // where the list must end
    const qint64 locatorAt = endAt - kEnd64LocatorSize;
    const bool hasLocator = locatorAt >= 0 && end.get(locatorAt, 4) == kEnd64Locator;
    if (hasLocator) {
        // The zip64 end record, which the list then ends at, holds what did not fit.
        QByteArray record;
        const quint64 recordAt = end.get(locatorAt + 8, 8);
        if (recordAt > quint64(size) || !readAt(file, qint64(recordAt), kEnd64RecordSize, &record))
            return fail(damaged);
        const LittleEndian end64(record);
        if (end64.get(0, 4) != kEnd64Record)
            return fail(damaged);
        if (count == 0xffff)
            count = end64.get(32, 8);
        if (directorySize == 0xffffffff)
            directorySize = end64.get(40, 8);
        if (directoryOffset == 0xffffffff)
            directoryOffset = end64.get(48, 8);
        directoryEnd = qint64(recordAt);
    } else if (directorySize == 0xffffffff || directoryOffset == 0xffffffff) {
        return fail(damaged);
    }
    // The count alone refuses a list that is too long; it is not trusted further (some
    // writers cut it to 16 bits), the list is read to its end.
    const QString tooMany = localizedString("it holds too many files");
    if (count > quint64(maxMembers))
        return fail(tooMany);
    if (directorySize > quint64(kLongestCentralDirectory) || qint64(directorySize) > directoryEnd)
        return fail(damaged);
    // Data put before the archive (a self-extractor) moves the list: then it is taken where
    // it ends, at the end record.
    QByteArray directory;
    const auto listAt = [&](qint64 at) {
        return readAt(file, at, qint64(directorySize), &directory)
               && (directory.isEmpty()
                   || (directory.size() >= 4 && LittleEndian(directory).get(0, 4) == kCentralRecord));
    };
    if ((directoryOffset > quint64(directoryEnd) || !listAt(qint64(directoryOffset)))
        && !listAt(directoryEnd - qint64(directorySize)))
        return fail(damaged);
    const LittleEndian list(directory);
    qint64 at = 0;
    members->reserve(qsizetype(count));
    while (at < directory.size()) {
        if (!list.has(at, kCentralRecordSize) || list.get(at, 4) != kCentralRecord)
            return fail(damaged);
        if (members->size() >= maxMembers)
            return fail(tooMany);
        const qint64 nameLength = qint64(list.get(at + 28, 2));
        const qint64 extraLength = qint64(list.get(at + 30, 2));
        const qint64 commentLength = qint64(list.get(at + 32, 2));
        const qint64 nameAt = at + kCentralRecordSize;
        if (!list.has(nameAt, nameLength + extraLength + commentLength))
            return fail(damaged);
        ZipMember member;
        member.name = QString::fromUtf8(list.slice(nameAt, nameLength));
        member.isFolder = member.name.endsWith(QLatin1Char('/'));
        quint64 unpacked = list.get(at + 24, 4);
        if (unpacked == 0xffffffff) {
            // The zip64 field holds the sizes that did not fit, uncompressed first.
            bool found = false;
            for (qint64 field = nameAt + nameLength; field + 4 <= nameAt + nameLength + extraLength;) {
                const quint64 id = list.get(field, 2);
                const qint64 length = qint64(list.get(field + 2, 2));
                if (!list.has(field + 4, length) || field + 4 + length > nameAt + nameLength + extraLength)
                    break;
                if (id == 0x0001 && length >= 8) {
                    unpacked = list.get(field + 4, 8);
                    found = true;
                    break;
                }
                field += 4 + length;
            }
            if (!found)
                return fail(damaged);
        }
        if (unpacked > quint64(std::numeric_limits<qint64>::max() / 2))
            return fail(damaged);
        member.size = qint64(unpacked);
        members->append(member);
        at = nameAt + nameLength + extraLength + commentLength;
    }
    return true;
}
