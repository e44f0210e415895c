#include "server/connection/vlserverregistry.h"

#include "additions/dateadditions.h"
#include "additions/sqlitedb.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "library/dbcontroller.h"
#include "library/sqlbatch.h"
#include "platform/paths.h"
#include "server/connection/vldiscovery.h"
#include "server/connection/vlfontfolderkeeper.h"
#include "server/connection/vlservercache.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QString kHiddenServers = QStringLiteral("HIDDEN_SERVERS");

// The column order of the table; the statement below creates exactly these.
const char *const kColumns[] = {
    "name", "identifier", "address", "hostname", "port", "manuallyAddded", "version", "platform",
    "serverType", "validTill", "showIfDisconnected", "fontStoreUsage", "hideLocalLibrary",
    "disableImportingFonts", "lockdownLocalFontFolder", "disableClientUpdates",
    "hasSourceWritePermissionsOnMaster", "serverBuildNumber", "serverVersionNumber"};

const char kCreateServerInfo[]
    = "CREATE TABLE serverInfo (name TEXT, identifier TEXT, address TEXT, hostname TEXT, port "
      "INTEGER, manuallyAddded INTEGER, version TEXT, platform TEXT, serverType INTEGER, validTill "
      "INTEGER, showIfDisconnected INTEGER, fontStoreUsage INTEGER, hideLocalLibrary INTEGER, "
      "disableImportingFonts INTEGER, lockdownLocalFontFolder INTEGER, disableClientUpdates "
      "INTEGER, hasSourceWritePermissionsOnMaster INTEGER, serverBuildNumber INTEGER, "
      "serverVersionNumber TEXT);";

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

QStringList hiddenServers()
{
    QStringList list;
    for (const QVariant &value : defaults().arrayForKey(kHiddenServers))
        list.append(value.toString());
    return list;
}

void setHiddenServers(const QStringList &list)
{
    defaults().setObject(QVariant(list), kHiddenServers);
}

QString dateText(qint64 secondsSinceReference)
{
    return descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate(
        quint64(std::max<qint64>(0, secondsSinceReference)));
}

VLServerRegistry::Merged storedRestrictions()
{
    VLServerRegistry::Merged merged;
    merged.showFontStore = !defaults().boolForKey(QStringLiteral("hideStoreBecauseServer"));
    merged.showLibrary = !defaults().boolForKey(QStringLiteral("hideLocalBecauseServer"));
    merged.importDisabled = defaults().boolForKey(QStringLiteral("disableImportingBecauseServer"));
    return merged;
}

} // namespace

VLServerRegistry::VLServerRegistry(VLOffline::Clock clock) : m_clock(std::move(clock))
{
    m_merged = storedRestrictions();
    m_merged.disableClientUpdates = defaults().boolForKey(QStringLiteral("disableClientUpdates"));
    m_merged.lockdownLocalFontFolder = defaults().boolForKey(QStringLiteral("lockdownLocalFontFolder"));
    // The protection the servers asked for last holds while Typarium is closed too.
    if (!VLFontFolderKeeper::setEnabled(m_merged.lockdownLocalFontFolder))
        qWarning("The font folder protection could not be set up in \"%s\"", qPrintable(VLFontFolderKeeper::unitPath()));
}

QStringList VLServerRegistry::knownDatabaseIdentifiers()
{
    const QDir folder(Paths::applicationSupportDirectory());
    QStringList identifiers;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.endsWith(QLatin1String("tpxsdb"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1Char('_')))
            continue;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0 || name.size() - dot - 1 != 6)
            continue;
        const QString identifier = name.left(dot);
        // The database is opened by its exact name: a file whose extension differs in case
        // only takes that name, unless a file of that name exists as well.
        if (!name.endsWith(QLatin1String(".tpxsdb"))) {
            const QString canonical = identifier + QStringLiteral(".tpxsdb");
            if (folder.exists(canonical) || !QFile::rename(folder.filePath(name), folder.filePath(canonical)))
                continue;
        }
        if (!identifiers.contains(identifier))
            identifiers.append(identifier);
    }
    std::sort(identifiers.begin(), identifiers.end(), [](const QString &a, const QString &b) {
        return compareNumerically(a, b) > 0; // largest first
    });
    return identifiers;
}

