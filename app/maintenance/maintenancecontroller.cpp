/*
 * Carries out the maintenance commands: compacting and checking the library database, moving stray
 * entries of the managed font folder to the Trash, clearing and rebuilding fontconfig caches,
 * clearing the system font folders, and starting the path check and the metadata rewrite. Several
 * commands are split into a scan or question, the work and a report, so that a worker can do the
 * middle part without showing prompts. Steps on system files go through AuthController's helper
 * commands, and the outcome of such a run decides whether the steps that depend on it follow. The
 * class keeps no data of its own; results travel in the returned structs, lists and strings.
 */
#include "maintenance/maintenancecontroller.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "maintenance/privilegedcommands.h"
#include "platform/paths.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// The confirmation lists this many entries and counts the rest.
constexpr int kListedEntries = 40;

// Decomposes accented letters, so that names that look the same but are stored differently compare
// equal: é as one code point and e followed by a combining accent give the same string. Both sides
// of a comparison must go through it.
QString nfd(const QString &text) { return text.normalized(QString::NormalizationForm_D); }

// Joins the items one per line for a dialog. For 43 items it gives 40 lines and a last one
// counting the remaining 3; for exactly 40 the last line is left out.
QString listed(const QStringList &items)
{
    QStringList shown = items.mid(0, kListedEntries);
    QString text = shown.join(QLatin1Char('\n'));
    if (items.size() > kListedEntries)
        text += QLatin1Char('\n')
                + localizedString("… and %1 more").arg(items.size() - kListedEntries);
    return text;
}

void showFailure(const QString &title, const QString &message)
{
    Prompt::current().alert(title, message, {localizedString("OK")}, Prompt::Style::Critical);
}

void showInformation(const QString &message)
{
    Prompt::current().alert(localizedString("Information"), message, {localizedString("OK")},
                            Prompt::Style::Informational);
}

// Lets the public methods take null for the shared database. A database that is passed in stays
// the caller's and must outlive the call.
DBController &databaseOr(DBController *database)
{
    return database ? *database : DBController::sharedController();
}

// The helper's cache list: an XML property list of dictionaries with "path" and "size".
QList<CleanController::CacheFile> parseCacheList(const QByteArray &xml)
{
    QList<CleanController::CacheFile> files;
    QXmlStreamReader reader(xml);
    // The entry being filled: a dict's start tag resets it, the elements inside set its fields,
    // and the end tag appends it to the list.
    CleanController::CacheFile current;
    QString key;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const auto name = reader.name();
            if (name == QLatin1String("dict")) {
                // Going back to the defaults keeps an entry without a size at -1 (unknown),
                // instead of letting it take over the size of the entry before.
                current = {};
                current.system = true;
            } else if (name == QLatin1String("key")) {
                // In a property list the value follows its key as a sibling element, so the key
                // has to be remembered until the next element is read. Values under other keys are
                // passed over.
                key = reader.readElementText();
                --depth;
            } else if (name == QLatin1String("string") && key == QLatin1String("path")) {
                current.path = reader.readElementText();
                --depth;
            } else if (name == QLatin1String("data") && key == QLatin1String("pathBytes")) {
                // The name's bytes, where XML could not carry the name itself.
                const QByteArray bytes = QByteArray::fromBase64(reader.readElementText().toLatin1());
                // Bytes that decode to nothing leave a path that was read earlier in place.
                if (!bytes.isEmpty())
                    current.path = QFile::decodeName(bytes);
                --depth;
            } else if (name == QLatin1String("integer") && key == QLatin1String("size")) {
                current.size = reader.readElementText().toLongLong();
                --depth;
            }
        } else if (reader.isEndElement()) {
            --depth;
            if (reader.name() == QLatin1String("dict") && !current.path.isEmpty())
                files.append(current);
        }
    }
    // Entries completed before the damage are still returned; the caller gets a shorter list and
    // only the log tells why.
    if (reader.hasError())
        qWarning() << "The font cache list is damaged:" << reader.errorString();
    return files;
}

} // namespace

// C++ initializes a local static once, on first use, even when several threads arrive together.
CleanController &CleanController::sharedController()
{
    static CleanController controller;
    return controller;
}

// --- Library database ---

CleanController::DatabaseReport CleanController::optimizeDatabase(DBController *database)
{
    // Only a failure leads to a prompt here; a caller that wants to tell of success has to use the
    // returned report.
    const DatabaseReport report = runDatabaseOptimization(databaseOr(database));
    reportDatabaseOptimization(report, false);
    return report;
}

