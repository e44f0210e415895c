#include "server/admin/widgets/adminconsolewindow.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlparser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kIdRole = Qt::UserRole + 1;

QLineEdit *lineField(QWidget *parent, const char *name, const QString &accessibleName, bool secret = false)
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

QWidget *scrolled(QWidget *pane)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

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

QLabel *buddyLabel(const QString &title, QWidget *buddy)
{
    auto *label = new QLabel(title, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

// The delete key of a list runs the tab's remove command.
class DeleteKeyFilter : public QObject
{
public:
    DeleteKeyFilter(QObject *parent, std::function<void()> remove) : QObject(parent), m_remove(std::move(remove)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                m_remove();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_remove;
};

// The list's context menu: the same commands as its buttons.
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

// While a request waits for its reply the window keeps painting, but takes no input: a second
// click would start a second operation on records the first is still changing.
class InputWhileBusyFilter : public QObject
{
public:
    InputWhileBusyFilter(QWidget *window, const int *busy) : QObject(window), m_window(window), m_busy(busy) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (*m_busy <= 0 || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Drop:
            return static_cast<QWidget *>(watched)->window() == m_window;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    const int *m_busy;
};

// Puts the previous selection back without the list noticing.
void reselect(QListWidget *list, const QSet<QString> &ids)
{
    const QSignalBlocker blocker(list);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (ids.contains(list->item(i)->data(kIdRole).toString())) {
            list->item(i)->setSelected(true);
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

} // namespace

// --- Per-account settings ---

AccountFeaturesEditor::AccountFeaturesEditor(bool forGroups, QWidget *parent)
    : QObject(parent), m_forGroups(forGroups)
{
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
            connect(row.detail, &QSpinBox::valueChanged, this, [this] { emit edited(); });
        }
        if (flag.kind == VLFeatureKind::OfflineUsage) {
            row.option = new QComboBox(part);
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
        row.detail->setEnabled(!(row.option && row.option->currentData().toInt() == -1));
    }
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
    m_inherited = inherited;
    m_defaults = defaults;
    for (int i = 0; i < kAccountFeatureCount; ++i) {
        const VLAccountFeatureFlag &flag = accountFeatureFlags()[size_t(i)];
        Row &row = m_rows[size_t(i)];
        const QSignalBlocker b1(row.choice);
        const VLAccountFeatures::Choice choice = VLAccountFeatures::choiceForValue(flag.kind, values[size_t(i)]);
        row.choice->setCurrentIndex(std::max(0, row.choice->findData(choice.choice)));
        if (row.detail) {
            const QSignalBlocker b2(row.detail);
            if (choice.detail > 0)
                row.detail->setValue(int(choice.detail));
            else if (choice.choice != 1)
                row.detail->setValue(1);
        }
        if (row.option) {
            const QSignalBlocker b3(row.option);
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
        if (flag.kind == VLFeatureKind::OfflineUsage)
            choice.detail = row.option->currentData().toInt() == -1 ? -1 : row.detail->value();
        else if (flag.kind == VLFeatureKind::AutoLogout)
            choice.detail = row.detail->value();
        else if (row.option)
            choice.detail = row.option->currentData().toInt();
        out[size_t(i)] = VLAccountFeatures::valueForChoice(flag.kind, choice);
        // The field shows what is stored.
        if (row.detail && choice.detail > 0) {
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

void GroupTreeWidget::dropEvent(QDropEvent *event)
{
    // The tree shows what the server did: nothing moves here before the reply.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    dropSelectionAt(event->position().toPoint());
}

void GroupTreeWidget::dropSelectionAt(const QPoint &at)
{
    const QList<QTreeWidgetItem *> dragged = selectedItems();
    QTreeWidgetItem *target = itemAt(at);
    QString parentId;
    if (target) {
        // The middle of a row drops into that group; its edges drop beside it.
        const QRect row = visualItemRect(target);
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
        const qreal unit = std::min(rect.width(), rect.height()) / 16.0;
        painter->scale(unit, unit);
        const bool off = mode == QIcon::Disabled;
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
            person(QPointF(10.5, 8.5), 9, back);
            person(QPointF(6, 9.5), 10, front);
        } else {
            person(QPointF(8, 9), 12, front);
        }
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

QIcon adminConsoleImage(const QString &name)
{
    const bool group = name.startsWith(QLatin1String("LDAP_DistGroup"));
    const int badge = name.endsWith(QLatin1String("_Monitor")) ? 2 : name.endsWith(QLatin1String("_Import")) ? 1 : 0;
    return QIcon(new PeopleIconEngine(group ? 2 : 1, badge));
}

// --- The window ---

AdminConsoleWindow::AdminConsoleWindow(VLServerSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    m_transport = std::make_unique<VLSessionAdminTransport>(session);
    setWindowTitle(localizedString("Administration – %1").arg(session->title()));
    build(session->rights().canSeeStatistics);
}

AdminConsoleWindow::AdminConsoleWindow(std::unique_ptr<VLAdminTransport> transport, bool canSeeStatistics,
                                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_transport(std::move(transport))
{
    setWindowTitle(localizedString("Administration"));
    build(canSeeStatistics);
}

AdminConsoleWindow::~AdminConsoleWindow() = default;

void AdminConsoleWindow::build(bool canSeeStatistics)
{
    setObjectName(QStringLiteral("AdminConsole"));
    setAccessibleName(localizedString("Server administration"));
    m_controller = std::make_unique<VLServerAccountController>(*m_transport);
    m_statistics = std::make_unique<VLServerStatisticsController>(*m_transport);

    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("adminTabs"));
    m_tabs->setAccessibleName(localizedString("Administration sections"));
    m_tabs->addTab(buildUsersTab(), localizedString("&Users"));
    m_tabs->addTab(buildGroupsTab(), localizedString("&Groups"));
    m_tabs->addTab(buildLevelsTab(), localizedString("Security &Levels"));
    m_tabs->addTab(buildDirectoryTab(), localizedString("&Directory"));
    m_tabs->addTab(buildStatisticsTab(), localizedString("S&tatistics"));
    m_tabs->setTabEnabled(StatisticsTab, canSeeStatistics);
    layout->addWidget(m_tabs, 1);

    auto *bottom = new QHBoxLayout;
    m_bottomInfo = infoLabel(this, localizedString("List summary"));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setAccessibleName(localizedString("Working"));
    m_progress->hide();
    m_revert = button(this, "revertButton", localizedString("&Revert"));
    m_save = button(this, "saveButton", localizedString("&Save"));
    m_save->setDefault(true);
    bottom->addWidget(m_bottomInfo, 1);
    bottom->addWidget(m_progress);
    bottom->addWidget(m_revert);
    bottom->addWidget(m_save);
    layout->addLayout(bottom);
    setValuesChanged(false);

    connect(m_save, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(m_revert, &QPushButton::clicked, this, [this] { revertChanges(); });
    connect(m_controller.get(), &VLServerAccountController::busyChanged, this, [this](bool busy) {
        m_busy += busy ? 1 : -1;
        m_progress->setVisible(m_busy > 0);
    });
    qApp->installEventFilter(new InputWhileBusyFilter(this, &m_busy));
    connect(m_tabs, &QTabWidget::currentChanged, this, &AdminConsoleWindow::tabChanged);
    const auto supports = [this](int build) {
        return m_transport->versionIsAtLeast(build >= 9295 ? 9 : 8, quint64(build));
    };
    m_userFeatures->setServerSupports(supports);
    m_groupFeatures->setServerSupports(supports);
    resize(1080, 720);
}

// --- Shared machinery ---

QFormLayout *AdminConsoleWindow::addSection(QVBoxLayout *pane, const char *name, const QString &title)
{
    auto *section = new DetailSection(QLatin1String(name), title, pane->parentWidget());
    pane->addWidget(section);
    m_sections.insert(section->objectName(), section);
    connect(section, &DetailSection::collapsedChanged, this, [this, section](bool collapsed) {
        m_controller->setSectionCollapsed(section->objectName(), collapsed);
    });
    auto *form = new QFormLayout(section->content());
    form->setContentsMargins(18, 0, 0, 6);
    return form;
}

void AdminConsoleWindow::addFeatureSections(QVBoxLayout *pane, const char *tab, AccountFeaturesEditor &editor)
{
    using Section = VLAccountFeatures::Section;
    const struct
    {
        Section section;
        const char *name;
        const char *title;
    } sections[] = {{Section::Offline, "_sub_offline", "Offline use"},
                    {Section::HiddenFeatures, "_sub_hideFeatures", "Hidden features"},
                    {Section::ConfigurableFeatures, "_sub_configureFeatures", "Features"}};
    for (const auto &entry : sections) {
        const QByteArray name = QByteArray(tab) + entry.name;
        addSection(pane, name.constData(), localizedString(entry.title))->addRow(editor.part(entry.section));
    }
}

void AdminConsoleWindow::restoreSections()
{
    for (DetailSection *section : std::as_const(m_sections))
        section->setCollapsed(m_controller->isSectionCollapsed(section->objectName()));
    // The divider where it was left, once the window has its size (a splitter shares out a
    // new size by the panes' proportions).
    if (const int width = VLServerAccountController::listPaneWidth(); width > 0)
        for (QSplitter *split : m_splitters) {
            const QList<int> sizes = split->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            if (total > 0)
                split->setSizes({width, std::max(0, total - width)});
        }
}

// One divider for the three lists, as if they shared one split view: wherever it is moved,
// the others follow, and the next console opens with it there.
void AdminConsoleWindow::setupSplitter(QSplitter *split, QWidget *listPane, QWidget *details)
{
    listPane->setMinimumWidth(VLServerAccountController::kMinimumListWidth);
    details->setMinimumWidth(VLServerAccountController::kMinimumDetailWidth);
    split->addWidget(listPane);
    split->addWidget(details);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    const int width = VLServerAccountController::listPaneWidth();
    split->setSizes({width > 0 ? width : 260, 700});
    m_splitters.push_back(split);
    connect(split, &QSplitter::splitterMoved, this, [this, split] {
        const int width = split->sizes().value(0);
        VLServerAccountController::setListPaneWidth(width);
        for (QSplitter *other : m_splitters)
            if (other != split) {
                const int total = other->sizes().value(0) + other->sizes().value(1);
                other->setSizes({width, std::max(0, total - width)});
            }
    });
}

QSplitter *AdminConsoleWindow::splitter(Tab tab) const
{
    return tab >= 0 && size_t(tab) < m_splitters.size() ? m_splitters[size_t(tab)] : nullptr;
}

void AdminConsoleWindow::renderFarmChanged()
{
    // A render farm logs in with its name and password only; the box is not part of the record.
    const bool renderFarm = m_userRenderFarm->isChecked();
    for (const QString &name : VLServerAccountController::sectionsHiddenForRenderFarm())
        if (DetailSection *hidden = m_sections.value(name))
            hidden->setVisible(!renderFarm);
    m_userDetailsForm->setRowVisible(m_userRealName, !renderFarm);
    m_userDetailsForm->setRowVisible(m_userLevel, !renderFarm);
}

void AdminConsoleWindow::reloadData()
{
    restoreSections();
    // The rights decide which sections open; they come with the levels and the users, which
    // the Users tab then shows as loaded here.
    m_controller->reloadUsers();
    m_usersJustLoaded = true;
    enableTabsByRights();
    int tab = m_tabs->currentIndex();
    if (!m_tabs->isTabEnabled(tab))
        for (int i = 0; i < m_tabs->count(); ++i)
            if (m_tabs->isTabEnabled(i)) {
                tab = i;
                break;
            }
    m_shownTab = -1;
    if (tab != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(tab);
    else
        tabChanged(tab);
}

void AdminConsoleWindow::enableTabsByRights()
{
    const VLUserRow self = m_controller->rowForUserId(m_transport->currentUserId());
    const auto level = self ? self->securityLevel() : nullptr;
    const auto right = [&level](const char *key) { return level && level->boolForKey(key); };
    m_tabs->setTabEnabled(UsersTab, right("manageUsersRight"));
    m_tabs->setTabEnabled(GroupsTab, right("manageGroupsRight"));
    m_tabs->setTabEnabled(LevelsTab, right("manageSecurityLevelsRight"));
    m_tabs->setTabEnabled(DirectoryTab, right("manageUsersRight"));
}

void AdminConsoleWindow::setValuesChanged(bool changed)
{
    m_valuesChanged = changed;
    m_save->setEnabled(changed);
    m_revert->setEnabled(changed);
    if (!changed)
        m_controller->setMembershipChanged(false);
}

bool AdminConsoleWindow::askForSavingBeforeChangingSelection()
{
    if (!m_valuesChanged)
        return true;
    const int answer = Prompt::current().alert(
        localizedString("Save Changes?"),
        localizedString("Do you want to save the changes you made?\nYour changes will be lost if you don't save them."),
        {localizedString("Save"), localizedString("Don't Save"), localizedString("Cancel")}, Prompt::Style::Warning);
    if (answer == 0)
        return saveChanges(); // a refused save keeps the record and its edits
    if (answer == 1) {
        setValuesChanged(false);
        return true;
    }
    return false;
}

bool AdminConsoleWindow::saveChanges()
{
    switch (m_shownTab) {
    case UsersTab: return saveUser();
    case GroupsTab: return saveGroup();
    case LevelsTab: return saveLevel();
    default: return true;
    }
}

void AdminConsoleWindow::revertChanges()
{
    setValuesChanged(false);
    switch (m_shownTab) {
    case UsersTab: showUser(m_currentUser); break;
    case GroupsTab:
        m_controller->showGroup(selectedGroup());
        groupSelectionChanged();
        break;
    case LevelsTab: levelSelectionChanged(); break;
    default: break;
    }
}

void AdminConsoleWindow::tabChanged(int index)
{
    if (index != m_shownTab && m_shownTab >= 0 && !askForSavingBeforeChangingSelection()) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_shownTab);
        return;
    }
    m_shownTab = index;
    setValuesChanged(false);
    const bool editing = index == UsersTab || index == GroupsTab || index == LevelsTab;
    m_save->setVisible(editing);
    m_revert->setVisible(editing);
    m_bottomInfo->clear();
    const bool loaded = m_usersJustLoaded;
    m_usersJustLoaded = false;
    switch (index) {
    case UsersTab:
        m_controller->refreshUseLdapAuthentication();
        if (!loaded)
            m_controller->reloadUsers();
        showUsers();
        break;
    case GroupsTab:
        m_controller->refreshUseLdapAuthentication();
        if (!loaded)
            m_controller->reloadUsers();
        m_controller->reloadGroups();
        showGroups();
        break;
    case LevelsTab:
        m_controller->refreshUseLdapAuthentication();
        if (!loaded)
            m_controller->reloadSecurityLevels();
        showLevels();
        break;
    case DirectoryTab: showDirectory(); break;
    case StatisticsTab: reloadStatistics(); break;
    default: break;
    }
    automaticReloadChanged();
}

// --- Users ---

QWidget *AdminConsoleWindow::buildUsersTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_userSearch = lineField(listPane, "userFilter", localizedString("Search users"));
    m_userSearch->setPlaceholderText(localizedString("Search"));
    m_userSearch->setClearButtonEnabled(true);
    m_usersList = recordList(listPane, "usersTableView", localizedString("Users"));
    auto *buttons = new QHBoxLayout;
    m_addUser = button(listPane, "addUserButton", localizedString("&Add User"));
    m_removeUser = button(listPane, "userRemoveButton", localizedString("Remove"));
    m_duplicateUser = button(listPane, "userDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addUser);
    buttons->addWidget(m_removeUser);
    buttons->addWidget(m_duplicateUser);
    listLayout->addWidget(m_userSearch);
    listLayout->addWidget(m_usersList, 1);
    listLayout->addLayout(buttons);

    m_userPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_userPane);
    m_userName = lineField(m_userPane, "userDetailsUserNameField", localizedString("User name"));
    m_userRealName = lineField(m_userPane, "userDetailsRealNameField", localizedString("Full name"));
    m_userPassword = lineField(m_userPane, "userDetailsPasswordField", localizedString("New password"), true);
    m_userPassword->setPlaceholderText(localizedString("Unchanged"));
    m_userVerify = lineField(m_userPane, "userDetailsVerifiedPasswordField", localizedString("Verify password"), true);
    m_userEmail = lineField(m_userPane, "userDetailsEMailField", localizedString("E-mail"));
    m_userPhone = lineField(m_userPane, "userDetailsPhoneField", localizedString("Phone"));
    m_userComment = commentField(m_userPane, "userDetailsCommentField", localizedString("Comment"));
    m_userLevel = new QComboBox(m_userPane);
    m_userLevel->setObjectName(QStringLiteral("userDetailsSecurityLevel"));
    m_userLevel->setAccessibleName(localizedString("Security level"));
    m_userGroups = infoLabel(m_userPane, localizedString("Group membership"));
    m_userCreated = infoLabel(m_userPane, localizedString("Account history"));
    m_userFeatures = new AccountFeaturesEditor(false, m_userPane);
    m_userRenderFarm = new QCheckBox(localizedString("Render &farm account"), m_userPane);
    m_userRenderFarm->setObjectName(QStringLiteral("userDetailsRenderfarmCheckbox"));
    m_userRenderFarm->setAccessibleName(localizedString("Render farm account"));
    m_userDetailsForm = addSection(paneLayout, "users_sub_details", localizedString("Account"));
    m_userDetailsForm->addRow(localizedString("User &name:"), m_userName);
    m_userDetailsForm->addRow(localizedString("&Full name:"), m_userRealName);
    m_userDetailsForm->addRow(localizedString("&Password:"), m_userPassword);
    m_userDetailsForm->addRow(localizedString("&Verify:"), m_userVerify);
    m_userDetailsForm->addRow(localizedString("Security &level:"), m_userLevel);
    m_userDetailsForm->addRow(QString(), m_userRenderFarm);
    QFormLayout *contact = addSection(paneLayout, "users_sub_contact", localizedString("Contact"));
    contact->addRow(localizedString("&E-mail:"), m_userEmail);
    contact->addRow(localizedString("P&hone:"), m_userPhone);
    addFeatureSections(paneLayout, "users", *m_userFeatures);
    QFormLayout *infos = addSection(paneLayout, "users_sub_infos", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_userComment);
    infos->addRow(localizedString("Groups:"), m_userGroups);
    infos->addRow(QString(), m_userCreated);
    paneLayout->addStretch(1);
    setupSplitter(split, listPane, scrolled(m_userPane));
    (new QVBoxLayout(tab))->addWidget(split);
    connect(m_userRenderFarm, &QCheckBox::toggled, this, &AdminConsoleWindow::renderFarmChanged);

    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    for (QLineEdit *edit : {m_userName, m_userRealName, m_userPassword, m_userVerify, m_userEmail, m_userPhone})
        connect(edit, &QLineEdit::textEdited, this, changed);
    connect(m_userComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_userLevel, &QComboBox::activated, this, changed);
    connect(m_userFeatures, &AccountFeaturesEditor::edited, this, changed);
    connect(m_usersList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::userSelectionChanged);
    connect(m_userSearch, &QLineEdit::textChanged, this, [this] {
        if (askForSavingBeforeChangingSelection())
            showUsers(m_currentUser ? m_currentUser->userId() : QString());
    });
    connect(m_addUser, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto user = m_controller->addUser()) {
            showUsers(QString::fromStdString(user->stringForKey("userId")));
            m_userName->setFocus();
            m_userName->selectAll();
        }
    });
    connect(m_duplicateUser, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto user = m_controller->duplicateUser(m_currentUser)) {
            showUsers(QString::fromStdString(user->stringForKey("userId")));
            m_userName->setFocus();
        }
    });
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<VLUserRow> rows;
        for (QListWidgetItem *item : m_usersList->selectedItems())
            rows.push_back(m_controller->rowForUserId(item->data(kIdRole).toString()));
        if (m_controller->removeUsers(rows) > 0)
            showUsers();
    };
    connect(m_removeUser, &QPushButton::clicked, this, remove);
    m_usersList->installEventFilter(new DeleteKeyFilter(m_usersList, remove));
    m_usersList->setContextMenuPolicy(Qt::ActionsContextMenu);
    menuCommand(m_usersList, localizedString("Add User"), m_addUser);
    menuSeparator(m_usersList);
    QAction *removeCommand = menuCommand(m_usersList, localizedString("Remove Users"), m_removeUser);
    menuSeparator(m_usersList);
    QAction *duplicateCommand = menuCommand(m_usersList, localizedString("Duplicate User"), m_duplicateUser);
    connect(m_usersList, &QListWidget::itemSelectionChanged, this, [this, removeCommand, duplicateCommand] {
        removeCommand->setText(m_usersList->selectedItems().size() == 1 ? localizedString("Remove User")
                                                                        : localizedString("Remove Users"));
        removeCommand->setEnabled(m_removeUser->isEnabled());
        duplicateCommand->setEnabled(m_duplicateUser->isEnabled());
    });
    return tab;
}

void AdminConsoleWindow::fillLevelMenu()
{
    const QSignalBlocker blocker(m_userLevel);
    m_userLevel->clear();
    for (const auto &level : m_controller->securityLevels())
        m_userLevel->addItem(recordText(*level, "title"), QString::fromStdString(level->stringForKey("securityLevelId")));
}

void AdminConsoleWindow::showUsers(const QString &selectUserId)
{
    const QSet<QString> before = selectUserId.isEmpty() ? selectedIds(m_usersList) : QSet<QString>{selectUserId};
    fillLevelMenu();
    m_filteredUsers = m_controller->filterUsers(m_userSearch->text(), false);
    {
        const QSignalBlocker blocker(m_usersList);
        m_usersList->clear();
        for (const VLUserRow &row : m_filteredUsers) {
            const QString name = recordText(*row->user(), "shortName");
            const QString real = recordText(*row->user(), "realName");
            auto *item = new QListWidgetItem(real.isEmpty() ? name : name + QStringLiteral(" — ") + real);
            item->setData(kIdRole, row->userId());
            item->setIcon(adminConsoleImage(VLServerAccountController::imageNameForUser(*row)));
            item->setToolTip(recordText(*row->user(), "securityLevelTitle"));
            m_usersList->addItem(item);
        }
    }
    reselect(m_usersList, before);
    if (m_usersList->selectedItems().isEmpty() && m_usersList->count() > 0 && selectUserId.isEmpty()) {
        const QSignalBlocker blocker(m_usersList);
        m_usersList->setCurrentRow(0);
    }
    userSelectionChanged();
}

void AdminConsoleWindow::userSelectionChanged()
{
    const QSet<QString> wanted = selectedIds(m_usersList);
    if (m_currentUser && m_valuesChanged && wanted != QSet<QString>{m_currentUser->userId()}) {
        const QString shown = m_currentUser->userId();
        const QSignalBlocker blocker(m_usersList);
        if (!askForSavingBeforeChangingSelection()) {
            reselect(m_usersList, {shown});
            return;
        }
        // A save reloads the list: the rows the user went to are selected in the new one.
        reselect(m_usersList, wanted);
    }
    const QList<QListWidgetItem *> selected = m_usersList->selectedItems();
    bool removable = false;
    for (QListWidgetItem *item : selected)
        if (const VLUserRow row = m_controller->rowForUserId(item->data(kIdRole).toString()))
            removable |= !row->isAdmin() && row->userId() != m_transport->currentUserId();
    m_removeUser->setEnabled(removable);
    m_duplicateUser->setEnabled(selected.size() == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("User"), localizedString("Users"),
                                                                unsigned(m_controller->allUsers().size()),
                                                                unsigned(selected.size())));
    m_userPane->setVisible(selected.size() == 1);
    if (selected.size() != 1)
        return;
    const VLUserRow row = m_controller->rowForUserId(selected.front()->data(kIdRole).toString());
    m_controller->refreshInheritedValues(row);
    showUser(row);
}

void AdminConsoleWindow::showUser(const VLUserRow &row)
{
    m_currentUser = row;
    if (!row)
        return;
    m_showing = true;
    const VLServerAccountController::UserForm form = VLServerAccountController::formForUser(*row->user());
    const auto can = m_controller->editability(row);
    m_userName->setText(form.shortName);
    m_userRealName->setText(form.realName);
    m_userPassword->clear();
    m_userVerify->clear();
    m_userEmail->setText(form.email);
    m_userPhone->setText(form.phone);
    m_userComment->setPlainText(form.comment);
    m_userLevel->setCurrentIndex(std::max(0, m_userLevel->findData(form.securityLevelId)));
    m_userName->setEnabled(can.shortName);
    for (QWidget *field : {static_cast<QWidget *>(m_userRealName), static_cast<QWidget *>(m_userEmail),
                           static_cast<QWidget *>(m_userPhone)})
        field->setEnabled(can.contact);
    m_userPassword->setEnabled(can.password);
    m_userVerify->setEnabled(can.password);
    m_userLevel->setEnabled(can.securityLevel);
    QStringList groups;
    for (const auto &group : row->user()->groups())
        if (group)
            groups.append(recordText(*group, "title"));
    std::sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    m_userGroups->setText(groups.isEmpty() ? localizedString("None") : groups.join(QStringLiteral(", ")));
    m_userGroups->setToolTip(groups.join(QLatin1Char('\n')));
    m_userCreated->setText(createdText(*row->user()));
    std::array<qint64, kAccountFeatureCount> inherited{};
    for (int i = 0; i < kAccountFeatureCount; ++i)
        inherited[size_t(i)] = row->user()->intForKey(accountFeatureFlags()[size_t(i)].inheritedKey);
    m_userFeatures->load(form.features, inherited, m_controller->serverDefaults());
    m_showing = false;
    setValuesChanged(false);
}

bool AdminConsoleWindow::saveUser()
{
    VLServerAccountController::UserForm form;
    form.shortName = m_userName->text();
    form.realName = m_userRealName->text();
    form.email = m_userEmail->text();
    form.phone = m_userPhone->text();
    form.comment = m_userComment->toPlainText();
    form.securityLevelId = m_userLevel->currentData().toString();
    form.password = m_userPassword->text();
    form.verify = m_userVerify->text();
    form.features = m_userFeatures->values();
    const auto result = m_controller->saveUser(m_currentUser, form);
    if (result == VLServerAccountController::SaveResult::PasswordMismatch) {
        m_userPassword->setFocus();
        return false;
    }
    if (result != VLServerAccountController::SaveResult::Saved)
        return false;
    const QString id = m_currentUser->userId();
    setValuesChanged(false);
    showUsers(id);
    return true;
}

// --- Groups ---

QWidget *AdminConsoleWindow::buildGroupsTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_groupsTree = new GroupTreeWidget(listPane);
    m_groupsTree->setObjectName(QStringLiteral("groupsOutlineView"));
    m_groupsTree->setAccessibleName(localizedString("Groups"));
    auto *buttons = new QGridLayout;
    m_addGroup = button(listPane, "addGroupButton", localizedString("Add Group"));
    m_removeGroup = button(listPane, "groupRemoveButton", localizedString("Remove"));
    m_removeGroupAndUsers = button(listPane, "removeGroupAndUsersButton", localizedString("Remove with Users…"));
    m_duplicateGroup = button(listPane, "groupDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addGroup, 0, 0);
    buttons->addWidget(m_duplicateGroup, 0, 1);
    buttons->addWidget(m_removeGroup, 1, 0);
    buttons->addWidget(m_removeGroupAndUsers, 1, 1);
    listLayout->addWidget(m_groupsTree, 1);
    listLayout->addLayout(buttons);

    m_groupPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_groupPane);
    m_groupName = lineField(m_groupPane, "groupDetailsNameField", localizedString("Group name"));
    m_groupDescription = lineField(m_groupPane, "groupDetailsDescriptionField", localizedString("Description"));
    m_groupComment = commentField(m_groupPane, "groupDetailsCommentField", localizedString("Comment"));
    m_groupOrigin = infoLabel(m_groupPane, localizedString("Group origin"));
    m_groupFeatures = new AccountFeaturesEditor(true, m_groupPane);
    QFormLayout *form = addSection(paneLayout, "groups_sub_details", localizedString("Group"));
    form->addRow(localizedString("&Name:"), m_groupName);
    form->addRow(localizedString("&Description:"), m_groupDescription);
    addFeatureSections(paneLayout, "groups", *m_groupFeatures);
    QFormLayout *infos = addSection(paneLayout, "groups_sub_infos", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_groupComment);
    infos->addRow(QString(), m_groupOrigin);
    QFormLayout *membersSection = addSection(paneLayout, "groups_sub_users", localizedString("Members"));
    auto *members = new QWidget(m_groupPane);
    auto *membersLayout = new QVBoxLayout(members);
    auto *memberTools = new QHBoxLayout;
    m_memberSearch = lineField(members, "usersForGroupFilter", localizedString("Search members"));
    m_memberSearch->setPlaceholderText(localizedString("Search"));
    m_onlyMembers = new QCheckBox(localizedString("Only &members"), members);
    m_onlyMembers->setAccessibleName(localizedString("Show only members"));
    m_selectAllMembers = button(members, "groupSelectAllButton", localizedString("Tick All"));
    m_invertMembers = button(members, "groupInvertSelectionButton", localizedString("Invert"));
    memberTools->addWidget(m_memberSearch, 1);
    memberTools->addWidget(m_onlyMembers);
    memberTools->addWidget(m_selectAllMembers);
    memberTools->addWidget(m_invertMembers);
    m_membersTable = new QTableWidget(0, 3, members);
    m_membersTable->setObjectName(QStringLiteral("groupUserAssignmentTableView"));
    m_membersTable->setAccessibleName(localizedString("Group members"));
    m_membersTable->setHorizontalHeaderLabels(
        {localizedString("Member"), localizedString("User Name"), localizedString("Full Name")});
    m_membersTable->verticalHeader()->hide();
    m_membersTable->horizontalHeader()->setStretchLastSection(true);
    m_membersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_membersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_membersTable->setMinimumHeight(180);
    membersLayout->addLayout(memberTools);
    membersLayout->addWidget(m_membersTable);
    membersLayout->setContentsMargins(0, 0, 0, 0);
    membersSection->addRow(members);
    paneLayout->addStretch(1);
    setupSplitter(split, listPane, scrolled(m_groupPane));
    (new QVBoxLayout(tab))->addWidget(split);

    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    for (QLineEdit *edit : {m_groupName, m_groupDescription})
        connect(edit, &QLineEdit::textEdited, this, changed);
    connect(m_groupComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_groupFeatures, &AccountFeaturesEditor::edited, this, changed);
    connect(m_groupsTree, &QTreeWidget::itemSelectionChanged, this, &AdminConsoleWindow::groupSelectionChanged);
    connect(m_memberSearch, &QLineEdit::textChanged, this, &AdminConsoleWindow::showMembers);
    connect(m_onlyMembers, &QCheckBox::toggled, this, &AdminConsoleWindow::showMembers);
    connect(m_membersTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_showing || item->column() != 0 || item->row() >= int(m_memberRows.size()))
            return;
        const VLUserRow row = m_memberRows[size_t(item->row())];
        const bool ticked = item->checkState() == Qt::Checked;
        if (ticked != row->user()->boolForKey("containsUser")) {
            m_controller->editMembership({row}, VLServerAccountController::MemberEdit::Toggle);
            setValuesChanged(true);
        }
    });
    const auto editAll = [this](VLServerAccountController::MemberEdit edit) {
        m_controller->editMembership(m_memberRows, edit);
        setValuesChanged(true);
        showMembers();
    };
    connect(m_selectAllMembers, &QPushButton::clicked, this,
            [editAll] { editAll(VLServerAccountController::MemberEdit::Select); });
    connect(m_invertMembers, &QPushButton::clicked, this,
            [editAll] { editAll(VLServerAccountController::MemberEdit::Invert); });
    connect(m_addGroup, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        const auto nodes = m_groupsTree->selectedItems();
        VLGroupWrapper *parent = nodes.size() == 1 ? selectedGroup() : nullptr;
        if (const auto group = m_controller->addGroup(parent)) {
            showGroups(QString::fromStdString(group->stringForKey("groupId")));
            m_groupName->setFocus();
            m_groupName->selectAll();
        }
    });
    connect(m_duplicateGroup, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto group = m_controller->duplicateGroup(selectedGroup()))
            showGroups(QString::fromStdString(group->stringForKey("groupId")));
    });
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<VLGroupWrapper *> nodes;
        for (QTreeWidgetItem *item : m_groupsTree->selectedItems())
            nodes.push_back(m_controller->nodeForGroupId(item->data(0, kIdRole).toString()));
        if (m_controller->removeGroups(nodes) > 0)
            showGroups();
    };
    connect(m_removeGroup, &QPushButton::clicked, this, remove);
    m_groupsTree->installEventFilter(new DeleteKeyFilter(m_groupsTree, remove));
    m_groupsTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    menuCommand(m_groupsTree, localizedString("Add Group"), m_addGroup);
    menuSeparator(m_groupsTree);
    QAction *removeCommand = menuCommand(m_groupsTree, localizedString("Remove Groups"), m_removeGroup);
    QAction *removeWithUsersCommand
        = menuCommand(m_groupsTree, localizedString("Remove Group and Users"), m_removeGroupAndUsers);
    menuSeparator(m_groupsTree);
    QAction *duplicateCommand = menuCommand(m_groupsTree, localizedString("Duplicate Group"), m_duplicateGroup);
    connect(m_groupsTree, &QTreeWidget::itemSelectionChanged, this,
            [this, removeCommand, removeWithUsersCommand, duplicateCommand] {
                const int count = int(m_groupsTree->selectedItems().size());
                removeCommand->setText(count == 1 ? localizedString("Remove Group") : localizedString("Remove Groups"));
                removeCommand->setEnabled(count > 0);
                removeWithUsersCommand->setEnabled(count == 1);
                duplicateCommand->setEnabled(count == 1);
            });
    connect(m_removeGroupAndUsers, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        m_controller->removeGroupAndUsers(selectedGroup());
        showGroups();
    });
    connect(m_groupsTree, &GroupTreeWidget::groupDropped, this, [this](const QString &id, const QString &parentId) {
        if (!askForSavingBeforeChangingSelection())
            return;
        m_controller->moveGroup(m_controller->nodeForGroupId(id), m_controller->nodeForGroupId(parentId));
        showGroups(id);
    });
    return tab;
}

