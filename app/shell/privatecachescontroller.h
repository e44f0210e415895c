#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

// Process-wide caches of small images the views draw again and again.
class PrivateCachesController
{
public:
    static PrivateCachesController &sharedController();

    // The label dot of the colour, made once per colour.
    QImage _labelImageForColor(const QColor &color);

private:
    PrivateCachesController() = default;
    QMutex m_mutex;
    QHash<QString, QImage> _labelImagesCache;
};
