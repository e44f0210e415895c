#pragma once

#include <QImage>
#include <QWidget>

// The widget drawn on white at a device pixel ratio.
inline QImage render(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Saves the widget as drawn at device pixel ratios 1 and 2 ("<stem>-1x.png", "<stem>-2x.png"),
// to look at the window.
inline void saveRenders(QWidget &widget, const QString &stem)
{
    for (qreal ratio : {1.0, 2.0})
        render(widget, ratio).save(QStringLiteral("%1-%2x.png").arg(stem).arg(ratio));
}
