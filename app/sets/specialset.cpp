/*
 * Implements the fixed items of the source list, from the library to the servers, as one class
 * that branches on its numeric type. An item has two child lists, fixed items in m_specialSubSets
 * and user-made ones in m_subSets, each with its own lock, and the outline shows the fixed ones
 * first. The root (-1) passes adding, loading and searching of sets to its child of type 13, so
 * that child must be added before sets are loaded. Contents are worked out on each call from the
 * engine, the children or the server connection.
 */
#include "sets/specialset.h"

#include "library/engineaccess.h"
#include "library/collectionadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/fontset.h"
#include "sets/setsdatabase.h"
#include "sets/setserialcontroller.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "platform/fontcollections.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace {

// The activity functions of the library take a LibrarySelection, so the container list is
// converted here.
LibrarySelection selectionOf(const FontContainerList &containers)
{
    LibrarySelection selection;
    for (const FontContainerPtr &container : containers)
        selection.append(container);
    return selection;
}

bool typeIn(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

SpecialSet::Ptr SpecialSet::specialSetWithTitle(const QString &title, int type)
{
    auto set = std::make_shared<SpecialSet>(title, type);
    // Registers the sets group under serial 0, so that _loadAllFontsetsFromDatabase() finds it as
    // the parent of sets whose parent serial is 0. This needs a shared pointer and therefore
    // cannot happen in the constructor.
    if (type == 13)
        SetSerialController::sharedController().setFontSet(set, 0);
    if (type == 100) {
        auto placeholder = std::make_shared<SpecialSet>(localizedString("Connect to Server"), 199);
        set->m_serverConnectPlaceholder = placeholder;
        // m_serverConnectPlaceholder is a weak reference, so this list is what keeps the item
        // alive until itemAtIndex() asks for it.
        set->m_possibleItems.append(placeholder);
    }
    return set;
}

SpecialSet::SpecialSet(const QString &title, int type) : m_title(title), m_type(type)
{
    // The library takes its sort direction and column from the preferences. Without a stored
    // column the member keeps its default.
    if (type == 1) {
        auto &defaults = UserDefaults::standardUserDefaults();
        m_sortDescending = defaults.boolForKey(QStringLiteral("sortDescending"));
        const QString column = defaults.stringForKey(QStringLiteral("selectedColumnIdentifier"));
        if (!column.isEmpty())
            m_selectedColumnIdentifier = column;
    }
    if (typeIn(type, {13, 20, 30, 51, 52, 66, 101}))
        m_subSets = SourceItemList();
}

SpecialSet::~SpecialSet() = default;

SpecialSet::Ptr SpecialSet::serverSetWithTitle(const QString &title,
                                               const QString &databaseIdentifier)
{
    auto root = std::make_shared<SpecialSet>(title, 101);
    // The root names itself as its server, so the root and its children answer the question for
    // the server item in the same way. The pointer is plain because a shared one would form a
    // cycle that keeps the root alive forever.
    root->m_serverItem = root.get();
    root->m_serverController = std::make_shared<VLServerController>(root.get(), databaseIdentifier);
    auto accounts = std::make_shared<SpecialSet>(localizedString("Account Management"), 110);
    auto library = std::make_shared<SpecialSet>(localizedString("Fonts"), 112);
    for (const auto &child : {accounts, library}) {
        // Root and children share one controller, so a login or disconnect shows in all of them at
        // once.
        child->m_serverController = root->m_serverController;
        child->m_serverItem = root.get();
        root->addSpecialSet(child);
    }
    root->m_fontLibrary = library;
    return root;
}

void SpecialSet::setServerController(const std::shared_ptr<VLServerController> &controller)
{
    m_serverController = controller;
}

QString SpecialSet::image() const
{
    // The local copy keeps the controller alive to the end of the function, whatever happens to
    // the member.
    const auto connection = m_serverController;
    if (m_type == 101) {
        if (!connection || !connection->isConnected())
            return QStringLiteral("serverDisconnected");
        return connection->isLoggedIn() ? QStringLiteral("serverLoggedIn")
                                        : QStringLiteral("serverConnected");
    }
    // The image of types 101 and 112 depends on the connection, so both are settled before the
    // fixed table, which knows one name per kind.
    if (m_type == 112)
        return connection && connection->isLoggedIn() ? QStringLiteral("serverLibrary")
                                                      : QStringLiteral("serverLibraryDisconnected");
    return SourceItemTypes::sourceItemImageForType(m_type);
}

// --- Children ---

QList<SpecialSet::Ptr> SpecialSet::specialSubSets() const
{
    // Returns a copy taken under the lock. Callers go through it without holding the lock, so a
    // child may call back into this item. userChildren() works the same way.
    std::lock_guard guard(m_specialSubSetsLock);
    return m_specialSubSets.value_or(QList<Ptr>());
}

SourceItemList SpecialSet::userChildren() const
{
    std::lock_guard guard(m_subSetsLock);
    return m_subSets.value_or(SourceItemList());
}

bool SpecialSet::addSpecialSet(const Ptr &item)
{
    if (!item)
        return false;
    {
        std::lock_guard guard(m_specialSubSetsLock);
        if (!m_specialSubSets)
            m_specialSubSets = QList<Ptr>();
        // Duplicates are found by address, so two items of the same type and title can both be
        // added.
        if (m_specialSubSets->contains(item))
            return false;
        m_specialSubSets->append(item);
    }
    if (m_type == -1) {
        // The root keeps hold of its sets group, because its calls about user-made sets are
        // forwarded there.
        if (item->type() == 13)
            m_setContainer = item;
        std::lock_guard guard(m_specialSubSetsLock);
        // Gives the root a first order by type number, for example 0, 13, 100. _sortRootItem()
        // later applies the order from the preferences.
        std::stable_sort(m_specialSubSets->begin(), m_specialSubSets->end(),
                         [](const Ptr &a, const Ptr &b) { return a->compareSet(*b) < 0; });
    }
    return true;
}

void SpecialSet::removeSpecialSet(const SpecialSet *item)
{
    std::lock_guard guard(m_specialSubSetsLock);
    if (m_specialSubSets)
        m_specialSubSets->removeIf([item](const Ptr &child) { return child.get() == item; });
}

bool SpecialSet::containsSpecialItem(const SpecialSet *item) const
{
    for (const Ptr &child : specialSubSets())
        if (child.get() == item)
            return true;
    return false;
}

void SpecialSet::addPossibleItem(const SourceItemPtr &item)
{
    if (item && !m_possibleItems.contains(item))
        m_possibleItems.append(item);
}

void SpecialSet::removePossibleItem(const SourceItem *item)
{
    m_possibleItems.removeIf([item](const SourceItemPtr &p) { return p.get() == item; });
}

SourceItemPtr SpecialSet::lastItem() const
{
    // User-made children follow the fixed ones in the outline, so the last of them wins. Both
    // lists are read unfiltered, so the result can be an item that visibleSpecialSubSets() hides.
    const SourceItemList users = userChildren();
    if (!users.isEmpty())
        return users.last();
    const QList<Ptr> fixed = specialSubSets();
    return fixed.isEmpty() ? nullptr : fixed.last();
}

SourceItemList SpecialSet::subSets() const
{
    if (m_type == -1) {
        const auto sets = setContainerItem();
        return sets ? sets->subSets() : SourceItemList();
    }
    return userChildren();
}

SourceItemPtr SpecialSet::subsetWithTitle(const QString &title) const
{
    // The comparison ignores case and looks at direct children, not at sets nested deeper.
    for (const SourceItemPtr &child : userChildren())
        if (isEqualCaseInsensitive(child->title(), title))
            return child;
    return nullptr;
}

bool SpecialSet::titleIsInUse(const QString &title) const
{
    return subsetWithTitle(title) != nullptr;
}

QString SpecialSet::validatedTitle(const QString &title) const
{
    if (!titleIsInUse(title))
        return title;
    // Counts up from 2 until a title is free: with "Serif" and "Serif 2" in use, "Serif" becomes
    // "Serif 3". The loop ends because the number of children is finite.
    for (qint64 n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(title, QString::number(n));
        if (!titleIsInUse(candidate))
            return candidate;
    }
}

void SpecialSet::addSubSet(const SourceItemPtr &item)
{
    addSubSetWithoutSorting(item);
    sort();
}

void SpecialSet::addSubSets(const SourceItemList &items)
{
    // Adds the whole batch first, so the children are sorted once and not after each item.
    for (const SourceItemPtr &item : items)
        addSubSetWithoutSorting(item);
    sort();
}

void SpecialSet::addSubSetWithoutSorting(const SourceItemPtr &item)
{
    if (!item)
        return;
    // The root keeps no user-made sets itself. Until it has a sets group, the item is not added
    // anywhere.
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->addSubSetWithoutSorting(item);
        return;
    }
    // The parent is set before the item enters the list, so that a reader of the list does not
    // meet a set without it. Items that are no FontSet are added without a parent.
    if (auto *set = dynamic_cast<FontSet *>(item.get()))
        set->setParent(this);
    std::lock_guard guard(m_subSetsLock);
    if (!m_subSets)
        m_subSets = SourceItemList();
    m_subSets->append(item);
}

