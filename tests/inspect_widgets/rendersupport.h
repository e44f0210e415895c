#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

// Renders the widget offscreen at ratios 1 and 2; saved for a look when
// TYPARIUM_SAVE_RENDERS names a folder. The render at ratio 2.
inline QImage saveRenders(QWidget &widget, const char *name)
{
    const QString folder = qEnvironmentVariable("TYPARIUM_SAVE_RENDERS");
    QImage image;
    for (qreal ratio : {1.0, 2.0}) {
        image = QImage(widget.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        widget.render(&image);
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("%1@%2x.png").arg(name).arg(ratio)));
    }
    return image;
}
