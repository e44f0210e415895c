/*
 * Shows a server's font licences as a paged tree and lets the user search, reclaim, report on and
 * edit them. startSearch copies the controls into a query for m_search, which holds the resulting
 * items; showPage then rebuilds the rows from those items. Each row carries a bare pointer to its
 * item, so the rows must be rebuilt whenever m_search replaces its items. Expanding a row loads
 * its children on demand, and the context menu acts on the selected items and redraws on success.
 * Searching and page turning share m_loading, because waiting for a reply runs the event loop and
 * a click could otherwise start a second request.
 */
#include "server/admin/widgets/licenseview.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/fontcontainer.h"
#include "server/admin/vltestmail.h"
#include "server/admin/widgets/licenseinfosheet.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The fixed columns. Licence-info columns follow from Downloaded + 1 on, in the order of
// m_infoColumns, so a new fixed column must go before Downloaded or that arithmetic must change
// too.
enum Column { Title, Second, Used, State, Downloaded };

// Any status other than 1 or 2 reads as "Downloaded", so an unknown value gives no error.
QString stateText(qint64 status)
{
    return status == 1 ? localizedString("Reclaim requested") : status == 2 ? localizedString("Reclaimed")
                                                                            : localizedString("Downloaded");
}

// Qt::UserRole in column 0 already holds the item pointer, so the sort values need a role of their
// own.
constexpr int SortRole = Qt::UserRole + 1;

// Rows sort by the header's column: numbers and dates by value, names as people read them.
class LicenseRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Compares by number only if both cells carry a SortRole value, and by text otherwise. Used
    // counts 9 and 10 thus sort as 9, 10, where a text comparison would put "10" first. Cells
    // without a sort value, such as names and states, fall through to the locale's order.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : Title;
        const QVariant mine = data(column, SortRole), theirs = other.data(column, SortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
};

} // namespace