// Shows no prompt and collects the messages of all steps in the report, in the order they ran. The
// integrity check runs even when VACUUM was skipped or failed, so a report can say intact without
// vacuumed.
CleanController::DatabaseReport CleanController::runDatabaseOptimization(DBController &db)
{
    DatabaseReport report;
    report.bytesBefore = QFileInfo(db.databasePath()).size();
    SqlError error;
    // SQLite refuses VACUUM inside an open transaction, so this case gets a message the user can
    // act on instead of an SQL error.
    if (db.transactionIsRunning()) {
        report.problems << localizedString("The library is being changed; try again later.");
    } else {
        report.vacuumed = db.executeSqlQuery(QStringLiteral("VACUUM"), &error);
        if (!report.vacuumed)
            report.problems << error.toString();
    }
    SqlRows rows;
    SqlError checkError;
    if (!db.queryRows(QStringLiteral("PRAGMA integrity_check"), &rows, &checkError)) {
        report.problems << checkError.toString();
    } else {
        // SQLite answers the check of a sound database with a single row holding "ok". Otherwise
        // the rows describe the problems, and their texts go into the report unchanged.
        report.intact = rows.size() == 1 && !rows.first().isEmpty()
                        && rows.first().first() == QLatin1String("ok");
        if (!report.intact) {
            for (const QStringList &row : rows)
                report.problems << row.value(0);
        }
    }
    report.bytesAfter = QFileInfo(db.databasePath()).size();
    return report;
}

void CleanController::reportDatabaseOptimization(const DatabaseReport &report, bool tellSuccess)
{
    if (!report.vacuumed || !report.intact) {
        // Damage decides the title even when VACUUM worked. With intact true and vacuumed false,
        // the title says only that optimizing failed.
        const QString title = report.intact ? localizedString("Optimizing Database Failed")
                                            : localizedString("The Library Database Is Damaged");
        showFailure(title, listed(report.problems));
        return;
    }
    // The sizes of an unfilled report are -1, which would become an enormous number as quint64;
    // hence the lower bound of 0.
    if (tellSuccess)
        showInformation(localizedString("The library database was optimized and checked; it is intact.\n\n"
                                        "It takes %1 now (%2 before).")
                            .arg(sizeStringForBytes(quint64(qMax<qint64>(report.bytesAfter, 0))),
                                 sizeStringForBytes(quint64(qMax<qint64>(report.bytesBefore, 0)))));
}

// --- Managed font folder ---

CleanController::ManagedFolderScan CleanController::scanManagedFolder(
    const QString &baseFolder, const QStringList &libraryPaths, bool loadFailed)
{
    // Only collects paths and moves nothing. The refusals come first because an incomplete or
    // empty list of library paths would make the library's own fonts look like strays.
    ManagedFolderScan scan;
    if (loadFailed) {
        scan.refusal = localizedString("The library could not be loaded completely, so Typarium "
                                       "cannot tell which fonts belong to it. Nothing was moved.");
        return scan;
    }
    if (libraryPaths.isEmpty()) {
        scan.refusal = localizedString("The library is empty, so every font in the organized "
                                       "fonts folder would be moved. Nothing was moved.");
        return scan;
    }
    // The trailing slash keeps /fonts2/A/x from passing as a path below /fonts. An empty folder
    // name would turn into "/", which is a directory, so the test below has to look at baseFolder
    // itself as well.
    const QString base = QDir::cleanPath(baseFolder) + QLatin1Char('/');
    if (baseFolder.isEmpty() || !QFileInfo(base).isDir()) {
        scan.refusal = localizedString("The organized fonts folder does not exist.");
        return scan;
    }
    // The initial's folder and the folder inside it of every library file; a file lying
    // directly in an initial's folder keeps its own name, and deeper layouts keep their
    // family folder whole.
    QSet<QString> known;
    for (const QString &path : libraryPaths) {
        const QString clean = QDir::cleanPath(path);
        if (!clean.startsWith(base))
            continue;
        // With the base /fonts, /fonts/A/Arial/Bold/a.ttf is remembered as A/Arial and
        // /fonts/A/b.ttf as A/b.ttf. A file directly in the base has only one part and is left
        // out, as the search below does not look there.
        const QStringList parts = clean.mid(base.size()).split(QLatin1Char('/'));
        if (parts.size() >= 2)
            known.insert(nfd(parts[0] + QLatin1Char('/') + parts[1]));
    }
    // Only these 27 folders, A to Z and OTHER, are searched. Whatever else lies in the base folder
    // is never offered for the Trash.
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QLatin1Char(c));
    letters << QStringLiteral("OTHER");
    for (const QString &letter : letters) {
        const QDir folder(base + letter);
        // Hidden entries are listed as well, and on Unix the System filter takes in broken
        // symbolic links. An initial's folder that does not exist gives an empty list.
        const QStringList names = folder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            // The same pair of initial and name as above. One library font at any depth keeps its
            // whole folder, together with files in it that the library does not know.
            if (!known.contains(nfd(letter + QLatin1Char('/') + name)))
                scan.entries << folder.filePath(name);
        }
    }
    return scan;
}

