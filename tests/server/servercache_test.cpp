// Local copies of a server's font files: fetched from the loopback server, checked against
// the server's record before they count, kept in the user's private cache, and removed
// without ever following a link planted there.
#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/sqlbatch.h"
#include "server/connection/vlservercache.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketconnection.h"
#include "server/shared/vlmapobject.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace servercache_test {

namespace {
using Op = FontServerPeer::Op;
using Controller = VLServerLightContainerController;

// A file that cannot be opened reads as an empty string too, so tests that care about presence ask
// exists() as well.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file in place, so an existing file keeps its inode. The temporary stream closes
// at the end of the statement, and the bytes are written when the function returns.
void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// lstat looks at the entry itself, so a link counts as existing even when its target is gone.
bool exists(const std::string &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Gives the permission bits of the entry itself without following a link, or -1 when there is
// none.
int modeOf(const std::string &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::string md5(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Makes repeatable test bytes without a random source. Each step adds 31 and each seed shifts the
// start by 7, modulo 251: seed 1 begins with 7, 38, 69. Different seeds give different files even
// at equal size.
std::string bytesOf(size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + size_t(seed) * 7) % 251);
    return bytes;
}

// Builds the record the server would send, with size and digest computed from the given bytes, so
// a test decides what counts as a correct copy. The map sorts by name, which fixes the order of
// the files: A.otf comes before B.otf.
std::shared_ptr<VLContainer> containerRecord(const std::string &id,
                                             const std::map<std::string, std::string> &files,
                                             int format = 3)
{
    auto container = std::make_shared<VLContainer>();
    container->setStringForKey(id, "containerId");
    container->setStringForKey(std::to_string(format), "formatType");
    for (const auto &[name, bytes] : files) {
        auto file = std::make_shared<VLFile>();
        file->setStringForKey(name, "fileName");
        file->setStringForKey(id, "containerId");
        file->setStringForKey(std::to_string(bytes.size()), "fileSize");
        file->setStringForKey(md5(bytes), "md5Hash");
        container->files().push_back(file);
    }
    return container;
}

// A server that answers each 701 as serve() says for the file's name.
struct Server
{
    // The peer's handler keeps its own copy of serve, so a lambda passed in may be a temporary.
    // What that lambda captures by reference still has to outlive the server.
    explicit Server(std::function<std::vector<Op>(const std::string &name)> serve)
        : peer([serve](const FontServerPeer::Request &request) {
              return serve(FontServerPeer::requestedFileName(request.xml));
          })
    {
        // The peer chooses the port, so the controller can be given its address only after the
        // peer has been constructed. The loopback address has to be in network byte order.
        in_addr address{};
        address.s_addr = htonl(INADDR_LOOPBACK);
        controller.setAddress(std::make_unique<Ipv4Address>(address, peer.port()));
    }

    // Builds a cache whose fetches go through this server's controller. The callback holds a
    // pointer to this object, so the Server must outlive every cache made from it and must not be
    // moved.
    Controller cache(const std::string &identifier = "DB-1")
    {
        return Controller(identifier, [this](const auto &file, const auto &folder, bool fork, const auto &connection) {
            return Controller::downloadFileWithServer(controller, file, folder, fork, connection);
        });
    }

    // Counts the file requests that reached the peer, whatever it answered. Tests compare this
    // number to tell a fetched copy from one that was kept.
    size_t downloads() const
    {
        size_t count = 0;
        for (const auto &request : peer.requests())
            count += request.code == 701;
        return count;
    }

    // The peer is declared before the controller, so it is built first and destroyed last; the
    // controller never outlives the server it is connected to.
    FontServerPeer peer;
    VLServerController controller{nullptr, QStringLiteral("DB-1")};
};

std::string root() { return Controller::cacheRoot(); }
} // namespace

TEST(ServerFileCache, DownloadsArriveByteForByteAndValidCopiesAreKept)
{
    std::map<std::string, std::string> files = {{"Face-Bold.otf", bytesOf(70'000, 1)},
                                                {"Face-Regular.otf", bytesOf(50'000, 2)}};
    // The handler looks up the bytes by the requested name, so two files mixed up on the way would
    // show as wrong content.
    Server server([&](const std::string &name) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(files.at(name)))};
    });
    Controller cache = server.cache();
    const auto container = containerRecord("42", files);

    ASSERT_TRUE(cache._downloadFilesForContainer(container)) << cache.lastError();
    const std::string folder = root() + "/DB-1/42";
    for (const auto &[name, bytes] : files)
        EXPECT_EQ(readFile(folder + "/" + name), bytes) << name;
    EXPECT_EQ(server.downloads(), 2u);
    // Private folders at every level of the cache.
    for (const std::string &path : {root(), root() + "/DB-1", folder})
        EXPECT_EQ(modeOf(path), 0700) << path;

    // Copies that match are not fetched again; a changed one is.
    ASSERT_TRUE(cache._downloadFilesForContainer(container));
    // Still two: the second call found both copies valid and sent no request.
    EXPECT_EQ(server.downloads(), 2u);
    // The change keeps the size, so only the digest can reveal it. One more request shows that
    // just this file is fetched, not the whole container.
    std::string changed = files["Face-Bold.otf"];
    changed[100] ^= 0x55;
    writeFile(folder + "/Face-Bold.otf", changed);
    ASSERT_TRUE(cache._downloadFilesForContainer(container));
    EXPECT_EQ(server.downloads(), 3u);
    EXPECT_EQ(readFile(folder + "/Face-Bold.otf"), files["Face-Bold.otf"]);

    // A folder standing where a file belongs is replaced too.
    ::unlink((folder + "/Face-Regular.otf").c_str());
    ::mkdir((folder + "/Face-Regular.otf").c_str(), 0700);
    // With a file inside, the folder cannot be removed by a plain rmdir. The cache has to clear
    // its contents before the font can take its place.
    writeFile(folder + "/Face-Regular.otf/inner", "x");
    ASSERT_TRUE(cache._downloadFilesForContainer(container));
    EXPECT_EQ(readFile(folder + "/Face-Regular.otf"), files["Face-Regular.otf"]);
}

// Bytes this process has read so far, files and sockets alike.
static long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

TEST(ServerFileCache, ACopyJustDownloadedIsNotReadAgainByTheNextCheck)
{
    // The file is large so that reading it again would stand out clearly from the small reads a
    // check may need.
    const std::string bytes = bytesOf(4'000'000, 3);
    Server server([&](const std::string &) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(bytes))};
    });
    Controller cache = server.cache();
    const auto container = containerRecord("43", {{"Big.otf", bytes}});
    ASSERT_TRUE(cache._downloadFilesForContainer(container)) << cache.lastError();
    // Without the counter both readings would be -1 and their difference 0, and the test would
    // pass without measuring anything.
    ASSERT_GE(bytesReadSoFar(), 0) << "no /proc/self/io";

