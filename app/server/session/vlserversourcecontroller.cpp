/*
 * Keeps the sets, folders and smart sets shown under one server item in step with the server and
 * with that server's cache database. A reload turns the server's answer, or the cache when there
 * is none, into flat rows listed parent first, then rebuilds the items from them and fills the map
 * from source id to item that later calls look up. Edits go the other way: a request is built and
 * sent through the sender given at construction, and the items and cache change only after a reply
 * with status code 1. Methods that create or duplicate a source return just the new id and leave
 * the items as they are. Changes to what the list shows run between the two calls of the change
 * notifier.
 */
#include "server/session/vlserversourcecontroller.h"

#include "activation/fontcontroller.h"
#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/sqlbatch.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlservercontroller.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "sets/smartgroupcontroller.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <optional>

#include <cstdio>

namespace {

// These numbers are item types and are also stored in the type column of sourceItems.
// rowsFromCache repeats them inside its SQL text, so they have to change together there. Smart
// sets have type 122 and the server item 101, both written out where they are tested.
constexpr int kServerSet = 120;
constexpr int kServerFolder = 121;
// Deeper nesting than any real server's is refused rather than followed.
constexpr int kMaxDepth = 64;

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

// Both functions may be empty. Without an information function requests are built with a null
// pointer, and without a sender a reload reads the cache and the editing methods that need the
// server give up.
VLServerSourceController::VLServerSourceController(const SpecialSet::Ptr &serverItem,
                                                   QString databaseIdentifier,
                                                   ClientInformation information, Sender sender)
    : m_serverItem(serverItem)
    , m_databaseIdentifier(std::move(databaseIdentifier))
    , m_information(std::move(information))
    , m_sender(std::move(sender))
{
}

// Appends the record and everything shown below it to rows, and answers whether anything was
// added. A refused record leaves rows untouched, since a folder is refused only when none of its
// children were added. The depth counter is shared by the nested calls of a thread, so every path
// that raises it has to lower it again.
bool VLServerSourceController::collect(VLSource &source, qint64 parentId, QList<Row> &rows)
{
    // The parent is noted only once the record is known to be shown: a folder is written
    // after its children, so the rows are reordered by the caller's rebuild.
    thread_local int depth = 0;
    // The outermost record runs at depth 0, so 64 levels are read and a record on the 65th is
    // refused together with what it holds.
    if (depth >= kMaxDepth)
        return false;
    const qint64 id = source.int64ForKey("sourceId");
    if (id <= 0)
        return false;
    Row row;
    row.serialID = id;
    row.type = source.type() == 2 ? kServerSet : kServerFolder;
    row.title = text(source.stringForKey("title"));
    row.comment = text(source.stringForKey("comment"));
    row.parentSerialID = parentId;
    // Rights run from 0 to 2, and 0 means the user may not see the source. A value outside that
    // range, such as 5, becomes 0 and so hides a set.
    row.rights = source.intForKey("readOrWriteType");
    if (row.rights < 0 || row.rights > 2)
        row.rights = 0;
    row.forceDownload = source.boolForKey("forceDownload");
    row.forceActivate = source.boolForKey("forceActivate");
    if (row.type == kServerSet) {
        if (row.rights == 0)
            return false;
        // A container the server lists twice in a set is kept once, at its first position, and ids
        // of 0 or below are dropped.
        for (const auto &container : source.containers()) {
            const qint64 containerId = container->int64ForKey("containerId");
            if (containerId > 0 && !row.containerIds.contains(containerId))
                row.containerIds.append(containerId);
        }
        rows.append(row);
        return true;
    }
    // Remembers where the folder belongs. With three rows present, two children land at 3 and 4;
    // inserting the folder at 3 moves them to 4 and 5, so the parent comes first, as rebuild
    // needs.
    const qsizetype at = rows.size();
    bool anyChild = false;
    ++depth;
    // The recursive call stands left of the || so that it runs for each child. The other way
    // round, the first shown child would stop its siblings from being collected.
    for (const auto &child : source.sources())
        anyChild = collect(*child, id, rows) || anyChild;
    --depth;
    // A folder without rights still appears when something below it is shown, because its children
    // would otherwise have no parent to hang under.
    if (row.rights == 0 && !anyChild)
        return false;
    rows.insert(at, row); // before its children
    return true;
}

// Asks the server when logged in and falls back to the cache otherwise. Being offline leaves the
// error description empty; a missing or refused reply fills it, raises an alert and still shows
// the cached sets. The steps after that depend on each other: the cache is written before the
// rebuild, and the preview marks and forced fonts need the items the rebuild made.
VLServerSourceController::Result VLServerSourceController::_reloadSources(bool loggedIn, bool mayWriteMasterSources)
{
    Result result;
    QList<Row> rows;
    QList<SmartRow> smartRows;
    bool fromServer = false;
    if (loggedIn && m_sender) {
        VLXMLCreator request(306, m_information ? m_information() : nullptr);
        request.data()->setBoolForKey(true, "includeSmartSources");
        const std::shared_ptr<VLXMLParser> reply = m_sender(request);
        if (reply && reply->statusCode() == 1) {
            fromServer = true;
            // Shared by all top-level sources, so an id met under two of them keeps its first row
            // and its first parent.
            QSet<qint64> seen;
            for (const auto &source : reply->data()->sources()) {
                QList<Row> found;
                collect(*source, 0, found);
                // An id the server repeats is shown once.
                for (const Row &row : found)
                    if (!seen.contains(row.serialID)) {
                        seen.insert(row.serialID);
                        rows.append(row);
                    }
            }
            for (const auto &smart : reply->data()->smartSources()) {
                SmartRow row;
                row.smartSourceId = smart->int64ForKey("smartSourceId");
                // Without a positive id a smart set could not be renamed, moved or removed later,
                // as those requests name it by this id.
                if (row.smartSourceId <= 0)
                    continue;
                row.parentSourceId = smart->int64ForKey("parentSourceId");
                row.title = text(smart->stringForKey("title"));
                row.comment = text(smart->stringForKey("comment"));
                row.matchAll = smart->boolForKey("matchAll");
                row.isGlobal = smart->boolForKey("isGlobal");
                QList<QPair<int, QVariantMap>> rules;
                for (const auto &rule : smart->rules())
                    rules.append({rule->intForKey("sort"),
                                  QVariantMap{{QStringLiteral("BaseCriteria"), rule->intForKey("baseCriteria")},
                                              {QStringLiteral("SubCriteria"), rule->intForKey("subCriteria")},
                                              {QStringLiteral("Value"), text(rule->stringForKey("ruleValue"))},
                                              {QStringLiteral("sort"), rule->intForKey("sort")}}});
                // Rules are put in the order of their sort numbers, and rules with equal numbers
                // stay in the order the server sent them.
                std::stable_sort(rules.begin(), rules.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                for (const auto &rule : rules)
                    row.rules.append(rule.second);
                smartRows.append(row);
            }
        } else {
            result.errorDescription = reply ? text(reply->errorDescription())
                                            : QStringLiteral("The server did not answer.");
            std::fprintf(stderr, "The sets of server '%s' could not be loaded: %s\n",
                         qPrintable(m_databaseIdentifier), qPrintable(result.errorDescription));
            VLServerAlertController::sharedController().alertWithResponse(
                reply, m_serverItem ? m_serverItem->serverController().get() : nullptr);
        }
    }
    // This has to come before the rebuild: writeCache empties the smart set tables, and the smart
    // sets made by an online rebuild write their rows there anew.
    if (fromServer) {
        // The cache changes only with a good reply, all of it in one transaction.
        if (!writeCache(rows))
            std::fprintf(stderr, "The sets of server '%s' could not be cached\n", qPrintable(m_databaseIdentifier));
    } else {
        rows = rowsFromCache();
        smartRows = smartRowsFromCache();
    }
    result.fromServer = fromServer;
    changing([&] { rebuild(rows, smartRows, fromServer); });
    // Also runs when the server refused the request, and then works from the sets that came out of
    // the cache.
    if (loggedIn)
        markPreviewOnlyContainers(mayWriteMasterSources);
    // Cached rows do not carry the force flags, so only a fresh answer can make fonts download or
    // activate by themselves.
    if (fromServer)
        forcedFonts(rows, result);
    return result;
}

// Brackets a change to the shown items with the notifier, true before and false after. New code
// that adds, removes or reorders items should go through here, as the source list relies on the
// pair. Without a notifier the change simply runs.
void VLServerSourceController::changing(const std::function<void()> &change)
{
    if (m_changeNotifier)
        m_changeNotifier(true);
    change();
    if (m_changeNotifier)
        m_changeNotifier(false);
}

// Works out what sets with forced download ask for. Fonts not here yet are listed in the result
// for the caller to fetch and, where wanted, activate; fonts already here are activated at once.
// Needs the item map of the rebuild that used the same rows.
void VLServerSourceController::forcedFonts(const QList<Row> &rows, Result &result) const
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    // The active names are read once, and only when a set really forces activation.
    std::optional<QSet<QString>> active;
    ActivationObjectList now;
    for (const Row &row : rows) {
        // Forced activation counts only together with forced download: a set with forceActivate
        // alone is passed over here.
        if (row.type != kServerSet || !row.forceDownload)
            continue;
        // Rows that rebuild left out, for instance because their parent is not shown, have no item
        // and force nothing.
        const FontSet::Ptr item = m_sourceIdToItem.value(row.serialID);
        if (!item)
            continue;
        const FontContainerList containers = item->containers();
        for (const FontContainerPtr &container : containers)
            if (container->isNotDownloadedFromServer() && !result.toDownload.contains(container))
                result.toDownload.append(container);
        if (!row.forceActivate)
            continue;
        if (!active)
            active = FontController::sharedController().allActivePostScriptNames();
        for (const FontContainerPtr &container : containers) {
            // A font whose name another active font has already is left alone.
            bool named = false;
            for (const FontPtr &face : container->fonts())
                if (face && !face->_isBroken() && active->contains(face->psName()))
                    named = true;
            if (named)
                continue;
            if (container->isNotDownloadedFromServer()) {
                if (!result.toActivate.contains(container))
                    result.toActivate.append(container);
            } else if (!container->isActive() && !now.contains(ActivationObject(container))) {
                // The names join the active ones straight away, although activation follows after
                // the loop. If two containers both hold a face named Foo-Bold, the first is queued
                // and the second then counts as already named and is skipped.
                now.append(ActivationObject(container));
                for (const FontPtr &face : container->fonts())
                    if (face && !face->_isBroken())
                        active->insert(face->psName());
            }
        }
    }
    if (!now.isEmpty())
        FontController::sharedController().activateContainers(now, false, QVariantMap(), false, false, true, false,
                                                              false, ActivationSetTillQuit);
}

// Swaps containers held by the sets for fresh objects with the same container id, for example
// after their details were loaded. Only the items in memory change. Null entries are ignored, and
// of two fresh containers with one id the later is used.
void VLServerSourceController::replaceContainers(const FontContainerList &fresh)
{
    QHash<quint64, FontContainerPtr> byId;
    for (const FontContainerPtr &container : fresh)
        if (container)
            byId.insert(container->containerID(), container);
    if (byId.isEmpty())
        return;
    for (const FontSet::Ptr &item : std::as_const(m_sourceIdToItem)) {
        if (item->type() != kServerSet)
            continue;
        // The swaps are gathered first and applied after the loop, so the set's containers are not
        // changed while they are being walked. A container that already is the fresh object is
        // left in place.
        FontContainerList gone, come;
        for (const FontContainerPtr &container : item->containers()) {
            const FontContainerPtr full = byId.value(container->containerID());
            if (full && full != container) {
                gone.append(container);
                come.append(full);
            }
        }
        if (gone.isEmpty())
            continue;
        item->removeContainersWithoutModifyingDB(gone);
        item->addContainers(come);
    }
}

// Two passes whose order matters: first every container of the server gets the general mark, then
// those in a shown set are cleared again. A user who may write master sources ends with no
// container marked.
void VLServerSourceController::markPreviewOnlyContainers(bool mayWriteMasterSources)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    // The server lets everyone see all its fonts, but only those of the user's sets go out.
    for (const FontContainerPtr &container : server->containerController().containers())
        container->_setCanOnlyPreviewButNotDownload(!mayWriteMasterSources);
    for (const FontSet::Ptr &item : std::as_const(m_sourceIdToItem))
        if (item->type() == kServerSet)
            for (const FontContainerPtr &container : item->containers())
                container->_setCanOnlyPreviewButNotDownload(false);
}

