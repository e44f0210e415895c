#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSize>

#include <string>

// A picture as the font server renders a preview: PNG bytes of one colour.
inline std::string pngOf(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}