VLServerInfos VLServerRegistry::serverInfos(const QString &databaseIdentifier)
{
    VLServerInfos infos;
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(databaseIdentifier);
    if (!db)
        return infos;
    QStringList columns;
    for (const char *column : kColumns)
        columns.append(QString::fromLatin1(column));
    SqlRows rows;
    if (!db->queryRows(QStringLiteral("SELECT %1 FROM serverInfo LIMIT 1;").arg(columns.join(QStringLiteral(", "))),
                       &rows)
        || rows.isEmpty())
        return infos;
    const QStringList &row = rows.first();
    for (int i = 0; i < columns.size() && i < row.size(); ++i)
        if (!row.at(i).isNull())
            infos.insert(columns.at(i), row.at(i));
    return infos;
}

QString VLServerRegistry::basefolderForDatabaseIdentifier(const QString &databaseIdentifier)
{
    if (databaseIdentifier.isEmpty()) {
        qWarning("Error: createBasefolderForDatabaseIdentifier: imageName can not be empty!");
        return {};
    }
    VLServerLightContainerController folder(databaseIdentifier.toStdString(), {});
    return QFile::decodeName(QByteArray::fromStdString(folder._updateBasePath()));
}

VLServerRegistry::LoadResult VLServerRegistry::loadServer(const QString &databaseIdentifier,
                                                          VLKnownServer *out)
{
    DBController &controller = DBController::sharedController();
    const auto db = controller.openServerDatabaseWithIdentifier(databaseIdentifier);
    if (!db)
        return LoadResult::NotOpened;
    // Server fonts start inactive unless the user keeps them across launches.
    if (!defaults().boolForKey(QStringLiteral("reactivateActivatedServerFontsOnLaunch"))) {
        db->executeSqlQuery(QStringLiteral("UPDATE containers SET activate = 0;"));
        db->executeSqlQuery(QStringLiteral("UPDATE fonts SET disable = 0;"));
    }
    VLKnownServer server;
    server.databaseIdentifier = databaseIdentifier;
    server.infos = serverInfos(databaseIdentifier);
    if (serverExistsWithTpxsdbInfos(server.infos))
        return LoadResult::Duplicate;

    const QString name = server.infos.value(QStringLiteral("name"));
    qint64 validTill = server.infos.value(QStringLiteral("validTill")).toLongLong();
    server.manuallyAdded = server.infos.value(QStringLiteral("manuallyAddded")).toLongLong() != 0;
    qint64 offline = server.infos.value(QStringLiteral("showIfDisconnected")).toLongLong();
    const qint64 now = m_clock();
    if (offline >= 1) {
        // A period granted at the last logout starts with the first launch without the server.
        validTill = now + offline * VLOffline::kSecondsPerDay;
        server.infos.insert(QStringLiteral("validTill"), QString::number(validTill));
        SqlBatch update;
        update.add(QStringLiteral("UPDATE serverInfo SET validTill = ?, showIfDisconnected = 0 WHERE identifier = ?;"),
                   {validTill, databaseIdentifier});
        update.run(*db);
        offline = 0;
    }
    if (!server.manuallyAdded
        && (offline == VLOffline::kExpired || (offline == VLOffline::kNotAllowed && validTill == 0))) {
        controller.closeServerDatabaseWithIdentifier(databaseIdentifier);
        qInfo("You are not allowed to use the server '%s' (%s)", qPrintable(name),
              qPrintable(databaseIdentifier));
        return LoadResult::NotAllowed;
    }
    server.offlineUsage = offline;
    if (offline == VLOffline::kNotAllowed) {
        if (validTill <= now) {
            qInfo("Use of server '%s' (%s) was allowed till: %s", qPrintable(name),
                  qPrintable(databaseIdentifier), qPrintable(dateText(validTill)));
            server.infos.insert(QStringLiteral("showIfDisconnected"), QStringLiteral("-2"));
            server.infos.insert(QStringLiteral("validTill"), QStringLiteral("0"));
            server.offlineUsage = VLOffline::kExpired;
        } else {
            server.infos.insert(QStringLiteral("showIfDisconnected"), QStringLiteral("-1"));
            server.offlineUsage = VLOffline::kForever;
            server.timers = VLOffline::timersUntil(
                validTill, now, defaults().integerForKey(QStringLiteral("warnDaysBeforeEndingOfflineUsage")));
            qInfo("Server '%s' (%s) is valid till: %s", qPrintable(name),
                  qPrintable(databaseIdentifier), qPrintable(dateText(validTill)));
        }
    }
    if (basefolderForDatabaseIdentifier(databaseIdentifier).isEmpty()) {
        controller.closeServerDatabaseWithIdentifier(databaseIdentifier);
        return LoadResult::NoFolder;
    }
    {
        std::lock_guard guard(m_lock);
        if (m_merged.showFontStore && server.infos.value(QStringLiteral("fontStoreUsage")) == QLatin1String("-2"))
            m_merged.showFontStore = false;
        if (m_merged.showLibrary && server.infos.value(QStringLiteral("hideLocalLibrary")) == QLatin1String("-2"))
            m_merged.showLibrary = false;
        if (!m_merged.importDisabled
            && server.infos.value(QStringLiteral("disableImportingFonts")) == QLatin1String("-2"))
            m_merged.importDisabled = true;
        m_servers.insert(databaseIdentifier, server);
    }
    if (out)
        *out = server;
    return LoadResult::Loaded;
}

