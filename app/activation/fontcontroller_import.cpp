// The import: one file at a time, flat imports and imports with one set per folder.
#include "activation/fontcontroller.h"

#include "activation/importactivation.h"
#include "activation/migrationtool.h"
#include "activation/importalertcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "fontfile/purefontcontroller.h"
#include "additions/characterlisting.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/filebookmark.h"
#include "library/fontimportreportinfo.h"
#include "library/fontlanguagecontroller.h"
#include "library/managedfontfolder.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <thread>

#include <sys/stat.h>

// Search metadata files (their own file).
void writeSearchMetadataFile(const FontContainer &container);

namespace {

// Counted in importOneFileIntoBatch by files that gave a container. With 250 of them the rows are
// committed after the 100th and the 200th, and finishImportRun commits the last 50.
constexpr int kContainersPerTransaction = 100;

const char *const kNoFontsTitle = "No Fonts Imported";
// Chosen by nothingImportedMessage when a format filter was set and no file has a reason of its
// own; without a filter the next text is taken.
const char *const kNoFontsWithFilter =
    "No fonts with the specified format(s) were found in the selected files or folders.";
const char *const kNoFontsAtAll =
    "The selected files or folders did not contain any Mac OS X compatible fonts or you do "
    "not have permission to read them.";

// What tables claimed beyond what such a table can hold, and what became of them.
QString oversizedTablesText(const std::vector<PureContainer::OversizedTable> &tables)
{
    // One sentence for each table, joined with spaces, so that several oversized tables still make
    // one line in the report.
    QStringList parts;
    for (const PureContainer::OversizedTable &table : tables) {
        // The tag packs four characters into 32 bits, highest byte first: 0x676C7966 gives "glyf".
        // The fifth element ends the string for fromLatin1, and trimmed() below drops the blank
        // that pads a short tag such as "cvt ".
        const char tag[5] = {char(table.tag >> 24), char(table.tag >> 16), char(table.tag >> 8),
                             char(table.tag), 0};
        parts.append(fillPlaceholders(
            localizedString(table.cut ? "Its \u201C%@\u201D table claims %@, more than such a "
                                        "table can hold; only what such a table can use was read."
                                      : "Its \u201C%@\u201D table claims %@, more than such a "
                                        "table can hold; it was left out."),
            {QString::fromLatin1(tag).trimmed(), sizeStringForBytes(table.claimedLength)}));
    }
    return parts.join(QLatin1Char(' '));
}

// Why a file gave no font, in the user's words.
QString unreadableReason(const PureFontController::ReadNotes &notes)
{
    // The first reason that applies wins. A refusal comes before the table notes, and the general
    // sentence is left for files with neither.
    if (notes.refusal != fontfile::FileRefusal::None)
        return FileManager::refusalReason(notes.refusal, notes.errorNumber);
    if (!notes.oversizedTables.empty())
        return oversizedTablesText(notes.oversizedTables);
    return localizedString("It is not a font file, or the font is damaged.");
}

// Files of the selection that were passed over (a metadata file that could not be read, a
// font of a format that is not read, a name that is not UTF-8): in the report with the others.
void reportPassedOver(const FileManager::PassedOverFiles &passedOver, FontImportReportInfo &info)
{
    for (const FileManager::PassedOverFile &file : passedOver)
        info.addUnreadable(file.path, file.reason);
}

// Why an import took in no font: the files that were not read, each with its reason, where
// there are such files; the general reason only where there are none, since it would be the
// wrong one for them.
QString nothingImportedMessage(bool filtered, const FontImportReportInfo &info)
{
    // The list in the report decides, not the filter: as soon as one unreadable file is known,
    // both general texts are out.
    const QStringList &files = info.unreadableFiles();
    if (files.isEmpty())
        return localizedString(filtered ? kNoFontsWithFilter : kNoFontsAtAll);
    // Keeps the alert at a readable height. 12 files give ten lines and "… and 2 more files.";
    // exactly ten give ten lines and no closing line.
    constexpr qsizetype kListed = 10;
    QStringList lines;
    for (qsizetype i = 0; i < files.size() && i < kListed; ++i) {
        const QString reason = info.reasonForUnreadable(files.at(i));
        // A file without a stored reason is listed by its path alone, with no dangling colon.
        lines << (reason.isEmpty() ? files.at(i) : files.at(i) + QStringLiteral(": ") + reason);
    }
    if (files.size() > kListed)
        lines << fillPlaceholders(localizedString("… and %d more files."),
                                  {QString::number(files.size() - kListed)});
    return localizedString("No font of the selected files or folders could be imported:")
           + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

// For the point before an import has its report: the passed-over files go into a temporary one, so
// that both overloads word the message the same way.
QString nothingImportedMessage(bool filtered, const FileManager::PassedOverFiles &passedOver)
{
    FontImportReportInfo info;
    reportPassedOver(passedOver, info);
    return nothingImportedMessage(filtered, info);
}

// The main window when nobody else receives the progress.
class DefaultMainWindowTarget final : public ImportUpdateTarget
{
public:
    // The flat import tests this at its end. True leads to the branch that refreshes smart groups
    // and the font list; other targets get analyzingFontsFinished instead.
    bool isMainWindowController() const override { return true; }
};

// startedAt is in milliseconds since the epoch, and the division drops the rest: 2999 ms count as
// 2 seconds. Only a count of exactly 1 takes the singular word.
QString importedText(quint64 faceCount, qint64 startedAt)
{
    const qint64 seconds = (QDateTime::currentMSecsSinceEpoch() - startedAt) / 1000;
    return fillPlaceholders(localizedString("Imported %d %@ in %@"),
                            {QString::number(faceCount),
                             localizedString(faceCount == 1 ? "Font" : "Fonts"),
                             importTimeStringForSeconds(seconds)});
}

// These answers live in the user defaults and not in ImportRun, so they would outlast the import
// they were given for. Both import loops clear them before their first file.
void resetAnswersForThisImport()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("samePath_useImportAdjustmentsForThisImportingProcess"));
    defaults.setBool(false, QStringLiteral("sameFont_useImportAdjustmentsForThisImportingProcess"));
}

