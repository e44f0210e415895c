/*
 * Turns the records of a server's replies into containers in that server's controller, and mirrors
 * those with files in a cache database. In a download run, a record whose files on disk pass the
 * check is imported at once; the others are entered without files and, if wanted, queued for
 * fetching. A container fetched on demand takes a shorter path through the same import and cache
 * steps. The cache is read back before a list is requested, because the request names what the
 * controller already knows. Cancelling works through a flag and a request guard that a waiting run
 * shares with cancelDataTransfer.
 */
#include "server/session/vlservercontainerloader.h"

#include "activation/fontcontroller.h"
#include "fontfile/purecontainer.h"
#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/fontfileaccess.h"
#include "library/sqlbatch.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlservercache.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "additions/localization.h"
#include "library/prompt.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstdio>

// The socket controller is held by reference and has to outlive the loader. The server item may be
// null: the methods then find no server controller and give up early.
VLServerContainerLoader::VLServerContainerLoader(const SpecialSet::Ptr &serverItem, QString databaseIdentifier,
                                                 VLSocketController &socketController,
                                                 std::function<bool()> listsWithOneRequest)
    : m_serverItem(serverItem)
    , m_databaseIdentifier(std::move(databaseIdentifier))
    , m_socketController(socketController)
    , m_listsWithOneRequest(std::move(listsWithOneRequest))
{
    // The callback captures the socket controller and not this, so it depends on the lifetime of
    // that object alone.
    VLSocketController *socket = &m_socketController;
    m_files = std::make_unique<VLServerLightContainerController>(
        m_databaseIdentifier.toStdString(),
        [socket](const std::shared_ptr<VLFile> &file, const std::string &folder, bool resourceFork,
                 const std::shared_ptr<VLSocketConnection> &connection) {
            return socket->downloadFile(file, folder, resourceFork, connection);
        });
}

// Defined here because the header only declares VLServerLightContainerController, and the
// unique_ptr needs the complete type to delete it.
VLServerContainerLoader::~VLServerContainerLoader() = default;

// True only when the record names files, its folder exists and each named file passes the disk
// check for the record's format. One bad file rejects the whole container, so a partly present
// container is treated like one that is not here.
bool VLServerContainerLoader::filesAreValid(const std::shared_ptr<VLContainer> &record)
{
    if (record->files().empty())
        return false;
    const std::string folder = m_files->containerFolder(*record);
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir())
        return false;
    const int format = record->intForKey("formatType");
    for (const auto &file : record->files())
        if (!m_files->_fileOnDiskIsValid(*file, format, folder + "/" + file->stringForKey("fileName")))
            return false;
    return true;
}

// Imports the font files from disk and enters the result in the server's controller. The files
// have to be in place already: callers come here after filesAreValid or after a successful
// download. Returns null when the import fails, which callers have to test.
FontContainerPtr VLServerContainerLoader::containerWithValidFiles(const std::shared_ptr<VLContainer> &record)
{
    const std::string path = m_files->containerFolder(*record) + "/" + record->stringForKey("fileName");
    std::unique_ptr<PureContainer> pure = FontFileAccess::pureContainerForPath(path);
    if (!pure) {
        std::fprintf(stderr, "Could not import server-font: %s\n", path.c_str());
        return nullptr;
    }
    const quint64 id = quint64(record->int64ForKey("containerId"));
    const VLWrapper wrapper = VLWrapper::wrapperWithContainer(record);
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    FontContainerPtr known = server ? server->containerController().containerWithID(id) : nullptr;
    // A container that already has its files is updated in place, so those holding a pointer to it
    // see the new data. One known without files is not updated: a new object is built under the
    // same id.
    if (known && !known->isNotDownloadedFromServer()) {
        known->updateWithPureServerContainer(*pure, &wrapper, nullptr);
        enter(known);
        return known;
    }
    FontContainerPtr made = FontContainer::containerWithPureServerContainer(*pure, m_databaseIdentifier, id,
                                                                            &wrapper, nullptr);
    if (made) {
        made->_setServerItem(m_serverItem.get());
        enter(made);
    }
    return made;
}

// Builds a container from the server's record alone, without font files, so that it can be listed
// before it is fetched.
FontContainerPtr VLServerContainerLoader::emptyContainer(const std::shared_ptr<VLContainer> &record, int format)
{
    FontContainerPtr made = FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(record), format, m_serverItem.get(), m_databaseIdentifier, nullptr);
    enter(made);
    return made;
}

