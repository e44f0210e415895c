// Reads every TrueType/OpenType file of the font corpus with our reader, with FreeType
// (every face opened and all its name records read) and with fc-scan, and prints files per
// second for each and the ratios. Files are read one at a time, so memory does not grow with
// the number of files; the peak is printed after reading the list once and four times.
#include "fontfile/purefontcontroller.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_files;

std::string corpusFolder()
{
    const char *env = std::getenv("TYPARIUM_FONT_CORPUS");
    return env && *env ? env : TYPARIUM_FONT_CORPUS;
}

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(corpusFolder(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string ext = fontfile::lowerCaseExtension(it->path().string());
        if (ext == "ttf" || ext == "otf" || ext == "ttc")
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t readAllWithReader(const std::vector<std::string> &files)
{
    size_t faces = 0;
    auto &reader = PureFontController::sharedController();
    for (const auto &path : files)
        if (auto container = reader.pureContainerForPath(path))
            faces += size_t(container->count());
    return faces;
}

void BM_Reader(benchmark::State &state)
{
    size_t faces = 0;
    for (auto _ : state)
        faces = readAllWithReader(g_files);
    state.counters["files/s"] = benchmark::Counter(double(g_files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["faces"] = double(faces);
}

void BM_FreeTypeWithNames(benchmark::State &state)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const auto &path : g_files) {
            FT_Long count = 1;
            for (FT_Long index = 0; index < count; ++index) {
                FT_Face face = nullptr;
                if (FT_New_Face(library, path.c_str(), index, &face) != 0)
                    break;
                count = face->num_faces;
                const FT_UInt names = FT_Get_Sfnt_Name_Count(face);
                size_t bytes = 0;
                for (FT_UInt i = 0; i < names; ++i) {
                    FT_SfntName name;
                    if (FT_Get_Sfnt_Name(face, i, &name) == 0)
                        bytes += name.string_len;
                }
                benchmark::DoNotOptimize(bytes);
                ++faces;
                FT_Done_Face(face);
            }
        }
    }
    FT_Done_FreeType(library);
    state.counters["files/s"] = benchmark::Counter(double(g_files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["faces"] = double(faces);
}

// One fc-scan process for all files, its output thrown away.
void BM_FcScan(benchmark::State &state)
{
    std::vector<char *> argv;
    std::string program = "fc-scan";
    argv.push_back(program.data());
    for (auto &path : g_files)
        argv.push_back(const_cast<char *>(path.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "fc-scan", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("fc-scan cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["files/s"] = benchmark::Counter(double(g_files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

class RateCollector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            auto it = run.counters.find("files/s");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FreeTypeWithNames)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FcScan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char **argv)
{
    g_files = corpusFiles();
    if (g_files.empty()) {
        std::fprintf(stderr, "no TrueType/OpenType files in %s\n", corpusFolder().c_str());
        return 1;
    }
    std::printf("corpus %s: %zu files\n", corpusFolder().c_str(), g_files.size());

    // Memory: read the list once, then four times over; the peak must not grow with it.
    const long before = peakRssKiB();
    readAllWithReader(g_files);
    const long once = peakRssKiB();
    std::vector<std::string> fourTimes;
    for (int i = 0; i < 4; ++i)
        fourTimes.insert(fourTimes.end(), g_files.begin(), g_files.end());
    readAllWithReader(fourTimes);
    const long four = peakRssKiB();
    std::printf("peak RSS: %ld KiB at start, %ld KiB after %zu files, %ld KiB after %zu files\n",
                before, once, g_files.size(), four, fourTimes.size());

    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.rates["BM_Reader/min_time:2.000/real_time"];
    auto show = [&](const char *label, const std::string &name) {
        const double peer = reporter.rates[name];
        if (peer > 0 && ours > 0)
            std::printf("%-26s %10.0f files/s   reader is %.1fx faster\n", label, peer, ours / peer);
    };
    std::printf("\n%-26s %10.0f files/s\n", "reader", ours);
    show("FreeType with names", "BM_FreeTypeWithNames/min_time:2.000/real_time");
    show("fc-scan", "BM_FcScan/min_time:2.000/real_time");
    return 0;
}
