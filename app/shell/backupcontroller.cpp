/*
 * Makes backups of the font library and restores them. A backup is either a folder with the
 * database and preferences, or a zip archive that also carries the font files. createBackup and
 * restoreBackup run the long work on one worker thread and report through signals; createBackupNow
 * and restoreBackupNow do the steps and look at the shared stop flag between them. A restore
 * checks and rebuilds everything in a temporary folder first, then moves the fonts, replaces the
 * library's contents and closes the database. Its preferences wait in a pending file until
 * applyPendingPreferences puts them in place.
 */
#include "shell/backupcontroller.h"

#include "activation/fontcontroller.h"
#include "additions/dateadditions.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "additions/outsidedata.h"
#include "additions/stringadditions.h"
#include "additions/ziparchive.h"
#include "additions/characterlisting.h"
#include "sets/configurationimport.h"
#include "sets/containerexport.h"
#include "library/dbcontroller.h"
#include "library/dbschema.h"
#include "library/fontcontainer.h"
#include "library/libraryschema.h"
#include "library/managedfontfolder.h"
#include "library/prompt.h"
#include "platform/fontmanager.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace {

// Null until sharedController first makes it, and again after resetShared.
BackupController *s_shared = nullptr;

// These entry names are used by writing, recognizing and restoring alike, and must sit at the top
// level of the archive or folder. Changing one makes existing backups unreadable.
constexpr char kDatabaseEntry[] = "FontDatabase.db";
constexpr char kPreferencesEntry[] = "com.velmora.Typarium.plist";
// Stands for the root of the font folder in a full backup's database, so that its paths do not
// depend on where the fonts lay. restoreBackupNow spells this word out in its SQL and counts its
// 11 characters, so the two must change together.
constexpr char kClientPath[] = "CLIENT_PATH";

// The live preferences file, which copyPreferences reads and applyPendingPreferences replaces.
QString preferencesFile()
{
    return Paths::preferencesFilePath(QStringLiteral("com.velmora.Typarium"));
}

// A consistent copy of the open library through SQLite's online backup, while it stays open.
bool copyLibraryDatabase(const QString &target, QString *error)
{
    // SQLite refuses a backup step while the source connection is in the middle of writing, so a
    // running transaction is committed before the copy starts.
    DBController &db = DBController::sharedController();
    if (db.transactionIsRunning())
        db.commitTransaction();
    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &copy,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(copy));
        // SQLite usually hands out a handle even when opening fails. It carries the message and
        // must still be closed, after the message has been read.
        sqlite3_close(copy);
        return false;
    }
    bool ok = false;
    {
        // The lock is held for the copy and ends with this block, before the target is closed.
        auto lock = db.lock();
        if (sqlite3_backup *backup = db.rawDB() ? sqlite3_backup_init(copy, "main", db.rawDB(), "main")
                                                : nullptr) {
            // -1 copies all pages in one step, and SQLITE_DONE is the sole result that means the
            // copy is complete. The finish call stands before "&& ok" so that it also runs after a
            // failed step, as it frees the backup object.
            ok = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
    }
    // A backup's errors are kept on the destination connection, hence the message from the copy.
    // Without an open library no backup ran and the copy has no message to give.
    if (!ok)
        *error = db.rawDB() ? QString::fromUtf8(sqlite3_errmsg(copy))
                            : localizedString("The library database is not open.");
    sqlite3_close(copy);
    // A half-written database is removed, so a file at the target means a whole copy.
    if (!ok)
        QFile::remove(target);
    return ok;
}

