/*
 * Edits label, rating and comment for many font faces at once, and works out what an editor shows
 * for a mixed selection. apply first plans the values that really change, then writes them in one
 * transaction, and touches the faces in memory after the commit succeeded. A failed write thus
 * leaves database and memory as they were. Smart sets and listeners are told last, once per
 * changed field.
 */
#include "sets/batchedit.h"

#include "additions/notificationcenter.h"
#include "additions/sqlstatement.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "sets/smartgroupcontroller.h"

#include <QHash>

namespace BatchEdit {

// Starts from the first face's values and drops each one as soon as another face differs. An empty
// list returns the defaults.
CommonValues commonValues(const FontList &fonts)
{
    CommonValues common;
    if (fonts.isEmpty())
        return common;
    common.label = fonts.first()->labelColorID();
    common.rating = fonts.first()->rating();
    common.comment = fonts.first()->comment();
    for (const auto &font : fonts) {
        // Once set to -1 the label is not compared again, so labels 2, 5, 2 stay mixed although
        // the last face matches the first.
        if (common.label >= 0 && font->labelColorID() != common.label)
            common.label = -1;
        if (common.rating >= 0 && font->rating() != common.rating)
            common.rating = -1;
        if (common.comment && font->comment() != *common.comment)
            common.comment.reset();
    }
    return common;
}

// The sign carries whether the section is on, the size carries the rating. So 40 switched off
// gives -40, and -40 switched on gives 40. Zero has no negative, so 0 switched off becomes -10,
// and -10 switched on returns to 0.
qint64 ratingFieldValue(qint64 current, bool sectionOn)
{
    qint64 value = current < 0 ? -current : current;
    if (value == 10)
        value = 0;
    if (sectionOn)
        return value;
    return value == 0 ? -10 : -value;
}

namespace {

// One face's new values, decided before anything is written.
struct Plan {
    std::shared_ptr<Font> font;
    // An empty optional means the face already has the value or the field is not being edited;
    // nothing is written for it.
    std::optional<int> label;
    std::optional<qint64> rating;
    std::optional<QString> comment;
    // Set when the comment also goes to the container's row.
    bool containerComment = false;
};

// Runs the updates inside the caller's transaction and remembers the last error. It neither
// commits nor rolls back; apply does both.
class Writer
{
public:
    explicit Writer(DBController::Transaction &transaction) : m_transaction(transaction) {}

    bool updateFont(const Font &font, const char *column, const QVariant &value)
    {
        // A face without a row ID is found by its container and PostScript name instead.
        const bool byRow = font.rowID() != 0;
        const QString sql = byRow ? QStringLiteral("UPDATE fonts SET %1 = ?1 WHERE ROWID = ?2")
                                  : QStringLiteral("UPDATE fonts SET %1 = ?1 WHERE containerID = ?2 AND psName = ?3");
        QVariantList values{value};
        if (byRow)
            values << qint64(font.rowID());
        else
            values << qint64(font.containerID()) << font.psName();
        // A column name cannot be bound as a parameter, so it is put into the SQL text; callers
        // pass fixed names. The values themselves are bound.
        return run(sql.arg(QString::fromLatin1(column)), values);
    }
    bool updateContainerComment(const FontContainer &container, const QString &comment)
    {
        return run(QStringLiteral("UPDATE containers SET comment = ?1 WHERE containerID = ?2"),
                   {comment, qint64(container.containerID())});
    }
    int statements() const { return m_count; }
    QString error() const { return m_error; }

private:
    bool run(const QString &sql, const QVariantList &values)
    {
        // The SQL text is the key, so 100 faces with row IDs and a new label share one prepared
        // statement.
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            it = m_statements.insert(sql, std::make_shared<SqlStatement>(m_transaction.prepare(sql)));
        SqlStatement &statement = **it;
        // SQLite refuses new bindings on a statement that was stepped and not reset.
        statement.reset();
        statement.clearBindings();
        if (!statement.isValid() || !statement.bindAll(values) || statement.step() != 101 /* SQLITE_DONE */) {
            m_error = statement.error().toString();
            return false;
        }
        // Counts statements run, not rows changed: an update that matches no row also finishes as
        // done.
        ++m_count;
        return true;
    }

