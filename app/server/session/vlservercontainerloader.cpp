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

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

VLServerContainerLoader::VLServerContainerLoader(const SpecialSet::Ptr &serverItem, QString databaseIdentifier,
                                                 VLSocketController &socketController)
    : m_serverItem(serverItem)
    , m_databaseIdentifier(std::move(databaseIdentifier))
    , m_socketController(socketController)
{
    VLSocketController *socket = &m_socketController;
    m_files = std::make_unique<VLServerLightContainerController>(
        m_databaseIdentifier.toStdString(),
        [socket](const std::shared_ptr<VLFile> &file, const std::string &folder, bool resourceFork,
                 const std::shared_ptr<VLSocketConnection> &connection) {
            return socket->downloadFile(file, folder, resourceFork, connection);
        });
}

VLServerContainerLoader::~VLServerContainerLoader() = default;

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
    if (known && !known->isNotDownloadedFromServer()) {
        known->updateWithPureServerContainer(*pure, &wrapper, nullptr);
        return known;
    }
    FontContainerPtr made = FontContainer::containerWithPureServerContainer(*pure, m_databaseIdentifier, id,
                                                                            &wrapper, nullptr);
    if (made)
        made->_setServerItem(m_serverItem.get());
    return made;
}

FontContainerPtr VLServerContainerLoader::emptyContainer(const std::shared_ptr<VLContainer> &record, int format)
{
    return FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(record), format, m_serverItem.get(), m_databaseIdentifier, nullptr);
}

bool VLServerContainerLoader::refreshContainers(bool downloadFiles, QString *error)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server || m_files->_updateBasePath().empty()) {
        if (error)
            *error = QStringLiteral("The folder for the server's fonts cannot be used.");
        return false;
    }
    VLXMLCreator request(410, m_socketController.clientInformation());
    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(request);
    if (!reply || reply->statusCode() != 1) {
        if (error)
            *error = reply ? QString::fromStdString(reply->errorDescription())
                           : QStringLiteral("The server did not answer.");
        VLServerAlertController::sharedController().alertWithResponse(reply, server);
        return false;
    }
    FontContainerList containers;
    QList<std::shared_ptr<VLContainer>> toDownload;
    std::map<quint64, std::shared_ptr<VLContainer>> records;
    const auto enter = [&](const FontContainerPtr &container) {
        if (container && !containers.contains(container))
            containers.append(container);
    };
    for (const auto &record : reply->data()->containers()) {
        if (!record || !VLServerLightContainerController::isUsableContainer(*record))
            continue;
        const quint64 id = quint64(record->int64ForKey("containerId"));
        if (record->boolForKey("deleted") || id == 0)
            continue;
        if (record->files().empty()) {
            enter(server->containerController().containerWithID(id));
            continue;
        }
        const int format = VLServerLightContainerController::_updateContainerFileName(record);
        records[id] = record;
        if (filesAreValid(record)) {
            enter(containerWithValidFiles(record));
            continue;
        }
        if (downloadFiles)
            toDownload.append(record);
        else
            enter(emptyContainer(record, format));
    }
    if (!toDownload.isEmpty()) {
        const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
        for (const auto &record : toDownload) {
            if (m_files->_downloadFilesForContainer(record, connection))
                enter(containerWithValidFiles(record));
            else
                enter(emptyContainer(record, record->intForKey("formatType")));
        }
    }
    m_files->saveVerifiedDigests();
    m_records = std::move(records);
    server->containerController().setContainers(containers);
    m_loadedFromCache = true;
    storeInCache(containers, true);
    return true;
}

int VLServerContainerLoader::downloadContainers(const FontContainerList &containers)
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return 0;
    FontContainerList all = server->containerController().containers();
    const std::shared_ptr<VLSocketConnection> connection = m_socketController.connection();
    int fetched = 0;
    for (const FontContainerPtr &container : containers) {
        if (!container || container->serverItem() != m_serverItem.get() || !container->isNotDownloadedFromServer())
            continue;
        const auto found = m_records.find(container->containerID());
        if (found == m_records.end() || !m_files->_downloadFilesForContainer(found->second, connection))
            continue;
        const FontContainerPtr full = containerWithValidFiles(found->second);
        if (!full)
            continue;
        const qsizetype at = all.indexOf(container);
        if (at >= 0)
            all.replace(at, full);
        else
            all.append(full);
        ++fetched;
    }
    m_files->saveVerifiedDigests();
    if (fetched > 0) {
        server->containerController().setContainers(all);
        storeInCache(all, false);
    }
    return fetched;
}

