// Printing a font book and a character sheet to PDF, against hb-view drawing the same samples
// into PDF files in the same run. Prints seconds per page and the ratio to the peer.
#include "print/printcontroller.h"
#include "print/printlayout.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The sort matters because directory iteration gives no fixed order: with it, the same corpus
// yields the same faces on each run. Name filters ignore case by default, so "A.TTF" is found too.
QStringList corpusFiles()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(TYPARIUM_FONT_CORPUS), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// Walks the sorted corpus round and round until it has the wanted number of faces, so a small
// corpus gives duplicates: with 3 usable files and a count of 10, the first file is taken four
// times. Both lists grow together, so paths[i] is the file of faces[i]. The caller may get fewer
// faces than asked for.
QList<PrintFacePtr> bookFaces(int count, QStringList *paths)
{
    QList<PrintFacePtr> faces;
    const QStringList files = corpusFiles();
    // The isEmpty() test must come before the modulo, which would otherwise divide by zero. The
    // cap of four tries per wanted face ends the loop when files keep failing to load: for a count
    // of 1000 it stops after 4000 tries.
    for (int i = 0; !files.isEmpty() && faces.size() < count && i < count * 4; ++i) {
        const QString &path = files.at(i % files.size());
        if (auto face = PrintFace::fromFile(path); face && !face->family.isEmpty()) {
            faces.append(face);
            paths->append(path);
        }
    }
    return faces;
}

