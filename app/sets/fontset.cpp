/*
 * Builds and maintains the nodes of a tree of font sets, folders, smart sets, collections,
 * application sets and server items, where an integer type decides which branch a method takes.
 * Local sets are written to the sourceItems and setContainers tables, collections also to the
 * user's collection store, and server changes go through the server's controller. Members are held
 * twice, as an ordered list and as a pointer index, which have to change together under
 * m_containersLock; the children have their own lock. Leaf types answer for their own containers,
 * other types gather those of their children recursively. Storage writes and notifications come
 * after these locks are released, because whoever reacts may read the set again.
 */
#include "sets/fontset.h"

#include "library/engineaccess.h"
#include "library/collectionadditions.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "sets/setserialcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "library/sqlbatch.h"
#include "additions/userdefaults.h"
#include "platform/fontcollections.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kTitleChanged = QStringLiteral("SourceItemTitleChanged");
const QString kContentDidChange = QStringLiteral("SourceItemContentDidChange");

// The notification carries only a name, so observers learn that something changed but not in which
// set.
void post(const QString &name)
{
    NotificationCenter::defaultCenter().postNotification(name);
}

DBController &db()
{
    return DBController::sharedController();
}

// Serials are unsigned but are bound as signed 64-bit values. Writing and matching both go through
// this conversion, so a row is found again under the same value it was stored with.
QVariant serialValue(quint64 serial)
{
    return QVariant(qint64(serial));
}

// A collection's members are kept as their faces' PostScript names in the user's collection
// store, never as rows of the library: the library finds the files again at each start.
QList<FontCollections::Face> collectionFacesOf(const FontContainerList &containers)
{
    QList<FontCollections::Face> faces;
    // Null containers, broken fonts and fonts without a PostScript name are passed over, so the
    // result can be empty even for a non-empty list.
    for (const FontContainerPtr &container : containers)
        if (container)
            for (const FontPtr &font : container->fonts())
                if (!font->_isBroken() && !font->psName().isEmpty())
                    faces.append({font->psName(), font->family(), font->style()});
    return faces;
}

// The write itself has already happened while the argument was evaluated. A failure is only
// logged: the change in memory stays, and callers carry on.
void storeCollectionChange(bool written, const QString &title)
{
    if (!written)
        qWarning("The collection \"%s\" could not be saved in \"%s\"", qPrintable(title),
                 qPrintable(FontCollections::shared().path()));
}

bool hideBrokenFonts()
{
    return UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
}

// Containers must not be null here. Member lists meet this because appendMember refuses null.
qint64 facesOf(const FontContainerList &containers)
{
    // Read once before the loop, so that one sum uses the same setting throughout.
    const bool hide = hideBrokenFonts();
    qint64 sum = 0;
    for (const FontContainerPtr &container : containers)
        sum += qint64(container->countWithoutBrokenFonts(hide));
    return sum;
}

LibrarySelection selectionOf(const FontContainerList &containers)
{
    LibrarySelection selection;
    selection.reserve(containers.size());
    for (const FontContainerPtr &container : containers)
        selection.append(container);
    return selection;
}

// The ad hoc set has no type of its own: it is a type 7 set recognised by this localized title
// together with its place in the tree.
QString adHocTitle()
{
    return localizedString("Ad hoc Set");
}

} // namespace

// --- Making ---

FontSet::~FontSet() = default;

// Common end of the factories: fills the object in memory, then stores it as its type requires.
// The set knows its parent afterwards, but the parent does not yet list it; the caller does that
// with addSubSet. The given sub-sets are taken as they are, without the parent link that
// addSubSetWithoutSorting would set.
FontSet::Ptr FontSet::initWithTitle(const QString &title, const FontContainerList &containers,
                                    const SourceItemList &subSets, SourceItem *parent, int type,
                                    const QString &path)
{
    auto set = std::make_shared<FontSet>();
    set->m_title = title;
    set->m_type = type;
    set->m_path = path;
    set->m_parent = parent;
    set->m_parentSerialID = parent ? parent->serialID() : 0;
    // appendMember drops nulls and duplicates. Storing m_containers further down, rather than the
    // argument, therefore writes one row per container even for a list such as A, B, A. No lock is
    // needed while nobody else knows the set.
    for (const FontContainerPtr &container : containers)
        set->appendMember(container);
    set->m_subSets = subSets;
    set->m_image = SourceItemTypes::sourceItemImageForType(type);
    // Needs type, parent and title, so it follows their assignment.
    set->recomputeAdHocFlag();

    SqlBatch batch;
    switch (type) {
    // Server sets, folders and smart sets get neither a local row nor a new serial here.
    case 120:
    case 121:
    case 122:
        break;
    case 21:
        // Collections share serial 0 and are found by title.
        batch.add(QStringLiteral("DELETE FROM sourceItems WHERE type = 21 AND title = ?;"), {title});
        // With the earlier row of that title deleted first, a title has a single row, which
        // matters because the title is the only key.
        batch.add(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (0, 21, ?);"),
                  {title});
        // The collection has to exist before faces can go into it. The && stops after a failed
        // creation, and an empty list skips addFaces, so a new empty collection counts as stored.
        storeCollectionChange(FontCollections::shared().addCollection(title)
                                  && (containers.isEmpty()
                                      || FontCollections::shared().addFaces(title, collectionFacesOf(containers))),
                              title);
        break;
    default: {
        auto &registry = SetSerialController::sharedController();
        // The serial must be known before the rows are built, since the set's own row, its member
        // rows and its path row all carry it.
        set->m_serialID = registry.unusedSerialID();
        registry.setFontSet(set, set->m_serialID);
        batch.add(QStringLiteral("INSERT INTO sourceItems (serialID, type, title, parentSerialID) "
                                 "VALUES (?, ?, ?, ?);"),
                  {serialValue(set->m_serialID), type, title, serialValue(set->m_parentSerialID)});
        // Members of other types that come through here, such as smart sets, are not written as
        // rows.
        if (type == 7 || type == 8)
            set->storeSetContainerRows(set->m_containers, batch);
        if (type == 51 || type == 52) {
            batch.add(QStringLiteral("INSERT INTO applicationSetPaths (serialID, path) VALUES (?, ?);"),
                      {serialValue(set->m_serialID), path});
            // For request sets the title follows from the path, and the image field holds the
            // application's path instead of an image name.
            set->m_title = appDisplayNameAtPath(path);
            set->m_image = path;
        }
        break;
    }
    }
    batch.run(db());
    return set;
}

FontSet::Ptr FontSet::setWithTitle(const QString &title, const FontContainerList &containers,
                                   SourceItem *parent)
{
    return initWithTitle(title, containers, {}, parent, 7, QString());
}

FontSet::Ptr FontSet::folderWithTitle(const QString &title, const SourceItemList &subSets,
                                      SourceItem *parent)
{
    return initWithTitle(title, {}, subSets, parent, 8, QString());
}

FontSet::Ptr FontSet::smartSetWithTitle(const QString &title, SourceItem *parent)
{
    // The parent link and its stored value follow when the caller adds the set.
    auto set = initWithTitle(title, {}, {}, nullptr, 6, QString());
    // The link is set directly and not through setParent, so m_parentSerialID stays 0, like the
    // stored row. When the caller adds the set to a parent with serial 12, setParent sees 12
    // against 0 and writes the row. Passing the parent to initWithTitle would store the serial at
    // once.
    set->m_parent = parent;
    return set;
}