void SpecialSet::removeFontSet(const SourceItem *item)
{
    std::lock_guard guard(m_subSetsLock);
    if (m_subSets)
        m_subSets->removeIf([item](const SourceItemPtr &child) { return child.get() == item; });
}

QStringList SpecialSet::namseOfSubSets() const
{
    QStringList names;
    // The system folders are fixed children, while collections and application sets are user
    // children, hence the two lists. Other types give an empty list.
    if (m_type == 4) {
        for (const Ptr &child : specialSubSets())
            names.append(child->title());
    } else if (m_type == 20 || m_type == 30) {
        for (const SourceItemPtr &child : userChildren())
            names.append(child->title());
    }
    return names;
}

// --- Outline ---

QList<SpecialSet::Ptr> SpecialSet::visibleSpecialSubSets() const
{
    QList<Ptr> fixed = specialSubSets();
    if (m_type == -1) {
        auto &listener = ServerListener::sharedController();
        // With the library hidden, the root shows the end of its list: the last child, or the last
        // two if the store is enabled and its group (12) stands just before the last. For children
        // of types 0, 13, 12 and 100, mid(2) leaves 12 and 100; without the store, mid(3) leaves
        // 100. This relies on the order set by the earlier sort.
        if (!listener.showLibrary()) {
            const int keep = (listener._showFontStore() && fixed.size() >= 2
                              && fixed.at(fixed.size() - 2)->type() == 12)
                                 ? 2
                                 : 1;
            // The lower bound of 0 covers an empty list, where size minus keep would be -1.
            return fixed.mid(std::max<qsizetype>(0, fixed.size() - keep));
        }
        // A last child without rows is left out. For the servers group this means that no server
        // exists, because its "Connect to Server" row counts just while the library is hidden.
        if (!fixed.isEmpty() && fixed.last()->count() == 0)
            fixed.removeLast();
        return fixed;
    }
    if (m_type == 101) {
        const auto connection = m_serverController;
        // A disconnected server shows its fixed children if offline usage is allowed; otherwise it
        // shows none.
        if (!connection || (!connection->isConnected() && !connection->offlineUsageAllowed()))
            return {};
        if (!connection->canSeeAccountManagment())
            fixed.removeIf([](const Ptr &child) { return child->type() == 110; });
    }
    return fixed;
}