// Starts one process per path, one after the other, so the returned seconds include each process
// start. The running number in the output name keeps the files apart when a path occurs more than
// once.
double peerSeconds(const QStringList &paths, const QString &text, int size, const QString &folder)
{
    const auto start = std::chrono::steady_clock::now();
    int n = 0;
    for (const QString &path : paths) {
        QProcess peer;
        peer.start(QStringLiteral("hb-view"),
                   {QStringLiteral("--font-size=%1").arg(size), QStringLiteral("--output-format=pdf"),
                    QStringLiteral("--output-file=%1/%2.pdf").arg(folder).arg(n++), path, text});
        // Blocks without an event loop, for up to 60 seconds per process, so two peers never
        // compete for the machine.
        peer.waitForFinished(60000);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loading the faces stays outside the timed loop; layout and PDF writing are both inside it.
void BM_FontbookToPdf(benchmark::State &state)
{
    QStringList paths;
    const QList<PrintFacePtr> faces = bookFaces(int(state.range(0)), &paths);
    QTemporaryDir dir;
    int pages = 0;
    double ours = 0;
    for (auto _ : state) {
        // A clock of its own, because the counters below need the seconds while the function is
        // still running.
        const auto start = std::chrono::steady_clock::now();
        const auto pagination = PrintLayout::paginate(PrintConfig::fontbookDefault(), faces, {});
        PrintLayout::writePdf(pagination, dir.filePath(QStringLiteral("book.pdf")));
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pages = pagination.pageCount();
    }
    const double peer = peerSeconds(paths, QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&€1234567890"), 14, dir.path());
    state.counters["faces"] = faces.size();
    state.counters["pages"] = pages;
    // Without pages the counter is 0 rather than a division by zero.
    state.counters["s_per_page"] = pages ? ours / pages : 0;
    state.counters["peer_s_per_face"] = paths.isEmpty() ? 0 : peer / paths.size();
    // Compares the totals for the same list of files: 3 s against the peer's 6 s gives 0.5, so
    // lower is better for us.
    state.counters["ratio_to_peer"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_FontbookToPdf)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CharacterSheetToPdf(benchmark::State &state)
{
    // The face with the most characters of the corpus.
    PrintFacePtr largest;
    QString largestPath;
    for (const QString &path : corpusFiles()) {
        auto face = PrintFace::fromFile(path);
        // The strict comparison keeps the first face in path order when two have equally many
        // characters.
        if (face && (!largest || face->characters().size() > largest->characters().size())) {
            largest = face;
            largestPath = path;
        }
    }
    if (!largest) {
        state.SkipWithError("no corpus face");
        return;
    }
    PrintConfig::Component sheet = PrintConfig::defaultComponent(PrintConfig::Characters);
    // 1114111 is 0x10FFFF, the last Unicode code point, so the range leaves no character of the
    // face out.
    sheet.insert(QStringLiteral("selectedUnicodeRanges"), QVariantList{QStringLiteral("{0, 1114111}")});
    sheet.insert(QStringLiteral("showUnicode"), qint64(1));
    // A configuration is a list of rows and a row a list of components; this one has a single row
    // with a single component.
    const auto configuration = PrintConfig::normalized({QVariant(PrintConfig::Row{sheet})});
    QTemporaryDir dir;
    int pages = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto pagination = PrintLayout::paginate(configuration, {largest}, {});
        PrintLayout::writePdf(pagination, dir.filePath(QStringLiteral("sheet.pdf")));
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pages = pagination.pageCount();
    }
    // The peer draws the same characters, one line of 20 per row.
    QString text;
    int n = 0;
    // Control characters are skipped, so n, reported as the character count, can be below the
    // face's own total.
    for (char32_t c : largest->characters()) {
        if (c < 32 || c == 127)
            continue;
        text += TextEngine::characterString(c);
        // n counts characters and places the breaks: 45 characters break after the 20th and the
        // 40th, leaving 5 on the last line.
        if (++n % 20 == 0)
            text += QLatin1Char('\n');
    }
    const double peer = peerSeconds({largestPath}, text, 20, dir.path());
    state.counters["characters"] = n;
    state.counters["pages"] = pages;
    state.counters["s_per_page"] = pages ? ours / pages : 0;
    state.counters["peer_s"] = peer;
    state.counters["ratio_to_peer"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_CharacterSheetToPdf)->Iterations(1)->Unit(benchmark::kSecond);

// What an edit in the print window costs: the preview of every face laid out again with the
// first built-in template (information, waterfall, custom text), drawn page by page into an
// image as the preview does. The peer draws each face's waterfall line once with hb-view.
void BM_PreviewAfterEdit(benchmark::State &state)
{
    QStringList paths;
    const QList<PrintFacePtr> faces = bookFaces(int(state.range(0)), &paths);
    const auto templates = PrintController::builtInTemplates();
    // Both tests are needed further down: first() requires a template, and the per-face counters
    // divide by the number of faces.
    if (faces.isEmpty() || templates.isEmpty()) {
        state.SkipWithError("no corpus faces or no built-in templates");
        return;
    }
    // One image serves all pages, so its allocation is not part of the measured time.
    QImage page(595, 842, QImage::Format_ARGB32_Premultiplied);
    double ours = 0;
    int pages = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const PrintLayout::Pagination pagination = PrintLayout::paginate(templates.first().second, faces, {});
        for (int i = 0; i < pagination.pageCount(); ++i) {
            page.fill(Qt::white);
            // The painter ends with each turn of the loop, before the next fill() touches the
            // image it paints on.
            QPainter painter(&page);
            PrintLayout::drawPage(painter, pagination, i);
        }
        pages = pagination.pageCount();
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    QTemporaryDir dir;
    const double peer = peerSeconds(paths, QStringLiteral("The quick brown fox jumps over the lazy dog"), 36, dir.path());
    state.counters["faces"] = double(faces.size());
    state.counters["pages"] = pages;
    // Seconds to milliseconds, shared among the faces: 2 s for 50 faces gives 40.
    state.counters["ms_per_face"] = 1000 * ours / faces.size();
    state.counters["peer_ms_per_face"] = 1000 * peer / faces.size();
    state.counters["ratio_to_peer"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_PreviewAfterEdit)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// Current resident memory, not the peak, so it can also fall between two calls. Answers 0 when the
// status file or its line is not there.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go because files under /proc report a size of 0, which makes loops on atEnd()
    // stop at once. From "VmRSS:   123456 kB" the six-character key is cut off, and the first word
    // of the trimmed rest is 123456.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Memory over repeated print runs: each run prepares its faces anew and writes them into a
// PDF, as printing from the library does. The first run is the peer of the later ones: what
// stays registered with the font database after a run shows as growth from run to run.
void BM_RepeatedPdfRunsMemory(benchmark::State &state)
{
    const int faceCount = int(state.range(0));
    QStringList paths;
    // Called only for the paths; the returned faces are dropped at once. It runs before the
    // starting memory is taken, so what this first loading leaves behind counts towards the
    // baseline and not as growth.
    bookFaces(faceCount, &paths);
    if (paths.isEmpty()) {
        state.SkipWithError("no corpus faces");
        return;
    }
    PrintConfig::Component text = PrintConfig::defaultComponent(PrintConfig::CustomText);
    text.insert(QStringLiteral("costomtextText"), QStringLiteral("Hamburgefonstiv 0123456789"));
    text.insert(QStringLiteral("costomtextLines"), qint64(1));
    const auto configuration = PrintConfig::normalized({QVariant(PrintConfig::Row{text})});
    QTemporaryDir dir;
    const long before = residentKilobytes();
    QList<long> afterRun;
    for (auto _ : state) {
        // The five runs sit inside the single iteration, so entries 0 and 4 of afterRun are the
        // first and the fifth run.
        for (int run = 0; run < 5; ++run) {
            QList<PrintFacePtr> faces;
            for (const QString &path : std::as_const(paths))
                if (auto face = PrintFace::fromFile(path))
                    faces.append(face);
            const auto pagination = PrintLayout::paginate(configuration, faces, {});
            PrintLayout::writePdf(pagination, dir.filePath(QStringLiteral("run.pdf")));
            // Taken while this run's faces and pagination are still alive, so each reading
            // includes one full set and the readings stay comparable.
            afterRun.append(residentKilobytes());
        }
    }
    state.counters["faces"] = double(paths.size());
    state.counters["rss_start_MB"] = before / 1024.0;
    // value() answers 0 for an entry that does not exist, where at() would assert.
    state.counters["rss_run1_MB"] = afterRun.value(0) / 1024.0;
    state.counters["rss_run5_MB"] = afterRun.value(4) / 1024.0;
    state.counters["registered_after"] = PrintLayout::registeredFontCount();
    // About 1 means that memory stays level: 200 MB after the first run and 210 MB after the fifth
    // give 1.05.
    state.counters["run5_to_run1"] = afterRun.value(0) > 0 ? double(afterRun.value(4)) / afterRun.value(0) : 0;
}
BENCHMARK(BM_RepeatedPdfRunsMemory)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is built, which picks its platform plug-in then;
    // "offscreen" lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the benchmarks run because fonts and painting need a live QGuiApplication. It
    // takes its own options out of argv first and leaves the rest to the benchmark library.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
