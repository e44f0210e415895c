// The fonts of PDF documents as the document scan reads them, beside poppler's pdffonts on the
// same file in the same run (the file in the page cache for both): the scan's time, its peak
// memory (each document in a child process of its own) and the names it found.
//
//   bench_documents FILE.pdf…      (default: the PDFs over 1 MB under /usr/share/doc)
//
// Hostile documents are measured the same way: the scan's message is printed beside its time.
#include "documents/documentfonts.h"

#include "peertime.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 3;

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures
{
    double ms = 0;
    double cpuMs = 0; // the child's processor time a round, which other processes blur less
    long peakKiB = 0;
    int fonts = 0;
    char message[240] = {};
};

// One document scanned kRounds times in a child, so that its peak memory is its own.
Figures scanInChild(const QString &path)
{
    Figures figures;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::vector<double> times;
        for (int i = 0; i < kRounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::optional<DocumentFonts::ParseResult> result = DocumentFonts::fontInfosForFile(path);
            times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
            if (result) {
                figures.fonts = int(result->fonts.size());
                std::snprintf(figures.message, sizeof figures.message, "%s",
                              result->error.toUtf8().constData());
            }
        }
        std::sort(times.begin(), times.end());
        figures.ms = times[times.size() / 2];
        figures.peakKiB = procStatusKiB("VmHWM:");
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &figures, sizeof figures);
        _exit(0);
    }
    close(pipeEnds[1]);
    if (read(pipeEnds[0], &figures, sizeof figures) != ssize_t(sizeof figures))
        std::snprintf(figures.message, sizeof figures.message, "the scan did not end normally");
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    figures.cpuMs = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3)
                    / kRounds;
    return figures;
}

// pdffonts' wall time and the fonts it lists (its table's rows, a name repeated per object).
double pdffontsMilliseconds(const QString &path, int *rows)
{
    const std::string command = "timeout 120 pdffonts '" + path.toStdString() + "' 2>/dev/null | tail -n +3 | wc -l";
    const auto start = std::chrono::steady_clock::now();
    *rows = int(peerMilliseconds(command));
    return milliseconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList paths = application.arguments().mid(1);
    if (paths.isEmpty()) {
        QDirIterator found("/usr/share/doc", {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString path = found.next();
            if (QFileInfo(path).size() > (1 << 20))
                paths << path;
        }
        paths.sort();
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "no PDF given, and none over 1 MB under /usr/share/doc\n");
        return 1;
    }
    std::printf("%-40s %10s %10s %10s %6s %12s %6s %8s  %s\n", "document", "scan_ms", "cpu_ms", "peak_MB",
                "fonts", "pdffonts_ms", "rows", "ratio", "message");
    for (const QString &path : paths) {
        const Figures scan = scanInChild(path);
        int rows = 0;
        const double peer = pdffontsMilliseconds(path, &rows);
        std::printf("%-40s %10.1f %10.1f %10.1f %6d %12.1f %6d %8.3f  %s\n",
                    QFileInfo(path).fileName().left(40).toUtf8().constData(), scan.ms, scan.cpuMs,
                    double(scan.peakKiB) / 1024, scan.fonts, peer, rows,
                    peer > 0 ? scan.ms / peer : 0.0, scan.message);
    }
    return 0;
}