// Accepts a null container and a missing server and then does nothing, so callers can pass on a
// failed result unchecked.
void VLServerContainerLoader::enter(const FontContainerPtr &container)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (server && container)
        server->containerController().addContainer(container);
}

void VLServerContainerLoader::cancelDataTransfer()
{
    // The flag is set before the transfer is stopped. The stopped transfer then fails in
    // _downloadContainers, which reads the flag to tell a cancel from a lost connection; in the
    // other order the user could be shown a connection error.
    m_cancel = true;
    m_socketController.cancelDataTransfer();
    m_requests.cancel();
}

namespace {

// Copies the top-level records and drops null entries, so the loops over the result can
// dereference each one. Records in the reply's nested data are not included.
QList<std::shared_ptr<VLContainer>> containerRecords(const VLXMLParser &reply)
{
    QList<std::shared_ptr<VLContainer>> records;
    for (const auto &record : reply.data()->containers())
        if (record)
            records.append(record);
    return records;
}

// The faces a container brings, as its record counts them (one when the server names none).
qint64 facesOf(VLContainer &record)
{
    return qMax<qint64>(1, qint64(record.fontInfos().size()));
}

// Names a container in a request by its id alone, written as decimal text.
void addContainerRecord(VLXMLCreator &request, quint64 id)
{
    request.data()->addNewContainer()->setStringForKey(std::to_string(id), "containerId");
}

} // namespace