int SpecialSet::count() const
{
    // The "Connect to Server" row counts as one child. itemAtIndex() tests the same condition, and
    // the two must stay in step or the outline asks for a row that does not exist.
    if (m_type == 100 && !ServerListener::sharedController().showLibrary()
        && specialSubSets().isEmpty())
        return 1;
    if (m_type == 101) {
        // visibleSpecialSubSets() hides the fixed children of an unreachable server; this test
        // also hides its user-made sets.
        const auto connection = m_serverController;
        if (!connection || (!connection->isConnected() && !connection->offlineUsageAllowed()))
            return 0;
    }
    // The root's sets are reached through the sets group, so they are not counted at the root as
    // well.
    const qsizetype users = m_type == -1 ? 0 : userChildren().size();
    return int(visibleSpecialSubSets().size() + users);
}

SourceItemPtr SpecialSet::itemAtIndex(int index) const
{
    if (m_type == 100 && !ServerListener::sharedController().showLibrary()
        && specialSubSets().isEmpty())
        return index == 0 ? m_serverConnectPlaceholder.lock() : nullptr;
    if (index < 0)
        return nullptr;
    // Indexes cover the visible fixed children first and then the user-made ones: with two fixed
    // children, index 3 is the user child at position 1.
    const QList<Ptr> fixed = visibleSpecialSubSets();
    if (index < fixed.size())
        return fixed.at(index);
    if (m_type == -1)
        return nullptr;
    // An unreachable server has no visible fixed children, so without this test index 0 would
    // reach its user-made sets although count() is 0.
    if (m_type == 101 && count() == 0)
        return nullptr;
    const SourceItemList users = userChildren();
    index -= int(fixed.size());
    return index < users.size() ? users.at(index) : nullptr;
}

