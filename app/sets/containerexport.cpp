/*
 * Exports font containers as a folder or a zip archive on a worker thread. `copyContainers`
 * creates the job and starts `ExportJob::run`, which may ask the user first, gathers the files in
 * a temporary folder, and then moves that folder or an archive made from it to the destination.
 * The outcome is kept in the job and announced through the notice handler. `g_lock` guards the
 * handler and the weak reference to the latest job, which is how `stopCopyThread` reaches it.
 * Stopping is cooperative: the loops and the steps between them test the flag.
 */
#include "sets/containerexport.h"

#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/managedfontfolder.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "platform/threadstart.h"
#include "sets/sourceitem.h"
#include "sets/sourceitemtype.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <mutex>

namespace FileManager {

namespace {

std::mutex g_lock;
ExportNoticeHandler g_noticeHandler;
// Weak, so that remembering the latest job does not keep it alive. Starting another export
// replaces it, and `stopCopyThread` then no longer reaches the earlier one.
std::weak_ptr<ExportJob> g_lastJob;

void postNotice(const QString &title, const QString &message)
{
    // The handler is copied under the lock and called after it is released. A handler that calls
    // `setExportNoticeHandler` would otherwise lock the same mutex twice. It runs on the calling
    // thread, which for most notices is the worker.
    ExportNoticeHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_noticeHandler;
    }
    if (handler)
        handler(title, message);
    else
        qInfo().noquote() << title << message;
}

// Puts files whose names start with "._" under "__MACOSX", where macOS archives keep them:
// "Sub/._A.ttf" becomes "__MACOSX/Sub/._A.ttf", and "._A.ttf" at the top becomes
// "__MACOSX/._A.ttf". Other names pass unchanged.
QString zipEntryName(const QString &relative)
{
    const QString name = QFileInfo(relative).fileName();
    if (!name.startsWith("._"))
        return relative;
    const QString folder = QFileInfo(relative).path();
    return folder == "." ? "__MACOSX/" + name : "__MACOSX/" + folder + '/' + name;
}

} // namespace

// Copies one container into the folder: a multi-file container into a folder of its own,
// a single file beside the others (in a numbered folder when its name is taken).
bool copyFilesOfContainer(const FontContainerPtr &container, const QString &directory)
{
    if (container->isMultifile()) {
        // The title becomes a single folder name, so its slashes are replaced first; otherwise
        // "A/B" would make two levels.
        const QString folder = validPathFromPath(
            directory + '/' + stringByReplacingSlashWithColon(container->title()));
        QDir().mkpath(folder);
        return _copyContainer(container, folder + '/' + container->mainFilename(), false);
    }
    const QString target = directory + '/' + container->mainFilename();
    if (!QFileInfo::exists(target))
        return _copyContainer(container, target, false);
    // The folder is named after the file: if "A.ttf" is taken, the path asked for is "A.ttf 2" and
    // the copy keeps its own name inside it.
    const QString folder = validPathFromPath(target + " 2");
    QDir().mkpath(folder);
    return _copyContainer(container, folder + '/' + container->mainFilename(), false);
}

// Strips leading dots, so "..Fonts" becomes "Fonts". A name of dots alone has nothing left and
// gives the untitled name. An empty name stays empty, which tells `run` to choose one from the
// container's title.
QString cleanedExportName(const QString &name)
{
    if (name.isEmpty())
        return name;
    QString cleaned = stringByReplacingSlashWithColon(name);
    while (cleaned.startsWith('.')) {
        if (cleaned.size() < 2)
            return localizedString("Untitled Set");
        cleaned.remove(0, 1);
    }
    return cleaned;
}

void setExportNoticeHandler(ExportNoticeHandler handler)
{
    std::lock_guard guard(g_lock);
    g_noticeHandler = std::move(handler);
}

