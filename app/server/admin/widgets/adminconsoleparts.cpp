/*
 * Builds the widgets the console's tabs are made of and keeps list selections alive across a
 * refill by record id. AccountFeaturesEditor turns one stored number per account feature into a
 * row of controls: load() fills the rows, update() adjusts what a row shows, and values() reads
 * them back into numbers. GroupTreeWidget reports a drop as a signal and leaves its own rows
 * alone. The people icons are painted on demand by an icon engine, so they can be drawn at
 * whatever size is asked for.
 */
#include "server/admin/widgets/adminconsoleparts.h"
#include "server/admin/widgets/adminconsolewindow.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace AdminConsoleParts {

QLineEdit *lineField(QWidget *parent, const char *name, const QString &accessibleName, bool secret)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPlainTextEdit *commentField(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 12);
    return edit;
}

QPushButton *button(QWidget *parent, const char *name, const QString &title)
{
    auto *push = new QPushButton(title, parent);
    push->setObjectName(QLatin1String(name));
    // A screen reader should not read out the mnemonic mark or the ellipsis: "E&xport…" gets the
    // accessible name "Export".
    push->setAccessibleName(QString(title).remove(QLatin1Char('&')).remove(QStringLiteral("…")));
    return push;
}

QLabel *infoLabel(QWidget *parent, const QString &accessibleName)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}

QListWidget *recordList(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumWidth(180);
    return list;
}

// Wraps a pane so that it scrolls only vertically. The scroll area takes ownership of the pane and
// is returned without a parent, so the caller has to put it into a layout or another widget.
QWidget *scrolled(QWidget *pane)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// A date of 0 or less is left out together with its words, so a record with createdBy 0 and only a
// modification date reads "Predefined, last modified …".
QString createdText(const VLMapObject &record)
{
    const qint64 created = record.int64ForKey("creationDate");
    const qint64 modified = record.int64ForKey("modificationDate");
    const auto when = [](qint64 seconds) { return descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(seconds)); };
    QString text = record.intForKey("createdBy") == 0
                       ? localizedString("Predefined")
                       : localizedString("Created by %1").arg(recordText(record, "createdByName"));
    if (created > 0)
        text += QLatin1Char(' ') + localizedString("on %1").arg(when(created));
    if (modified > 0)
        text += QStringLiteral(", ") + localizedString("last modified %1").arg(when(modified));
    return text;
}

