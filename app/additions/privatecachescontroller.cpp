#include "additions/privatecachescontroller.h"

#include "additions/drawingadditions.h"
#include "additions/notificationcenter.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QFile>

PrivateCachesController &PrivateCachesController::sharedController()
{
    static PrivateCachesController *instance = new PrivateCachesController;
    return *instance;
}

PrivateCachesController::PrivateCachesController()
{
    _buildLabelImagesCache();
    _buildStoreCharacterSetCache();
}

void PrivateCachesController::_buildLabelImagesCache()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_labelObserver)
        center.removeObserver(m_labelObserver);
    m_labelObserver = center.addObserver(nullptr, QStringLiteral("labelColorPreferencesChanged"),
                                         [this](const QVariant &, const QVariantMap &) {
                                             _buildLabelImagesCache();
                                         });
    QMutexLocker lock(&m_mutex);
    _labelImagesCache.clear();
}

void PrivateCachesController::_buildStoreCharacterSetCache()
{
    QMutexLocker lock(&m_mutex);
    if (!_storeCharacterSetCache.isEmpty())
        return;
    QFile file(Paths::resourcePath(QStringLiteral("StoreCharacterSets.plist")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QVariantMap sets = UserDefaults::propertyListFromData(file.read(1 << 20)).toMap();
    QStringList keys = sets.value(QStringLiteral("short")).toMap().keys();
    keys.append(QStringLiteral("arrow"));
    for (const QString &key : std::as_const(keys)) {
        const QImage image = namedImage(QStringLiteral("StoreFontFeature_") + key);
        const QImage down = image.isNull() ? QImage() : highlightedImage(image);
        if (image.isNull() || down.isNull())
            continue;
        _storeCharacterSetCache.insert(key, image);
        _storeCharacterSetCache.insert(key + QStringLiteral("Down"), down);
    }
}

QImage PrivateCachesController::_storeCharacterSetImageForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return _storeCharacterSetCache.value(key);
}

QImage PrivateCachesController::_labelImageForColor(const QColor &color)
{
    // Keyed by the colour's description, so equal colours share one image.
    const QString key = color.name(QColor::HexArgb);
    QMutexLocker lock(&m_mutex);
    auto found = _labelImagesCache.constFind(key);
    if (found != _labelImagesCache.constEnd())
        return *found;
    const QImage image = labelDotForColor(color);
    _labelImagesCache.insert(key, image);
    return image;
}