VLGroupWrapper *AdminConsoleWindow::selectedGroup() const
{
    const QList<QTreeWidgetItem *> selected = m_groupsTree->selectedItems();
    return selected.size() == 1 ? m_controller->nodeForGroupId(selected.front()->data(0, kIdRole).toString()) : nullptr;
}

void AdminConsoleWindow::showGroups(const QString &selectGroupId)
{
    QString keep = selectGroupId;
    if (keep.isEmpty())
        if (const auto selected = m_groupsTree->selectedItems(); selected.size() == 1)
            keep = selected.front()->data(0, kIdRole).toString();
    const QSignalBlocker blocker(m_groupsTree);
    m_groupsTree->clear();
    QTreeWidgetItem *select = nullptr;
    std::function<void(const std::vector<VLGroupNodePtr> &, QTreeWidgetItem *)> add;
    add = [&](const std::vector<VLGroupNodePtr> &nodes, QTreeWidgetItem *parent) {
        for (const VLGroupNodePtr &node : nodes) {
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_groupsTree);
            item->setText(0, recordText(*node->group(), "title"));
            item->setData(0, kIdRole, node->groupId());
            item->setIcon(0, adminConsoleImage(m_controller->imageNameForGroup(*node)));
            if (node->isDirectoryGroup())
                item->setToolTip(0, localizedString("Imported from the directory"));
            if (node->groupId() == keep)
                select = item;
            add(node->children(), item);
        }
    };
    add(m_controller->groups(), nullptr);
    m_groupsTree->expandAll();
    if (!select && m_groupsTree->topLevelItemCount() > 0)
        select = m_groupsTree->topLevelItem(0);
    if (select) {
        select->setSelected(true);
        m_groupsTree->setCurrentItem(select, 0, QItemSelectionModel::NoUpdate);
    }
    QMetaObject::invokeMethod(this, &AdminConsoleWindow::groupSelectionChanged, Qt::DirectConnection);
}