FontSet::Ptr FontSet::collectionWithTitle(const QString &title, const FontContainerList &containers)
{
    return initWithTitle(title, containers, {}, nullptr, 21, QString());
}

FontSet::Ptr FontSet::applicationSetWithTitle(const QString &title)
{
    auto set = initWithTitle(title, {}, {}, nullptr, 31, QString());
    set->updateApplicationPathIcon();
    // The two control sub-sets are ordinary rows with serials of their own. Their localized names
    // are set in memory after the row is written, and setWithPureSourceItem sets them again on
    // loading, so the shown name does not depend on the stored one.
    auto autoactivate = initWithTitle(QString(QLatin1String("")), {}, {}, nullptr, 32, QString());
    autoactivate->m_title = localizedString("Autoactivate");
    // addSubSet links the child and thereby changes its stored parent serial from 0 to this set's
    // serial.
    set->addSubSet(autoactivate);
    auto autodeactivate = initWithTitle(QString(QLatin1String("")), {}, {}, nullptr, 33, QString());
    autodeactivate->m_title = localizedString("Autodeactivate");
    set->addSubSet(autodeactivate);
    return set;
}

FontSet::Ptr FontSet::globalRequestSetWithPath(const QString &path)
{
    return initWithTitle(appDisplayNameAtPath(path), {}, {}, nullptr, 51, path);
}

FontSet::Ptr FontSet::pluginRequestSetWithPath(const QString &path)
{
    return initWithTitle(appDisplayNameAtPath(path), {}, {}, nullptr, 52, path);
}

// The server factories only build the object. The server, its record and the access rights arrive
// later through _setServerItem; until then the set counts as disconnected.
FontSet::Ptr FontSet::serverSetWithTitle(const QString &title, const FontContainerList &containers,
                                         SourceItem *parent)
{
    return initWithTitle(title, containers, {}, parent, 120, QString());
}

FontSet::Ptr FontSet::serverFolderWithTitle(const QString &title, const SourceItemList &subSets,
                                            SourceItem *parent)
{
    return initWithTitle(title, {}, subSets, parent, 121, QString());
}

FontSet::Ptr FontSet::serverSmartSetWithTitle(const QString &title,
                                              const FontContainerList &containers,
                                              SourceItem *parent)
{
    return initWithTitle(title, containers, {}, parent, 122, QString());
}

// Rebuilds a set from its stored values and writes nothing. The serial is the stored one, not a
// new one, and the parent is known only by its serial until setParent links the object.
FontSet::Ptr FontSet::setWithPureSourceItem(const PureSourceItem &pure)
{
    auto set = std::make_shared<FontSet>();
    set->m_type = pure.type();
    set->m_serialID = pure.serialID();
    set->m_title = pure.title();
    set->m_comment = pure.comment();
    set->m_labelColorID = pure.labelColorID();
    set->m_expandThisFolder = pure.expanded();
    set->m_sortDescending = pure.sortDirection();
    set->m_parentSerialID = pure.parentSerialID();
    // An empty stored identifier leaves the member's default column in place.
    if (!pure.selectedColumnIdentifier().isEmpty())
        set->m_selectedColumnIdentifier = pure.selectedColumnIdentifier();
    set->m_isGlobalServerSmartSet = pure.isGlobalServerSmartSet();
    for (const FontContainerPtr &container : pure.containers())
        set->appendMember(container);
    set->m_smartGroupRules = pure.smartGroupRules();
    set->m_smartGroupMustMatchAllCriterias = pure.mustMatchAllSmartGroupCriterias();
    set->m_image = SourceItemTypes::sourceItemImageForType(set->m_type);
    // Only types found by serial are registered. Collections share serial 0, so registering them
    // would make them replace one another.
    switch (set->m_type) {
    case 6:
    case 7:
    case 8:
    case 31:
    case 32:
    case 33:
        SetSerialController::sharedController().setFontSet(set, set->m_serialID);
        break;
    default:
        break;
    }
    // recomputeAdHocFlag would answer false here because no parent is linked yet. A stored parent
    // serial of 0 takes the place of the parent test until setParent recomputes the flag.
    if (set->m_type == 7)
        set->m_isAdHocSet = set->m_parentSerialID == 0 && set->m_title == adHocTitle();
    if (set->m_type == 32)
        set->m_title = localizedString("Autoactivate");
    if (set->m_type == 33)
        set->m_title = localizedString("Autodeactivate");
    // No application paths are known at this point, so this gives the default image;
    // addApplicationPath updates it when paths arrive.
    if (set->m_type == 31)
        set->updateApplicationPathIcon();
    return set;
}

// --- Outline ---

QString FontSet::title() const
{
    return m_title;
}

QString FontSet::image() const
{
    // The ad hoc flag wins over the type, so this test has to come before the switch.
    if (m_isAdHocSet)
        return QStringLiteral("AdHocSet");
    switch (m_type) {
    case 6:
        return m_smartGroupReachesTTL ? QStringLiteral("smartGroupAlert") : m_image;
    case 21:
        // Worked out from the containers at each call, so the image follows their activation
        // without being stored.
        return canActivateContainedFonts(selectionOf(containers()))
                   ? QStringLiteral("collectionAlert")
                   : QStringLiteral("collection");
    case 120:
    case 121: {
        // Sets and folders share the logic and differ only in the names. A missing or logged-out
        // connection is decided before the rights. With rights 1 and forced download a set gives
        // "serverSetReadOnly_forced"; with rights 0 it gives "serverSetNoAccess", which never
        // takes the suffix.
        const bool isSet = m_type == 120;
        const auto connection = m_serverItem ? m_serverItem->serverController() : nullptr;
        if (!connection || !connection->isLoggedIn())
            return isSet ? QStringLiteral("serverSetDisconnected")
                         : QStringLiteral("serverFolderDisconnected");
        QString name;
        if (m_serverPermissions == 2)
            name = isSet ? QStringLiteral("serverSet") : QStringLiteral("serverFolder");
        else if (m_serverPermissions == 1)
            name = isSet ? QStringLiteral("serverSetReadOnly") : QStringLiteral("serverFolderReadOnly");
        else
            return isSet ? QStringLiteral("serverSetNoAccess") : QStringLiteral("serverFolderNoAccess");
        return m_serverSource.forceDownloadFonts ? name + QStringLiteral("_forced") : name;
    }
    case 122: {
        const auto connection = m_serverItem ? m_serverItem->serverController() : nullptr;
        const bool loggedIn = connection && connection->isLoggedIn();
        if (loggedIn)
            return m_isGlobalServerSmartSet ? QStringLiteral("serverSmartGroupGlobal")
                                            : QStringLiteral("serverSmartGroup");
        return m_isGlobalServerSmartSet ? QStringLiteral("serverSmartGroupDisconnectedGlobal")
                                        : QStringLiteral("serverSmartGroupDisconnected");
    }
    default:
        return m_image;
    }
}

int FontSet::count() const
{
    std::lock_guard guard(m_subSetsLock);
    return int(m_subSets.size());
}

// An index out of range gives null. Callers need this because count() and this method lock
// separately, so the list can shrink between the two calls.
SourceItemPtr FontSet::itemAtIndex(int index) const
{
    std::lock_guard guard(m_subSetsLock);
    return index >= 0 && index < m_subSets.size() ? m_subSets.at(index) : nullptr;
}

