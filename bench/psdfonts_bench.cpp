// The fonts of a 200 MB Photoshop document with 2,000 text layers, read as the plug-in reads
// them for every file the host opens; beside reading the same file's bytes once, in the same
// run (the file in the page cache for both). Goal: at most twice the plain read.
#include "psdparser.h"
#include "psdwriter.h"
#include "peertime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLayers = 2000;
constexpr uint64_t kTargetBytes = 200ull << 20;
constexpr int kRounds = 7;

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

template<typename Work>
double median(Work work)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The whole file into memory once, as any reader of it does at the least.
size_t readAllBytes(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const off_t size = lseek(fd, 0, SEEK_END);
    std::vector<char> whole(size_t(std::max<off_t>(size, 0)));
    size_t total = 0;
    for (ssize_t got; total < whole.size() && (got = pread(fd, whole.data() + total, whole.size() - total, off_t(total))) > 0;)
        total += size_t(got);
    close(fd);
    return total;
}

} // namespace

int main()
{
    char folderTemplate[] = "/tmp/psdfonts-bench-XXXXXX";
    const char *folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(folder) + "/poster.psd";
    {
        namespace W = PsdWriter;
        W::Document document;
        const uint64_t perChannel = kTargetBytes / kLayers / 3;
        for (int i = 0; i < kLayers; ++i) {
            // Ten fonts in all, a few per layer, as a long catalogue uses them.
            W::Layer layer = W::textLayer("Text " + std::to_string(i),
                                          {"Family" + std::to_string(i % 10) + "-Regular",
                                           "Family" + std::to_string((i + 3) % 10) + "-Bold", "Caption-Italic"});
            layer.channelBytes = perChannel;
            document.layers.push_back(std::move(layer));
        }
        std::ofstream(path, std::ios::binary) << W::write(document);
    }
    const long fileMiB = long(std::ifstream(path, std::ios::binary | std::ios::ate).tellg() >> 20);

    size_t names = 0, layers = 0;
    readAllBytes(path); // into the page cache
    const double plain = median([&] { readAllBytes(path); });
    const long rssBefore = procStatusKiB("VmHWM:");
    const double fonts = median([&] {
        TPX::Photoshop::PSDParser parser(path);
        parser.parse();
        names = parser.fontNames.size();
        layers = parser.textLayerCount;
    });
    const long rssAfter = procStatusKiB("VmHWM:");
    std::printf("document: %ld MiB, %zu text layers, %zu fonts\n", fileMiB, layers, names);
    std::printf("read the bytes once: %.1f ms\n", plain);
    std::printf("read the fonts:      %.1f ms\n", fonts);
    std::printf("ratio fonts/bytes:   %.3f (goal <= 2)\n", fonts / plain);
    std::printf("peak memory added by the font reading: %ld KiB\n", std::max(0L, rssAfter - rssBefore));
    std::remove(path.c_str());
    rmdir(folder);
    return names == 21 && layers == size_t(kLayers) ? 0 : 1;
}