void AdminConsoleWindow::groupSelectionChanged()
{
    if (m_valuesChanged && m_controller->shownGroup() && selectedGroup() != m_controller->shownGroup()) {
        const QString shown = m_controller->shownGroup()->groupId();
        QSet<QString> wanted;
        for (QTreeWidgetItem *item : m_groupsTree->selectedItems())
            wanted.insert(item->data(0, kIdRole).toString());
        const QSignalBlocker blocker(m_groupsTree);
        const bool goOn = askForSavingBeforeChangingSelection();
        // Back to the shown group, or (after a save reloaded the tree) on to the chosen one.
        m_groupsTree->clearSelection();
        for (QTreeWidgetItemIterator it(m_groupsTree); *it; ++it)
            if (goOn ? wanted.contains((*it)->data(0, kIdRole).toString())
                     : (*it)->data(0, kIdRole).toString() == shown)
                (*it)->setSelected(true);
        if (!goOn)
            return;
    }
    const int count = int(m_groupsTree->selectedItems().size());
    m_removeGroup->setEnabled(count > 0);
    m_removeGroupAndUsers->setEnabled(count == 1);
    m_duplicateGroup->setEnabled(count == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("Group"), localizedString("Groups"),
                                                                unsigned(m_controller->groups().size()),
                                                                unsigned(count)));
    VLGroupWrapper *node = selectedGroup();
    m_groupPane->setVisible(node != nullptr);
    if (!node)
        return;
    m_controller->showGroup(node);
    m_showing = true;
    const VLServerAccountController::GroupForm form = VLServerAccountController::formForGroup(*node->group());
    m_groupName->setText(form.title);
    m_groupDescription->setText(form.description);
    m_groupComment->setPlainText(form.comment);
    const bool monitored = m_controller->isMonitoredDirectoryGroup(node);
    m_groupName->setEnabled(!monitored);
    m_selectAllMembers->setEnabled(!monitored);
    m_invertMembers->setEnabled(!monitored);
    const QString domain = recordText(*node->group(), "domain");
    m_groupOrigin->setText(
        node->isDirectoryGroup()
            ? (monitored ? localizedString("Group monitored in LDAP-domain %1").arg(domain)
                         : localizedString("Group imported from LDAP-domain %1").arg(domain))
            : createdText(*node->group()));
    m_groupFeatures->load(form.features, {}, m_controller->serverDefaults());
    m_showing = false;
    setValuesChanged(false);
    showMembers();
}