// The preferences as the file holds them, written first, readable by all (0644).
bool copyPreferences(const QString &target, QString *error)
{
    UserDefaults &prefs = UserDefaults::standardUserDefaults();
    prefs.synchronize();
    QSaveFile file(target);
    // If the file cannot be opened, for instance because none has been written yet, the values in
    // memory are turned into the same XML format instead.
    QByteArray data;
    QFile source(preferencesFile());
    if (source.open(QIODevice::ReadOnly))
        data = source.readAll();
    else
        data = UserDefaults::xmlDataFromPropertyList(prefs.dictionaryRepresentation());
    // QSaveFile writes beside the target and renames on commit, so a short write or a full disk
    // leaves no partial file under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    // Set after the commit, because the target has its final file only from then on.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// Statements over a database file of ours, one after another in one transaction.
bool runOnDatabase(const QString &path, const std::function<bool(sqlite3 *)> &work, QString *error)
{
    // Opened without SQLITE_OPEN_CREATE: a missing file is an error here and does not become an
    // empty database.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    // The work returns false to have its changes rolled back. The message is read before the
    // rollback, since the next statement on the connection would replace it.
    const bool ok = work(db);
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_exec(db, ok ? "COMMIT TRANSACTION;" : "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// Runs one statement with its values bound in order. Strings are bound as UTF-8 text, anything
// else as a 64-bit integer, so another type needs a branch of its own here. The statement is
// stepped once, which is enough for UPDATE and DELETE.
bool execBound(sqlite3 *db, const char *sql, const QVariantList &values)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    // SQLite counts parameters from 1 and the list counts from 0. SQLITE_TRANSIENT makes SQLite
    // copy the text at once, because the byte array is gone before the statement is stepped.
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].typeId() == QMetaType::QString) {
            const QByteArray text = values[i].toString().toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, i + 1, values[i].toLongLong());
        }
    }
    const int status = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return status == SQLITE_DONE || status == SQLITE_ROW;
}

// Removes the containers of the ids, with their faces, imports and set memberships.
bool deleteContainers(sqlite3 *db, const QList<qint64> &ids)
{
    // Each statement runs once for each id, so 3 ids make 12 deletions. The first failure ends the
    // run with part of them done; the callers work inside runOnDatabase, whose rollback undoes
    // that part. An empty list succeeds without running anything.
    for (const char *sql : {"DELETE FROM containers WHERE containerID = ?;",
                            "DELETE FROM fonts WHERE containerID = ?;",
                            "DELETE FROM lastImported WHERE containerID = ?;",
                            "DELETE FROM setContainers WHERE containerID = ?;"}) {
        for (const qint64 id : ids) {
            if (!execBound(db, sql, {id}))
                return false;
        }
    }
    return true;
}

// The format is a localization key with one "%@", which takes the limit as a readable size.
QString sizeLimitReason(const char *format, qint64 limit)
{
    return fillPlaceholders(localizedString(format), {sizeStringForBytes(quint64(limit))});
}

// Why the archive's list of members is no backup's; empty when it may be one. Nothing is
// unpacked before this holds: the list is read from the archive's directory, and what it
// declares (the names, the sizes, the total) bounds what the unpacking may make.
QString checkMemberList(const QList<ZipMember> &members, qint64 available, qint64 *declared)
{
    QSet<QString> files;
    bool database = false;
    bool preferences = false;
    qint64 total = 0;
    for (const ZipMember &member : members) {
        // Cleaning resolves inner dots before the test: "a/../../x" becomes "../x" and is refused,
        // while "a/../x" becomes "x" and passes. Absolute names and backslashes are looked for in
        // the name as it was written.
        const QString clean = QDir::cleanPath(member.name);
        if (member.name.startsWith(u'/') || member.name.contains(u'\\') || clean == QLatin1String("..")
            || clean.startsWith(QLatin1String("../")))
            return fillPlaceholders(localizedString("the entry \"%@\" lies outside its folder"), {member.name});
        // The cleaned names are compared, so "x.otf" and "./x.otf" count as the same file. Folders
        // go into the set too but are not tested themselves: a folder may be listed again, but a
        // file may not bear the name of a folder listed before it.
        if (!member.isFolder && files.contains(clean))
            return fillPlaceholders(localizedString("it holds \"%@\" twice"), {clean});
        files.insert(clean);
        total += member.size;
        if (member.isFolder)
            continue;
        // Only the top level counts: "old/FontDatabase.db" is an ordinary file here and does not
        // make the archive a backup.
        if (clean == QLatin1String(kDatabaseEntry)) {
            database = true;
            if (member.size > ConfigurationImport::kMaxDatabaseBytes)
                return sizeLimitReason("its library database is larger than %@",
                                       ConfigurationImport::kMaxDatabaseBytes);
        } else if (clean == QLatin1String(kPreferencesEntry)) {
            preferences = true;
            if (member.size > ConfigurationImport::kMaxPreferencesBytes)
                return sizeLimitReason("its preferences are larger than %@",
                                       ConfigurationImport::kMaxPreferencesBytes);
        }
    }
    // Both files are required, because restoreBackupNow reads the one and rebuilds the library
    // from the other.
    if (!database || !preferences)
        return localizedString("it is no backup of Typarium");
    // The sum of the declared sizes is compared with the free space. Handed back through
    // "declared", it then becomes the upper limit for the unpacking.
    if (total > available)
        return localizedString("it unpacks to more data than the destination can hold");
    *declared = total;
    return QString();
}

