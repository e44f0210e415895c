// A server reply listing N containers (2 files and 4 faces each): inflated, read into records
// and turned into the library's containers, against libxml2 reading plus zlib inflating the
// same bytes alone, in the same run. Prints MB/s of the inflated reply, peak memory and the
// ratios (targets: at most 3x the peer's time, peak memory at most 4x the inflated reply).
// Then a hostile list of two million entries, refused under a container list's limits.
#include "peertime.h"
#include "privatehome.h"

#include "library/fontcontainer.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlxmlparser.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <zlib.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {
// Builds one synthetic reply in memory, compresses it once and sends the same bytes down two
// paths, ours and peer, so that their times and peaks can be set side by side. bestSeconds and
// peakKiB are handed the work and run it themselves, which keeps the clock and the memory readings
// out of both paths. main keeps wrong results apart from missed targets in its exit code: 1 for a
// wrong face count or a list that was not refused, 3 for ratios over their targets.
std::string replyXml(int containers)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<response><status><code>1</code><errorCode>0"
                      "</errorCode><errorDescription></errorDescription></status><information>"
                      "<databaseIdentifier>DB-BENCH</databaseIdentifier></information><data>"
                      "<containers>";
    for (int c = 1; c <= containers; ++c) {
        const std::string id = std::to_string(c);
        xml += "<container><containerId>" + id + "</containerId><formatType>5</formatType>"
               "<family>Bench Family " + id + "</family><version>Version 1.002</version>"
               "<manufacturer>Velmora Type</manufacturer><numOfLicenses>5</numOfLicenses>"
               "<licenseName>Studio</licenseName><files>";
        for (int f = 0; f < 2; ++f)
            xml += "<file><fileName>BenchFamily" + id + "-" + std::to_string(f) + ".otf</fileName>"
                   "<fileSize>48213</fileSize><md5Hash>0f343b0931126a20f133d67c2b018a3b</md5Hash>"
                   "</file>";
        xml += "</files><fontInfos>";
        static const char *const styles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
        for (int s = 0; s < 4; ++s)
            xml += "<fontInfo><psName>BenchFamily" + id + "-" + std::to_string(s) + "</psName>"
                   "<familyName>Bench Family " + id + "</familyName><style>" + styles[s]
                 + "</style><fullName>Bench Family " + id + " " + styles[s] + "</fullName>"
                   "<fileName>BenchFamily" + id + "-" + std::to_string(s / 2) + ".otf</fileName>"
                   "</fontInfo>";
        xml += "</fontInfos></container>";
    }
    return xml + "</containers></data></response>";
}

std::string deflate1(const std::string &bytes)
{
    // compressBound gives the largest size compress2 can need for this input, so the buffer cannot
    // run short; compress2 then stores the real length in size.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()), 1);
    // Cuts the unused tail off; left in, its zero bytes would go to both readers as part of the
    // compressed reply.
    out.resize(size);
    return out;
}

// Peak resident memory of work() above what was resident before it.
template<class Work>
long peakKiB(Work work)
{
    malloc_trim(0); // what earlier runs freed does not count as resident
    // The temporary stream is closed at the end of this statement, so the reset reaches the kernel
    // before work() runs.
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark
    const long before = procStatusKiB("VmRSS:");
    work();
    // With 200,000 KiB resident before and a high-water mark of 260,000 this gives 60,000: input
    // already in memory is left out.
    return procStatusKiB("VmHWM:") - before;
}