void AdminConsoleWindow::showMembers()
{
    m_memberRows = m_controller->filterUsers(m_memberSearch->text(), m_onlyMembers->isChecked());
    m_showing = true;
    m_membersTable->setRowCount(int(m_memberRows.size()));
    for (int i = 0; i < int(m_memberRows.size()); ++i) {
        const VLUserRow &row = m_memberRows[size_t(i)];
        auto *box = new QTableWidgetItem;
        const bool member = row->user()->boolForKey("containsUser") || row->user()->boolForKey("containsUserInSubgroups");
        box->setCheckState(member ? Qt::Checked : Qt::Unchecked);
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (m_controller->memberBoxEditable(row))
            flags |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        box->setFlags(flags);
        box->setData(Qt::AccessibleTextRole, recordText(*row->user(), "shortName"));
        m_membersTable->setItem(i, 0, box);
        m_membersTable->setItem(i, 1, new QTableWidgetItem(adminConsoleImage(VLServerAccountController::imageNameForUser(*row)),
                                                           recordText(*row->user(), "shortName")));
        m_membersTable->setItem(i, 2, new QTableWidgetItem(recordText(*row->user(), "realName")));
    }
    m_membersTable->resizeColumnToContents(0);
    m_showing = false;
}

bool AdminConsoleWindow::saveGroup()
{
    VLGroupWrapper *node = m_controller->shownGroup();
    VLServerAccountController::GroupForm form;
    form.title = m_groupName->text();
    form.description = m_groupDescription->text();
    form.comment = m_groupComment->toPlainText();
    form.features = m_groupFeatures->values();
    const QString id = node ? node->groupId() : QString();
    if (!m_controller->saveGroup(node, form))
        return false;
    setValuesChanged(false);
    showGroups(id);
    return true;
}