void VLServerContainerLoader::deactivateServerFonts()
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    FontContainerList active;
    for (const FontContainerPtr &container : server->containerController().containers())
        if (container->isActive())
            active.append(container);
    if (!active.isEmpty())
        FontController::_deactivateContainersWithoutModifyingDatabase(active, false);
}

void VLServerContainerLoader::deletePendingDeleted()
{
    VLServerController *server = m_serverItem ? m_serverItem->serverController().get() : nullptr;
    if (!server)
        return;
    VLXMLCreator request(906, m_socketController.clientInformation());
    const std::shared_ptr<VLXMLParser> reply = m_socketController.sendRequest(request);
    if (!reply || reply->statusCode() != 1 || reply->data()->containers().empty())
        return;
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
        if (!identifier.empty() && identifier != m_databaseIdentifier.toStdString())
            others.push_back(std::make_unique<VLServerLightContainerController>(identifier, nullptr));
    }
    VLXMLCreator deleted(920, m_socketController.clientInformation());
    SqlBatch batch;
    for (const auto &record : reply->data()->containers()) {
        const std::string id = record->stringForKey("containerId");
        if (id.empty())
            continue;
        // Only a number names a container folder.
        if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!m_files->removeContainerFolder(id))
            std::fprintf(stderr, "Error: can not removeItemAtPath: %s\n", m_files->containerFolder(*record).c_str());
        for (const auto &other : others)
            other->removeContainerFolder(id);
        batch.add(QStringLiteral("UPDATE containers SET activate = 0 WHERE containerID = ?;"),
                  {QString::fromStdString(id).toLongLong()});
        deleted.data()->addNewContainer()->setStringForKey(id, "containerId");
    }
    server->executeSqlQueryByAddingTransaction(batch);
    if (deleted.data()->containers().empty())
        return;
    const std::shared_ptr<VLXMLParser> answer = m_socketController.sendRequest(deleted);
    if (!answer || answer->statusCode() != 1)
        VLServerAlertController::sharedController().alertWithResponse(answer, server);
}

void VLServerContainerLoader::storeInCache(const FontContainerList &containers, bool onlyThese)
{
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier);
    if (!db)
        return;
    QList<ServerContainerRows> rows;
    QStringList kept;
    for (const FontContainerPtr &container : containers) {
        // Only copies that are here can be used offline.
        if (!container || container->isNotDownloadedFromServer())
            continue;
        ServerContainerRows entry;
        QStringList &c = entry.container;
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
        for (int i = 0; i < 5; ++i)
            c[36 + i] = container->licenseCustom(i);
        for (const FontPtr &face : container->fonts()) {
            if (!face)
                continue;
            QStringList f;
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
        kept.append(c[0]);
        rows.append(entry);
    }
    const ServerInsertOutcome outcome = db->insertServerContainersAndFonts(rows);
    if (!outcome.ok)
        std::fprintf(stderr, "The fonts of server '%s' could not be cached\n", qPrintable(m_databaseIdentifier));
    if (!onlyThese || !outcome.ok)
        return;
    // The ids are numbers this client wrote itself.
    const QString listed = kept.isEmpty() ? QStringLiteral("0") : kept.join(QLatin1Char(','));
    SqlBatch batch;
    batch.add(QStringLiteral("DELETE FROM fonts WHERE containerID NOT IN (%1);").arg(listed));
    batch.add(QStringLiteral("DELETE FROM containers WHERE containerID NOT IN (%1);").arg(listed));
    batch.run(*db);
}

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
        const qsizetype first = cursor;
        while (cursor < fonts.size() && fonts.at(cursor)->storedContainerID() == id)
            ++cursor;
        container->_setDatabaseIdentifier(m_databaseIdentifier);
        container->_setServerItem(m_serverItem.get());
        container->_finishWithFonts(fonts.mid(first, cursor - first), true, false);
        // A copy removed since is not offered.
        if (!container->isNotDownloadedFromServer())
            containers.append(container);
    }
    if (!containers.isEmpty())
        server->containerController().setContainers(containers);
}
