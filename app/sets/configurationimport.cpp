/*
 * Checks a configuration backup's database and preferences and merges the chosen parts into the
 * running library. The order in `run` matters: preferences are parsed, the database is checked by
 * `openConfiguration` and its rows copied to a temporary file, the preferences for the next start
 * are written, and last that copy is merged in one transaction. An error before the merge leaves
 * the library's tables as they were; a failed merge is rolled back and the pending preferences
 * file removed. `ConfigurationImportJob` does this on a worker thread and hands the result back
 * through the event loop of the job's own thread.
 */
#include "sets/configurationimport.h"

#include "library/engineaccess.h"
#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "additions/outsidedata.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/libraryschema.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QMetaObject>

#include <mutex>
#include <system_error>

namespace {

// Locations and markers of this installation: never taken from another one.
const char *const kInstallationKeys[] = {
    "storeFontFolder",       "fontFolderLocation",
    "LauncherIsRegistered",  "normalFontFileMetadataImporterInstalled",
    "standardApplicationSetsInstalled", "startedFromInternalLauncher",
    "oldDatabaseFormatUpgraded",
};

// Tables the merge reads from the configuration's database; the rules are taken when it has
// them.
const char *const kRequiredTables[] = {"sourceItems",     "setContainers", "smartGroupRules",
                                       "applicationSetPaths", "containers"};

// The comparison is exact and case-sensitive, so a key that differs only in case does not count as
// one of this installation's.
bool isInstallationKey(const QString &key)
{
    for (const char *name : kInstallationKeys)
        if (key == QLatin1String(name))
            return true;
    return false;
}

QString readError(const QString &detail)
{
    return localizedString("The configuration's database could not be read (%1).").arg(detail);
}

QString stoppedText()
{
    return localizedString("The import was stopped; nothing was changed.");
}

// The configuration's database, checked and attached as data to `scratch` (a database of
// ours; empty: one in memory). Null with the reason when it cannot be imported.
std::unique_ptr<OutsideDatabase> openConfiguration(const QString &path, const QString &scratch,
                                                   const std::atomic_bool *stop, QString *error)
{
    if (!QFileInfo::exists(path)) {
        *error = localizedString("The configuration holds no database.");
        return nullptr;
    }
    // The size limit and the stop flag go in with the attach, so they already hold while the file
    // is opened and for the check after it.
    OutsideDatabase::Limits limits;
    limits.maxFileBytes = ConfigurationImport::kMaxDatabaseBytes;
    limits.stop = stop;
    QString why;
    std::unique_ptr<OutsideDatabase> config =
        OutsideDatabase::attach(scratch, path, QStringLiteral("configuration"), limits, &why);
    if (!config) {
        *error = readError(why);
        return nullptr;
    }
    const QString verdict = config->check(true);
    // Asked before the verdict is looked at, so that a cancelled check is reported as a stop and
    // not as a damaged database.
    if (config->wasStopped()) {
        *error = stoppedText();
        return nullptr;
    }
    if (verdict != QLatin1String("ok")) {
        *error = readError(verdict);
        return nullptr;
    }
    // A configuration we wrote holds tables only; code in one was put there by someone else.
    if (!config->codeObjects().isEmpty()) {
        *error = localizedString("The configuration's database holds program code (%1), which "
                                 "is never run. It was not imported.")
                     .arg(config->codeObjects().mid(0, 3).join(QStringLiteral(", ")));
        return nullptr;
    }
    // Collects the names that the column check below is run for. `fontRequestRules` is not among
    // them, so a configuration without that table still passes.
    QStringList tables;
    for (const char *table : kRequiredTables) {
        if (!config->hasTable(QLatin1String(table))) {
            *error = readError(localizedString("no table \"%1\"").arg(QLatin1String(table)));
            return nullptr;
        }
        tables.append(QLatin1String(table));
    }
    // The columns the merge reads, as for a library taken over whole.
    SqlRows rows;
    if (config->hasTable(QStringLiteral("versionInfo")))
        Sql::query(config->raw(),
                   QStringLiteral("SELECT featuresGeneration FROM %1.versionInfo LIMIT 1;")
                       .arg(config->schema()),
                   {}, &rows);
    // Stays false when there is no `versionInfo` table, no row in it or a value that is not a
    // number. The columns are then checked against the oldest generation.
    bool numeric = false;
    const int generation = rows.value(0).value(0).toInt(&numeric);
    const QStringList missing = LibrarySchema::missingFrom(
        [&](const QString &table) { return config->declaredColumns(table); },
        numeric ? generation : LibrarySchema::kOldestGeneration, tables);
    if (!missing.isEmpty()) {
        *error = readError(LibrarySchema::describe(missing));
        return nullptr;
    }
    // Ownership goes to the caller. Each null return above has set `*error`; on this path it is
    // left untouched, which `checkDatabase` relies on.
    return config;
}

} // namespace