// The label becomes a sibling of its buddy, so the buddy needs its parent before this call. An
// ampersand in the title makes a shortcut that focuses the buddy.
QLabel *buddyLabel(const QString &title, QWidget *buddy)
{
    auto *label = new QLabel(title, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

// Runs the command by clicking its button, so menu and button share one handler, and while the
// button is disabled the menu entry does nothing either. The list owns the action.
QAction *menuCommand(QWidget *list, const QString &title, QPushButton *button)
{
    auto *action = new QAction(title, list);
    QObject::connect(action, &QAction::triggered, button, &QPushButton::click);
    list->addAction(action);
    return action;
}

void menuSeparator(QWidget *list)
{
    auto *separator = new QAction(list);
    separator->setSeparator(true);
    list->addAction(separator);
}

// Ids that are no longer in the list are ignored, and without a match nothing stays selected. With
// the ids a and c in a list of a, b, c, both end up selected and c, the last match, becomes
// current.
void reselect(QListWidget *list, const QSet<QString> &ids)
{
    const QSignalBlocker blocker(list);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (ids.contains(list->item(i)->data(kIdRole).toString())) {
            list->item(i)->setSelected(true);
            // NoUpdate moves only the current item. A plain setCurrentItem() would select this row
            // alone and drop the matches found before it.
            list->setCurrentItem(list->item(i), QItemSelectionModel::NoUpdate);
        }
}

QSet<QString> selectedIds(QListWidget *list)
{
    QSet<QString> ids;
    for (QListWidgetItem *item : list->selectedItems())
        ids.insert(item->data(kIdRole).toString());
    return ids;
}

} // namespace AdminConsoleParts

using namespace AdminConsoleParts;

// --- Per-account settings ---

AccountFeaturesEditor::AccountFeaturesEditor(bool forGroups, QWidget *parent)
    : QObject(parent), m_forGroups(forGroups)
{
    // Each section has its own grid and its own count of lines used so far. The grids share one
    // column plan: 0 label, 1 choice, 2 number, 3 option, 4 description, with column 4 taking the
    // spare width.
    std::array<QGridLayout *, VLAccountFeatures::kSectionCount> grids{};
    std::array<int, VLAccountFeatures::kSectionCount> lines{};
    for (size_t s = 0; s < m_parts.size(); ++s) {
        m_parts[s] = new QWidget(parent);
        grids[s] = new QGridLayout(m_parts[s]);
        grids[s]->setContentsMargins(0, 0, 0, 0);
        grids[s]->setColumnStretch(4, 1);
    }
    for (int i = 0; i < kAccountFeatureCount; ++i) {
        const VLAccountFeatureFlag &flag = accountFeatureFlags()[size_t(i)];
        Row &row = m_rows[size_t(i)];
        const auto section = size_t(VLAccountFeatures::sectionForKind(flag.kind));
        QWidget *const part = m_parts[section];
        QGridLayout *const grid = grids[section];
        const int line = lines[section]++;
        const QString title = localizedString(flag.title);
        auto *label = new QLabel(title + QLatin1Char(':'), part);
        row.choice = new QComboBox(part);
        row.choice->setObjectName(QLatin1String(flag.key));
        row.choice->setAccessibleName(title);
        row.choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.choice->setMinimumContentsLength(12);
        // The code is kept as item data, and update(), load() and values() go by it, so the order
        // of the entries carries no meaning.
        for (const auto &[code, text] : VLAccountFeatures::choicesForKind(flag.kind))
            row.choice->addItem(code == 0 && forGroups ? localizedString("Server default") : text, code);
        label->setBuddy(row.choice);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.choice, line, 1);
        if (flag.kind == VLFeatureKind::OfflineUsage || flag.kind == VLFeatureKind::AutoLogout) {
            row.detail = new QSpinBox(part);
            row.detail->setRange(0, flag.kind == VLFeatureKind::AutoLogout ? 999 : 9999);
            row.detail->setSuffix(flag.kind == VLFeatureKind::AutoLogout ? localizedString(" hours")
                                                                          : localizedString(" days"));
            row.detail->setAccessibleName(flag.kind == VLFeatureKind::AutoLogout ? localizedString("Hours of inactivity")
                                                                                 : localizedString("Offline days"));
            grid->addWidget(row.detail, line, 2);
            // valueChanged also fires when code sets the number, which is why load() and values()
            // block the field's signals around setValue().
            connect(row.detail, &QSpinBox::valueChanged, this, [this] { emit edited(); });
        }
        if (flag.kind == VLFeatureKind::OfflineUsage) {
            row.option = new QComboBox(part);
            // The data 1 means that the number field counts; -1 is itself the detail that values()
            // passes on.
            row.option->addItem(localizedString("For a number of days"), 1);
            row.option->addItem(localizedString("With no time limit"), -1);
            row.option->setAccessibleName(localizedString("Offline time limit"));
            grid->addWidget(row.option, line, 3);
        } else if (flag.kind == VLFeatureKind::HideRestriction || flag.kind == VLFeatureKind::DisableRestriction) {
            row.option = new QComboBox(part);
            row.option->addItem(localizedString("While connected"), -1);
            row.option->addItem(localizedString("Also when disconnected"), -2);
            row.option->setAccessibleName(title + QLatin1Char(' ') + localizedString("restriction"));
            row.option->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            row.option->setMinimumContentsLength(10);
            grid->addWidget(row.option, line, 2, 1, 2);
        }
        if (row.option)
            connect(row.option, &QComboBox::activated, this, [this, i] {
                update(i);
                emit edited();
            });
        row.description = new QLabel(part);
        row.description->setAccessibleName(title + QLatin1Char(' ') + localizedString("in effect"));
        row.description->setForegroundRole(QPalette::PlaceholderText);
        row.description->setWordWrap(true);
        row.description->setMinimumWidth(140);
        grid->addWidget(row.description, line, 4);
        // activated fires for a choice made by the user, not for setCurrentIndex(), so filling the
        // box is no edit.
        connect(row.choice, &QComboBox::activated, this, [this, i] {
            update(i);
            emit edited();
        });
    }
}