// Works in phases: check the preconditions, ask for the list, sort the records into imported,
// queued and deleted ones, fetch the queue, then write the cache. Each failure before the list is
// accepted returns early, with the controller's set not yet emptied. An outcome with neither
// answered, cancelled nor error set means that the run did not start.
VLDownloadOutcome VLServerContainerLoader::_downloadContainers(const VLDownloadRun &run)
{
    VLDownloadOutcome outcome;
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server || m_databaseIdentifier.isEmpty()) {
        std::fprintf(stderr, "databaseIdentifier == nil\n");
        Prompt::current().beep();
        return outcome;
    }
    // Checked before the server is asked, since without a usable folder no file could be validated
    // or stored.
    if (m_files->_updateBasePath().empty()) {
        outcome.error = localizedString("The folder for the server's fonts cannot be used.");
        return outcome;
    }
    VLDownloadProgress *progress = run.progress;
    if (run.downloadFiles && progress) {
        // A blocked run returns before beginFontFileDownload, so it owes no matching end call.
        // From the next call on, each return path has to go through endProgress.
        if (progress->isBlocked())
            return outcome;
        progress->beginFontFileDownload(0);
    }
    // The user's Cancel ends what the run waits for, from the list on.
    m_cancel = false;
    // Clears a cancel left from an earlier run, which would otherwise be taken for one of this
    // run. The scope object below lives until the function returns and so covers both list
    // requests.
    m_requests.reset();
    const VLRequestCancel::Scope cancellable(m_requests, &m_socketController);
    const auto endProgress = [&] {
        if (run.downloadFiles && progress)
            progress->endFontFileDownload();
    };
    const auto tell = [&run](const QString &title, const QString &message, const QString &button,
                             Prompt::Style style) {
        if (run.quiet)
            qWarning().noquote() << "Font server download:" << message;
        else
            Prompt::current().alert(title, message, {button}, style);
    };
    // Ids of the chosen containers. With selectedOnly false they do not narrow the list, only the
    // files that are fetched.
    QSet<quint64> chosen;
    for (const FontContainerPtr &container : run.containers)
        if (container)
            chosen.insert(container->containerID());
    // Has to come before the request is built: containers restored from the cache can then be
    // named as known, and the server need not list them as new.
    loadFromCache();

    VLServerContainerController &table = server->containerController();
    std::shared_ptr<VLXMLParser> reply;
    QList<std::shared_ptr<VLContainer>> records;
    // The records a reply lists apart, in its nested data record.
    QList<std::shared_ptr<VLContainer>> apart;
    const auto takeApart = [&apart](const VLXMLParser &from) {
        if (const std::shared_ptr<VLData> &nested = from.data()->data())
            for (const auto &record : nested->containers())
                if (record)
                    apart.append(record);
    };
    bool listedAll = false;
    // This branch leaves listedAll false. The reply covers only the chosen containers, so emptying
    // the set for it would drop the rest from the list.
    if (run.selectedOnly) {
        // The chosen ones only, leaving out those that may not come here anyway.
        VLXMLCreator request(750, m_socketController.clientInformation());
        for (const FontContainerPtr &container : run.containers)
            if (container && !container->isNotDownloadedFromServerAndCanNotDownload())
                addContainerRecord(request, container->containerID());
        reply = m_socketController.sendRequest(request);
        if (reply && reply->statusCode() == 1) {
            records = containerRecords(*reply);
            takeApart(*reply);
        }
    } else {
        // The containers known here are named, so that the server answers what changed.
        const bool oneRequest = !m_listsWithOneRequest || m_listsWithOneRequest();
        VLXMLCreator request(oneRequest ? 410 : 403, m_socketController.clientInformation());
        VLXMLCreator unused(402, m_socketController.clientInformation());
        for (const FontContainerPtr &known : table.knownContainers()) {
            // With files wanted, only containers already downloaded are named, so that the others
            // come back with their file records and can be queued. Without files wanted, those
            // whose path does not exist are named as well.
            const bool listed = run.downloadFiles
                                    ? !known->infoIsFromServerAndNotFromImport() && known->isDownloadedFromServer()
                                    : known->isDownloadedFromServer() || !QFileInfo::exists(known->path());
            if (!listed)
                continue;
            // The pair of requests names the same containers, so that both answers refer to the
            // same known state.
            addContainerRecord(request, known->containerID());
            if (!oneRequest)
                addContainerRecord(unused, known->containerID());
        }
        reply = m_socketController.sendRequest(request);
        if (reply && reply->statusCode() == 1) {
            records = containerRecords(*reply);
            takeApart(*reply);
            if (!oneRequest) {
                // The second answer only adds to the first. If it fails, the list from 403 still
                // stands and the run goes on.
                const std::shared_ptr<VLXMLParser> more = m_socketController.sendRequest(unused);
                if (more && more->statusCode() == 1) {
                    takeApart(*more);
                    // A container may be in both answers; the record from the first one wins. With
                    // 4 and 6 in the first and 6 and 9 in the second, the records become 4, 6 and
                    // 9.
                    QSet<qint64> present;
                    for (const auto &record : std::as_const(records))
                        present.insert(record->int64ForKey("containerId"));
                    for (const auto &record : containerRecords(*more))
                        if (!present.contains(record->int64ForKey("containerId")))
                            records.append(record);
                }
            }
            listedAll = true;
        }
    }
    // A missing reply has two causes. After a cancel the run ends without an error text or alert;
    // without one it falls through to the failure below.
    if (!reply && m_requests.isCancelled()) {
        endProgress();
        outcome.cancelled = true;
        return outcome;
    }
    if (!reply || reply->statusCode() != 1) {
        endProgress();
        outcome.error = reply ? QString::fromStdString(reply->errorDescription())
                              : localizedString("The server did not answer.");
        VLServerAlertController::sharedController().alertWithResponse(reply, server);
        return outcome;
    }
    outcome.answered = true;
    // Only a good reply replaces what the list shows; the table keeps every container.
    if (listedAll)
        table.emptySet();

    // Collects the containers whose files are here, both those found valid now and those fetched
    // later, for one write to the cache at the end.
    FontContainerList toStore;
    QList<std::shared_ptr<VLContainer>> toDownload;
    QList<quint64> deleted;
    QString licenceQuery;
    qint64 fontCount = 0;
    for (const auto &record : std::as_const(records)) {
        if (!VLServerLightContainerController::isUsableContainer(*record))
            continue;
        // Id 0 is treated as no id and the record is passed over, so it cannot be entered or
        // looked up in the table.
        const quint64 id = quint64(record->int64ForKey("containerId"));
        if (id == 0)
            continue;
        if (record->boolForKey("deleted")) {
            // Taken out of the table at once, while the cache rows and the warning wait until
            // after the loops, so that many deletions give one message.
            table.removeContainerWithId(id);
            deleted.append(id);
            continue;
        }
        if (!record->files().empty()) {
            // Runs before the file check and the import, which read names from the record. The
            // returned format is kept for an empty container.
            const int format = VLServerLightContainerController::_updateContainerFileName(record);
            if (filesAreValid(record)) {
                if (const FontContainerPtr made = containerWithValidFiles(record))
                    toStore.append(made);
                continue;
            }
            // An empty choice means that all missing files are fetched. With 7 chosen and the
            // files of 7 and 9 missing, only 7 is queued, but both are entered below and stay
            // visible in the list.
            if (run.downloadFiles && (chosen.isEmpty() || chosen.contains(id))) {
                toDownload.append(record);
                fontCount += facesOf(*record);
            }
            // The known object is entered again, because emptying the set took it off the list.
            // Only a container that the table does not hold gets a new empty one.
            if (const FontContainerPtr known = table.containerWithID(id))
                enter(known);
            else
                emptyContainer(record, format);
            continue;
        }
        // Licence values only.
        if (const FontContainerPtr known = table.containerWithID(id)) {
            const VLWrapper wrapper = VLWrapper::wrapperWithContainer(record);
            // The same string is handed to each licence update and executed once after the loops.
            known->_updateLicenseInfo(&wrapper, false, &licenceQuery);
            enter(known);
        }
    }
    // The containers the server lists apart (those known here that did not change) are taken
    // as they are; none of them is fetched.
    for (const auto &record : std::as_const(apart)) {
        if (!VLServerLightContainerController::isUsableContainer(*record))
            continue;
        const quint64 id = quint64(record->int64ForKey("containerId"));
        if (id == 0)
            continue;
        if (!record->files().empty()) {
            const int format = VLServerLightContainerController::_updateContainerFileName(record);
            // The files are checked here too, since they may have gone from the disk since the
            // server was last told about them. Such a container is listed as empty and not queued.
            if (filesAreValid(record)) {
                if (const FontContainerPtr made = containerWithValidFiles(record))
                    toStore.append(made);
            } else {
                emptyContainer(record, format);
            }
        } else if (const FontContainerPtr known = table.containerWithID(id)) {
            enter(known);
        }
    }
    if (!deleted.isEmpty()) {
        outcome.containersDeleted = true;
        // Removes the cached rows too; otherwise loadFromCache would bring the deleted containers
        // back after a restart.
        forgetInCache(deleted);
        tell(localizedString("Warning"),
             localizedString("One or more fonts have been deleted from the server and cannot be downloaded"),
             localizedString("Continue"), Prompt::Style::Warning);
    }
    // The database is opened only when an update produced SQL.
    if (!licenceQuery.isEmpty())
        if (const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier))
            db->executeSqlQueryByAddingTransaction(licenceQuery);

    if (!toDownload.isEmpty()) {
        // Replaces the preparing state, begun with 0, by the real total. A record naming 4 faces
        // and one naming none give 5, because facesOf counts at least one.
        if (progress)
            progress->beginFontFileDownload(fontCount);
        // One connection serves the whole queue, so losing it ends the loop instead of failing
        // once for each container.
        const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
        qint64 done = 0;
        for (const auto &record : std::as_const(toDownload)) {
            if (m_cancel) {
                outcome.cancelled = true;
                break;
            }
            // A failed container with the connection still up is passed over and the loop goes on
            // with the next. Fetched files still have to import before the container counts as
            // downloaded.
            if (m_files->_downloadFilesForContainer(record, connection)) {
                if (const FontContainerPtr made = containerWithValidFiles(record)) {
                    toStore.append(made);
                    outcome.downloaded.append(made);
                }
            } else if (m_cancel) {
                // The transfer the user stopped is no connection error.
                outcome.cancelled = true;
                // Leaves only the loop: what was fetched before the stop is still written to the
                // cache below.
                break;
            } else if (connection && !connection->isConnected()) {
                if (!connection->lastErrorString().empty())
                    tell(localizedString("Error"),
                         localizedString("A connection error occurred during data transfer. "
                                         "Please check your network connection and try again."),
                         localizedString("OK"), Prompt::Style::Informational);
                break;
            }
            // Counts failed containers too, so a queue worked through to its end reaches the
            // announced total. In the example of 4 faces and none named, the values are 4 and then
            // 5.
            done += facesOf(*record);
            if (progress)
                progress->updateFontFileDownloadProgress(done);
        }
        m_cancel = false;
    }
    if (!toDownload.isEmpty() || run.downloadFiles)
        endProgress();
    // Reached after a cancel or a lost connection as well, so the digests of files verified so far
    // are kept.
    m_files->saveVerifiedDigests();
    m_loadedFromCache = true;
    if (!toStore.isEmpty())
        storeInCache(toStore);
    return outcome;
}