// Copies the paths out of the engine's containers, so that a worker can scan later without
// touching the containers themselves.
QStringList CleanController::loadedContainerPaths()
{
    QStringList paths;
    for (const FontContainerPtr &container : FontController::sharedController().allContainers())
        paths << container->path();
    return paths;
}

CleanController::ManagedFolderScan CleanController::scanManageFolder(const QStringList &loadedPaths,
                                                                     DBController *database)
{
    DBController &db = databaseOr(database);
    const QString base =
        Paths::expandTilde(UserDefaults::standardUserDefaults().stringForKey("fontFolderLocation"));
    bool loadFailed = db.lastLoadFailed();
    // The database's own list too: a font the engine lost track of is still kept.
    QStringList paths = loadedPaths;
    SqlRows rows;
    // A list that could not be read counts as a load failure and makes the scan refuse. Going on
    // with the loaded paths alone could offer fonts for the Trash that the database still knows.
    // Paths found in both lists do no harm, since the scan keeps them in a set.
    if (!db.queryRows(QStringLiteral("SELECT path FROM containers WHERE path IS NOT NULL"),
                      &rows))
        loadFailed = true;
    for (const QStringList &row : rows)
        paths << row.value(0);
    return scanManagedFolder(base, paths, loadFailed);
}

// Reads the engine's containers before it scans, so unlike the other overload it is not meant for
// a worker.
CleanController::ManagedFolderScan CleanController::scanManageFolder(DBController *database)
{
    return scanManageFolder(loadedContainerPaths(), database);
}

bool CleanController::confirmManagedFolderCleaning(const ManagedFolderScan &scan)
{
    const QString title = localizedString("Clean Organized Fonts Folder");
    // The refusal must be tested before the entries: a refused scan has no entries either, and
    // would otherwise be reported as a folder with nothing to clean.
    if (!scan.refusal.isEmpty()) {
        showFailure(title, scan.refusal);
        return false;
    }
    if (scan.entries.isEmpty()) {
        showInformation(localizedString("The organized fonts folder holds nothing that is not "
                                        "in the library."));
        return false;
    }
    const QString message =
        localizedString("Typarium will now clean up the organized fonts folder, which means that "
                        "fonts that are not in the database but in this folder will be moved to "
                        "the trash.")
        + QStringLiteral("\n\n") + listed(scan.entries);
    // The answer is the position of the chosen button in the list, so 0 stands for Proceed; with
    // any other answer the entries stay.
    return Prompt::current().alert(title, message, {localizedString("Proceed"), localizedString("Cancel")},
                                   Prompt::Style::Critical)
           == 0;
}

// Goes on after a failure, so one entry that cannot be moved does not hold back the others. An
// empty result means that all of them went.
QStringList CleanController::trashManagedFolderEntries(const QStringList &entries)
{
    QStringList failures;
    for (const QString &entry : entries) {
        QFile file(entry);
        if (!file.moveToTrash())
            failures << entry;
    }
    return failures;
}

bool CleanController::reportManagedFolderCleaning(const QStringList &failures)
{
    if (failures.isEmpty())
        return true;
    showFailure(localizedString("Clean Organized Fonts Folder"),
                localizedString("These items could not be moved to the Trash:") + QStringLiteral("\n\n")
                    + listed(failures));
    return false;
}

bool CleanController::cleanManageFolder(DBController *database)
{
    const ManagedFolderScan scan = scanManageFolder(database);
    // A false answer stands for a refusal, for nothing to do, or for a user who declined. Only
    // nothing to do counts as success, which is why both refusal and entries are looked at again.
    if (!confirmManagedFolderCleaning(scan))
        return scan.refusal.isEmpty() && scan.entries.isEmpty();
    return reportManagedFolderCleaning(trashManagedFolderEntries(scan.entries));
}