// The library to restore: our own tables (those of the open library, with their indexes),
// filled with the backup's rows by the columns both have. Nothing of the backup's schema is
// taken or run: no trigger, view or table of its own. Tables and columns the backup does not
// hold are left out, for the start-up to add as it does for a library of an earlier release.
// Empty when done; else why not.
QString buildRestoredLibrary(const QString &backupDatabase, const QString &target,
                             const std::atomic_bool &stop)
{
    // The table definitions are read under the library's lock, which is released before the long
    // check and copy, so other users of the open library do not wait for those.
    QList<OutsideDatabase::OurTable> ours;
    {
        DBController &library = DBController::sharedController();
        auto lock = library.lock();
        if (!library.rawDB())
            return localizedString("the library database is not open");
        SqlError error;
        ours = OutsideDatabase::tablesOf(library.rawDB(), {}, &error);
        if (error.isError())
            return fillPlaceholders(localizedString("your library cannot be read now (%@); it is "
                                                    "unchanged and stays in use"),
                                    {error.message});
    }
    OutsideDatabase::Limits limits;
    limits.maxFileBytes = ConfigurationImport::kMaxDatabaseBytes;
    limits.stop = &stop;
    QString why;
    const std::unique_ptr<OutsideDatabase> backup =
        OutsideDatabase::attach(target, backupDatabase, QStringLiteral("backup"), limits, &why);
    if (!backup)
        return fillPlaceholders(localizedString("its library database cannot be opened (%@)"), {why});
    // The caller's flag and the database's own record of an interruption both count as stopped.
    // This is asked before a result is judged, so that a check cut short by the user is not
    // reported as a damaged backup.
    const auto stopped = [&] { return stop || backup->wasStopped(); };
    const QString integrity = backup->check(false);
    if (stopped())
        return localizedString("it was stopped");
    if (integrity != QLatin1String("ok"))
        return localizedString("its library database is damaged");
    SqlRows rows;
    const bool versioned = backup->hasTable(QStringLiteral("versionInfo"))
                           && Sql::query(backup->raw(),
                                         QStringLiteral("SELECT featuresGeneration FROM "
                                                        "backup.versionInfo LIMIT 1;"),
                                         {}, &rows);
    // A missing row gives an empty string, which is no number, so an empty versionInfo is refused
    // like a missing one. A generation above the program's own is refused too, since this program
    // cannot know its layout.
    bool numeric = false;
    const int generation = rows.value(0).value(0).toInt(&numeric);
    if (!versioned || !numeric || generation < 0 || generation > DBSchema::kFeaturesGeneration
        || !backup->hasTable(QStringLiteral("containers")))
        return localizedString("its library database is of an unknown kind");
    // The start-up would only ask to delete a library this old.
    if (generation < LibrarySchema::kOldestGeneration)
        return localizedString("its library database is of a release too old to take over");
    // Every table and column the program reads, before anything of ours changes: a library
    // without them would be read with errors at every start.
    const QStringList missing = LibrarySchema::missingFrom(
        [&](const QString &table) { return backup->declaredColumns(table); }, generation);
    if (!missing.isEmpty())
        return LibrarySchema::describe(missing);

    // An empty string means success. After a failure the target may hold part of the rows; the
    // caller keeps it in its temporary folder and does not use it then.
    SqlError error;
    if (backup->copyTables(ours, &error, OutsideDatabase::Columns::Shared))
        return QString();
    if (stopped())
        return localizedString("it was stopped");
    return fillPlaceholders(localizedString("its library database cannot be read (%@)"), {error.message});
}

// The restored database's containers: id to path.
QHash<qint64, QString> containerPaths(const QString &path)
{
    // Any failure gives an empty hash and no error. For the caller that means no active font is
    // moved to a restored file; the restore itself goes on.
    QHash<qint64, QString> paths;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT containerID, path FROM containers WHERE path IS NOT NULL;",
                              -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            paths.insert(sqlite3_column_int64(statement, 0),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))));
    }
    // Both calls accept null, so they also cover a failed open or prepare.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return paths;
}

