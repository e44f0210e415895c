#include "documents/documentarchive.h"

#include "documents/documentfontinfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

QString damaged(archive *reader)
{
    return tr("The archive is damaged: %1").arg(QString::fromUtf8(archive_error_string(reader)));
}

// What a read may still unpack and how long it may take, over all its members.
struct Budget
{
    qint64 bytesLeft = kMaxArchiveInflatedBytes;
    QElapsedTimer clock; // left invalid where the caps on size bound the time

    const std::atomic<bool> *stop = nullptr;

    // False with the reason in error once the read has to end.
    bool spend(qint64 bytes, QString *error)
    {
        bytesLeft -= bytes;
        if (stopped(stop)) {
            *error = tr("The scan was cancelled.");
            return false;
        }
        if (bytesLeft < 0 || (clock.isValid() && clock.hasExpired(kMaxArchiveMilliseconds))) {
            *error = tr("The archive unpacks to more than can be examined.");
            return false;
        }
        return true;
    }
};

// Reads the current entry's data, refusing more than cap bytes whatever the header claims.
std::optional<QByteArray> readEntry(archive *reader, qint64 cap, Budget &budget, QString *error)
{
    QByteArray out;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
        if (n == 0)
            return out;
        if (n < 0) {
            *error = damaged(reader);
            return std::nullopt;
        }
        if (out.size() + n > cap) {
            *error = tr("A part of the archive is larger than %1 MB.").arg(cap >> 20);
            return std::nullopt;
        }
        if (!budget.spend(n, error))
            return std::nullopt;
        out.append(buffer, qsizetype(n));
    }
}

// Unpacks and drops the current entry, so that finding the next one costs nothing more.
bool passOver(archive *reader, Budget &budget, QString *error)
{
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            *error = damaged(reader);
            return false;
        }
        if (!budget.spend(n, error))
            return false;
    }
}

// The end record of the central directory: within the last 64 KB and 22 bytes.
bool hasCentralDirectory(QByteArrayView zip)
{
    const qsizetype tail = qMin(zip.size(), qsizetype(65535 + 22));
    return zip.last(tail).lastIndexOf(QByteArrayView("PK\x05\x06", 4)) >= 0;
}

// The zip's bytes for a reader in order, followed by an empty end record: a zip cut off after
// its last member still reads to the end of that member, whose trailing data descriptor the
// reader checks with a look ahead past it.
struct StreamedZip
{
    QByteArrayView data;
    int part = 0;
    static constexpr char kEnd[22] = {'P', 'K', 5, 6};

    static la_ssize_t read(archive *, void *self, const void **buffer)
    {
        auto *zip = static_cast<StreamedZip *>(self);
        switch (zip->part++) {
        case 0:
            *buffer = zip->data.data();
            return la_ssize_t(zip->data.size());
        case 1:
            *buffer = kEnd;
            return la_ssize_t(sizeof kEnd);
        default:
            return 0;
        }
    }
};

std::optional<QByteArray> findMember(QByteArrayView zip, const QByteArray &wanted, qint64 cap,
                                     bool seekable, Budget &budget, QString *error,
                                     bool *unopened = nullptr)
{
    Reader reader(archive_read_new(), archive_read_free);
    StreamedZip streamed{zip};
    int opened = ARCHIVE_FATAL;
    if (seekable) {
        archive_read_support_format_zip_seekable(reader.get());
        opened = archive_read_open_memory(reader.get(), zip.data(), size_t(zip.size()));
    } else {
        archive_read_support_format_zip_streamable(reader.get());
        opened = archive_read_open(reader.get(), &streamed, nullptr, &StreamedZip::read, nullptr);
    }
    if (opened != ARCHIVE_OK) {
        *error = tr("The archive cannot be opened: %1")
                     .arg(QString::fromUtf8(archive_error_string(reader.get())));
        if (unopened)
            *unopened = true;
        return std::nullopt;
    }
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN) {
            *error = damaged(reader.get());
            return std::nullopt;
        }
        const char *path = archive_entry_pathname(entry);
        if (!path || wanted != path) {
            // Through the central directory the next header is found by its offset.
            if (!seekable && !passOver(reader.get(), budget, error))
                return std::nullopt;
            if (!budget.spend(0, error))
                return std::nullopt;
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > cap) {
            *error = tr("A part of the archive is larger than %1 MB.").arg(cap >> 20);
            return std::nullopt;
        }
        return readEntry(reader.get(), cap, budget, error);
    }
    *error = tr("The archive holds no \"%1\".").arg(QString::fromUtf8(wanted));
    return std::nullopt;
}

} // namespace

bool isZipData(QByteArrayView data)
{
    return data.size() >= 4 && data.first(4) == QByteArrayView("PK\x03\x04", 4);
}

std::optional<QByteArray> zipMember(QByteArrayView zip, const QString &member, qint64 cap,
                                    QString *error, const std::atomic<bool> *stop)
{
    Budget budget;
    budget.stop = stop;
    const QByteArray wanted = member.toUtf8();
    if (hasCentralDirectory(zip)) {
        // A directory that cannot be read is not the last word: the members may still be
        // read in order.
        bool unopened = false;
        std::optional<QByteArray> found = findMember(zip, wanted, cap, true, budget, error,
                                                     &unopened);
        if (!unopened)
            return found;
    }
    budget.clock.start();
    return findMember(zip, wanted, cap, false, budget, error);
}

std::optional<QByteArray> gunzip(QByteArrayView data, qint64 cap, QString *error,
                                 const std::atomic<bool> *stop)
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
    Budget budget;
    budget.stop = stop;
    return readEntry(reader.get(), cap, budget, error);
}

} // namespace DocumentFonts