// --- Font caches ---

QString CleanController::userFontCacheFolder()
{
    return Paths::cacheHome() + QStringLiteral("/fontconfig");
}

// Takes the files lying directly in the folder and leaves subfolders alone. A folder that is
// missing or empty counts as success. Pass null for failures when only the result matters;
// otherwise the paths that stayed are appended to the list.
bool CleanController::removeUserFontCaches(QStringList *failures)
{
    bool ok = true;
    const QDir folder(userFontCacheFolder());
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(info.filePath())) {
            ok = false;
            if (failures)
                *failures << info.filePath();
        }
    }
    return ok;
}

QList<CleanController::CacheFile> CleanController::confirmApplicationFontCacheRemoval()
{
    const QString title = localizedString("Remove Application Font Caches");
    QList<CacheFile> files;
    quint64 total = 0;
    QStringList rows;
    const QDir folder(userFontCacheFolder());
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // The last value marks the file as the user's own, not one of the system's.
        files.append({info.filePath(), info.size(), false});
        total += quint64(info.size());
        rows << info.fileName() + QStringLiteral("  ") + sizeStringForBytes(quint64(info.size()));
    }
    if (files.isEmpty()) {
        showInformation(localizedString("Your programs keep no font caches at the moment: there is nothing to remove."));
        return {};
    }
    const QString message =
        localizedString("The font caches that your programs share (%1 in all, in \"%2\") will be removed and "
                        "built again. Programs that are running keep the fonts they know until they start again.")
            .arg(sizeStringForBytes(total), folder.path())
        + QStringLiteral("\n\n") + listed(rows);
    if (Prompt::current().alert(title, message, {localizedString("Remove"), localizedString("Cancel")},
                                Prompt::Style::Warning)
        != 0)
        return {};
    return files;
}

// Rebuilds even when some files stayed, because those that went have to be made again. Both
// problems can occur together and are then parted by a blank line. The text is meant for
// reportApplicationFontCaches, which takes an empty one as success.
QString CleanController::cleanApplicationFontCaches()
{
    QStringList failures;
    QString problem;
    if (!removeUserFontCaches(&failures))
        problem = localizedString("These caches could not be removed:") + QLatin1Char('\n') + listed(failures);
    if (!runFontCacheRebuild())
        problem += (problem.isEmpty() ? QString() : QStringLiteral("\n\n"))
                   + localizedString("The font caches could not be built again.");
    return problem;
}

void CleanController::reportApplicationFontCaches(const QString &failure)
{
    if (!failure.isEmpty()) {
        showFailure(localizedString("Remove Application Font Caches"), failure);
        return;
    }
    showInformation(localizedString("The font caches of your programs were removed and built again."));
}

// Gives the user's caches in name order, followed by the system's from the helper's output.
// Without a successful helper run the user's files are still returned, so a caller must look at
// the flag to know that the list is only partial.
QList<CleanController::CacheFile> CleanController::fontCacheFiles(bool *cancelled)
{
    QList<CacheFile> files;
    const QDir folder(userFontCacheFolder());
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                      QDir::Name))
        files.append({info.filePath(), info.size(), false});
    const HelperRun run =
        AuthController::runAuthenticatedWithCommand(privhelper::ListSystemFontCaches);
    // Set for every run that did not succeed, including the failures shown below, and not just
    // when the user backed out.
    if (cancelled)
        *cancelled = !run.succeeded();
    // Of the unsuccessful outcomes, only Failed and NotStarted bring up a message; the others are
    // left to the flag.
    if (run.succeeded())
        files += parseCacheList(run.output);
    else if (run.outcome == HelperRun::Outcome::Failed
             || run.outcome == HelperRun::Outcome::NotStarted)
        showFailure(localizedString("Cleaning Font Caches"), AuthController::messageForRun(run));
    return files;
}

