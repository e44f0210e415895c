#pragma once
// Brings one font server's fonts to the machine. A download run asks the server which
// containers the user may have (all of them, naming the ones known here so that the server
// answers only what changed, or only the chosen ones), keeps the containers whose files are
// here as full containers and the others as empty ones (known from the server's records),
// fetches the files of those that are to come over one connection, and records the result in
// the server's container controller and cache database. A refused list changes nothing.

#include "activation/fontcontroller.h"
#include "library/librarytypes.h"
#include "server/connection/vlsocketconnection.h"
#include "sets/specialset.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class VLContainer;
class VLServerLightContainerController;
class VLSocketController;

// What shows a download run's progress. Every call comes on the main thread.
class VLDownloadProgress
{
public:
    virtual ~VLDownloadProgress() = default;
    // fonts 0: the fonts are not counted yet (preparing: the server is being asked).
    virtual void beginFontFileDownload(qint64 fonts) = 0;
    virtual void updateFontFileDownloadProgress(qint64 done) = 0;
    virtual void endFontFileDownload() = 0;
    // Another sheet stands where the progress would go: the run does nothing.
    virtual bool isBlocked() const { return false; }
};

// One download run as the callers ask for it.
struct VLDownloadRun
{
    FontContainerList containers; // the chosen ones; with selectedOnly false they only limit the files fetched
    bool downloadFiles = false;
    bool selectedOnly = false; // ask for the chosen containers only (else all the user may see)
    ActivationObjectList toActivate; // fonts or containers activated once their files are here
    bool doNotReloadSources = false;
    bool reactivateFonts = false;
    qint64 selectSourceID = 0;
    bool ignoreAutodownloadFonts = false;
    VLDownloadProgress *progress = nullptr;
    // No alert waits for the user (a host program waits for its reply): problems are logged.
    bool quiet = false;
};

struct VLDownloadOutcome
{
    bool answered = false; // the server's list came with status 1
    FontContainerList downloaded; // containers whose files arrived in this run
    bool containersDeleted = false;
    bool cancelled = false;
    QString error;
};

class VLServerContainerLoader
{
public:
    // listsWithOneRequest: the server answers request 410 (1.8, build 8623 and later); older
    // ones are asked with 403 and 402.
    VLServerContainerLoader(const SpecialSet::Ptr &serverItem, QString databaseIdentifier,
                            VLSocketController &socketController, std::function<bool()> listsWithOneRequest);
    ~VLServerContainerLoader();

    // The server's list and the files asked for; the caller reloads the sets and activates.
    VLDownloadOutcome _downloadContainers(const VLDownloadRun &run);
    // One container fetched on demand (request 750 for its record, then its files) on a
    // connection of its own; true when its files are here now.
    bool autodownloadContainer(const FontContainerPtr &container);
    // Request 503: the containers are deleted on the server (each named once). Only once the
    // server agreed do they leave the server's items, its containers and its cache database;
    // their local copies stay. False when refused (the server's reason is shown).
    bool removeContainersFromServer(const FontContainerList &containers);
    // Stops a running download (or a removal) at once: the request it waits for ends without
    // a reply, and no further container is fetched.
    void cancelDataTransfer();
    // Request 906: the fonts the server is deleting leave use and this machine (their copies
    // here and under the other server identities the reply names), then request 920 tells
    // the server. Names from the reply only ever name a folder below the server cache.
    void deletePendingDeleted();
    // The fonts whose files are here, as the cache database last recorded them: loaded once,
    // when the controller knows none yet, so the sets list their fonts offline and after a
    // restart.
    void loadFromCache();
    // Takes the server's fonts out of use (the offline period ended): deactivated without
    // touching what the library records as active.
    void deactivateServerFonts();

private:
    // Records the containers whose files are here, with their faces, in the cache database.
    void storeInCache(const FontContainerList &containers);
    void forgetInCache(const QList<quint64> &containerIDs);
    FontContainerPtr containerWithValidFiles(const std::shared_ptr<VLContainer> &record);
    FontContainerPtr emptyContainer(const std::shared_ptr<VLContainer> &record, int format);
    bool filesAreValid(const std::shared_ptr<VLContainer> &record);
    void enter(const FontContainerPtr &container);

    SpecialSet::Ptr m_serverItem;
    QString m_databaseIdentifier;
    VLSocketController &m_socketController;
    std::function<bool()> m_listsWithOneRequest;
    std::unique_ptr<VLServerLightContainerController> m_files;
    bool m_loadedFromCache = false;
    std::atomic<bool> m_cancel{false};
    VLRequestCancel m_requests; // what a run or a removal waits for
};