// Throws away the items under the server and makes them again from the rows. Rows must list a
// parent before its children, because a parent is looked up among the items already made. The map
// is emptied first, so without a server item it stays empty.
void VLServerSourceController::rebuild(const QList<Row> &rows, const QList<SmartRow> &smartRows, bool online)
{
    m_sourceIdToItem.clear();
    if (!m_serverItem)
        return;
    m_serverItem->removeAllServerSets();
    VLServerController *server = m_serverItem->serverController().get();
    for (const Row &row : rows) {
        if (m_sourceIdToItem.contains(row.serialID))
            continue;
        SourceItem *parent = nullptr;
        // Parent id 0 means directly under the server item. A skipped folder never enters the map,
        // so whatever lies below it is skipped as well, level by level.
        if (row.parentSerialID != 0) {
            const FontSet::Ptr found = m_sourceIdToItem.value(row.parentSerialID);
            // A parent that is not shown (or is not a folder) hides the item.
            if (!found || found->type() != kServerFolder)
                continue;
            parent = found.get();
        }
        FontSet::Ptr item = row.type == kServerSet
                                ? FontSet::serverSetWithTitle(row.title, {}, nullptr)
                                : FontSet::serverFolderWithTitle(row.title, {}, nullptr);
        item->setComment(row.comment);
        ServerSourceRecord record;
        record.sourceId = row.serialID;
        record.title = row.title;
        record.comment = row.comment;
        record.readOrWriteType = row.rights;
        item->_setServerItem(m_serverItem.get(), record, row.rights);
        // The set takes the container objects the server's controller already holds instead of
        // making its own, so marks set on a container there show in the set too. Ids the
        // controller does not know are passed over.
        if (row.type == kServerSet && server) {
            FontContainerList containers;
            for (const qint64 id : row.containerIds)
                if (const FontContainerPtr container = server->containerController().containerWithID(quint64(id)))
                    // Offline only the copies already here can be used.
                    if (online || !container->isNotDownloadedFromServer())
                        containers.append(container);
            if (!containers.isEmpty())
                item->addContainers(containers);
        }
        if (parent)
            parent->addSubSet(item);
        else
            m_serverItem->addSubSetWithoutSorting(item);
        m_sourceIdToItem.insert(row.serialID, item);
    }
    // Smart sets come after all rows, so that any folder they name has been made by then.
    for (const SmartRow &row : smartRows) {
        SourceItem *parent = m_serverItem.get();
        if (row.parentSourceId != 0) {
            const FontSet::Ptr found = m_sourceIdToItem.value(row.parentSourceId);
            // Only a shown folder holds smart sets.
            if (!found || found->type() != kServerFolder)
                continue;
            parent = found.get();
        }
        FontSet::Ptr item = FontSet::serverSmartSetWithTitle(row.title, {}, nullptr);
        item->_setServerSmartGroupSerialID(quint64(row.smartSourceId));
        item->setComment(row.comment);
        ServerSourceRecord record;
        record.title = row.title;
        record.comment = row.comment;
        record.readOrWriteType = 1;
        // The two branches differ only in order. Giving the rules to an item that is already bound
        // makes it write to the cache, which is wanted after a fresh answer and must not happen
        // when the rows were just read from there.
        if (online) {
            // Bound first: the item writes its rows to the cache itself, under its parent.
            item->_setServerItem(m_serverItem.get(), record, 1);
            parent->addSubSetWithoutSorting(item);
            item->setSmartGroupRules(row.rules, row.title, row.matchAll, row.isGlobal);
        } else {
            // Offline the cache is only read: the rules are given before the item is bound.
            item->setSmartGroupRules(row.rules, row.title, row.matchAll, row.isGlobal);
            item->_setServerItem(m_serverItem.get(), record, 1);
            parent->addSubSetWithoutSorting(item);
        }
    }
    // The smart sets are refreshed once all sets, containers and rules are in place, and the sort
    // comes last because top-level items were added without sorting.
    SmartGroupController::sharedController()._refreshServerSmartGroupsForServer(m_serverItem.get());
    m_serverItem->sort();
}