// Asks for the one record, fetches its files and imports them. It shows no progress and no alert:
// failures give false, or a line on stderr.
bool VLServerContainerLoader::autodownloadContainer(const FontContainerPtr &container)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server || !container || m_files->_updateBasePath().empty())
        return false;
    const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
    if (!connection)
        return false;
    VLXMLCreator request(750, m_socketController.clientInformation());
    addContainerRecord(request, container->containerID());
    // The record and its files travel over the same connection, taken above; without one nothing
    // is asked.
    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(request, connection);
    if (!reply || reply->statusCode() != 1)
        return false;
    FontContainerList entered;
    bool fetched = false;
    for (const auto &record : containerRecords(*reply)) {
        if (!VLServerLightContainerController::isUsableContainer(*record) || record->boolForKey("deleted")
            || record->files().empty())
            continue;
        // Called for its effect on the record, before the download and the import use it; the
        // format it returns is not needed here.
        VLServerLightContainerController::_updateContainerFileName(record);
        fetched = m_files->_downloadFilesForContainer(record, connection);
        if (!fetched) {
            std::fprintf(stderr, "Error downloading preview font files!\n");
            continue;
        }
        if (const FontContainerPtr made = containerWithValidFiles(record))
            entered.append(made);
        else
            std::fprintf(stderr, "Error importing preview font files!\n");
    }
    m_files->saveVerifiedDigests();
    if (!entered.isEmpty())
        storeInCache(entered);
    // The table is asked again by id, because the import may have entered a new object. The
    // container passed in can still be the one without files.
    const FontContainerPtr now = server->containerController().containerWithID(container->containerID());
    return fetched && now && !now->isNotDownloadedFromServer();
}

