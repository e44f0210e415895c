#pragma once
// Brings one font server's fonts to the machine: asks the server which containers the user
// may see, keeps the ones whose files are here as full containers and the others as empty
// ones (known from the server's records), fetches files through the verified local copies,
// and hands the result to the server's container controller. The controller's list is
// swapped only after a good reply, so a failed request keeps the fonts the user had.

#include "library/librarytypes.h"
#include "sets/specialset.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class VLContainer;
class VLServerLightContainerController;
class VLSocketController;

class VLServerContainerLoader
{
public:
    VLServerContainerLoader(const SpecialSet::Ptr &serverItem, QString databaseIdentifier,
                            VLSocketController &socketController);
    ~VLServerContainerLoader();

    // Request 410: the containers the user may see; with downloadFiles their missing files
    // are fetched too. False (and the list unchanged) when the server gave no good reply.
    bool refreshContainers(bool downloadFiles, QString *error = nullptr);
    // Fetches the files of these containers of this server (the ones not here yet) and puts
    // the full containers in their place; answers how many were fetched.
    int downloadContainers(const FontContainerList &containers);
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
    // Records the containers whose files are here, with their faces, in the cache database;
    // with `onlyThese`, the rows of every other container go (they are no longer listed).
    void storeInCache(const FontContainerList &containers, bool onlyThese);
    FontContainerPtr containerWithValidFiles(const std::shared_ptr<VLContainer> &record);
    FontContainerPtr emptyContainer(const std::shared_ptr<VLContainer> &record, int format);
    bool filesAreValid(const std::shared_ptr<VLContainer> &record);

    // The server's records of the last good container list, for later downloads.
    std::map<quint64, std::shared_ptr<VLContainer>> m_records;
    SpecialSet::Ptr m_serverItem;
    QString m_databaseIdentifier;
    VLSocketController &m_socketController;
    std::unique_ptr<VLServerLightContainerController> m_files;
    bool m_loadedFromCache = false;
};