// Set before the first file is read and cleared in finishImportRun after the commit. If the
// process dies in between, the clearing never runs and the value stays true. synchronize() follows
// at once so that the change does not wait for a later write.
void setCrashedWhileLoadingFonts(bool value)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(value, QStringLiteral("crashedWhileLoadingFonts"));
    defaults.synchronize();
}

// Null for a null item and for an item of another class, so callers test the result instead of the
// type number.
std::shared_ptr<FontSet> asSet(const SourceItemPtr &item)
{
    return std::dynamic_pointer_cast<FontSet>(item);
}

// The root of the user's sets ("Sets", type 13) in the source list.
SourceItemPtr userSetsRoot(const SourceItemPtr &item)
{
    // Depth first, and the item itself is tested before its children. A null item comes back as
    // null, which also covers a source list that has not been set yet.
    if (!item || item->type() == 13)
        return item;
    for (const SourceItemPtr &child : item->subSets())
        if (const SourceItemPtr found = userSetsRoot(child))
            return found;
    return {};
}

} // namespace

// Candidates for the same-font question: the library's containers by main file name, each
// name looked up once per import and its containers sorted by the size of their files, so
// that a file is compared (opened) only with containers whose files have its size. Forked
// formats compare their resource forks and files gone missing may be found again through
// their bookmarks: those stay candidates for every size.
class FontController::SameFontCandidates
{
public:
    // Returns a new list, so the caller can walk it while containers are added to the buckets. For
    // a file of 4096 bytes it holds the containers filed under 4096 plus the unsized ones.
    FontContainerList candidates(FontController &engine, const QString &fileName, qint64 size)
    {
        const Bucket &bucket = bucketFor(engine, fileName);
        // The size of the file could not be found, so it rules nothing out: the containers of
        // every size are candidates.
        if (size < 0) {
            FontContainerList all = bucket.unsized;
            for (const FontContainerList &sized : bucket.bySize)
                all += sized;
            return all;
        }
        // value() gives an empty list for a size nobody has, without adding an entry to the hash.
        return bucket.bySize.value(size) + bucket.unsized;
    }

    // A container this import added; later files of its name meet it.
    void add(const FontContainerPtr &container)
    {
        // A name not looked up yet gets no bucket here. bucketFor takes an existing bucket as
        // complete, so one made with just this container would hide the library's other containers
        // of the same name for the rest of the import.
        const auto it = m_byName.find(container->mainFilename());
        if (it != m_byName.end())
            file(*it, container);
    }

private:
    struct Bucket
    {
        // Keyed by the file size in bytes at the time the container was filed.
        QHash<qint64, FontContainerList> bySize;
        // Containers whose size says nothing or is unknown; candidates() adds them to every
        // answer.
        FontContainerList unsized;
    };

    static void file(Bucket &bucket, const FontContainerPtr &container)
    {
        const int format = container->formatType();
        // The two Mac formats get -1 without asking the file system. A path that is gone gets -1
        // from fileSize as well, so both kinds end up among the unsized.
        const qint64 size = format == kFormatTrueTypeMac || format == kFormatPostScriptMac
                                ? -1
                                : fileSize(container->path());
        (size < 0 ? bucket.unsized : bucket.bySize[size]).append(container);
    }

    // The reference points into the hash and holds only until the next insertion, so use it at
    // once, as candidates() does.
    const Bucket &bucketFor(FontController &engine, const QString &fileName)
    {
        auto it = m_byName.find(fileName);
        if (it == m_byName.end()) {
            // The bucket is inserted even when the library has no container of this name, so the
            // next file with the name does not ask the engine again.
            it = m_byName.insert(fileName, Bucket());
            for (const FontContainerPtr &container : engine.containersWithMainFilename(fileName))
                file(*it, container);
        }
        return *it;
    }

    QHash<QString, Bucket> m_byName;
};

// -1 stands for no usable size: the path is missing, cannot be examined, or is no regular file,
// such as a folder. An empty file gives 0, which is a real size. stat follows symbolic links, so a
// link gives the size of its target.
qint64 FontController::fileSize(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
               ? qint64(info.st_size)
               : -1;
}

// State of one running import, shared by its loops.
struct FontController::ImportRun
{
    // Lives as long as the run, which is what makes the lookup of a name happen once per import
    // and not once per file.
    SameFontCandidates candidates;
    // Written with each transaction, in one go.
    FontContainerList pendingMetadata;
    FileBookmark::MountTableSnapshot mountTable;
    // Not owned. It is used until the end of the import, so it must outlive the worker.
    ImportUpdateTarget *target = nullptr;
    // Stays empty unless one of the removable media or font manager questions puts the folder
    // chosen for copies into it.
    QString destination;
    // Null without a filter; otherwise it points into the ImportArguments of the running import
    // and must not be kept beyond it.
    const FontFormatFilter *filter = nullptr;
    // Created only once there are files to import, and shared with the main window, which is
    // handed the report before the loop fills it.
    std::shared_ptr<FontImportReportInfo> info;
    // Empty when this import does not activate its fonts; the loops test it before they prepare or
    // register anything.
    std::optional<ImportActivation> activation;
    FontContainerList imported;
    int sinceCommit = 0;
    // Faces, not files: a container with four faces adds four.
    quint64 faceCount = 0;
    // The library's count of failed writes when the run began, and whether it stayed so.
    quint64 failuresAtStart = DBController::sharedController().writeFailureCount();
    // Has its final value only after finishImportRun, which compares the counts; read it after
    // that call.
    bool rowsWritten = true;
};