// The open library's contents become those of the file, through SQLite's online backup into
// the open connection: all of it or, on any failure, nothing. A long run of another writer
// is never cut short for it.
bool replaceLibraryContents(DBController &db, const QString &source, QString *reason)
{
    // Held until the function returns, so that no other user of the lock can start a change
    // between the test for transactions and the end of the copy.
    auto lock = db.lock();
    sqlite3 *library = db.rawDB();
    if (!library) {
        *reason = localizedString("the library database is not open");
        return false;
    }
    // The controller's own flag is asked as well as SQLite: autocommit is off as long as a
    // transaction is open on this connection, whoever began it.
    if (db.transactionIsRunning() || !sqlite3_get_autocommit(library)) {
        *reason = localizedString("the library is being changed");
        return false;
    }
    sqlite3 *from = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        *reason = QString::fromUtf8(sqlite3_errmsg(from));
        sqlite3_close(from);
        return false;
    }
    bool ok = false;
    // The direction is the reverse of copyLibraryDatabase: the open library is the destination
    // here, so the error message is read from it and not from the file. An unfinished backup is
    // rolled back by the finish call.
    if (sqlite3_backup *backup = sqlite3_backup_init(library, "main", from, "main")) {
        ok = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    if (!ok)
        *reason = QString::fromUtf8(sqlite3_errmsg(library));
    sqlite3_close(from);
    return ok;
}

// A font active now that the restored library holds again (the same entry: its id, file
// name and size agree) is active from its restored file instead, in the same scope; the
// old registration would otherwise bring the font back as a second entry at the next start.
void moveActivationsToRestoredFiles(const QHash<qint64, QString> &restoredPaths)
{
    FontManager &manager = FontManager::sharedManager();
    for (const FontContainerPtr &container : FontController::sharedController().allContainers()) {
        if (!container || !container->isActive() || container->isInSystemFolder())
            continue;
        // An id the restored library does not hold gives an empty path, and the container is
        // passed over. The size is compared as well as the name because the same id may stand for
        // another font in the backup. The files must already lie in the destination when this
        // runs, or isFile fails for them.
        const QString restored = restoredPaths.value(qint64(container->containerID()));
        const QFileInfo before(container->path()), after(restored);
        if (restored.isEmpty() || before.fileName() != after.fileName() || !after.isFile()
            || before.size() != after.size())
            continue;
        // A container can count as active without its file being registered with the font manager;
        // then there is no registration to move.
        if (manager.scopeForFile(container->path()) == FontManagerScope::None)
            continue;
        // The errors stay here: a font that cannot be switched over does not turn a finished
        // restore into a failed one.
        QList<FontManagerError> errors;
        manager.changeRegisteredPath(container->path(), restored, &errors);
    }
}

} // namespace

// Creates the controller on first use; after resetShared the next call makes a new one.
BackupController &BackupController::sharedController()
{
    if (!s_shared)
        s_shared = new BackupController;
    return *s_shared;
}

// Deleting the controller waits for its worker, so this can block for a while. References got from
// sharedController are invalid afterwards.
void BackupController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

BackupController::BackupController(QObject *parent) : QObject(parent)
{
    // Results are emitted from the worker thread. Receivers in another thread get them through a
    // queued connection, which needs the type registered.
    qRegisterMetaType<BackupController::Result>();
}

BackupController::~BackupController()
{
    // The flag comes before the wait, otherwise the wait would last for the whole backup or
    // restore. The worker sees it at its next check, not at once.
    m_stop = true;
    waitForWorker();
}

// A quick guess from the outside: a folder needs the database file in it, while a file is judged
// by its ending alone, in upper or lower case. Whether an archive really holds a backup is checked
// by restoreBackupNow.
BackupController::BackupKind BackupController::kindOfBackup(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QFileInfo(path + u'/' + QLatin1String(kDatabaseEntry)).isFile() ? ConfigurationBackup
                                                                              : NoBackup;
    if (info.isFile() && info.suffix().compare(QLatin1String("tpxbackup"), Qt::CaseInsensitive) == 0)
        return FullBackup;
    return NoBackup;
}

// The date becomes part of a file name, where a slash would start a new folder: "3/12/24" becomes
// "3_12_24".
QString BackupController::dateForName()
{
    QString date = descriptionWithShortDateNoTime();
    date.replace(u'/', u'_').replace(u':', u'_');
    return date;
}

// Puts the preferences left by a restore in place of the live ones. QFile::rename does not
// overwrite, so the old file goes first, and the reload follows so that the values in memory match
// the file. False also means that nothing was pending.
bool BackupController::applyPendingPreferences()
{
    const QString pending = Paths::pendingPreferencesFilePath();
    if (!QFile::exists(pending))
        return false;
    QFile::remove(preferencesFile());
    const bool ok = QFile::rename(pending, preferencesFile());
    UserDefaults::standardUserDefaults().reload();
    return ok;
}

