#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

// Process-wide caches of small images the views draw again and again: the label-colour dots
// (dropped whenever the label colours change) and the symbols of the store's character-set
// features (built once).
class PrivateCachesController
{
public:
    static PrivateCachesController &sharedController();

    // The label dot of the colour, made once per colour.
    QImage _labelImageForColor(const QColor &color);
    // The store feature symbol of the key, or with "Down" appended its highlighted form;
    // null when the bundle has no such image.
    QImage _storeCharacterSetImageForKey(const QString &key) const;

private:
    PrivateCachesController();
    void _buildLabelImagesCache();
    void _buildStoreCharacterSetCache();

    mutable QMutex m_mutex;
    QHash<QString, QImage> _labelImagesCache;
    QHash<QString, QImage> _storeCharacterSetCache;
    quint64 m_labelObserver = 0;
};
