#pragma once

#include "inspect/previewconfiguration.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// The small badges in a preview row's title band that show which features the preview
// switches on, one 16 x 16 square every 18 points after the title, each with a tooltip
// naming the group and the selector.
namespace FeatureBadges {

struct Badge
{
    FeatureSelection feature;
    QByteArray tag;  // the OpenType tag the badge shows
    QString toolTip; // "group: selector"
};

// The features of the list that switch something on, in order (switching off shows nothing).
QList<Badge> badgesForFeatures(const QList<FeatureSelection> &features);
// The badge's square in row coordinates (the row's top at 0).
QRectF badgeRect(double titleWidth, int index);
struct Hit
{
    QRectF rect;
    QString toolTip;
};
// The badge under a point of the row (the row's top at 0): only 1 to 17 below the top and
// not left of the first badge.
std::optional<Hit> badgeAt(const QList<Badge> &badges, double titleWidth, QPointF point);
// Draws the badges of a row whose top left corner is at the origin.
void drawBadges(QPainter &painter, const QList<Badge> &badges, double titleWidth, QPointF rowOrigin);

} // namespace FeatureBadges