bool CleanController::runFontCacheRebuild()
{
    QProcess tool;
    tool.setProgram(QStandardPaths::findExecutable(QStringLiteral("fc-cache")));
    // With the null device as its input, the tool reads an end of file at once instead of waiting
    // for someone to type.
    tool.setStandardInputFile(QProcess::nullDevice());
    // findExecutable gives an empty string when the tool is not in the search path.
    if (tool.program().isEmpty())
        return false;
    tool.start();
    // -1 means no time limit, so the calling thread is blocked until the tool ends. The wait also
    // fails when the tool could not be started. The exit code means something only after a normal
    // exit, so the exit status is tested before it.
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

// Uses the helper twice: once to list the system's caches for the question, and again in
// cleanFontCaches to remove them. Returns true only when the caches were both removed and rebuilt.
bool CleanController::removeFontCaches()
{
    const QString title = localizedString("Cleaning Font Caches");
    bool cancelled = false;
    const QList<CacheFile> files = fontCacheFiles(&cancelled);
    // fontCacheFiles has already shown a message where the helper failed, so a beep is enough
    // here.
    if (cancelled) {
        Prompt::current().beep();
        return false;
    }
    quint64 total = 0;
    QStringList rows;
    for (const CacheFile &file : files) {
        // An unknown size adds nothing to the total, and its row shows the path alone.
        total += quint64(qMax<qint64>(file.size, 0));
        rows << file.path + QStringLiteral("  ")
                    + (file.size >= 0 ? sizeStringForBytes(quint64(file.size)) : QString());
    }
    const QString message = localizedString("These font caches will be removed and rebuilt "
                                            "(%1 in all):")
                                .arg(sizeStringForBytes(total))
                            + QStringLiteral("\n\n") + listed(rows);
    if (Prompt::current().alert(title, message, {cleanButtonTitle(), localizedString("Cancel")},
                                Prompt::Style::Warning)
        != 0)
        return false;
    return cleanFontCaches();
}

QString CleanController::cleanButtonTitle()
{
    return AuthController::runsInAdminFreeMode() ? localizedString("Clean")
                                                 : localizedString("Clean...");
}

bool CleanController::cleanFontCaches()
{
    const QString title = localizedString("Cleaning Font Caches");
    // The system's caches come first because this step can be refused. If it does not succeed, the
    // user's caches are left as they are and nothing is rebuilt.
    const HelperRun run =
        AuthController::runAuthenticatedWithCommand(privhelper::RemoveSystemFontCaches);
    if (!run.succeeded()) {
        if (run.outcome == HelperRun::Outcome::Failed
            || run.outcome == HelperRun::Outcome::NotStarted)
            showFailure(title, AuthController::messageForRun(run));
        return false;
    }
    // Both steps run before either result is looked at: a file that stayed does not prevent the
    // rebuild, and one message can tell of both problems.
    QStringList failures;
    const bool removed = removeUserFontCaches(&failures);
    const bool rebuilt = runFontCacheRebuild();
    if (!removed || !rebuilt) {
        QString problem = removed ? QString()
                                  : localizedString("These caches could not be removed:")
                                        + QLatin1Char('\n') + listed(failures);
        if (!rebuilt)
            problem += (problem.isEmpty() ? QString() : QStringLiteral("\n\n"))
                       + localizedString("The font caches could not be rebuilt.");
        showFailure(title, problem);
        return false;
    }
    showInformation(localizedString("The font caches were removed and rebuilt."));
    return true;
}

// --- System font folders ---

bool CleanController::retoreFontsAfterCleanInstall(bool withCaches)
{
    const HelperRun run = AuthController::runAuthenticatedWithCommand(
        withCaches ? privhelper::CleanFoldersAndCaches
                   : privhelper::CleanSystemFontFolders);
    // The helper prints the path of the backup, or nothing when it moved no fonts. Trimming
    // removes the line end, which would otherwise become part of the path and make an empty answer
    // look filled.
    const QString backup = QString::fromLocal8Bit(run.output).trimmed();
    // Some files stayed: those that went are gone all the same, so the library lets go of
    // them before the failure is told.
    const bool partly = run.outcome == HelperRun::Outcome::Failed
                        && run.exitStatus == privhelper::RemoveFailed;
    if (run.succeeded() || partly) {
        FontController &engine = FontController::sharedController();
        // What is gone is judged by the files on disk, so a partial run is handled like a complete
        // one. The containers are collected first and removed afterwards, so the list being walked
        // does not change during the loop.
        FontContainerList gone;
        for (const FontContainerPtr &container : engine.systemFonts()) {
            if (!QFileInfo::exists(container->path()))
                gone << container;
        }
        // The containers have to leave the source list, the engine's own collections and the
        // database. Leaving them in one of these would keep entries there whose files no longer
        // exist.
        if (!gone.isEmpty()) {
            if (const auto root = engine.sourceListRoot()) {
                for (const FontContainerPtr &container : gone)
                    root->removeContainer(container);
            }
            engine._removeContainersAndFontsFromGlobalVarialbes(gone);
            DBController::sharedController().removeContainersFromDatabaseAndMetadata(gone);
        }
    }
    if (!run.succeeded()) {
        if (run.outcome == HelperRun::Outcome::Failed
            || run.outcome == HelperRun::Outcome::NotStarted) {
            // A partial removal ends up here too, after the library was updated. The message names
            // the backup if there is one, because that is where the moved fonts can be found.
            QString message = AuthController::messageForRun(run);
            if (!backup.isEmpty())
                message += QStringLiteral("\n\n")
                           + localizedString("The backup is in \"%1\".").arg(backup);
            showFailure(localizedString("Cleaning System Fonts Folders..."), message);
        }
        return false;
    }
    if (withCaches && !(removeUserFontCaches() && runFontCacheRebuild()))
        showFailure(localizedString("Cleaning Font Caches"),
                    localizedString("The font caches could not be rebuilt."));
    QString message = withCaches
                          ? localizedString("The font folders and the caches were cleaned "
                                            "successfully.\nRemoved fonts were backed up on your "
                                            "Desktop.")
                          : localizedString("The font folders were cleaned successfully.\nRemoved "
                                            "fonts were backed up on your Desktop.");
    // No backup path means that nothing was moved, so the text about removed fonts is replaced as
    // a whole; otherwise the path is added below it.
    if (backup.isEmpty())
        message = localizedString("The system font folders hold only fonts that belong to the "
                                  "system's packages; nothing was moved.");
    else
        message += QStringLiteral("\n") + backup;
    showInformation(message);
    return true;
}

// --- Library paths and search metadata ---

bool CleanController::relocateMovedFonts()
{
    // False means only that the user declined. Once the check has run the result is true, even
    // when fonts are missing; the report tells of those.
    if (!confirmRelocation())
        return false;
    // This one call both looks for invalid paths and relocates the fonts it finds. Only its two
    // counts are needed for the report.
    const FontController::Relocation found = FontController::sharedController().checkContainersForInvalidPaths();
    reportRelocation(found.relocated, found.missing);
    return true;
}

bool CleanController::confirmRelocation()
{
    return Prompt::current().alert(localizedString("Information"),
                                   localizedString("Typarium will now check if all font paths are "
                                                   "valid.\nIf invalid paths are found, Typarium "
                                                   "will try to relocate them."),
                                   {localizedString("Proceed"), localizedString("Cancel")},
                                   Prompt::Style::Informational)
           == 0;
}

void CleanController::reportRelocation(int relocated, int missing)
{
    // Builds up to two paragraphs. With 3 relocated and 1 missing, both appear with a blank line
    // between them; with 0 and 2, the first stays empty and the text begins with the missing
    // fonts.
    QString message;
    if (relocated == 0 && missing == 0)
        message = localizedString("All font paths are valid.");
    else if (relocated == 1)
        message = localizedString("1 font was found at its new place.");
    else if (relocated > 1)
        message = localizedString("%1 fonts were found at their new places.").arg(relocated);
    if (missing > 0)
        message += (message.isEmpty() ? QString() : QStringLiteral("\n\n"))
                   + (missing == 1 ? localizedString("1 font could not be found; it is listed under Conflicts, "
                                                     "Missing Font Files.")
                                   : localizedString("%1 fonts could not be found; they are listed under "
                                                     "Conflicts, Missing Font Files.")
                                         .arg(missing));
    showInformation(message);
}

bool CleanController::confirmReindexForSpotlight()
{
    return Prompt::current().alert(localizedString("Warning"),
                                   localizedString("Typarium will write the search metadata of all "
                                                   "imported fonts again, so that the desktop's file "
                                                   "search can find them. Do this when the desktop "
                                                   "search does not find your fonts. This may take a "
                                                   "while."),
                                   {localizedString("Proceed"), localizedString("Cancel")},
                                   Prompt::Style::Critical)
           == 0;
}

bool CleanController::reindexForSpotlight()
{
    // True tells that the user agreed and the rewrite was called, not how many containers were
    // written.
    if (!confirmReindexForSpotlight())
        return false;
    FontController::sharedController().reindexForSpotlight();
    return true;
}