    DBController::Transaction &m_transaction;
    QHash<QString, std::shared_ptr<SqlStatement>> m_statements;
    QString m_error;
    int m_count = 0;
};

} // namespace

Result apply(const FontList &fonts, const Changes &given, DBController &db)
{
    Result result;
    Changes changes = given;
    // A comment is text, never NULL in the table.
    if (changes.comment && changes.comment->isNull())
        changes.comment = QStringLiteral("");
    QList<Plan> plans;
    for (const auto &font : fonts) {
        // Null entries and fonts on a server are left out of the edit without an error.
        if (!font || font->isOnServer())
            continue;
        Plan plan{font, {}, {}, {}, false};
        if (changes.label && font->labelColorID() != *changes.label)
            plan.label = changes.label;
        if (changes.rating && font->rating() != *changes.rating)
            plan.rating = changes.rating;
        if (changes.comment) {
            const FontContainerPtr owner = font->container();
            // The container's comment is compared too, so a face that already matches is still
            // planned when its container differs.
            const bool same = font->comment() == *changes.comment && (!owner || owner->comment() == *changes.comment);
            if (!same) {
                plan.comment = changes.comment;
                // The container takes the comment when this is its one face; with several faces, a
                // comment on one must not stand for all.
                plan.containerComment = owner && owner->count() == 1;
            }
        }
        if (plan.label || plan.rating || plan.comment)
            plans.append(plan);
    }
    if (plans.isEmpty())
        return result;

    {
        DBController::Transaction transaction(db);
        // Declared after the transaction, so the prepared statements are destroyed before it.
        Writer writer(transaction);
        bool written = transaction.isActive();
        for (const Plan &plan : std::as_const(plans)) {
            if (!written)
                break;
            if (plan.label)
                written = writer.updateFont(*plan.font, "labelColorID", *plan.label);
            if (written && plan.comment)
                written = writer.updateFont(*plan.font, "comment", *plan.comment);
            if (written && plan.containerComment)
                written = writer.updateContainerComment(*plan.font->container(), *plan.comment);
            if (written && plan.rating)
                written = writer.updateFont(*plan.font, "rating", *plan.rating);
        }
        // One failed update, a transaction that never became active or a failed commit undoes the
        // whole batch. The writer's message is preferred, as it names the failing statement's
        // error.
        if (!written || !transaction.commit()) {
            transaction.rollback();
            result.ok = false;
            result.error = !writer.error().isEmpty() ? writer.error() : transaction.error().toString();
            return result;
        }
        result.statements = writer.statements();
    }

    // Written: now the faces in memory follow. The statements the setters make are dropped.
    QString alreadyWritten;
    for (const Plan &plan : std::as_const(plans)) {
        if (plan.label) {
            plan.font->setLabelColorID(*plan.label, &alreadyWritten);
            result.labelChanged = true;
        }
        if (plan.comment) {
            plan.font->setComment(*plan.comment, &alreadyWritten);
            result.commentChanged = true;
        }
        if (plan.rating) {
            plan.font->setRating(*plan.rating, &alreadyWritten);
            result.ratingChanged = true;
        }
    }

    SmartGroupController &smartSets = SmartGroupController::sharedController();
    // Refreshes just when a smart set uses a rule on a changed field: 600 goes with the label, 10
    // with the comment and 400 with the rating.
    const bool refresh = (result.labelChanged && smartSets.existsSmartGroupWithRule(600))
        || (result.commentChanged && smartSets.existsSmartGroupWithRule(10))
        || (result.ratingChanged && smartSets.existsSmartGroupWithRule(400));
    if (refresh)
        smartSets.refreshSmartGroups();
    // Posted after the refresh, so listeners meet the updated smart sets, and once per field
    // however many faces changed.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (result.labelChanged)
        center.postNotification(QStringLiteral("labelColorChanged"));
    if (result.ratingChanged)
        center.postNotification(QStringLiteral("fontRatingChanged"));
    if (result.commentChanged)
        center.postNotification(QStringLiteral("userCommentChanged"));
    return result;
}

} // namespace BatchEdit
