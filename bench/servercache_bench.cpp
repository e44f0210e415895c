// Checking a server's local copies against the server's records (size and MD5), as every
// reload of an unchanged server does for all its files: the first check without any known
// digest (reads every file), a repeated one, and the first check after a restart with the
// digests kept in the server's cache database, beside a peer that reads and hashes every byte
// of the same files in the same run. Prints the times and the ratios (targets: first check
// without digests at most 1.5x the peer; the other two a small fraction of it).
#include "benchclock.h"
#include "privatehome.h"

#include "server/connection/vlservercache.h"
#include "server/shared/vlmapobject.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Copy
{
    std::string path;
    VLFile record;
};

using Bench::seconds;
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    const int files = 2000;
    const size_t fileBytes = 100 * 1024;

    VLServerLightContainerController cache("DB-BENCH", {});
    const std::string base = cache._updateBasePath();
    std::vector<Copy> copies(files);
    std::string bytes(fileBytes, '\0');
    for (int i = 0; i < files; ++i) {
        for (size_t b = 0; b < fileBytes; ++b)
            bytes[b] = char((b * 131 + size_t(i) * 17) % 253);
        Copy &copy = copies[size_t(i)];
        const std::string folder = base + "/" + std::to_string(i / 4);
        std::filesystem::create_directories(folder);
        copy.path = folder + "/Face" + std::to_string(i) + ".otf";
        std::ofstream(copy.path, std::ios::binary) << bytes;
        copy.record.setStringForKey(std::to_string(fileBytes), "fileSize");
        copy.record.setStringForKey(QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                                             QCryptographicHash::Md5).toHex().toStdString(),
                                    "md5Hash");
    }
    // Copies on a user's disk were written long before they are checked.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    int valid = 0;
    const auto check = [&] {
        valid = 0;
        for (const Copy &copy : copies)
            valid += cache._fileOnDiskIsValid(copy.record, 3, copy.path);
    };
    const double peer = seconds([&] {
        for (const Copy &copy : copies) {
            QFile file(QString::fromStdString(copy.path));
            file.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Md5);
            hash.addData(&file);
            if (hash.result().toHex().toStdString() != copy.record.stringForKey("md5Hash"))
                valid = -1;
        }
    });
    if (valid < 0) {
        std::fprintf(stderr, "error: the peer read other bytes than were written\n");
        return 1;
    }
    const double first = seconds(check);
    const int firstValid = valid;
    const double repeated = seconds(check);
    const int repeatedValid = valid;
    if (!cache.saveVerifiedDigests()) {
        std::fprintf(stderr, "error: the digests could not be stored\n");
        return 1;
    }
    // A new start: the digests come from the server's cache database.
    VLServerLightContainerController::forgetDigestsInMemory();
    VLServerLightContainerController restarted("DB-BENCH", {});
    const uint64_t hashedBefore = VLServerLightContainerController::filesHashed();
    const double afterRestart = seconds([&] {
        valid = 0;
        for (const Copy &copy : copies)
            valid += restarted._fileOnDiskIsValid(copy.record, 3, copy.path);
    });
    const uint64_t reread = VLServerLightContainerController::filesHashed() - hashedBefore;
    if (firstValid != files || repeatedValid != files || valid != files) {
        std::fprintf(stderr, "error: %d, %d and %d of %d copies valid\n", firstValid, repeatedValid, valid, files);
        return 1;
    }

    const double megabytes = double(files) * double(fileBytes) / 1e6;
    std::printf("%8s %8s %10s %13s %12s %14s %9s %11s %13s %8s\n", "files", "MB", "peer ms", "no digests ms",
                "repeated ms", "restart ms", "first x", "repeated x", "restart x", "re-read");
    std::printf("%8d %8.1f %10.1f %13.1f %12.1f %14.1f %9.2f %11.3f %13.3f %8llu\n", files, megabytes,
                peer * 1e3, first * 1e3, repeated * 1e3, afterRestart * 1e3, first / peer, repeated / peer,
                afterRestart / peer, static_cast<unsigned long long>(reread));
    std::printf("x: ours / peer (no digests <= 1.5; repeated and first after a restart: no file read again)\n");
    return 0;
}
