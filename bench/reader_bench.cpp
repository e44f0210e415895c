// Reads every font file of the font corpus (TrueType, OpenType, collections and Type 1 programs)
// with our reader, with FreeType (every face opened and all its name records read) and with
// fc-scan, and prints files per second for each and the ratios, for the whole corpus and for
// each kind of file. fc-scan's process start (measured on an empty file) is reported apart.
// Files are read one at a time, so memory does not grow with the number of files; the peak is
// printed after reading the list once and four times.
//
// Then what the import reads of the CJK collections (Noto CJK's): the record of each file and,
// for every face, the glyph analysis its languages are found with (the character map and the
// drawn glyphs), beside fc-scan of the same files, turn by turn for several rounds: times,
// and the bytes each read (rchar), with the page cache warm for both (every file read before
// the rounds; fc-scan reads the files itself and keeps no cache of its own).
#include "fontfile/fontfilefunctions.h"
#include "fontfile/purefontcontroller.h"

#include "corpus.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;
namespace fs = std::filesystem;

namespace {

struct Group
{
    std::string name;
    std::vector<std::string> files;
};

std::vector<Group> g_groups;
double g_fcScanStartSeconds = 0;

// The folders the other benchmarks read: those given (several separated by ":"), or the
// system's with Noto CJK's collections, unpacked beside when they are not installed.
std::vector<std::string> corpusFolders()
{
    std::vector<std::string> folders;
    for (const QString &folder : Corpus::folders())
        folders.push_back(folder.toStdString());
    return folders;
}

std::vector<Group> corpusGroups()
{
    Group all{"all", {}}, sfnt{"sfnt", {}}, collections{"collections", {}}, type1{"type1", {}};
    for (const auto &folder : corpusFolders()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            const std::string path = it->path().string();
            const std::string ext = fontfile::lowerCaseExtension(path);
            if (ext == "ttf" || ext == "otf")
                sfnt.files.push_back(path);
            else if (ext == "ttc" || ext == "otc")
                collections.files.push_back(path);
            else if (fontfile::isType1Extension(ext))
                type1.files.push_back(path);
            else
                continue;
            all.files.push_back(path);
        }
    }
    std::vector<Group> groups;
    for (Group *group : {&all, &sfnt, &collections, &type1}) {
        std::sort(group->files.begin(), group->files.end());
        if (!group->files.empty())
            groups.push_back(std::move(*group));
    }
    return groups;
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

void setRate(benchmark::State &state, const Group &group)
{
    state.counters["files/s"] = benchmark::Counter(double(group.files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Reader(benchmark::State &state, const Group *group)
{
    size_t faces = 0;
    for (auto _ : state)
        faces = readAllWithReader(group->files);
    setRate(state, *group);
    state.counters["faces"] = double(faces);
}

void BM_FreeTypeWithNames(benchmark::State &state, const Group *group)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const auto &path : group->files) {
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
                // Type 1 faces have no name table; their names come with the face.
                if (const char *psName = FT_Get_Postscript_Name(face))
                    bytes += std::char_traits<char>::length(psName);
                benchmark::DoNotOptimize(bytes);
                ++faces;
                FT_Done_Face(face);
            }
        }
    }
    FT_Done_FreeType(library);
    setRate(state, *group);
    state.counters["faces"] = double(faces);
}