LicenseView::LicenseView(VLServerSession *session, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_search(VLAdminTransport::forSession(session), session ? session->serverBuildNumber() : 0)
{
    setObjectName(QStringLiteral("ServerLicenses"));
    setAccessibleName(localizedString("Font Licences"));
    // m_search keeps this callback and may call it after the session is gone. The guard then makes
    // it return an empty title, as it does for a font the controller doesn't know.
    QPointer<VLServerSession> guard(session);
    m_search.setFontTitles([guard](qint64 id) {
        VLServerController *server = guard ? guard->controller() : nullptr;
        const FontContainerPtr container = server ? server->containerController().containerWithID(quint64(id)) : nullptr;
        return container ? container->fullName() : QString();
    });

    m_groupBy = new QComboBox(this);
    m_groupBy->setAccessibleName(localizedString("Group by"));
    // The position of an entry is the query's groupBy value and is compared with the
    // VLLicenseSearch constants, so the order here must match them.
    m_groupBy->addItems({localizedString("Fonts"), localizedString("Machines"), localizedString("Users"),
                         localizedString("Deleted users")});
    m_filter = new QComboBox(this);
    m_filter->setAccessibleName(localizedString("Licence state"));
    // The position is the filter number used throughout: 0 under-licensed, 1 assigned, 2
    // unassigned, 3 reclaim requested, 4 reclaimed. showMenu, groupingChanged and
    // modifyLicenseInformation test these numbers, so reordering the entries breaks them.
    m_filter->addItems({localizedString("Under-licensed"), localizedString("Assigned"), localizedString("Unassigned"),
                        localizedString("Reclaim requested"), localizedString("Reclaimed")});
    m_textFilter = new QComboBox(this);
    m_textFilter->setAccessibleName(localizedString("Name filter"));
    m_textFilter->addItems({localizedString("Any name"), localizedString("Name contains"),
                            localizedString("Name starts with")});
    m_text = new QLineEdit(this);
    m_text->setAccessibleName(localizedString("Name"));
    m_text->setEnabled(false);
    m_pageSize = new QSpinBox(this);
    m_pageSize->setRange(1, 10000);
    m_pageSize->setValue(200);
    m_pageSize->setAccessibleName(localizedString("Rows per page"));
    m_searchButton = new QPushButton(localizedString("&Search"), this);
    m_searchButton->setObjectName(QStringLiteral("licenseSearch"));
    m_searchButton->setDefault(true);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(localizedString("Show:"), this));
    filters->addWidget(m_groupBy);
    filters->addWidget(m_filter);
    filters->addWidget(m_textFilter);
    filters->addWidget(m_text, 1);
    filters->addWidget(m_searchButton);
    m_report = new QPushButton(localizedString("&Report..."), this);
    m_report->setObjectName(QStringLiteral("licenseReport"));
    m_report->setEnabled(false);
    filters->addWidget(m_report);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("licenseList"));
    m_list->setAccessibleName(localizedString("Licences"));
    m_list->setHeaderLabels({localizedString("Name"), localizedString("Username"), localizedString("Used"),
                             localizedString("State"), localizedString("Downloaded")});
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on a header sorts the page and the rows opened below it; the server's order
    // holds until then.
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the indicator's column, so the indicator has to be set to
    // -1, meaning no column, beforehand.
    m_list->setSortingEnabled(true);
    connect(m_list->header(), &QHeaderView::sortIndicatorChanged, m_list, &QAbstractItemView::clearSelection);
    // The names keep a readable width when the licence columns need more room than there is.
    m_list->header()->setSectionResizeMode(Title, QHeaderView::Interactive);
    m_list->header()->resizeSection(Title, fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
    m_list->header()->setStretchLastSection(true);
    for (int column : {Second, Used, State, Downloaded})
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    m_first = new QPushButton(QStringLiteral("|◀"), this);
    m_previous = new QPushButton(QStringLiteral("◀"), this);
    m_next = new QPushButton(QStringLiteral("▶"), this);
    m_last = new QPushButton(QStringLiteral("▶|"), this);
    for (QPushButton *button : {m_first, m_previous, m_next, m_last})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("▶|")) * 3);
    m_first->setAccessibleName(localizedString("First page"));
    m_previous->setAccessibleName(localizedString("Previous page"));
    m_next->setAccessibleName(localizedString("Next page"));
    m_last->setAccessibleName(localizedString("Last page"));
    m_pageField = new QLabel(this);
    m_pageField->setAccessibleName(localizedString("Page"));
    m_pageField->setObjectName(QStringLiteral("licensePage"));
    m_status = new QLabel(this);
    m_status->setAccessibleName(localizedString("Selection"));
    auto *pages = new QHBoxLayout;
    pages->addWidget(m_status, 1);
    pages->addWidget(new QLabel(localizedString("Rows per page:"), this));
    pages->addWidget(m_pageSize);
    pages->addWidget(m_first);
    pages->addWidget(m_previous);
    pages->addWidget(m_pageField);
    pages->addWidget(m_next);
    pages->addWidget(m_last);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addLayout(pages);

    connect(m_searchButton, &QPushButton::clicked, this, &LicenseView::startSearch);
    connect(m_text, &QLineEdit::returnPressed, this, &LicenseView::startSearch);
    connect(m_report, &QPushButton::clicked, this, &LicenseView::askForReport);
    connect(m_groupBy, &QComboBox::currentIndexChanged, this, &LicenseView::groupingChanged);
    connect(m_textFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_text->setEnabled(index != 0);
        if (index == 0)
            m_text->clear();
    });
    // A page is asked for while no other request of the list is under way.
    const auto page = [this](bool (VLLicenseSearch::*turn)()) {
        // Builds one slot for each page button from a pointer to the search's method. The inner
        // lambda copies both this and the pointer, so it outlives the local helper. A turn that
        // returns false leaves the rows, and with them the selection and expansion, as they are.
        return [this, turn] {
            if (m_loading)
                return;
            m_loading = true;
            const bool turned = (m_search.*turn)();
            m_loading = false;
            if (turned)
                showPage();
        };
    };
    connect(m_first, &QPushButton::clicked, this, page(&VLLicenseSearch::firstPage));
    connect(m_previous, &QPushButton::clicked, this, page(&VLLicenseSearch::previousPage));
    connect(m_next, &QPushButton::clicked, this, page(&VLLicenseSearch::nextPage));
    connect(m_last, &QPushButton::clicked, this, page(&VLLicenseSearch::lastPage));
    // Children are fetched the first time a row is opened; childrenLoaded makes later openings
    // return early. Rows already below the parent are removed before the new ones go in, so none
    // appears twice.
    connect(m_list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *row) {
        auto *item = static_cast<VLLicenseItem *>(row->data(0, Qt::UserRole).value<void *>());
        if (!item || item->childrenLoaded)
            return;
        m_search.loadChildren(*item);
        qDeleteAll(row->takeChildren());
        for (const auto &child : item->children)
            addItem(child.get(), row);
        // addItem forced the expansion arrow on before anyone knew whether there were children.
        // With none found, the arrow is taken away again.
        if (item->children.empty())
            row->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &LicenseView::showSelection);
    connect(m_list, &QWidget::customContextMenuRequested, this, &LicenseView::showMenu);
    if (session) {
        // The licence-info columns follow the server's option set.
        connect(session, &VLServerSession::licenseOptionsChanged, this, &LicenseView::refreshLicenseInfoColumns);
        // Licence information edited anywhere, in the font list's sheet as well as in ours.
        connect(&LicenseInfoChanges::shared(), &LicenseInfoChanges::changed, this, [this](VLServerSession *changed) {
            if (changed == m_session)
                showChangedLicenseInfo();
        });
    }
    // Has to come after the widgets are built: if the server uses any licence field, this call
    // reaches showPage, which touches the list, the page buttons and the status label.
    refreshLicenseInfoColumns();
}