BackupController::Result BackupController::createBackupNow(const Options &options,
                                                            const std::atomic_bool &stop)
{
    Result result;
    const QString folder = options.destinationFolder;
    const QString base = folder + QStringLiteral("/Typarium (%1)").arg(dateForName());
    // With both options set the full backup wins; with neither, nothing is written and the
    // untouched result is returned.
    if (!options.fullBackup) {
        if (!options.configBackup)
            return result;
        const QString target = FileManager::validPathForFile(base + QStringLiteral(".tpxconfig"));
        if (!QDir().mkpath(target)) {
            result.error = localizedString("The backup folder could not be created.");
            return result;
        }
        // Without its database the folder is no backup: nothing is left behind then.
        if (!copyLibraryDatabase(target + u'/' + QLatin1String(kDatabaseEntry), &result.error)
            || !copyPreferences(target + u'/' + QLatin1String(kPreferencesEntry), &result.error)) {
            QDir(target).removeRecursively();
            return result;
        }
        result.ok = true;
        result.path = target;
        return result;
    }

    emit startCreatingBackup();
    // Beside the product, so that the finished archive is renamed into place.
    QTemporaryDir work(folder + QStringLiteral("/.typarium-backup-XXXXXX"));
    if (!work.isValid()) {
        result.error = localizedString("The backup folder could not be created.");
        return result;
    }
    // The contents get a subfolder of their own, so that backup.zip can be written beside them
    // without being packed into itself. The temporary folder is removed on each way out of this
    // method.
    const QString staging = work.path() + QStringLiteral("/contents");
    QDir().mkpath(staging);
    const QString database = staging + u'/' + QLatin1String(kDatabaseEntry);
    if (!copyLibraryDatabase(database, &result.error)
        || !copyPreferences(staging + u'/' + QLatin1String(kPreferencesEntry), &result.error))
        return result;

    const FontContainerList containers = FontController::sharedController().allContainers();
    emit startBackingUpFiles(int(containers.size()));
    // The new paths and the ids to drop are collected during the copying and written to the copied
    // database afterwards, in one transaction. The open library is not touched.
    QList<QPair<qint64, QString>> relativePaths;
    QList<qint64> leftOut;
    int failed = 0;
    for (const FontContainerPtr &container : containers) {
        if (stop) {
            result.error = localizedString("The backup was stopped.");
            return result;
        }
        const QString path = container->path();
        // System fonts, streamed fonts, fonts on a server, missing files and those in the Adobe
        // folder are left out on purpose and do not count as failures. "failed" counts just the
        // wanted fonts whose copy went wrong.
        const bool wanted = !container->isInSystemFolder() && !container->isNimbrel()
                            && !container->isOnServer() && QFileInfo::exists(path)
                            && !path.startsWith(QLatin1String("/Library/Application Support/Adobe"));
        bool copied = false;
        if (wanted) {
            const QString target = FileManager::_createPathAndFoldersForContainer(container, staging);
            copied = !target.isEmpty() && FileManager::_copyContainer(container, target, false);
            // The path is cut after the staging folder and keeps its slash: ".../contents/A/a.otf"
            // gives "/A/a.otf", which is stored below as "CLIENT_PATH/A/a.otf".
            if (copied)
                relativePaths.append({container->containerID(), target.mid(staging.size())});
            else
                ++failed;
        }
        // A container whose files are not in the archive is not in its database either, so
        // a restore never points at files it does not have.
        if (!copied)
            leftOut.append(container->containerID());
        emit incrementBackupProgressbar();
    }

    emit startCompressingBackup();
    const bool rewritten = runOnDatabase(database, [&](sqlite3 *db) {
        for (const auto &[id, relative] : std::as_const(relativePaths)) {
            if (!execBound(db, "UPDATE containers SET path = ? WHERE ROWID = ?;",
                           {QString::fromLatin1(kClientPath) + relative, id}))
                return false;
        }
        return deleteContainers(db, leftOut);
    }, &result.error);
    if (!rewritten) {
        result.error = localizedString("Error opening Backup-Database") + QStringLiteral(": ") + result.error;
        return result;
    }
    const QString archive = work.path() + QStringLiteral("/backup.zip");
    if (!FileManager::writeZipArchive(staging, archive, stop, &result.error))
        return result;
    // The final name is used for the finished archive alone, so a stopped or failed run leaves no
    // .tpxbackup file behind.
    const QString target = FileManager::validPathForFile(base + QStringLiteral(".tpxbackup"));
    if (!QFile::rename(archive, target)) {
        result.error = localizedString("The backup could not be moved into place.");
        return result;
    }
    result.ok = true;
    result.path = target;
    // The backup still counts as made, and the error text is a notice then. Callers must go by
    // "ok" and not by whether "error" is empty.
    if (failed > 0)
        result.error = fillPlaceholders(localizedString("%@ fonts could not be copied and are not in the backup."),
                                        {QString::number(failed)});
    return result;
}

