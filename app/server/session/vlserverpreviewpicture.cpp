// Decoding of the pictures servers render, kept apart from the sessions so that the reading
// of a reply can be exercised on its own.
#include "server/session/vlserverpreviews.h"

#include <QBuffer>
#include <QImageReader>

QImage VLServerPreviews::decodePreview(const std::string &bytes, QString *reason)
{
    const auto fail = [reason](const char *why) {
        if (reason)
            *reason = QString::fromLatin1(why);
        return QImage();
    };
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 || bytes.compare(0, 8, kPng, 8) != 0)
        return fail("The server's preview is not a PNG picture");
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(256); // megabytes
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPreviewSide || size.height() > kMaxPreviewSide)
        return fail("The server's preview has an impossible size");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail("The server's preview is damaged");
    return image;
}