// Replaces the cached sources with these rows. The row order is kept by the insertion order, which
// rowsFromCache reads back by rowid, so parents stay ahead of their children. Rights and force
// flags are not stored. False when the database does not open or the batch fails.
bool VLServerSourceController::writeCache(const QList<Row> &rows)
{
    SqlBatch batch;
    batch.add(QStringLiteral("DELETE FROM sourceItems;"));
    batch.add(QStringLiteral("DELETE FROM setContainers;"));
    // The smart sets write their own rows once they are made.
    batch.add(QStringLiteral("DELETE FROM smartSourcesTable;"));
    batch.add(QStringLiteral("DELETE FROM smartGroupRules;"));
    for (const Row &row : rows) {
        // A null QString would be bound as SQL NULL, so a missing title or comment is stored as an
        // empty text instead.
        batch.add(QStringLiteral("INSERT INTO sourceItems (serialID, type, title, comment, parentSerialID) "
                                 "VALUES (?, ?, ?, ?, ?);"),
                  {row.serialID, row.type, row.title.isNull() ? QStringLiteral("") : row.title,
                   row.comment.isNull() ? QStringLiteral("") : row.comment, row.parentSerialID});
        for (const qint64 containerId : row.containerIds)
            batch.add(QStringLiteral("INSERT INTO setContainers (serialID, containerID) VALUES (?, ?);"),
                      {row.serialID, containerId});
    }
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    return db && batch.run(*db);
}