QList<VLKnownServer> VLServerRegistry::loadKnownServers()
{
    QList<VLKnownServer> loaded;
    for (const QString &identifier : knownDatabaseIdentifiers()) {
        VLKnownServer server;
        if (loadServer(identifier, &server) == LoadResult::Loaded)
            loaded.append(server);
    }
    return loaded;
}

void VLServerRegistry::registerServer(const QString &databaseIdentifier, const VLServerInfos &infos)
{
    std::lock_guard guard(m_lock);
    VLKnownServer &server = m_servers[databaseIdentifier];
    server.databaseIdentifier = databaseIdentifier;
    if (!infos.isEmpty())
        server.infos = infos;
}

void VLServerRegistry::unregisterServer(const QString &databaseIdentifier)
{
    std::lock_guard guard(m_lock);
    m_servers.remove(databaseIdentifier);
}

bool VLServerRegistry::isRegistered(const QString &databaseIdentifier) const
{
    std::lock_guard guard(m_lock);
    return m_servers.contains(databaseIdentifier);
}

std::optional<VLKnownServer> VLServerRegistry::registeredServer(const QString &databaseIdentifier) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_servers.constFind(databaseIdentifier);
    if (found == m_servers.cend())
        return std::nullopt;
    return *found;
}

VLServerRegistry::Discovered VLServerRegistry::serverDiscovered(const QString &databaseIdentifier,
                                                                const QString &address)
{
    if (isRegistered(databaseIdentifier))
        return isKnownAtOtherAddress(databaseIdentifier, address) ? Discovered::KnownElsewhere
                                                                  : Discovered::Known;
    // It must name its font folder and its cache database both.
    if (!VLDiscovery::isUsableServiceName(databaseIdentifier)
        || !DBController::isSafeDatabaseIdentifier(databaseIdentifier)
        || basefolderForDatabaseIdentifier(databaseIdentifier).isEmpty())
        return Discovered::Refused;
    registerServer(databaseIdentifier);
    return Discovered::New;
}

bool VLServerRegistry::isKnownAtOtherAddress(const QString &databaseIdentifier, const QString &address) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_servers.constFind(databaseIdentifier);
    if (found == m_servers.cend())
        return false;
    const QString stored = found->infos.value(QStringLiteral("address"));
    return !stored.isEmpty() && stored != address;
}

bool VLServerRegistry::serverExistsWithTpxsdbInfos(const VLServerInfos &infos) const
{
    static const QString keys[] = {QStringLiteral("name"), QStringLiteral("address"),
                                   QStringLiteral("hostname")};
    std::lock_guard guard(m_lock);
    for (const VLKnownServer &server : m_servers) {
        // Facts that are missing match nothing.
        const bool same = std::all_of(std::begin(keys), std::end(keys), [&](const QString &key) {
            return infos.contains(key) && server.infos.contains(key)
                   && infos.value(key) == server.infos.value(key);
        });
        if (same)
            return true;
    }
    return false;
}