// Writes the tree below `folder` with entry names relative to it. On failure or stop it returns
// false with a reason in `*error` and leaves no file at `zipPath`. `*error` should be empty on
// entry, because some failures fill it only then.
bool writeZipArchive(const QString &folder, const QString &zipPath, const std::atomic_bool &stop,
                     QString *error)
{
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    // The error text belongs to the archive object, so it is copied before the object is freed.
    if (archive_write_open_filename(zip, QFile::encodeName(zipPath).constData()) != ARCHIVE_OK) {
        *error = QString::fromLocal8Bit(archive_error_string(zip));
        archive_write_free(zip);
        return false;
    }
    bool ok = true;
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // Gives a stable order, and puts a folder before its contents, since "a" sorts before "a/b".
    files.sort();
    for (const QString &path : std::as_const(files)) {
        if (stop) {
            *error = localizedString("The export was stopped.");
            ok = false;
            break;
        }
        const QFileInfo info(path);
        const QString relative = QDir(folder).relativeFilePath(path);
        archive_entry *entry = archive_entry_new();
        // The trailing slash marks a folder in a zip. Folder names do not go through
        // `zipEntryName`.
        const QByteArray entryName =
            (info.isDir() ? relative + '/' : zipEntryName(relative)).toUtf8();
        archive_entry_set_pathname_utf8(entry, entryName.constData());
        archive_entry_set_mtime(entry, info.lastModified().toSecsSinceEpoch(), 0);
        if (info.isDir()) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_size(entry, 0);
            ok = archive_write_header(zip, entry) == ARCHIVE_OK;
        } else {
            QFile file;
            ok = FileManager::openRegularFile(file, path);
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be set before the header is written. If the file could not be
            // opened, `ok` is already false and no header follows.
            archive_entry_set_size(entry, file.size());
            ok = ok && archive_write_header(zip, entry) == ARCHIVE_OK;
            while (ok && !file.atEnd()) {
                // Read in pieces of 65536 bytes, so a large font file is not held in memory whole.
                const QByteArray chunk = file.read(1 << 16);
                ok = archive_write_data(zip, chunk.constData(), chunk.size()) == chunk.size();
            }
            // An error of the file itself takes precedence over the archive's, which may have no
            // text when reading was what failed.
            if (!ok && error->isEmpty())
                *error = file.error() != QFile::NoError ? file.errorString()
                                                        : QString::fromLocal8Bit(archive_error_string(zip));
        }
        archive_entry_free(entry);
        if (!ok) {
            if (error->isEmpty())
                *error = QString::fromLocal8Bit(archive_error_string(zip));
            break;
        }
    }
    // Closing writes the zip's directory, so it can fail after all entries went well. An earlier
    // error keeps its own text, because the message is set only while `ok` is still true.
    if (archive_write_close(zip) != ARCHIVE_OK && ok) {
        *error = QString::fromLocal8Bit(archive_error_string(zip));
        ok = false;
    }
    archive_write_free(zip);
    if (!ok)
        QFile::remove(zipPath);
    return ok;
}

ExportJob::~ExportJob()
{
    // The worker's closure owns a reference, so the last one may be dropped on the worker itself,
    // where a join is impossible. Detaching also avoids destroying a joinable thread, which would
    // end the program.
    if (m_thread.joinable())
        m_thread.detach();
}