// Reads back what the smart sets wrote themselves. A database that does not open or a failed query
// gives an empty list, so the server is then shown without smart sets.
QList<VLServerSourceController::SmartRow> VLServerSourceController::smartRowsFromCache() const
{
    QList<SmartRow> rows;
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    SqlRows items;
    if (!db || !db->queryRows(QStringLiteral("SELECT smartSourceId, parentSourceId, title, comment, matchAll, "
                                             "isGlobal FROM smartSourcesTable ORDER BY smartSourceId;"),
                              &items))
        return rows;
    // All rules are read in one query and matched to their set below. They come by rowid, the
    // order in which they were written, so no sort number is needed here.
    SqlRows rules;
    db->queryRows(QStringLiteral("SELECT serialID, baseCriteria, subCriteria, value FROM smartGroupRules ORDER BY rowid;"),
                  &rules);
    for (const QStringList &columns : items) {
        if (columns.size() < 6 || columns[0].toLongLong() <= 0)
            continue;
        SmartRow row;
        row.smartSourceId = columns[0].toLongLong();
        row.parentSourceId = columns[1].toLongLong();
        row.title = columns[2];
        row.comment = columns[3];
        row.matchAll = columns[4].toInt() != 0;
        row.isGlobal = columns[5].toInt() != 0;
        for (const QStringList &rule : rules)
            if (rule.size() >= 4 && rule[0].toLongLong() == row.smartSourceId)
                row.rules.append(QVariantMap{{QStringLiteral("BaseCriteria"), rule[1].toInt()},
                                             {QStringLiteral("SubCriteria"), rule[2].toInt()},
                                             {QStringLiteral("Value"), rule[3]}});
        rows.append(row);
    }
    return rows;
}

// Gives the rows in the order writeCache stored them, parents first. What the user may not see was
// already dropped by collect before the rows were cached, so nothing is filtered by rights again.
QList<VLServerSourceController::Row> VLServerSourceController::rowsFromCache() const
{
    QList<Row> rows;
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    if (!db)
        return rows;
    SqlRows items;
    if (!db->queryRows(QStringLiteral("SELECT serialID, type, title, comment, parentSerialID FROM sourceItems "
                                      "WHERE type IN (120, 121) ORDER BY rowid;"),
                       &items))
        return rows;
    const QHash<qint64, QList<qint64>> contents
        = DBController::sharedController().serverContainersForSetsFromDatabase(m_databaseIdentifier);
    for (const QStringList &columns : items) {
        if (columns.size() < 5)
            continue;
        Row row;
        row.serialID = columns[0].toLongLong();
        row.type = columns[1].toInt();
        row.title = columns[2];
        row.comment = columns[3];
        row.parentSerialID = columns[4].toLongLong();
        // With 0 the rebuilt items carry no write permission. The value does not hide them here,
        // unlike in collect.
        row.rights = 0; // offline nothing may be changed
        if (row.serialID <= 0)
            continue;
        if (row.type == kServerSet)
            row.containerIds = contents.value(row.serialID);
        rows.append(row);
    }
    return rows;
}

// Finds the parent id and hands over to the overload that sends the request. Adding beside a set
// that lies in folder 7 gives parent id 7; beside a set directly under the server it gives 0.
qint64 VLServerSourceController::_addNewSourceWithTitle(const QString &title, const SourceItem *parent, int type)
{
    // A set or smart set stands for the folder that holds it.
    if (parent && (parent->type() == kServerSet || parent->type() == 122))
        parent = parent->parent();
    qint64 parentId = 0;
    if (const auto *folder = dynamic_cast<const FontSet *>(parent); folder && folder->type() == kServerFolder)
        parentId = folder->_serverSourceWrapper().sourceId;
    return _addNewSourceWithTitle(title, parentId, type);
}

// Creates a set (type 2) or a folder (type 3) on the server and answers its id, or 0 when the type
// is another, there is no sender or the server refuses. Neither the items nor the cache change, so
// the new source appears with the next reload.
qint64 VLServerSourceController::_addNewSourceWithTitle(const QString &title, qint64 parentId, int type)
{
    if (!m_sender || (type != 2 && type != 3))
        return 0;
    VLXMLCreator request(300, m_information ? m_information() : nullptr);
    const std::shared_ptr<VLSource> source = request.data()->setNewSource();
    source->setStringForKey(title.toStdString(), "title");
    source->setIntForKey(type, "type");
    // A top-level source is asked for by leaving the parent out, not by sending 0.
    if (parentId != 0)
        source->setStringForKey(std::to_string(parentId), "parentSourceId");
    const std::shared_ptr<VLXMLParser> reply = m_sender(request);
    if (!reply || reply->statusCode() != 1 || !reply->data()->source()) {
        VLServerAlertController::sharedController().alertWithResponse(
            reply, m_serverItem ? m_serverItem->serverController().get() : nullptr);
        return 0;
    }
    const qint64 id = reply->data()->source()->int64ForKey("sourceId");
    return id > 0 ? id : 0;
}

