#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

// Renders a widget into an image at a device pixel ratio; probes read logical coordinates.
inline QImage renderWidget(QWidget &widget, qreal ratio = 1.0)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

inline QColor probe(const QImage &image, qreal x, qreal y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

inline bool isWhite(const QColor &color)
{
    return color.red() > 240 && color.green() > 240 && color.blue() > 240;
}

// Saves a render for people to look at when TYPARIUM_SCREENSHOTS names a folder.
inline void saveScreenshot(const QImage &image, const QString &name)
{
    const QByteArray folder = qgetenv("TYPARIUM_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}
