/*
 * Holds the frame around the console's tabs: construction, foldable sections, linked dividers, tab
 * switching, unsaved edits and the registry of open windows. The constructors only build the
 * controls; reloadData must follow to read users and rights, enable the tabs and fill the one
 * shown. Edits are tracked by a single flag for the shown tab, and switching tabs or closing the
 * window passes through the same question, which saves, drops or keeps them. The functions at the
 * end keep one window per session and close it when the login ends.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "server/session/vlserversession.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- The window ---

AdminConsoleWindow::AdminConsoleWindow(VLServerSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    // The transport has to exist before build, which hands a reference to it to both controllers.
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

// Creates the controllers, the tabs and the bottom bar, then connects them. It reads no records;
// that is left to reloadData.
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
    // The order must match the Tab enum, because its values are used as tab indexes. The build
    // calls also append their splitters to m_splitters, which splitter() indexes by the same
    // numbers.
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
    // An empty range makes Qt show a moving busy bar instead of a percentage.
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
    // Needs both buttons and the controller, which it uses without checking, so it cannot move
    // further up.
    setValuesChanged(false);

    connect(m_save, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(m_revert, &QPushButton::clicked, this, [this] { revertChanges(); });
    // Counts instead of storing the flag, because operations can overlap. Two starts give 2, the
    // first end gives 1 and the bar stays, and the second end gives 0 and hides it.
    connect(m_controller.get(), &VLServerAccountController::busyChanged, this, [this](bool busy) {
        m_busy += busy ? 1 : -1;
        m_progress->setVisible(m_busy > 0);
    });
    connect(m_controller.get(), &VLServerAccountController::progressSheetStarted, this, [this](const QString &message) {
        // A new message replaces a sheet that is still open. The QPointer becomes null when its
        // dialog is deleted, so this is harmless after a sheet that has already ended.
        delete m_progressSheet;
        m_progressSheet = new QProgressDialog(message, QString(), 0, 0, this);
        m_progressSheet->setObjectName(QStringLiteral("consoleProgressSheet"));
        m_progressSheet->setWindowTitle(message);
        m_progressSheet->setCancelButton(nullptr);
        m_progressSheet->setWindowModality(Qt::WindowModal);
        m_progressSheet->setMinimumDuration(0);
        m_progressSheet->show();
    });
    connect(m_controller.get(), &VLServerAccountController::progressSheetEnded, this, [this] {
        if (m_progressSheet)
            m_progressSheet->deleteLater();
    });
    // The filter receives the address of the counter rather than a copy, so later changes to the
    // count are visible through it.
    qApp->installEventFilter(new InputWhileBusyFilter(this, &m_busy));
    // Connected after the tabs are added, since adding the first one already emits currentChanged
    // and would start loading during construction.
    connect(m_tabs, &QTabWidget::currentChanged, this, &AdminConsoleWindow::tabChanged);
    // Picks the first argument from the build number: 9295 asks for 9 and 9295, while 9294 asks
    // for 8 and 9294. Both editors must exist by now, so this follows the building of the tabs.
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
        // Prefixing the tab keeps the keys apart: "users" gives "users_sub_offline", so users and
        // groups can fold the same section independently.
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
            // A total of 0 means the splitter has no sizes yet and there is nothing to divide.
            // With a stored width of 300 and panes of 260 and 700, the total of 960 becomes 300
            // and 660.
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
    // Extra width goes to the details when the window grows, and the list keeps its width.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    const int width = VLServerAccountController::listPaneWidth();
    // Without a stored width the list starts at 260. These are provisional proportions until
    // restoreSections applies the width to the real size.
    split->setSizes({width > 0 ? width : 260, 700});
    m_splitters.push_back(split);
    // splitterMoved is emitted for a dragged handle, not for setSizes, so adjusting the other
    // splitters does not set off further rounds. Each keeps its own total: a drag to 320 turns 960
    // into 320 and 640.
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

// Gives null for a tab without a list divider. With three splitters registered, DirectoryTab has
// the value 3 and falls outside the range.
QSplitter *AdminConsoleWindow::splitter(Tab tab) const
{
    return tab >= 0 && size_t(tab) < m_splitters.size() ? m_splitters[size_t(tab)] : nullptr;
}

void AdminConsoleWindow::renderFarmChanged()
{
    // A render farm logs in with its name and password only; the box is not part of the record.
    const bool renderFarm = m_userRenderFarm->isChecked();
    // Names that have no section in this window yield null from the map and are skipped.
    for (const QString &name : VLServerAccountController::sectionsHiddenForRenderFarm())
        if (DetailSection *hidden = m_sections.value(name))
            hidden->setVisible(!renderFarm);
    // Hiding a row leaves its value in place, and saveUser still reads it.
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
    // Tells tabChanged that no tab counts as shown, so it loads without asking about edits.
    // Callers that want to keep edits have to ask before reloadData.
    m_shownTab = -1;
    // Setting the index that is already current emits no signal, so tabChanged has to be called
    // directly in that case.
    if (tab != m_tabs->currentIndex())
        m_tabs->setCurrentIndex(tab);
    else
        tabChanged(tab);
}

// Looks up the logged-in user among the loaded users, so it must run after reloadUsers. If that
// user or its level is missing, every right counts as denied and these four tabs are disabled. The
// Statistics tab keeps the state given to build.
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
    // Clearing the edits also clears the controller's note of changed membership. Raising the flag
    // leaves that note alone.
    if (!changed)
        m_controller->setMembershipChanged(false);
}

// True means the caller may go on: nothing was pending, the save succeeded or the edits were given
// up. The answer is the position in the button list, so 0 saves, 1 discards and anything else
// cancels. Reordering the buttons means changing these comparisons.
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

bool AdminConsoleWindow::askToSaveBeforeLeaving()
{
    if (!m_valuesChanged)
        return true;
    // Brings the window to the front first, so the user can see which console the question is
    // about.
    show();
    raise();
    activateWindow();
    return askForSavingBeforeChangingSelection();
}

void AdminConsoleWindow::closeWithoutAsking()
{
    // Has to be set before close(), which runs closeEvent and its check at once.
    m_closeWithoutAsking = true;
    close();
}

void AdminConsoleWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closeWithoutAsking && !askForSavingBeforeChangingSelection()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool AdminConsoleWindow::saveChanges()
{
    // Goes by m_shownTab, not by the tab widget's index. When the question comes up during a tab
    // change, the widget is already on the new tab while the edits belong to the old one.
    switch (m_shownTab) {
    case UsersTab: return saveUser();
    case GroupsTab: return saveGroup();
    case LevelsTab: return saveLevel();
    default: return true;
    }
}

void AdminConsoleWindow::revertChanges()
{
    // Cleared first so that the selection handlers called below find no pending edits.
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
    // With edits on Users (0), a click on Groups (1) asks first. On cancel the widget goes back to
    // 0 with its signals blocked, so this method does not run again, and m_shownTab never left 0.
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
    // The flag is good for one tab change only. It is cleared whichever tab comes up, so a later
    // visit to Users, Groups or Levels reads fresh records.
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

// --- One window per session ---

namespace AdminConsoleWindows {

namespace {
// An entry outlives its window, but its QPointer then reads as null, which show() treats as no
// window open.
QMap<VLServerSession *, QPointer<AdminConsoleWindow>> &windows()
{
    static QMap<VLServerSession *, QPointer<AdminConsoleWindow>> open;
    return open;
}
} // namespace

// Returns null without a logged-in session that may see the accounts. An open console is only
// brought to the front and keeps its data and edits; a new one is loaded.
AdminConsoleWindow *show(VLServerSession *session)
{
    if (!session || !session->isLoggedIn() || !session->rights().canSeeAccountManagment)
        return nullptr;
    QPointer<AdminConsoleWindow> &window = windows()[session];
    if (!window) {
        window = new AdminConsoleWindow(session);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The console goes with its session's login.
        // Without a login nothing could be saved any more.
        QObject::connect(session, &VLServerSession::changed, window, [session, w = window.data()] {
            if (!session->isLoggedIn())
                w->closeWithoutAsking();
        });
        QObject::connect(session, &QObject::destroyed, window, &AdminConsoleWindow::closeWithoutAsking);
        // Shown before loading, because restoreSections needs the splitters to have their real
        // sizes.
        window->show();
        window->reloadData();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

// Stops at the first cancel. Consoles asked before it have already saved or dropped their edits,
// and that is not undone.
bool askToSaveAll()
{
    for (const QPointer<AdminConsoleWindow> &window : windows())
        if (window && !window->askToSaveBeforeLeaving())
            return false;
    return true;
}

void closeAll()
{
    for (const QPointer<AdminConsoleWindow> &window : windows())
        if (window)
            window->closeWithoutAsking();
    // Clearing removes only the entries. The pointers do not own the windows, which delete
    // themselves on closing.
    windows().clear();
}

} // namespace AdminConsoleWindows