// Bytes read by read-like calls so far: rchar of /proc/<pid>/io ("self" for this process).
long long readBytes(const std::string &pid = "self")
{
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// fc-scan of the files, its output thrown away: seconds and the bytes it read (-1: not started).
std::pair<double, long long> fcScanRead(const std::vector<std::string> &files)
{
    std::vector<char *> argv;
    std::string program = "fc-scan";
    argv.push_back(program.data());
    for (const auto &path : files)
        argv.push_back(const_cast<char *>(path.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool started = posix_spawnp(&pid, "fc-scan", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {-1, -1};
    // Its counts are read while it is a zombie, before it is reaped.
    siginfo_t info{};
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long bytes = readBytes(std::to_string(pid));
    int status = 0;
    waitpid(pid, &status, 0);
    return {seconds, bytes};
}

// Runs fc-scan on the files with its output thrown away; false when it cannot be started.
bool runFcScan(const std::vector<std::string> &files)
{
    return fcScanRead(files).first >= 0;
}

// What the import reads of a file: its record, then for each face the glyph analysis of its
// languages from the record's tables. Answers the faces analysed.
size_t readAsTheImportDoes(const std::string &path)
{
    auto &reader = PureFontController::sharedController();
    const FontFileFunctions &functions = FontFileFunctions::sharedFunctions();
    const std::unique_ptr<PureContainer> container = reader.pureContainerForPath(path);
    if (!container)
        return 0;
    size_t analysed = 0;
    for (const std::unique_ptr<PureFont> &font : container->pureFonts()) {
        GlyphAnalysisFace face;
        face.formatType = container->format();
        face.path = path;
        face.psName = font->psName();
        face.containerPath = path;
        face.charactersOnly = true; // as the languages of a face are found
        if (const auto analysis = functions.infoWrapperForFont(face, false, true, font.get()))
            analysed += analysis->validCharactersFieldSize() > 0 ? 1 : 0;
    }
    return analysed;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The import's reading of the CJK collections beside fc-scan, turn by turn; false when the
// goal (at most half fc-scan's time without its start) is missed.
bool compareImportReadOfCjk(const std::vector<std::string> &all)
{
    std::vector<std::string> cjk;
    for (const std::string &path : all) {
        const std::string name = fs::path(path).filename().string();
        const std::string ext = fontfile::lowerCaseExtension(path);
        if ((ext == "ttc" || ext == "otc") && name.find("CJK") != std::string::npos)
            cjk.push_back(path);
    }
    if (cjk.empty()) {
        std::printf("\nno Noto CJK collections in the corpus: the import's reading of them is not compared\n");
        return true;
    }
    // The page cache warm for both.
    for (const std::string &path : cjk)
        readAsTheImportDoes(path);
    fcScanRead(cjk);
    constexpr int kRounds = 7;
    std::vector<double> ours, theirs;
    long long ourBytes = 0, theirBytes = 0;
    size_t faces = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                const long long before = readBytes();
                const auto start = std::chrono::steady_clock::now();
                faces = 0;
                for (const std::string &path : cjk)
                    faces += readAsTheImportDoes(path);
                ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                ourBytes = readBytes() - before;
            } else {
                const auto [seconds, bytes] = fcScanRead(cjk);
                if (seconds < 0) {
                    std::printf("fc-scan cannot be started\n");
                    return true;
                }
                theirs.push_back(seconds);
                theirBytes = bytes;
            }
        }
    }
    const double ourMedian = medianOf(ours), theirMedian = medianOf(theirs);
    const double theirWork = theirMedian - g_fcScanStartSeconds;
    const double ratio = theirWork > 0 ? ourMedian / theirWork : 0;
    std::printf("\nThe import's reading of %zu CJK collections (%zu faces analysed), %d rounds beside fc-scan, "
                "page cache warm:\n", cjk.size(), faces, kRounds);
    std::printf("  %-40s %8.1f ms  %10.1f KB read\n", "record and glyph analysis (ours)", ourMedian * 1e3,
                double(ourBytes) / 1024.0);
    std::printf("  %-40s %8.1f ms  %10.1f KB read (its start %.1f ms)\n", "fc-scan", theirMedian * 1e3,
                double(theirBytes) / 1024.0, g_fcScanStartSeconds * 1e3);
    std::printf("  ratio %.2f to fc-scan as it runs, %.2f to fc-scan without its start (goal <= 0.5: %s)\n",
                theirMedian > 0 ? ourMedian / theirMedian : 0, ratio, ratio <= 0.5 ? "met" : "MISSED");
    return ratio <= 0.5;
}

// One fc-scan process for all files of the group.
void BM_FcScan(benchmark::State &state, const Group *group)
{
    for (auto _ : state) {
        if (!runFcScan(group->files)) {
            state.SkipWithError("fc-scan cannot be started");
            break;
        }
    }
    setRate(state, *group);
}

// fc-scan's own start: the process, fontconfig's set-up and one empty file.
double measureFcScanStart()
{
    char path[] = "/tmp/typarium-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    close(fd);
    const std::vector<std::string> empty{path};
    runFcScan(empty); // warm
    constexpr int kRuns = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        runFcScan(empty);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    unlink(path);
    return elapsed.count() / kRuns;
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
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    g_groups = corpusGroups();
    if (g_groups.empty()) {
        std::fprintf(stderr, "no font files in %s\n", TYPARIUM_FONT_CORPUS);
        return 1;
    }
    for (const auto &group : g_groups)
        std::printf("%-12s %5zu files\n", group.name.c_str(), group.files.size());
    const std::vector<std::string> &all = g_groups.front().files;

    // Memory: read the list once, then four times over; the peak must not grow with it.
    const long before = peakRssKiB();
    readAllWithReader(all);
    const long once = peakRssKiB();
    std::vector<std::string> fourTimes;
    for (int i = 0; i < 4; ++i)
        fourTimes.insert(fourTimes.end(), all.begin(), all.end());
    readAllWithReader(fourTimes);
    const long four = peakRssKiB();
    std::printf("peak RSS: %ld KiB at start, %ld KiB after %zu files, %ld KiB after %zu files\n",
                before, once, all.size(), four, fourTimes.size());
    g_fcScanStartSeconds = measureFcScanStart();
    std::printf("fc-scan start (process, set-up, one empty file): %.1f ms\n",
                g_fcScanStartSeconds * 1000);

    for (const auto &group : g_groups) {
        for (const auto &[kind, function] :
             {std::pair{"Reader", &BM_Reader}, {"FreeTypeWithNames", &BM_FreeTypeWithNames},
              {"FcScan", &BM_FcScan}}) {
            benchmark::RegisterBenchmark((std::string(kind) + "/" + group.name).c_str(), function,
                                         &group)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const bool cjkGoal = compareImportReadOfCjk(all);
    for (const auto &group : g_groups) {
        const double files = double(group.files.size());
        const double ours = reporter.rates["Reader/" + group.name];
        const double freetype = reporter.rates["FreeTypeWithNames/" + group.name];
        const double fcScan = reporter.rates["FcScan/" + group.name];
        if (ours <= 0)
            continue;
        std::printf("\n%s (%zu files)\n", group.name.c_str(), group.files.size());
        std::printf("  %-34s %10.0f files/s\n", "reader", ours);
        if (freetype > 0)
            std::printf("  %-34s %10.0f files/s   reader is %.2fx faster\n",
                        "FreeType with names", freetype, ours / freetype);
        if (fcScan > 0) {
            std::printf("  %-34s %10.0f files/s   reader is %.2fx faster\n",
                        "fc-scan", fcScan, ours / fcScan);
            const double work = files / fcScan - g_fcScanStartSeconds;
            if (work > 0)
                std::printf("  %-34s %10.0f files/s   reader is %.2fx faster\n",
                            "fc-scan without its start", files / work, ours / (files / work));
        }
    }
    if (!cjkGoal) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
