#pragma once
// Compressed parts of documents, unpacked in memory only and never beyond a size cap:
// nothing of an untrusted archive reaches the disk.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <optional>

namespace DocumentFonts {

bool isZipData(QByteArrayView data);

// The member of the zip with exactly that path, or nothing with the reason in error. Other
// members are passed over through the central directory without unpacking them; a zip without
// one is read in order within one budget of unpacked bytes and of time. A set stop flag ends
// the read.
std::optional<QByteArray> zipMember(QByteArrayView zip, const QString &member, qint64 cap,
                                    QString *error, const std::atomic<bool> *stop = nullptr);

// The content of a gzip stream.
std::optional<QByteArray> gunzip(QByteArrayView data, qint64 cap, QString *error,
                                 const std::atomic<bool> *stop = nullptr);

} // namespace DocumentFonts