// --- Security levels ---

QWidget *AdminConsoleWindow::buildLevelsTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_levelsList = recordList(listPane, "levelsTableView", localizedString("Security levels"));
    auto *buttons = new QHBoxLayout;
    m_addLevel = button(listPane, "addLevelButton", localizedString("Add Level"));
    m_removeLevel = button(listPane, "levelRemoveButton", localizedString("Remove"));
    m_duplicateLevel = button(listPane, "levelDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addLevel);
    buttons->addWidget(m_removeLevel);
    buttons->addWidget(m_duplicateLevel);
    listLayout->addWidget(m_levelsList, 1);
    listLayout->addLayout(buttons);

    m_levelPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_levelPane);
    m_levelName = lineField(m_levelPane, "levelDetailsName", localizedString("Level name"));
    m_levelComment = commentField(m_levelPane, "levelDetailsComment", localizedString("Comment"));
    m_levelCreated = infoLabel(m_levelPane, localizedString("Level history"));
    addSection(paneLayout, "levels_sub_details", localizedString("Security level"))
        ->addRow(localizedString("&Name:"), m_levelName);
    QFormLayout *infos = addSection(paneLayout, "levels_sub_info", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_levelComment);
    infos->addRow(QString(), m_levelCreated);
    QFormLayout *permissions = addSection(paneLayout, "levels_sub_permissions", localizedString("Permissions"));
    auto *rights = new QWidget(m_levelPane);
    auto *rightsLayout = new QVBoxLayout(rights);
    const char *titles[] = {"Log in to the server", "Manage users", "Manage groups", "Manage security levels",
                            "Manage server sets", "Manage licenses", "Delete fonts from the server",
                            "Change server options", "View statistics", "Manage backups"};
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i] = new QCheckBox(localizedString(titles[i]), rights);
        m_rights[i]->setObjectName(QLatin1String(VLServerAccountController::rightKeys()[i]));
        m_rights[i]->setAccessibleName(localizedString(titles[i]));
        rightsLayout->addWidget(m_rights[i]);
        connect(m_rights[i], &QCheckBox::toggled, this, [this, i] {
            if (i == 4)
                updateLicenceBoxes();
            if (!m_showing)
                setValuesChanged(true);
        });
    }
    rightsLayout->setContentsMargins(0, 0, 0, 0);
    permissions->addRow(rights);
    paneLayout->addStretch(1);
    setupSplitter(split, listPane, scrolled(m_levelPane));
    (new QVBoxLayout(tab))->addWidget(split);

    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    connect(m_levelName, &QLineEdit::textEdited, this, changed);
    connect(m_levelComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_levelsList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::levelSelectionChanged);
    connect(m_addLevel, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto level = m_controller->addSecurityLevel()) {
            showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
            m_levelName->setFocus();
            m_levelName->selectAll();
        }
    });
    connect(m_duplicateLevel, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto selected = selectedLevel())
            if (const auto level = m_controller->duplicateSecurityLevel(*selected))
                showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
    });
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<std::shared_ptr<VLSecurityLevel>> levels;
        for (QListWidgetItem *item : m_levelsList->selectedItems()) {
            const auto found = m_controller->securityLevelsMap().find(item->data(kIdRole).toString().toStdString());
            if (found != m_controller->securityLevelsMap().end())
                levels.push_back(found->second);
        }
        if (m_controller->removeSecurityLevels(levels) > 0)
            showLevels();
    };
    connect(m_removeLevel, &QPushButton::clicked, this, remove);
    m_levelsList->installEventFilter(new DeleteKeyFilter(m_levelsList, remove));
    return tab;
}

std::shared_ptr<VLSecurityLevel> AdminConsoleWindow::selectedLevel() const
{
    const QList<QListWidgetItem *> selected = m_levelsList->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    const auto found = m_controller->securityLevelsMap().find(selected.front()->data(kIdRole).toString().toStdString());
    return found != m_controller->securityLevelsMap().end() ? found->second : nullptr;
}

void AdminConsoleWindow::showLevels(const QString &selectLevelId)
{
    const QSet<QString> before = selectLevelId.isEmpty() ? selectedIds(m_levelsList) : QSet<QString>{selectLevelId};
    {
        const QSignalBlocker blocker(m_levelsList);
        m_levelsList->clear();
        for (const auto &level : m_controller->securityLevels()) {
            auto *item = new QListWidgetItem(recordText(*level, "title"));
            item->setData(kIdRole, QString::fromStdString(level->stringForKey("securityLevelId")));
            m_levelsList->addItem(item);
        }
    }
    reselect(m_levelsList, before);
    if (m_levelsList->selectedItems().isEmpty() && m_levelsList->count() > 0) {
        const QSignalBlocker blocker(m_levelsList);
        m_levelsList->setCurrentRow(m_levelsList->count() - 1);
    }
    levelSelectionChanged();
}

void AdminConsoleWindow::updateLicenceBoxes()
{
    const bool sets = m_rights[4]->isChecked() && m_rights[4]->isEnabled();
    for (size_t i : {size_t(5), size_t(6)}) {
        m_rights[i]->setEnabled(sets);
        if (!sets)
            m_rights[i]->setChecked(false);
    }
}

void AdminConsoleWindow::levelSelectionChanged()
{
    const QSet<QString> wanted = selectedIds(m_levelsList);
    if (m_valuesChanged && !m_shownLevel.isEmpty() && wanted != QSet<QString>{m_shownLevel}) {
        const QString shown = m_shownLevel;
        const QSignalBlocker blocker(m_levelsList);
        if (!askForSavingBeforeChangingSelection()) {
            reselect(m_levelsList, {shown});
            return;
        }
        reselect(m_levelsList, wanted);
    }
    const QList<QListWidgetItem *> selected = m_levelsList->selectedItems();
    bool removable = false;
    for (QListWidgetItem *item : selected)
        removable |= item->data(kIdRole).toString().toInt() >= 4;
    m_removeLevel->setEnabled(removable);
    m_duplicateLevel->setEnabled(selected.size() == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(
        localizedString("Security Level"), localizedString("Security Levels"),
        unsigned(m_controller->securityLevels().size()), unsigned(selected.size())));
    const auto level = selectedLevel();
    m_levelPane->setVisible(level != nullptr);
    m_shownLevel = level ? QString::fromStdString(level->stringForKey("securityLevelId")) : QString();
    if (!level)
        return;
    m_showing = true;
    const VLServerAccountController::LevelForm form = VLServerAccountController::formForLevel(*level);
    const bool editable = !VLServerAccountController::isPredefinedLevel(*level);
    m_levelName->setText(form.title);
    m_levelComment->setPlainText(form.comment);
    m_levelName->setEnabled(editable);
    m_levelComment->setEnabled(editable);
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i]->setChecked(form.rights[i]);
        m_rights[i]->setEnabled(editable);
    }
    updateLicenceBoxes();
    m_levelCreated->setText(createdText(*level));
    m_showing = false;
    setValuesChanged(false);
}

bool AdminConsoleWindow::saveLevel()
{
    const auto level = selectedLevel();
    if (!level) {
        Prompt::current().beep();
        return false;
    }
    VLServerAccountController::LevelForm form;
    form.title = m_levelName->text();
    form.comment = m_levelComment->toPlainText();
    for (size_t i = 0; i < m_rights.size(); ++i)
        form.rights[i] = m_rights[i]->isChecked();
    if (!m_controller->saveSecurityLevel(*level, form))
        return false;
    setValuesChanged(false);
    showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
    return true;
}

// --- Directory ---

