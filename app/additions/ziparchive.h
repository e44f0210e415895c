#pragma once

#include <QList>
#include <QString>

#include <atomic>

// Unpacking zip archives from outside (store downloads, backups) without trusting them:
// entries that are absolute or climb out, hard links, devices and links leading out (followed
// through every other link of the archive) are refused; every entry is made through the
// descriptor of its folder, never through a link or over an earlier entry; the total size
// (skipped entries included where they must be inflated to be passed), the expansion over the
// archive's size, the time and the number of entries are capped.
struct UnpackLimits
{
    qint64 maxUnpackedBytes = 1024LL * 1024 * 1024;
    qint64 ratioCheckFrom = 16LL * 1024 * 1024;
    qint64 maxExpansionRatio = 100;
    int maxEntries = 20000;
    // 0: no limit.
    qint64 maxMilliseconds = 0;
    // Symbolic links that stay inside the folder; refused otherwise.
    bool allowLinksInside = true;
    // Why an archive over the size limits is refused.
    QString tooLargeReason;
    // Files the archive marks executable stay executable (programs of an update).
    bool keepExecutableBits = false;
    // The user's Cancel: tested before every entry and every piece of its data.
    const std::atomic_bool *stop = nullptr;
};

// What the archives of one run have used so far (nested archives share it).
struct UnpackBudget
{
    qint64 unpackedBytes = 0;
    qint64 archiveBytes = 0;
    int entries = 0;
};

// Unpacks every entry of the zip archive into `folder` (which must not exist), or nothing
// usable: on failure the caller throws the folder away. "__MACOSX/<dir>/._<name>" resource
// forks go beside their files.
bool unpackZipArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                      const UnpackLimits &limits, QString *error);
// The same for a gzip-compressed tar archive.
bool unpackTarGzArchive(const QString &archivePath, const QString &folder, UnpackBudget &budget,
                        const UnpackLimits &limits, QString *error);

// One member as the central directory of a zip archive lists it.
struct ZipMember
{
    QString name;      // as stored, "/" between folders, a trailing "/" for a folder
    qint64 size = 0;   // uncompressed, as declared
    bool isFolder = false;
};

// The members of a zip archive, read from its central directory without unpacking anything.
// The count comes first (from the end record), so an archive listing more than `maxMembers`
// is refused before any of its list is read.
bool listZipMembers(const QString &archivePath, int maxMembers, QList<ZipMember> *members,
                    QString *error);