BackupController::Result BackupController::restoreBackupNow(const QString &backupFile,
                                                             const QString &destinationFolder,
                                                             const std::atomic_bool &stop)
{
    Result result;
    emit startRestoringBackup();
    QString destination = QDir::cleanPath(destinationFolder);
    const QFileInfo chosen(destination);
    // An empty folder is used as it is; one with contents gets a subfolder, so "/home/u/Fonts"
    // leads to "/home/u/Fonts/Typarium Fonts". The fonts are later moved in by renaming a whole
    // folder, which cannot merge with files already there.
    if (chosen.exists()) {
        if (!chosen.isDir()) {
            result.error = localizedString("The destination is not a folder.");
            return result;
        }
        if (!FileManager::folderIsEmpty(destination))
            destination = FileManager::nonexistingPathForFolder(destination + QStringLiteral("/Typarium Fonts"));
    }
    const QString parent = QFileInfo(destination).path();
    if (!QDir().mkpath(parent)) {
        result.error = localizedString("The destination folder could not be created.");
        return result;
    }

    // Everything is unpacked and checked beside the destination before anything changes.
    QTemporaryDir work(parent + QStringLiteral("/.typarium-restore-XXXXXX"));
    if (!work.isValid()) {
        result.error = localizedString("The destination folder could not be created.");
        return result;
    }
    const QString staging = work.path() + QStringLiteral("/contents");
    // A stop takes precedence over the given reason, so an interrupted step is not blamed on the
    // backup. That is why the call after unpacking can pass an empty reason.
    const auto refused = [&](const QString &reason) {
        result.error = stop ? localizedString("The restore was stopped.")
                            : fillPlaceholders(localizedString("The backup \"%@\" was not restored: %@"),
                                               {QFileInfo(backupFile).fileName(), reason});
        return result;
    };
    // The list of members first: an archive that cannot be a backup, or would not fit, is
    // refused before anything is unpacked.
    QList<ZipMember> members;
    if (!listZipMembers(backupFile, kMaxBackupMembers, &members, &result.error))
        return result;
    // QStorageInfo gives -1 when the size is unknown; the largest number then stands in, so that
    // the restore is not refused for lack of an answer.
    const qint64 available = QStorageInfo(parent).bytesAvailable();
    qint64 declared = 0;
    const QString listReason = checkMemberList(
        members, available > 0 ? available : std::numeric_limits<qint64>::max(), &declared);
    if (!listReason.isEmpty())
        return refused(listReason);
    UnpackLimits limits;
    // No more than the list declares: an archive whose entries say otherwise is refused.
    limits.maxUnpackedBytes = declared;
    // The entries are held to the count that was listed, as the bytes are held to the declared
    // total, so the unpacking cannot yield more than what was checked.
    limits.maxEntries = int(members.size());
    limits.allowLinksInside = false;
    limits.tooLargeReason = localizedString("it unpacks to more data than it declares");
    limits.stop = &stop;
    UnpackBudget budget;
    if (!unpackZipArchive(backupFile, staging, budget, limits, &result.error)) {
        if (stop)
            result.error = localizedString("The restore was stopped.");
        return result;
    }
    if (stop)
        return refused(QString());
    const QString database = staging + u'/' + QLatin1String(kDatabaseEntry);
    const QString preferences = staging + u'/' + QLatin1String(kPreferencesEntry);
    QVariantMap prefs;
    {
        QByteArray data;
        QString why;
        if (!OutsideFile::read(preferences, ConfigurationImport::kMaxPreferencesBytes, &data, &why))
            return refused(fillPlaceholders(localizedString("its preferences cannot be read (%@)"), {why}));
        const QVariant value = UserDefaults::propertyListFromData(data);
        // The top level must be a dictionary, as keys are set in it below. This is settled before
        // the database work, and before anything outside the temporary folder changes.
        if (value.typeId() != QMetaType::QVariantMap)
            return refused(localizedString("its preferences cannot be read"));
        prefs = value.toMap();
    }
    // The backup's database is read as data into a library of our own making, beside the
    // staging folder; the backup's file itself goes no further.
    const QString incoming = work.path() + QStringLiteral("/incoming.db");
    const QString libraryReason = buildRestoredLibrary(database, incoming, stop);
    // The staging folder itself becomes the destination folder, so the database must leave it, as
    // the preferences do further down. What stays are the fonts.
    QFile::remove(database);
    if (!libraryReason.isEmpty())
        return refused(libraryReason);

    // The restored library points at the destination; what it does not hold goes. A path
    // that would lead out of the destination ("CLIENT_PATH/../..") is no backup's.
    QString outside;
    // The slash at the end keeps a neighbour out: "/home/u/Fonts2/a.otf" begins with
    // "/home/u/Fonts" but not with "/home/u/Fonts/".
    const QString inside = destination.endsWith(u'/') ? destination : destination + u'/';
    const bool rewritten = runOnDatabase(incoming, [&](sqlite3 *db) {
        SqlRows gone;
        SqlRows kept;
        SqlRows columns;
        // Each row describes one column, with its name in field 1. The query below would fail if
        // it named a column the table does not have.
        Sql::query(db, QStringLiteral("PRAGMA table_info(containers);"), {}, &columns);
        // Libraries before the streaming service have no such column.
        const bool streaming = std::any_of(columns.cbegin(), columns.cend(), [](const QStringList &c) {
            return c.value(1).compare(QLatin1String("isNimbrel"), Qt::CaseInsensitive) == 0;
        });
        // "CLIENT_PATH/" has 12 characters, so the first query takes the containers whose files
        // are not in the archive. NULL needs a test of its own, because comparing with it is never
        // true. The second query cuts from character 12, the slash: "CLIENT_PATH/A/a.otf" gives
        // "/A/a.otf".
        if (!Sql::query(db,
                        QStringLiteral("SELECT containerID FROM containers WHERE %1"
                                       "SUBSTR(path, 1, 12) <> 'CLIENT_PATH/' OR path IS NULL;")
                            .arg(streaming ? QStringLiteral("isNimbrel = 1 OR ") : QString()),
                        {}, &gone)
            || !Sql::query(db,
                           QStringLiteral("SELECT containerID, SUBSTR(path, 12) FROM containers "
                                          "WHERE SUBSTR(path, 1, 12) = 'CLIENT_PATH/';"),
                           {}, &kept))
            return false;
        QList<qint64> ids;
        for (const QStringList &row : std::as_const(gone))
            if (!row.value(0).isNull())
                ids.append(row.value(0).toLongLong());
        // A streamed container can be in both lists. It is deleted here, and its update below then
        // matches no row, which is no error.
        if (!deleteContainers(db, ids))
            return false;
        for (const QStringList &row : std::as_const(kept)) {
            // With the destination "/home/u/Fonts", "/A/a.otf" becomes "/home/u/Fonts/A/a.otf",
            // while "/../../x" becomes "/home/x" and ends the run. A bare "CLIENT_PATH/" is
            // refused too, as it cleans to the folder itself without the slash.
            const QString path = QDir::cleanPath(destination + row.value(1));
            if (!path.startsWith(inside)) {
                outside = row.value(1);
                return false;
            }
            if (!execBound(db, "UPDATE containers SET path = ? WHERE containerID = ?;",
                           {path, row.value(0).toLongLong()}))
                return false;
        }
        return true;
    }, &result.error);
    // Asked before "rewritten": no SQL statement failed in this case, so the message from
    // runOnDatabase would not tell the reason.
    if (!outside.isEmpty())
        return refused(fillPlaceholders(localizedString("its library names the file \"%@\" outside the backup"),
                                        {outside.mid(1)}));
    if (!rewritten)
        return result;

    // These values describe an installation and not the user's choices, so they are set whatever
    // the backup says. The font folder must match the paths just written into the library.
    prefs.insert(QStringLiteral("fontFolderLocation"), destination);
    for (const char *key : {"LauncherIsRegistered", "normalFontFileMetadataImporterInstalled",
                            "startedFromInternalLauncher", "oldDatabaseFormatUpgraded"})
        prefs.insert(QString::fromLatin1(key), false);
    prefs.insert(QStringLiteral("standardApplicationSetsInstalled"), true);
    Paths::ensureDirectory(Paths::preferencesDirectory());
    // Written to the pending file and not to the live one, so the running session keeps its own
    // preferences. It happens before the fonts and the library change, as a failure here can still
    // end the restore with nothing to undo.
    QSaveFile pending(Paths::pendingPreferencesFilePath());
    const QByteArray prefsData = UserDefaults::xmlDataFromPropertyList(prefs);
    if (!pending.open(QIODevice::WriteOnly) || pending.write(prefsData) != prefsData.size()
        || !pending.commit()) {
        result.error = pending.errorString();
        return result;
    }
    QFile::remove(preferences);

    // The fonts into place, then the restored library replaces the open one's contents in
    // one step. It succeeds whole or fails whole, and the library stays open until then, so
    // a failure leaves the library as it was and in use.
    const QHash<qint64, QString> restoredPaths = containerPaths(incoming);
    // Noted before the folder is removed, because the failure paths below must create it again.
    // The removal is needed since QFile::rename refuses a target that exists.
    const bool emptyFolderChosen = QFileInfo(destination).isDir();
    if (emptyFolderChosen)
        QDir().rmdir(destination); // empty: checked above
    if (!QFile::rename(staging, destination)) {
        if (emptyFolderChosen)
            QDir().mkpath(destination);
        // Otherwise the next applyPendingPreferences would bring in the preferences of a restore
        // that did not happen.
        QFile::remove(Paths::pendingPreferencesFilePath());
        result.error = localizedString("The fonts could not be moved into the destination folder.");
        return result;
    }
    DBController &library = DBController::sharedController();
    QString why;
    // The library comes after the fonts because moving a folder back is simple, while its replaced
    // contents could not be brought back from here. A new step that can fail belongs before this
    // one.
    if (!replaceLibraryContents(library, incoming, &why)) {
        // The restored fonts go back to the work folder, which removes them.
        QFile::rename(destination, staging);
        if (emptyFolderChosen)
            QDir().mkpath(destination);
        QFile::remove(Paths::pendingPreferencesFilePath());
        result.error = fillPlaceholders(
            localizedString("The backup \"%@\" was not restored: %@. Your library is unchanged "
                            "and stays in use."),
            {QFileInfo(backupFile).fileName(), why});
        return result;
    }
    // Comes after the replacement, so that a failed restore leaves the active fonts registered
    // from their old files.
    moveActivationsToRestoredFiles(restoredPaths);
    // Nothing of the running session may write into the restored library before the restart.
    library._closeDatabase();
    result.ok = true;
    result.path = destination;
    return result;
}