    // The next login checks the copy at once: its digest is known from the download.
    const long long before = bytesReadSoFar();
    EXPECT_TRUE(cache._fileOnDiskIsValid(*container->files().front(), 3, root() + "/DB-1/43/Big.otf"));
    // The allowance covers small reads, such as that of the counter file itself, but is far below
    // the 4,000,000 bytes of the copy.
    EXPECT_LT(bytesReadSoFar() - before, 100'000);
    EXPECT_EQ(server.downloads(), 1u);
}

TEST(ServerFileCache, MacFontsKeepTheirResourceForkBesideTheFile)
{
    const std::string fork = bytesOf(9'000, 5);
    Server server([&](const std::string &) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(fork))};
    });
    Controller cache = server.cache();
    // Format 1 together with the file type set on the next line makes the cache store the
    // downloaded bytes as a resource fork.
    const auto container = containerRecord("11", {{"Face Suitcase", fork}}, 1);
    container->files().front()->setStringForKey("'FFIL'", "fileHFSType");

    ASSERT_TRUE(cache._downloadFilesForContainer(container)) << cache.lastError();
    const std::string path = root() + "/DB-1/11/Face Suitcase";
    // The file itself is empty. Its bytes lie beside it in a file of the same name with "._" in
    // front, which is removed at the end of this test.
    EXPECT_EQ(readFile(path), "");
    // With true the record describes the fork: type, size and digest come from there. With false
    // the same path is read as a plain file and has size 0.
    const auto local = Controller::VLFileForPath(path, true);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->stringForKey("fileHFSType"), "'FFIL'");
    EXPECT_EQ(local->stringForKey("fileSize"), std::to_string(fork.size()));
    EXPECT_EQ(local->stringForKey("md5Hash"), md5(fork));
    // Valid in its fork form: not fetched again. Without its fork the file is not valid.
    ASSERT_TRUE(cache._downloadFilesForContainer(container));
    EXPECT_EQ(server.downloads(), 1u);
    EXPECT_EQ(Controller::VLFileForPath(path, false)->stringForKey("fileSize"), "0");
    ::unlink((root() + "/DB-1/11/._Face Suitcase").c_str());
    // A missing fork gives no record at all rather than one of size 0, so the copy cannot pass as
    // valid.
    EXPECT_EQ(Controller::VLFileForPath(path, true), nullptr);
}