// Renames on the server first, then in the item, its record and the cache, all with the title from
// the reply. False for an empty title, an item that is no server source, or a refusal; a refusal
// raises no alert here, unlike in removeSource and moveSource.
bool VLServerSourceController::renameSource(const FontSet::Ptr &item, const QString &title)
{
    if (!item || !m_sender || title.isEmpty())
        return false;
    const bool smart = item->type() == 122;
    if (!smart && item->type() != kServerSet && item->type() != kServerFolder)
        return false;
    VLXMLCreator request(smart ? 344 : 303, m_information ? m_information() : nullptr);
    // Smart sets are known by their serial ID, sets and folders by the source id in their record.
    // The two must not be mixed, as the request and the cache table differ with them.
    const std::string id = std::to_string(smart ? qint64(item->serialID()) : item->_serverSourceWrapper().sourceId);
    std::shared_ptr<VLMapObject> record;
    if (smart)
        record = request.data()->setNewSmartSource();
    else
        record = request.data()->setNewSource();
    record->setStringForKey(id, smart ? "smartSourceId" : "sourceId");
    record->setStringForKey(title.toStdString(), "title");
    const std::shared_ptr<VLXMLParser> reply = m_sender(request);
    if (!reply || reply->statusCode() != 1)
        return false;
    const VLMapObject *answered = smart ? static_cast<VLMapObject *>(reply->data()->smartSource().get())
                                        : static_cast<VLMapObject *>(reply->data()->source().get());
    // The server may settle on another title than the one asked for.
    const QString settled = answered ? text(answered->stringForKey("title")) : QString();
    item->setTitle(settled);
    // Sets and folders carry the title a second time in their server record, so that copy is
    // renewed too. The record is fetched, changed and set back whole to keep its other fields.
    if (!smart) {
        ServerSourceRecord record = item->_serverSourceWrapper();
        record.title = settled;
        item->_setServerItem(m_serverItem.get(), record, item->serverPermissions());
    }
    SqlBatch batch;
    if (smart)
        batch.add(QStringLiteral("UPDATE smartSourcesTable SET title = ? WHERE smartSourceId = ?;"),
                  {settled, qint64(item->serialID())});
    else
        batch.add(QStringLiteral("UPDATE sourceItems SET title = ? WHERE serialID = ?;"),
                  {settled, item->_serverSourceWrapper().sourceId});
    if (const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier))
        batch.run(*db);
    // The new title can change the item's place among its siblings.
    if (SourceItem *parent = item->parent())
        changing([&] { parent->sort(); });
    return true;
}

// Takes over details that the server has already accepted: it sends nothing itself and only brings
// the item, its record and the cached title up to date.
void VLServerSourceController::sourceDetailsSaved(const FontSet::Ptr &item, const QString &title,
                                                  const QString &comment, bool forceDownload)
{
    if (!item)
        return;
    item->setTitle(title);
    item->setComment(comment);
    ServerSourceRecord record = item->_serverSourceWrapper();
    record.title = title;
    record.comment = comment;
    record.forceDownloadFonts = forceDownload;
    item->_setServerItem(m_serverItem.get(), record, item->serverPermissions());
    SqlBatch batch;
    batch.add(QStringLiteral("UPDATE sourceItems SET title = ? WHERE serialID = ?;"), {title, record.sourceId});
    if (VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr)
        server->executeSqlQueryByAddingTransaction(batch);
}

// Answers the reply only when its status code is 1, and null for a refusal, a missing reply or no
// sender. Callers therefore test for null and may read the data directly afterwards. With alert
// set, the user is told about the failure.
std::shared_ptr<VLXMLParser> VLServerSourceController::send(const VLXMLCreator &request, bool alert) const
{
    std::shared_ptr<VLXMLParser> reply = m_sender ? m_sender(request) : nullptr;
    if (reply && reply->statusCode() == 1)
        return reply;
    if (alert)
        VLServerAlertController::sharedController().alertWithResponse(
            reply, m_serverItem ? m_serverItem->serverController().get() : nullptr);
    return nullptr;
}

// A failed batch is written to stderr and goes no further: the server has already agreed and the
// items are changed, and the next good reload writes the cache anew.
void VLServerSourceController::runInCache(SqlBatch &batch) const
{
    if (const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier))
        if (!batch.run(*db))
            std::fprintf(stderr, "The cache of server '%s' could not be updated\n", qPrintable(m_databaseIdentifier));
}

namespace {

bool isServerSource(const FontSet *item)
{
    return item && (item->type() == kServerSet || item->type() == kServerFolder || item->type() == 122);
}

// The id a target stands for as a parent: a server folder its own, the server item 0.
std::optional<qint64> parentIdOfTarget(const SourceItem *target)
{
    // No value means the target cannot hold sources, which differs from 0, the top level. A null
    // target, a set or a smart set gives no value, the server item gives 0, and folder 7 gives 7.
    if (!target)
        return std::nullopt;
    if (target->type() == 101)
        return 0;
    if (const auto *folder = dynamic_cast<const FontSet *>(target); folder && folder->type() == kServerFolder)
        return folder->_serverSourceWrapper().sourceId;
    return std::nullopt;
}

std::string idText(qint64 id)
{
    return std::to_string(id);
}

} // namespace

// Removes a set, folder or smart set of this server, with everything below a folder. False when
// the item belongs to another server or the request fails, and then nothing has changed.
bool VLServerSourceController::removeSource(const FontSet::Ptr &item)
{
    if (!isServerSource(item.get()) || item->_serverItem() != m_serverItem.get())
        return false;
    const bool smart = item->type() == 122;
    VLXMLCreator request(smart ? 342 : 301, m_information ? m_information() : nullptr);
    if (smart)
        request.data()->setNewSmartSource()->setStringForKey(idText(qint64(item->serialID())), "smartSourceId");
    else
        request.data()->setNewSource()->setStringForKey(idText(item->_serverSourceWrapper().sourceId), "sourceId");
    // Nothing leaves the list before the server has agreed.
    if (!send(request, true))
        return false;
    // The ids are gathered while the folder still holds its children, because the cache rows and
    // map entries are cleared by id after the items have gone.
    const qint64 id = item->_serverSourceWrapper().sourceId;
    QList<qint64> gone;
    // Walks down through nested folders. Smart sets are left out, as their records carry no source
    // id and they are not in the map.
    std::function<void(const SourceItem &)> collectIds = [&](const SourceItem &node) {
        for (const SourceItemPtr &child : node.subSets())
            if (const auto set = std::dynamic_pointer_cast<FontSet>(child); set && set->type() != 122) {
                gone.append(set->_serverSourceWrapper().sourceId);
                collectIds(*set);
            }
    };
    if (!smart) {
        gone.append(id);
        collectIds(*item);
    }
    changing([&] { item->deleteFromParentAndDB(false); });
    // The rows of what went with a folder, and the sets' members, leave the cache too.
    SqlBatch batch;
    for (const qint64 sourceId : gone) {
        batch.add(QStringLiteral("DELETE FROM sourceItems WHERE serialID = ?;"), {sourceId});
        batch.add(QStringLiteral("DELETE FROM setContainers WHERE serialID = ?;"), {sourceId});
        m_sourceIdToItem.remove(sourceId);
    }
    if (!batch.isEmpty())
        runInCache(batch);
    return true;
}

