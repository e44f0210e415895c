/*
 * Builds and runs the directory page of the admin console: LDAP options on top, and below them one
 * tab for the domains and one for importing users and groups. The controls hold what is being
 * edited; showDirectory() and domainSelectionChanged() fill them from the controller, while
 * saveDirectoryOptions() and domainForm() read them back. m_showing is raised while code fills
 * controls, so that handlers which check it do not take the filling for a user's edit. Rows of the
 * domain list run parallel to the controller's domains(), and rows of the import trees carry raw
 * pointers to objects reached through m_import, so both must be rebuilt when those change.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- Directory ---

namespace {
// The divider stops where the list and the form beside it still work.
void keepPanesUsable(QSplitter *split)
{
    // Both panes must already be in the splitter, because widget(0) and widget(1) are null before
    // that.
    split->widget(0)->setMinimumWidth(VLServerAccountController::kMinimumListWidth);
    split->widget(1)->setMinimumWidth(VLServerAccountController::kMinimumDetailWidth);
    // A minimum width alone does not stop a splitter from collapsing a pane to nothing when the
    // handle is dragged far enough.
    split->setChildrenCollapsible(false);
    // Extra window width goes to the form; the list keeps the width it was given.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
}
} // namespace

// Creates the controls and their connections without data; showDirectory() fills them later. The
// import page is built here too, which also creates m_import.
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
    split->setObjectName(QStringLiteral("tab_configSplitView"));
    split->addWidget(listPane);
    split->addWidget(pane);
    keepPanesUsable(split);
    split->setSizes({260, 700});
    m_directoryTabs = new QTabWidget(tab);
    m_directoryTabs->setObjectName(QStringLiteral("directoryTabs"));
    m_directoryTabs->setAccessibleName(localizedString("Directory sections"));
    m_directoryTabs->addTab(split, localizedString("Configuration"));
    m_directoryTabs->addTab(buildImportPage(), localizedString("Import"));
    layout->addWidget(m_directoryTabs, 1);
    // Connected after both tabs are in place, since adding the first tab already changes the
    // current index and would run this handler during construction. Page 1 is Import by the order
    // of the addTab() calls; the controller remembers it so that showDirectory() can open the same
    // page again.
    connect(m_directoryTabs, &QTabWidget::currentChanged, this, [this](int page) {
        m_controller->setImportPageActive(page == 1);
        if (page == 1)
            prepareImport();
    });

    // Marks the domain form as changed. The line edits report textEdited, which setText() does not
    // emit, but the combo box, spin box and check boxes also signal when code sets them, so
    // m_showing has to be checked here.
    const auto edited = [this] {
        if (!m_showing)
            m_saveDomain->setEnabled(true);
    };
    connect(m_domainName, &QLineEdit::textEdited, this, edited);
    connect(m_domainUser, &QLineEdit::textEdited, this, edited);
    connect(m_domainPassword, &QLineEdit::textEdited, this, [this, edited] {
        // The stored password is not put into the field, so its text cannot tell "left alone" from
        // "emptied on purpose". This flag makes the difference for domainForm().
        m_domainPasswordEdited = true;
        edited();
    });
    connect(m_domainBase, &QComboBox::editTextChanged, this, edited);
    connect(m_domainPort, &QSpinBox::valueChanged, this, edited);
    // While the standard port is ticked the port follows the SSL box: ticking SSL turns 389 into
    // 636, and unticking it turns it back. A port typed by hand, say 10389, stays as it is.
    connect(m_domainSSL, &QCheckBox::toggled, this, [this, edited](bool ssl) {
        if (m_domainDefaultPort->isChecked())
            m_domainPort->setValue(ssl ? 636 : 389);
        edited();
    });
    connect(m_domainDefaultPort, &QCheckBox::toggled, this, [this, edited](bool standard) {
        if (standard)
            m_domainPort->setValue(m_domainSSL->isChecked() ? 636 : 389);
        // The spin box is open for typing only when the standard port is off, so the two cannot
        // contradict each other.
        m_domainPort->setEnabled(!standard);
        edited();
    });
    // The login fields are disabled but keep their text, so unticking the box brings the entries
    // back. domainForm() still passes that text on, together with the anonymous flag.
    connect(m_domainAnonymous, &QCheckBox::toggled, this, [this, edited](bool anonymous) {
        m_domainUser->setEnabled(!anonymous);
        m_domainPassword->setEnabled(!anonymous);
        edited();
    });
    connect(m_domainsList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::domainSelectionChanged);
    // Clearing the selection is how a new domain is started: domainSelectionChanged() then finds
    // no record, loads the form for a null one and labels the button Add Domain.
    connect(m_addDomain, &QPushButton::clicked, this, [this] { m_domainsList->clearSelection(); });
    connect(m_removeDomain, &QPushButton::clicked, this, [this] {
        if (m_controller->removeDomain(m_domainsList->currentRow()))
            showDirectory();
    });
    connect(m_saveDomain, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem *> selected = m_domainsList->selectedItems();
        // -1 tells saveDomain() that no existing domain is being edited. Otherwise the row doubles
        // as the index into domains().
        const int index = selected.isEmpty() ? -1 : m_domainsList->row(selected.front());
        // Kept before the save because showDomains() rebuilds the list and refills the form; the
        // trimmed name is what finds the row to select again.
        const QString name = m_domainName->text().trimmed();
        if (m_controller->saveDomain(domainForm(), index))
            showDomains(name);
    });
    connect(m_fetchBases, &QPushButton::clicked, this, [this] {
        // The form is sent as it stands on screen, so search bases can be fetched for a domain
        // that has not been saved yet. An empty answer leaves the box untouched.
        const QStringList bases = m_controller->fetchSearchBases(domainForm());
        if (bases.isEmpty())
            return;
        // clear() also wipes the edit text, so it is saved first. A base the user had already
        // entered wins, even when it is not among the fetched ones; the first fetched base is used
        // only for an empty field. The refill runs with m_showing down, so the changes of text
        // enable the save button too.
        const QString current = m_domainBase->currentText();
        m_domainBase->clear();
        m_domainBase->addItems(bases);
        m_domainBase->setCurrentText(current.isEmpty() ? bases.front() : current);
    });
    // clicked comes from the user and not from setChecked(), so filling the box in showDirectory()
    // does not send the setting again. By now the box has already flipped, which is why a refusal
    // sets it to !on. The options are reloaded in either case, because the other controls depend
    // on this one.
    connect(m_useLdap, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_controller->setUseLdapAuthentication(on, m_directoryOptions)) {
            const QSignalBlocker blocker(m_useLdap);
            m_useLdap->setChecked(!on);
        }
        showDirectory();
    });
    connect(m_allowNonLdap, &QCheckBox::clicked, this, &AdminConsoleWindow::saveDirectoryOptions);
    connect(m_syncDaily, &QCheckBox::clicked, this, &AdminConsoleWindow::saveDirectoryOptions);
    // editingFinished waits until the user is done with the field, so stepping through hours and
    // minutes does not save at each step, and setTime() does not trigger it.
    connect(m_syncTime, &QTimeEdit::editingFinished, this, &AdminConsoleWindow::saveDirectoryOptions);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { m_controller->synchronizeWithDirectory(); });
    return tab;
}

// Reloads the page from the server's state in a fixed order: options, then domains, then the tab
// last used. The domains must be fresh before the import page is prepared, since prepareImport()
// builds its connection list from them.
void AdminConsoleWindow::showDirectory()
{
    // Kept as the baseline that saveDirectoryOptions() copies and changes.
    m_directoryOptions = m_controller->loadDirectoryOptions();
    const bool on = m_directoryOptions.useLdapAuthentication;
    m_showing = true;
    m_useLdap->setChecked(on);
    m_allowNonLdap->setChecked(m_directoryOptions.allowNonLdapUsers);
    // Needs both LDAP login switched on and a server new enough to know the option; the tooltip
    // explains only the second case.
    m_allowNonLdap->setEnabled(on && m_transport->versionIsAtLeast(8, 8593));
    if (!m_transport->versionIsAtLeast(8, 8593))
        m_allowNonLdap->setToolTip(localizedString("The option requires server version 1.8 or higher"));
    // A negative syncMinutes means no daily run.
    m_syncDaily->setChecked(on && m_directoryOptions.syncMinutes >= 0);
    m_syncDaily->setEnabled(on);
    // Minutes since midnight become a time: 135 shows as 02:15. With the daily run off, -1 is
    // raised to 0 and the disabled field shows 00:00.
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
    // The tab's own handler was blocked above, so the import page is prepared here. This also
    // covers the case where the page was already in front and no change of tab would have been
    // signalled.
    if (m_directoryTabs->currentIndex() == 1)
        prepareImport();
}

void AdminConsoleWindow::saveDirectoryOptions()
{
    if (m_showing)
        return;
    // Works on a copy, so that m_directoryOptions changes only once the save has succeeded.
    // useLdapAuthentication is carried over untouched; it has its own path through the click on
    // its check box.
    VLServerAccountController::DirectoryOptions options = m_directoryOptions;
    options.allowNonLdapUsers = m_allowNonLdap->isChecked();
    // The reverse of the conversion in showDirectory(): 02:15 gives 2 * 60 + 15 = 135, and an
    // unticked box gives -1.
    options.syncMinutes = m_syncDaily->isChecked() ? m_syncTime->time().hour() * 60 + m_syncTime->time().minute() : -1;
    m_syncTime->setEnabled(m_syncDaily->isChecked());
    if (m_controller->saveDirectoryOptions(options))
        m_directoryOptions = options;
}

void AdminConsoleWindow::showDomains(const QString &selectDomain)
{
    {
        // Holds back selection signals while the list is only partly filled.
        // domainSelectionChanged() is called once at the end instead, which also refreshes the
        // form when nothing ends up selected.
        const QSignalBlocker blocker(m_domainsList);
        m_domainsList->clear();
        for (const auto &domain : m_controller->domains()) {
            auto *item = new QListWidgetItem(recordText(*domain, "domain"));
            // 0 means the domain can be used, 2 and above that the login was refused, and other
            // values that it cannot be reached. prepareImport() offers only domains with 0.
            const int status = domain->intForKey("ldapConnectionStatus");
            item->setData(kIdRole, recordText(*domain, "domain"));
            if (status != 0)
                item->setToolTip(status >= 2 ? localizedString("The login was refused")
                                             : localizedString("The domain cannot be reached"));
            item->setIcon(style()->standardIcon(status == 0 ? QStyle::SP_DialogApplyButton
                                                            : QStyle::SP_MessageBoxWarning));
            // The item has to be in the list before setSelected(), which has no effect on an item
            // without a view.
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

// Loads the form from the selected domain, or from the controller's form for a null record when
// nothing is selected. Entries not yet saved are overwritten.
void AdminConsoleWindow::domainSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_domainsList->selectedItems();
    const int index = selected.isEmpty() ? -1 : m_domainsList->row(selected.front());
    // Valid because showDomains() adds one row per domain in the order of domains(); sorting or
    // filtering the list would break this lookup.
    const VLMapObject *record = index >= 0 ? m_controller->domains()[size_t(index)].get() : nullptr;
    const VLServerAccountController::DomainForm form = m_controller->formForDomain(record);
    m_showing = true;
    m_domainName->setText(form.domain);
    // SSL is set before the port on purpose. If the standard port is still ticked from the
    // previous domain, this can make the handler write 636 or 389 into the port, and the next line
    // then puts the real value back, for example 10636.
    m_domainSSL->setChecked(form.useSSL);
    m_domainPort->setValue(form.port);
    // The box is derived and not stored: 636 with SSL or 389 without counts as standard, while 636
    // without SSL does not.
    m_domainDefaultPort->setChecked(form.port == (form.useSSL ? 636 : 389));
    // Set directly as well, because the toggled handler does not run when the box already had this
    // state.
    m_domainPort->setEnabled(!m_domainDefaultPort->isChecked());
    m_domainAnonymous->setChecked(form.anonymous);
    m_domainUser->setText(form.username);
    m_domainPassword->clear();
    // The placeholder is the only sign that a password is stored; the field itself stays blank.
    m_domainPassword->setPlaceholderText(form.hasStoredPassword ? localizedString("Unchanged") : QString());
    m_domainPasswordEdited = false;
    m_domainHasStoredPassword = form.hasStoredPassword;
    m_domainUser->setEnabled(!form.anonymous);
    m_domainPassword->setEnabled(!form.anonymous);
    m_domainBase->clear();
    // The known search bases arrive as one string separated by semicolons, so "dc=a;dc=b" gives
    // two entries, and empty parts are dropped. Without a record an empty object stands in and
    // adds none.
    for (const QString &base : recordText(record ? *record : VLMapObject(), "allBaseSearchDNS").split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_domainBase->addItem(base);
    // Comes after the entries, because adding the first one to an empty box makes it current and
    // would replace this text.
    m_domainBase->setCurrentText(form.baseSearchDN);
    m_saveDomain->setText(record ? localizedString("Save Domain") : localizedString("Add Domain"));
    // Comes after the fields are filled: the form now matches its record, and the next edit by the
    // user enables the button.
    m_saveDomain->setEnabled(false);
    m_removeDomain->setEnabled(record != nullptr);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("Domain"), localizedString("Domains"),
                                                                unsigned(m_controller->domains().size()),
                                                                unsigned(selected.size())));
    m_showing = false;
}

// Collects the form as it stands, for saving as well as for fetching search bases. The text is
// passed on untrimmed, and the two password flags go along so that a blank password can be told
// from an unchanged one.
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
// Has two uses. In the directory tree it holds true once a row's children are filled in; in the
// member list it holds the pointer of a group row, whereas user rows keep theirs under kNodeRole.
constexpr int kLoadedRole = Qt::UserRole + 3;

// Reads back a pointer stored as an integer. The type is not checked, so T must be the type that
// was stored under that role. A role that was not set gives null, which is how user rows and group
// rows are told apart.
template<typename T>
T *nodeOf(QTreeWidgetItem *item, int role = kNodeRole)
{
    return item ? reinterpret_cast<T *>(item->data(0, role).value<quintptr>()) : nullptr;
}
} // namespace

// Builds the import page and the controller behind it. m_import comes first because the handlers
// connected below use it without a null check.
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
        // Ticked before connecting, as the filter would otherwise run before the tree exists.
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
    split->setObjectName(QStringLiteral("tab_importSplitView"));
    split->addWidget(m_importTree);
    split->addWidget(right);
    keepPanesUsable(split);
    split->setSizes({300, 660});
    layout->addWidget(split, 1);

    // activated reports only choices made by the user, so moving the box from code does not open a
    // connection.
    connect(m_importConnection, &QComboBox::activated, this, &AdminConsoleWindow::importConnectionChanged);
    connect(m_importTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        VLLDAPSourceItem *node = nodeOf<VLLDAPSourceItem>(item);
        // fillImportChildren() sets this mark. A failed load returns before that, so closing and
        // opening the row again repeats the request.
        if (!node || item->data(0, kLoadedRole).toBool())
            return;
        // Each level is asked for the first time it is opened.
        if (!node->childsLoaded() && !node->loadChildsIncludingSearchDN(true))
            return;
        // Newly loaded children have not seen the check boxes yet, so the filter is applied before
        // rows are made from them. No search set is passed here, unlike in applyImportFilter().
        node->setShows(m_showSecurityGroups->isChecked(), m_showDistributionGroups->isChecked(),
                       m_showContainers->isChecked(), std::nullopt);
        fillImportChildren(item, node);
    });
    connect(m_importTree, &QTreeWidget::itemSelectionChanged, this, &AdminConsoleWindow::importSelectionChanged);
    connect(m_importMembers, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // itemChanged also fires while showImportMembers() fills the rows, and writing those
        // states back would be pointless. Ticks live in column 0.
        if (m_showing || column != 0)
            return;
        const bool checked = item->checkState(0) == Qt::Checked;
        if (auto *user = nodeOf<VLLDAPUserItem>(item))
            user->setIsChecked(checked);
        else if (auto *group = nodeOf<VLLDAPGroupItem>(item, kLoadedRole))
            group->setIsChecked(checked);
        updateImportButtons();
    });
    // Users without a level of their own show the default.
    connect(m_importDefaultLevel, &QComboBox::activated, this, &AdminConsoleWindow::showImportMembers);
    connect(m_importMonitor, &QCheckBox::toggled, this, &AdminConsoleWindow::updateImportButtons);
    // The three bulk buttons change the members behind the list and then redraw it, so the rows
    // need no updating one by one.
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
        // The default level and the monitor box are reset before the redraw, because
        // showImportMembers() reads both. A level missing from the list gives -1 from findData()
        // and falls back to the first entry.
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

// Brings the import page up to date when it is opened or the directory is reloaded, keeping the
// connection if its domain is still on offer.
void AdminConsoleWindow::prepareImport()
{
    // Only domains the server can reach are offered.
    const QString chosen = m_importConnection->currentIndex() > 1 ? m_importConnection->currentText() : QString();
    {
        const QSignalBlocker blocker(m_importConnection);
        m_importConnection->clear();
        // Entry 0 is "No Connection" and entry 1 the separator, so domains start at 2. That is why
        // indexes are compared with 1 here and in importConnectionChanged().
        m_importConnection->addItem(localizedString("No Connection"));
        m_importConnection->insertSeparator(1);
        for (const auto &domain : m_controller->domains())
            if (domain->intForKey("ldapConnectionStatus") == 0)
                m_importConnection->addItem(recordText(*domain, "domain"));
        // The choice is looked up by name since positions may shift: a domain at 3 moves to 2 when
        // the one before it becomes unreachable. If the chosen one is gone, the box returns to "No
        // Connection" and the connection is closed below.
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
    // The rows point to nodes below the root, so without a root they must go before
    // importSelectionChanged() reads the selected one.
    if (!m_import->root())
        m_importTree->clear();
    importSelectionChanged();
}

void AdminConsoleWindow::importConnectionChanged(int index)
{
    // The rows go first, because the nodes they point to belong to the connection that is about to
    // be dropped or replaced.
    m_importTree->clear();
    if (index <= 1) {
        m_import->disconnect();
        importSelectionChanged();
        return;
    }
    const QString name = m_importConnection->itemText(index);
    const VLMapObject *record = nullptr;
    // Matches by the displayed name; the loop does not stop at a hit, so the last of two equal
    // names would be taken.
    for (const auto &domain : m_controller->domains())
        if (recordText(*domain, "domain") == name)
            record = domain.get();
    VLLDAPSourceItem *root = record ? m_import->connectToDomain(*record) : nullptr;
    // An unsuccessful connection puts the box back to "No Connection", so it does not name a
    // domain whose tree is not shown.
    if (!root) {
        const QSignalBlocker blocker(m_importConnection);
        m_importConnection->setCurrentIndex(0);
        importSelectionChanged();
        return;
    }
    applyImportFilter();
}

// Replaces the rows below an item with the node's current children. Callers run setShows()
// beforehand so that the filter is in force.
void AdminConsoleWindow::fillImportChildren(QTreeWidgetItem *item, VLLDAPSourceItem *node)
{
    qDeleteAll(item->takeChildren());
    for (int i = 0; i < node->numberOfChildItems(); ++i) {
        VLLDAPSourceItem *child = node->childAtIndex(i);
        auto *row = new QTreeWidgetItem(item, {child->title()});
        row->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        row->setIcon(0, style()->standardIcon(child->isLeaf() ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        // Levels already loaded are built at once, without a request. Others get just an expansion
        // arrow, if they can be opened, and are filled by the itemExpanded handler.
        if (child->childsLoaded() && !child->isLeaf()) {
            row->setData(0, kLoadedRole, true);
            fillImportChildren(row, child);
        } else {
            row->setChildIndicatorPolicy(child->isItemExpandable() ? QTreeWidgetItem::ShowIndicator
                                                                   : QTreeWidgetItem::DontShowIndicator);
        }
    }
    // Without this mark, opening the row would delete and rebuild everything below it.
    item->setData(0, kLoadedRole, true);
}

// Applies the check boxes and the search text and rebuilds the tree from the root. The selection
// moves to the root, and rows opened by the user are closed again.
void AdminConsoleWindow::applyImportFilter()
{
    VLLDAPSourceItem *root = m_import->root();
    if (!root)
        return;
    root->setShows(m_showSecurityGroups->isChecked(), m_showDistributionGroups->isChecked(),
                   m_showContainers->isChecked(), preparedSearchStringSet(m_importSearch->text()));
    // Clearing, expanding and selecting would run the tree's handlers halfway through;
    // importSelectionChanged() is called once at the end instead.
    const QSignalBlocker blocker(m_importTree);
    m_importTree->clear();
    auto *top = new QTreeWidgetItem(m_importTree, {root->title()});
    top->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root)));
    top->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    fillImportChildren(top, root);
    top->setExpanded(true);
    top->setSelected(true);
    // Makes the root the current row for the keyboard; NoUpdate leaves the selection made above
    // alone.
    m_importTree->setCurrentItem(top, 0, QItemSelectionModel::NoUpdate);
    importSelectionChanged();
}

void AdminConsoleWindow::importSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_importTree->selectedItems();
    VLLDAPSourceItem *node = selected.isEmpty() ? nullptr : nodeOf<VLLDAPSourceItem>(selected.front());
    // Members are loaded only for a different node or when there are none yet. Coming back with
    // the same node, as when filtering with the root selected, keeps them and the ticks not yet
    // saved.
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

// Rebuilds the member list from m_import, with users and nested groups, and gives each user row a
// pop-up for the security level. The pop-ups follow in a second pass, which also sets their tab
// order.
void AdminConsoleWindow::showImportMembers()
{
    m_showing = true;
    m_importMembers->clear();
    const bool monitor = m_importMonitor->isChecked();
    std::vector<std::pair<QTreeWidgetItem *, VLLDAPUserItem *>> levelRows;
    // A std::function, because the lambda calls itself for nested groups.
    std::function<void(const VLLDAPGroupItem &, QTreeWidgetItem *)> add;
    add = [&](const VLLDAPGroupItem &group, QTreeWidgetItem *parent) {
        for (const auto &user : group.users()) {
            auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_importMembers);
            row->setText(0, user->title());
            row->setText(1, recordText(*user->user(), "realName"));
            row->setText(2, user->isImported() ? localizedString("Imported") : localizedString("Not imported"));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            row->setCheckState(0, user->isChecked() ? Qt::Checked : Qt::Unchecked);
            // The row only borrows the user; it must not outlast the members it was built from.
            row->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(user.get())));
            levelRows.emplace_back(row, user.get());
        }
        for (const auto &child : group.groups()) {
            auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_importMembers);
            row->setText(0, child->title());
            row->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Groups get a tick box only if the monitor box is on when the list is drawn. The
            // flags are set explicitly, as a new row is checkable by default.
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
    // Each user's level as a pop-up of the levels; a user already on the server keeps the
    // level given there. Tab goes from the list through the pop-ups in row order.
    QWidget *previous = m_importMembers;
    for (const auto &[row, user] : levelRows) {
        auto *levels = new QComboBox;
        for (int i = 0; i < m_importDefaultLevel->count(); ++i)
            levels->addItem(m_importDefaultLevel->itemText(i), m_importDefaultLevel->itemData(i));
        // A level that is not in the list gives -1, and the row then shows the default. This only
        // displays it: the level is stored when the user picks one, since activated does not fire
        // for setCurrentIndex().
        const int own = levels->findData(user->chosenSecurityLevel());
        levels->setCurrentIndex(own >= 0 ? own : m_importDefaultLevel->currentIndex());
        levels->setEnabled(!user->isImported());
        levels->setAccessibleName(localizedString("Security level of %1").arg(user->title()));
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        VLLDAPUserItem *chosen = user;
        connect(levels, &QComboBox::activated, this, [this, levels, chosen](int index) {
            chosen->setChosenSecurityLevel(levels->itemData(index).toInt());
            updateImportButtons();
        });
        // The tree takes ownership of the pop-up. This also brings it into the tree's window,
        // which setTabOrder() needs, so it has to come first.
        m_importMembers->setItemWidget(row, 3, levels);
        QWidget::setTabOrder(previous, levels);
        previous = levels;
    }
    // Leads from the last pop-up on to the default level. Without pop-ups the existing tab order
    // stays.
    if (previous != m_importMembers)
        QWidget::setTabOrder(previous, m_importDefaultLevel);
    m_importMembers->expandAll();
    // Measured after expanding, so that nested names count towards the width.
    m_importMembers->resizeColumnToContents(0);
    m_showing = false;
    updateImportButtons();
}

// Enables the buttons by what they could change at the moment. Without loaded members the three
// selection buttons are off.
void AdminConsoleWindow::updateImportButtons()
{
    const VLLDAPGroupItem *members = m_import->members();
    m_importSelectAll->setEnabled(members && members->hasSelectableUser());
    m_importDeselectAll->setEnabled(members && members->hasDeselectableUser());
    m_importInvert->setEnabled(members && !(members->users().empty() && members->groups().empty()));
    // The default level and the monitor box are compared as they stand in the controls, because
    // save() receives them only when the user saves.
    const bool changed = m_import->hasChanges(m_importDefaultLevel->currentData().toInt(), m_importMonitor->isChecked(),
                                              m_controller->useLdapAuthentication());
    m_importSave->setEnabled(changed);
    m_importRevert->setEnabled(changed);
}