QString ConfigurationImport::databasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("FontDatabase.db"));
}

QString ConfigurationImport::preferencesPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("com.velmora.Typarium.plist"));
}

// The empty scratch name keeps the work in memory, and the opened database is dropped at once
// because only the reason matters. A check that was stopped also returns a text, so a non-empty
// result does not by itself mean a bad file.
QString ConfigurationImport::checkDatabase(const QString &path, const std::atomic_bool *stop)
{
    QString error;
    openConfiguration(path, QString(), stop, &error);
    return error;
}

QVariantMap ConfigurationImport::importablePreferences(const QVariantMap &incoming)
{
    // Only the keys of this merged map are used, to decide what is known. The values in the result
    // come from `incoming`.
    QVariantMap known = applicationDefaults();
    known.insert(UserDefaults::standardUserDefaults().registeredDefaults());
    QVariantMap result;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
        if (known.contains(it.key()) && !isInstallationKey(it.key()))
            result.insert(it.key(), it.value());
    return result;
}

// Other entries of `current` are dropped. With `current` {fontFolderLocation: A, openAtLogin:
// true} and `incoming` {fontFolderLocation: B, openAtLogin: false}, and `openAtLogin` a known key,
// the result is {fontFolderLocation: A, openAtLogin: false}.
QVariantMap ConfigurationImport::preferencesForNextStart(const QVariantMap &current,
                                                         const QVariantMap &incoming)
{
    QVariantMap result;
    for (const char *name : kInstallationKeys) {
        const QString key = QLatin1String(name);
        if (current.contains(key))
            result.insert(key, current.value(key));
    }
    // Cannot overwrite the entries kept above, since `importablePreferences` leaves the
    // installation keys out.
    result.insert(importablePreferences(incoming));
    return result;
}