void AccountFeaturesEditor::update(int index)
{
    const VLAccountFeatureFlag &flag = accountFeatureFlags()[size_t(index)];
    Row &row = m_rows[size_t(index)];
    const int choice = row.choice->currentData().toInt();
    const bool detail = VLAccountFeatures::choiceHasDetail(flag.kind, choice);
    if (row.option)
        row.option->setVisible(detail);
    if (row.detail) {
        row.detail->setVisible(detail);
        // Only offline usage has both controls: with no time limit the number stays visible but
        // greyed out.
        row.detail->setEnabled(!(row.option && row.option->currentData().toInt() == -1));
    }
    // Stays empty for an explicit choice, which also clears an older text. For choice 0 it tells
    // what applies instead: a group looks only at the defaults, an account at the inherited value
    // too.
    QString description;
    if (choice == 0)
        description = m_forGroups ? VLAccountFeatures::groupDefaultDescription(flag, m_defaults[size_t(index)])
                                  : VLAccountFeatures::effectiveDescription(flag, m_inherited[size_t(index)],
                                                                            m_defaults[size_t(index)]);
    row.description->setText(description);
}

void AccountFeaturesEditor::load(const std::array<qint64, kAccountFeatureCount> &values,
                                 const std::array<qint64, kAccountFeatureCount> &inherited,
                                 const std::array<qint64, kAccountFeatureCount> &defaults)
{
    // These must be set before the loop, because update() builds the descriptions from them.
    m_inherited = inherited;
    m_defaults = defaults;
    for (int i = 0; i < kAccountFeatureCount; ++i) {
        const VLAccountFeatureFlag &flag = accountFeatureFlags()[size_t(i)];
        Row &row = m_rows[size_t(i)];
        const QSignalBlocker b1(row.choice);
        const VLAccountFeatures::Choice choice = VLAccountFeatures::choiceForValue(flag.kind, values[size_t(i)]);
        // findData() returns -1 for a code the box does not offer; the first entry is selected
        // then.
        row.choice->setCurrentIndex(std::max(0, row.choice->findData(choice.choice)));
        if (row.detail) {
            const QSignalBlocker b2(row.detail);
            // A detail of 30 shows 30, and a choice other than 1 without a positive detail starts
            // at 1. Offline usage with choice 1 and detail -1 keeps the old number, which update()
            // then greys out.
            if (choice.detail > 0)
                row.detail->setValue(int(choice.detail));
            else if (choice.choice != 1)
                row.detail->setValue(1);
        }
        if (row.option) {
            const QSignalBlocker b3(row.option);
            // For offline usage, details of 0 and 30 both give 1, the entry for a number of days;
            // only -1 means no limit. For the restrictions everything but -1 gives -2.
            const int option = flag.kind == VLFeatureKind::OfflineUsage ? (choice.detail == -1 ? -1 : 1)
                                                                        : int(choice.detail == -1 ? -1 : -2);
            row.option->setCurrentIndex(std::max(0, row.option->findData(option)));
        }
        update(i);
    }
}

