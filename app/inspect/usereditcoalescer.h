#pragma once

#include "library/librarytypes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// Gathers the user's comment, rating and label edits of information rows and writes them a
// short while after the last change, so typing does not write to the library and
// re-evaluate smart sets per keystroke. The faces are held until written.
class UserEditCoalescer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;
    // Smart-set criteria that depend on each value.
    static constexpr int kCommentCriterion = 10;
    static constexpr int kRatingCriterion = 400;
    static constexpr int kLabelCriterion = 600;

    // Refreshes the smart sets using the criterion for the containers just written.
    using SetRefresher = std::function<void(int criterion, const FontContainerList &containers)>;

    explicit UserEditCoalescer(QObject *parent = nullptr);
    ~UserEditCoalescer() override;
    static UserEditCoalescer &shared();

    // Without a refresher the shared smart-set controller refreshes the affected containers.
    void setSetRefresher(SetRefresher refresher) { m_refresher = std::move(refresher); }
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }

    void setComment(const FontPtr &font, const QString &comment);
    void setRating(const FontPtr &font, int rating);
    void setLabelColorID(const FontPtr &font, int labelColorID);
    // The edit not yet written for the face, if any.
    std::optional<QString> pendingComment(const FontPtr &font) const;
    bool hasPendingEdits() const { return !m_pending.isEmpty(); }
    // Writes everything now (window closing, quitting).
    void flush();

signals:
    // After the writes, one per kind of value that changed.
    void commentsWritten();
    void ratingsWritten();
    void labelsWritten();

private:
    struct Edit
    {
        FontPtr font;
        std::optional<QString> comment;
        std::optional<int> rating;
        std::optional<int> label;
    };
    Edit &editFor(const FontPtr &font);
    void refresh(int criterion, const FontContainerList &containers);

    QHash<const Font *, Edit> m_pending;
    QList<const Font *> m_order;
    QTimer m_timer;
    SetRefresher m_refresher;
};