bool SpecialSet::isItemSelectable() const
{
    // These kinds are headings: containers() has no case for them, so a selection would have
    // nothing to show.
    return !typeIn(m_type, {0, 12, 13, 14, 18, 100});
}

bool SpecialSet::isItemExpandable() const
{
    if (m_type == 101) {
        const auto connection = m_serverController;
        // A server stays closed while its login runs, and afterwards opens if the user is logged
        // in or offline usage is allowed.
        if (!connection || connection->loginProcessIsRunning())
            return false;
        if (!connection->offlineUsageAllowed() && !connection->isLoggedIn())
            return false;
        return true;
    }
    // These groups can be expanded even when empty; types 30, 51 and 52 below need at least one
    // child.
    if (typeIn(m_type, {-1, 0, 4, 12, 13, 14, 18, 20, 50, 66, 100}))
        return true;
    if (typeIn(m_type, {30, 51, 52}))
        return !userChildren().isEmpty();
    return false;
}

// --- Contents ---

FontContainerList SpecialSet::unionOfContainers(const SourceItemList &items) const
{
    // A container found in several items is taken once, at its first place. Comparing addresses is
    // reliable because the result list keeps the containers already seen alive, so no address is
    // reused meanwhile.
    std::unordered_set<const FontContainer *> seen;
    FontContainerList result;
    for (const SourceItemPtr &item : items)
        for (const FontContainerPtr &container : item->containers())
            if (seen.insert(container.get()).second)
                result.append(container);
    return result;
}

QString SpecialSet::systemFolderPath() const
{
    if (m_type != 5)
        return QString();
    // Titles are compared in the current language, so an item must have been created with the same
    // localized text. The closing slash matters because containers() compares by prefix: without
    // it, a file in "/usr/share/fonts-extra/" would match too.
    if (m_title == localizedString("System"))
        return QStringLiteral("/usr/share/fonts/");
    if (m_title == localizedString("All Users"))
        return QStringLiteral("/usr/local/share/fonts/");
    const QString user = qEnvironmentVariable("USER");
    // An unset user name is skipped, so that an empty title does not match it.
    if (!user.isEmpty() && m_title == user)
        return QFileInfo(QDir::homePath()).canonicalFilePath() + QStringLiteral("/.local/share/fonts/");
    if (m_title == localizedString("Classic")) {
        const QStringList folders = EngineAccess::current().systemFolders();
        // The size is tested because at(3) needs at least four folders.
        return folders.size() > 3 ? folders.at(3) : QString();
    }
    return QString();
}

