/*
 * Turns a preview's feature selections into tagged squares, then places, hit-tests and paints
 * them. Painting and hit-testing take their squares from one geometry function, so a tooltip
 * belongs to the square on screen as long as both get the same badge list and title width.
 */
#include "inspect/featurebadges.h"

#include "inspect/featureselector.h"
#include "print/textengine.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace FeatureBadges {

namespace {
constexpr double kFirstBadgeGap = 15; // 5 after the title, then 10
constexpr double kBadgeStep = 18;
constexpr double kBadgeSide = 16;
} // namespace

QList<Badge> badgesForFeatures(const QList<FeatureSelection> &features)
{
    QList<Badge> badges;
    for (const FeatureSelection &feature : features) {
        const std::optional<TextEngine::FeatureSetting> setting
            = TextEngine::featureForAATSetting(uint16_t(feature.type), uint16_t(feature.selector));
        // A selection with no OpenType counterpart, or with value 0, gets no badge. Positions
        // count badges, not features, so a skipped one leaves no gap in the row.
        if (!setting || setting->value == 0)
            continue;
        const QString group = OpenTypeFeatureGroup::nameForTypeIdentifier(feature.type);
        QString selector = OpenTypeFeatureGroup::nameForTypeSelector(feature.selector, feature.type);
        if (selector.isEmpty())
            selector = QString::fromLatin1(setting->tag);
        badges.append({feature, setting->tag,
                       group.isEmpty() ? selector : QStringLiteral("%1: %2").arg(group, selector)});
    }
    return badges;
}

QRectF badgeRect(double titleWidth, int index)
{
    // With a title 100 wide, badge 0 starts at x = 115 and badge 2 at 151, with 2 free between
    // squares.
    return QRectF(titleWidth + kFirstBadgeGap + kBadgeStep * index, 1, kBadgeSide, kBadgeSide);
}

std::optional<Hit> badgeAt(const QList<Badge> &badges, double titleWidth, QPointF point)
{
    if (badges.isEmpty() || point.y() < 1 || point.y() > 17 || point.x() < titleWidth + kFirstBadgeGap)
        return std::nullopt;
    // A point between two squares, such as x = 132 after a title 100 wide, passes the test above
    // and ends here without a hit.
    for (int i = 0; i < badges.size(); ++i) {
        const QRectF rect = badgeRect(titleWidth, i);
        if (rect.contains(point))
            return Hit{rect, badges.at(i).toolTip};
    }
    return std::nullopt;
}

void drawBadges(QPainter &painter, const QList<Badge> &badges, double titleWidth, QPointF rowOrigin)
{
    if (badges.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font;
    font.setPixelSize(6);
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < badges.size(); ++i) {
        const QRectF rect = badgeRect(titleWidth, i).translated(rowOrigin);
        QPainterPath path;
        path.addRoundedRect(rect, 3, 3);
        painter.fillPath(path, QColor(110, 129, 169));
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter, QString::fromLatin1(badges.at(i).tag));
    }
    painter.restore();
}

} // namespace FeatureBadges