// Works out which licence-info columns the server's options ask for and rebuilds the list only if
// something differs. The columns come in a fixed order: name, location, comment, then fields 1 to
// 5. With only the location and field 2 enabled, column 5 is "Licence Location" and column 6
// carries the name of field 2. Without a session just the five fixed columns remain.
void LicenseView::refreshLicenseInfoColumns()
{
    const VLLicenseInfoFields fields = m_session ? m_session->licenseInfoFields() : VLLicenseInfoFields();
    QList<int> shown;
    for (int index : {VLLicenseInfo::kName, VLLicenseInfo::kLocation, VLLicenseInfo::kComment, 1, 2, 3, 4, 5})
        if (fields.isEnabled(index))
            shown.append(index);
    // The second title is read back from the header because groupingChanged switches it between
    // "Username" and "Machine"; a fixed text here would undo that.
    QStringList titles = {localizedString("Name"), m_list->headerItem()->text(Second), localizedString("Used"),
                          localizedString("State"), localizedString("Downloaded")};
    for (int index : std::as_const(shown)) {
        switch (index) {
        case VLLicenseInfo::kName: titles << localizedString("Licence Name"); break;
        case VLLicenseInfo::kLocation: titles << localizedString("Licence Location"); break;
        case VLLicenseInfo::kComment: titles << localizedString("Licence Comment"); break;
        default: titles << fields.name(index); break;
        }
    }
    // Titles are compared as well as indexes, since the server can rename a field without enabling
    // or disabling one. Stopping here when all is equal spares the user's selection and open rows,
    // which showPage would drop.
    const bool same = shown == m_infoColumns && m_list->columnCount() == titles.size()
                      && [&] {
                             for (int column = 0; column < titles.size(); ++column)
                                 if (m_list->headerItem()->text(column) != titles.at(column))
                                     return false;
                             return true;
                         }();
    if (same)
        return;
    m_infoColumns = shown;
    m_list->setColumnCount(int(titles.size()));
    m_list->setHeaderLabels(titles);
    // Columns that were just added have no resize mode yet; the fixed ones got theirs in the
    // constructor.
    for (int column = Downloaded + 1; column < titles.size(); ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    showPage();
}

// Starts no new search: it clears the search and redraws the list from what is left.
void LicenseView::reloadData()
{
    m_search.clear();
    showPage();
}

// Sets the controls for the under-licensed fonts, filter 0, with no name filter, and then searches
// as if the user had pressed the button.
void LicenseView::showOverLicensedFonts()
{
    m_groupBy->setCurrentIndex(VLLicenseSearch::Fonts);
    m_filter->setCurrentIndex(0);
    m_textFilter->setCurrentIndex(VLLicenseSearch::NoText);
    m_text->clear();
    // Dropped when the user searched first.
    m_searchPending = true;
    // The zero timer lets the caller finish before the search blocks on the server. startSearch
    // resets m_searchPending, so two calls in a row still lead to one search unless another is
    // already running. With this as its context, the timer is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        if (m_searchPending)
            startSearch();
    });
}