// Answers without asking the server, so it can be used while a drag is under way. Only a folder or
// the server item can take a source, and only within the same server.
bool VLServerSourceController::canMoveSource(const FontSet *item, const SourceItem *target) const
{
    if (!isServerSource(item) || !target || item->_serverItem() != m_serverItem.get())
        return false;
    const std::optional<qint64> parentId = parentIdOfTarget(target);
    if (!parentId)
        return false;
    // The server item is its own server; any other target has to be asked which one it belongs to.
    const SourceItem *targetServer = target->type() == 101 ? target : target->_serverItem();
    if (targetServer != m_serverItem.get())
        return false;
    // Never into itself or anything below it.
    return target != item && !target->isSubsetOf(item);
}

// Moves a source on the server, then in the items and the cache. False also when the item already
// lies directly in the target, in which case no request is sent.
bool VLServerSourceController::moveSource(const FontSet::Ptr &item, const SourceItemPtr &target)
{
    // A move to where it is asks nothing.
    if (!canMoveSource(item.get(), target.get()) || item->parent() == target.get())
        return false;
    const bool smart = item->type() == 122;
    // Reading the optional without a test is allowed here because canMoveSource has just refused
    // targets without a parent id.
    const qint64 parentId = *parentIdOfTarget(target.get());
    VLXMLCreator request(smart ? 343 : 304, m_information ? m_information() : nullptr);
    std::shared_ptr<VLMapObject> record;
    if (smart)
        record = request.data()->setNewSmartSource();
    else
        record = request.data()->setNewSource();
    record->setStringForKey(idText(smart ? qint64(item->serialID()) : item->_serverSourceWrapper().sourceId),
                            smart ? "smartSourceId" : "sourceId");
    record->setStringForKey(idText(parentId), "parentSourceId");
    const std::shared_ptr<VLXMLParser> reply = send(request, true);
    if (!reply)
        return false;
    const VLMapObject *answered = smart ? static_cast<VLMapObject *>(reply->data()->smartSource().get())
                                        : static_cast<VLMapObject *>(reply->data()->source().get());
    // A reply that leaves out the title or parent keeps what was asked for.
    QString title = answered ? text(answered->stringForKey("title")) : QString();
    if (title.isEmpty())
        title = item->title();
    // The key itself is looked for, because 0 is a real answer meaning the top level and could not
    // be told from a missing value.
    qint64 settledParent = parentId;
    if (answered && answered->containsValueForKey("parentSourceId"))
        settledParent = answered->int64ForKey("parentSourceId");
    item->setTitle(title);
    if (!smart) {
        ServerSourceRecord source = item->_serverSourceWrapper();
        source.title = title;
        item->_setServerItem(m_serverItem.get(), source, item->serverPermissions());
    }
    // item is only a reference and may be the very pointer the old parent holds. The copy keeps
    // the set alive between leaving that parent and joining the target.
    const FontSet::Ptr keep = item;
    changing([&] {
        keep->deleteFromParent();
        target->addSubSet(keep);
    });
    SqlBatch batch;
    if (smart)
        batch.add(QStringLiteral("UPDATE smartSourcesTable SET title = ?, parentSourceId = ? WHERE smartSourceId = ?;"),
                  {title, settledParent, qint64(item->serialID())});
    else
        batch.add(QStringLiteral("UPDATE sourceItems SET title = ?, parentSerialID = ? WHERE serialID = ?;"),
                  {title, settledParent, item->_serverSourceWrapper().sourceId});
    runInCache(batch);
    return true;
}

// Has the server copy a set or folder and answers the id of the copy, or 0 on failure. A target
// that is not a server folder is left out of the request. The copy is not added to the items here,
// so it takes a reload to show it.
qint64 VLServerSourceController::duplicateSource(const FontSet::Ptr &item, const SourceItem *target)
{
    if (!item || (item->type() != kServerSet && item->type() != kServerFolder)
        || item->_serverItem() != m_serverItem.get())
        return 0;
    VLXMLCreator request(310, m_information ? m_information() : nullptr);
    const std::shared_ptr<VLSource> source = request.data()->setNewSource();
    source->setStringForKey(idText(item->_serverSourceWrapper().sourceId), "sourceId");
    if (const auto *folder = dynamic_cast<const FontSet *>(target); folder && folder->type() == kServerFolder)
        source->setStringForKey(idText(folder->_serverSourceWrapper().sourceId), "parentSourceId");
    const std::shared_ptr<VLXMLParser> reply = send(request, true);
    if (!reply || !reply->data()->source())
        return 0;
    const qint64 id = reply->data()->source()->int64ForKey("sourceId");
    return id > 0 ? id : 0;
}

