// The fonts of PDF documents as the document scan reads them, beside poppler's pdffonts on the
// same file in the same run (the file in the page cache for both): the scan's time, its peak
// memory (each scan in a child process of its own) and the names it found.
//
//   bench_documents [--rounds N] [--names FILE] FILE.pdf…
//                                  (default: the PDFs over 1 MB under /usr/share/doc)
//
// Each round scans the document once and runs pdffonts once, turn by turn, so that a busy
// machine weighs on both alike; the medians and the worsts of the rounds are printed. --names
// writes each document's names and message, one document a line, to compare two builds.
// Hostile documents are measured the same way: the scan's message is printed beside its time.
#include "documents/documentfonts.h"

#include "peertime.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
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

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures
{
    double ms = 0;
    double cpuMs = 0; // the child's processor time, which other processes blur less
    long peakKiB = 0;
    int fonts = 0;
    char message[240] = {};
    char names[4096] = {}; // the names found, comma separated, cut short past the space
};

// One scan of a document in a child, so that its peak memory is its own.
Figures scanInChild(const QString &path)
{
    Figures figures;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<DocumentFonts::ParseResult> result = DocumentFonts::fontInfosForFile(path);
        figures.ms = milliseconds(std::chrono::steady_clock::now() - start);
        if (result) {
            figures.fonts = int(result->fonts.size());
            std::snprintf(figures.message, sizeof figures.message, "%s",
                          result->error.toUtf8().constData());
            std::snprintf(figures.names, sizeof figures.names, "%s",
                          QStringList(result->fonts.keys()).join(u',').toUtf8().constData());
        }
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
    figures.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    int rounds = 3;
    QString namesPath;
    while (arguments.size() >= 2 && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1String("--rounds"))
            rounds = std::max(1, value.toInt());
        else if (option == QLatin1String("--names"))
            namesPath = value;
    }
    QStringList paths = arguments;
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
    QFile names(namesPath);
    if (!namesPath.isEmpty() && !names.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", namesPath.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%-40s %9s %9s %9s %8s %6s %12s %12s %6s %7s %7s  %s\n", "document", "scan_ms",
                "worst_ms", "cpu_ms", "peak_MB", "fonts", "pdffonts_ms", "pdffonts_wst", "rows",
                "ratio", "worst", "message");
    for (const QString &path : paths) {
        std::vector<double> ours, cpu, peer;
        Figures scan;
        int rows = 0;
        long peakKiB = 0;
        for (int round = 0; round < rounds; ++round) {
            scan = scanInChild(path);
            ours.push_back(scan.ms);
            cpu.push_back(scan.cpuMs);
            peakKiB = std::max(peakKiB, scan.peakKiB);
            peer.push_back(pdffontsMilliseconds(path, &rows));
        }
        const double peerMedian = median(peer);
        std::printf("%-40s %9.1f %9.1f %9.1f %8.1f %6d %12.1f %12.1f %6d %7.3f %7.3f  %s\n",
                    QFileInfo(path).fileName().left(40).toUtf8().constData(), median(ours),
                    worst(ours), median(cpu), double(peakKiB) / 1024, scan.fonts, peerMedian,
                    worst(peer), rows, peerMedian > 0 ? median(ours) / peerMedian : 0.0,
                    worst(peer) > 0 ? worst(ours) / worst(peer) : 0.0, scan.message);
        std::fflush(stdout);
        if (names.isOpen())
            names.write(path.toUtf8() + '\t' + scan.names + '\t' + scan.message + '\n');
    }
    return 0;
}