// Never null, so callers need no test. The fallback is static, shared and not theirs to delete.
ImportUpdateTarget *FontController::mainWindowController() const
{
    static DefaultMainWindowTarget fallback;
    return _mainWindowController ? _mainWindowController : &fallback;
}

void FontController::setSourceListRoot(const std::shared_ptr<SpecialSet> &root)
{
    std::lock_guard guard(_sourceListRootLock);
    _sourceListRoot = root;
}

// Hands out its own shared pointer, made under the lock. The root a worker got stays alive even if
// setSourceListRoot puts another in its place meanwhile.
std::shared_ptr<SpecialSet> FontController::sourceListRoot() const
{
    std::lock_guard guard(_sourceListRootLock);
    return _sourceListRoot;
}

// A null item counts as not logged in, and the title below is empty for it, so callers can pass
// what they have.
bool FontController::serverItemIsLoggedIn(const SpecialSet *item) const
{
    return item && item->serverIsLoggedIn();
}

QString FontController::serverItemTitle(const SpecialSet *item) const
{
    return item ? item->title() : QString();
}

// Runs work on a detached thread and keeps count of the running ones. True says only that the
// thread was started, not that the work succeeded. The thread uses this controller when it ends,
// so the controller must still exist then.
bool FontController::startWorker(std::function<void()> work, const QString &failureTitle)
{
    // Counted before the start: a short job could otherwise lower the counter before it was
    // raised.
    ++_runningWorkers;
    if (Threads::startDetached([this, work = std::move(work)] {
            work();
            --_runningWorkers;
        }))
        return true;
    // No thread runs that could lower the counter, so it is taken back here. An empty title keeps
    // the failure silent.
    --_runningWorkers;
    if (!failureTitle.isEmpty())
        Prompt::alertCannotStartWork(failureTitle);
    return false;
}

// --- One file ---

FontContainerPtr FontController::containerForFontAtPath(const QString &path,
                                                        ImportUpdateTarget *updateTarget,
                                                        const QString &destination,
                                                        bool allowDoubleImport,
                                                        const FontFormatFilter *formatFilter,
                                                        FontImportReportInfo *importReportInfo)
{
    // For a single file outside a batch: the candidates are looked up afresh, and the null at the
    // end makes the search metadata file be written at once.
    SameFontCandidates candidates;
    return containerForFontAtPath(path, updateTarget, destination, allowDoubleImport, formatFilter,
                                  importReportInfo, candidates, nullptr);
}

FontContainerPtr FontController::containerForFontAtPath(const QString &path,
                                                        ImportUpdateTarget *updateTarget,
                                                        const QString &destination,
                                                        bool allowDoubleImport,
                                                        const FontFormatFilter *formatFilter,
                                                        FontImportReportInfo *importReportInfo,
                                                        SameFontCandidates &candidates,
                                                        FontContainerList *pendingMetadata)
{
    // From here on the checks run from cheap to dear: known path, same name and size, equal bytes,
    // and last the reading of the font. A null result means that the file brought no container.
    const QString fileName = QFileInfo(path).fileName();
    // No target is given when a container is reloaded; then no progress is shown.
    if (updateTarget)
        EngineBridge::onMainThread([&] { updateTarget->setLoadingFontNamed(fileName); });

    ImportAlertController &questions = ImportAlertController::sharedController();
    // Asked even when double imports are allowed, since a path stands for one container. What the
    // question returns is the result for this file.
    if (const FontContainerPtr existing = containerForPath(path))
        return questions.runForSamePathContainer(existing, formatFilter, importReportInfo);
    // Reloading passes true and so skips the comparison with other copies of the font.
    if (!allowDoubleImport) {
        for (const FontContainerPtr &candidate :
             candidates.candidates(*this, fileName, fileSize(path))) {
            // Another thread may have removed it since this import looked.
            if (containerWithContainerID(candidate->containerID()) != candidate)
                continue;
            // Fixing may change the candidate's path, so it is compared with the new path once
            // more. A font that was moved to this place is then treated as the same path, not as a
            // second copy.
            candidate->fixPathUsingAliasIfNeeded();
            if (candidate->path() == path)
                return questions.runForSamePathContainer(candidate, formatFilter, importReportInfo);
            // The dearest test comes last, since it has to read both files.
            if (candidate->isBytewiseEqualToFontAtPath(path))
                return questions.runForSameFont(candidate, path, destination, formatFilter,
                                                importReportInfo);
        }
    }

    const std::string encodedPath = QFile::encodeName(path).toStdString();
    PureFontController::ReadNotes notes;
    const std::unique_ptr<PureContainer> pure = PureFontController::sharedController()
        .pureContainerForPath(encodedPath, formatFilter, &notes);
    // Null both for files left out by the filter and for files that gave no font; notes tells them
    // apart.
    if (!pure) {
        // The report names the files that are no readable fonts, and why; those the format
        // filter left out are not among them.
        if (importReportInfo && !notes.filteredOut)
            importReportInfo->addUnreadable(path, unreadableReason(notes));
        return {};
    }
    const FontContainerPtr container = FontContainer::containerWithPureContainer(*pure, false, false);
    if (!container)
        return {};
    // An ID of 0 marks a container without a row. The one step needed is to undo its registration;
    // none of the steps below has happened yet.
    if (container->containerID() == 0) {
        // No row was written: the faces must not stay registered without one.
        _removeContainersAndFontsFromGlobalVarialbes({container});
        return {};
    }
    // The list in memory and the table lastImported are kept in step: both get the container here,
    // and both are emptied at the start of an import.
    _addContainersToLastImported({container});
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("INSERT INTO lastImported VALUES(?);"), {qint64(container->containerID())});
    FileManager::putContainerIntoAppSupport(container, destination);
    // In a batch the container is only noted, and writePendingMetadata writes its file shortly
    // before the next commit.
    if (pendingMetadata)
        pendingMetadata->append(container);
    else
        writeSearchMetadataFile(*container);
    _addContainerToGlobalVariables(container);
    if (importReportInfo) {
        importReportInfo->addToImportedRegularly(*container);
        // Damage does not stop the import: the font is in the library and listed as imported, and
        // its path is listed as damaged besides. Both notes can apply to one file.
        if (!notes.oversizedTables.empty())
            importReportInfo->addDamaged(path, oversizedTablesText(notes.oversizedTables));
        // The text speaks of tables the file lists, so the PostScript Mac format is left out of
        // this note.
        if (pure->isBroken() && pure->format() != kFormatPostScriptMac)
            importReportInfo->addDamaged(
                path, localizedString("The file ends before the tables it lists: it was cut "
                                      "short, and the font is broken."));
    }
    return container;
}