// Saves the rules of a smart set, either over the existing one or as a new one. Answers the item
// itself after an update, the new item for a copy, and null on failure. The given item keeps its
// state until the server has agreed.
FontSet::Ptr VLServerSourceController::saveSmartSet(const FontSet::Ptr &item, const SourceItemPtr &parent, bool asCopy,
                                                    const QString &title, const SmartGroupRuleDicts &rules,
                                                    bool matchAll, bool isGlobal)
{
    if (!item || item->type() != 122 || !m_sender)
        return nullptr;
    // An empty title means the present one is kept; if that is empty too, nothing is sent.
    QString settledTitle = title.isEmpty() ? item->title() : title;
    if (settledTitle.isEmpty())
        return nullptr;
    VLXMLCreator request(341, m_information ? m_information() : nullptr);
    const std::shared_ptr<VLSmartSource> smart = request.data()->setNewSmartSource();
    // The id decides what the server does: with it the existing smart set is changed, without it a
    // new one is made.
    if (!asCopy)
        smart->setStringForKey(idText(qint64(item->serialID())), "smartSourceId");
    smart->setStringForKey(settledTitle.toStdString(), "title");
    smart->setStringForKey(item->comment().toStdString(), "comment");
    smart->setBoolForKey(isGlobal, "isGlobal");
    smart->setBoolForKey(matchAll, "matchAll");
    if (const auto *folder = dynamic_cast<const FontSet *>(parent.get()); folder && folder->type() == kServerFolder)
        smart->setStringForKey(idText(folder->_serverSourceWrapper().sourceId), "parentSourceId");
    // The rules are numbered 0, 1, 2 in the order given, and _reloadSources sorts by these numbers
    // to get the same order back.
    int sort = 0;
    for (const QVariantMap &rule : rules) {
        const QVariant value = rule.value(QStringLiteral("Value"));
        std::string ruleValue;
        // Text has to be tested first, since a QString also counts as convertible to a number. A
        // text goes out as it is and the number 12 becomes "12"; lists, maps, byte arrays and
        // invalid values end the save before any request is sent.
        if (value.typeId() == QMetaType::QString) {
            ruleValue = value.toString().toStdString();
        } else if (value.canConvert<qlonglong>() && value.typeId() != QMetaType::QVariantMap
                   && value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QByteArray
                   && value.isValid()) {
            ruleValue = std::to_string(value.toLongLong());
        } else {
            std::fprintf(stderr, "unknown class for value in smartset: %s\n", value.typeName() ? value.typeName() : "null");
            return nullptr;
        }
        const VLMapObjectPtr record = smart->addNewMapObject();
        record->setIntForKey(sort++, "sort");
        record->setIntForKey(rule.value(QStringLiteral("BaseCriteria")).toInt(), "baseCriteria");
        record->setIntForKey(rule.value(QStringLiteral("SubCriteria")).toInt(), "subCriteria");
        record->setStringForKey(ruleValue, "ruleValue");
    }
    const std::shared_ptr<VLXMLParser> reply = send(request, true);
    if (!reply || !reply->data()->smartSource())
        return nullptr;
    const qint64 id = reply->data()->smartSource()->int64ForKey("smartSourceId");
    if (id <= 0)
        return nullptr;
    if (!asCopy) {
        item->_setServerSmartGroupSerialID(quint64(id));
        item->setSmartGroupRules(rules, settledTitle, matchAll, isGlobal);
        return item;
    }
    // A missing parent, or one that cannot hold a smart set, puts the copy directly under the
    // server.
    SourceItem *under = parent && (parent->type() == kServerFolder || parent->type() == 101) ? parent.get()
                                                                                            : m_serverItem.get();
    FontSet::Ptr copy = FontSet::serverSmartSetWithTitle(settledTitle, {}, nullptr);
    copy->_setServerSmartGroupSerialID(quint64(id));
    copy->setComment(item->comment());
    ServerSourceRecord record;
    record.title = settledTitle;
    record.comment = item->comment();
    record.readOrWriteType = 1;
    // The copy is bound to the server and placed under its parent before it gets its rules,
    // because giving the rules makes it write its cache rows, as in the online branch of rebuild.
    copy->_setServerItem(m_serverItem.get(), record, 1);
    changing([&] { under->addSubSet(copy); });
    copy->setSmartGroupRules(rules, settledTitle, matchAll, isGlobal);
    SmartGroupController::sharedController()._refreshServerSmartGroupsForServer(m_serverItem.get());
    return copy;
}

// Asks the server to add containers to a set. It changes neither the set nor the cache. True
// covers two cases that sent tells apart: the server agreed (sent true), or there was nothing new
// to add and no request went out (sent false).
bool VLServerSourceController::addContainers(const FontContainerList &containers, const FontSet::Ptr &set, bool *sent)
{
    if (sent)
        *sent = false;
    if (!set || set->type() != kServerSet || set->_serverItem() != m_serverItem.get() || !m_sender)
        return false;
    VLXMLCreator request(501, m_information ? m_information() : nullptr);
    request.data()->setNewSource()->setStringForKey(idText(set->_serverSourceWrapper().sourceId), "sourceId");
    const FontContainerList held = set->containers();
    QSet<quint64> added;
    // Null entries, containers the set already holds and repeated ids are passed over. Given ids
    // 5, 5 and 9, with the container of 9 already in the set, just one record for 5 is sent.
    for (const FontContainerPtr &container : containers) {
        if (!container || held.contains(container) || added.contains(container->containerID()))
            continue;
        added.insert(container->containerID());
        const std::shared_ptr<VLContainer> record = std::make_shared<VLContainer>();
        record->setStringForKey(std::to_string(container->containerID()), "containerId");
        request.data()->containers().push_back(record);
    }
    if (added.isEmpty())
        return true;
    if (!send(request, true))
        return false;
    if (sent)
        *sent = true;
    return true;
}

// Takes containers out of a set but leaves them on the server. An empty list is refused, and the
// cache and the set change only after the server agreed.
bool VLServerSourceController::removeContainers(const FontContainerList &containers, const FontSet::Ptr &set)
{
    if (!set || set->type() != kServerSet || set->_serverItem() != m_serverItem.get() || containers.isEmpty())
        return false;
    VLXMLCreator request(502, m_information ? m_information() : nullptr);
    request.data()->setNewSource()->setStringForKey(idText(set->_serverSourceWrapper().sourceId), "sourceId");
    for (const FontContainerPtr &container : containers) {
        if (!container)
            continue;
        const std::shared_ptr<VLContainer> record = std::make_shared<VLContainer>();
        record->setStringForKey(std::to_string(container->containerID()), "containerId");
        request.data()->containers().push_back(record);
    }
    if (!send(request, true))
        return false;
    SqlBatch batch;
    for (const FontContainerPtr &container : containers)
        if (container)
            batch.add(QStringLiteral("DELETE FROM setContainers WHERE serialID = ? AND containerID = ?;"),
                      {set->_serverSourceWrapper().sourceId, qint64(container->containerID())});
    runInCache(batch);
    set->removeContainersWithoutModifyingDB(containers);
    return true;
}

