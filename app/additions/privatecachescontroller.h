#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

// Process-wide cache of small images the views draw again and again: the label-colour dots,
// dropped whenever the label colours change. (The store draws its feature symbols itself, sharp
// at every scale.)
class PrivateCachesController
{
public:
    static PrivateCachesController &sharedController();

    // The label dot of the colour, made once per colour.
    QImage _labelImageForColor(const QColor &color);

private:
    PrivateCachesController();
    void _buildLabelImagesCache();

    mutable QMutex m_mutex;
    QHash<QString, QImage> _labelImagesCache;
    quint64 m_labelObserver = 0;
};
