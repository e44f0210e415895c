#include "documents/documentarchive.h"

#include <QCoreApplication>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace DocumentFonts {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFonts", text);
}

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Reads the current entry's data, refusing more than cap bytes whatever the header claims.
std::optional<QByteArray> readEntry(archive *reader, qint64 cap, QString *error)
{
    QByteArray out;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
        if (n == 0)
            return out;
        if (n < 0) {
            *error = tr("The archive is damaged: %1")
                         .arg(QString::fromUtf8(archive_error_string(reader)));
            return std::nullopt;
        }
        if (out.size() + n > cap) {
            *error = tr("A part of the archive is larger than %1 MB.").arg(cap >> 20);
            return std::nullopt;
        }
        out.append(buffer, qsizetype(n));
    }
}

} // namespace

bool isZipData(QByteArrayView data)
{
    return data.size() >= 4 && data.first(4) == QByteArrayView("PK\x03\x04", 4);
}

std::optional<QByteArray> zipMember(QByteArrayView zip, const QString &member, qint64 cap,
                                    QString *error)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip.data(), size_t(zip.size())) != ARCHIVE_OK) {
        *error = tr("The archive cannot be opened: %1")
                     .arg(QString::fromUtf8(archive_error_string(reader.get())));
        return std::nullopt;
    }
    const QByteArray wanted = member.toUtf8();
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN) {
            *error = tr("The archive is damaged: %1")
                         .arg(QString::fromUtf8(archive_error_string(reader.get())));
            return std::nullopt;
        }
        const char *path = archive_entry_pathname(entry);
        if (!path || wanted != path)
            continue;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > cap) {
            *error = tr("A part of the archive is larger than %1 MB.").arg(cap >> 20);
            return std::nullopt;
        }
        return readEntry(reader.get(), cap, error);
    }
    *error = tr("The archive holds no \"%1\".").arg(member);
    return std::nullopt;
}

std::optional<QByteArray> gunzip(QByteArrayView data, qint64 cap, QString *error)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_raw(reader.get());
    archive_entry *entry = nullptr;
    if (archive_read_open_memory(reader.get(), data.data(), size_t(data.size())) != ARCHIVE_OK
        || archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK
        || archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP) {
        *error = tr("The compressed file cannot be read.");
        return std::nullopt;
    }
    return readEntry(reader.get(), cap, error);
}

} // namespace DocumentFonts