ConfigurationImport::Result ConfigurationImport::run(
    const QString &folder, const Options &options, DBController &db, EngineAccess *engine,
    const QString &pendingPreferencesPath, const std::function<quint64()> &unusedSerialID,
    const std::atomic_bool *stop)
{
    Result result;
    // With no part chosen there is nothing to do, which counts as success and asks for no restart.
    if (!options.canContinue()) {
        result.ok = true;
        return result;
    }

    // Everything is read and checked before anything changes.
    QVariantMap incoming;
    if (options.preferences) {
        QByteArray data;
        QString why;
        // A file that cannot be read gives an invalid variant and fills `why`; one that is read
        // but holds no dictionary leaves `why` empty. The type test below catches both, and `why`
        // picks the message.
        const QVariant list =
            OutsideFile::read(preferencesPath(folder), kMaxPreferencesBytes, &data, &why)
                ? UserDefaults::propertyListFromData(data)
                : QVariant();
        if (list.typeId() != QMetaType::QVariantMap) {
            result.error = why.isEmpty()
                               ? localizedString("The configuration's preferences could not be read.")
                               : localizedString("The configuration's preferences could not be read (%1).")
                                     .arg(why);
            return result;
        }
        incoming = list.toMap();
    }
    // The rows the merge takes, copied as data into tables of ours (made from the library's
    // own statements) in a file of our own: only that file is attached to the library.
    QTemporaryDir work;
    // `work` lives until `run` returns, so the copy is still on disk while it is attached for the
    // merge. The folder is deleted with it on each way out.
    const QString copy = work.filePath(QStringLiteral("FontDatabase.db"));
    if (options.touchesDatabase()) {
        if (!work.isValid()) {
            result.error = localizedString("The configuration's database could not be copied.");
            return result;
        }
        QList<OutsideDatabase::OurTable> ours;
        {
            // Held only while the table statements are read. The check and copy of the
            // configuration can take long, and other users of the library are not blocked
            // meanwhile.
            auto lock = db.lock();
            ours = OutsideDatabase::tablesOf(db.rawDB(), DBController::mergedSetTables());
        }
        // `config` ends with this block, before the copy is attached to the library under another
        // name.
        const std::unique_ptr<OutsideDatabase> config =
            openConfiguration(databasePath(folder), copy, stop, &result.error);
        if (!config)
            return result;
        SqlError error;
        if (!config->copyTables(ours, &error)) {
            result.error = config->wasStopped() ? stoppedText() : readError(error.message);
            return result;
        }
    }
    // The last place where `stop` is looked at. Up to here neither the library nor the pending
    // preferences file has been touched, so the text saying nothing was changed holds.
    if (stop && *stop) {
        result.error = stoppedText();
        return result;
    }

    // Held to the end: no other writer starts a transaction between the check and the
    // import's own. A long run of another writer (the first import) is never committed
    // from here; the import is refused until it has ended.
    std::unique_lock<std::recursive_mutex> databaseLock;
    if (options.touchesDatabase()) {
        // The mutex is recursive, so the database calls made below on this thread can take it
        // again. An import of preferences alone leaves `databaseLock` empty and does not wait for
        // other writers.
        databaseLock = db.lock();
        if (db.transactionIsRunning()) {
            result.error = localizedString(
                "The library is being changed. Import the configuration again once that "
                "has ended.");
            return result;
        }
    }

    // Written first, so that a failing database import can take it back.
    if (options.preferences) {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const QVariantMap next =
            preferencesForNextStart(defaults.dictionaryRepresentation(), incoming);
        Paths::ensureDirectory(QFileInfo(pendingPreferencesPath).absolutePath());
        // QSaveFile writes to a temporary file and puts it in place on commit. If writing fails, a
        // pending file from an earlier import stays as it was.
        QSaveFile pending(pendingPreferencesPath);
        const QByteArray data = UserDefaults::xmlDataFromPropertyList(next);
        if (!pending.open(QIODevice::WriteOnly) || pending.write(data) != data.size()
            || !pending.commit()) {
            result.error = localizedString("The preferences could not be saved (%1).")
                               .arg(pending.errorString());
            return result;
        }
    }

    if (options.touchesDatabase()) {
        // Attached before the transaction begins and detached after it has ended, because SQLite
        // refuses to detach a database that an open transaction still uses.
        bool ok = db.executeSqlQuery(
            QStringLiteral("ATTACH DATABASE '%1' AS backup").arg(sqlString(copy)));
        if (ok) {
            DBController::Transaction transaction(db, true);
            ok = transaction.isActive();
            // After the first failure `ok` stays false and later calls do nothing, so the steps
            // below can be listed without a test after each one.
            const auto run = [&](const QString &sql) {
                ok = ok && db.executeSqlQuery(sql);
            };
            if (options.fontRequests) {
                if (options.replace)
                    run(QStringLiteral("DELETE FROM fontRequestRules;"));
                // `IS` treats two NULLs as equal, where `=` would not: a rule whose `font` is NULL
                // in both tables is recognised as present and not added again. DISTINCT does the
                // same for repeats within the configuration.
                if (ok && db.numberOfRowsForQuery(QStringLiteral(
                              "SELECT name FROM backup.sqlite_master WHERE type = 'table' "
                              "AND name = 'fontRequestRules';"))
                              > 0)
                    run(QStringLiteral(
                        "INSERT INTO fontRequestRules (ignore, app, font, active) "
                        "SELECT DISTINCT b.ignore, b.app, b.font, b.active FROM "
                        "backup.fontRequestRules AS b WHERE NOT EXISTS (SELECT 1 FROM "
                        "fontRequestRules AS r WHERE r.ignore IS b.ignore AND r.app IS b.app "
                        "AND r.font IS b.font AND r.active IS b.active);"));
            }
            // Members and rules go with their items; those of other kinds of set stay.
            const auto removeItems = [&](const QString &types) {
                // Must come before the items are deleted, since the subquery finds the rows to
                // remove through `sourceItems`. The other way round it would match nothing and
                // leave the members behind.
                run(QStringLiteral("DELETE FROM setContainers WHERE serialID IN (SELECT "
                                   "serialID FROM sourceItems WHERE type IN (%1));")
                        .arg(types));
                run(QStringLiteral("DELETE FROM sourceItems WHERE type IN (%1);").arg(types));
            };
            if (options.sets && options.replace)
                removeItems(QStringLiteral("7, 8"));
            if (options.smartSets && options.replace) {
                // The table is emptied without a type filter, unlike the members and items, which
                // are picked by type.
                run(QStringLiteral("DELETE FROM smartGroupRules;"));
                removeItems(QStringLiteral("6"));
            }
            // Does not depend on `replace`, which is why the options have a warning for
            // application sets when adding.
            if (options.applicationSets)
                removeItems(QStringLiteral("31, 32, 33"));
            ok = ok
                 && db._mergeSourceItemsFromAttachedDatabase(options.applicationSets,
                                                             options.smartSets, options.sets,
                                                             engine, unusedSerialID,
                                                             !options.replace);
            // A failed commit also makes `ok` false. In the other branch the comma expression
            // rolls back and then yields false, so one flag covers both outcomes below.
            ok = ok ? transaction.commit() : (transaction.rollback(), false);
            db.executeSqlQuery(QStringLiteral("DETACH DATABASE backup"));
        }
        databaseLock.unlock();
        // The preferences file was written before the merge. It is removed here so that the next
        // start does not take preferences from an import reported as failed.
        if (!ok) {
            if (options.preferences)
                QFile::remove(pendingPreferencesPath);
            result.error = localizedString(
                "The configuration could not be imported; nothing was changed.");
            return result;
        }
        // Reached only after the commit, so the rules are read from the final table.
        if (options.fontRequests) {
            // The rules in memory follow the table.
            RequestRulesAccess &requests = RequestRulesAccess::current();
            requests.setIgnoreList({});
            requests.addRulesFromDatabaseAndSave();
        }
    }

    result.ok = true;
    result.needsRestart = options.preferences;
    // `incoming` is empty unless preferences were chosen, so `openAtLogin` then stays unset. The
    // `contains` test keeps "not in the backup" apart from "false".
    const QVariantMap taken = importablePreferences(incoming);
    if (taken.contains(QStringLiteral("openAtLogin")))
        result.openAtLogin = taken.value(QStringLiteral("openAtLogin")).toBool();
    return result;
}