TEST(ServerFileCache, ACopyChangedBehindItsOldTimesIsStillSeen)
{
    // No download function is given, because this test places the copy itself and only checks it.
    Controller cache("DB-1", {});
    // The base folder has to exist after this call, since the container folder is made directly in
    // it.
    const std::string base = cache._updateBasePath();
    ::mkdir((base + "/4").c_str(), 0700);
    const std::string path = base + "/4/A.otf";
    const std::string original = bytesOf(20'000, 6);
    writeFile(path, original);
    VLFile record;
    record.setStringForKey(std::to_string(original.size()), "fileSize");
    record.setStringForKey(md5(original), "md5Hash");
    // Long enough for the copy to count as settled, so that its digest is remembered.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // The first check reads the file and remembers its digest together with the identity of the
    // file, which the second check must not take for current.
    ASSERT_TRUE(cache._fileOnDiskIsValid(record, 3, path));
    // The times are taken after the check and before the change, so they are the ones the
    // remembered digest belongs to.
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // Same size, same modification time set back: still not the server's file.
    std::string changed = original;
    changed[10] ^= 1;
    writeFile(path, changed);
    // This call can set the access and modification times but not the change time, which the
    // system moves forward by itself. Size, inode and modification time are as before, so the
    // change time is what still tells the copies apart.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(cache._fileOnDiskIsValid(record, 3, path));
    // The check does more than answer: it removes a copy that fails.
    EXPECT_FALSE(exists(path));
}

TEST(ServerFileCache, DamagedOrRefusedDownloadsAreRemovedAndReported)
{
    const std::string first = bytesOf(30'000, 3);
    const std::string second = bytesOf(40'000, 4);
    // One bit differs and the size is right, so this reply gets past a comparison of sizes and
    // fails only at the digest.
    std::string sameSizeOtherBytes = second;
    sameSizeOtherBytes[5] ^= 1;
    struct Case { const char *what; std::vector<Op> secondReply; };
    // The cases fail at different stages. The first is a complete reply with 20,000 of the 40,000
    // bytes, so the size is wrong. The refused one is a well-formed answer with status 0 and error
    // 7. The last two lose the connection, one before any answer and one 40 bytes before the end
    // of the file.
    const Case cases[] = {
        {"truncated", {Op::send(FontServerPeer::fileDownloadReply(second.substr(0, 20'000)))}},
        {"wrong digest", {Op::send(FontServerPeer::fileDownloadReply(sameSizeOtherBytes))}},
        {"refused", {Op::send(FontServerPeer::frame(FontServerPeer::replyXml(0, {}, "DB-1", 7, "No"), true))}},
        {"connection closed", {Op::close()}},
        {"cut off in the file", {Op::send(FontServerPeer::fileDownloadReply(second).substr(
                                     0, FontServerPeer::fileDownloadReply(second).size() - 40)),
                                 Op::close()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A.otf is always served correctly and is fetched first, so each failure of B.otf meets a
        // container that already has one good copy.
        Server server([&](const std::string &name) {
            return name == "A.otf" ? std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(first))}
                                   : c.secondReply;
        });
        Controller cache = server.cache();
        const auto container = containerRecord("7", {{"A.otf", first}, {"B.otf", second}});
        EXPECT_FALSE(cache._downloadFilesForContainer(container));
        EXPECT_FALSE(cache.lastError().empty());
        // Nothing of the container stays, the file fetched first included.
        EXPECT_FALSE(exists(root() + "/DB-1/7"));
        // Only the folder of the failed container goes; the server's folder around it stays for
        // the others.
        EXPECT_TRUE(exists(root() + "/DB-1"));
    }
}

TEST(ServerFileCache, NamesFromTheServerNeverLeaveTheirFolder)
{
    Server server([](const std::string &) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply("font"))};
    });
    const std::string outside = std::string(std::getenv("HOME")) + "/outside";
    ::mkdir(outside.c_str(), 0755);

    // An identifier becomes one folder name, so dots, a slash and the empty string are refused.
    // 300 characters are more than common file systems allow for a name. The last one is built
    // with its length, since otherwise it would end at the null byte and be a plain "a".
    for (const std::string &identifier : std::vector<std::string>{"..", ".", "a/b", "", std::string(300, 'x'), std::string("a\0b", 3)}) {
        Controller cache = server.cache(identifier);
        // An empty base path is the sign of a refusal. Downloading and removing have to stop at it
        // rather than go on with a path that starts at the root.
        EXPECT_EQ(cache._updateBasePath(), "") << identifier;
        EXPECT_FALSE(cache._downloadFilesForContainer(containerRecord("1", {{"A.otf", "font"}})));
        EXPECT_FALSE(cache.removeContainerFolder("1"));
    }
    Controller cache = server.cache();
    struct Case { std::string id; std::string fileName; };
    // The first three have a bad container id, which must consist of digits alone: "12a" is
    // refused and not read as 12. The others have the valid id 3 and a file name that is empty,
    // the parent folder or holds a slash.
    const Case containers[] = {{"../../outside", "A.otf"}, {"12a", "A.otf"}, {"", "A.otf"},
                               {"3", ".."}, {"3", "../A.otf"}, {"3", "a/b"}, {"3", ""}};
    for (const Case &c : containers) {
        SCOPED_TRACE(c.id + " " + c.fileName);
        const auto container = containerRecord(c.id, {{c.fileName, "font"}});
        EXPECT_FALSE(cache._downloadFilesForContainer(container));
        EXPECT_EQ(cache.containerFolder(*container), "");
        // The names are checked before the folder is made, so a refused file name leaves no empty
        // container folder behind.
        EXPECT_FALSE(exists(root() + "/DB-1/3"));
    }
    EXPECT_FALSE(cache.removeContainerFolder("../DB-2"));
    EXPECT_FALSE(cache.removeContainerFolder(""));
    // Every refusal came before a request was sent, although the peer would have answered each
    // one.
    EXPECT_EQ(server.downloads(), 0u);
    EXPECT_TRUE(exists(outside));

    // A container record without files creates nothing.
    EXPECT_FALSE(cache._downloadFilesForContainer(containerRecord("5", {})));
    EXPECT_FALSE(exists(root() + "/DB-1/5"));
}

TEST(ServerFileCache, LinksPlantedInTheCacheAreNeverFollowed)
{
    Server server([](const std::string &) {
        // The served bytes differ from the user's own font, so a write through a link would show
        // in the content of keep.otf.
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply("new font"))};
    });
    Controller cache = server.cache();
    const std::string base = cache._updateBasePath();
    ASSERT_FALSE(base.empty());
    const std::string outside = std::string(std::getenv("HOME")) + "/precious";
    ::mkdir(outside.c_str(), 0755);
    writeFile(outside + "/keep.otf", "user's own font");

    // A link where a font file belongs: not valid, removed itself, its target untouched.
    ::mkdir((base + "/9").c_str(), 0700);
    ::symlink((outside + "/keep.otf").c_str(), (base + "/9/A.otf").c_str());
    ::symlink(outside.c_str(), (base + "/9/folder-link").c_str());
    // The record matches the target of the link exactly: "user's own font" has 15 bytes and this
    // digest. A check that followed the link would call the copy valid, so only looking at the
    // link itself can refuse it.
    VLFile record;
    record.setStringForKey("15", "fileSize");
    record.setStringForKey(md5("user's own font"), "md5Hash");
    EXPECT_FALSE(cache._fileOnDiskIsValid(record, 3, base + "/9/A.otf"));
    EXPECT_FALSE(exists(base + "/9/A.otf"));
    EXPECT_EQ(readFile(outside + "/keep.otf"), "user's own font");
    // A link to a folder gives no record either, just as if nothing stood there.
    EXPECT_EQ(Controller::VLFileForPath(base + "/9/folder-link", false), nullptr);

    // Removing the container removes the link to a folder, not the folder's contents.
    EXPECT_TRUE(cache.removeContainerFolder("9"));
    EXPECT_FALSE(exists(base + "/9"));
    EXPECT_EQ(readFile(outside + "/keep.otf"), "user's own font");

    // A link standing as the container folder: nothing is written through it.
    ::symlink(outside.c_str(), (base + "/8").c_str());
    // The file in the record has the same name as the one in the outside folder, so following the
    // link would overwrite it.
    EXPECT_FALSE(cache._downloadFilesForContainer(containerRecord("8", {{"keep.otf", "new font"}})));
    EXPECT_EQ(readFile(outside + "/keep.otf"), "user's own font");
    // The cache gives its own folders mode 0700. The outside folder must keep 0755, which shows
    // that its mode was not changed through the link.
    EXPECT_EQ(modeOf(outside), 0755);
}

TEST(ServerFileCache, ContainerFileNameStandsForTheFamily)
{
    // Takes a list instead of a map, because the order of the files decides the result here. An
    // empty type leaves the key unset, as on files without a Mac type.
    const auto make = [](int format, std::vector<std::pair<std::string, std::string>> files) {
        auto container = std::make_shared<VLContainer>();
        container->setStringForKey("1", "containerId");
        container->setStringForKey(std::to_string(format), "formatType");
        for (const auto &[name, type] : files) {
            auto file = std::make_shared<VLFile>();
            file->setStringForKey(name, "fileName");
            if (!type.empty())
                file->setStringForKey(type, "fileHFSType");
            container->files().push_back(file);
        }
        return container;
    };
    struct Case { const char *what; std::shared_ptr<VLContainer> container; std::string expected; };
    // In format 2 the first 'FFIL' file wins over an earlier 'LWFN'; a type with an extra blank
    // does not match. In format 9 the extension is compared without regard to case, so FACE.PFB is
    // found. In format 3 a .pfb file has no preference, and the first file stays.
    const Case cases[] = {
        {"Mac PostScript takes the first suitcase", make(2, {{"FaceBol", "'LWFN'"}, {"Face", "'FFIL'"}, {"Face2", "'sfnt'"}}), "Face"},
        {"Mac PostScript without suitcase keeps the first", make(2, {{"FaceBol", "'LWFN'"}, {"FaceIta", "'FFIL '"}}), "FaceBol"},
        {"Windows PostScript takes the outline file", make(9, {{"face.pfm", ""}, {"FACE.PFB", ""}}), "FACE.PFB"},
        {"Windows PostScript without outline keeps the first", make(9, {{"face.pfm", ""}, {"face.afm", ""}}), "face.pfm"},
        {"Other formats keep the first", make(3, {{"b.otf", ""}, {"a.pfb", ""}}), "b.otf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The call returns the format type and, as its effect, writes the chosen name into the
        // container record.
        EXPECT_EQ(Controller::_updateContainerFileName(c.container), c.container->intForKey("formatType"));
        EXPECT_EQ(c.container->stringForKey("fileName"), c.expected);
    }
    const auto empty = make(2, {});
    // Without files there is no name to choose: the format is still returned, and the key stays
    // absent rather than being set to an empty string.
    EXPECT_EQ(Controller::_updateContainerFileName(empty), 2);
    EXPECT_FALSE(empty->containsValueForKey("fileName"));
}

// The digests of verified copies live in the server's cache database, so that the first
// check after a start reads only the files that changed since.
TEST(ServerFileCache, VerifiedDigestsSurviveARestartAndChangedFilesAreReadAgain)
{
    std::map<std::string, std::string> files = {{"A.otf", bytesOf(30'000, 7)},
                                                {"B.otf", bytesOf(40'000, 8)},
                                                {"C.otf", bytesOf(50'000, 9)}};
    Server server([&](const std::string &name) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(files.at(name)))};
    });
    // An identifier of its own gives this test its own folder and database, so the rows counted at
    // the end are only those written here.
    const std::string identifier = "DB-DIGESTS";
    const auto container = containerRecord("61", files);
    {
        Controller cache = server.cache(identifier);
        ASSERT_TRUE(cache._downloadFilesForContainer(container)) << cache.lastError();
        // Downloading leaves the digests in memory; this call writes them to the database. The
        // block then ends the cache object, as the end of a session would.
        ASSERT_TRUE(cache.saveVerifiedDigests());
    }
    const std::string folder = root() + "/" + identifier + "/61/";
    // Counts the valid copies and checks every file even after one has failed, so the hash counts
    // below cover all three.
    const auto checkAll = [&](Controller &cache) {
        int valid = 0;
        for (const auto &file : container->files())
            valid += cache._fileOnDiskIsValid(*file, 3, folder + file->stringForKey("fileName"));
        return valid;
    };

    // A new start: nothing in memory, every digest from the database, no file read.
    Controller::forgetDigestsInMemory();
    {
        Controller cache = server.cache(identifier);
        // The counter belongs to the class and also holds what earlier tests hashed, so only the
        // difference means anything.
        const uint64_t before = Controller::filesHashed();
        EXPECT_EQ(checkAll(cache), 3);
        EXPECT_EQ(Controller::filesHashed() - before, 0u);
    }

    // Any part of the identity that differs makes the file be read: the same bytes with
    // other times (still valid), and other bytes of the same size (not valid, removed).
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "A.otf").c_str(), times, 0), 0);
    std::string damaged = files["B.otf"];
    // The size stays 40,000, so the stored row still fits by size and only the times give the
    // change away.
    damaged[10] ^= 0x33;
    writeFile(folder + "B.otf", damaged);
    Controller::forgetDigestsInMemory();
    {
        Controller cache = server.cache(identifier);
        const uint64_t before = Controller::filesHashed();
        // A.otf is read again and found valid, C.otf is valid by its stored row, and B.otf fails.
        // That makes two valid copies and, for A and B, two files hashed.
        EXPECT_EQ(checkAll(cache), 2);
        EXPECT_EQ(Controller::filesHashed() - before, 2u);
        EXPECT_FALSE(exists(folder + "B.otf"));
        cache.saveVerifiedDigests();
    }
    // The rows are read straight from the database, because the cache's own answers could come
    // from memory.
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
        QString::fromStdString(identifier));
    ASSERT_TRUE(db);
    SqlRows rows;
    ASSERT_TRUE(db->queryRows(QStringLiteral("SELECT file FROM localFileDigests ORDER BY file;"), &rows));
    // B's row went with its copy; A's was not rewritten (its times are not settled yet).
    ASSERT_EQ(rows.size(), 2);
    // Rows name a copy by its container folder and file name, relative to the server's folder.
    EXPECT_EQ(rows.at(0).at(0), QStringLiteral("61/A.otf"));
    EXPECT_EQ(rows.at(1).at(0), QStringLiteral("61/C.otf"));
}

TEST(ServerFileCache, StoredDigestRowsThatDoNotParseAreNeverTrusted)
{
    const std::string bytes = bytesOf(20'000, 4);
    Server server([&](const std::string &) {
        return std::vector<Op>{Op::send(FontServerPeer::fileDownloadReply(bytes))};
    });
    const std::string identifier = "DB-ROWS";
    const auto container = containerRecord("62", {{"Face.otf", bytes}});
    {
        Controller cache = server.cache(identifier);
        ASSERT_TRUE(cache._downloadFilesForContainer(container)) << cache.lastError();
        ASSERT_TRUE(cache.saveVerifiedDigests());
    }
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
        QString::fromStdString(identifier));
    ASSERT_TRUE(db);
    // The intact row is kept so that each case can start from it again. It has nine columns, in
    // the order in which the INSERT below expects them.
    SqlRows original;
    ASSERT_TRUE(db->queryRows(QStringLiteral("SELECT * FROM localFileDigests;"), &original));
    ASSERT_EQ(original.size(), 1);

    // Each damage alone; a wrong digest that still parses would be a lie the row keeps, so
    // every damage here also claims the digest of other bytes.
    const QString otherDigest = QString::fromStdString(md5("other bytes"));
    // Each statement damages one column. Those with a placeholder also take the digest of other
    // bytes; the first two damage the digest itself and need no value. The name in the last case
    // leads back to the very same file and must be refused all the same, because of its form.
    const struct
    {
        const char *what;
        const char *sql;
    } damages[] = {
        {"digest not hex", "UPDATE localFileDigests SET md5Hash = 'ZZ' || substr(md5Hash, 3);"},
        {"digest too short", "UPDATE localFileDigests SET md5Hash = substr(md5Hash, 2);"},
        {"inode not a number", "UPDATE localFileDigests SET inode = 'x', md5Hash = ?;"},
        {"negative size", "UPDATE localFileDigests SET size = -1, md5Hash = ?;"},
        {"nanoseconds out of range", "UPDATE localFileDigests SET changedNanoseconds = 1000000000, md5Hash = ?;"},
        {"missing field", "UPDATE localFileDigests SET device = NULL, md5Hash = ?;"},
        {"name leaving the folder", "UPDATE localFileDigests SET file = '62/../62/Face.otf', md5Hash = ?;"},
    };
    const std::string path = root() + "/" + identifier + "/62/Face.otf";
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.what);
        // Clearing the table, restoring the intact row and applying the damage run as one batch,
        // so the damage of one case never carries over into the next.
        SqlBatch reset;
        reset.add(QStringLiteral("DELETE FROM localFileDigests;"));
        reset.add(QStringLiteral("INSERT INTO localFileDigests VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);"),
                  QVariantList(original.first().begin(), original.first().end()));
        const QString sql = QString::fromLatin1(damage.sql);
        // A value is bound only where the statement has a placeholder, so that the number of
        // values matches.
        reset.add(sql, sql.contains(QLatin1Char('?')) ? QVariantList{otherDigest} : QVariantList{});
        ASSERT_TRUE(reset.run(*db));

        // The digest still in memory would otherwise answer the check, and the damaged row would
        // never be looked at.
        Controller::forgetDigestsInMemory();
        Controller cache = server.cache(identifier);
        const uint64_t before = Controller::filesHashed();
        // The copy on disk is intact, so the right answer is valid. Had the row been believed, its
        // digest would not match the record and the good copy would be taken for a bad one.
        EXPECT_TRUE(cache._fileOnDiskIsValid(*container->files().front(), 3, path));
        // Exactly one file hashed shows that the row was set aside and the copy itself was read.
        EXPECT_EQ(Controller::filesHashed() - before, 1u);
    }
    // The only request is the one from the setup: no damaged row led to a new download.
    EXPECT_EQ(server.downloads(), 1u);
}

} // namespace servercache_test