// True means go on with the next container, false means the task is over.
bool FontController::shouldProceedMoveOrCopyProcessAfterError(const QString &error,
                                                              bool noSuchFile)
{
    // A file that is gone costs only its own container; the import goes on.
    if (noSuchFile)
        return true;
    // Set before the alert opens, so that the import loops, which test the flag between files,
    // stop without waiting for the user to close it.
    _loadingThreadShouldStop = true;
    EngineBridge::criticalAlertPanelFromThread(
        localizedString("Error"),
        fillPlaceholders(localizedString("The following error occurred:\n\n%@\n\nThe current task "
                                         "will not be continued."),
                         {error}),
        {localizedString("OK")});
    return false;
}

// The database is read before the lock is taken, so other users of the list wait only while its
// entries are exchanged.
void FontController::_loadLastImportedPaths()
{
    const FontContainerList containers = DBController::sharedController()._lastImportedPaths();
    std::lock_guard guard(_lastImportedLock);
    _lastImported.clear();
    for (const FontContainerPtr &container : containers)
        _lastImported.insert(container);
}

// Drops the container from the library and imports its file anew. Null means that the file gave no
// container this time; the old one has been removed by then.
FontContainerPtr FontController::reloadContainer(const FontContainerPtr &container)
{
    if (!container)
        return {};
    // The parameter is a reference and may refer to a pointer in a list that the removal changes.
    // This copy keeps the object alive until the source list has been updated.
    const FontContainerPtr keepAlive = container;
    // Taken before the removal, since the import below needs it.
    const QString path = container->path();
    DBController::sharedController().removeContainerFromDatabaseAndMetadata(*container);
    _removeContainersAndFontsFromGlobalVarialbes({container});
    // The old container has to be gone first: containerForPath would otherwise find it and bring
    // up the same-path question.
    const FontContainerPtr reloaded = containerForFontAtPath(path, nullptr, QString(), true,
                                                             nullptr, nullptr);
    if (!reloaded)
        return {};
    // Puts the new container wherever the source list still has the old one, so that the sets keep
    // the font.
    if (const std::shared_ptr<SpecialSet> root = sourceListRoot())
        root->replaceContainer(container, reloaded);
    return reloaded;
}

// --- Starting ---

bool FontController::loadFontsForPaths(const QStringList &paths, const SourceItemPtr &fontSet,
                                       ImportUpdateTarget *updateTarget,
                                       const FontFormatFilter *formatFilter,
                                       bool createSetForEachFolder)
{
    // No worker starts for an empty list, and no alert is shown.
    if (paths.isEmpty())
        return false;
    // The worker gets a copy of these arguments. The filter is copied by value for that reason,
    // while the target stays a plain pointer.
    ImportArguments args;
    args.folders = paths;
    args.updateTarget = updateTarget ? updateTarget : mainWindowController();
    if (formatFilter)
        args.formatFilter = *formatFilter;
    args.fontSet = fontSet;
    // Another font manager's library brings its sets along: they become sets and folders
    // under the user's sets, or under the folder it was dropped on.
    const MigrationTool &migration = MigrationTool::sharedController();
    if (paths.size() == 1 && migration.isMigratableFile(paths.first())) {
        // Read here already, since the result makes this a structured import; it also fills in the
        // number of files for the progress.
        args.folderStructureWithFontPaths =
            migration.folderStructureWithFontPathsForFilesInMigratableFile(paths.first(), &args.numberOfFilesToImport);
        createSetForEachFolder = true;
        // Only types 8 and 13 can take the sets and folders. With another target, or none, they go
        // under the user's sets, if that root is found.
        if (!fontSet || (fontSet->type() != 8 && fontSet->type() != 13))
            if (const SourceItemPtr sets = userSetsRoot(sourceListRoot()))
                args.fontSet = sets;
    }
    // Clears a stop left by an earlier import. It is done before the worker starts, so that a stop
    // during the new import is not wiped out.
    _loadingThreadShouldStop = false;
    const int type = args.fontSet ? args.fontSet->type() : 0;
    // Both the wish and a fitting target are needed. A target of type 7, or no target (type 0),
    // leads to the flat import even when a set for each folder was asked for.
    const bool structured = createSetForEachFolder && (type == 8 || type == 13);
    return startWorker(
        [this, args, structured] {
            if (structured)
                _importSubFolderStructuredFonts(args);
            else
                _importFontsInThreadWithArgs(args);
        },
        localizedString("The fonts could not be imported."));
}

