/*
 * Supplies the badges of source-list rows. The provider made here gathers the settings and, for
 * one type of item, the state of its application; badgeForItem chooses the badge from these, and
 * applyBadge puts the matching pair of images into the row. Whether the application is installed
 * comes from a small record that a timer call refreshes after the paint, so a row may first be
 * drawn with an older answer. Finished images stay in static storage.
 */
#include "browser/widgets/sourcelistbadges.h"

#include "activation/nimbrelcontroller.h"
#include "browser/sourcescontroller.h"
#include "additions/userdefaults.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace SourceListBadges {

namespace {

using Images = std::pair<QImage, QImage>;

const Images &cachedImages(const QString &text, bool special)
{
    static QHash<QString, Images> cache;
    // The prefix keeps the two colourings of one text apart: a text badge "12" is stored as
    // "s:12", a count of 12 as "n:12".
    const QString key = (special ? QStringLiteral("s:") : QStringLiteral("n:")) + text;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, ExtendedSpecialCell::generateInfoImageWithString(text, special));
    // The reference holds only until the next insert into the hash, so callers should copy the
    // images at once, as applyBadge does.
    return *it;
}

// A circular arrow: the streaming application's fonts want a refresh.
const QImage &refreshImage()
{
    static const QImage image = [] {
        QImage made(32, 32, QImage::Format_ARGB32_Premultiplied);
        made.setDevicePixelRatio(2.0);
        made.fill(Qt::transparent);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink(90, 90, 90);
        painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        // Starts at 60 degrees and sweeps 290 anticlockwise, which leaves a gap of 70 degrees at
        // the upper right; the arrow head sits on the starting end.
        painter.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(10.2, 1.6);
        head.lineTo(13.8, 4.6);
        head.lineTo(9.4, 6.4);
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(head);
        return made;
    }();
    return image;
}

// What is known about the installation, shared by the provider and its pending timer call. The age
// means something only once known is true, as the timer is not started before.
struct InstalledLookup {
    bool installed = false;
    bool known = false;
    bool scheduled = false;
    QElapsedTimer age;
};

} // namespace

// Each kind sets both images, so nothing that an earlier step put there remains beside the new
// badge.
void applyBadge(const SourceListDisplay::Badge &badge, ExtendedSpecialCell::Row &row)
{
    using SourceListDisplay::Badge;
    switch (badge.kind) {
    case Badge::None:
        row.infoImage = QImage();
        row.alternateInfoImage = QImage();
        return;
    case Badge::Refresh:
        row.infoImage = row.alternateInfoImage = refreshImage();
        return;
    case Badge::Text: {
        const Images &images = cachedImages(badge.text, true);
        row.infoImage = images.first;
        row.alternateInfoImage = images.second;
        return;
    }
    case Badge::Count: {
        const Images &images = cachedImages(QString::number(badge.count), false);
        row.infoImage = images.first;
        row.alternateInfoImage = images.second;
        return;
    }
    }
}

ExtendedSpecialCell::RowProvider rowProvider(QAbstractItemView *view)
{
    // Held by shared pointer because the provider may be copied and a pending timer call may
    // outlive it; they all work on the same record. The view is held weakly, since it may be gone
    // by then.
    auto lookup = std::make_shared<InstalledLookup>();
    QPointer<QAbstractItemView> guarded(view);
    return [lookup, guarded](const QModelIndex &index, ExtendedSpecialCell::Row &row) {
        const SourceItemPtr item = index.data(SourcesController::ItemRole).value<SourceItemPtr>();
        if (!item)
            return;
        SourceListDisplay::BadgeContext context;
        // Read again for each row, so a changed setting shows at the next repaint.
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        context.showInfoBadges = defaults.boolForKey(QStringLiteral("showInfoBadges"));
        context.showInfoBadgesForSmartGroups = defaults.boolForKey(QStringLiteral("showInfoBadgesForSmartGroups"));
        if (item->type() == 70) {
            NimbrelController &nimbrel = NimbrelController::sharedController();
            context.nimbrelRunning = nimbrel.isRunning();
            context.nimbrelShouldRefresh = nimbrel.shouldRefresh();
            // The last answer found, which is false until the first lookup has run.
            context.nimbrelInstalled = lookup->installed;
            // Finding the application's entry reads the disk: done after the paint, now and
            // then, and the list repaints when the answer changed.
            const bool stale = !lookup->known || lookup->age.elapsed() > 5000;
            // No lookup is made while the application runs, and the flag stops repeated paints
            // from queuing more than one. With an answer 3 seconds old the row just uses it; at 6
            // seconds it still does, but also schedules a new lookup.
            if (!context.nimbrelRunning && stale && !lookup->scheduled) {
                lookup->scheduled = true;
                QTimer::singleShot(0, [lookup, guarded] {
                    lookup->scheduled = false;
                    const bool installed = NimbrelController::sharedController().isInstalled();
                    // The first answer counts as a change even when it is false.
                    const bool changed = !lookup->known || installed != lookup->installed;
                    lookup->installed = installed;
                    lookup->known = true;
                    lookup->age.restart();
                    // The repaint calls the provider again, but the age has just been restarted,
                    // so this does not lead straight to another lookup.
                    if (changed && guarded)
                        guarded->viewport()->update();
                });
            }
        }
        applyBadge(SourceListDisplay::badgeForItem(*item, context), row);
    };
}

} // namespace SourceListBadges