bool FontSet::isItemExpandable() const
{
    // Types 7 and 21 show no children in the outline, whatever m_subSets holds.
    if (m_type == 7 || m_type == 21)
        return false;
    return count() > 0;
}

// Hands out a copy made under the lock. Callers walk the children without holding it, so a child
// may call back into this set and the list may change meanwhile.
SourceItemList FontSet::subSets() const
{
    std::lock_guard guard(m_subSetsLock);
    return m_subSets;
}

int FontSet::numberOfParents() const
{
    if (m_type == 21)
        return 2;
    // Counts this level as 1 and adds one for each ancestor below the item of type -1. A set
    // directly under that item, or without a parent, gives 1; with one folder in between it gives
    // 2. Collections have the fixed depth 2.
    int n = 1;
    for (SourceItem *p = m_parent; p && p->type() != -1; p = p->parent())
        ++n;
    return n;
}

bool FontSet::isLeaf() const
{
    return SourceItemTypes::isLeafType(m_type);
}

// --- Contents ---

FontContainerList FontSet::containers() const
{
    // A leaf returns its own list; what it may hold as sub-sets is not looked at.
    if (isLeaf())
        return directContainers();
    // A container may sit in several children, so the first occurrence is kept and later ones are
    // dropped. Children holding A, B and B, C give A, B, C. The order follows the sorted children.
    std::unordered_set<const FontContainer *> seen;
    FontContainerList result;
    for (const SourceItemPtr &child : subSets())
        for (const FontContainerPtr &container : child->containers())
            if (seen.insert(container.get()).second)
                result.append(container);
    return result;
}

FontContainerList FontSet::directContainers() const
{
    std::lock_guard guard(m_containersLock);
    return m_containers;
}

// Looks only at this set's own index, not at its children; setsContainContainer is the one that
// descends into folders.
bool FontSet::containsContainer(const FontContainer *container) const
{
    std::lock_guard guard(m_containersLock);
    return m_containerIndex.count(container) != 0;
}

qint64 FontSet::numberOfFonts() const
{
    // Smart sets report the count kept in m_smartGroupFontCount instead of adding up their
    // members, so changing the members alone does not change this number.
    if (isSmartSet())
        return qint64(m_smartGroupFontCount);
    if (m_type == 7 || m_type == 21)
        return facesOf(directContainers());
    return facesOf(containers());
}

qint64 FontSet::numberOfContainers() const
{
    // Takes the size under the lock and spares building the merged list for the two types that
    // hold their members directly.
    if (m_type == 7 || m_type == 21) {
        std::lock_guard guard(m_containersLock);
        return m_containers.size();
    }
    return containers().size();
}

qint64 FontSet::numberOfActiveContainers() const
{
    const FontContainerList list = containers();
    return std::count_if(list.cbegin(), list.cend(),
                         [](const FontContainerPtr &c) { return c->isActive(); });
}

int FontSet::stateForContainerActivity() const
{
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which takes no argument.
    return ::stateForContainerActivity(selectionOf(containers()));
}

bool FontSet::canActivateOrDeactivateContainedFonts() const
{
    return ::canActivateOrDeactivateContainedFonts(selectionOf(containers()));
}

// --- Attributes ---

void FontSet::setLabelColorID(int labelColorID)
{
    // Setting the same label again causes no database write.
    if (labelColorID == m_labelColorID)
        return;
    m_labelColorID = labelColorID;
    if (isServerItem())
        return;
    // Collections share serial 0, so the title has to select the row. For other types the serial
    // is enough.
    if (m_type == 21)
        db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET labelColorID = ? WHERE type = 21 "
                                            "AND serialID = 0 AND title = ?;"),
                             {labelColorID, m_title});
    else
        db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET labelColorID = ? WHERE serialID = ?;"),
                             {labelColorID, serialValue(m_serialID)});
}

QString FontSet::comment() const
{
    return m_comment.isEmpty() ? QStringLiteral("") : m_comment;
}

void FontSet::setComment(const QString &comment)
{
    m_comment = comment;
    if (isServerItem())
        return;
    if (m_type == 21)
        db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET comment = ? WHERE type = 21 AND title = ?;"),
                             {comment.isNull() ? QStringLiteral("") : comment, m_title});
    else
        db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET comment = ? WHERE type = ? AND serialID = ?;"),
                             {comment.isNull() ? QStringLiteral("") : comment, m_type,
                              serialValue(m_serialID)});
}

// The title in the condition is what singles out a collection, whose serial is shared. m_title
// must therefore match the stored title when this runs.
void FontSet::setSortDescending(bool descending)
{
    m_sortDescending = descending;
    if (isServerItem())
        return;
    db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET sortDirection = ? WHERE type = ? AND "
                                        "serialID = ? AND title = ?;"),
                         {descending ? 1 : 0, m_type, serialValue(m_serialID), m_title});
}

QString FontSet::selectedColumnIdentifier() const
{
    return m_selectedColumnIdentifier;
}

void FontSet::setSelectedColumnIdentifier(const QString &identifier)
{
    // Null means no change; an empty identifier is accepted and stored.
    if (identifier.isNull())
        return;
    m_selectedColumnIdentifier = identifier;
    if (isServerItem())
        return;
    db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET selectedColumnIdentifier = ? WHERE "
                                        "type = ? AND serialID = ? AND title = ?;"),
                         {identifier, m_type, serialValue(m_serialID), m_title});
}

bool FontSet::setExpandThisFolder(bool expanded)
{
    // The row is written first, and when that fails the state in memory stays as it was and false
    // is returned. Server items and collections keep the state in memory only and always succeed.
    // The column specialFlag also holds the match-all choice of a smart set, so this method must
    // not be used on type 6.
    if (!isServerItem() && m_type != 21
        && !db().executeSqlQuery(
            QStringLiteral("UPDATE sourceItems SET specialFlag = ? WHERE type = ? AND serialID = ?;"),
            {expanded ? 1 : 0, m_type, serialValue(m_serialID)}))
        return false;
    m_expandThisFolder = expanded;
    return true;
}

// --- Titles ---

bool FontSet::titleIsInUse(const QString &title) const
{
    // Compares with the direct children only and ignores case: "logos" is taken when "Logos"
    // exists, while the same title inside a sub-folder does not count.
    for (const SourceItemPtr &child : subSets())
        if (isEqualCaseInsensitive(child->title(), title))
            return true;
    return false;
}

QString FontSet::validatedTitle(const QString &title) const
{
    if (!titleIsInUse(title))
        return title;
    // Counting starts at 2 because the bare title stands for the first. With "Logos" and "Logos 2"
    // present, the result is "Logos 3".
    for (qint64 n = 2;; ++n) {
        // Both values go into one arg() call, which fills the places in a single pass. Chained
        // calls would also replace a "%1" or "%2" that belongs to the title itself.
        const QString candidate = QStringLiteral("%1 %2").arg(title, QString::number(n));
        if (!titleIsInUse(candidate))
            return candidate;
    }
}