// After the first join the thread is no longer joinable, so a later call returns at once. It must
// not be called from the worker, which cannot join itself.
void ExportJob::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Returns null only for an empty list; otherwise the caller gets a job, even if its thread could
// not start. `structureSource`, when set, decides both the folder layout and the name of the
// result.
std::shared_ptr<ExportJob> copyContainers(const FontContainerList &containers,
                                          const QString &destination, int archiveType,
                                          const QString &name, bool replaceExistingFile,
                                          const std::shared_ptr<SourceItem> &structureSource)
{
    if (containers.isEmpty()) {
        postNotice(localizedString("Export Failed"), QString());
        return nullptr;
    }
    auto job = std::shared_ptr<ExportJob>(new ExportJob);
    {
        // Registered before the thread starts, so a stop that comes at once is not lost: `run`
        // does not reset the flag.
        std::lock_guard guard(g_lock);
        g_lastJob = job;
    }
    // The worker holds the job, so it lives until the worker ends.
    const bool started = Threads::start(job->m_thread, [job, containers, destination, archiveType,
                                                      name = cleanedExportName(name), replaceExistingFile,
                                                      structureSource] {
        job->run(containers, destination, archiveType, name, replaceExistingFile,
                 structureSource);
    });
    // A job that could not start has ended at once with its reason, as a failed one does.
    if (!started) {
        // No worker exists on this path, so nothing else writes `m_failure` at the same time.
        job->m_failure = Prompt::cannotStartWorkMessage();
        postNotice(localizedString("Export Failed"), job->m_failure);
    }
    return job;
}

void stopCopyThread()
{
    std::lock_guard guard(g_lock);
    if (auto job = g_lastJob.lock())
        job->stop();
}

void ExportJob::copySetWithStructure(const std::shared_ptr<SourceItem> &set,
                                     const QString &directory)
{
    FileManager::copySetWithStructure(set, directory, m_stop);
}

// Walks folder and server sets down to the sets that hold containers, making one folder per
// subset. The flag is tested before each subset and each container, so a stop takes effect after
// the copy in progress.
void copySetWithStructure(const std::shared_ptr<SourceItem> &set, const QString &directory,
                          const std::atomic_bool &stop)
{
    if (stop)
        return;
    if (set->type() == SourceItemTypeFolder || set->type() == SourceItemTypeServer) {
        for (const SourceItemPtr &subSet : set->subSets()) {
            if (stop)
                return;
            const QString folder =
                directory + '/' + stringByReplacingSlashWithColon(subSet->title());
            // Subsets with equal titles share one folder, as mkpath accepts an existing one.
            // `copyFilesOfContainer` then keeps files of the same name apart.
            QDir().mkpath(folder);
            copySetWithStructure(subSet, folder, stop);
        }
        return;
    }
    for (const FontContainerPtr &container : set->containers()) {
        if (stop)
            return;
        copyFilesOfContainer(container, directory);
    }
}