// Deletes on the server first and changes local state only after status 1, so a refusal leaves
// both sides as they were.
bool VLServerContainerLoader::removeContainersFromServer(const FontContainerList &containers)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return false;
    VLXMLCreator request(503, m_socketController.clientInformation());
    QList<quint64> ids;
    FontContainerList unique;
    for (const FontContainerPtr &container : containers) {
        // Skips null entries and repeated ids: 7, null, 7, 9 sends 7 and 9. If nothing is left, no
        // request is sent and the result is false.
        if (!container || ids.contains(container->containerID()))
            continue;
        ids.append(container->containerID());
        unique.append(container);
        addContainerRecord(request, container->containerID());
    }
    if (ids.isEmpty())
        return false;
    // Uses the same cancel guard as a download run, so that cancelDataTransfer can end the wait
    // here too.
    m_requests.reset();
    const VLRequestCancel::Scope cancellable(m_requests, &m_socketController);
    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(request);
    if (!reply || reply->statusCode() != 1) {
        VLServerAlertController::sharedController().alertWithResponse(reply, server);
        return false;
    }
    // The server item cannot be null at this point, since the server controller was reached
    // through it. It receives the list without duplicates, matching the ids removed next.
    m_serverItem->removeContainersWithoutModifyingDB(unique);
    for (const quint64 id : std::as_const(ids))
        server->containerController().removeContainerWithId(id);
    forgetInCache(ids);
    return true;
}

void VLServerContainerLoader::deactivateServerFonts()
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    // The active containers are collected first and handed over in one call, so the controller's
    // list is not walked while their state changes.
    FontContainerList active;
    for (const FontContainerPtr &container : server->containerController().containers())
        if (container->isActive())
            active.append(container);
    if (!active.isEmpty())
        FontController::_deactivateContainersWithoutModifyingDatabase(active, false);
}