// Finds a free title for a copy below the parent. A title not in use there, or a null parent,
// returns it unchanged. Otherwise an existing copy suffix is continued rather than repeated: with
// "copy" as the localized word, "Logos" becomes "Logos copy", and the copy of that becomes "Logos
// copy 2".
QString FontSet::validatedCopiedTitle(const QString &title, const SourceItem *parent)
{
    if (!parent || !parent->titleIsInUse(title))
        return title;
    const QString copy = localizedString("copy");
    QString base;
    qint64 counter = 2;
    const QString suffix = QLatin1Char(' ') + copy;
    const QString infix = suffix + QLatin1Char(' ');
    // The last occurrence counts, so a title that contains the word earlier is still split at its
    // final number.
    const qsizetype at = title.lastIndexOf(infix);
    if (title.endsWith(suffix)) {
        base = title;
    } else if (at >= 0 && at + infix.size() < title.size()
               && containsOnlyNumbers(title.mid(at + infix.size()))) {
        // "Logos copy 3" gives the base "Logos copy" and the counter 4, so the search goes on
        // after the copied number. If the digits do not fit in 64 bits, toLongLong gives 0 and
        // counting starts at 1.
        base = title.left(at + suffix.size());
        counter = title.mid(at + infix.size()).toLongLong() + 1;
    } else {
        base = title + suffix;
    }
    // The base without a number is tried first, even when a counter was read: copying "Logos copy
    // 3" gives "Logos copy" if that title has become free.
    if (!parent->titleIsInUse(base))
        return base;
    for (;; ++counter) {
        const QString candidate = QStringLiteral("%1 %2").arg(base, QString::number(counter));
        if (!parent->titleIsInUse(candidate))
            return candidate;
    }
}

void FontSet::setTitle(const QString &title)
{
    if (title.isNull())
        return;
    // Server sets and folders take the title in memory only and post nothing; a server smart set
    // also posts the change. Neither writes to a database here.
    if (m_type == 120 || m_type == 121) {
        m_title = title;
        return;
    }
    if (m_type == 122) {
        m_title = title;
        post(kTitleChanged);
        return;
    }
    if (m_type == 21) {
        SqlBatch batch;
        // A row already stored under the new title has to go first, as collections are found by
        // title and two rows with the same one could not be told apart.
        batch.add(QStringLiteral("DELETE FROM sourceItems WHERE type = 21 AND title = ?;"), {title});
        batch.add(QStringLiteral("UPDATE sourceItems SET title = ? WHERE type = 21 AND title = ?;"),
                  {title, m_title});
        batch.run(db());
        // Both the UPDATE and the rename in the collection store need the old title, so m_title
        // changes only after them.
        storeCollectionChange(FontCollections::shared().renameCollection(m_title, title), title);
        m_title = title;
        post(kTitleChanged);
        return;
    }
    db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET title = ? WHERE type = ? AND serialID = ?;"),
                         {title, m_type, serialValue(m_serialID)});
    m_title = title;
    // Renaming can make a set the ad hoc set or end that state, so the flag is worked out again
    // after m_title has changed.
    recomputeAdHocFlag();
    post(kTitleChanged);
}

void FontSet::recomputeAdHocFlag()
{
    // Only a type 7 set directly below an item of type 13 qualifies. The result depends on parent
    // and title, so whatever changes one of them has to call this again.
    m_isAdHocSet = m_type == 7 && m_parent && m_parent->type() == 13 && m_title == adHocTitle();
}

// --- Tree ---

void FontSet::setParent(SourceItem *parent)
{
    // The parent is a plain pointer, since it owns its children through m_subSets and a shared
    // pointer back would keep both alive. Removing a child from the list does not reset this link.
    m_parent = parent;
    const quint64 parentSerial = parent ? parent->serialID() : 0;
    if (isServerItem()) {
        m_isAdHocSet = false;
        m_parentSerialID = parentSerial;
        return;
    }
    // Writes only when the stored value would change, so linking a loaded tree whose parent
    // serials already match causes no database work. Collections keep no parent in their row.
    if (parentSerial != m_parentSerialID) {
        m_parentSerialID = parentSerial;
        if (m_type != 21)
            db().executeSqlQuery(QStringLiteral("UPDATE sourceItems SET parentSerialID = ? WHERE "
                                                "type = ? AND serialID = ?;"),
                                 {serialValue(parentSerial), m_type, serialValue(m_serialID)});
    }
    // Runs even when the serial is the same, because the flag depends on the parent object's type
    // and replaces the provisional answer from loading.
    recomputeAdHocFlag();
}

void FontSet::addSubSet(const SourceItemPtr &item)
{
    addSubSetWithoutSorting(item);
    sort();
}

// Links all items first and sorts once, as each sort runs through the whole tree below.
void FontSet::addSubSets(const SourceItemList &items)
{
    for (const SourceItemPtr &item : items)
        addSubSetWithoutSorting(item);
    sort();
}

void FontSet::addSubSetWithoutSorting(const SourceItemPtr &item)
{
    if (!item)
        return;
    // Only FontSet children get the parent link. It is set before the lock is taken, so the
    // database write it may cause does not hold up readers of the children.
    if (auto *set = dynamic_cast<FontSet *>(item.get()))
        set->setParent(this);
    std::lock_guard guard(m_subSetsLock);
    m_subSets.append(item);
}

void FontSet::removeFontSet(const SourceItem *item)
{
    std::lock_guard guard(m_subSetsLock);
    // Matches by identity among the direct children. This can release the last reference to the
    // item, so a caller still using it has to hold one.
    m_subSets.removeIf([item](const SourceItemPtr &child) { return child.get() == item; });
}

bool FontSet::isSubsetOf(const SourceItem *item) const
{
    // True for the set itself and for its ancestors. The parent is compared before the cast, so
    // the topmost item is found even when it is no FontSet: for a set in folder F below item R,
    // the set asks F, and F finds R as its parent.
    if (item == this || item == m_parent)
        return true;
    auto *parentSet = dynamic_cast<FontSet *>(m_parent);
    if (!parentSet)
        return false;
    return parentSet->isSubsetOf(item);
}

QStringList FontSet::namseOfSubSets() const
{
    QStringList names;
    if (m_type != 8 && m_type != 121)
        return names;
    for (const SourceItemPtr &child : subSets())
        names.append(child->title());
    return names;
}

// Rank among siblings, lower first: global server smart sets, other server smart sets, the ad hoc
// set, local smart sets, then everything else.
int FontSet::_orderValue() const
{
    if (m_type == 122)
        return m_isGlobalServerSmartSet ? 0 : 1;
    if (m_isAdHocSet)
        return 2;
    if (m_type == 6)
        return 3;
    return 4;
}

int FontSet::compareSet(const SourceItem &other) const
{
    // Titles decide only within one rank: a smart set "Z" (3) comes before a folder "A" (4).
    const int a = _orderValue();
    const int b = other._orderValue();
    if (a != b)
        return a < b ? -1 : 1;
    return compareNumerically(m_title, other.title());
}

void FontSet::sort()
{
    SourceItemList children;
    {
        std::lock_guard guard(m_subSetsLock);
        // A stable sort keeps children that compare equal in their present order, so repeated
        // sorting does not make them change places.
        std::stable_sort(m_subSets.begin(), m_subSets.end(),
                         [](const SourceItemPtr &a, const SourceItemPtr &b) {
                             return a->compareSet(*b) < 0;
                         });
        // The children are sorted recursively from a copy after the lock is released, so no lock
        // is held while descending.
        children = m_subSets;
    }
    for (const SourceItemPtr &child : children)
        child->sort();
}