void ExportJob::run(FontContainerList containers, QString destination, int archiveType,
                    QString name, bool replaceExistingFile,
                    std::shared_ptr<SourceItem> structureSource)
{
    // Records the reason before the notice goes out, so a handler that looks at the job finds it
    // set.
    auto fail = [this](const QString &reason) {
        m_failure = reason;
        postNotice(localizedString("Export Failed"), reason);
    };
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey("warnBeforeExportingEnabled")) {
        qint64 faces = 0;
        for (const FontContainerPtr &container : containers)
            faces += qint64(container->count());
        // Faces are counted over all containers and the limit itself already asks: with a limit of
        // 10, containers of 3 and 7 faces bring up the question.
        if (faces >= defaults.integerForKey("warnBeforeExportingNumber")) {
            const QString message =
                faces == 1 ? localizedString("Do you really want to export one font?")
                           : localizedString("Do you really want to export %1 fonts?").arg(faces);
            const int answer = Prompt::current().alert(
                localizedString("Warning"), message,
                {localizedString("Export"), localizedString("Cancel")}, Prompt::Style::Critical);
            // 0 is the first button, Export. Any other answer ends the job without a notice and
            // without a failure text.
            if (answer != 0)
                return;
        }
    }

    // Deleted with its contents when `run` returns, so the gathered files and an unfinished
    // archive do not stay behind on any of the returns below.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(work.errorString());
    const QString gather = work.filePath("export");
    QDir().mkpath(gather);

    // Containers whose file moved since the import are exported from where they are now.
    {
        // One transaction spans the loop. A stop breaks out of the loop instead of returning, so
        // the commit is still reached; the flag is tested again after it.
        DBController::sharedController().beginTransaction();
        for (const FontContainerPtr &container : containers) {
            if (m_stop)
                break;
            if (!QFileInfo::exists(container->path()))
                container->fixPathUsingAliasIfNeeded();
        }
        DBController::sharedController().commitTransaction();
    }
    if (m_stop)
        return fail(localizedString("The export was stopped."));

    QString resultName = name;
    if (structureSource) {
        // Calls the member function, which passes the job's own stop flag on. The set's title
        // replaces any name that was handed in.
        copySetWithStructure(structureSource, gather);
        resultName = stringByReplacingSlashWithColon(structureSource->title());
    } else if (containers.size() == 1) {
        const FontContainerPtr &container = containers.first();
        // A lone container goes straight into the gather folder, without a folder of its own even
        // when it has several files.
        _copyContainer(container, gather + '/' + container->mainFilename(), false);
        if (resultName.isEmpty())
            resultName = stringByReplacingSlashWithColon(container->title());
    } else {
        for (const FontContainerPtr &container : containers) {
            if (m_stop)
                break;
            copyFilesOfContainer(container, gather);
        }
        if (resultName.isEmpty())
            resultName = localizedString("Untitled");
    }
    if (m_stop)
        return fail(localizedString("The export was stopped."));
    // The results of the single copies are not used above; an empty gather folder is what shows
    // that nothing could be copied.
    if (QDir(gather).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        return fail(localizedString("None of the font files could be copied."));
    // Titles do not pass through `cleanedExportName`, so these names are still possible here. "."
    // would mean the destination itself and ".." its parent.
    if (resultName.isEmpty() || resultName == "." || resultName == "..")
        resultName = localizedString("Untitled");

    const QString namePath = destination + '/' + resultName;
    if (!QDir().mkpath(destination))
        return fail(localizedString("The folder \"%1\" could not be created.").arg(destination));
    QString result;
    QString error;
    if (archiveType == ExportFolder) {
        result = validPathFromPath(namePath);
        if (!moveItemAtPath(gather, result, &error))
            return fail(error);
    } else {
        const QString zip = work.filePath("export.zip");
        if (!writeZipArchive(gather, zip, m_stop, &error))
            return fail(error);
        if (replaceExistingFile) {
            // An ending already there is kept in whatever case it has: "Fonts.ZIP" stays, "Fonts"
            // becomes "Fonts.zip".
            result = namePath.endsWith(".zip", Qt::CaseInsensitive) ? namePath : namePath + ".zip";
            // Beside the old archive first, then over it: the old one stays until the new
            // one is whole.
            const QString staged = validPathFromPath(result + ".part");
            if (!moveItemAtPath(zip, staged, &error))
                return fail(error);
            // Both paths lie in the same folder, so the rename stays within one file system and
            // replaces the old archive in one step. A folder of that name is refused, and the
            // staged file is removed on failure.
            if (QFileInfo(result).isDir() || std::rename(QFile::encodeName(staged).constData(),
                                                         QFile::encodeName(result).constData()) != 0) {
                removeItemAtPath(staged);
                return fail(localizedString("\"%1\" could not be replaced.").arg(result));
            }
        } else {
            result = validZipPathFromPath(namePath);
            if (!moveItemAtPath(zip, result, &error))
                return fail(error);
        }
    }
    if (m_stop) {
        removeItemAtPath(result);
        return fail(localizedString("The export was stopped."));
    }
    // Set only here, after the last test of the stop flag, so a run that failed does not set a
    // result path.
    m_result = result;
    const QFileInfo info(result);
    const QString folder = info.path();
    // The folder's name changes only the wording: a path ending in "/Desktop" gets the shorter
    // text.
    postNotice(localizedString("Export Finished"),
               folder.endsWith("/Desktop")
                   ? localizedString("Created \"%1\" on Desktop").arg(info.fileName())
                   : localizedString("Created \"%1\" in \"%2\"").arg(info.fileName(), folder));
}

} // namespace FileManager