// The step both import loops share. It expects an open transaction and leaves one open. Null means
// there is nothing to add to a set, and the counters are unchanged.
FontContainerPtr FontController::importOneFileIntoBatch(const QString &path, ImportRun &run)
{
    const FontContainerPtr container =
        containerForFontAtPath(path, run.target, run.destination, false, run.filter,
                               run.info.get(), run.candidates, &run.pendingMetadata);
    if (!container)
        return {};
    // Makes the container known to later files of the same name, so a second copy in the same
    // selection is noticed too.
    run.candidates.add(container);
    // Only prepared here; the loops register all prepared fonts together after their last file.
    if (run.activation)
        run.activation->prepare(*this, container);
    run.imported.append(container);
    run.faceCount += container->count();
    // A new transaction starts right after the commit, since the callers go on writing and
    // finishImportRun closes the last one. The metadata comes first, so a batch leaves nothing
    // pending for the next.
    if (++run.sinceCommit >= kContainersPerTransaction) {
        writePendingMetadata(run);
        DBController &db = DBController::sharedController();
        db.commitTransaction();
        db.beginTransaction();
        run.sinceCommit = 0;
    }
    return container;
}

// --- Flat import ---

void FontController::_importFontsInThreadWithArgs(const ImportArguments &args)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    ImportRun run;
    run.target = args.updateTarget ? args.updateTarget : mainWindowController();
    run.filter = args.formatFilter ? &*args.formatFilter : nullptr;
    ImportUpdateTarget *mainWindow = mainWindowController();
    const SourceItemPtr target = args.fontSet;
    const int targetType = target ? target->type() : 0;
    // Type 20 gets a new collection below it, type 21 receives the fonts itself. Both activate
    // what is imported, hence the question that follows.
    const bool collectionImport = target && (targetType == 20 || targetType == 21);

    if (collectionImport) {
        // The answer comes back through _loadingThreadShouldStop and not as a return value.
        EngineBridge::onMainThread([this] { cheackIfUserWantsToImportFontsIntoCollection(); });
        if (_loadingThreadShouldStop)
            return;
    }
    // The order matters: the last call asks the user, so it is reached only if fonts stay where
    // they are, the warning is wanted and a path lies on no valid volume. It may also fill in the
    // folder for copies.
    if (!defaults.boolForKey(QStringLiteral("manageFonts"))
        && defaults.boolForKey(QStringLiteral("showImportFromRemovableMediaWarning"))
        && !pathsAreOnValidVolume(args.folders)
        && breakBecauseFileOnRemovableMediaAndUserCanceled(&run.destination))
        return;

    // Type 7 is a set and takes the fonts itself; collections are filled after the loop. Other
    // targets get a new set, which is linked to its parent only once fonts have arrived. Without a
    // target the fonts go just into the library.
    std::shared_ptr<FontSet> newSet;
    if (target && !collectionImport && targetType != 7)
        newSet = FontSet::setWithTitle(target->validatedTitle(FileManager::titleForFiles(args.folders)),
                                       {}, target.get());
    const std::shared_ptr<FontSet> receivingSet = newSet ? newSet : asSet(target);

    // Shown before the search through the folders, when the number of files is not known; the
    // counted call follows once it is.
    EngineBridge::onMainThread([&] { run.target->startImportingSomeFonts(); });
    FileManager::PassedOverFiles passedOver;
    const QStringList files = FileManager::fullFontPathsInFolders(args.folders, &passedOver);
    // No transaction is open yet and the crash flag is not set, so this way out needs no
    // finishImportRun. The new set is removed again.
    if (files.isEmpty()) {
        EngineBridge::informationalAlertPanelFromThread(
            localizedString(kNoFontsTitle),
            nothingImportedMessage(run.filter != nullptr, passedOver), {localizedString("OK")});
        // Does not wait for the main thread, so the lambda holds the pointer by value and nothing
        // of this stack frame.
        EngineBridge::onMainThread([mainWindow] { mainWindow->importCancel(); }, false);
        if (newSet)
            newSet->deleteFromParentAndDB(true);
        return;
    }

    resetAnswersForThisImport();
    EngineBridge::onMainThread([&] { run.target->startImportingCountedFonts(int(files.size())); });
    setCrashedWhileLoadingFonts(true);
    DBController &db = DBController::sharedController();
    // From here on the function must reach finishImportRun, which commits and clears the crash
    // flag; there is no early return below.
    db.beginTransaction();
    _clearLastImported();
    db.executeSqlQuery(QStringLiteral("DELETE FROM lastImported;"));
    run.info = std::make_shared<FontImportReportInfo>();
    reportPassedOver(passedOver, *run.info);
    EngineBridge::onMainThread([&] { mainWindow->setFontImportReportInfo(run.info); });
    // A collection activates its fonts whatever the setting says. An activation style of 0 passes
    // true, any other value false.
    if (collectionImport || defaults.boolForKey(QStringLiteral("activateWhileImporting")))
        run.activation.emplace(defaults.integerForKey(QStringLiteral("activationStyle")) == 0);

    for (const QString &path : files) {
        // A stop ends only the loop. The fonts imported so far are kept, shown and committed by
        // the code below.
        if (_loadingThreadShouldStop)
            break;
        const FontContainerPtr container = importOneFileIntoBatch(path, run);
        // Sets grow file by file; collections get all containers at once after the loop.
        if (container && receivingSet && !collectionImport)
            receivingSet->addContainer(container);
    }
    // One registration for the whole import, also after a stop, so that prepared fonts are not
    // left hanging.
    if (run.activation)
        run.activation->registerPrepared(*this);

    // Told once the rows are committed, and only when every one of them was written: fonts
    // whose rows a full disk refused live until the quit, and the disk-full alert says so.
    const bool announce = run.faceCount != 0 && !run.target->isSetupAssistantPage();
    // Worded here, so that the time covers the import and not the alerts and refreshes below.
    const QString finished = importedText(run.faceCount, startedAt);
    if (run.faceCount != 0) {
        SourceItemPtr selected = newSet ? SourceItemPtr(newSet) : target;
        if (targetType == 20) {
            // The new collection is built from the full list, and it becomes the selected item in
            // place of its parent.
            const auto collection = FontSet::collectionWithTitle(
                FileManager::collectionTitleForFiles(args.folders), run.imported);
            EngineBridge::onMainThread([&] { target->addSubSet(collection); });
            selected = collection;
        } else if (targetType == 21) {
            if (const auto collection = asSet(target))
                collection->addContainers(run.imported);
        } else if (newSet) {
            target->addSubSet(newSet);
        }
        // Without a target there is nothing to select, and the selection stays as it is.
        if (selected)
            EngineBridge::onMainThread([&] { mainWindow->selectSourceItem(selected); });
        SmartGroupController::sharedController().addFontsToSortedListsBecauseImportedContainers(
            run.imported);
    } else if (run.info->skipped() != 0) {
        EngineBridge::informationalAlertPanelFromThread(
            localizedString("Note"),
            localizedString("Because already imported fonts were skipped, no fonts were imported."),
            {localizedString("OK")});
    } else {
        // Reached when nothing was imported and nothing skipped; the report then supplies the
        // reasons file by file.
        EngineBridge::informationalAlertPanelFromThread(
            localizedString(kNoFontsTitle),
            nothingImportedMessage(run.filter != nullptr, *run.info), {localizedString("OK")});
    }

    // A target other than the main window is only told that the work is done. For the main window
    // the smart groups are refreshed before the list that shows them, and the progress ends last.
    if (!run.target->isMainWindowController()) {
        EngineBridge::onMainThread([&] { run.target->analyzingFontsFinished(); });
    } else {
        EngineBridge::onMainThread([&run] {
            SmartGroupController::sharedController().refreshSmartGroupsForContainers(run.imported);
        });
        EngineBridge::onMainThread([mainWindow] { mainWindow->refreshFontList(); });
        EngineBridge::onMainThread([mainWindow] { mainWindow->importCancel(); }, false);
    }
    finishImportRun(run);
    // Must follow finishImportRun, since rowsWritten is not settled before.
    if (announce && run.rowsWritten)
        EngineBridge::postDesktopNotice(localizedString("Import Finished"), finished);
}