// Looks at direct children only and stops at the first of that type; null when there is none or
// when it is no FontSet.
FontSet::Ptr FontSet::subSetOfType(int type) const
{
    for (const SourceItemPtr &child : subSets())
        if (child->type() == type)
            return std::dynamic_pointer_cast<FontSet>(child);
    return nullptr;
}

// --- Removal and copies ---

void FontSet::deleteFromParent()
{
    if (m_parent)
        m_parent->removeFontSet(this);
}

// Walks the subtree depth first and gathers what has to be deleted: special rows go straight into
// the batch, serials for sourceItems and setContainers into the two lists. It also takes the sets
// out of the serial registry at once, so it is meant only for a deletion that will be carried out.
void FontSet::collectDeletion(SqlBatch &batch, QList<quint64> &rows, QList<quint64> &memberRows)
{
    // Only local folders and application sets have sub-sets whose rows must go with them; server
    // folders are not descended into.
    if (m_type == 8 || m_type == 31)
        for (const SourceItemPtr &child : subSets())
            if (auto set = std::dynamic_pointer_cast<FontSet>(child))
                set->collectDeletion(batch, rows, memberRows);
    if (m_type != 120 && m_type != 121)
        rows.append(m_serialID);
    if (m_type == 31 || m_type == 51 || m_type == 52)
        batch.add(QStringLiteral("DELETE FROM applicationSetPaths WHERE serialID = ?;"),
                  {serialValue(m_serialID)});
    if (m_type == 6)
        batch.add(QStringLiteral("DELETE FROM smartGroupRules WHERE serialID = ?;"),
                  {serialValue(m_serialID)});
    // Smart sets and application sets have no setContainers rows of their own to remove.
    if (m_type != 120 && m_type != 121 && m_type != 6 && m_type != 31)
        memberRows.append(m_serialID);
    if (!isServerItem())
        SetSerialController::sharedController().removeFontSet(m_serialID);
}

void FontSet::deleteFromParentAndDB(bool postTitleChanged)
{
    if (m_type == 21)
        return; // collections belong to the system
    // Removal from the parent can drop the last owner, while the lines after it still use members
    // of this object.
    const auto keepAlive = shared_from_this();
    SqlBatch batch;
    QList<quint64> rows;
    QList<quint64> memberRows;
    collectDeletion(batch, rows, memberRows);
    deleteFromParent();
    if (!isServerItem()) {
        for (quint64 serial : std::as_const(rows))
            batch.add(QStringLiteral("DELETE FROM sourceItems WHERE serialID = ?;"), {serialValue(serial)});
        for (quint64 serial : std::as_const(memberRows))
            batch.add(QStringLiteral("DELETE FROM setContainers WHERE serialID = ?;"),
                      {serialValue(serial)});
        batch.run(db());
    } else {
        // Server items use a batch of their own; what was gathered for the local database is not
        // run.
        SqlBatch serverBatch;
        if (m_type == 122) {
            serverBatch.add(QStringLiteral("DELETE FROM smartSourcesTable WHERE smartSourceId = ?;"),
                            {serialValue(m_serialID)});
            serverBatch.add(QStringLiteral("DELETE FROM smartGroupRules WHERE serialID = ?;"),
                            {serialValue(m_serialID)});
        } else {
            // Server rows are found by the server's source id. The smart set statements above use
            // m_serialID instead.
            serverBatch.add(QStringLiteral("DELETE FROM sourceItems WHERE serialID = ?;"),
                            {m_serverSource.sourceId});
        }
        // Without a server connection object nothing is sent, but the item has already left its
        // parent in memory.
        if (m_serverItem && m_serverItem->serverController())
            m_serverItem->serverController()->executeSqlQueryByAddingTransaction(serverBatch);
    }
    if (postTitleChanged)
        post(kTitleChanged);
}

// Copies a folder, a set or a smart set, with new serials and rows. Other types give null, which
// inside a folder means they are left out of the copy.
FontSet::Ptr FontSet::duplicateToParent(SourceItem *parent, bool validateTitle) const
{
    const QString title = validateTitle ? validatedCopiedTitle(m_title, parent) : m_title;
    Ptr copy;
    switch (m_type) {
    case 8: {
        // The folder comes first because its children need its serial as their parent. Their
        // titles are taken unchecked, since they already stood side by side in the original. Each
        // child adds itself to the new folder, so the returned pointer is not needed.
        copy = folderWithTitle(title, {}, parent);
        for (const SourceItemPtr &child : subSets())
            if (auto set = std::dynamic_pointer_cast<FontSet>(child))
                set->duplicateToParent(copy.get(), false);
        break;
    }
    case 7:
        copy = setWithTitle(title, directContainers(), parent);
        break;
    case 6:
        copy = smartSetWithTitle(title, parent);
        // A new smart set starts without rules, so this is what writes them. The title passed is
        // already the copy's own and causes no further write. The members are not copied.
        copy->setSmartGroupRules(smartGroupRules(), title, m_smartGroupMustMatchAllCriterias,
                                 m_isGlobalServerSmartSet);
        break;
    default:
        return nullptr;
    }
    // Comes after the content is complete; for a smart set this step also stores the parent's
    // serial.
    if (parent)
        parent->addSubSet(copy);
    copy->setComment(m_comment);
    copy->setLabelColorID(m_labelColorID);
    return copy;
}

// --- Membership ---

void FontSet::appendMember(const FontContainerPtr &container)
{
    // The index decides: insert reports whether the container is new, and only then does the list
    // grow, which keeps both equal in content. Nothing is stored here. Callers hold
    // m_containersLock, except for the factories, whose set is not shared yet.
    if (!container || !m_containerIndex.insert(container.get()).second)
        return;
    m_containers.append(container);
}

// Needs the final m_serialID and containers that are not null. It only adds statements; the caller
// runs the batch.
void FontSet::storeSetContainerRows(const FontContainerList &containers, SqlBatch &batch) const
{
    for (const FontContainerPtr &container : containers)
        batch.add(QStringLiteral("INSERT INTO setContainers (serialID, containerID) VALUES (?, ?);"),
                  {serialValue(m_serialID), qint64(container->containerID())});
}

void FontSet::addContainer(const FontContainerPtr &container)
{
    if (!container)
        return;
    // The two activation control sets accept no system fonts. A single one is ignored silently
    // here, while addContainers shows a warning.
    if ((m_type == 32 || m_type == 33) && container->isSystemFont())
        return;
    {
        std::lock_guard guard(m_containersLock);
        // Returning here skips the store and the notification as well, so adding a member again
        // has no effect.
        if (m_containerIndex.count(container.get()))
            return;
        appendMember(container);
    }
    if (m_type == 21)
        storeCollectionChange(FontCollections::shared().addFaces(m_title, collectionFacesOf({container})), m_title);
    else if (!isServerItem())
        db().executeSqlQuery(QStringLiteral("INSERT INTO setContainers (serialID, containerID) VALUES (?, ?);"),
                             {serialValue(m_serialID), qint64(container->containerID())});
    post(kContentDidChange);
}