bool VLServerRegistry::setInfoForServer(const VLServerFacts &facts)
{
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(facts.identifier);
    if (!db)
        return false;
    const VLRestrictions &r = facts.restrictions;
    const QVariantList values = {facts.name, facts.identifier, facts.address, facts.hostname,
                                 int(facts.port), facts.manuallyAdded ? 1 : 0, facts.version,
                                 facts.platform, facts.serverType, 0, r.offlineUsage,
                                 r.fontStoreUsage, r.hideLocalLibrary, r.disableImportingFonts,
                                 r.lockdownLocalFontFolder ? 1 : 0, r.disableClientUpdates ? 1 : 0,
                                 facts.hasSourceWritePermissionsOnMaster ? 1 : 0,
                                 facts.serverBuildNumber, facts.serverVersionNumber};
    QString placeholders;
    for (int i = 0; i < values.size(); ++i)
        placeholders += i ? QStringLiteral(", ?") : QStringLiteral("?");
    // The one row is replaced together with its table, all or nothing.
    SqlBatch batch;
    batch.add(QStringLiteral("DROP TABLE IF EXISTS serverInfo;"));
    batch.add(QString::fromLatin1(kCreateServerInfo));
    batch.add(QStringLiteral("INSERT INTO serverInfo VALUES (%1);").arg(placeholders), values);
    if (!batch.run(*db))
        return false;
    defaults().setBool(r.fontStoreUsage == -2, QStringLiteral("hideStoreBecauseServer"));
    defaults().setBool(r.hideLocalLibrary == -2, QStringLiteral("hideLocalBecauseServer"));
    defaults().setBool(r.disableImportingFonts == -2, QStringLiteral("disableImportingBecauseServer"));
    VLServerInfos infos = serverInfos(facts.identifier);
    std::lock_guard guard(m_lock);
    VLKnownServer &server = m_servers[facts.identifier];
    server.databaseIdentifier = facts.identifier;
    server.infos = infos;
    server.manuallyAdded = facts.manuallyAdded;
    return true;
}

void VLServerRegistry::hideServer(const QString &databaseIdentifier)
{
    QStringList hidden = hiddenServers();
    if (!hidden.contains(databaseIdentifier)) {
        hidden.append(databaseIdentifier);
        setHiddenServers(hidden);
    }
}

QStringList VLServerRegistry::unhideAllServers()
{
    const QStringList hidden = hiddenServers();
    QStringList shown;
    {
        std::lock_guard guard(m_lock);
        for (const QString &identifier : hidden)
            if (m_servers.contains(identifier))
                shown.append(identifier);
    }
    setHiddenServers({});
    return shown;
}

bool VLServerRegistry::canUnhideServers() const
{
    return !hiddenServers().isEmpty();
}

bool VLServerRegistry::isHiddenServerWithDatabaseIdentifier(const QString &databaseIdentifier) const
{
    return hiddenServers().contains(databaseIdentifier);
}

bool VLServerRegistry::removeServerWithDatabaseIdentifierFromHiddenServers(const QString &databaseIdentifier)
{
    QStringList hidden = hiddenServers();
    if (!hidden.removeAll(databaseIdentifier))
        return false;
    setHiddenServers(hidden);
    return true;
}

quint16 VLServerRegistry::portForManuallyAddedServer(const QString &host, qint64 typedPort)
{
    quint16 port = quint16(typedPort & 0xffff);
    if (port == 0) {
        port = kDefaultPort;
        defaults().setInteger(kDefaultPort, QStringLiteral("lastManuallySelectedServerPort"));
    }
    defaults().setString(host, QStringLiteral("lastManuallyAddedServer"));
    return port;
}

QString VLServerRegistry::lastManuallyAddedServer()
{
    return defaults().stringForKey(QStringLiteral("lastManuallyAddedServer"));
}

VLServerRegistry::Merged VLServerRegistry::refreshHiddenAndDisabledFeaturesAvailability(
    const QList<VLRestrictions> &loggedIn)
{
    Merged merged = storedRestrictions();
    // A server can only restrict further.
    for (const VLRestrictions &r : loggedIn) {
        if (r.fontStoreUsage < 0)
            merged.showFontStore = false;
        if (r.hideLocalLibrary < 0)
            merged.showLibrary = false;
        if (r.disableImportingFonts < 0)
            merged.importDisabled = true;
        if (r.lockdownLocalFontFolder)
            merged.lockdownLocalFontFolder = true;
        if (r.disableClientUpdates)
            merged.disableClientUpdates = true;
    }
    defaults().setBool(merged.lockdownLocalFontFolder, QStringLiteral("lockdownLocalFontFolder"));
    defaults().setBool(merged.disableClientUpdates, QStringLiteral("disableClientUpdates"));
    if (!VLFontFolderKeeper::setEnabled(merged.lockdownLocalFontFolder))
        qWarning("The font folder protection could not be set up in \"%s\"", qPrintable(VLFontFolderKeeper::unitPath()));
    std::lock_guard guard(m_lock);
    m_merged = merged;
    return merged;
}

VLServerRegistry::Merged VLServerRegistry::merged() const
{
    std::lock_guard guard(m_lock);
    return m_merged;
}