QWidget *AdminConsoleWindow::buildDirectoryTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *options = new QGroupBox(localizedString("Authentication"), tab);
    auto *optionsLayout = new QGridLayout(options);
    m_useLdap = new QCheckBox(localizedString("Use LDAP &authentication"), options);
    m_useLdap->setObjectName(QStringLiteral("ldap_useLdapAuthenticationCheckbox"));
    m_allowNonLdap = new QCheckBox(localizedString("Allow users without a directory account to log in"), options);
    m_allowNonLdap->setObjectName(QStringLiteral("ldap_allowNonLdapUsersToLoginCheckbox"));
    m_syncDaily = new QCheckBox(localizedString("Synchronize &daily at"), options);
    m_syncDaily->setObjectName(QStringLiteral("ldap_synchronizeDailyCheckbox"));
    m_syncTime = new QTimeEdit(options);
    m_syncTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_syncTime->setAccessibleName(localizedString("Daily synchronization time"));
    m_syncNow = button(options, "ldap_synchronizeButton", localizedString("Synchronize &Now…"));
    optionsLayout->addWidget(m_useLdap, 0, 0, 1, 2);
    optionsLayout->addWidget(m_allowNonLdap, 1, 0, 1, 2);
    optionsLayout->addWidget(m_syncDaily, 2, 0);
    optionsLayout->addWidget(m_syncTime, 2, 1);
    optionsLayout->addWidget(m_syncNow, 0, 2);
    optionsLayout->setColumnStretch(3, 1);
    layout->addWidget(options);

    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_domainsList = recordList(listPane, "config_authInfosTable", localizedString("Directory domains"));
    m_domainsList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *buttons = new QHBoxLayout;
    m_addDomain = button(listPane, "config_addAuthInfoButton", localizedString("Add Domain"));
    m_removeDomain = button(listPane, "config_removeAuthInfoButton", localizedString("Remove…"));
    buttons->addWidget(m_addDomain);
    buttons->addWidget(m_removeDomain);
    listLayout->addWidget(m_domainsList, 1);
    listLayout->addLayout(buttons);
    auto *pane = new QWidget(split);
    auto *form = new QFormLayout(pane);
    m_domainName = lineField(pane, "config_domainNameField", localizedString("Domain name"));
    m_domainSSL = new QCheckBox(localizedString("Use SS&L"), pane);
    m_domainPort = new QSpinBox(pane);
    m_domainPort->setRange(1, 65535);
    m_domainPort->setAccessibleName(localizedString("Port"));
    m_domainDefaultPort = new QCheckBox(localizedString("Standard port"), pane);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(m_domainPort);
    portRow->addWidget(m_domainDefaultPort);
    portRow->addWidget(m_domainSSL);
    portRow->addStretch();
    m_domainBase = new QComboBox(pane);
    m_domainBase->setEditable(true);
    m_domainBase->setAccessibleName(localizedString("Search base suffix"));
    m_fetchBases = button(pane, "config_fetchBaseSuffixesButton", localizedString("&Fetch"));
    auto *baseRow = new QHBoxLayout;
    baseRow->addWidget(m_domainBase, 1);
    baseRow->addWidget(m_fetchBases);
    m_domainAnonymous = new QCheckBox(localizedString("Anon&ymous login"), pane);
    m_domainUser = lineField(pane, "config_usernameField", localizedString("Login name"));
    m_domainPassword = lineField(pane, "config_passwordField", localizedString("Login password"), true);
    m_saveDomain = button(pane, "config_saveButton", localizedString("Save Domain"));
    form->addRow(localizedString("Do&main:"), m_domainName);
    form->addRow(buddyLabel(localizedString("&Port:"), m_domainPort), portRow);
    form->addRow(buddyLabel(localizedString("Search &base:"), m_domainBase), baseRow);
    form->addRow(QString(), m_domainAnonymous);
    form->addRow(localizedString("Login &name:"), m_domainUser);
    form->addRow(localizedString("Pass&word:"), m_domainPassword);
    form->addRow(QString(), m_saveDomain);
    split->addWidget(listPane);
    split->addWidget(pane);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 700});
    m_directoryTabs = new QTabWidget(tab);
    m_directoryTabs->setObjectName(QStringLiteral("directoryTabs"));
    m_directoryTabs->setAccessibleName(localizedString("Directory sections"));
    m_directoryTabs->addTab(split, localizedString("Configuration"));
    m_directoryTabs->addTab(buildImportPage(), localizedString("Import"));
    layout->addWidget(m_directoryTabs, 1);
    connect(m_directoryTabs, &QTabWidget::currentChanged, this, [this](int page) {
        m_controller->setImportPageActive(page == 1);
        if (page == 1)
            prepareImport();
    });

    const auto edited = [this] {
        if (!m_showing)
            m_saveDomain->setEnabled(true);
    };
    connect(m_domainName, &QLineEdit::textEdited, this, edited);
    connect(m_domainUser, &QLineEdit::textEdited, this, edited);
    connect(m_domainPassword, &QLineEdit::textEdited, this, [this, edited] {
        m_domainPasswordEdited = true;
        edited();
    });
    connect(m_domainBase, &QComboBox::editTextChanged, this, edited);
    connect(m_domainPort, &QSpinBox::valueChanged, this, edited);
    connect(m_domainSSL, &QCheckBox::toggled, this, [this, edited](bool ssl) {
        if (m_domainDefaultPort->isChecked())
            m_domainPort->setValue(ssl ? 636 : 389);
        edited();
    });
    connect(m_domainDefaultPort, &QCheckBox::toggled, this, [this, edited](bool standard) {
        if (standard)
            m_domainPort->setValue(m_domainSSL->isChecked() ? 636 : 389);
        m_domainPort->setEnabled(!standard);
        edited();
    });
    connect(m_domainAnonymous, &QCheckBox::toggled, this, [this, edited](bool anonymous) {
        m_domainUser->setEnabled(!anonymous);
        m_domainPassword->setEnabled(!anonymous);
        edited();
    });
    connect(m_domainsList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::domainSelectionChanged);
    connect(m_addDomain, &QPushButton::clicked, this, [this] { m_domainsList->clearSelection(); });
    connect(m_removeDomain, &QPushButton::clicked, this, [this] {
        if (m_controller->removeDomain(m_domainsList->currentRow()))
            showDirectory();
    });
    connect(m_saveDomain, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem *> selected = m_domainsList->selectedItems();
        const int index = selected.isEmpty() ? -1 : m_domainsList->row(selected.front());
        const QString name = m_domainName->text().trimmed();
        if (m_controller->saveDomain(domainForm(), index))
            showDomains(name);
    });
    connect(m_fetchBases, &QPushButton::clicked, this, [this] {
        const QStringList bases = m_controller->fetchSearchBases(domainForm());
        if (bases.isEmpty())
            return;
        const QString current = m_domainBase->currentText();
        m_domainBase->clear();
        m_domainBase->addItems(bases);
        m_domainBase->setCurrentText(current.isEmpty() ? bases.front() : current);
    });
    connect(m_useLdap, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_controller->setUseLdapAuthentication(on, m_directoryOptions)) {
            const QSignalBlocker blocker(m_useLdap);
            m_useLdap->setChecked(!on);
        }
        showDirectory();
    });
    connect(m_allowNonLdap, &QCheckBox::clicked, this, &AdminConsoleWindow::saveDirectoryOptions);
    connect(m_syncDaily, &QCheckBox::clicked, this, &AdminConsoleWindow::saveDirectoryOptions);
    connect(m_syncTime, &QTimeEdit::editingFinished, this, &AdminConsoleWindow::saveDirectoryOptions);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { m_controller->synchronizeWithDirectory(); });
    return tab;
}

void AdminConsoleWindow::showDirectory()
{
    m_directoryOptions = m_controller->loadDirectoryOptions();
    const bool on = m_directoryOptions.useLdapAuthentication;
    m_showing = true;
    m_useLdap->setChecked(on);
    m_allowNonLdap->setChecked(m_directoryOptions.allowNonLdapUsers);
    m_allowNonLdap->setEnabled(on && m_transport->versionIsAtLeast(8, 8593));
    if (!m_transport->versionIsAtLeast(8, 8593))
        m_allowNonLdap->setToolTip(localizedString("The option requires server version 1.8 or higher"));
    m_syncDaily->setChecked(on && m_directoryOptions.syncMinutes >= 0);
    m_syncDaily->setEnabled(on);
    m_syncTime->setTime(QTime(0, 0).addSecs(std::max(0, m_directoryOptions.syncMinutes) * 60));
    m_syncTime->setEnabled(m_syncDaily->isChecked());
    m_syncNow->setEnabled(on);
    m_showing = false;
    m_controller->reloadDomains();
    showDomains();
    {
        // The page last shown on this server.
        const QSignalBlocker blocker(m_directoryTabs);
        m_directoryTabs->setCurrentIndex(m_controller->importPageIsActive() ? 1 : 0);
    }
    if (m_directoryTabs->currentIndex() == 1)
        prepareImport();
}

void AdminConsoleWindow::saveDirectoryOptions()
{
    if (m_showing)
        return;
    VLServerAccountController::DirectoryOptions options = m_directoryOptions;
    options.allowNonLdapUsers = m_allowNonLdap->isChecked();
    options.syncMinutes = m_syncDaily->isChecked() ? m_syncTime->time().hour() * 60 + m_syncTime->time().minute() : -1;
    m_syncTime->setEnabled(m_syncDaily->isChecked());
    if (m_controller->saveDirectoryOptions(options))
        m_directoryOptions = options;
}

void AdminConsoleWindow::showDomains(const QString &selectDomain)
{
    {
        const QSignalBlocker blocker(m_domainsList);
        m_domainsList->clear();
        for (const auto &domain : m_controller->domains()) {
            auto *item = new QListWidgetItem(recordText(*domain, "domain"));
            const int status = domain->intForKey("ldapConnectionStatus");
            item->setData(kIdRole, recordText(*domain, "domain"));
            if (status != 0)
                item->setToolTip(status >= 2 ? localizedString("The login was refused")
                                             : localizedString("The domain cannot be reached"));
            item->setIcon(style()->standardIcon(status == 0 ? QStyle::SP_DialogApplyButton
                                                            : QStyle::SP_MessageBoxWarning));
            m_domainsList->addItem(item);
            if (item->text() == selectDomain)
                item->setSelected(true);
        }
    }
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("Domain"), localizedString("Domains"),
                                                                unsigned(m_controller->domains().size()),
                                                                unsigned(m_domainsList->selectedItems().size())));
    domainSelectionChanged();
}

void AdminConsoleWindow::domainSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_domainsList->selectedItems();
    const int index = selected.isEmpty() ? -1 : m_domainsList->row(selected.front());
    const VLMapObject *record = index >= 0 ? m_controller->domains()[size_t(index)].get() : nullptr;
    const VLServerAccountController::DomainForm form = m_controller->formForDomain(record);
    m_showing = true;
    m_domainName->setText(form.domain);
    m_domainSSL->setChecked(form.useSSL);
    m_domainPort->setValue(form.port);
    m_domainDefaultPort->setChecked(form.port == (form.useSSL ? 636 : 389));
    m_domainPort->setEnabled(!m_domainDefaultPort->isChecked());
    m_domainAnonymous->setChecked(form.anonymous);
    m_domainUser->setText(form.username);
    m_domainPassword->clear();
    m_domainPassword->setPlaceholderText(form.hasStoredPassword ? localizedString("Unchanged") : QString());
    m_domainPasswordEdited = false;
    m_domainHasStoredPassword = form.hasStoredPassword;
    m_domainUser->setEnabled(!form.anonymous);
    m_domainPassword->setEnabled(!form.anonymous);
    m_domainBase->clear();
    for (const QString &base : recordText(record ? *record : VLMapObject(), "allBaseSearchDNS").split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_domainBase->addItem(base);
    m_domainBase->setCurrentText(form.baseSearchDN);
    m_saveDomain->setText(record ? localizedString("Save Domain") : localizedString("Add Domain"));
    m_saveDomain->setEnabled(false);
    m_removeDomain->setEnabled(record != nullptr);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("Domain"), localizedString("Domains"),
                                                                unsigned(m_controller->domains().size()),
                                                                unsigned(selected.size())));
    m_showing = false;
}