ConfigurationImportJob::ConfigurationImportJob(QObject *parent) : QObject(parent)
{
    // Registered so that `finished` can carry the result through a queued connection.
    qRegisterMetaType<ConfigurationImport::Result>();
}

ConfigurationImportJob::~ConfigurationImportJob()
{
    // The flag ends the reading phase early, but a merge that has begun runs to its end, so this
    // can block for that long. The join is required: the worker uses `this` and `m_stop`, and
    // destroying a joinable std::thread ends the program.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

// The worker gets copies of the folder, options, path and function, but `db` by reference and
// `engine` as a pointer. Both must outlive the run.
bool ConfigurationImportJob::start(const QString &folder, const ConfigurationImport::Options &options,
                                   DBController &db, EngineAccess *engine,
                                   const QString &pendingPreferencesPath,
                                   const std::function<quint64()> &unusedSerialID)
{
    if (m_running)
        return false;
    if (m_worker.joinable())
        m_worker.join();
    // Cleared here and not when a run ends, so `wasCancelled` keeps its answer until the next
    // start.
    m_stop = false;
    m_running = true;
    try {
        m_worker = std::thread([=, this, &db] {
            const ConfigurationImport::Result result = ConfigurationImport().run(
                folder, options, db, engine, pendingPreferencesPath, unusedSerialID, &m_stop);
            // Queued to the job's thread because `deliver` joins the worker, which a thread cannot
            // do to itself.
            QMetaObject::invokeMethod(this, [this, result] { deliver(result); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        // Delivered through the queue as well, so `finished` is not emitted from inside `start`
        // and the caller sees the same sequence as for a run that failed later.
        ConfigurationImport::Result result;
        result.error = localizedString("The import could not be started; nothing was changed.");
        QMetaObject::invokeMethod(this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    }
    return true;
}

void ConfigurationImportJob::deliver(const ConfigurationImport::Result &result)
{
    // The worker is joined and `m_running` cleared before the signal, so a slot connected to
    // `finished` may call `start` again straight away.
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    emit finished(result);
}