template<class Work>
double bestSeconds(int runs, Work work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        // Other load on the machine can only add time, so the shortest run is the nearest to the
        // work's own cost.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Returns the number of faces read; a reply that fails to parse gives 0, which main reports as a
// wrong count.
size_t ours(const std::string &compressed)
{
    VLXMLParser reply;
    if (!reply.parseXML(compressed.data(), compressed.size(), false))
        return 0;
    ServerContainerBatch batch;
    size_t faces = 0;
    // Holds the containers until the function returns, so the peak covers them all at once and not
    // one at a time.
    FontContainerList rows;
    for (const auto &record : reply.data()->containers()) {
        const FontContainerPtr container = FontContainer::emptyServerContainerWithContainerWrapper(
            VLWrapper::wrapperWithContainer(record), record->intForKey("formatType"), nullptr,
            QStringLiteral("DB-BENCH"), &batch);
        // A record that gives no container is passed over; its missing faces then show up in
        // main's count.
        if (container) {
            faces += size_t(container->fonts().size());
            rows.append(container);
        }
    }
    return faces;
}

// The compressed bytes do not carry their inflated length, so the caller passes it: inflatedSize
// is the room uncompress may fill, and size comes back as the bytes written.
size_t peer(const std::string &compressed, size_t inflatedSize)
{
    std::string inflated(inflatedSize, '\0');
    uLongf size = uLongf(inflatedSize);
    uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size,
               reinterpret_cast<const Bytef *>(compressed.data()), uLong(compressed.size()));
    xmlDoc *doc = xmlReadMemory(inflated.data(), int(size), nullptr, nullptr, XML_PARSE_NONET);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok ? size : 0;
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    std::printf("%-10s %10s %10s %10s %8s %12s %12s %8s\n", "containers", "MB", "ours MB/s",
                "peer MB/s", "time x", "ours peak MB", "peer peak MB", "mem x");
    bool ok = true;
    bool goals = true;
    for (const int containers : {10'000, 50'000}) {
        const std::string xml = replyXml(containers);
        const std::string compressed = deflate1(xml);
        const double megabytes = double(xml.size()) / 1e6;
        size_t faces = 0;
        const double oursSeconds = bestSeconds(3, [&] { faces = ours(compressed); });
        const double peerSeconds = bestSeconds(3, [&] { peer(compressed, xml.size()); });
        // Peaks are taken in runs of their own, so trimming the heap and reading /proc do not
        // enter the times.
        const long oursPeak = peakKiB([&] { ours(compressed); });
        const long peerPeak = peakKiB([&] { peer(compressed, xml.size()); });
        // Each container has 4 faces, so 10,000 containers must give 40,000; a mismatch is
        // reported and the run goes on.
        if (faces != size_t(containers) * 4) {
            std::fprintf(stderr, "error: %zu faces read, %d expected\n", faces, containers * 4);
            ok = false;
        }
        // Peaks are in KiB, the reply in bytes: a reply of 10,000,000 bytes allows 40,000,000,
        // about 39,062 KiB. Once false, goals stays false for the later size.
        goals = goals && oursSeconds <= 3 * peerSeconds && oursPeak * 1024.0 <= 4 * double(xml.size());
        std::printf("%-10d %10.1f %10.1f %10.1f %8.2f %12.1f %12.1f %8.2f\n", containers,
                    megabytes, megabytes / oursSeconds, megabytes / peerSeconds,
                    oursSeconds / peerSeconds, oursPeak / 1024.0, peerPeak / 1024.0,
                    oursPeak * 1024.0 / double(xml.size()));
    }
    std::printf("time x: ours / peer (target <= 3); mem x: our peak / inflated reply (target <= 4)\n");

    // A hostile container list of two million bare entries, read under the limits the client
    // gives a container list request (refused at the limit) and under the general ones (taken
    // whole): the peak memory of each and how long the refusal takes.
    std::string hostile = "<?xml version=\"1.0\"?>\n<response><status><code>1</code></status><data><containers>";
    for (int c = 1; c <= 2'000'000; ++c)
        hostile += "<container><containerId>" + std::to_string(c) + "</containerId></container>";
    hostile += "</containers></data></response>";
    const std::string packed = deflate1(hostile);
    const auto read = [&packed](const VLXMLParser::Limits &limits) {
        VLXMLParser reply;
        reply.setLimits(limits);
        return reply.parseXML(packed.data(), packed.size(), false);
    };
    // Asked of the client's own code and not written out here, so this check follows the limits
    // when they change.
    const VLXMLParser::Limits listLimits = VLSocketController::replyLimitsForRequest(410);
    bool refused = false;
    const double refusal = bestSeconds(3, [&] { refused = !read(listLimits); });
    const long limitedPeak = peakKiB([&] { read(listLimits); });
    const long wholePeak = peakKiB([&] { read(VLXMLParser::Limits()); });
    std::printf("2,000,000 listed containers (%.1f MB): %s in %.0f ms, peak %.1f MB; "
                "without the list's limits taken whole, peak %.1f MB\n",
                double(hostile.size()) / 1e6, refused ? "refused" : "TAKEN (wrong)", refusal * 1000.0,
                limitedPeak / 1024.0, wholePeak / 1024.0);
    // Wrong results come first: when the goals are missed too, the exit code is still 1.
    if (!ok || !refused)
        return 1;
    if (!goals) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