FontContainerList SpecialSet::containers() const
{
    auto &engine = EngineAccess::current();
    switch (m_type) {
    case 1:
        return engine.containers();
    case 4:
        return engine.systemFonts();
    case 5: {
        // Every folder of this kind: the system's own and those its packages add.
        QStringList folders;
        const QStringList known = engine.systemFolders();
        const QStringList names = engine.systemFolderNames();
        // Folders and names are parallel lists, so the loop stops at the shorter one. Several
        // folders can carry the same name, and all of them are collected.
        for (qsizetype i = 0; i < known.size() && i < names.size(); ++i)
            if (names.at(i) == m_title)
                folders.append(known.at(i));
        if (const QString folder = systemFolderPath(); !folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
        FontContainerList result;
        for (const FontContainerPtr &container : engine.systemFonts())
            for (const QString &folder : std::as_const(folders))
                if (container->path().startsWith(folder)) {
                    // Leaving the inner loop at the first match keeps a container from being added
                    // twice when one folder lies inside another.
                    result.append(container);
                    break;
                }
        return result;
    }
    case 20:
    case 51:
    case 52:
        // These items have no containers of their own and show the union of their user-made
        // children.
        return unionOfContainers(userChildren());
    case 40:
        return engine.lastImportedFonts();
    case 50:
    // Here the children are fixed items: the request groups for 50, and the activation kinds 60 to
    // 62 for 66. Each child works out its own containers first.
    case 66: {
        SourceItemList items;
        for (const Ptr &child : specialSubSets())
            items.append(child);
        return unionOfContainers(items);
    }
    case 60:
        return engine.containersActivatedPermanently();
    case 61:
        return engine.containersActivatedTillLogOut();
    case 62:
        return engine.containersActivatedTillQuit();
    case 70:
        return engine.nimbrelContainers();
    case 101:
    case 112: {
        const auto connection = m_serverController;
        if (!connection)
            return {};
        // Before login the server's full list is replaced by the containers already downloaded,
        // which is what offline usage has to work with.
        return connection->isLoggedIn() ? connection->containerController().containers()
                                        : connection->containerController().downloadedContainers();
    }
    default:
        return {};
    }
}

qint64 SpecialSet::numberOfFonts() const
{
    // The preference is read once, so the whole sum follows one setting. Each container adds its
    // number of faces and not 1.
    const bool hide = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
    qint64 sum = 0;
    for (const FontContainerPtr &container : containers())
        sum += qint64(container->countWithoutBrokenFonts(hide));
    return sum;
}

qint64 SpecialSet::numberOfContainers() const
{
    // The engine can give this number directly, which spares building the whole library list just
    // to count it.
    if (m_type == 1)
        return EngineAccess::current().numberOfContainers();
    return containers().size();
}

int SpecialSet::stateForContainerActivity() const
{
    // The system's own folder is reported as active without looking at its fonts.
    // canActivateOrDeactivateContainedFonts() refuses the same folder, so the two answers fit
    // together.
    if (m_type == 5 && m_title == localizedString("System"))
        return ContainerActivityStateActive;
    // The leading "::" selects the library function; without it the name would mean this method,
    // which takes no argument.
    return ::stateForContainerActivity(selectionOf(containers()));
}

bool SpecialSet::canActivateOrDeactivateContainedFonts() const
{
    if (m_type == 5 && m_title == localizedString("System"))
        return false;
    return ::canActivateOrDeactivateContainedFonts(selectionOf(containers()));
}

void SpecialSet::setSelectedColumnIdentifier(const QString &identifier)
{
    // A null string is ignored, but an empty string that is not null is stored.
    if (!identifier.isNull())
        m_selectedColumnIdentifier = identifier;
}

// --- Membership travels down ---

void SpecialSet::removeContainer(const FontContainerPtr &container)
{
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->removeContainer(container);
    } else if (m_type == 13) {
        for (const SourceItemPtr &child : userChildren())
            child->removeContainer(container);
    }
}

void SpecialSet::removeContainers(const FontContainerList &containers)
{
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->removeContainers(containers);
    } else if (m_type == 13 || m_type == 101) {
        for (const SourceItemPtr &child : userChildren())
            child->removeContainers(containers);
    }
}

void SpecialSet::removeContainersWithoutModifyingDB(const FontContainerList &containers)
{
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->removeContainersWithoutModifyingDB(containers);
        return;
    }
    // There is no test of the type here, so any item other than the root reaches its user
    // children, collections and application sets included.
    for (const SourceItemPtr &child : userChildren())
        child->removeContainersWithoutModifyingDB(containers);
}

void SpecialSet::removeContainersFromCollection(const FontContainerList &containers)
{
    // The root does not forward this call; it has to go to the item whose user children are
    // affected.
    if (m_type == -1)
        return;
    for (const SourceItemPtr &child : userChildren())
        child->removeContainersFromCollection(containers);
}

void SpecialSet::replaceContainer(const FontContainerPtr &oldContainer,
                                  const FontContainerPtr &newContainer)
{
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->replaceContainer(oldContainer, newContainer);
    } else if (m_type == 13) {
        for (const SourceItemPtr &child : userChildren())
            child->replaceContainer(oldContainer, newContainer);
    }
}

