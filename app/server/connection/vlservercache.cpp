/*
 * Keeps local copies of a font server's files, one folder per container below one folder per
 * server, and fetches only those that do not match the server's record. _downloadFilesForContainer
 * checks each file by size and MD5, downloads what fails the check and checks it again. Digests go
 * through three stages: the process-wide DigestCache, the controller's m_unsavedDigests, and the
 * localFileDigests table written by saveVerifiedDigests. Names sent by the server are checked
 * before they become part of a path, and deletions do not follow links below the folder they start
 * in.
 */
#include "server/connection/vlservercache.h"

#include "additions/sqlitedb.h"
#include "fontfile/resourcefork.h"
#include "library/dbcontroller.h"
#include "library/sqlbatch.h"
#include "platform/paths.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketconnection.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlsupport.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <map>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace {

// Deeper than any container folder can be; a planted tree is not followed further.
constexpr int kMaxRemovalDepth = 32;

// Removes one entry relative to an open folder and recurses for directories. True means that the
// entry is gone, including when it was already missing.
bool removeAt(int parent, const char *name, int depth)
{
    struct stat info;
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (depth > kMaxRemovalDepth)
        return false;
    // Opened relative to the parent and without following links: if the directory was replaced by
    // a link after the fstatat, this open fails instead of leading into another tree.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The names are collected before anything is removed, because deleting entries while readdir
    // is still walking the folder leaves open which ones it reports.
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            names.push_back(entryName);
    }
    // The recursive call stands before "&& ok", so the remaining entries are still removed after
    // one has failed.
    bool ok = true;
    for (const std::string &entryName : names)
        ok = removeAt(::dirfd(dir), entryName.c_str(), depth + 1) && ok;
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

