// The inspection core beside fontTools in the same run: the character grid model of a CJK
// face (Noto Sans CJK when installed, else the largest corpus face) and the coverage scan of
// a 200-character text over 1,000 faces, with fontTools doing the same cmap lookups.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/purefontcontroller.h"
#include "inspect/charactermap.h"
#include "inspect/coveragescan.h"
#include "peertime.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both sides of the coverage scan use this one text: runScan passes it to the scanner and
// fontToolsScanMilliseconds sends it to Python.
const QString kText = [] {
    QString text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. Sphinx of black quartz, judge my vow! "
        "\u00C9t\u00E9 \u00E0 Z\u00FCrich: 0123456789 (\u00A9 \u00AB\u00BB) ");
    // The literal has 115 UTF-16 units, so one doubling gives 230 and left(200) cuts it to length.
    // Its characters all lie in the first plane, so units and characters are the same number here.
    while (text.size() < 200)
        text += text;
    return text.left(200);
}();

bool isSfnt(const std::filesystem::path &path)
{
    // The comparison is exact and case-sensitive: "a.ttf" is taken, "a.TTF" is not. The file's
    // content is not looked at.
    const std::string ext = path.extension().string();
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    // With the error_code overloads a missing or unreadable corpus gives the end iterator instead
    // of an exception, so the list comes back empty and main registers no scan.
    for (auto it = std::filesystem::recursive_directory_iterator(TYPARIUM_FONT_CORPUS, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!error && it->is_regular_file() && isSfnt(it->path()))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified. Sorting keeps the choice of faces the same from run to run,
    // and also decides which of two equally large files gridFace picks.
    std::sort(files.begin(), files.end());
    return files;
}

std::string gridFace()
{
    const std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (std::filesystem::exists(cjk))
        return cjk;
    std::string largest;
    uintmax_t size = 0;
    // Only a strictly larger file replaces the current one, so the first in sorted order wins a
    // tie. With no corpus files the result is an empty string, which main takes as "no grid
    // benchmarks".
    for (const std::string &file : corpusFiles()) {
        if (std::filesystem::file_size(file) > size) {
            size = std::filesystem::file_size(file);
            largest = file;
        }
    }
    return largest;
}

GlyphAnalysisFace analysisFace(const std::string &path)
{
    GlyphAnalysisFace face;
    face.path = face.containerPath = path;
    // If no container can be had for the path, or it holds no fonts, the format and PostScript
    // name keep their defaults. Otherwise the name is that of the first font in read order; the
    // Python scripts likewise open font number 0.
    if (auto container = PureFontController::sharedController().pureContainerForPath(path);
        container && !container->fontsInReadOrder().empty()) {
        face.formatType = container->format();
        face.psName = container->fontsInReadOrder().front()->psName();
    }
    return face;
}

// One collection per plane: every character of the face.
QList<CharacterCollection> planes()
{
    QList<CharacterCollection> collections;
    // Planes 0 to 16 cover all of Unicode: the last one starts at 16 << 16 = 0x100000 and ends at
    // 0x10FFFF. The fontTools script splits its cells by the same bounds.
    for (uint32_t plane = 0; plane <= 16; ++plane) {
        CharacterCollection collection;
        collection.first = plane << 16;
        collection.extent = 0xFFFF;
        collections.append(collection);
    }
    return collections;
}

double pythonMilliseconds(const std::string &script, const std::vector<std::string> &arguments)
{
    // The script goes between double quotes and each argument between single quotes, so a script
    // must contain no double quotes, dollar signs, backticks or backslashes, and an argument no
    // single quote.
    std::string command = "/usr/bin/python3 -c \"" + script + "\"";
    for (const std::string &argument : arguments)
        command += " '" + argument + "'";
    return peerMilliseconds(command);
}

// fontTools: the cmap of the face, its characters per plane and their count.
double fontToolsGridMilliseconds(const std::string &path)
{
    // The clock starts after the imports, so interpreter start-up stays out of the printed time,
    // but opening the font is in it. BM_CharacterGrid times its own analysis of the file only when
    // withAnalysis is set.
    return pythonMilliseconds(
        "import sys, time\n"
        "from fontTools.ttLib import TTFont\n"
        "t = time.perf_counter()\n"
        "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
        "cmap = f.getBestCmap(); order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
        "cells = [[(c, order[cmap[c]]) for c in sorted(cmap) if p << 16 <= c <= (p << 16) + 0xFFFF] for p in range(17)]\n"
        "counts = [len(c) for c in cells]\n"
        "print((time.perf_counter() - t) * 1000)\n",
        {path});
}

// fontTools: for each face, the cmap lookups of the text's distinct characters.
double fontToolsScanMilliseconds(const std::vector<std::string> &files)
{
    // The paths go through a file, one per line, which keeps a thousand of them off the command
    // line.
    std::string list = "/tmp/typarium-inspect-bench-faces.txt";
    if (FILE *out = std::fopen(list.c_str(), "w")) {
        for (const std::string &file : files)
            std::fprintf(out, "%s\n", file.c_str());
        std::fclose(out);
    }
    // Hex digits pass through the shell unchanged whatever the text holds: "É" is sent as c389 and
    // decoded again by the script.
    const QByteArray text = kText.toUtf8().toHex();
    // The file ends in a newline, so the split leaves an empty last element that [:-1] drops.
    // chr(10) avoids a quoted escape inside the shell's double quotes.
    return pythonMilliseconds(
        "import sys, time\n"
        "from fontTools.ttLib import TTFont\n"
        "files = open(sys.argv[1]).read().split(chr(10))[:-1]\n"
        "text = bytes.fromhex(sys.argv[2]).decode()\n"
        "distinct = set(text)\n"
        "t = time.perf_counter()\n"
        "for path in files:\n"
        "    cmap = TTFont(path, fontNumber=0, lazy=True).getBestCmap()\n"
        "    covered = sum(1 for c in distinct if ord(c) in cmap)\n"
        "print((time.perf_counter() - t) * 1000)\n",
        {list, text.toStdString()});
}

void BM_CharacterGrid(benchmark::State &state, std::string path, bool withAnalysis,
                      bool showMissing)
{
    const GlyphAnalysisFace face = analysisFace(path);
    // This analysis is made before the clock starts. The runs without withAnalysis reuse it in
    // each iteration, so they time the counting and the model alone.
    std::unique_ptr<FontFileInfoWrapper> analysis =
        FontFileFunctions::sharedFunctions().infoWrapperForFont(face, true);
    if (!analysis) {
        state.SkipWithError("the face cannot be analysed");
        return;
    }
    size_t cells = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (withAnalysis)
            analysis = FontFileFunctions::sharedFunctions().infoWrapperForFont(face, true);
        // Collections and model are built anew in each iteration, so no earlier layout is reused.
        QList<CharacterCollection> collections = planes();
        countCharactersInCollections(collections, analysis.get());
        CharacterMapModel model;
        model.setCellsPerRow(16);
        model.showCharacters(collections, showMissing, analysis.get(), QString::number(cells));
        cells = size_t(model.cellCount());
    }
    const double ours = std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                        / double(state.iterations());
    // Python runs after the timed loop and adds nothing to our figure. The library may call this
    // function several times while it settles the iteration count, and the peer then runs each
    // time.
    const double peer = fontToolsGridMilliseconds(path);
    state.counters["cells"] = double(cells);
    state.counters["fontTools_ms"] = peer;
    state.counters["ours_ms"] = ours;
    // Above 1 means we are faster: a peer of 300 ms against our 100 ms gives 3.
    state.counters["ratio"] = ours > 0 ? peer / ours : 0;
    state.SetLabel(std::filesystem::path(path).filename().string());
}