std::array<qint64, kAccountFeatureCount> AccountFeaturesEditor::values()
{
    std::array<qint64, kAccountFeatureCount> out{};
    for (int i = 0; i < kAccountFeatureCount; ++i) {
        const VLAccountFeatureFlag &flag = accountFeatureFlags()[size_t(i)];
        Row &row = m_rows[size_t(i)];
        VLAccountFeatures::Choice choice{row.choice->currentData().toInt(), 0};
        // With 30 in the field this gives the detail 30, or -1 if no time limit is selected. The
        // detail is filled in even for a choice that hides these controls.
        if (flag.kind == VLFeatureKind::OfflineUsage)
            choice.detail = row.option->currentData().toInt() == -1 ? -1 : row.detail->value();
        else if (flag.kind == VLFeatureKind::AutoLogout)
            choice.detail = row.detail->value();
        else if (row.option)
            choice.detail = row.option->currentData().toInt();
        out[size_t(i)] = VLAccountFeatures::valueForChoice(flag.kind, choice);
        // The field shows what is stored.
        if (row.detail && choice.detail > 0) {
            // Reading the values must not count as an edit, but setValue() could emit edited()
            // through valueChanged.
            const QSignalBlocker blocker(row.detail);
            row.detail->setValue(int(choice.detail));
        }
    }
    return out;
}

void AccountFeaturesEditor::setServerSupports(const std::function<bool(int build)> &supports)
{
    for (int i = 0; i < kAccountFeatureCount; ++i) {
        const int build = accountFeatureFlags()[size_t(i)].requiredBuild;
        const bool on = build == 0 || supports(build);
        Row &row = m_rows[size_t(i)];
        // Rows without a number field or an option have null pointers here, which are skipped.
        for (QWidget *control : {static_cast<QWidget *>(row.choice), static_cast<QWidget *>(row.detail),
                                 static_cast<QWidget *>(row.option)})
            if (control)
                control->setEnabled(on);
        if (!on)
            row.choice->setToolTip(localizedString("The option requires a newer server version"));
    }
}

// --- Group tree ---

GroupTreeWidget::GroupTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHeaderHidden(true);
}

// The base class is not called, so no item is moved here. IgnoreAction also matters to the drag's
// source: after a move action the view would remove the dragged rows itself.
void GroupTreeWidget::dropEvent(QDropEvent *event)
{
    // The tree shows what the server did: nothing moves here before the reply.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    dropSelectionAt(event->position().toPoint());
}

// The parent id stays empty for a drop on free space or at the edge of a top-level row, so
// receivers must expect an empty one.
void GroupTreeWidget::dropSelectionAt(const QPoint &at)
{
    const QList<QTreeWidgetItem *> dragged = selectedItems();
    QTreeWidgetItem *target = itemAt(at);
    QString parentId;
    if (target) {
        // The middle of a row drops into that group; its edges drop beside it.
        const QRect row = visualItemRect(target);
        // With a row 24 high whose top is at 100, edge is 6 and bottom() is 123, so y from 107 to
        // 116 drops into the group and the rest of the row beside it.
        const int edge = std::max(2, row.height() / 4);
        if (at.y() > row.top() + edge && at.y() < row.bottom() - edge)
            parentId = target->data(0, kIdRole).toString();
        else if (target->parent())
            parentId = target->parent()->data(0, kIdRole).toString();
    }
    if (!dragged.isEmpty())
        emit groupDropped(dragged.front()->data(0, kIdRole).toString(), parentId);
}

// --- Sections and images ---

DetailSection::DetailSection(const QString &name, const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_header = new QToolButton(this);
    m_header->setObjectName(name + QStringLiteral("_header"));
    m_header->setText(title);
    m_header->setAccessibleName(title);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_content = new QWidget(this);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
    // setChecked() does not emit clicked, so collapsedChanged is sent for clicks on the header,
    // while a direct call of setCollapsed() changes the section silently.
    connect(m_header, &QToolButton::clicked, this, [this](bool open) {
        setCollapsed(!open);
        emit collapsedChanged(m_collapsed);
    });
}

void DetailSection::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_header->setChecked(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    m_content->setVisible(!collapsed);
}