// Members and statements are gathered under the lock; the alert, the writes and a single
// notification follow after it. The notification is posted even when nothing was added.
void FontSet::addContainers(const FontContainerList &containers)
{
    SqlBatch batch;
    bool skippedSystemFont = false;
    FontContainerList added;
    {
        std::lock_guard guard(m_containersLock);
        for (const FontContainerPtr &container : containers) {
            if (!container)
                continue;
            if ((m_type == 32 || m_type == 33)
                && (container->isSystemFont() || container->isInSystemFolder())) {
                skippedSystemFont = true;
                continue;
            }
            // Also catches repeats within the given list, because appendMember below updates the
            // index at once: A, A gives one member and one row.
            if (m_containerIndex.count(container.get()))
                continue;
            if (m_type == 21)
                added.append(container);
            else if (!isServerItem())
                batch.add(QStringLiteral("INSERT INTO setContainers (serialID, containerID) VALUES (?, ?);"),
                          {serialValue(m_serialID), qint64(container->containerID())});
            appendMember(container);
        }
    }
    // Shown once for the whole list and outside the lock, because a dialog can stay open for long.
    if (skippedSystemFont)
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("System Fonts cannot be placed in an Activation "
                                                "Control Set. The System Fonts will be ignored."),
                                {localizedString("OK")});
    if (!added.isEmpty())
        storeCollectionChange(FontCollections::shared().addFaces(m_title, collectionFacesOf(added)), m_title);
    batch.run(db());
    post(kContentDidChange);
}

void FontSet::removeContainer(const FontContainerPtr &container)
{
    if (!container)
        return;
    bool held = false;
    {
        std::lock_guard guard(m_containersLock);
        // erase tells whether the set held the container. Only then is there a row or a stored
        // face to remove further down.
        if (m_containerIndex.erase(container.get())) {
            m_containers.removeOne(container);
            held = true;
        }
    }
    // The container is removed from the whole subtree. Each FontSet below writes and posts for
    // itself, so for many containers removeContainers is cheaper.
    for (const SourceItemPtr &child : subSets())
        child->removeContainer(container);
    if (held && m_type == 21)
        storeCollectionChange(FontCollections::shared().removeFaces(m_title, collectionFacesOf({container})),
                              m_title);
    else if (held && !isServerItem())
        db().executeSqlQuery(QStringLiteral("DELETE FROM setContainers WHERE serialID = ? AND containerID = ?;"),
                             {serialValue(m_serialID), qint64(container->containerID())});
    post(kContentDidChange);
}

void FontSet::collectRemoval(const QSet<quint64> &ids, const QSet<const FontContainer *> &which,
                             SqlBatch &batch)
{
    // The children come first because the method returns early below when this set has no members
    // or none that match, as is usual for a folder.
    for (const SourceItemPtr &child : subSets())
        if (auto set = std::dynamic_pointer_cast<FontSet>(child))
            set->collectRemoval(ids, which, batch);
    QStringList removedIds;
    FontContainerList removed;
    {
        std::lock_guard guard(m_containersLock);
        if (m_containerIndex.empty())
            return;
        FontContainerList kept;
        kept.reserve(m_containers.size());
        // Rebuilds the list in one pass and keeps the order of the rest. Removing containers 4 and
        // 9 from a set leads to a single DELETE with "IN (4,9)".
        for (const FontContainerPtr &container : std::as_const(m_containers)) {
            if (which.contains(container.get())) {
                m_containerIndex.erase(container.get());
                removedIds.append(QString::number(container->containerID()));
                removed.append(container);
            } else {
                kept.append(container);
            }
        }
        if (removedIds.isEmpty())
            return;
        m_containers = kept;
    }
    Q_UNUSED(ids);
    if (m_type == 21)
        storeCollectionChange(FontCollections::shared().removeFaces(m_title, collectionFacesOf(removed)), m_title);
    else if (!isServerItem())
        // The ids are the program's own numbers; one statement per set.
        batch.add(QStringLiteral("DELETE FROM setContainers WHERE serialID = ? AND containerID IN (%1);")
                      .arg(removedIds.join(QLatin1Char(','))),
                  {serialValue(m_serialID)});
}

// Removes the containers from this set and its subtree with one batch and one notification. An
// empty list does nothing and posts nothing. The containers must not be null, as their ids are
// read.
void FontSet::removeContainers(const FontContainerList &containers)
{
    if (containers.isEmpty())
        return;
    QSet<quint64> ids;
    QSet<const FontContainer *> which;
    for (const FontContainerPtr &container : containers) {
        which.insert(container.get());
        ids.insert(container->containerID());
    }
    SqlBatch batch;
    collectRemoval(ids, which, batch);
    batch.run(db());
    post(kContentDidChange);
}

// Changes memory only, here and in the subtree, and posts nothing; rows and announcements are left
// to the caller.
void FontSet::removeContainersWithoutModifyingDB(const FontContainerList &containers)
{
    QSet<const FontContainer *> which;
    for (const FontContainerPtr &container : containers)
        which.insert(container.get());
    {
        std::lock_guard guard(m_containersLock);
        if (!m_containerIndex.empty()) {
            m_containers.removeIf([&](const FontContainerPtr &c) {
                if (!which.contains(c.get()))
                    return false;
                // The index entry goes in the same step as the list entry, so the two never differ
                // once the lock is released.
                m_containerIndex.erase(c.get());
                return true;
            });
        }
    }
    for (const SourceItemPtr &child : subSets())
        child->removeContainersWithoutModifyingDB(containers);
}

void FontSet::removeContainersFromCollection(const FontContainerList &containers)
{
    // Other types only pass the call down to the collections below them and keep their own
    // members.
    if (m_type != 21) {
        for (const SourceItemPtr &child : subSets())
            child->removeContainersFromCollection(containers);
        return;
    }
    removeContainersWithoutModifyingDB(containers);
    // The store is asked to remove the faces of all given containers, whether or not the
    // collection held them.
    storeCollectionChange(FontCollections::shared().removeFaces(m_title, collectionFacesOf(containers)), m_title);
}

void FontSet::replaceContainer(const FontContainerPtr &oldContainer,
                               const FontContainerPtr &newContainer)
{
    // Only type 7 sets exchange members; other types hand the call to their children.
    if (m_type != 7) {
        for (const SourceItemPtr &child : subSets())
            child->replaceContainer(oldContainer, newContainer);
        return;
    }
    if (!oldContainer || !newContainer)
        return;
    {
        std::lock_guard guard(m_containersLock);
        // The old container must be a member and the new one must not be. Otherwise the list would
        // hold the new one twice while the index holds it once.
        if (!m_containerIndex.count(oldContainer.get()) || m_containerIndex.count(newContainer.get()))
            return;
        const qsizetype index = m_containers.indexOf(oldContainer);
        // The new container takes the old one's place, so the order stays; the row is updated in
        // the same way instead of being deleted and inserted.
        m_containers[index] = newContainer;
        m_containerIndex.erase(oldContainer.get());
        m_containerIndex.insert(newContainer.get());
    }
    db().executeSqlQuery(QStringLiteral("UPDATE setContainers SET containerID = ? WHERE serialID = ? "
                                        "AND containerID = ?;"),
                         {qint64(newContainer->containerID()), serialValue(m_serialID),
                          qint64(oldContainer->containerID())});
}