// Copies a local set, or a folder with all it holds, to the server and answers the new id, or 0 on
// failure. localToServer maps local container ids to those on the server, so the fonts must be
// known there beforehand. A failure ends the walk, and sources created up to then stay on the
// server.
qint64 VLServerSourceController::_addNewSourceRecusiveWithLocalTemplate(const SourceItem &localTemplate,
                                                                     qint64 parentId,
                                                                     const QHash<quint64, qint64> &localToServer)
{
    const int type = localTemplate.type();
    if (type == SourceItemTypeSet || type == SourceItemTypeSmartSet) {
        // A local smart set is copied as a plain set with the containers it has at this moment;
        // its rules do not go along.
        const qint64 id = _addNewSourceWithTitle(localTemplate.title(), parentId, 2);
        if (id == 0)
            return 0;
        // Containers without a server id are left out, and two that map to the same id count once.
        // With 1 and 2 both mapped to 40 and 3 unmapped, only 40 is sent.
        QList<qint64> serverIds;
        for (const FontContainerPtr &container : localTemplate.containers())
            if (const qint64 serverId = container ? localToServer.value(container->containerID()) : 0;
                serverId != 0 && !serverIds.contains(serverId))
                serverIds.append(serverId);
        if (!serverIds.isEmpty()) {
            VLXMLCreator request(501, m_information ? m_information() : nullptr);
            request.data()->setNewSource()->setStringForKey(idText(id), "sourceId");
            for (const qint64 serverId : serverIds) {
                const std::shared_ptr<VLContainer> record = std::make_shared<VLContainer>();
                record->setStringForKey(std::to_string(serverId), "containerId");
                request.data()->containers().push_back(record);
            }
            // The set stays either way; a refusal is shown so that an empty copy is explained.
            send(request, true);
        }
        return id;
    }
    // Anything that is not a set or smart set is copied as a folder. It has to be created first,
    // because its id is the parent id for the children.
    const qint64 id = _addNewSourceWithTitle(localTemplate.title(), parentId, 3);
    if (id == 0)
        return 0;
    for (const SourceItemPtr &child : localTemplate.subSets())
        if (child && _addNewSourceRecusiveWithLocalTemplate(*child, id, localToServer) == 0)
            return 0;
    return id;
}

// Adds containers by id to a set that need not be among the shown items, such as one just created.
// The reply is not looked at and no alert is raised, so a caller that must know the outcome has to
// use addContainers.
void VLServerSourceController::addContainerIds(qint64 setId, const QList<qint64> &containerIds,
                                               const ConnectedSender &sender)
{
    if (setId <= 0 || containerIds.isEmpty() || (!m_sender && !sender))
        return;
    VLXMLCreator request(501, m_information ? m_information() : nullptr);
    request.data()->setNewSource()->setStringForKey(idText(setId), "sourceId");
    for (const qint64 id : containerIds) {
        const std::shared_ptr<VLContainer> record = std::make_shared<VLContainer>();
        record->setStringForKey(std::to_string(id), "containerId");
        request.data()->containers().push_back(record);
    }
    // A sender passed in goes before the controller's own, which lets the call work over a
    // connection the caller already has open.
    if (sender)
        sender(request);
    else
        m_sender(request);
}

// Deletes a set together with its fonts on the server, then takes those fonts out of use, out of
// the server's containers and out of the cache. A refusal changes nothing.
bool VLServerSourceController::removeServerSetAndContainedFonts(const FontSet::Ptr &set)
{
    if (!set || set->type() != kServerSet || set->_serverItem() != m_serverItem.get())
        return false;
    VLXMLCreator request(504, m_information ? m_information() : nullptr);
    request.data()->setNewSource()->setStringForKey(idText(set->_serverSourceWrapper().sourceId), "sourceId");
    // Nothing is taken out of use before the server agreed: a refusal leaves the fonts working.
    if (!send(request, true))
        return false;
    // The list is taken before the set goes, since the remaining steps all work from it.
    // Deactivation comes first, while the containers are still registered with the server.
    const FontContainerList containers = set->containers();
    if (!containers.isEmpty())
        FontController::_deactivateContainersWithoutModifyingDatabase(containers, false);
    SqlBatch batch;
    if (VLServerController *server = m_serverItem->serverController().get())
        for (const FontContainerPtr &container : containers)
            server->containerController().removeContainerWithId(container->containerID());
    m_serverItem->removeContainersWithoutModifyingDB(containers);
    // The fonts are gone from the server altogether, so their membership rows are deleted for
    // every set that held them and not just for this one.
    for (const FontContainerPtr &container : containers) {
        batch.add(QStringLiteral("DELETE FROM containers WHERE containerID = ?;"), {qint64(container->containerID())});
        batch.add(QStringLiteral("DELETE FROM fonts WHERE containerID = ?;"), {qint64(container->containerID())});
        batch.add(QStringLiteral("DELETE FROM setContainers WHERE containerID = ?;"), {qint64(container->containerID())});
    }
    // The id is read before the set is deleted, and is needed afterwards for the map. The row
    // added here also clears memberships of this set whose containers were not among its items.
    const qint64 id = set->_serverSourceWrapper().sourceId;
    batch.add(QStringLiteral("DELETE FROM setContainers WHERE serialID = ?;"), {id});
    changing([&] { set->deleteFromParentAndDB(false); });
    m_sourceIdToItem.remove(id);
    runInCache(batch);
    return true;
}