// Takes the fonts out of use, removes their folders, updates the library database and only then
// confirms to the server with request 920. The confirmation comes last, so it is not sent before
// the local work has been tried.
void VLServerContainerLoader::deletePendingDeleted()
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    VLXMLCreator request(906, m_socketController.clientInformation());
    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(request);
    if (!reply || reply->statusCode() != 1 || reply->data()->containers().empty())
        return;
    // Only containers in the controller can be deactivated. Folders are removed below for the
    // other ids as well, since files may be left from an earlier session.
    FontContainerList known;
    for (const auto &record : reply->data()->containers())
        if (const FontContainerPtr container
            = server->containerController().containerWithID(quint64(record->int64ForKey("containerId"))))
            known.append(container);
    if (!known.isEmpty())
        FontController::_deactivateContainersWithoutModifyingDatabase(known, false);

    // This server's folder and those of the identities the reply names; a name that is not
    // a plain folder name is refused by the file controller.
    std::vector<std::unique_ptr<VLServerLightContainerController>> others;
    for (const auto &object : reply->data()->mapObjects()) {
        const std::string identifier = object ? object->stringForKey("databaseIdentifier") : std::string();
        // The own identity is left out because m_files covers it. The others get no download
        // callback, as they are used only to remove folders.
        if (!identifier.empty() && identifier != m_databaseIdentifier.toStdString())
            others.push_back(std::make_unique<VLServerLightContainerController>(identifier, nullptr));
    }
    VLXMLCreator deleted(920, m_socketController.clientInformation());
    SqlBatch batch;
    for (const auto &record : reply->data()->containers()) {
        const std::string id = record->stringForKey("containerId");
        // The empty text needs its own test: all_of over an empty range is true, so it would pass
        // as a number below.
        if (id.empty())
            continue;
        // Only a number names a container folder.
        if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!m_files->removeContainerFolder(id))
            std::fprintf(stderr, "Error: can not removeItemAtPath: %s\n", m_files->containerFolder(*record).c_str());
        for (const auto &other : others)
            other->removeContainerFolder(id);
        // The row stays in the library and is only marked as not active.
        batch.add(QStringLiteral("UPDATE containers SET activate = 0 WHERE containerID = ?;"),
                  {QString::fromStdString(id).toLongLong()});
        deleted.data()->addNewContainer()->setStringForKey(id, "containerId");
    }
    server->executeSqlQueryByAddingTransaction(batch);
    // With no valid id in the reply there is nothing to confirm, and request 920 is left out.
    if (deleted.data()->containers().empty())
        return;
    const std::shared_ptr<VLXMLParser> answer = m_socketController.sendRequest(deleted);
    if (!answer || answer->statusCode() != 1)
        VLServerAlertController::sharedController().alertWithResponse(answer, server);
}

// Writes one row for each container and one for each of its faces. The values are placed by column
// position, so the indices have to match the order in which the rows are read back.
void VLServerContainerLoader::storeInCache(const FontContainerList &containers)
{
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    if (!db)
        return;
    QList<ServerContainerRows> rows;
    for (const FontContainerPtr &container : containers) {
        // Only copies that are here can be used offline.
        if (!container || container->isNotDownloadedFromServer())
            continue;
        ServerContainerRows entry;
        QStringList &c = entry.container;
        // Columns not set below stay null strings, which loadFromCache passes on as null pointers
        // and not as empty texts.
        c.resize(FontContainer::kMinimumColumnCount);
        c[0] = QString::number(container->containerID());
        c[2] = container->path();
        c[3] = container->family();
        c[4] = QString::number(container->formatType());
        // Read back as "known from the server only": a cached copy is a downloaded file,
        // whatever its format (several files or one).
        c[8] = QStringLiteral("0");
        c[9] = container->copyright();
        c[10] = container->version();
        c[11] = container->trademark();
        c[12] = container->description_();
        c[13] = container->manufacturer();
        c[14] = container->vendorURL();
        c[15] = container->designer();
        c[16] = container->designerURL();
        c[17] = container->license();
        c[18] = container->licenseURL();
        c[23] = QString::number(container->vendorID());
        c[24] = container->windowsFamily();
        c[25] = QString::number(container->_embeddingRights());
        c[31] = QString::number(container->licenseCount());
        c[32] = container->licenseName();
        c[33] = container->licenseLocation();
        c[34] = container->licenseComment();
        // The five custom licence values go to columns 36 to 40, so the row needs at least 41
        // entries.
        for (int i = 0; i < 5; ++i)
            c[36 + i] = container->licenseCustom(i);
        for (const FontPtr &face : container->fonts()) {
            if (!face)
                continue;
            QStringList f;
            // The full length matters: loadFromCache skips any font row shorter than this. Columns
            // left unset stay null here too.
            f.resize(Font::kRowValueCount);
            f[1] = face->fileName();
            f[2] = face->psName();
            f[3] = face->fullName();
            f[4] = face->family();
            f[5] = face->uniqueName();
            f[6] = face->style();
            f[7] = face->_isBroken() ? QStringLiteral("1") : QStringLiteral("0");
            f[11] = QString::number(face->_ascender());
            f[12] = QString::number(face->_descender());
            f[18] = QString::number(face->_opentypeFeatures());
            f[19] = QString::number(face->_aatFeatures());
            entry.fonts.append(f);
        }
        rows.append(entry);
    }
    // All rows go in with one call. A failure is only logged, because the containers are already
    // in the controller and the session can go on without the cache.
    const ServerInsertOutcome outcome = db->insertServerContainersAndFonts(rows);
    if (!outcome.ok)
        std::fprintf(stderr, "The fonts of server '%s' could not be cached\n", qPrintable(m_databaseIdentifier));
}