void LicenseView::groupingChanged()
{
    // Deleted users have no unassigned licences.
    const bool deletedUsers = m_groupBy->currentIndex() == VLLicenseSearch::DeletedUsers;
    // Moves the filter from 2, unassigned, to 1, assigned; other filters stay as chosen.
    if (deletedUsers && m_filter->currentIndex() == 2)
        m_filter->setCurrentIndex(1);
    // Counts Users and every grouping after it as grouped by user. There the second column names
    // the machine, and in the other groupings the user.
    const bool byUser = m_groupBy->currentIndex() >= VLLicenseSearch::Users;
    m_list->headerItem()->setText(Second, byUser ? localizedString("Machine") : localizedString("Username"));
}

void LicenseView::startSearch()
{
    // The wait for a reply turns the event loop: a second search would run inside the first.
    if (m_loading)
        return;
    // Reset only once the search really goes ahead, so a call turned away by m_loading leaves a
    // pending search pending.
    m_searchPending = false;
    VLLicenseSearch::Query query;
    query.groupBy = m_groupBy->currentIndex();
    query.filter = m_filter->currentIndex();
    query.textFilter = m_textFilter->currentIndex();
    query.text = m_text->text();
    query.pageSize = m_pageSize->value();
    // Only the grouping by fonts needs the ids of the fonts the session's controller knows. Empty
    // entries are skipped, and without a session or controller the list of ids stays empty.
    if (query.groupBy == VLLicenseSearch::Fonts && m_session)
        if (VLServerController *server = m_session->controller())
            for (const FontContainerPtr &container : server->containerController().containers())
                if (container)
                    query.fontIds.append(qint64(container->containerID()));
    m_loading = true;
    m_search.startSearch(query);
    m_loading = false;
    // The search may hold another filter than the one asked for, so the box is set to the one it
    // holds and matches the rows shown.
    m_filter->setCurrentIndex(m_search.query().filter);
    // A report covers the last search.
    m_report->setEnabled(true);
    showPage();
}

// Runs the report dialog in its own event loop. The dialog lives on the stack until exec returns,
// which is why the handler for the accept button may capture the local widgets by reference.
void LicenseView::askForReport()
{
    QDialog sheet(this);
    sheet.setObjectName(QStringLiteral("LicenseReport"));
    sheet.setWindowTitle(localizedString("Licence Report"));
    sheet.setWindowModality(Qt::WindowModal);
    auto *language = new QComboBox(&sheet);
    language->setAccessibleName(localizedString("Report language"));
    // The server's language codes travel as the items' data.
    language->addItem(localizedString("English"), 0);
    language->addItem(localizedString("German"), 1);
    language->addItem(localizedString("French"), 2);
    auto *mail = new QCheckBox(localizedString("&Mail me when the report is ready:"), &sheet);
    auto *address = new QLineEdit(&sheet);
    address->setAccessibleName(localizedString("Mail address for the report"));
    address->setPlaceholderText(localizedString("name@example.com"));
    address->setEnabled(false);
    connect(mail, &QCheckBox::toggled, address, &QWidget::setEnabled);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    buttons->button(QDialogButtonBox::Ok)->setText(localizedString("Create Report"));
    // The server's mail settings are tried with the address typed, the sheet stays open.
    QPushButton *testMail = buttons->addButton(localizedString("Send &Test Mail"), QDialogButtonBox::ActionRole);
    testMail->setObjectName(QStringLiteral("licenseTestMail"));
    connect(testMail, &QPushButton::clicked, &sheet, [this, address] {
        if (m_session)
            VLTestMail::send(*VLAdminTransport::forSession(m_session), address->text().trimmed());
    });
    auto *form = new QFormLayout(&sheet);
    form->addRow(localizedString("Language:"), language);
    form->addRow(mail);
    form->addRow(address);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        const int code = language->currentData().toInt();
        // Not null: an empty address is refused like any other bad one.
        QString to;
        if (mail->isChecked()) {
            to = address->text().trimmed();
            if (to.isNull())
                to = QStringLiteral("");
        }
        // A refused address keeps the sheet open; the server's answer closes it either way.
        if (!m_search.sendReport(code, to) && !to.isNull() && !isValidEmailAddress(to))
            return;
        sheet.accept();
    });
    sheet.exec();
}