bool FontSet::setsContainContainer(const FontContainer *container,
                                   const SourceItem *ignoringSet) const
{
    // Folders ask their children and skip ignoringSet wherever it turns up below. The set this is
    // called on is not compared with ignoringSet.
    if (m_type == 8 || m_type == 121) {
        for (const SourceItemPtr &child : subSets())
            if (child.get() != ignoringSet && child->setsContainContainer(container, ignoringSet))
                return true;
        return false;
    }
    return containsContainer(container);
}

QStringList FontSet::namesOfSetsContainigContainer(const FontContainer *container) const
{
    if (!container)
        return {};
    // Containers on a server are looked up in server sets, local ones in sets and smart sets. A
    // set of the right kind answers for itself; everything else asks its children. Two sets with
    // the same title give the title twice.
    const bool onServer = container->isOnServer();
    if ((!onServer && (m_type == 7 || m_type == 6)) || (onServer && m_type == 120))
        return containsContainer(container) ? QStringList{m_title} : QStringList{};
    QStringList names;
    for (const SourceItemPtr &child : subSets())
        names += child->namesOfSetsContainigContainer(container);
    return names;
}

// --- Smart sets ---

SmartGroupRuleDicts FontSet::smartGroupRules() const
{
    return m_smartGroupRules;
}

// Turns a rule's value into the text kept in the value column. Numbers become whole decimal
// numbers, so a Double loses its fraction and true becomes "1"; types not listed give an empty
// text.
QString FontSet::storedRuleValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    // The full width: set serials run past 32 bits.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Bool:
    case QMetaType::Double:
        return QString::number(value.toLongLong());
    default:
        return QStringLiteral("");
    }
}

// Takes over what differs and writes only that for a local smart set. A server smart set also gets
// its row written when nothing changed, and its statements go to the server, not to the local
// database.
void FontSet::setSmartGroupRules(const SmartGroupRuleDicts &rules, const QString &title,
                                 bool mustMatchAllCriterias, bool isGlobalServerSmartSet)
{
    SqlBatch batch;
    const bool onServer = m_type == 122;
    if (rules != m_smartGroupRules) {
        m_smartGroupRules = rules;
        // Rules are replaced as a whole: the old rows go first in the same batch, so rules left
        // out of the new list do not survive.
        batch.add(QStringLiteral("DELETE FROM smartGroupRules WHERE serialID = ?;"),
                  {serialValue(m_serialID)});
        for (const QVariantMap &rule : rules)
            batch.add(QStringLiteral("INSERT INTO smartGroupRules (serialID, baseCriteria, "
                                     "subCriteria, value) VALUES (?, ?, ?, ?);"),
                      {serialValue(m_serialID), rule.value(QStringLiteral("BaseCriteria")).toInt(),
                       rule.value(QStringLiteral("SubCriteria")).toInt(),
                       storedRuleValue(rule.value(QStringLiteral("Value")))});
    }
    // A null title means the title stays.
    if (!title.isNull() && title != m_title) {
        m_title = title;
        if (!onServer)
            batch.add(QStringLiteral("UPDATE sourceItems SET title = ? WHERE type = ? AND serialID = ?;"),
                      {title, m_type, serialValue(m_serialID)});
        post(kTitleChanged);
    }
    if (mustMatchAllCriterias != m_smartGroupMustMatchAllCriterias) {
        // For a local smart set the choice is kept in specialFlag, the column that
        // setExpandThisFolder uses for other types.
        m_smartGroupMustMatchAllCriterias = mustMatchAllCriterias;
        if (!onServer)
            batch.add(QStringLiteral("UPDATE sourceItems SET specialFlag = ? WHERE type = ? AND serialID = ?;"),
                      {mustMatchAllCriterias ? 1 : 0, m_type, serialValue(m_serialID)});
    }
    if (onServer) {
        m_isGlobalServerSmartSet = isGlobalServerSmartSet;
        // Insert the row when missing and update only our columns, so that the columns the
        // server library keeps (label, comment, dates) survive.
        batch.add(QStringLiteral("INSERT OR IGNORE INTO smartSourcesTable (smartSourceId) VALUES (?);"),
                  {serialValue(m_serialID)});
        batch.add(QStringLiteral("UPDATE smartSourcesTable SET parentSourceId = ?, title = ?, "
                                 "isGlobal = ?, matchAll = ? WHERE smartSourceId = ?;"),
                  {_serverSmartSetParent(), m_title, isGlobalServerSmartSet ? 1 : 0,
                   mustMatchAllCriterias ? 1 : 0, serialValue(m_serialID)});
        // Without a server connection object the change stays in memory only.
        if (m_serverItem && m_serverItem->serverController())
            m_serverItem->serverController()->executeSqlQueryByAddingTransaction(batch);
        return;
    }
    batch.run(db());
}

// Replaces the members under one lock, so a reader sees the old or the new content but no mixture.
// Nothing is stored or posted.
void FontSet::setSmartGroupContainers(const FontContainerList &containers)
{
    std::lock_guard guard(m_containersLock);
    m_containers.clear();
    m_containerIndex.clear();
    m_containers.reserve(containers.size());
    m_containerIndex.reserve(size_t(containers.size()));
    for (const FontContainerPtr &container : containers)
        appendMember(container);
}

// Exchanges the members with a prepared list and index, which must hold the same containers, as
// this is not checked. The lock is held only for the swap; the caller gets the old content back
// and releases it afterwards.
void FontSet::swapSmartGroupMembers(FontContainerList &containers,
                                    std::unordered_set<const FontContainer *> &index)
{
    std::lock_guard guard(m_containersLock);
    m_containers.swap(containers);
    m_containerIndex.swap(index);
}

// Removal comes before adding, so a container named in both ends up as a member, at the end of the
// list. Added containers that are already members keep their place.
void FontSet::changeSmartGroupMembers(const FontContainerList &added,
                                      const std::unordered_set<const FontContainer *> &removed)
{
    std::lock_guard guard(m_containersLock);
    if (!removed.empty()) {
        for (const FontContainer *container : removed)
            m_containerIndex.erase(container);
        m_containers.removeIf([&removed](const FontContainerPtr &container) {
            return removed.count(container.get()) != 0;
        });
    }
    for (const FontContainerPtr &container : added)
        appendMember(container);
}

bool FontSet::isSmartGroupWithRule(int baseCriteria) const
{
    if (!isSmartSet())
        return false;
    for (const QVariantMap &rule : m_smartGroupRules)
        if (rule.value(QStringLiteral("BaseCriteria")).toInt() == baseCriteria)
            return true;
    return false;
}

QString FontSet::smartGroupProperties() const
{
    if (!isSmartSet())
        return QStringLiteral("");
    return SmartGroupController::sharedController().descriptionForCriterias(
        m_smartGroupRules, m_smartGroupMustMatchAllCriterias, true);
}

// --- Application and request sets ---

