/*
 * Keeps the state behind the mini window and reports changes by signals, so the window redraws by
 * asking again instead of being handed data. One flag, stored inverted in the user defaults,
 * decides between a flat font list fed by a source menu and a tree of sets. Entering a view
 * rebuilds its data from the sources controller: the menu in the first case, a snapshot of the
 * servers in the second. Activation works on the set selected in the tree, narrows its containers
 * to those that may change, and passes them to the font engine between a started and a finished
 * signal. Sheet requests are granted one at a time.
 */
#include "browser/minicontroller.h"

#include "activation/fontcontroller.h"
#include "library/collectionadditions.h"
#include "additions/localization.h"
#include "browser/serverfontaccess.h"
#include "browser/sourcescontroller.h"
#include "server/connection/vlservercontroller.h"
#include "sets/fontset.h"
#include "additions/userdefaults.h"

#include <QPointer>

namespace {

// QPointer turns null by itself when the controller is destroyed, so sharedController() never
// hands out a dangling pointer.
QPointer<MiniController> g_shared;

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

bool typeIn(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Containers as the selection the activation questions take.
LibrarySelection selectionOf(const FontContainerList &containers)
{
    return LibrarySelection(containers.cbegin(), containers.cend());
}

// `enabled` stays false and `item` null, which is how updateSourceMenu tells a label from a source
// it can choose.
MiniMenuEntry label(const QString &title)
{
    MiniMenuEntry entry;
    entry.isLabel = true;
    entry.title = title;
    return entry;
}

MiniMenuEntry sourceEntry(const SourceItemPtr &item)
{
    MiniMenuEntry entry;
    entry.title = item->title();
    entry.item = item;
    entry.enabled = true;
    entry.tag = item->serialID();
    entry.isFolder = typeIn(item->type(), {8, 121});
    // A folder without children stays a folder but gets no arrow.
    entry.isExpandable = entry.isFolder && item->count() != 0;
    return entry;
}

} // namespace

// The controller made last becomes the shared one. The stored setting says whether Set View is
// chosen, hence the negation here and in changeMode.
MiniController::MiniController(SourcesController *sources, LibraryController *fontList,
                               QObject *parent)
    : QObject(parent), m_sources(sources), m_fontList(fontList)
{
    g_shared = this;
    m_fontView = !defaults().boolForKey(QStringLiteral("minitpxSetviewSelected"));
}

MiniController::~MiniController() = default;

MiniController *MiniController::sharedController() { return g_shared.data(); }

// --- Views ---

void MiniController::changeMode(int tag)
{
    // Any other tag, such as the default 0, leaves the view and its stored setting alone but still
    // rebuilds that view's data below.
    if (tag == FontViewTag || tag == SetViewTag) {
        m_fontView = tag == FontViewTag;
        defaults().setBool(!m_fontView, QStringLiteral("minitpxSetviewSelected"));
    }
    if (m_fontView)
        updateSourceMenu();
    else
        updateUserInterfaceForSetsView();
    // A selection does not survive entering a view, even when it is the same view again; the
    // window has to report the selected row anew through setSelectedSet.
    m_selectedSet.reset();
    emit modeChanged();
    emit reloadRequested();
}

QString MiniController::modeTitle() const
{
    return m_fontView ? localizedString("Font View") : localizedString("Set View");
}

bool MiniController::detailedFormat() const
{
    return defaults().boolForKey(QStringLiteral("miniviewShowsDetailedFormat"));
}

void MiniController::toggleDetailedFormatView()
{
    defaults().setBool(!detailedFormat(), QStringLiteral("miniviewShowsDetailedFormat"));
    emit modeChanged();
}

bool MiniController::wysiwyg() const
{
    return defaults().boolForKey(QStringLiteral("WYSIWYGfontList"));
}

void MiniController::toggleWYSIWYGMode()
{
    defaults().setBool(!wysiwyg(), QStringLiteral("WYSIWYGfontList"));
    emit wysiwygChanged();
    emit reloadRequested();
}

QString MiniController::wysiwygSizeText() const
{
    return QStringLiteral("%1 pt").arg(defaults().integerForKey(QStringLiteral("WYSIWYGsize")));
}

bool MiniController::formatColumnShown(const QString &identifier) const
{
    // With the font list showing, exactly one of the two format columns is shown, depending on the
    // detailed setting; another identifier gives false.
    if (!m_fontView)
        return false;
    return identifier == (detailedFormat() ? QLatin1String("formatName")
                                           : QLatin1String("formatNameShort"));
}

// --- Source menu ---

void MiniController::addSets(const SourceItemList &items, QList<MiniMenuEntry> &menu) const
{
    for (const SourceItemPtr &item : items) {
        if (!item)
            continue;
        MiniMenuEntry entry = sourceEntry(item);
        // The submenu must be filled before the append, since the menu stores a copy of the entry.
        // Folders nest to whatever depth the sets have.
        if (entry.isFolder)
            addSets(item->subSets(), entry.submenu);
        menu.append(entry);
    }
}

QList<SpecialSet::Ptr> MiniController::expandableServers() const
{
    QList<SpecialSet::Ptr> servers;
    for (const SpecialSet::Ptr &server : m_sources->serversItem()->specialSubSets())
        if (server && server->type() == SourceItemTypeServer && server->isItemExpandable())
            servers.append(server);
    return servers;
}

// Rebuilds the whole menu, then settles which source is selected. Local sources come first, if the
// library is shown, followed by one labelled group for each expandable server.
void MiniController::updateSourceMenu()
{
    QList<MiniMenuEntry> menu;
    // Index 0 is reserved for this entry: setSelectedSourceItem writes the chosen source into it,
    // and the search for a first source starts behind it.
    menu.append(label(QString()));  // the button's title entry
    if (ServerListener::sharedController().showLibrary()) {
        menu.append(sourceEntry(m_sources->fontsSet()));
        if (defaults().boolForKey(QStringLiteral("showNimbrel")))
            for (const SpecialSet::Ptr &item : m_sources->librarySet()->specialSubSets())
                if (item && item->type() == SourceItemTypeNimbrel)
                    menu.append(sourceEntry(item));
        menu.append(label(localizedString("SETS")));
        addSets(m_sources->normalSetsSet()->subSets(), menu);
    }
    for (const SpecialSet::Ptr &server : expandableServers()) {
        menu.append(label(server->title()));
        if (const SpecialSet::Ptr fonts = server->_serverFontLibraryItem())
            menu.append(sourceEntry(fonts));
        SourceItemList sets = server->subSets();
        // Filters a local copy, so the server keeps its full list. Null items go here too, before
        // their type would be read.
        sets.removeIf([](const SourceItemPtr &item) {
            return !item || !typeIn(item->type(), {120, 121, 122});
        });
        addSets(sets, menu);
    }
    m_sourceMenu = menu;

    // The source list's selection when the mini window can show it, else the first source.
    SourceItemPtr choice = m_sources->selectedSet();
    // A selection of another type is replaced by the first enabled top-level entry that has an
    // item; submenus are not searched. With no such entry the choice stays null and the button is
    // left without a source.
    if (!choice || !typeIn(choice->type(), {1, 6, 7, 8, 112, 120, 121})) {
        choice.reset();
        for (int i = 1; i < m_sourceMenu.size() && !choice; ++i)
            if (m_sourceMenu.at(i).enabled && m_sourceMenu.at(i).item)
                choice = m_sourceMenu.at(i).item;
    }
    emit sourceMenuChanged();
    setSelectedSourceItem(choice);
}

void MiniController::setSelectedSourceItem(const SourceItemPtr &item)
{
    // Null is allowed: it clears the button's title and item but leaves the selection of the
    // source list as it is.
    m_selectedSource = item;
    if (!m_sourceMenu.isEmpty()) {
        m_sourceMenu.first().title = item ? item->title() : QString();
        m_sourceMenu.first().item = item;
    }
    // The comparison keeps updateSourceMenu, which often passes the current selection straight
    // back, from selecting it a second time.
    if (item && m_sources->selectedSet() != item)
        m_sources->selectItem(item);
    emit sourceMenuChanged();
    emit reloadRequested();
}

// --- Set View ---

void MiniController::updateUserInterfaceForSetsView()
{
    // A snapshot: numberOfChildren and child both read the server rows from this list, so counts
    // and indexes agree until the next call replaces it.
    m_serverItemList = expandableServers();
    m_radioEnabled[0] = m_radioEnabled[1] = true;
    // Without the local library the tree is forced to the servers. With no servers at all, the
    // server button is disabled only while the local sets are showing; if the server side is
    // selected, both buttons stay enabled, so the local sets can still be reached.
    if (!ServerListener::sharedController().showLibrary()) {
        m_radioEnabled[0] = false;
        m_localSetSelected = false;
    } else if (m_sources->serversItem()->specialSubSets().isEmpty() && m_localSetSelected) {
        m_radioEnabled[1] = false;
    }
    emit modeChanged();
    emit reloadRequested();
}

void MiniController::setSelectedSetViewType(int tag)
{
    m_localSetSelected = tag == 0;
    // The selected row belongs to the tree being left, so it is dropped.
    m_selectedSet.reset();
    emit reloadRequested();
}

SourceItemPtr MiniController::setViewRoot() const
{
    return m_localSetSelected ? m_sources->normalSetsSet() : nullptr;
}

// Must count the same children that child() returns by index. A null item means the root: the
// local sets item, which goes through this method once more as a real item, or else the list of
// servers. A server counts its sub-sets directly instead of using count().
int MiniController::numberOfChildren(const SourceItemPtr &item) const
{
    if (!item) {
        if (m_fontView)
            return 0;
        const SourceItemPtr root = setViewRoot();
        return root ? numberOfChildren(root) : int(m_serverItemList.size());
    }
    if (item->type() == SourceItemTypeServer)
        return int(item->subSets().size());
    return item->count();
}

SourceItemPtr MiniController::child(const SourceItemPtr &item, int index) const
{
    if (index < 0)
        return nullptr;
    // Null resolves to the local root first; if that is null too, the servers are the top rows.
    const SourceItemPtr parent = item ? item : setViewRoot();
    if (!parent)
        return index < m_serverItemList.size() ? m_serverItemList.at(index) : nullptr;
    if (parent->type() == SourceItemTypeServer) {
        const SourceItemList sets = parent->subSets();
        return index < sets.size() ? sets.at(index) : nullptr;
    }
    return parent->itemAtIndex(index);
}

bool MiniController::isItemExpandable(const SourceItemPtr &item) const
{
    if (!item)
        return false;
    if (item->type() == SourceItemTypeServer)
        return !item->subSets().isEmpty();
    return item->isItemExpandable();
}

// The type of the value depends on the item: a collection gives a bool, true while it is not
// hidden, and other sets give the activity state as a number. An invalid value means the row has
// no status.
QVariant MiniController::statusValue(const SourceItemPtr &item) const
{
    if (!item)
        return {};
    if (const auto set = std::dynamic_pointer_cast<FontSet>(item)) {
        if (set->type() == SourceItemTypeCollection)
            return !set->collectionIsHidden();
        return set->stateForContainerActivity();
    }
    if (item->type() == SourceItemTypeSystemFontFolder)
        return item->stateForContainerActivity();
    return {};
}

bool MiniController::checkboxVisible(const SourceItemPtr &item) const
{
    if (!item)
        return false;
    const int type = item->type();
    // A collection has a checkbox whatever the type list says; other font sets have one unless
    // their type is listed. Items that are not font sets need one of the two types at the end.
    if (std::dynamic_pointer_cast<FontSet>(item))
        return type == SourceItemTypeCollection
               || !typeIn(type, {21, 30, 31, 32, 33, 51, 52});
    return typeIn(type, {5, 6});
}

bool MiniController::checkboxEnabled(const SourceItemPtr &item) const
{
    if (!checkboxVisible(item))
        return false;
    // A collection's checkbox stands for its visibility, so it does not depend on whether fonts
    // can be activated.
    if (item->type() == SourceItemTypeCollection)
        return true;
    return item->canActivateOrDeactivateContainedFonts();
}

int MiniController::rowHeight(const SourceItemPtr &item) const
{
    return item && item->type() == SourceItemTypeServers ? 20 : 18;
}

QString MiniController::toolTip(const SourceItemPtr &item) const
{
    if (item && typeIn(item->type(), {6, 7, 8, 120, 121}))
        return item->comment();
    return {};
}

bool MiniController::showsBadge(const SourceItemPtr &item) const
{
    // Types without a badge are ruled out before any setting is read. A smart set then needs both
    // settings, other items just the general one.
    if (!item || typeIn(item->type(), {101, 110, 111, 199, 9, 10, 11}))
        return false;
    if (!defaults().boolForKey(QStringLiteral("showInfoBadges")))
        return false;
    return item->type() != SourceItemTypeSmartSet
           || defaults().boolForKey(QStringLiteral("showInfoBadgesForSmartGroups"));
}

bool MiniController::showsMenuBadge(const SourceItem &item)
{
    return defaults().boolForKey(QStringLiteral("showInfoBadges"))
           && (item.type() != SourceItemTypeSmartSet
               || defaults().boolForKey(QStringLiteral("showInfoBadgesForSmartGroups")));
}

// --- Activation ---

bool MiniController::selectedItemActivates() const
{
    // Null in Font View, so the activation questions answer false there. A true result also
    // guarantees a non-null selectedSet(), which the callers rely on when they dereference it
    // after the &&.
    const SourceItemPtr item = selectedSet();
    return item && typeIn(item->type(), {6, 7, 8, 120, 121});
}

FontContainerList MiniController::selectedContainers() const
{
    FontContainerList containers;
    const SourceItemPtr item = selectedSet();
    if (!item)
        return containers;
    // Each container is asked about alone, so one that cannot be switched drops out without
    // blocking the rest of the set.
    for (const FontContainerPtr &container : item->containers())
        if (container && canActivateOrDeactivateContainedFonts(selectionOf({container})))
            containers.append(container);
    return containers;
}

bool MiniController::canActivateFonts() const
{
    return selectedItemActivates()
           && canActivateContainedFonts(selectionOf(selectedSet()->containers()));
}

bool MiniController::canDeactivateFonts() const
{
    return selectedItemActivates()
           && canDeactivateContainedFonts(selectionOf(selectedSet()->containers()));
}

namespace {

qint64 faceCount(const FontContainerList &containers)
{
    qint64 faces = 0;
    // A null container adds nothing: containers with 4 and 1 faces and a null one give 5.
    for (const FontContainerPtr &container : containers)
        faces += container ? qint64(container->count()) : 0;
    return faces;
}

} // namespace

void MiniController::activateSelectedFonts()
{
    FontContainerList containers = selectedContainers();
    // Adds the server fonts still to be downloaded, which selectedContainers may have left out.
    // Those that may only be previewed stay out, and the contains() test keeps a container from
    // being listed twice.
    if (selectedItemActivates())
        for (const FontContainerPtr &container : selectedSet()->containers())
            if (container && container->isNotDownloadedFromServer() && !container->canOnlyPreviewButNotDownload()
                && !containers.contains(container))
                containers.append(container);
    if (containers.isEmpty())
        return;
    // Server fonts not on this computer are downloaded by their own server first (which then
    // activates them); the rest goes to the engine at once.
    const ServerFontAccess::ActivationSplit split = ServerFontAccess::splitForActivation(containers);
    ServerFontAccess::requestDownloads(split);
    // When everything has to be downloaded first, the engine is not called and no started or
    // finished signal is sent; the reload still follows.
    if (!split.local.isEmpty()) {
        ActivationObjectList objects(split.local.cbegin(), split.local.cend());
        emit fontActionStarted(faceCount(split.local), 0);
        FontController::sharedController().activateContainers(objects, true);
        emit fontActionFinished();
    }
    emit reloadRequested();
}

// Collects the containers by address, for identity tests only; the set does not own them, so it
// should be used at once and not kept.
QSet<const FontContainer *> MiniController::containersOfOtherSets(const SourceItem *ignoringSet) const
{
    // Only sets the user fills count: a smart set such as "Activated Fonts" holds every
    // active font and would keep all of them from ever being deactivated.
    QSet<const FontContainer *> held;
    std::function<void(const SourceItem &)> walk = [&](const SourceItem &parent) {
        for (const SourceItemPtr &child : parent.subSets()) {
            // Skipping the ignored set here also skips everything below it. Sets of other types
            // are not counted themselves, but the walk still goes down into them.
            if (!child || child.get() == ignoringSet)
                continue;
            if (typeIn(child->type(), {SourceItemTypeSet, SourceItemTypeServerSet}))
                for (const FontContainerPtr &container : child->containers())
                    held.insert(container.get());
            walk(*child);
        }
    };
    walk(*m_sources->normalSetsSet());
    return held;
}

void MiniController::deactivateSelectedFonts()
{
    const SourceItemPtr item = selectedSet();
    if (!item)
        return;
    FontContainerList containers = selectedContainers();
    // With this setting, a font that another set holds stays active: if the selected set has A and
    // B, and B is also in a second set, just A is deactivated.
    if (defaults().boolForKey(QStringLiteral("dontDeactivateIfInOtherSets"))) {
        const QSet<const FontContainer *> held = containersOfOtherSets(item.get());
        containers.removeIf([&held](const FontContainerPtr &container) {
            return held.contains(container.get());
        });
    }
    // Reached as well when the filter above removed every container; the beep is then the sole
    // response.
    if (containers.isEmpty()) {
        emit beep();
        return;
    }
    ActivationObjectList objects(containers.cbegin(), containers.cend());
    emit fontActionStarted(faceCount(containers), 1);
    FontController::sharedController().deactivateContainers(objects, true);
    emit fontActionFinished();
    emit reloadRequested();
}

void MiniController::toggleButtonCellState(const SourceItemPtr &clicked, bool optionKeyHeld)
{
    // A set without containers has nothing to switch, so a click on its checkbox is ignored.
    if (m_fontView || !clicked || clicked->containers().isEmpty())
        return;
    // The state comes from the clicked row, but the fonts switched are those of the selected set,
    // so the window must have reported the selection first. A mixed state (-1) activates the rest,
    // or deactivates all with the option key held.
    switch (clicked->stateForContainerActivity()) {
    case 1:
        deactivateSelectedFonts();
        break;
    case -1:
        optionKeyHeld ? deactivateSelectedFonts() : activateSelectedFonts();
        break;
    default:
        activateSelectedFonts();
        break;
    }
    // Repeats the reload because the calls above can return early without one, and the checkbox
    // must then show the real state again.
    emit reloadRequested();
}

// --- Windows ---

bool MiniController::switchFromMainWindow(bool mainWindowHasSheet)
{
    if (!canOpenWindow(mainWindowHasSheet)) {
        emit beep();
        return false;
    }
    // The preference is recorded and the view rebuilt before the window is asked for, so it opens
    // with current data. A refused switch changes neither.
    defaults().setBool(true, QStringLiteral("minitpxIsPreferedWindow"));
    changeMode();
    emit showMiniWindowRequested();
    return true;
}

void MiniController::changeToNormalWindow()
{
    defaults().setBool(false, QStringLiteral("minitpxIsPreferedWindow"));
    emit showMainWindowRequested();
}

void MiniController::setWindowState(bool visibleOrMiniaturized, bool hasOtherSheet)
{
    m_visible = visibleOrMiniaturized;
    m_otherSheet = hasOtherSheet;
}

void MiniController::updateAllInfoIfWindowIsVisible()
{
    // A hidden window is not kept up to date; switchFromMainWindow rebuilds the view when it is
    // opened again.
    if (!m_visible)
        return;
    if (m_fontView)
        updateSourceMenu();
    else
        updateUserInterfaceForSetsView();
}

void MiniController::updateSharedIfWindowIsVisible()
{
    if (MiniController *mini = sharedController())
        mini->updateAllInfoIfWindowIsVisible();
}

bool MiniController::startSomeActionAsSheetWithMessage(const QString &text, bool animationInThread)
{
    // A window that is not visible still qualifies if it is the preferred one. False means no
    // sheet was requested, and the caller has to do without.
    if (!m_visible && !defaults().boolForKey(QStringLiteral("minitpxIsPreferedWindow")))
        return false;
    if (m_sheetUp || m_otherSheet)
        return false;
    m_sheetUp = true;
    emit sheetRequested(text, animationInThread);
    return true;
}

void MiniController::stopSomeSheetAction()
{
    // A stop with no sheet up does nothing, so sheetFinished is sent once for each sheet. Pair it
    // with a start that returned true, as it ends whichever sheet is up.
    if (!m_sheetUp)
        return;
    m_sheetUp = false;
    emit sheetFinished();
}
