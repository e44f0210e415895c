#include "additions/ziparchive.h"

#include "additions/localization.h"
#include "additions/characterlisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The entry's name as a clean relative path, or empty when it is absolute or climbs out.
QString safeRelativePath(const char *name)
{
    if (!name || !*name)
        return {};
    const QString raw = QString::fromUtf8(name);
    if (raw.startsWith(QLatin1Char('/')) || raw.contains(QLatin1Char('\\')))
        return {};
    QStringList parts;
    for (const QString &part : raw.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Whether a link at `linkPath` (relative) pointing at `target` stays inside the folder.
bool linkStaysInside(const QString &linkPath, const char *target)
{
    if (!target || !*target || target[0] == '/')
        return false;
    const QString folder = QFileInfo(linkPath).path();
    const QString resolved = QDir::cleanPath(
        (folder == QLatin1String(".") ? QString() : folder + QLatin1Char('/')) + QString::fromUtf8(target));
    return !resolved.isEmpty() && resolved != QLatin1String("..")
           && !resolved.startsWith(QLatin1String("../")) && !resolved.startsWith(QLatin1Char('/'));
}

// "__MACOSX/<dir>/._<name>" as "<dir>/._<name>"; empty for anything else in that folder.
QString appleDoubleBesideItsFile(const QString &relative)
{
    const QString inside = relative.mid(int(qstrlen("__MACOSX/")));
    const QString name = inside.section(QLatin1Char('/'), -1);
    if (name.size() <= 2 || !name.startsWith(QLatin1String("._")))
        return {};
    return inside;
}

bool refuse(QString *error, const QString &archive, const QString &reason)
{
    *error = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                              {QFileInfo(archive).fileName(), reason});
    return false;
}

} // namespace

bool unpackZipArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                      const UnpackLimits &limits, QString *error)
{
    budget.archiveBytes += QFileInfo(archivePath).size();
    if (!QDir().mkpath(folder))
        return refuse(error, archivePath, localizedString("the folder could not be created"));
    struct archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    const QByteArray encoded = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader, encoded.constData(), 64 * 1024) != ARCHIVE_OK) {
        const QString reason = QString::fromLocal8Bit(archive_error_string(reader));
        archive_read_free(reader);
        return refuse(error, archivePath, reason);
    }
    bool ok = true;
    QString reason;
    struct archive_entry *entry = nullptr;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            ok = false;
            reason = QString::fromLocal8Bit(archive_error_string(reader));
            break;
        }
        if (++budget.entries > limits.maxEntries) {
            ok = false;
            reason = localizedString("it holds too many files");
            break;
        }
        QString relative = safeRelativePath(archive_entry_pathname(entry));
        if (relative.isEmpty()) {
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
        if (relative == QLatin1String("__MACOSX"))
            continue;
        if (relative.startsWith(QLatin1String("__MACOSX/"))) {
            relative = appleDoubleBesideItsFile(relative);
            if (relative.isEmpty())
                continue;
        }
        const QString target = folder + QLatin1Char('/') + relative;
        if (archive_entry_hardlink(entry)) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is a hard link"), {relative});
            break;
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        if (type == AE_IFLNK) {
            if (!limits.allowLinksInside) {
                ok = false;
                reason = fillPlaceholders(localizedString("the entry \"%@\" is a link"), {relative});
                break;
            }
            const char *linkTarget = archive_entry_symlink(entry);
            if (!linkStaysInside(relative, linkTarget)
                || symlink(linkTarget, QFile::encodeName(target).constData()) != 0) {
                ok = false;
                reason = fillPlaceholders(localizedString("the link \"%@\" leads outside its folder"),
                                          {relative});
                break;
            }
            continue;
        }
        if (type != AE_IFREG) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" is no file"), {relative});
            break;
        }
        // Never through a link or over an earlier entry.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            ok = false;
            reason = fillPlaceholders(localizedString("the entry \"%@\" could not be written"), {relative});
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
            if (budget.unpackedBytes > limits.maxUnpackedBytes
                || (budget.unpackedBytes > limits.ratioCheckFrom
                    && budget.unpackedBytes > limits.maxExpansionRatio * qMax<qint64>(1, budget.archiveBytes))) {
                ok = false;
                reason = limits.tooLargeReason;
                break;
            }
            if (::write(fd, buffer.constData(), size_t(read)) != read) {
                ok = false;
                reason = fillPlaceholders(localizedString("the entry \"%@\" could not be written"), {relative});
                break;
            }
        }
        ::close(fd);
        if (!ok)
            break;
    }
    archive_read_free(reader);
    return ok ? true : refuse(error, archivePath, reason);
}