// Adds a row for an item, at the top level when parent is null. The tree owns the row but not the
// item, which stays with m_search and must live as long as the row points to it.
void LicenseView::addItem(VLLicenseItem *item, QTreeWidgetItem *parent)
{
    auto *row = parent ? new LicenseRow(parent) : new LicenseRow(m_list);
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(item)));
    row->setText(Title, item->title);
    row->setText(Second, item->secondTitle);
    if (item->isFont()) {
        row->setText(Used, QString::number(item->usedLicenses));
        // The text is for reading, the number for sorting. Rows that are not fonts get neither, so
        // their Used cell is blank.
        row->setData(Used, SortRole, item->usedLicenses);
    }
    // State and download date are shown on rows below the top level only. The date sorts by
    // downloadTime, because its text need not sort in time order.
    if (!item->isTopLevel()) {
        row->setText(State, stateText(item->status));
        row->setText(Downloaded, item->downloadDate);
        row->setData(Downloaded, SortRole, item->downloadTime);
    }
    showLicenseInfo(row, *item);
    // Shows the arrow before any child row exists; without it the row could not be opened and its
    // children would never be loaded.
    if (m_search.isExpandable(*item))
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void LicenseView::showLicenseInfo(QTreeWidgetItem *row, const VLLicenseItem &item)
{
    // The licence information of a font is the font's own, as this computer knows it.
    VLServerController *server = m_session ? m_session->controller() : nullptr;
    // The font stays null for a row that is no font, for a list without licence-info columns,
    // without a controller, or for an id the controller doesn't know. The cells are then left
    // untouched.
    const FontContainerPtr font = item.isFont() && server && !m_infoColumns.isEmpty()
                                      ? server->containerController().containerWithID(quint64(item.containerId))
                                      : nullptr;
    if (!font)
        return;
    // Position i in m_infoColumns belongs to column Downloaded + 1 + i. With Downloaded at 4 and
    // the columns kName and 3, the licence name goes to column 5 and custom field 3 to column 6.
    for (int i = 0; i < m_infoColumns.size(); ++i) {
        const int index = m_infoColumns.at(i);
        const QString value = index == VLLicenseInfo::kName       ? font->licenseName()
                              : index == VLLicenseInfo::kLocation ? font->licenseLocation()
                              : index == VLLicenseInfo::kComment  ? font->licenseComment()
                                                                  : font->licenseCustomN(index);
        row->setText(Downloaded + 1 + i, value);
    }
}

// Refreshes the licence-info cells after a sheet was saved. The iterator walks the whole tree, so
// rows inside closed parents are updated too.
void LicenseView::showChangedLicenseInfo()
{
    // In place: the rows keep their expansion and selection.
    for (QTreeWidgetItemIterator it(m_list); *it; ++it)
        if (const auto *item = static_cast<const VLLicenseItem *>((*it)->data(0, Qt::UserRole).value<void *>()))
            showLicenseInfo(*it, *item);
}

