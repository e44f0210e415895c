#pragma once

#include <QDir>
#include <QFileInfo>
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

// Pictures to look at go into the folder TYPARIUM_TEST_RENDERS names, and nowhere when it is
// unset: tests running side by side must not write the same file outside their own home.
inline void saveRender(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TYPARIUM_TEST_RENDERS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(QFileInfo(name).fileName()));
}

// Saves the widget as drawn at device pixel ratios 1 and 2 ("<stem>-1x.png", "<stem>-2x.png"),
// to look at the window.
inline void saveRenders(QWidget &widget, const QString &stem)
{
    for (qreal ratio : {1.0, 2.0})
        saveRender(render(widget, ratio), QStringLiteral("%1-%2x.png").arg(stem).arg(ratio));
}
