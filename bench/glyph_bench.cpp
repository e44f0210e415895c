// Glyph analysis of one face (characters, glyph variants, map and kerning) for DejaVu Sans
// and a large CJK face (Noto Sans CJK of the corpus, corpus.h), beside fontTools doing the
// same cmap, outline and GPOS work in the same run. Peak memory of one analysis is measured
// in a child process per face.
#include "corpus.h"
#include "fontfile/fontfilefunctions.h"
#include "fontfile/purefontcontroller.h"
#include "peertime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Picks the faces whose files exist, prints the peak memory of analysing each one, then times the
// same analysis under Google Benchmark with a fontTools run as a counter. The faces chosen at the
// start feed both passes. The memory pass has to come first: a forked child starts with the
// parent's resident pages, so analyses already run in the parent would raise its figures.
struct Face
{
    std::string label;
    std::string path;
    GlyphAnalysisFace face;
};

// The CJK collection where the corpus has it, installed or unpacked.
std::string cjkCollection()
{
    // The first folder with a match wins, so the order of the corpus folders decides.
    for (const QString &folder : Corpus::folders()) {
        QDirIterator it(folder, {QStringLiteral("NotoSansCJK-Regular.ttc")}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next().toStdString();
    }
    // Need not exist: benchFaces() checks the path and skips the face with a message.
    return "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
}

std::vector<Face> benchFaces()
{
    std::vector<Face> faces;
    // Kept in a local because the table below stores only its c_str() pointer.
    const std::string cjk = cjkCollection();
    const std::pair<const char *, const char *> candidates[] = {
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"NotoSansCJK", cjk.c_str()},
        // The most class-kerning pairs of the corpus (4.8 million): what the kerning cap
        // costs in memory.
        {"JunicodeExpandedBoldItalic",
         "/usr/share/fonts/opentype/junicode/JunicodeTwoBeta-ExpandedBoldItalic.otf"}};
    for (const auto &[label, path] : candidates) {
        if (!std::filesystem::exists(path)) {
            std::printf("%s: %s absent, skipped\n", label, path);
            continue;
        }
        auto container = PureFontController::sharedController().pureContainerForPath(path);
        // front() below needs at least one font.
        if (!container || container->fontsInReadOrder().empty())
            continue;
        Face face{label, path, {}};
        face.face.formatType = container->format();
        face.face.path = face.face.containerPath = path;
        // For a collection this is the first face read; the fontTools side opens fontNumber=0.
        face.face.psName = container->fontsInReadOrder().front()->psName();
        faces.push_back(face);
    }
    return faces;
}

// A high-water mark, in KiB on Linux: it never falls during the life of a process, hence one child
// per face.
long maxRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void printPeakMemory(const Face &face)
{
    const pid_t child = fork();
    if (child == 0) {
        const long before = maxRssKiB();
        const auto info = FontFileFunctions::sharedFunctions().infoWrapperForFont(face.face, true);
        const KerningPairs *pairs = info ? info->kerningPairs() : nullptr;
        // The kept size uses capacity(), not size(), so room allocated but not filled counts too.
        std::printf("%s: %zu characters, %zu glyph variants, %zu kerning pairs%s (%zu KiB "
                    "kept); peak memory %ld KiB (%ld KiB before the analysis)\n",
                    face.label.c_str(), info ? info->validCharacters().size() : 0,
                    info ? info->glyphVariants().size() : 0, pairs ? pairs->size() : 0,
                    pairs && pairs->isCapped() ? ", capped" : "",
                    pairs ? pairs->pairs().capacity() * sizeof(KerningPairs::Pair) / 1024 : 0,
                    maxRssKiB(), before);
        // _exit() does not flush stdio, so without this the line could be lost when stdout is a
        // pipe or a file.
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    // Waiting here keeps the analyses from overlapping and reaps the child.
    waitpid(child, &status, 0);
}

double fontToolsMilliseconds(const Face &face)
{
    const std::string script = std::string(TYPARIUM_SOURCE_DIR) + "/tests/fontfile";
    // The clock starts after the imports, so interpreter start-up is left out while opening the
    // font is counted. perf_counter() gives seconds: 0.25 is printed as 250.
    const std::string command
        = "/usr/bin/python3 -c \"import sys, time; sys.path.insert(0, '" + script
          + "'); import fonttools_glyphs as g; from fontTools.ttLib import TTFont; "
            "t = time.perf_counter(); g.sfnt_face(TTFont('" + face.path
          + "', fontNumber=0, lazy=True)); print((time.perf_counter() - t) * 1000)\"";
    return peerMilliseconds(command);
}

void BM_GlyphAnalysis(benchmark::State &state, Face face)
{
    for (auto _ : state) {
        auto info = FontFileFunctions::sharedFunctions().infoWrapperForFont(face.face, true);
        benchmark::DoNotOptimize(info);
    }
    // Runs after the timed loop, so the Python process adds nothing to the measured time.
    const double fontTools = fontToolsMilliseconds(face);
    state.counters["fontTools_ms"] = fontTools;
    state.SetLabel(face.label);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const auto faces = benchFaces();
    for (const auto &face : faces)
        printPeakMemory(face);
    // Registered at run time because the list depends on the files found; a name reads, for
    // example, GlyphAnalysis/DejaVuSans.
    for (const auto &face : faces)
        benchmark::RegisterBenchmark(("GlyphAnalysis/" + face.label).c_str(), BM_GlyphAnalysis,
                                     face)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