QString FontSet::appDisplayNameAtPath(const QString &path)
{
    // Cuts one known ending without regard to case: 4 and 8 are the lengths of ".app" and
    // ".desktop". "/opt/Editor.app" gives "Editor"; a name without either ending stays whole.
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        name.chop(4);
    else if (name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        name.chop(8);
    return name;
}

QStringList FontSet::applicationPaths() const
{
    std::lock_guard guard(m_applicationPathsLock);
    return m_applicationPaths;
}

void FontSet::setApplicationPaths(const QStringList &paths)
{
    if (m_type != 31)
        return;
    {
        std::lock_guard guard(m_applicationPathsLock);
        m_applicationPaths.clear();
        // Repeated paths are dropped and the order is kept, which matters because the first path
        // supplies the icon.
        for (const QString &path : paths)
            if (!m_applicationPaths.contains(path))
                m_applicationPaths.append(path);
    }
    // Called after the block has released the lock, since it reads the paths through
    // applicationPaths(), which takes the same lock.
    updateApplicationPathIcon();
    SqlBatch batch;
    batch.add(QStringLiteral("DELETE FROM applicationSetPaths WHERE serialID = ?;"),
              {serialValue(m_serialID)});
    for (const QString &path : applicationPaths())
        batch.add(QStringLiteral("INSERT INTO applicationSetPaths (serialID, path) VALUES (?, ?);"),
                  {serialValue(m_serialID), path});
    batch.run(db());
}

// Changes memory only, unlike setApplicationPaths. An application set collects paths and ignores
// one it already has; a request set has a single path, which is replaced together with title and
// image.
void FontSet::addApplicationPath(const QString &path)
{
    if (m_type == 31) {
        {
            std::lock_guard guard(m_applicationPathsLock);
            if (m_applicationPaths.contains(path))
                return;
            m_applicationPaths.append(path);
        }
        updateApplicationPathIcon();
    } else if (m_type == 51 || m_type == 52) {
        m_path = path;
        m_title = appDisplayNameAtPath(path);
        m_image = path;
    }
}

QString FontSet::applicationPath() const
{
    return (m_type == 51 || m_type == 52) ? m_path : QString();
}

void FontSet::updateApplicationPathIcon()
{
    if (m_type != 31)
        return;
    // The view asks the workspace for the icon of the first application; a missing one
    // shows the workspace's generic icon.
    const QStringList paths = applicationPaths();
    m_image = paths.isEmpty() ? SourceItemTypes::sourceItemImageForType(31) : paths.first();
}

// No value means that this is no application set or that the sub-set is missing; an empty list
// means that the sub-set exists without containers. The next method follows the same rule.
std::optional<FontContainerList> FontSet::autoactivateContainers() const
{
    if (m_type != 31)
        return std::nullopt;
    const auto sub = subSetOfType(32);
    return sub ? std::optional(sub->containers()) : std::nullopt;
}

std::optional<FontContainerList> FontSet::autodeactivateContainers() const
{
    if (m_type != 31)
        return std::nullopt;
    const auto sub = subSetOfType(33);
    return sub ? std::optional(sub->containers()) : std::nullopt;
}

QString FontSet::applicationSetProperties() const
{
    if (m_type != 31)
        return QStringLiteral("");
    QStringList lines;
    for (const QString &path : applicationPaths())
        lines.append(QString(QChar(0x2022)) + QLatin1Char(' ') + QFileInfo(path).completeBaseName());
    return lines.join(QLatin1Char('\n'));
}

// --- Collections ---

void FontSet::setContainersFromFontDescriptors(const QList<FontDescriptor> &descriptors)
{
    {
        // The lock ends with the block because the call below takes it again for each container.
        // In between, a reader can see the set empty or partly filled.
        std::lock_guard guard(m_containersLock);
        m_containers.clear();
        m_containerIndex.clear();
    }
    addContainersFromFontDescriptors(descriptors);
}

void FontSet::addContainersFromFontDescriptors(const QList<FontDescriptor> &descriptors)
{
    auto &engine = EngineAccess::current();
    for (const FontDescriptor &descriptor : descriptors) {
        // The engine is asked before the lock is taken, so a slow lookup does not block readers.
        // Descriptors without a container give null, which appendMember drops. Only memory changes
        // here, not the collection store.
        const FontContainerPtr container = engine.containerWithFontDescriptor(descriptor);
        std::lock_guard guard(m_containersLock);
        appendMember(container);
    }
}

// --- Servers ---

void FontSet::_setServerItem(SpecialSet *serverItem, const ServerSourceRecord &record, int rights)
{
    // The server item is kept as a plain pointer and is not owned. Null is allowed and makes
    // image() and hasWritePermissions() treat the set as disconnected.
    m_serverItem = serverItem;
    m_serverSource = record;
    m_serverPermissions = rights;
}

// Server smart sets get no serial when they are made, so this has to run before
// setSmartGroupRules, whose statements carry m_serialID. Other types ignore the call.
void FontSet::_setServerSmartGroupSerialID(quint64 serialID)
{
    if (m_type == 122)
        m_serialID = serialID;
}

// Gives the parent folder's id in the server's own numbering, or 0 when the set is not inside a
// server folder.
qint64 FontSet::_serverSmartSetParent() const
{
    auto *parentSet = dynamic_cast<FontSet *>(m_parent);
    if (parentSet && parentSet->m_type == 121)
        return parentSet->m_serverSource.sourceId;
    return 0;
}

bool FontSet::hasWritePermissions() const
{
    if (!isServerItem())
        return m_type != 111;
    const auto connection = m_serverItem ? m_serverItem->serverController() : nullptr;
    // A server item can be written only while logged in and not on a slave connection, whatever
    // its rights say.
    if (!connection || !connection->isLoggedIn() || connection->isSlave())
        return false;
    // A server smart set that is not global needs nothing more than that; a global one needs the
    // connection's right to write sources. Sets and folders need rights 2.
    if (m_type == 122)
        return !m_isGlobalServerSmartSet || connection->hasSourceWritePermissions();
    return m_serverPermissions == 2;
}

void FontSet::removeNonDownloadedContainersForOfflineUsage()
{
    // Server sets drop the members that are not downloaded, from list and index together, and
    // server folders pass the call down. Other types are left alone, and nothing is written or
    // posted.
    if (m_type == 120) {
        std::lock_guard guard(m_containersLock);
        m_containers.removeIf([this](const FontContainerPtr &c) {
            if (!c->isNotDownloadedFromServer())
                return false;
            m_containerIndex.erase(c.get());
            return true;
        });
    } else if (m_type == 121) {
        for (const SourceItemPtr &child : subSets())
            child->removeNonDownloadedContainersForOfflineUsage();
    }
}

// Searches this set and its subtree for the given item and returns the owning pointer to the
// match, or null. A null item matches nothing.
SourceItemPtr FontSet::_validateFontSourceItem(const SourceItem *item) const
{
    if (m_type != 6 && m_type != 7 && m_type != 8 && m_type != 120 && m_type != 121)
        return nullptr;
    // shared_from_this on a const object would give a pointer to const, which does not fit the
    // return type, so the const is cast away.
    if (item == this)
        return const_cast<FontSet *>(this)->shared_from_this();
    // Server sets and folders also match by the server's source id, so a different object for the
    // same server entry leads to the one held in this tree.
    if (m_type == 120 || m_type == 121) {
        const auto *other = dynamic_cast<const FontSet *>(item);
        if (other && (other->m_type == 120 || other->m_type == 121)
            && other->m_serverSource.sourceId == m_serverSource.sourceId)
            return const_cast<FontSet *>(this)->shared_from_this();
    }
    for (const SourceItemPtr &child : subSets())
        if (auto set = std::dynamic_pointer_cast<FontSet>(child))
            if (auto found = set->_validateFontSourceItem(item))
                return found;
    return nullptr;
}