// Deletes the face rows and the container row of each id in one batch. The files on disk are not
// touched.
void VLServerContainerLoader::forgetInCache(const QList<quint64> &containerIDs)
{
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    if (!db)
        return;
    SqlBatch batch;
    for (const quint64 id : containerIDs) {
        batch.add(QStringLiteral("DELETE FROM fonts WHERE containerID = ?;"), {qint64(id)});
        batch.add(QStringLiteral("DELETE FROM containers WHERE containerID = ?;"), {qint64(id)});
    }
    batch.run(*db);
}

// Fills an empty controller from the cache database. The flag is set before the controller is
// checked, so if containers are there already, later calls do not read the cache either. A call
// without a server leaves the flag alone, and a later one can still load.
void VLServerContainerLoader::loadFromCache()
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (m_loadedFromCache || !server)
        return;
    m_loadedFromCache = true;
    if (!server->containerController().containers().isEmpty())
        return;
    SqlRows containerRows;
    SqlRows fontRows;
    DBController::sharedController()._getContainers(containerRows, fontRows, m_databaseIdentifier);
    // The rows as the readers take them: texts, null for a missing value.
    const auto read = [](const QStringList &row, const auto &make) {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        texts.reserve(size_t(row.size()));
        for (const QString &value : row)
            texts.push_back(value.isNull() ? QByteArray() : value.toUtf8());
        for (qsizetype i = 0; i < row.size(); ++i)
            values.push_back(row.at(i).isNull() ? nullptr : texts[size_t(i)].constData());
        return make(values.data(), int(values.size()));
    };
    FontList fonts;
    for (const QStringList &row : std::as_const(fontRows))
        if (row.size() >= Font::kRowValueCount)
            if (FontPtr face = read(row, [](const char *const *v, int n) { return Font::fontFromPlainArray(v, n); }))
                fonts.append(face);
    FontContainerList containers;
    // Walks both lists once, side by side, which needs containers and fonts in ascending order of
    // container id. With fonts of containers 3, 5, 5, 8 and containers 5 and 8, the cursor passes
    // 3, gives 5 the two fonts from index 1 and then 8 the one at index 3. Out of order, a
    // container would miss its fonts, because the cursor does not go back.
    qsizetype cursor = 0;
    for (const QStringList &row : std::as_const(containerRows)) {
        if (row.size() < FontContainer::kMinimumColumnCount)
            continue;
        const FontContainerPtr container
            = read(row, [](const char *const *v, int n) { return FontContainer::containerFromPlainArray(v, n); });
        if (!container)
            continue;
        const quint64 id = container->containerID();
        while (cursor < fonts.size() && fonts.at(cursor)->storedContainerID() < id)
            ++cursor;
        // Marks where this container's fonts begin. If it has none, first equals the cursor and an
        // empty list is passed on.
        const qsizetype first = cursor;
        while (cursor < fonts.size() && fonts.at(cursor)->storedContainerID() == id)
            ++cursor;
        // The server links are not taken from the cached row; they are set here from the loader's
        // own members, before the container is finished with its fonts.
        container->_setDatabaseIdentifier(m_databaseIdentifier);
        container->_setServerItem(m_serverItem.get());
        container->_finishWithFonts(fonts.mid(first, cursor - first), true, false);
        // A copy removed since is not offered.
        if (!container->isNotDownloadedFromServer())
            containers.append(container);
    }
    // Replaces the controller's list in one step. With nothing usable in the cache the controller
    // is left untouched.
    if (!containers.isEmpty())
        server->containerController().setContainers(containers);
}