// Writes the noted containers and empties the list, so that no file is written twice. A container
// counts as still present only if its ID leads to this very object.
void FontController::writePendingMetadata(ImportRun &run)
{
    for (const FontContainerPtr &container : std::as_const(run.pendingMetadata))
        if (containerWithContainerID(container->containerID()) == container) // not removed since
            writeSearchMetadataFile(*container);
    run.pendingMetadata.clear();
}

// Ends a run in a fixed order: metadata of the last, partly filled batch, commit, count of failed
// writes, crash flag.
void FontController::finishImportRun(ImportRun &run)
{
    writePendingMetadata(run);
    EngineBridge::onMainThread([] { EngineBridge::numberOfFontsChanged(); });
    DBController &db = DBController::sharedController();
    db.commitTransaction();
    // Read after the commit, so that writes refused up to that point are in the count. A count of
    // 3 at the start and 3 now means that all rows of the run were written.
    run.rowsWritten = db.writeFailureCount() == run.failuresAtStart;
    setCrashedWhileLoadingFonts(false);
    // The languages of the new faces, after the import and beside it, as the start does for
    // faces that lack them: the import itself reads each file once. A quit before it ends
    // leaves their rows to the next start.
    if (!run.imported.isEmpty()) {
        // The worker goes on after this run has left the stack, so it gets its own list.
        const FontContainerList imported = run.imported;
        startWorker([imported] {
            FontLanguageController::sharedController()
                .updateSupportedLanguageIdsAndOpentypeFeaturesForLibraryContainers(imported);
        }, localizedString("The languages of the imported fonts could not be read."));
    }
}

// --- One set per folder ---

