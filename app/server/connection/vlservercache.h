#pragma once
// The local copies of one font server's files, in the user's own cache:
//   <cache>/Velmora/Typarium/Server/<databaseIdentifier>/<containerId>/<fileName>
// Folders are made 0700 and nothing else's mode is touched; names from the server become
// single path components only; links found in the cache are never followed, not when
// writing and not when removing. A download counts only once the file's size and MD5 match
// the server's record.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class VLContainer;
class VLFile;
class VLServerController;
class VLSocketConnection;
class VLXMLParser;

class VLServerLightContainerController
{
public:
    // The transport's file download (request 701): the reply, or null when none came. The file
    // goes into folder under the record's "fileName". Resource forks are asked for as plain
    // files; the cache stores them in their fork form itself.
    using FileDownloader = std::function<std::shared_ptr<VLXMLParser>(
        const std::shared_ptr<VLFile> &file, const std::string &folder, bool resourceFork,
        const std::shared_ptr<VLSocketConnection> &connection)>;

    VLServerLightContainerController(std::string databaseIdentifier, FileDownloader downloader);

    // The folder of all servers' copies; created 0700 by _updateBasePath().
    static std::string cacheRoot();
    // This server's folder, created when missing; empty when the identifier cannot name a
    // folder or the folder cannot be made (then lastError() says why).
    std::string _updateBasePath();
    const std::string &databaseIdentifier() const { return m_databaseIdentifier; }

    // Record of a local file: "path", "fileName", "fileSize", "md5Hash" and, for the resource
    // fork, "fileHFSType". Null when nothing readable is there, when the path is a folder or a
    // link, or when the resource fork asked for is missing or empty.
    static std::shared_ptr<VLFile> VLFileForPath(const std::string &path, bool useResourceFork);

    // Whether the copy at filePath matches the server's record; a copy that does not is
    // removed (without following a link).
    bool _fileOnDiskIsValid(const VLFile &serverFile, int formatType, const std::string &filePath);

    // Fetches every missing or stale file of the container; true when all are present and
    // match their records afterwards. A failure removes the container's folder.
    bool _downloadFilesForContainer(const std::shared_ptr<VLContainer> &container,
                                    const std::shared_ptr<VLSocketConnection> &connection = {});

    // Gives the container its "fileName" (the file that stands for it) and answers its format.
    static int _updateContainerFileName(const std::shared_ptr<VLContainer> &container);

    // Where a container's copies live; empty for an unusable record.
    std::string containerFolder(const VLContainer &container);
    // Whether the container record can name local files at all (see the class comment).
    static bool isUsableContainer(const VLContainer &container);

    // Cleaning one container's copies, limited to this server's folder.
    bool removeContainerFolder(const std::string &containerId);

    std::string lastError() const;

    // The digests of copies verified since the last call go into the server's cache database
    // ("localFileDigests"), so that the first check after a start reads only files whose
    // identity (device, inode, size, modification and change time) changed. Rows that do not
    // parse are ignored. False when the database could not be written (kept for next time).
    bool saveVerifiedDigests();
    // Drops the digests known in memory (as a new start does); the stored ones load again.
    // Tests and benchmarks stand for a restart with it.
    static void forgetDigestsInMemory();
    // How many local files have been read to compute their digest, in this process.
    static uint64_t filesHashed();

    // The 701 exchange over the server's own connections, for the downloader.
    static std::shared_ptr<VLXMLParser> downloadFileWithServer(
        VLServerController &server, const std::shared_ptr<VLFile> &file, const std::string &folder,
        bool resourceFork, const std::shared_ptr<VLSocketConnection> &connection);

    // Formats 1 (Mac TrueType suitcase) and 2 (Mac PostScript) keep their data in the fork.
    static bool usesResourceFork(int formatType) { return formatType == 1 || formatType == 2; }

private:
    struct FreshDigest
    {
        bool fresh = false; // false in the unsaved list: the row goes
        struct stat info{};
        std::string md5;
    };
    // VLFileForPath; justWritten: the copy was just downloaded here (see the digest memory).
    // fresh: set when the digest was computed now and is worth keeping.
    static std::shared_ptr<VLFile> localRecord(const std::string &path, bool useResourceFork, bool justWritten,
                                               FreshDigest *fresh);
    void loadStoredDigests();
    // "<containerId>/<fileName>" of a copy in this server's folder, else empty.
    std::string copyName(const std::string &path) const;
    void rememberDigest(const std::string &path, const FreshDigest &digest);
    void forgetDigest(const std::string &path);
    void setError(std::string message);
    bool removeBelowBase(const std::string &name);

    std::string m_databaseIdentifier;
    FileDownloader m_downloader;
    mutable std::mutex m_lock;
    std::string m_basePath;
    std::string m_lastError;
    std::once_flag m_storedLoaded;
    std::map<std::string, FreshDigest> m_unsavedDigests;
};

// Removes path and, for a real folder, everything in it, never following a link: a link is
// removed itself, its target stays. True when nothing is left at path.
bool removeTreeWithoutFollowingLinks(const std::string &path);
// Creates one folder 0700 (its parent must exist) and answers whether a real folder of this
// user stands there; a link, a file or another user's folder is refused.
bool makePrivateFolder(const std::string &path);