bool existsWithoutFollowing(const std::string &path)
{
    // lstat also finds a link whose target is missing, which a stat would report as absent.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A container id is a decimal number and nothing else.
bool isDecimal(const std::string &text)
{
    // The empty text has to be refused here, as the loop below would let it pass.
    if (text.empty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string md5Hex(const char *bytes, size_t length)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Fed in slices: the view's length is an int on some Qt versions.
    constexpr size_t kSlice = size_t(1) << 30;
    // For a length of 0 the loop does not run, and the result is the MD5 of empty input; bytes may
    // then be null.
    for (size_t at = 0; at < length; at += kSlice)
        hash.addData(QByteArrayView(bytes + at, qsizetype(std::min(kSlice, length - at))));
    return hash.result().toHex().toStdString();
}

// Digests of local copies, so that checking an unchanged server's files again reads none of
// them: an entry holds only while the file's identity, size and both change times are the
// same (the change time cannot be set back by anyone).
class DigestCache
{
public:
    static DigestCache &shared()
    {
        static DigestCache cache;
        return cache;
    }

    std::optional<std::string> find(const std::string &path, const struct stat &info)
    {
        // An entry whose key differs is left in place and simply not used; a later store
        // overwrites it.
        std::lock_guard guard(m_lock);
        const auto found = m_entries.find(path);
        if (found == m_entries.end() || !(found->second.key == keyOf(info)))
            return std::nullopt;
        return found->second.md5;
    }

    // justWritten: the cache itself has just written the copy into its private folder and
    // checked it against the server's record; nothing else writes there, so its digest holds
    // although its times are fresh. Otherwise a file changed within the file system's time
    // granularity of now could change again unseen: only files that have been left alone for
    // a moment are remembered.
    bool store(const std::string &path, const struct stat &info, const std::string &md5, bool justWritten = false)
    {
        // File times come from the real-time clock, so the comparison needs that clock too. A file
        // changed at second 100 is refused at 102 and accepted at 103; one with a time in the
        // future gives a negative age and is refused as well.
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (!justWritten
            && (now.tv_sec - info.st_mtim.tv_sec < kSettledSeconds || now.tv_sec - info.st_ctim.tv_sec < kSettledSeconds))
            return false;
        std::lock_guard guard(m_lock);
        // A full cache is emptied as a whole. That costs only reading files again, not
        // correctness.
        if (m_entries.size() >= kMaxEntries)
            m_entries.clear();
        m_entries[path] = {keyOf(info), md5};
        return true;
    }

    // A digest read back from the server's cache database; kept only when nothing newer is known.
    void restore(const std::string &path, const struct stat &info, const std::string &md5)
    {
        std::lock_guard guard(m_lock);
        // emplace leaves an existing entry alone, so a digest computed in this run wins over a
        // stored one.
        if (m_entries.size() < kMaxEntries)
            m_entries.emplace(path, Entry{keyOf(info), md5});
    }

    void clear()
    {
        std::lock_guard guard(m_lock);
        m_entries.clear();
    }

    void forget(const std::string &path)
    {
        std::lock_guard guard(m_lock);
        m_entries.erase(path);
    }

    // Atomic because it is counted and read outside m_lock.
    std::atomic<uint64_t> filesHashed{0};

private:
    static constexpr size_t kMaxEntries = 500'000;
    static constexpr time_t kSettledSeconds = 3;
    struct Key
    {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        struct timespec changed;
        bool operator==(const Key &o) const
        {
            return device == o.device && inode == o.inode && size == o.size
                   && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
                   && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
        }
    };
    struct Entry
    {
        Key key;
        std::string md5;
    };
    static Key keyOf(const struct stat &info)
    {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
};

// Writes a four-byte type as text in single quotes, high byte first: 0x73666e74 becomes 'sfnt'
// with its quotes, six characters in all. _updateContainerFileName and moveIntoResourceFork expect
// this quoted form.
std::string typeText(uint32_t type)
{
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((type >> shift) & 0xff);
    return text + "'";
}

// One write may take only part of the bytes, so the loop moves on by what was taken. An
// interrupted call is repeated; any other error, or a write of nothing, gives up.
bool writeAll(int fd, const char *bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

// Appends the high byte first whatever the machine's own order: 9 becomes 00 00 00 09.
void putBigEndian(std::string &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// A Mac font's resource fork lives on this system in an AppleDouble sidecar "._name" beside
// an empty data file, with the HFS type in its Finder info. The transport delivers the fork's
// bytes as a plain file at the font's place; they move into the sidecar here.
bool moveIntoResourceFork(const std::string &folder, const std::string &name, const std::string &hfsType)
{
    const std::string path = folder + "/" + name;
    const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string fork;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(in);
            if (n < 0)
                return false;
            break;
        }
        fork.append(chunk, size_t(n));
    }
    // The sidecar stores the fork's length in 32 bits, so a longer fork cannot be described. An
    // empty one counts as a failed delivery.
    if (fork.empty() || fork.size() > UINT32_MAX)
        return false;

    // 26 bytes of fixed header (4 + 4 + 16 + 2) and two entries of 12 bytes make 50. The Finder
    // info therefore starts at 50 and the fork at 50 + 32 = 82; these offsets go into the entries
    // below, so header and constants must change together.
    constexpr uint32_t kHeaderSize = 26 + 2 * 12;
    constexpr uint32_t kFinderInfoSize = 32;
    std::string sidecar;
    putBigEndian(sidecar, 0x00051607);
    putBigEndian(sidecar, 0x00020000);
    sidecar.append(16, '\0');
    sidecar += '\0';
    // Together with the zero byte before it this is the two-byte entry count, 2. Each entry that
    // follows is an id, an offset and a length.
    sidecar += char(2);
    putBigEndian(sidecar, 9); // Finder info
    putBigEndian(sidecar, kHeaderSize);
    putBigEndian(sidecar, kFinderInfoSize);
    putBigEndian(sidecar, 2); // resource fork
    putBigEndian(sidecar, kHeaderSize + kFinderInfoSize);
    putBigEndian(sidecar, uint32_t(fork.size()));
    std::string finderInfo(kFinderInfoSize, '\0');
    // Only a quoted type of exactly four characters is taken over. Otherwise the Finder info stays
    // all zero, and the fork is still written.
    if (hfsType.size() == 6 && hfsType.front() == '\'' && hfsType.back() == '\'')
        finderInfo.replace(0, 4, hfsType.substr(1, 4));
    sidecar += finderInfo;

    const std::string sidecarPath = folder + "/._" + name;
    // An older sidecar has to go first, since the O_EXCL below refuses to open an existing file.
    if (!removeTreeWithoutFollowingLinks(sidecarPath))
        return false;
    const int out = ::open(sidecarPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    const bool written = writeAll(out, sidecar.data(), sidecar.size()) && writeAll(out, fork.data(), fork.size());
    // The result of close counts too, as some file systems report a failed write only then.
    if (::close(out) != 0 || !written)
        return false;
    // The data file is emptied last: until the sidecar is complete, the plain file holds the only
    // copy of the fork on disk.
    const int data = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (data < 0)
        return false;
    ::close(data);
    return true;
}

} // namespace

// Splits the path into parent and leaf and removes the leaf relative to the opened parent: "/a/b/"
// gives "/a" and "b". Links in the parent's own path are followed; a link at the leaf or below is
// removed as a link.
bool removeTreeWithoutFollowingLinks(const std::string &path)
{
    if (path.empty())
        return false;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // A path that ends in "." or ".." would name the folder itself or its parent, and "/" leaves
    // no leaf at all.
    if (leaf.empty() || leaf == "." || leaf == "..")
        return false;
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without a parent there is nothing to remove, which counts as success.
    if (fd < 0)
        return errno == ENOENT;
    const bool ok = removeAt(fd, leaf.c_str(), 0);
    ::close(fd);
    return ok;
}

// Makes a single level, so the parent must exist. A folder that is already there is accepted only
// if it is a real directory owned by this user; lstat makes a link fail that test.
bool makePrivateFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Only a folder of ours, in our own cache, is ever tightened.
    if ((info.st_mode & 077) && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

VLServerLightContainerController::VLServerLightContainerController(std::string databaseIdentifier,
                                                                   FileDownloader downloader)
    : m_databaseIdentifier(std::move(databaseIdentifier)), m_downloader(std::move(downloader))
{
}

std::string VLServerLightContainerController::cacheRoot()
{
    return QFile::encodeName(Paths::serverCacheDirectory()).toStdString();
}

void VLServerLightContainerController::setError(std::string message)
{
    // Logged before the message is moved into m_lastError. The function takes m_lock itself, so it
    // is called without the lock held.
    qWarning("Font server files: %s", message.c_str());
    std::lock_guard guard(m_lock);
    m_lastError = std::move(message);
}

std::string VLServerLightContainerController::lastError() const
{
    std::lock_guard guard(m_lock);
    return m_lastError;
}

// Makes the server's folder if needed and answers its path, or an empty string after setting the
// error. Callers must check for empty, or they would build paths from the root.
std::string VLServerLightContainerController::_updateBasePath()
{
    const auto identifier = PathComponent::fromString(m_databaseIdentifier);
    if (!identifier) {
        setError("The server's identifier cannot name a folder");
        return {};
    }
    const std::string root = cacheRoot();
    // makePrivateFolder creates only the last level, so the caches folder has to be there before
    // the two calls below.
    Paths::ensureDirectory(Paths::cachesDirectory());
    const std::string folder = root + "/" + identifier->str();
    if (!makePrivateFolder(root) || !makePrivateFolder(folder)) {
        setError("The folder for the server's fonts cannot be made: " + folder);
        return {};
    }
    std::lock_guard guard(m_lock);
    m_basePath = folder;
    return m_basePath;
}

std::shared_ptr<VLFile> VLServerLightContainerController::VLFileForPath(const std::string &path,
                                                                        bool useResourceFork)
{
    return localRecord(path, useResourceFork, false, nullptr);
}

// Builds a record of path, name, size and MD5 from the file on disk, in the form in which the
// server's record is compared. Answers null for a missing file, a link, anything that is not a
// regular file, a read error or a file that changed meanwhile. fresh is filled only when the
// digest was computed now and DigestCache accepted it.
std::shared_ptr<VLFile> VLServerLightContainerController::localRecord(const std::string &path,
                                                                      bool useResourceFork, bool justWritten,
                                                                      FreshDigest *fresh)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    auto record = std::make_shared<VLFile>();
    record->setStringForKey(path, "path");
    const size_t slash = path.rfind('/');
    record->setStringForKey(slash == std::string::npos ? path : path.substr(slash + 1), "fileName");

    // Size and digest describe the fork, not the empty data file beside it. This branch does not
    // use DigestCache and leaves fresh alone, so forks are read again at each check.
    if (useResourceFork) {
        const ResourceForkSource fork = ResourceForkSource::forPath(path);
        if (!fork.hasResourceFork())
            return nullptr;
        if (fork.fileType() != 0)
            record->setStringForKey(typeText(fork.fileType()), "fileHFSType");
        const std::vector<uint8_t> bytes = fork.readResourceFork();
        if (bytes.empty())
            return nullptr;
        record->setStringForKey(std::to_string(bytes.size()), "fileSize");
        record->setStringForKey(md5Hex(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                                "md5Hash");
        return record;
    }

    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The size and identity are taken from the opened descriptor, so that the digest is filed
    // under the file that is really read, even if the path was replaced after the lstat.
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const size_t size = size_t(opened.st_size);
    std::string digest;
    // A hit leaves fresh unset, so the callers do not queue a digest for saving that is already
    // known.
    if (const auto known = DigestCache::shared().find(path, opened)) {
        digest = *known;
    } else if (size == 0) {
        digest = md5Hex(nullptr, 0);
    } else {
        // Read once in large blocks: for files of font size this is faster than mapping them.
        QCryptographicHash hash(QCryptographicHash::Md5);
        std::vector<char> buffer(256 * 1024);
        size_t total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ::close(fd);
                return nullptr;
            }
            if (n == 0)
                break;
            hash.addData(QByteArrayView(buffer.data(), n));
            total += size_t(n);
        }
        struct stat after;
        // The byte count, size and both change times must match those from before the reading.
        // Otherwise the digest could mix old and new content and be stored under a key it does not
        // belong to.
        if (total != size || ::fstat(fd, &after) != 0 || after.st_size != opened.st_size
            || after.st_mtim.tv_sec != opened.st_mtim.tv_sec || after.st_mtim.tv_nsec != opened.st_mtim.tv_nsec
            || after.st_ctim.tv_sec != opened.st_ctim.tv_sec || after.st_ctim.tv_nsec != opened.st_ctim.tv_nsec) {
            ::close(fd);
            return nullptr; // changed while it was read
        }
        digest = hash.result().toHex().toStdString();
        DigestCache::shared().filesHashed++;
        // A digest that store refuses as too recent is still used for this check, but it does not
        // reach the database.
        if (DigestCache::shared().store(path, opened, digest, justWritten) && fresh)
            *fresh = {true, opened, digest};
    }
    ::close(fd);
    record->setStringForKey(std::to_string(size), "fileSize");
    record->setStringForKey(digest, "md5Hash");
    return record;
}

// More than a test: a copy that differs from the server's record is deleted with its sidecars, and
// its digests are dropped, so that the caller can download to a free place. False therefore means
// that the file must be fetched.
bool VLServerLightContainerController::_fileOnDiskIsValid(const VLFile &serverFile, int formatType,
                                                          const std::string &filePath)
{
    if (!existsWithoutFollowing(filePath))
        return false;
    // Stored digests have to be in memory before localRecord looks for one; otherwise each
    // unchanged file would be read again after a restart.
    loadStoredDigests();
    FreshDigest fresh;
    const auto local = localRecord(filePath, usesResourceFork(formatType), false, &fresh);
    if (local && local->int64ForKey("fileSize") == serverFile.int64ForKey("fileSize")
        && local->stringForKey("md5Hash") == serverFile.stringForKey("md5Hash")) {
        if (fresh.fresh)
            rememberDigest(filePath, fresh);
        return true;
    }
    // Both the entry in memory and the stored row are dropped, the latter by a deletion that waits
    // for the next save.
    DigestCache::shared().forget(filePath);
    forgetDigest(filePath);
    removeTreeWithoutFollowingLinks(filePath);
    for (const std::string &sidecar : ResourceForkSource::sidecarFiles(filePath))
        removeTreeWithoutFollowingLinks(sidecar);
    if (existsWithoutFollowing(filePath))
        qWarning("Error: Server font-file could not be deleted: %s", filePath.c_str());
    return false;
}

// The container id and the file names come from the server and become parts of local paths. The id
// must be digits only and each name a valid PathComponent; one bad name refuses the whole
// container.
bool VLServerLightContainerController::isUsableContainer(const VLContainer &container)
{
    if (!isDecimal(container.stringForKey("containerId")))
        return false;
    for (const auto &file : container.files())
        if (!file || !PathComponent::fromString(file->stringForKey("fileName")))
            return false;
    return true;
}

std::string VLServerLightContainerController::containerFolder(const VLContainer &container)
{
    if (!isUsableContainer(container))
        return {};
    // Creates the server's folder as a side effect, but not the container's folder, which the
    // caller makes.
    const std::string base = _updateBasePath();
    return base.empty() ? std::string() : base + "/" + container.stringForKey("containerId");
}

// Files that already match are kept and the others are fetched, moved into fork form where needed,
// and checked. It is all or nothing: after a failed file the whole container folder is removed,
// including files that were fine, so a folder left behind by success is complete.
bool VLServerLightContainerController::_downloadFilesForContainer(
    const std::shared_ptr<VLContainer> &container,
    const std::shared_ptr<VLSocketConnection> &connection)
{
    if (!container || container->files().empty())
        return false;
    if (!isUsableContainer(*container)) {
        setError("The server sent a container whose files cannot be stored");
        return false;
    }
    const std::string folder = containerFolder(*container);
    if (folder.empty())
        return false; // the server folder said why
    if (!makePrivateFolder(folder)) {
        setError("The folder for the container's files cannot be made: " + folder);
        return false;
    }
    const int format = container->intForKey("formatType");
    const bool resourceFork = usesResourceFork(format);
    const auto fail = [&](std::string message) {
        removeTreeWithoutFollowingLinks(folder);
        setError(std::move(message));
        return false;
    };
    for (const auto &file : container->files()) {
        const std::string name = file->stringForKey("fileName");
        const std::string path = folder + "/" + name;
        if (_fileOnDiskIsValid(*file, format, path))
            continue;
        // Also needed after a failed check, because _fileOnDiskIsValid returns early for a missing
        // file without dropping its digests.
        DigestCache::shared().forget(path);
        forgetDigest(path);
        // The fork's bytes arrive as a plain file and move into the fork form afterwards.
        const auto reply = m_downloader ? m_downloader(file, folder, false, connection) : nullptr;
        if (!reply)
            return fail("The file \"" + name + "\" could not be fetched from the server");
        if (reply->statusCode() != 1)
            return fail("The server refused the file \"" + name + "\"");
        // This comes before the check below, because for such formats localRecord reads the fork
        // from its final place.
        if (resourceFork && !moveIntoResourceFork(folder, name, file->stringForKey("fileHFSType")))
            return fail("The file \"" + name + "\" cannot be stored with its resource fork");
        // A download counts only when it is the file the server's record describes. Its digest
        // is kept, so that the next login to the unchanged server reads none of it again.
        FreshDigest fresh;
        // Passing true for justWritten lets the digest be remembered although the file's times are
        // only moments old.
        const auto local = localRecord(path, resourceFork, true, &fresh);
        if (!local || local->int64ForKey("fileSize") != file->int64ForKey("fileSize")
            || local->stringForKey("md5Hash") != file->stringForKey("md5Hash")) {
            DigestCache::shared().forget(path);
            forgetDigest(path);
            return fail("The file \"" + name + "\" from the server is incomplete or damaged");
        }
        if (fresh.fresh)
            rememberDigest(path, fresh);
    }
    return true;
}

// Chooses which file gives the container its name and answers the format type, 0 for a null
// container. The first file is the default; formats 2 and 9 look for a better one. An empty or
// unusable container keeps the name it had.
int VLServerLightContainerController::_updateContainerFileName(const std::shared_ptr<VLContainer> &container)
{
    if (!container)
        return 0;
    const int format = container->intForKey("formatType");
    const auto &files = container->files();
    if (files.empty() || !isUsableContainer(*container))
        return format;
    container->setStringForKey(files.front()->stringForKey("fileName"), "fileName");
    if (format == 2) {
        for (const auto &file : files) {
            const std::string type = file->stringForKey("fileHFSType");
            // The first file with one of these types wins, compared with quotes and in exact case,
            // in the form that typeText writes.
            if (type == "'FFIL'" || type == "'ffil'" || type == "'tfil'" || type == "'sfnt'") {
                container->setStringForKey(file->stringForKey("fileName"), "fileName");
                break;
            }
        }
    } else if (format == 9) {
        // With "a.afm" and "a.PFB" the name becomes "a.PFB": the extension is compared in lower
        // case, but the name is kept as sent. A name without a dot has an empty extension and does
        // not match.
        for (const auto &file : files) {
            const std::string name = file->stringForKey("fileName");
            const size_t dot = name.rfind('.');
            std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
            for (char &c : extension)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (extension == "pfb") {
                container->setStringForKey(name, "fileName");
                break;
            }
        }
    }
    return format;
}

// Removes an entry below the server's folder without creating that folder first. The name is not
// checked here, so the caller must do it.
bool VLServerLightContainerController::removeBelowBase(const std::string &name)
{
    const auto identifier = PathComponent::fromString(m_databaseIdentifier);
    if (!identifier)
        return false;
    const std::string base = cacheRoot() + "/" + identifier->str();
    return removeTreeWithoutFollowingLinks(base + "/" + name);
}

bool VLServerLightContainerController::removeContainerFolder(const std::string &containerId)
{
    // The digit test stops an id with a slash or dots before it is joined to a path.
    return isDecimal(containerId) && removeBelowBase(containerId);
}

std::shared_ptr<VLXMLParser> VLServerLightContainerController::downloadFileWithServer(
    VLServerController &server, const std::shared_ptr<VLFile> &file, const std::string &folder,
    bool resourceFork, const std::shared_ptr<VLSocketConnection> &given)
{
    if (!file)
        return nullptr;
    // A connection handed in is used for the whole exchange; only without one does the server's
    // own serve.
    std::shared_ptr<VLSocketConnection> connection = given ? given : server.connection();
    // The connection has to know the file and its folder before the request goes out, since the
    // reply brings the file's bytes with it.
    if (!connection || !connection->setReceivingFile(file, folder, resourceFork))
        return nullptr;
    VLXMLCreator request(701, server.clientInformation());
    request.data()->setNewContainer()->setStringForKey(file->stringForKey("containerId"), "containerId");
    request.data()->setFile(file);
    auto reply = server.sendRequest(request, connection);
    // The reply can be complete while file data is still outstanding; it is read here, so that the
    // caller finds the file on disk when this returns.
    if (reply && reply->statusCode() == 1 && connection->needsDataForIncomingFile())
        connection->readData();
    return reply;
}

// Digests kept in the server's cache database --------------------------------------------
//
// One row per local copy, named by its place below this server's folder ("<containerId>/
// <fileName>") and keyed by the file's identity as the kernel reports it. A row is trusted
// only when every field parses and the file still has exactly that identity; anything else
// is read and checked again.

namespace {

// The primary key on file allows one row per copy, which INSERT OR REPLACE relies on when a copy
// is verified again.
const char kCreateDigests[]
    = "CREATE TABLE IF NOT EXISTS localFileDigests (file TEXT PRIMARY KEY, device INTEGER, inode INTEGER, "
      "size INTEGER, modifiedSeconds INTEGER, modifiedNanoseconds INTEGER, changedSeconds INTEGER, "
      "changedNanoseconds INTEGER, md5Hash TEXT);";

// Accepts plain digits from 0 to maximum and writes to out only on success. Signs and spaces fail
// the digit test; a 20-digit number passes it, but is too large for toLongLong and fails there.
bool parseNumber(const QString &text, qint64 maximum, qint64 *out)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > maximum)
        return false;
    *out = value;
    return true;
}

// Accepts 32 lower-case hex digits, the form in which toHex writes an MD5.
bool isDigestText(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// "<containerId>/<fileName>", both plain; anything else names no copy of ours.
bool isCopyName(const std::string &name)
{
    // Splits at the first slash: "12/Font.otf" can pass, while "x/Font.otf" and "12" cannot.
    const size_t slash = name.find('/');
    return slash != std::string::npos && isDecimal(name.substr(0, slash))
           && PathComponent::fromString(name.substr(slash + 1)).has_value();
}

} // namespace

// Turns a full path into the row name used in the database, such as "12/Font.otf", or into an
// empty string when the path is no copy of this server. The slash at the end of base keeps a
// server "a" from matching the folder of a server "ab".
std::string VLServerLightContainerController::copyName(const std::string &path) const
{
    const auto identifier = PathComponent::fromString(m_databaseIdentifier);
    if (!identifier)
        return {};
    const std::string base = cacheRoot() + "/" + identifier->str() + "/";
    if (path.compare(0, base.size(), base) != 0)
        return {};
    const std::string name = path.substr(base.size());
    return isCopyName(name) ? name : std::string();
}

void VLServerLightContainerController::loadStoredDigests()
{
    // Runs once per controller, and an early return counts as done: if the database cannot be
    // opened now, it is not tried again here, and the files are read instead.
    std::call_once(m_storedLoaded, [this] {
        const auto identifier = PathComponent::fromString(m_databaseIdentifier);
        if (!identifier)
            return;
        const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
            QString::fromStdString(m_databaseIdentifier));
        if (!db || !db->executeSqlQuery(QString::fromLatin1(kCreateDigests)))
            return;
        SqlRows rows;
        if (!db->queryRows(QStringLiteral("SELECT file, device, inode, size, modifiedSeconds, modifiedNanoseconds, "
                                          "changedSeconds, changedNanoseconds, md5Hash FROM localFileDigests;"),
                           &rows))
            return;
        const std::string base = cacheRoot() + "/" + identifier->str() + "/";
        constexpr qint64 kAny = std::numeric_limits<qint64>::max();
        constexpr qint64 kNanos = 999'999'999;
        for (const QStringList &row : std::as_const(rows)) {
            if (row.size() != 9)
                continue;
            const std::string name = row.at(0).toStdString();
            qint64 device, inode, size, mSec, mNsec, cSec, cNsec;
            if (!isCopyName(name) || !parseNumber(row.at(1), kAny, &device) || !parseNumber(row.at(2), kAny, &inode)
                || !parseNumber(row.at(3), kAny, &size) || !parseNumber(row.at(4), kAny, &mSec)
                || !parseNumber(row.at(5), kNanos, &mNsec) || !parseNumber(row.at(6), kAny, &cSec)
                || !parseNumber(row.at(7), kNanos, &cNsec) || !isDigestText(row.at(8)))
                continue; // a row that does not parse is never trusted
            // Only the five values that DigestCache compares are filled in; the rest of the struct
            // stays zero and is not looked at.
            struct stat info{};
            info.st_dev = dev_t(device);
            info.st_ino = ino_t(inode);
            info.st_size = off_t(size);
            info.st_mtim = {time_t(mSec), long(mNsec)};
            info.st_ctim = {time_t(cSec), long(cNsec)};
            // Restoring does not check the file. That happens in find, which compares this key
            // with what fstat reports for the opened copy.
            DigestCache::shared().restore(base + name, info, row.at(8).toStdString());
        }
    });
}