VLServerAccountController::DomainForm AdminConsoleWindow::domainForm() const
{
    VLServerAccountController::DomainForm form;
    form.domain = m_domainName->text();
    form.useSSL = m_domainSSL->isChecked();
    form.port = m_domainPort->value();
    form.anonymous = m_domainAnonymous->isChecked();
    form.username = m_domainUser->text();
    form.password = m_domainPassword->text();
    form.passwordEdited = m_domainPasswordEdited;
    form.hasStoredPassword = m_domainHasStoredPassword;
    form.baseSearchDN = m_domainBase->currentText();
    return form;
}


// --- Directory import ---

namespace {
constexpr int kNodeRole = Qt::UserRole + 2;
constexpr int kLoadedRole = Qt::UserRole + 3;

template<typename T>
T *nodeOf(QTreeWidgetItem *item, int role = kNodeRole)
{
    return item ? reinterpret_cast<T *>(item->data(0, role).value<quintptr>()) : nullptr;
}
} // namespace

QWidget *AdminConsoleWindow::buildImportPage()
{
    m_import = std::make_unique<VLDirectoryImportController>(*m_transport);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_importConnection = new QComboBox(page);
    m_importConnection->setObjectName(QStringLiteral("import_connectionPopUpButton"));
    m_importConnection->setAccessibleName(localizedString("Directory connection"));
    auto *connectionLabel = new QLabel(localizedString("&Connection:"), page);
    connectionLabel->setBuddy(m_importConnection);
    m_importSearch = lineField(page, "import_sourceSearchField", localizedString("Search the directory"));
    m_importSearch->setPlaceholderText(localizedString("Search"));
    m_showSecurityGroups = new QCheckBox(localizedString("Security groups"), page);
    m_showDistributionGroups = new QCheckBox(localizedString("Distribution groups"), page);
    m_showContainers = new QCheckBox(localizedString("Containers"), page);
    for (QCheckBox *box : {m_showSecurityGroups, m_showDistributionGroups, m_showContainers}) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &AdminConsoleWindow::applyImportFilter);
    }
    connect(m_importSearch, &QLineEdit::textChanged, this, &AdminConsoleWindow::applyImportFilter);
    top->addWidget(connectionLabel);
    top->addWidget(m_importConnection, 1);
    top->addWidget(m_showSecurityGroups);
    top->addWidget(m_showDistributionGroups);
    top->addWidget(m_showContainers);
    top->addWidget(m_importSearch, 1);
    layout->addLayout(top);

    auto *split = new QSplitter(page);
    m_importTree = new QTreeWidget(split);
    m_importTree->setObjectName(QStringLiteral("import_sourceOutlineView"));
    m_importTree->setAccessibleName(localizedString("Directory tree"));
    m_importTree->setHeaderHidden(true);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    m_importMembers = new QTreeWidget(right);
    m_importMembers->setObjectName(QStringLiteral("import_usersOutlineView"));
    m_importMembers->setAccessibleName(localizedString("Directory members"));
    m_importMembers->setHeaderLabels({localizedString("User Name"), localizedString("Full Name"),
                                      localizedString("Status"), localizedString("Security Level")});
    auto *levelRow = new QHBoxLayout;
    m_importDefaultLevel = new QComboBox(right);
    m_importDefaultLevel->setAccessibleName(localizedString("Default security level"));
    auto *levelLabel = new QLabel(localizedString("Default &security level:"), right);
    levelLabel->setBuddy(m_importDefaultLevel);
    m_importMonitor = new QCheckBox(localizedString("&Monitor this group"), right);
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(m_importDefaultLevel);
    levelRow->addWidget(m_importMonitor);
    levelRow->addStretch();
    auto *buttons = new QHBoxLayout;
    m_importSelectAll = button(right, "import_selectAllUsersButton", localizedString("Tick All"));
    m_importDeselectAll = button(right, "import_deselectAllUsersButton", localizedString("Untick All"));
    m_importInvert = button(right, "import_invertUsersSelectionButton", localizedString("Invert"));
    m_importRevert = button(right, "import_revertChangesButton", localizedString("Revert"));
    m_importSave = button(right, "import_saveChangesButton", localizedString("Save Import…"));
    m_importStatus = infoLabel(right, localizedString("Import status"));
    for (QPushButton *b : {m_importSelectAll, m_importDeselectAll, m_importInvert})
        buttons->addWidget(b);
    buttons->addWidget(m_importStatus, 1);
    buttons->addWidget(m_importRevert);
    buttons->addWidget(m_importSave);
    rightLayout->addWidget(m_importMembers, 1);
    rightLayout->addLayout(levelRow);
    rightLayout->addLayout(buttons);
    split->addWidget(m_importTree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 660});
    layout->addWidget(split, 1);

    connect(m_importConnection, &QComboBox::activated, this, &AdminConsoleWindow::importConnectionChanged);
    connect(m_importTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        VLLDAPSourceItem *node = nodeOf<VLLDAPSourceItem>(item);
        if (!node || item->data(0, kLoadedRole).toBool())
            return;
        // Each level is asked for the first time it is opened.
        if (!node->childsLoaded() && !node->loadChildsIncludingSearchDN(true))
            return;
        node->setShows(m_showSecurityGroups->isChecked(), m_showDistributionGroups->isChecked(),
                       m_showContainers->isChecked(), std::nullopt);
        fillImportChildren(item, node);
    });
    connect(m_importTree, &QTreeWidget::itemSelectionChanged, this, &AdminConsoleWindow::importSelectionChanged);
    connect(m_importMembers, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_showing || column != 0)
            return;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (auto *user = nodeOf<VLLDAPUserItem>(item))
            user->setIsChecked(checked);
        else if (auto *group = nodeOf<VLLDAPGroupItem>(item, kLoadedRole))
            group->setIsChecked(checked);
        updateImportButtons();
    });
    connect(m_importDefaultLevel, &QComboBox::activated, this, &AdminConsoleWindow::updateImportButtons);
    connect(m_importMonitor, &QCheckBox::toggled, this, &AdminConsoleWindow::updateImportButtons);
    connect(m_importSelectAll, &QPushButton::clicked, this, [this] {
        if (m_import->members())
            m_import->members()->selectAllUsers();
        showImportMembers();
    });
    connect(m_importDeselectAll, &QPushButton::clicked, this, [this] {
        if (m_import->members())
            m_import->members()->deselectAllUsers();
        showImportMembers();
    });
    connect(m_importInvert, &QPushButton::clicked, this, [this] {
        if (m_import->members())
            m_import->members()->invertUsersSelection();
        showImportMembers();
    });
    connect(m_importRevert, &QPushButton::clicked, this, [this] {
        if (m_import->members())
            m_import->members()->revertChanges();
        m_importDefaultLevel->setCurrentIndex(std::max(0, m_importDefaultLevel->findData(m_import->defaultSecurityLevel())));
        m_importMonitor->setChecked(m_import->monitored());
        showImportMembers();
    });
    connect(m_importSave, &QPushButton::clicked, this, [this] {
        if (m_import->save(m_importDefaultLevel->currentData().toInt(), m_importMonitor->isChecked()))
            importSelectionChanged();
    });
    return page;
}

void AdminConsoleWindow::prepareImport()
{
    // Only domains the server can reach are offered.
    const QString chosen = m_importConnection->currentIndex() > 1 ? m_importConnection->currentText() : QString();
    {
        const QSignalBlocker blocker(m_importConnection);
        m_importConnection->clear();
        m_importConnection->addItem(localizedString("No Connection"));
        m_importConnection->insertSeparator(1);
        for (const auto &domain : m_controller->domains())
            if (domain->intForKey("ldapConnectionStatus") == 0)
                m_importConnection->addItem(recordText(*domain, "domain"));
        const int again = chosen.isEmpty() ? -1 : m_importConnection->findText(chosen);
        m_importConnection->setCurrentIndex(again > 1 ? again : 0);
    }
    if (m_importConnection->currentIndex() == 0 && m_import->root())
        m_import->disconnect();
    {
        const QSignalBlocker blocker(m_importDefaultLevel);
        m_importDefaultLevel->clear();
        for (const auto &level : m_controller->securityLevels())
            m_importDefaultLevel->addItem(recordText(*level, "title"), level->intForKey("securityLevelId"));
    }
    m_importMonitor->setVisible(m_controller->useLdapAuthentication());
    if (!m_import->root())
        m_importTree->clear();
    importSelectionChanged();
}

void AdminConsoleWindow::importConnectionChanged(int index)
{
    m_importTree->clear();
    if (index <= 1) {
        m_import->disconnect();
        importSelectionChanged();
        return;
    }
    const QString name = m_importConnection->itemText(index);
    const VLMapObject *record = nullptr;
    for (const auto &domain : m_controller->domains())
        if (recordText(*domain, "domain") == name)
            record = domain.get();
    VLLDAPSourceItem *root = record ? m_import->connectToDomain(*record) : nullptr;
    if (!root) {
        const QSignalBlocker blocker(m_importConnection);
        m_importConnection->setCurrentIndex(0);
        importSelectionChanged();
        return;
    }
    applyImportFilter();
}

void AdminConsoleWindow::fillImportChildren(QTreeWidgetItem *item, VLLDAPSourceItem *node)
{
    qDeleteAll(item->takeChildren());
    for (int i = 0; i < node->numberOfChildItems(); ++i) {
        VLLDAPSourceItem *child = node->childAtIndex(i);
        auto *row = new QTreeWidgetItem(item, {child->title()});
        row->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        row->setIcon(0, style()->standardIcon(child->isLeaf() ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        if (child->childsLoaded() && !child->isLeaf()) {
            row->setData(0, kLoadedRole, true);
            fillImportChildren(row, child);
        } else {
            row->setChildIndicatorPolicy(child->isItemExpandable() ? QTreeWidgetItem::ShowIndicator
                                                                   : QTreeWidgetItem::DontShowIndicator);
        }
    }
    item->setData(0, kLoadedRole, true);
}

void AdminConsoleWindow::applyImportFilter()
{
    VLLDAPSourceItem *root = m_import->root();
    if (!root)
        return;
    root->setShows(m_showSecurityGroups->isChecked(), m_showDistributionGroups->isChecked(),
                   m_showContainers->isChecked(), preparedSearchStringSet(m_importSearch->text()));
    const QSignalBlocker blocker(m_importTree);
    m_importTree->clear();
    auto *top = new QTreeWidgetItem(m_importTree, {root->title()});
    top->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root)));
    top->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    fillImportChildren(top, root);
    top->setExpanded(true);
    top->setSelected(true);
    m_importTree->setCurrentItem(top, 0, QItemSelectionModel::NoUpdate);
    importSelectionChanged();
}