void FontController::_importSubFolderStructuredFonts(const ImportArguments &args)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    ImportRun run;
    run.target = args.updateTarget ? args.updateTarget : mainWindowController();
    run.filter = args.formatFilter ? &*args.formatFilter : nullptr;
    ImportUpdateTarget *mainWindow = mainWindowController();

    // Managed fonts skip these questions altogether. Otherwise at most one is asked, and a library
    // of another font manager gets the question for its kind, not the one about removable media.
    if (!defaults.boolForKey(QStringLiteral("manageFonts"))) {
        // Fonts left where another manager keeps them go when that manager is removed.
        const MigrationTool &migration = MigrationTool::sharedController();
        const QString first = args.folders.value(0);
        bool cancelled = false;
        if (!args.folderStructureWithFontPaths.isEmpty()) {
            if (migration.isExtensisSuitcaseMigratableFile(first))
                cancelled = breakBecauseFileInSuitcaseFileVaultAndUserCanceled(&run.destination);
            else if (migration.isFontAgentMigratableFile(first))
                cancelled = breakBecauseFileInFontAgentDirectoryAndUserCanceled(&run.destination);
        } else if (defaults.boolForKey(QStringLiteral("showImportFromRemovableMediaWarning"))
                   && !pathsAreOnValidVolume(args.folders)) {
            cancelled = breakBecauseFileOnRemovableMediaAndUserCanceled(&run.destination);
        }
        if (cancelled)
            return;
    }

    resetAnswersForThisImport();
    EngineBridge::onMainThread([target = run.target] { target->startImportingSomeFonts(); }, false);
    // The structure and its count may already have been found by loadFontsForPaths; they are
    // worked out below only when the map is empty.
    int numberOfFiles = args.numberOfFilesToImport;
    QVariantMap structure = args.folderStructureWithFontPaths;
    // Another font manager's library brings its set structure along.
    if (structure.isEmpty() && args.folders.size() == 1
        && MigrationTool::sharedController().isMigratableFile(args.folders.first()))
        structure = MigrationTool::sharedController().folderStructureWithFontPathsForFilesInMigratableFile(
            args.folders.first(), &numberOfFiles);
    FileManager::PassedOverFiles passedOver;
    // The ordinary case: the folders on disk give the structure. Only this way collects
    // passed-over files, so the report has none of them after a migration.
    if (structure.isEmpty())
        structure = FileManager::folderStructureWithFontPathsForFiles(args.folders, &numberOfFiles,
                                                                      &passedOver);
    // Nothing has been opened yet, as in the flat import, so the function can leave without
    // finishImportRun.
    if (structure.isEmpty()) {
        const QString text = passedOver.isEmpty()
                                 ? localizedString(kNoFontsWithFilter)
                                 : nothingImportedMessage(run.filter != nullptr, passedOver);
        EngineBridge::postDesktopNotice(localizedString("Import Finished"), text);
        EngineBridge::informationalAlertPanelFromThread(localizedString("Note"), text,
                                                        {localizedString("OK")});
        EngineBridge::onMainThread([mainWindow] { mainWindow->importCancel(); }, false);
        return;
    }

    EngineBridge::onMainThread([&] { run.target->startImportingCountedFonts(numberOfFiles); });
    // Past this line finishImportRun has to be reached, since it takes the flag back and commits
    // the transaction opened below.
    setCrashedWhileLoadingFonts(true);
    DBController &db = DBController::sharedController();
    db.beginTransaction();
    _clearLastImported();
    db.executeSqlQuery(QStringLiteral("DELETE FROM lastImported;"));
    run.info = std::make_shared<FontImportReportInfo>();
    reportPassedOver(passedOver, *run.info);
    EngineBridge::onMainThread([&] { mainWindow->setFontImportReportInfo(run.info); });
    if (defaults.boolForKey(QStringLiteral("activateWhileImporting")))
        run.activation.emplace(defaults.integerForKey(QStringLiteral("activationStyle")) == 0);

    SourceItemPtr parent = args.fontSet;
    // If no parent is found, the set stays the target, and the structure import adds plain files
    // straight to it.
    if (parent && parent->type() == 7) {
        // A set cannot hold sets: the new items go beside it.
        if (auto *set = dynamic_cast<FontSet *>(parent.get()); set && set->parent())
            parent = set->parent()->shared_from_this();
    }
    SourceItemPtr result;
    // Without a parent no file is read, and the import ends with a face count of 0. The result is
    // the item to select afterwards.
    if (parent)
        result = _importFinderStructureForFiles(structure, parent, run);
    if (run.activation)
        run.activation->registerPrepared(*this);

    // Unlike the flat import, a stopped one ends here without the closing notice and without the
    // messages about missing fonts.
    const bool announce = !_loadingThreadShouldStop;
    const QString finished = importedText(run.faceCount, startedAt);
    if (!_loadingThreadShouldStop) {
        if (run.faceCount == 0) {
            if (run.info->skipped() != 0)
                EngineBridge::informationalAlertPanelFromThread(
                    localizedString("Note"),
                    localizedString("Because already imported fonts were skipped, no fonts were imported."),
                    {localizedString("OK")});
            else
                EngineBridge::informationalAlertPanelFromThread(
                    localizedString(kNoFontsTitle),
                    nothingImportedMessage(run.filter != nullptr, *run.info),
                    {localizedString("OK")});
        }
    }
    // The new sets and folders must be in the list before one of them can be selected.
    EngineBridge::onMainThread([mainWindow] { mainWindow->reloadSourceList(); });
    if (result)
        EngineBridge::onMainThread([&] { mainWindow->selectSourceItem(result); });
    // Done after a stop as well: run.imported holds what came in before it.
    SmartGroupController::sharedController().addFontsToSortedListsBecauseImportedContainers(run.imported);
    EngineBridge::onMainThread([&run] {
        SmartGroupController::sharedController().refreshSmartGroupsForContainers(run.imported);
    });
    EngineBridge::onMainThread([mainWindow] { mainWindow->refreshFontList(); });
    EngineBridge::onMainThread([mainWindow] { mainWindow->importCancel(); }, false);
    finishImportRun(run);
    if (announce && run.rowsWritten)
        EngineBridge::postDesktopNotice(localizedString("Import Finished"), finished);
}