bool SpecialSet::setsContainContainer(const FontContainer *container,
                                      const SourceItem *ignoringSet) const
{
    if (m_type == -1) {
        const auto sets = setContainerItem();
        return sets && sets->setsContainContainer(container, ignoringSet);
    }
    if (m_type == 13) {
        // The ignored set is skipped here among the direct children and also handed on, so that
        // deeper levels can skip it too.
        for (const SourceItemPtr &child : userChildren())
            if (child.get() != ignoringSet && child->setsContainContainer(container, ignoringSet))
                return true;
    }
    return false;
}

QStringList SpecialSet::namesOfSetsContainigContainer(const FontContainer *container) const
{
    if (!container)
        return {};
    if (m_type == -1) {
        const auto sets = setContainerItem();
        return sets ? sets->namesOfSetsContainigContainer(container) : QStringList();
    }
    QStringList names;
    // For a server container the search moves to the sets of its own server, whichever item was
    // asked. In both cases the library's name comes first, so from here on the list has at least
    // one entry.
    if (container->isOnServer()) {
        names.append(localizedString("Server Font Library"));
        if (SpecialSet *root = container->serverItem())
            for (const SourceItemPtr &child : root->userChildren())
                names += child->namesOfSetsContainigContainer(container);
        return names;
    }
    names.append(localizedString("Font Library"));
    for (const SourceItemPtr &child : userChildren())
        names += child->namesOfSetsContainigContainer(container);
    return names;
}

QString SpecialSet::containigContainerDescriptor(const FontContainer *container) const
{
    // Just the root searches its sets; an item of another type gets the "not contained" text, as
    // does a null container.
    const auto sets = m_type == -1 ? setContainerItem() : nullptr;
    const QStringList names = sets ? sets->namesOfSetsContainigContainer(container) : QStringList();
    if (names.isEmpty())
        return container && container->isOnServer()
                   ? localizedString("is not contained in any Server-Set")
                   : localizedString("is not contained in any Set or Smart Set");
    QString text = localizedString("is contained in");
    for (const QString &name : names)
        text += QStringLiteral(" \"%1\",").arg(name);
    // Each name was added with a comma behind it, so the last character is dropped: is contained
    // in "A", "B".
    text.chop(1);
    return text;
}

