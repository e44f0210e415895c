/*
 * Builds a zip archive on disk through libarchive, one header per entry, followed by the data of
 * regular files. A failure to open the file is a fatal test failure that returns from the helper
 * alone, so the calling test goes on.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

struct ZipEntry
{
    QString name;
    QByteArray data;
    QByteArray linkTarget; // a symbolic link when set
};

// Writes a zip archive with deflated entries (stored ones when `deflate` is false: quicker
// for archives of many empty members).
inline void writeZip(const QString &path, const QList<ZipEntry> &entries, bool deflate = true)
{
    struct archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (deflate)
        archive_write_zip_set_compression_deflate(writer);
    else
        archive_write_zip_set_compression_store(writer);
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ZipEntry &item : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.toUtf8().constData());
        // A link's target travels in its header, so `data` is ignored for such an entry.
        if (!item.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.constData());
            archive_entry_set_perm(entry, 0777);
            archive_write_header(writer, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size is part of the header, so it is set before the header is written.
            archive_entry_set_size(entry, item.data.size());
            archive_write_header(writer, entry);
            archive_write_data(writer, item.data.constData(), size_t(item.data.size()));
        }
        archive_entry_free(entry);
    }
    // Writes the central directory, by which readers find the entries.
    archive_write_close(writer);
    archive_write_free(writer);
}