// Works on one folder and calls itself for those below it. CONTENT holds the font paths, SUB_ITEMS
// the child nodes, TITLE the name. Returns the item to select, or null if the node led to no set
// or folder.
SourceItemPtr FontController::_importFinderStructureForFiles(const QVariantMap &node,
                                                             const SourceItemPtr &parent,
                                                             ImportRun &run)
{
    FontContainerList here;
    // Two files can lead to the same container, for instance when a question is answered with an
    // existing one. The set lists it once, while the order of the files is kept.
    ContainerSet seen;
    for (const QString &path : node.value(QStringLiteral("CONTENT")).toStringList()) {
        if (_loadingThreadShouldStop)
            break;
        if (const FontContainerPtr container = importOneFileIntoBatch(path, run))
            if (seen.insert(container).second)
                here.append(container);
    }
    const QVariantList children = node.value(QStringLiteral("SUB_ITEMS")).toList();
    const QString title = node.value(QStringLiteral("TITLE")).toString();
    if (!here.isEmpty()) {
        // A node without children needs no new set when the parent is itself a set: the fonts join
        // it.
        if (children.isEmpty() && parent->type() == 7) {
            if (const auto set = asSet(parent))
                set->addContainers(here);
            return parent;
        }
        // The folder's own fonts get a set with its title. If there are children too, their items
        // are added to the same parent after it, and the first of those is returned in its place.
        const auto set = FontSet::setWithTitle(parent->validatedTitle(title), here, parent.get());
        parent->addSubSet(set);
        if (children.isEmpty())
            return set;
    }
    SourceItemPtr result;
    for (const QVariant &value : children) {
        if (_loadingThreadShouldStop)
            break;
        const QVariantMap child = value.toMap();
        SourceItemPtr childResult;
        // A child that has children becomes a folder, a child with only fonts becomes a set.
        // "Work" with a subfolder "Serif" gives a folder "Work" holding a set "Serif"; fonts lying
        // directly in "Work" form a set "Work" inside that folder.
        if (!child.value(QStringLiteral("SUB_ITEMS")).toList().isEmpty()) {
            const auto folder = FontSet::folderWithTitle(
                parent->validatedTitle(child.value(QStringLiteral("TITLE")).toString()), {},
                parent.get());
            // Linked before the recursion, so the sets below are added to a folder that is already
            // in the tree.
            parent->addSubSet(folder);
            _importFinderStructureForFiles(child, folder, run);
            childResult = folder;
        } else {
            childResult = _importFinderStructureForFiles(child, parent, run);
        }
        // The first child that gave an item is the one selected; children without fonts return
        // null and are passed over.
        if (!result)
            result = childResult;
    }
    return result;
}

// --- Questions ---

void FontController::cheackIfUserWantsToImportFontsIntoCollection()
{
    // The answer is the index of the button: 0 is Cancel, 1 is Proceed. Only Cancel has an effect,
    // and the caller finds it in the stop flag.
    const int answer = EngineBridge::criticalAlertPanelFromThread(
        localizedString("Warning"),
        localizedString("You're about to import fonts into a collection, which will cause them "
                        "all to be activated.\n\nIf you wish to continue anyway, click on "
                        "\"Proceed\"."),
        {localizedString("Cancel"), localizedString("Proceed")});
    if (answer == 0)
        _loadingThreadShouldStop = true;
}

// True means that the import is cancelled. False with an empty destination means go on with the
// fonts where they are; false with a folder means copy them there.
bool FontController::askCopyOrProceed(const QString &message, QString *destination)
{
    destination->clear();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // With managed fonts and option 0 there is nothing to ask, and the import goes on with an
    // empty destination.
    if (defaults.boolForKey(QStringLiteral("manageFonts"))
        && defaults.integerForKey(QStringLiteral("manageFontsOption")) == 0)
        return false;
    bool cancel = false;
    QString chosen;
    // The lambda writes to locals of this function, so the call has to finish before they are read
    // below.
    EngineBridge::onMainThread([&] {
        const int answer = Prompt::current().alert(
            localizedString("Warning"), message,
            {localizedString("Copy"), localizedString("Cancel"), localizedString("Proceed")},
            Prompt::Style::Critical);
        // The answers follow the order of the buttons: 0 Copy, 1 Cancel, 2 Proceed. Proceed leaves
        // both locals untouched, which means go on without copying.
        if (answer == 2)
            return;
        if (answer == 1) {
            cancel = true;
            return;
        }
        chosen = Prompt::current().chooseFolder(
            localizedString("Select Folder"),
            localizedString("Please select the folder where the fonts should be copied to."),
            localizedString("Select"),
            Paths::expandTilde(defaults.stringForKey(QStringLiteral("fontFolderLocation"))));
        const QFileInfo folder(chosen);
        // Closing the folder dialog without a choice cancels the import; it does not fall back to
        // importing in place.
        if (chosen.isEmpty()) {
            cancel = true;
        } else if (!folder.isDir() || !folder.isWritable()) {
            Prompt::current().alert(localizedString("Warning"),
                                    localizedString("The selected folder is not writable."),
                                    {localizedString("OK")}, Prompt::Style::Critical);
            // The folder is not asked for a second time: after the warning the import counts as
            // cancelled.
            cancel = true;
            chosen.clear();
        }
    });
    if (cancel)
        return true;
    *destination = chosen;
    return false;
}

// This and the two methods below differ only in their text; the result and the destination follow
// the rules of askCopyOrProceed.
bool FontController::breakBecauseFileOnRemovableMediaAndUserCanceled(QString *destination)
{
    return askCopyOrProceed(
        localizedString("You're about to import fonts from a removable media (CD, DVD, Disk "
                        "Image, File Server). When it's ejected, Typarium will lose access to "
                        "these fonts and no other application can use them.\n\nWe therefore "
                        "recommend to copy the fonts to your local hard drive.\n\nIf you wish to "
                        "continue anyway, click on \"Proceed\"."),
        destination);
}

bool FontController::breakBecauseFileInSuitcaseFileVaultAndUserCanceled(QString *destination)
{
    return askCopyOrProceed(
        localizedString("You're about to import fonts from the Extensis Suitcase Font Vault. If "
                        "it is removed, Typarium will lose access to these fonts and no other "
                        "application can use them.\n\nWe therefore recommend to copy the fonts "
                        "to your local hard drive.\n\nIf you wish to continue anyway, click on "
                        "\"Proceed\"."),
        destination);
}

bool FontController::breakBecauseFileInFontAgentDirectoryAndUserCanceled(QString *destination)
{
    return askCopyOrProceed(
        localizedString("You're about to import fonts from the FontAgent Pro Font directory. If "
                        "it is removed, Typarium will lose access to these fonts and no other "
                        "application can use them.\n\nWe therefore recommend to copy the fonts "
                        "to your local hard drive.\n\nIf you wish to continue anyway, click on "
                        "\"Proceed\"."),
        destination);
}
