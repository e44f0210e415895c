#include "sets/configurationimport.h"

#include "activation/fontquerycontroller.h" // reaches up: library objects call the engine directly
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <mutex>

#include <sqlite3.h>

namespace {

// Locations and markers of this installation: never taken from another one.
const char *const kInstallationKeys[] = {
    "storeFontFolder",       "fontFolderLocation",
    "LauncherIsRegistered",  "normalFontFileMetadataImporterInstalled",
    "standardApplicationSetsInstalled", "startedFromInternalLauncher",
    "oldDatabaseFormatUpgraded",
};

// Tables the merge reads from the configuration's database.
const char *const kRequiredTables[] = {"sourceItems",     "setContainers", "smartGroupRules",
                                       "applicationSetPaths", "containers"};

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

} // namespace

QString ConfigurationImport::databasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("FontDatabase.db"));
}

QString ConfigurationImport::preferencesPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("com.velmora.Typarium.plist"));
}

QString ConfigurationImport::checkDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return localizedString("The configuration holds no database.");
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                       SQLITE_OPEN_READONLY, nullptr);
    const auto fail = [&](const QString &detail) {
        sqlite3_close(raw);
        return readError(detail);
    };
    if (opened != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errstr(opened)));
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA quick_check;", -1, &statement, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(raw)));
    const int stepped = sqlite3_step(statement);
    const QString verdict = stepped == SQLITE_ROW
                                ? QString::fromUtf8(reinterpret_cast<const char *>(
                                      sqlite3_column_text(statement, 0)))
                                : QString::fromUtf8(sqlite3_errmsg(raw));
    sqlite3_finalize(statement);
    if (verdict != QLatin1String("ok"))
        return fail(verdict);
    for (const char *table : kRequiredTables) {
        if (sqlite3_table_column_metadata(raw, "main", table, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr)
            != SQLITE_OK)
            return fail(localizedString("no table \"%1\"").arg(QLatin1String(table)));
    }
    sqlite3_close(raw);
    return QString();
}

QVariantMap ConfigurationImport::importablePreferences(const QVariantMap &incoming)
{
    QVariantMap known = applicationDefaults();
    known.insert(UserDefaults::standardUserDefaults().registeredDefaults());
    QVariantMap result;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
        if (known.contains(it.key()) && !isInstallationKey(it.key()))
            result.insert(it.key(), it.value());
    return result;
}

QVariantMap ConfigurationImport::preferencesForNextStart(const QVariantMap &current,
                                                         const QVariantMap &incoming)
{
    QVariantMap result;
    for (const char *name : kInstallationKeys) {
        const QString key = QLatin1String(name);
        if (current.contains(key))
            result.insert(key, current.value(key));
    }
    result.insert(importablePreferences(incoming));
    return result;
}

ConfigurationImport::Result ConfigurationImport::run(
    const QString &folder, const Options &options, DBController &db, FontController *engine,
    const QString &pendingPreferencesPath, const std::function<quint64()> &unusedSerialID)
{
    Result result;
    if (!options.canContinue()) {
        result.ok = true;
        return result;
    }

    // Everything is read and checked before anything changes.
    QVariantMap incoming;
    if (options.preferences) {
        QFile file(preferencesPath(folder));
        const QVariant list = file.open(QIODevice::ReadOnly)
                                  ? UserDefaults::propertyListFromData(file.readAll())
                                  : QVariant();
        if (list.typeId() != QMetaType::QVariantMap) {
            result.error = localizedString("The configuration's preferences could not be read.");
            return result;
        }
        incoming = list.toMap();
    }
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("FontDatabase.db"));
    if (options.touchesDatabase()) {
        // Serials are renumbered in the attached file: the user's folder stays as it was.
        if (!work.isValid() || !QFile::copy(databasePath(folder), copy)) {
            result.error = QFileInfo::exists(databasePath(folder))
                               ? localizedString("The configuration's database could not be copied.")
                               : localizedString("The configuration holds no database.");
            return result;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        result.error = checkDatabase(copy);
        if (!result.error.isEmpty())
            return result;
    }

    // Held to the end: no other writer starts a transaction between the check and the
    // import's own. A long run of another writer (the first import) is never committed
    // from here; the import is refused until it has ended.
    std::unique_lock<std::recursive_mutex> databaseLock;
    if (options.touchesDatabase()) {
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
        bool ok = db.executeSqlQuery(
            QStringLiteral("ATTACH DATABASE '%1' AS backup").arg(sqlString(copy)));
        if (ok) {
            DBController::Transaction transaction(db, true);
            ok = transaction.isActive();
            const auto run = [&](const QString &sql) {
                ok = ok && db.executeSqlQuery(sql);
            };
            if (options.fontRequests) {
                if (options.replace)
                    run(QStringLiteral("DELETE FROM fontRequestRules;"));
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
                run(QStringLiteral("DELETE FROM setContainers WHERE serialID IN (SELECT "
                                   "serialID FROM sourceItems WHERE type IN (%1));")
                        .arg(types));
                run(QStringLiteral("DELETE FROM sourceItems WHERE type IN (%1);").arg(types));
            };
            if (options.sets && options.replace)
                removeItems(QStringLiteral("7, 8"));
            if (options.smartSets && options.replace) {
                run(QStringLiteral("DELETE FROM smartGroupRules;"));
                removeItems(QStringLiteral("6"));
            }
            if (options.applicationSets)
                removeItems(QStringLiteral("31, 32, 33"));
            ok = ok
                 && db._mergeSourceItemsFromAttachedDatabase(options.applicationSets,
                                                             options.smartSets, options.sets,
                                                             engine, unusedSerialID);
            ok = ok ? transaction.commit() : (transaction.rollback(), false);
            db.executeSqlQuery(QStringLiteral("DETACH DATABASE backup"));
        }
        databaseLock.unlock();
        if (!ok) {
            if (options.preferences)
                QFile::remove(pendingPreferencesPath);
            result.error = localizedString(
                "The configuration could not be imported; nothing was changed.");
            return result;
        }
        if (options.fontRequests) {
            // The rules in memory follow the table.
            FontQueryController &requests = FontQueryController::sharedController();
            requests.setIgnoreList({});
            requests.addRulesFromDatabaseAndSave();
        }
    }

    result.ok = true;
    result.needsRestart = options.preferences;
    const QVariantMap taken = importablePreferences(incoming);
    if (taken.contains(QStringLiteral("openAtLogin")))
        result.openAtLogin = taken.value(QStringLiteral("openAtLogin")).toBool();
    return result;
}
