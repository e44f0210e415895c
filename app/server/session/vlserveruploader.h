#pragma once
// Puts fonts of the local library on a font server: each container is offered with request
// 700, the files the server asks for follow zipped with request 710, and the container's
// descriptive data and faces with request 712. The local files are only ever read. The run
// itself is free of the main thread; the caller shows its progress and completes it.

#include "library/librarytypes.h"
#include "sets/fontset.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class VLMapObject;
class VLSocketConnection;
class VLSocketController;

class FontFormatFilter;
class FontImportReportInfo;

// What the licence sheet asks before an upload.
struct VLUploadLicense
{
    int count = 1;
    QString name;
    QString location;
    QString comment;
    QString custom[5];
    // A server with the extended licence information takes only the fields it shows: their
    // field indexes (1001 to 1003, 1 to 5).
    bool extended = false;
    QSet<int> shownFields;
};

class VLServerUploader
{
public:
    // The reason to keep the licence sheet open, or none when the count may be used.
    static std::optional<QString> licenseCountError(const QString &countText);
    // The licence record copied into every container record. Servers of build 8362 and older
    // expect single quotes doubled in the texts.
    static std::shared_ptr<VLMapObject> licenseRecord(const VLUploadLicense &license, quint64 serverBuild);
    // The user default that remembers the count last entered for the server.
    static QString licenseCountKey(const QString &databaseIdentifier);
    // The containers that may go to a server: not the streaming service's, no web fonts.
    static FontContainerList uploadable(const FontContainerList &containers);

    struct Outcome
    {
        bool stopped = false;       // a refusal ended the run; nothing is to be completed
        // Why the run stopped: the server's reason for a refusal, or which font did not get
        // there when its file or its description was cut off (the containers uploaded before
        // it are still completed, that one is left out).
        QString error;
        bool errorShown = false;    // the server's alert has told the user already
        int uploaded = 0;           // containers whose files the server took (or re-took)
        int alreadyThere = 0;       // containers the server had already
        // Local containerID to the server's "containerId", for every container accepted.
        QHash<quint64, qint64> localToServer;
        // The run's connection, which the completion goes on using.
        std::shared_ptr<VLSocketConnection> connection;
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    VLServerUploader(VLSocketController &socketController, std::shared_ptr<VLMapObject> license);

    // The whole run on one connection. The cancel flag is read between containers; a file
    // upload without reply sets it.
    Outcome uploadContainers(const FontContainerList &containers, const Progress &progress,
                             std::atomic<bool> &cancel);
    // Font files, and the font files inside folders, read here and offered one by one; the
    // progress counts the files. Formats the filter excludes, web fonts and files of the
    // streaming service count as filtered out in the report; unreadable files are skipped.
    Outcome uploadPaths(const QStringList &paths, const FontFormatFilter *filter, const QString &databaseIdentifier,
                        const Progress &progress, std::atomic<bool> &cancel, FontImportReportInfo *report);

private:
    // False when the run must stop.
    bool uploadContainer(const FontContainerPtr &container, const std::shared_ptr<VLSocketConnection> &connection,
                         Outcome &outcome, std::atomic<bool> &cancel, FontImportReportInfo *report = nullptr);

    VLSocketController &m_socketController;
    std::shared_ptr<VLMapObject> m_license;
};

class VLServerSession;

// One upload as the user asked for it: into a server set, or into a new set under a folder
// or the server item.
struct VLUploadRequest
{
    FontContainerList containers;
    // Files and folders of the file system instead of library fonts, with the formats left out.
    QStringList paths;
    std::shared_ptr<FontFormatFilter> formatFilter;
    // A local set, smart set or folder copied to the server with its structure.
    FontSet::Ptr templateSet;
    FontSet::Ptr set;
    bool createNewSet = false;
    QString newSetName;
    SourceItemPtr newSetParent;
};

struct VLUploadResult
{
    bool completed = false;  // the run reached its end (possibly cancelled, or ended by a font that did not get there)
    QString error;           // why it stopped otherwise, or which font did not get there
    bool errorShown = false; // the server's own alert said so already
    qint64 setId = 0;        // the server set that took the fonts, 0 for none
    int uploaded = 0;
    int alreadyThere = 0;
    // What an upload of files did, for the import report.
    std::shared_ptr<FontImportReportInfo> report;
};

// Runs the upload on a worker while the main thread's event loop turns (progress reaches
// `progress` there), then puts the fonts into the set, lists the server's fonts again and
// reloads its sets. Main thread only.
VLUploadResult runServerUpload(VLServerSession &session, const VLUploadRequest &request, const VLUploadLicense &license,
                               const VLServerUploader::Progress &progress, std::atomic<bool> &cancel);