std::vector<CoverageScanFace> scanFaces(const std::vector<std::string> &files, quint64 base)
{
    std::vector<CoverageScanFace> faces;
    for (size_t i = 0; i < files.size(); ++i) {
        CoverageScanFace face;
        // The key comes from the position, not the path, so a file that occurs twice in the list
        // still counts as two faces. With base 1 and 1,000 files the keys are 1 to 1000.
        face.key = {base + i, 0};
        // The path is captured by value, so the loader does not depend on the files vector when
        // the scanner calls it.
        face.loader = [path = QString::fromStdString(files[i])] {
            return TextEngine::Face::fromFile(path);
        };
        faces.push_back(std::move(face));
    }
    return faces;
}

CoverageScanResult runScan(CoverageScanner &scanner, std::vector<CoverageScanFace> faces)
{
    CoverageScanResult result;
    // Turns the scanner's signal into a blocking call. The signal is connected before the start so
    // that it cannot be missed, and it must arrive once exec is running, as an earlier quit would
    // have no effect. The loop is also the connection's context: its destruction disconnects the
    // lambda, whose references end with this call, before the scanner is used again.
    QEventLoop loop;
    QObject::connect(&scanner, &CoverageScanner::finished, &loop,
                     [&](const CoverageScanResult &r) {
                         result = r;
                         loop.quit();
                     });
    scanner.start(std::move(faces), kText);
    loop.exec();
    return result;
}

