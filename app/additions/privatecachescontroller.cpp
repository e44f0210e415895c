/*
 * Serves label dot images from one process-wide hash and draws a dot only on a miss. Construction
 * subscribes to the label colour notification, which reruns the build step and empties the hash,
 * so later lookups redraw. One mutex covers lookup, insertion and clearing.
 */
#include "additions/privatecachescontroller.h"

#include "additions/drawingadditions.h"
#include "additions/notificationcenter.h"

PrivateCachesController &PrivateCachesController::sharedController()
{
    // Never deleted, so the pointer the observer captures stays valid until the process ends.
    static PrivateCachesController *instance = new PrivateCachesController;
    return *instance;
}

PrivateCachesController::PrivateCachesController()
{
    _buildLabelImagesCache();
}

void PrivateCachesController::_buildLabelImagesCache()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Zero means nothing is registered yet; removing the old registration keeps repeated runs from
    // stacking up observers.
    if (m_labelObserver)
        center.removeObserver(m_labelObserver);
    m_labelObserver = center.addObserver(nullptr, QStringLiteral("labelColorPreferencesChanged"),
                                         [this](const QVariant &, const QVariantMap &) {
                                             _buildLabelImagesCache();
                                         });
    QMutexLocker lock(&m_mutex);
    _labelImagesCache.clear();
}

QImage PrivateCachesController::_labelImageForColor(const QColor &color)
{
    // Keyed by the colour's description, so equal colours share one image.
    const QString key = color.name(QColor::HexArgb);
    QMutexLocker lock(&m_mutex);
    auto found = _labelImagesCache.constFind(key);
    if (found != _labelImagesCache.constEnd())
        return *found;
    // Drawn with the lock held, so two threads asking for the same new colour draw it once.
    const QImage image = labelDotForColor(color);
    _labelImagesCache.insert(key, image);
    return image;
}