void VLServerLightContainerController::rememberDigest(const std::string &path, const FreshDigest &digest)
{
    const std::string name = copyName(path);
    if (name.empty())
        return;
    std::lock_guard guard(m_lock);
    // Replaces earlier news about the same file, including a pending deletion, so the latest state
    // is what gets saved.
    m_unsavedDigests[name] = {true, digest.info, digest.md5};
}

void VLServerLightContainerController::forgetDigest(const std::string &path)
{
    const std::string name = copyName(path);
    if (name.empty())
        return;
    std::lock_guard guard(m_lock);
    // An entry with fresh unset stands for a deletion. Merely erasing the pending entry would
    // leave an older row in the database.
    m_unsavedDigests[name] = {};
}

// Writes the pending digests and deletions in one batch; true also when there is nothing to write.
bool VLServerLightContainerController::saveVerifiedDigests()
{
    std::map<std::string, FreshDigest> pending;
    {
        std::lock_guard guard(m_lock);
        // The map is taken out under the lock and written without it, so that workers can go on
        // recording digests during the database work.
        pending.swap(m_unsavedDigests);
    }
    if (pending.empty())
        return true;
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
        QString::fromStdString(m_databaseIdentifier));
    if (!db)
        return false;
    SqlBatch batch;
    // The table may not exist yet, as loadStoredDigests is not certain to have run or succeeded.
    batch.add(QString::fromLatin1(kCreateDigests));
    for (const auto &[name, digest] : pending) {
        const QString file = QString::fromStdString(name);
        if (!digest.fresh) {
            batch.add(QStringLiteral("DELETE FROM localFileDigests WHERE file = ?;"), {file});
            continue;
        }
        const struct stat &info = digest.info;
        // No columns are named, so the values must stay in the order of kCreateDigests.
        batch.add(QStringLiteral("INSERT OR REPLACE INTO localFileDigests VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                  {file, qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                   qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec),
                   QString::fromStdString(digest.md5)});
    }
    if (batch.run(*db))
        return true;
    // Kept for the next attempt, unless newer news arrived meanwhile.
    std::lock_guard guard(m_lock);
    for (auto &[name, digest] : pending)
        m_unsavedDigests.emplace(name, std::move(digest));
    return false;
}

void VLServerLightContainerController::forgetDigestsInMemory()
{
    // Empties the shared cache for all servers, but not the database or the pending digests. A
    // controller that has already loaded its stored digests does not load them again, so its files
    // are then read anew.
    DigestCache::shared().clear();
}

uint64_t VLServerLightContainerController::filesHashed()
{
    // Counts plain files read in full to get their digest; cache hits, empty files and resource
    // forks are not included.
    return DigestCache::shared().filesHashed.load();
}
