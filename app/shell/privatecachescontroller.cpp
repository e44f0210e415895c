/*
 * Draws a colour's label dot on the first request and answers the stored image from then on.
 */
#include "shell/privatecachescontroller.h"

#include "additions/drawingadditions.h"

PrivateCachesController &PrivateCachesController::sharedController()
{
    static PrivateCachesController *instance = new PrivateCachesController;
    return *instance;
}

QImage PrivateCachesController::_labelImageForColor(const QColor &color)
{
    // Keyed by the colour's description, so equal colours share one image.
    const QString key = color.name(QColor::HexArgb);
    // Held while drawing too, so two threads asking for one new colour do not both draw it.
    QMutexLocker lock(&m_mutex);
    auto found = _labelImagesCache.constFind(key);
    if (found != _labelImagesCache.constEnd())
        return *found;
    const QImage image = labelDotForColor(color);
    _labelImagesCache.insert(key, image);
    return image;
}