// Starts the work on the worker thread and returns whether it started. A second call blocks until
// the earlier work has ended, so two runs never overlap. It must not be called from the worker
// itself, which would then wait for its own end.
bool BackupController::runWorker(std::function<void()> work)
{
    waitForWorker();
    // Cleared after the wait: done earlier, it would take back a stop meant for the run still
    // going on. m_running is set before the start, so that a worker which ends at once is not
    // marked as running afterwards.
    m_stop = false;
    m_running = true;
    if (Threads::start(m_worker, [this, work = std::move(work)] {
            work();
            m_running = false;
        }))
        return true;
    m_running = false;
    return false;
}

BackupController::Result BackupController::notStarted()
{
    Result result;
    result.error = Prompt::cannotStartWorkMessage();
    return result;
}

// Does nothing if no worker was started or it was already joined, so it can be called repeatedly.
// It does not ask the worker to stop.
void BackupController::waitForWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void BackupController::createBackup(const Options &options)
{
    // Options are copied into the work, since the caller's object may be gone by then.
    // backupFinished comes once in either case: from the worker thread, or, if no thread could be
    // started, from the caller's thread before this method returns.
    if (!runWorker([this, options] {
            const Result result = createBackupNow(options, m_stop);
            emit backupFinished(result);
        }))
        emit backupFinished(notStarted());
}

void BackupController::restoreBackup(const QString &backupFile, const QString &destinationFolder)
{
    // Reports like createBackup. After a success the library database is closed, so a receiver of
    // backupRestored must not count on using it in this session.
    if (!runWorker([this, backupFile, destinationFolder] {
            const Result result = restoreBackupNow(backupFile, destinationFolder, m_stop);
            emit backupRestored(result);
        }))
        emit backupRestored(notStarted());
}
