#pragma once

#include "library/librarytypes.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class SourceItem;

// Copying fonts out of the library: the files of the chosen containers are gathered in a
// private temporary folder on a worker thread, turned into a folder or a zip archive and
// placed at the destination under a name that does not collide. (Disk images do not exist
// on Linux and are not offered.)
namespace FileManager {

enum ExportArchiveType { ExportZipArchive = 0, ExportFolder = 2 };

class ExportJob
{
public:
    ~ExportJob();
    // Stops the export; partial output is removed.
    void stop() { m_stop = true; }
    bool isStopped() const { return m_stop; }
    // Waits for the worker to end.
    void wait();
    // After the end: the result's path (empty on failure or stop) and the failure reason.
    QString resultPath() const { return m_result; }
    QString failureReason() const { return m_failure; }

private:
    friend std::shared_ptr<ExportJob> copyContainers(const FontContainerList &, const QString &,
                                                     int, const QString &, bool,
                                                     const std::shared_ptr<SourceItem> &);
    void run(FontContainerList containers, QString destination, int archiveType, QString name,
             bool replaceExistingFile, std::shared_ptr<SourceItem> structureSource);
    void copySetWithStructure(const std::shared_ptr<SourceItem> &set, const QString &directory);
    std::atomic_bool m_stop{false};
    std::thread m_thread;
    QString m_result;
    QString m_failure;
};

// Receives the export's desktop notices ("Export Finished", "Export Failed"); by default
// they are logged. May be called on the worker thread.
using ExportNoticeHandler = std::function<void(const QString &title, const QString &message)>;
void setExportNoticeHandler(ExportNoticeHandler handler);

// Starts the export and returns at once; null when there is nothing to export (the
// "Export Failed" notice is posted). A previous export still running keeps its own token.
// With a structure source (a set, folder or smart set) the result is filled from it: a
// folder or server item becomes one sub-folder per sub-set, recursively, any other set
// its containers' files side by side; the result is then named after the source.
std::shared_ptr<ExportJob> copyContainers(const FontContainerList &containers,
                                          const QString &destination, int archiveType,
                                          const QString &name = QString(),
                                          bool replaceExistingFile = false,
                                          const std::shared_ptr<SourceItem> &structureSource = {});
// Stops the export started last.
void stopCopyThread();

// The cleaned name of an export: "/" becomes ":", leading dots go, a name of fewer than
// two characters becomes "Untitled Set".
QString cleanedExportName(const QString &name);

// Copies one container's files into the folder: a multi-file container into a folder of its
// own, a single file beside the others (in a numbered folder when its name is taken).
bool copyFilesOfContainer(const FontContainerPtr &container, const QString &directory);

// The files of the set below the folder: a folder or server item as one sub-folder per
// sub-set, recursively, any other set its containers' files side by side.
void copySetWithStructure(const std::shared_ptr<SourceItem> &set, const QString &directory,
                          const std::atomic_bool &stop);

// Writes the folder's contents into a zip archive; AppleDouble "._" files go below
// "__MACOSX/" as on the Mac. False with the reason on failure or when stop turns true.
bool writeZipArchive(const QString &folder, const QString &zipPath, const std::atomic_bool &stop,
                     QString *error);

} // namespace FileManager
