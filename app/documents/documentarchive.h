#pragma once
// Compressed parts of documents, unpacked in memory only and never beyond a size cap:
// nothing of an untrusted archive reaches the disk.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace DocumentFonts {

bool isZipData(QByteArrayView data);

// The member of the zip with exactly that path, or nothing with the reason in error.
std::optional<QByteArray> zipMember(QByteArrayView zip, const QString &member, qint64 cap,
                                    QString *error);

// The content of a gzip stream.
std::optional<QByteArray> gunzip(QByteArrayView data, qint64 cap, QString *error);

} // namespace DocumentFonts