namespace {

// People drawn as vectors: one for a user, two for a group; a badge marks what came from the
// directory (an arrow) and what the server keeps watching there (an eye).
class PeopleIconEngine : public QIconEngine
{
public:
    PeopleIconEngine(int people, int badge) : m_people(people), m_badge(badge) {}
    QIconEngine *clone() const override { return new PeopleIconEngine(m_people, m_badge); }
    // Asked in device pixels (a pixel ratio of 2 asks for twice the size): drawn at that size.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // The coordinates below lie on a grid of 16 by 16 units. A square of 32 pixels gives a
        // unit of 2; otherwise the shorter side decides and the drawing starts at the top left.
        const qreal unit = std::min(rect.width(), rect.height()) / 16.0;
        painter->scale(unit, unit);
        const bool off = mode == QIcon::Disabled;
        // Draws a head and closed shoulders around one point. At (6, 9.5) with size 10 the head is
        // centred at y 4 with radius 3, and the body ends at y 14, from x 1.2 to 10.8.
        const auto person = [&](QPointF at, qreal size, QColor colour) {
            painter->setPen(QPen(colour.darker(140), 0.6));
            painter->setBrush(colour);
            painter->drawEllipse(QPointF(at.x(), at.y() - size * 0.55), size * 0.3, size * 0.3);
            QPainterPath body;
            body.moveTo(at.x() - size * 0.48, at.y() + size * 0.45);
            body.cubicTo(at.x() - size * 0.48, at.y() - size * 0.2, at.x() + size * 0.48, at.y() - size * 0.2,
                         at.x() + size * 0.48, at.y() + size * 0.45);
            body.closeSubpath();
            painter->drawPath(body);
        };
        const QColor back = off ? QColor(170, 170, 170) : QColor(104, 140, 196);
        const QColor front = off ? QColor(150, 150, 150) : QColor(58, 104, 176);
        if (m_people == 2) {
            // The person behind comes first, so that the front one covers part of it.
            person(QPointF(10.5, 8.5), 9, back);
            person(QPointF(6, 9.5), 10, front);
        } else {
            person(QPointF(8, 9), 12, front);
        }
        // Drawn last so that it lies over the people. The disc around (12, 12) reaches from 8.4 to
        // 15.6, inside the grid.
        if (m_badge) {
            const QColor colour = off ? QColor(140, 140, 140)
                                      : (m_badge == 1 ? QColor(46, 139, 87) : QColor(214, 120, 24));
            painter->setPen(QPen(Qt::white, 0.8));
            painter->setBrush(colour);
            painter->drawEllipse(QPointF(12, 12), 3.6, 3.6);
            painter->setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            if (m_badge == 1) { // imported: an arrow coming in
                painter->drawLine(QPointF(12, 9.9), QPointF(12, 13.8));
                painter->drawPolyline(QPolygonF({QPointF(10.4, 12.3), QPointF(12, 13.9), QPointF(13.6, 12.3)}));
            } else { // monitored: an eye
                QPainterPath eye;
                eye.moveTo(9.9, 12);
                eye.quadTo(12, 9.9, 14.1, 12);
                eye.quadTo(12, 14.1, 9.9, 12);
                painter->drawPath(eye);
                painter->setBrush(Qt::white);
                painter->drawEllipse(QPointF(12, 12), 0.6, 0.6);
            }
        }
        painter->restore();
    }

private:
    int m_people;
    int m_badge; // 0 none, 1 imported, 2 monitored
};

} // namespace

// "LDAP_DistGroup_Import" gives two people with the arrow. A name that matches nothing still gives
// an icon: one person without a badge. The QIcon takes ownership of the engine.
QIcon adminConsoleImage(const QString &name)
{
    const bool group = name.startsWith(QLatin1String("LDAP_DistGroup"));
    const int badge = name.endsWith(QLatin1String("_Monitor")) ? 2 : name.endsWith(QLatin1String("_Import")) ? 1 : 0;
    return QIcon(new PeopleIconEngine(group ? 2 : 1, badge));
}