QString SpecialSet::fontRequestApplications() const
{
    if (m_type != 50 && m_type != 51 && m_type != 52)
        return QStringLiteral("");
    SourceItemList requestSets;
    // Type 50 holds no requests itself and gathers them from its groups; 51 and 52 list their own.
    if (m_type == 50) {
        for (const Ptr &group : specialSubSets())
            requestSets += group->userChildren();
    } else {
        requestSets = userChildren();
    }
    QStringList names;
    for (const SourceItemPtr &item : std::as_const(requestSets)) {
        const auto *set = dynamic_cast<const FontSet *>(item.get());
        if (!set)
            continue;
        // The name is the file name without its last suffix, so "/opt/a/Editor.bin" gives
        // "Editor". Two applications with the same name in different folders are listed once.
        const QString name = QFileInfo(set->applicationPath()).completeBaseName();
        if (!names.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return localizedString("None");
    for (QString &name : names)
        name = QString(QChar(0x2022)) + QLatin1Char(' ') + name;
    return names.join(QLatin1Char('\n'));
}

// --- Tree tests and order ---

bool SpecialSet::isSubsetOf(const SourceItem *item) const
{
    if (!item)
        return false;
    // Each pair is a child type and its parent type. The test compares types and not the real
    // tree, so a server library (112) counts as part of any server item (101).
    static const QList<std::pair<int, int>> pairs = {
        {101, 100}, {5, 4}, {51, 50}, {52, 50}, {9, 2}, {10, 2}, {11, 2},
        {110, 101}, {111, 101}, {112, 101}, {60, 66}, {61, 66}, {62, 66}};
    return pairs.contains({m_type, item->type()});
}

int SpecialSet::compareSet(const SourceItem &other) const
{
    // The type decides first, so 13 stands before 100 whatever the titles are; titles matter just
    // between items of the same type.
    if (m_type != other.type())
        return m_type < other.type() ? -1 : 1;
    return compareNumerically(m_title, other.title());
}

void SpecialSet::sort()
{
    if (typeIn(m_type, {-1, 4, 12, 13, 14, 18, 20, 30, 50, 66, 101})) {
        SourceItemList children;
        {
            std::lock_guard guard(m_subSetsLock);
            if (m_subSets) {
                std::stable_sort(m_subSets->begin(), m_subSets->end(),
                                 [](const SourceItemPtr &a, const SourceItemPtr &b) {
                                     return a->compareSet(*b) < 0;
                                 });
                // The children are copied under the lock and sorted after it is released, so no
                // lock of this item is held while the calls go down the tree.
                children = *m_subSets;
            }
        }
        for (const SourceItemPtr &child : std::as_const(children))
            child->sort();
        // This sorts inside the fixed children but leaves their own order alone, which
        // addSpecialSet() and _sortRootItem() decide.
        for (const Ptr &child : specialSubSets())
            child->sort();
    } else if (m_type == 100) {
        // The children of the servers group are fixed items, so the other list is sorted here.
        // Servers share one type and therefore end up ordered by title.
        std::lock_guard guard(m_specialSubSetsLock);
        if (m_specialSubSets)
            std::stable_sort(m_specialSubSets->begin(), m_specialSubSets->end(),
                             [](const Ptr &a, const Ptr &b) { return a->compareSet(*b) < 0; });
    }
}

QList<int> SpecialSet::sourceItemOrder()
{
    static const QList<int> defaults = {0, 1, 4, 70, 20, 40, 3, 14, 30, 50,
                                        66, 13, 18, 12, 2, 11, 9, 10, 100};
    const QVariantList stored = UserDefaults::standardUserDefaults().arrayForKey(
        QStringLiteral("sourceItemOrderValues"));
    // A stored order of a different length is dropped as a whole. With the right length its values
    // are taken as they are, and one that is not a number becomes 0.
    if (stored.size() != defaults.size())
        return defaults;
    QList<int> order;
    for (const QVariant &value : stored)
        order.append(value.toInt());
    return order;
}

void SpecialSet::_sortRootItem()
{
    const QList<int> order = sourceItemOrder();
    const auto position = [&order](int type) {
        const qsizetype at = order.indexOf(type);
        // A type missing from the order is placed behind all listed ones: with the default list of
        // 19 entries it gets position 19. compareSet() then orders such types among themselves.
        return at < 0 ? order.size() : at;
    };
    // The system fonts group keeps its folders in the order they were added. They share type 5, so
    // sorting would arrange them by title.
    if (m_type != 4) {
        std::lock_guard guard(m_specialSubSetsLock);
        if (m_specialSubSets)
            std::stable_sort(m_specialSubSets->begin(), m_specialSubSets->end(),
                             [&](const Ptr &a, const Ptr &b) {
                                 const auto pa = position(a->type());
                                 const auto pb = position(b->type());
                                 if (pa != pb)
                                     return pa < pb;
                                 return a->compareSet(*b) < 0;
                             });
    }
    for (const Ptr &child : specialSubSets())
        child->_sortRootItem();
}

// --- Loading ---

void SpecialSet::_loadAllFontsetsFromDatabase()
{
    if (m_type == -1) {
        if (const auto sets = setContainerItem())
            sets->_loadAllFontsetsFromDatabase();
        return;
    }
    if (m_type != 13)
        return;
    {
        std::lock_guard guard(m_subSetsLock);
        // Starting from an empty list lets the sets be loaded again without doubling them.
        m_subSets = SourceItemList();
    }
    // All sets are read before the loop attaches the first one, so a child may come before its
    // parent.
    const auto sets = SetsDatabase::fontSetsFromDatabase(DBController::sharedController(),
                                                         EngineAccess::current());
    auto &registry = SetSerialController::sharedController();
    for (const FontSet::Ptr &set : sets) {
        // A parent found in the registry, whatever order the rows came in.
        const auto parent = registry.fontSetForSerialID(set->parentSerialID());
        // A set whose parent is not registered stays out of the tree. The unsorted add is enough
        // because the sort() after the loop covers all levels below this item.
        if (parent)
            parent->addSubSetWithoutSorting(set);
    }
    sort();
}

void SpecialSet::_loadAllApplicationSetsFromDatabase()
{
    if (m_type != 30)
        return;
    {
        std::lock_guard guard(m_subSetsLock);
        m_subSets = SourceItemList();
    }
    // Application sets are not nested, so they are attached here directly without looking up a
    // parent.
    for (const FontSet::Ptr &set : SetsDatabase::applicationSetsFromDatabase(
             DBController::sharedController(), EngineAccess::current()))
        addSubSetWithoutSorting(set);
    sort();
}

// --- Servers ---

bool SpecialSet::serverIsLoggedIn() const
{
    return m_serverController && m_serverController->isLoggedIn();
}

bool SpecialSet::hasWritePermissions() const
{
    if (m_type == 111)
        return false;
    // Server items follow the connection and refuse until the user is logged in with write
    // permission. Types not named in this method are local and can be written.
    if (m_type == 101 || m_type == 110 || m_type == 112) {
        const auto connection = m_serverController;
        return connection && connection->isLoggedIn() && connection->hasWritePermissions();
    }
    return true;
}

void SpecialSet::removeNonDownloadedContainersForOfflineUsage()
{
    if (m_type == 101)
        for (const SourceItemPtr &child : userChildren())
            child->removeNonDownloadedContainersForOfflineUsage();
}

SpecialSet::Ptr SpecialSet::_serverFontLibraryItem() const
{
    for (const Ptr &child : specialSubSets())
        if (child->type() == 112)
            return child;
    return nullptr;
}

void SpecialSet::_setTitle(const QString &title, bool refresh)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_UNUSED(refresh); // the source list refreshes itself when it observes the change
}

void SpecialSet::removeAllServerSets()
{
    if (m_type != 101)
        return;
    std::lock_guard guard(m_subSetsLock);
    // Empties the user-made sets; the fixed children for accounts and fonts stay.
    m_subSets = SourceItemList();
}

SourceItemPtr SpecialSet::validateFontSourceItem(const SourceItem *item) const
{
    if (m_type != 13 && m_type != 101)
        return nullptr;
    // Turns a plain pointer into a shared one if a set below still knows the item. The pointer is
    // passed on without being read here, and null means that it was not found. The cast is needed
    // because _validateFontSourceItem() belongs to FontSet and not to the common interface.
    for (const SourceItemPtr &child : userChildren())
        if (auto set = std::dynamic_pointer_cast<FontSet>(child))
            if (auto found = set->_validateFontSourceItem(item))
                return found;
    return nullptr;
}

void SpecialSet::_loadCollections()
{
    if (m_type != 20)
        return;
    FontCollections &store = FontCollections::shared();
    // A damaged file is not read at all, since its names and faces cannot be relied on. The user
    // is asked first, and the file is set aside just for the first answer.
    if (store.state() == FontCollections::State::Damaged) {
        qWarning("The font collections file \"%s\" cannot be read", qPrintable(store.path()));
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Typarium's file of font collections is damaged and cannot be read:\n%1\n\n"
                            "Do you want Typarium to disable it? Its collections are then no longer shown, and "
                            "new collections start a new file.")
                .arg(store.path()),
            {localizedString("Disable"), localizedString("Continue")});
        if (answer == 0 && !store.setAside())
            qWarning("The font collections file \"%s\" could not be set aside", qPrintable(store.path()));
        // Whatever the answer, no collections are loaded in this call.
        return;
    }
    DBController &database = DBController::sharedController();
    for (const QString &name : store.names()) {
        // Saved attributes of a collection are looked up by its name. Without a saved entry, an
        // empty collection with that title is created.
        const PureSourceItemPtr pure = SetsDatabase::pureCollectionSourceItemWithName(database, name);
        const FontSet::Ptr collection =
            pure ? FontSet::setWithPureSourceItem(*pure) : FontSet::collectionWithTitle(name, {});
        QList<FontDescriptor> descriptors;
        for (const FontCollections::Face &face : store.faces(name))
            descriptors.append({face.psName, face.family, face.style});
        // The file names faces, not containers, so the collection finds its containers from
        // PostScript name, family and style.
        collection->setContainersFromFontDescriptors(descriptors);
        addSubSet(collection);
    }
}