// 1,000 faces: the corpus's sfnt files over and over, each time under new keys (cold), then
// the same keys again (warm: only the faces are loaded again).
void BM_CoverageScan(benchmark::State &state, std::vector<std::string> files, bool warm)
{
    // Each call starts with an empty cache, so the cold and warm benchmarks do not feed each
    // other.
    auto cache = std::make_shared<CoverageCache>();
    CoverageScanner scanner(cache);
    quint64 base = 1;
    size_t covering = 0;
    // An untimed scan fills the cache under the keys that the warm iterations then repeat.
    if (warm)
        runScan(scanner, scanFaces(files, base));
    const auto start = Clock::now();
    for (auto _ : state) {
        // Moving the base by the number of files gives key ranges that never overlap: with 1,000
        // files the iterations use 1001 to 2000, then 2001 to 3000, and so on.
        if (!warm)
            base += files.size();
        const CoverageScanResult result = runScan(scanner, scanFaces(files, base));
        covering = size_t(std::count_if(result.validFonts.begin(), result.validFonts.end(),
                                        [](const CoverageEntry &entry) { return entry.coversInput; }));
    }
    const double ours = std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                        / double(state.iterations());
    const double peer = fontToolsScanMilliseconds(files);
    state.counters["faces"] = double(files.size());
    state.counters["covering"] = double(covering);
    state.counters["fontTools_ms"] = peer;
    state.counters["ours_ms"] = ours;
    state.counters["ratio"] = ours > 0 ? peer / ours : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before runScan runs its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string grid = gridFace();
    if (!grid.empty()) {
        benchmark::RegisterBenchmark("CharacterGrid/model", BM_CharacterGrid, grid, false, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("CharacterGrid/analysis+model", BM_CharacterGrid, grid, true,
                                     false)
            ->Unit(benchmark::kMillisecond);
        // Every code point of the planes the face touches, missing ones included.
        benchmark::RegisterBenchmark("CharacterGrid/model+missing", BM_CharacterGrid, grid, false,
                                     true)
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<std::string> corpus = corpusFiles();
    std::vector<std::string> files;
    // The index wraps round the corpus: with 300 files, entry 300 is the first file again and
    // entry 999 is file 99. The test for an empty corpus prevents a modulo by zero.
    for (size_t i = 0; !corpus.empty() && files.size() < 1000; ++i)
        files.push_back(corpus[i % corpus.size()]);
    if (!files.empty()) {
        // A fixed count of three keeps the library from trying out longer runs, each of which
        // would also repeat the Python scan.
        benchmark::RegisterBenchmark("CoverageScan/1000faces/cold", BM_CoverageScan, files, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("CoverageScan/1000faces/warm", BM_CoverageScan, files, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