// Rebuilds the list from the items m_search holds now, then sets the page text and buttons to
// match. Clearing the list drops selection and expansion, so callers use this only when the rows
// themselves may have changed.
void LicenseView::showPage()
{
    m_list->clear();
    for (const auto &item : m_search.items())
        addItem(item.get(), nullptr);
    m_pageField->setText(m_search.pageStateText());
    m_first->setEnabled(m_search.canGoBack());
    m_previous->setEnabled(m_search.canGoBack());
    m_next->setEnabled(m_search.canGoForward());
    m_last->setEnabled(m_search.canGoForward());
    // Called directly so that the status text fits the rebuilt list without relying on a signal
    // from it.
    showSelection();
}

// Collects the items behind the selected rows and leaves it to VLLicenseSelection to sort them
// into fonts, machines, users and the machines chosen for each font.
VLLicenseSelection LicenseView::selection() const
{
    QList<const VLLicenseItem *> items;
    for (QTreeWidgetItem *row : m_list->selectedItems())
        items << static_cast<const VLLicenseItem *>(row->data(0, Qt::UserRole).value<void *>());
    return VLLicenseSelection::of(items);
}

void LicenseView::showSelection()
{
    const VLLicenseSelection chosen = selection();
    if (chosen.isEmpty() && chosen.machinesForContainer.isEmpty()) {
        m_status->setText(localizedString("No selection"));
        return;
    }
    // Picks the singular for exactly 1, so zero takes the plural: "1 Font", "0 Machines".
    const auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(localizedString(n == 1 ? one : many));
    };
    const QString fontsAndMachines = localizedString("%1 and %2")
                                         .arg(count(chosen.containers.size(), "Font", "Fonts"),
                                              count(chosen.machines.size(), "Machine", "Machines"));
    // Two fonts and one machine give "2 Fonts and 1 Machine selected". Grouped by users, with one
    // user chosen, the text becomes "1 User, 2 Fonts and 1 Machine selected".
    if (m_search.query().groupBy >= VLLicenseSearch::Users)
        m_status->setText(localizedString("%1, %2 selected").arg(count(chosen.users.size(), "User", "Users"), fontsAndMachines));
    else
        m_status->setText(localizedString("%1 selected").arg(fontsAndMachines));
}