void AdminConsoleWindow::importSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_importTree->selectedItems();
    VLLDAPSourceItem *node = selected.isEmpty() ? nullptr : nodeOf<VLLDAPSourceItem>(selected.front());
    if (node != m_import->selectedNode() || !m_import->members())
        m_import->loadMembers(node);
    m_showing = true;
    m_importDefaultLevel->setCurrentIndex(std::max(0, m_importDefaultLevel->findData(m_import->defaultSecurityLevel())));
    m_importMonitor->setChecked(m_import->monitored());
    m_showing = false;
    m_importStatus->setText(node ? localizedString("Status: %1")
                                       .arg(node->group()->intForKey("isImportedLDAPItem") > 0
                                                ? localizedString("Imported")
                                                : localizedString("Not imported"))
                                 : QString());
    showImportMembers();
}

void AdminConsoleWindow::showImportMembers()
{
    m_showing = true;
    m_importMembers->clear();
    const bool monitor = m_importMonitor->isChecked();
    std::function<void(const VLLDAPGroupItem &, QTreeWidgetItem *)> add;
    add = [&](const VLLDAPGroupItem &group, QTreeWidgetItem *parent) {
        for (const auto &user : group.users()) {
            auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_importMembers);
            row->setText(0, user->title());
            row->setText(1, recordText(*user->user(), "realName"));
            row->setText(2, user->isImported() ? localizedString("Imported") : localizedString("Not imported"));
            const auto level = m_controller->securityLevelsMap().find(std::to_string(user->chosenSecurityLevel()));
            row->setText(3, level != m_controller->securityLevelsMap().end() ? recordText(*level->second, "title")
                                                                             : m_importDefaultLevel->currentText());
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            row->setCheckState(0, user->isChecked() ? Qt::Checked : Qt::Unchecked);
            row->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(user.get())));
        }
        for (const auto &child : group.groups()) {
            auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_importMembers);
            row->setText(0, child->title());
            row->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (monitor)
                flags |= Qt::ItemIsUserCheckable;
            row->setFlags(flags);
            if (monitor)
                row->setCheckState(0, child->isChecked() ? Qt::Checked : Qt::Unchecked);
            row->setData(0, kLoadedRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
            add(*child, row);
        }
    };
    if (const VLLDAPGroupItem *members = m_import->members())
        add(*members, nullptr);
    m_importMembers->expandAll();
    m_importMembers->resizeColumnToContents(0);
    m_showing = false;
    updateImportButtons();
}

void AdminConsoleWindow::updateImportButtons()
{
    const VLLDAPGroupItem *members = m_import->members();
    m_importSelectAll->setEnabled(members && members->hasSelectableUser());
    m_importDeselectAll->setEnabled(members && members->hasDeselectableUser());
    m_importInvert->setEnabled(members && !(members->users().empty() && members->groups().empty()));
    const bool changed = m_import->hasChanges(m_importDefaultLevel->currentData().toInt(), m_importMonitor->isChecked(),
                                              m_controller->useLdapAuthentication());
    m_importSave->setEnabled(changed);
    m_importRevert->setEnabled(changed);
}

// --- Statistics ---

QWidget *AdminConsoleWindow::buildStatisticsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_statisticsTable = new QTableWidget(0, 6, tab);
    m_statisticsTable->setObjectName(QStringLiteral("statisticsTable"));
    m_statisticsTable->setAccessibleName(localizedString("Login statistics"));
    m_statisticsTable->setHorizontalHeaderLabels({localizedString("User Name"), localizedString("Full Name"),
                                                  localizedString("Computer"), localizedString("System User"),
                                                  localizedString("Status"), localizedString("Last Login")});
    m_statisticsTable->verticalHeader()->hide();
    m_statisticsTable->horizontalHeader()->setStretchLastSection(true);
    m_statisticsTable->horizontalHeader()->setSectionsClickable(true);
    m_statisticsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statisticsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *tools = new QHBoxLayout;
    auto *reload = button(tab, "reloadStatisticsButton", localizedString("Re&load"));
    m_autoReload = new QCheckBox(localizedString("Reload &every"), tab);
    m_autoReload->setObjectName(QStringLiteral("reloadAutomaticallyCheckbox"));
    m_autoReloadSeconds = new QSpinBox(tab);
    m_autoReloadSeconds->setRange(1, 3600);
    m_autoReloadSeconds->setValue(30);
    m_autoReloadSeconds->setSuffix(localizedString(" seconds"));
    m_autoReloadSeconds->setAccessibleName(localizedString("Reload interval"));
    auto *exportButton = button(tab, "exportStatisticsButton", localizedString("E&xport…"));
    tools->addWidget(reload);
    tools->addWidget(m_autoReload);
    tools->addWidget(m_autoReloadSeconds);
    tools->addStretch();
    tools->addWidget(exportButton);
    layout->addWidget(m_statisticsTable, 1);
    layout->addLayout(tools);
    m_autoReloadTimer = new QTimer(this);
    connect(m_autoReloadTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && m_tabs->currentIndex() == StatisticsTab)
            reloadStatistics();
    });
    connect(reload, &QPushButton::clicked, this, &AdminConsoleWindow::reloadStatistics);
    connect(exportButton, &QPushButton::clicked, this, &AdminConsoleWindow::exportStatistics);
    connect(m_autoReload, &QCheckBox::toggled, this, &AdminConsoleWindow::automaticReloadChanged);
    connect(m_autoReloadSeconds, &QSpinBox::valueChanged, this, &AdminConsoleWindow::automaticReloadChanged);
    connect(m_statisticsTable->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        static const char *const keys[] = {"shortName", "realName", "machineName", "OSUsername", "status", "lastLogin"};
        m_statistics->didClickColumn(QLatin1String(keys[section]));
        showStatistics();
    });
    static const QStringList columns = {QStringLiteral("shortName"), QStringLiteral("realName"),
                                        QStringLiteral("machineName"), QStringLiteral("OSUsername"),
                                        QStringLiteral("status"), QStringLiteral("lastLogin")};
    m_statistics->restoreSort(columns);
    return tab;
}

void AdminConsoleWindow::reloadStatistics()
{
    m_statistics->reloadStatistics();
    showStatistics();
}

void AdminConsoleWindow::showStatistics()
{
    static const char *const keys[] = {"shortName", "realName", "machineName", "OSUsername", "status", "lastLogin"};
    const size_t rows = m_statistics->users().size();
    m_statisticsTable->setRowCount(int(rows));
    for (size_t r = 0; r < rows; ++r)
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(m_statistics->cellText(r, QLatin1String(keys[c])));
            if (c == 4) {
                const auto status = VLServerStatisticsController::statusOf(*m_statistics->users()[r]->user());
                if (status.color == VLServerStatisticsController::StatusColor::Green)
                    item->setForeground(QColor(0, 153, 0));
                else if (status.color == VLServerStatisticsController::StatusColor::Orange)
                    item->setForeground(QColor(204, 102, 0));
            }
            m_statisticsTable->setItem(int(r), c, item);
        }
    const QString sortKey = m_statistics->sortIdentifier() == QLatin1String("currentlyLoggedIn")
                                ? QStringLiteral("status")
                                : m_statistics->sortIdentifier();
    for (int c = 0; c < 6; ++c)
        if (sortKey == QLatin1String(keys[c]))
            m_statisticsTable->horizontalHeader()->setSortIndicator(
                c, m_statistics->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_statisticsTable->horizontalHeader()->setSortIndicatorShown(true);
    m_statisticsTable->resizeColumnsToContents();
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("User"), localizedString("Users"),
                                                                unsigned(rows), 0));
}

void AdminConsoleWindow::automaticReloadChanged()
{
    m_autoReloadTimer->stop();
    if (m_autoReload->isChecked() && m_tabs->currentIndex() == StatisticsTab)
        m_autoReloadTimer->start(int(VLServerStatisticsController::clampedInterval(m_autoReloadSeconds->value()) * 1000));
}

void AdminConsoleWindow::exportStatistics()
{
    const QString path = QFileDialog::getSaveFileName(this, localizedString("Export"),
                                                      QStringLiteral("ExportedServerStatistics.csv"),
                                                      localizedString("Semicolon-separated text (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    bool lossy = false;
    if (!m_statistics->writeExport(path, &error, &lossy)) {
        Prompt::current().alert(localizedString("The statistics could not be exported."), error,
                                {localizedString("OK")}, Prompt::Style::Warning);
        return;
    }
    if (lossy)
        Prompt::current().alert(localizedString("Some names were changed in the export."),
                                localizedString("The export uses the Windows Latin 1 encoding. Characters it does not "
                                                "have were written as \"?\"."),
                                {localizedString("OK")}, Prompt::Style::Informational);
}

// --- One window per session ---

namespace AdminConsoleWindows {

namespace {
QMap<VLServerSession *, QPointer<AdminConsoleWindow>> &windows()
{
    static QMap<VLServerSession *, QPointer<AdminConsoleWindow>> open;
    return open;
}
} // namespace

AdminConsoleWindow *show(VLServerSession *session)
{
    if (!session || !session->isLoggedIn() || !session->rights().canSeeAccountManagment)
        return nullptr;
    QPointer<AdminConsoleWindow> &window = windows()[session];
    if (!window) {
        window = new AdminConsoleWindow(session);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The console goes with its session's login.
        QObject::connect(session, &VLServerSession::changed, window, [session, w = window.data()] {
            if (!session->isLoggedIn())
                w->close();
        });
        QObject::connect(session, &QObject::destroyed, window, &QWidget::close);
        window->show();
        window->reloadData();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

void closeAll()
{
    for (const QPointer<AdminConsoleWindow> &window : windows())
        if (window)
            window->close();
    windows().clear();
}

} // namespace AdminConsoleWindows
