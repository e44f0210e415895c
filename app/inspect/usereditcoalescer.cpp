/*
 * Edits collect in one record per face, and each new edit restarts a single-shot timer. When it
 * fires, or when `flush` is called directly, all records are written to their faces first; only
 * then are smart sets refreshed and the changes announced, once per kind of value. Readers that
 * need the newest comment before that have to ask `pendingComment`.
 */
#include "inspect/usereditcoalescer.h"

#include "additions/notificationcenter.h"
#include "library/font.h"
#include "sets/smartgroupcontroller.h"

UserEditCoalescer::UserEditCoalescer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &UserEditCoalescer::flush);
}

// Edits still waiting for the timer are written rather than lost.
UserEditCoalescer::~UserEditCoalescer() { flush(); }

UserEditCoalescer &UserEditCoalescer::shared()
{
    static UserEditCoalescer instance;
    return instance;
}

// The hash has no order, so `m_order` keeps the faces in the order of their first edit. The record
// holds the font itself, which keeps the raw pointer used as key valid. Use the returned reference
// at once: a later insertion may move the record.
UserEditCoalescer::Edit &UserEditCoalescer::editFor(const FontPtr &font)
{
    auto found = m_pending.find(font.get());
    if (found == m_pending.end()) {
        m_order.append(font.get());
        found = m_pending.insert(font.get(), Edit{font, {}, {}, {}});
    }
    m_timer.start();
    return *found;
}

void UserEditCoalescer::setComment(const FontPtr &font, const QString &comment)
{
    // Replaces an earlier pending comment and leaves a pending rating or label alone.
    if (font)
        editFor(font).comment = comment;
}

void UserEditCoalescer::setRating(const FontPtr &font, int rating)
{
    if (font)
        editFor(font).rating = rating;
}

void UserEditCoalescer::setLabelColorID(const FontPtr &font, int labelColorID)
{
    if (font)
        editFor(font).label = labelColorID;
}

// Empty both when the face has no record and when its record holds only a rating or label. An
// optional holding an empty text means that the comment is being cleared.
std::optional<QString> UserEditCoalescer::pendingComment(const FontPtr &font) const
{
    const auto found = m_pending.constFind(font.get());
    return found == m_pending.cend() ? std::nullopt : found->comment;
}

void UserEditCoalescer::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    // Both members are emptied before the first write, so an edit made in response to a write or
    // notice starts a new batch instead of changing the one being walked.
    const QHash<const Font *, Edit> pending = std::exchange(m_pending, {});
    const QList<const Font *> order = std::exchange(m_order, {});
    FontContainerList comments, ratings, labels;
    for (const Font *key : order) {
        const Edit &edit = pending[key];
        const FontContainerPtr container = edit.font->container();
        if (edit.comment) {
            edit.font->setComment(*edit.comment);
            comments.append(container);
        }
        if (edit.rating) {
            edit.font->setRating(*edit.rating);
            ratings.append(container);
        }
        if (edit.label) {
            edit.font->setLabelColorID(*edit.label);
            labels.append(container);
        }
    }
    // Lists sorted or searched by these values follow the library's notices.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (!comments.isEmpty()) {
        // Smart sets come first, so receivers of the notice and the signal find them already
        // refreshed.
        refresh(kCommentCriterion, comments);
        center.postNotification(QStringLiteral("userCommentChanged"));
        emit commentsWritten();
    }
    if (!ratings.isEmpty()) {
        refresh(kRatingCriterion, ratings);
        center.postNotification(QStringLiteral("fontRatingChanged"));
        emit ratingsWritten();
    }
    if (!labels.isEmpty()) {
        refresh(kLabelCriterion, labels);
        center.postNotification(QStringLiteral("labelColorChanged"));
        emit labelsWritten();
    }
}

// Several faces can share a container, so duplicates and nulls are dropped first. An installed
// refresher replaces the default path entirely and is called even if no container is left.
void UserEditCoalescer::refresh(int criterion, const FontContainerList &containers)
{
    FontContainerList known;
    for (const FontContainerPtr &container : containers)
        if (container && !known.contains(container))
            known.append(container);
    if (m_refresher) {
        m_refresher(criterion, known);
        return;
    }
    SmartGroupController &sets = SmartGroupController::sharedController();
    if (!known.isEmpty() && sets.existsSmartGroupWithRule(criterion))
        sets.refreshSmartGroupsForContainers(known);
}