void LicenseView::showMenu(const QPoint &at)
{
    const VLLicenseSelection chosen = selection();
    // Filter and grouping come from the last query, not from the boxes, which the user may have
    // changed since. The menu has to fit the rows on screen.
    const int filter = m_search.query().filter;
    const int groupBy = m_search.query().groupBy;
    const bool byFont = groupBy == VLLicenseSearch::Fonts;
    const bool fonts = !chosen.containers.isEmpty(), machines = !chosen.machines.isEmpty();
    const bool users = !chosen.users.isEmpty(), pairs = !chosen.machinesForContainer.isEmpty();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("licenseMenu"));
    // An action reports success by returning true, and only then is the list redrawn. Each action
    // holds its own copy of the selection, so it works on what was selected when the menu opened.
    const auto add = [&](QMenu *into, const QString &title, bool enabled, std::function<bool()> action) {
        QAction *entry = into->addAction(title);
        entry->setEnabled(enabled);
        connect(entry, &QAction::triggered, this, [this, action] {
            if (action())
                showPage();
        });
    };
    QAction *modify = menu.addAction(localizedString("Modify License Information..."));
    modify->setEnabled(fonts);
    connect(modify, &QAction::triggered, this, [this, chosen] { modifyLicenseInformation(chosen.containers); });
    menu.addSeparator();
    if (groupBy >= VLLicenseSearch::Users) {
        // Offered only if users alone are selected, since a machine or font in the selection would
        // make "all licenses" of a user ambiguous. State 1 is the one stateText shows as "Reclaim
        // requested"; filter < 2 limits reclaiming to the under-licensed and assigned lists.
        add(&menu, localizedString("Reclaim All Font Licenses from Selected Users"),
            users && !machines && !fonts && filter < 2, [this, chosen] { return m_search.setStateForAllFontsOfUsers(1, chosen.users); });
        menu.addSeparator();
    }
    QMenu *reclaim = menu.addMenu(byFont ? localizedString("Reclaim Selected Font Licenses")
                                         : localizedString("Reclaim from Selected Machines"));
    // The same request serves both groupings and only the wording changes, because the fonts are
    // the parents in one tree and sit lower in the other.
    add(reclaim, byFont ? localizedString("from Selected Machines") : localizedString("Selected Font Licenses"),
        pairs && filter < 2, [this, chosen] { return m_search.setStateForFontsOnMachines(1, chosen.machinesForContainer); });
    add(reclaim, byFont ? localizedString("from All Machines") : localizedString("All Font Licenses"), fonts && filter < 2,
        [this, chosen] { return m_search.setStateForFontsOnAllMachines(1, chosen.containers); });
    add(&menu, byFont ? localizedString("Reclaim All Font Licenses from Selected Machines")
                      : localizedString("Reclaim Selected Font Licenses from All Machines"),
        machines && filter < 2, [this, chosen] { return m_search.setStateForAllFontsOnMachines(1, chosen.machines); });
    menu.addSeparator();
    // Builds two submenus of the same shape. Cancelling sends state 0 and is offered under filters
    // 0 and 3; clearing sends state 3 and is offered under filters 0 and 4. Under filter 3,
    // reclaim requested, the clearing entries are therefore all disabled.
    for (const auto &[tag, title, filterOk] : {std::tuple{0, localizedString("Cancel Reclaim License"), filter == 0 || filter == 3},
                                              std::tuple{3, localizedString("Clear Reclaimed License"), filter == 0 || filter == 4}}) {
        QMenu *sub = menu.addMenu(title);
        // Before C++20 a lambda can't capture a structured binding, so the tag is copied into a
        // plain variable.
        const int state = tag;
        add(sub, localizedString("for Selected Fonts on Selected Machines"), pairs && filterOk,
            [this, chosen, state] { return m_search.setStateForFontsOnMachines(state, chosen.machinesForContainer); });
        add(sub, localizedString("for Selected Fonts on All Machines"), fonts && filterOk,
            [this, chosen, state] { return m_search.setStateForFontsOnAllMachines(state, chosen.containers); });
        add(sub, localizedString("for All Fonts on Selected Machines"), machines && filterOk,
            [this, chosen, state] { return m_search.setStateForAllFontsOnMachines(state, chosen.machines); });
        menu.addSeparator();
    }
    // Unlike the entries above, this one doesn't depend on the filter; a selected machine is
    // enough.
    add(&menu, localizedString("Force Remove Selected Machines"), machines,
        [this, chosen] { return m_search.forceRemoveMachines(chosen.machines); });
    // The position arrives in the coordinates of the list's viewport, below the header, so it must
    // be mapped from there and not from the list itself.
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void LicenseView::modifyLicenseInformation(const QSet<qint64> &containerIds)
{
    VLServerController *server = m_session ? m_session->controller() : nullptr;
    if (!server)
        return;
    FontContainerList fonts;
    // Ids the controller no longer knows are left out, so the sheet may get fewer fonts than were
    // selected, or none.
    for (qint64 id : containerIds)
        if (const FontContainerPtr font = server->containerController().containerWithID(quint64(id)))
            fonts.append(font);
    auto *sheet = new LicenseInfoSheet(m_session, this);
    if (!sheet->prepare(fonts)) {
        // The sheet deletes itself on closing, but this one was never shown and so never closes.
        delete sheet;
        return;
    }
    connect(sheet, &LicenseInfoSheet::saved, this, [this](bool ok) {
        // Fonts no longer under-licensed leave that list.
        if (ok && m_search.query().filter == 0 && !m_search.items().empty())
            m_search.startSearch(m_search.query());
        if (ok)
            showPage();
    });
    // open returns at once, so the result arrives later through saved.
    sheet->open();
}
