// Import of font files into a new library in place, beside fc-cache building its cache for
// the same folder in the same run.
//
// The files are the single-file fonts of the corpus, hard-linked under unique names into a
// private folder until there are enough. Every import runs in a child process of its own
// (a fresh HOME, library and engine), so that one measurement never pays for another's
// library and the peak memory is that of the import alone.
//
// Measured:
// - fc-cache -f over the folder, as it runs (it sleeps 2 s after writing its cache) and
//   with the sleep taken out: fc-cache runs with a preloaded sleep() that returns at once
//   (bench_nosleep); both include its process start.
// - the import of the same files: ratio to fc-cache without its sleep (goal at most 0.5);
// - the import of files that all have one name ("Font.otf", one per folder) beside the same
//   number with unique names (goal at most 1.5); in both, the copies of one source differ
//   in bytes and size (a few bytes appended), so that the same-font question finds no
//   duplicates;
// - peak memory (VmHWM) of an import of 1,250, 5,000 and 20,000 files;
// - the import of the corpus's real files (each once, the CJK collections and Type 1 programs
//   with their metrics files among them) with the work it really does: until the languages
//   of the new faces are written, in the process, beside fc-cache's own work on the same
//   folders (fc-cache -f without its sleep, less its start: the same run on an empty folder),
//   turn by turn for several rounds (goal: at most 1.0).
//
// Options (or environment): --files=N (TYPARIUM_BENCH_FILES, default 5000),
// --same-name-files=N (TYPARIUM_BENCH_SAME_NAME_FILES, default 4000),
// --memory-sizes=A,B,C (TYPARIUM_BENCH_MEMORY_SIZES, default 1250,5000,20000).
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "corpus.h"
#include "privatehome.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int fileCount = 5000;
int sameNameCount = 4000;
QList<int> memorySizes{1250, 5000, 20000};
QString selfPath;

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// The font files of every corpus folder. None found ends the run: an import of nothing would
// print a figure.
QStringList corpusFiles()
{
    QStringList sources;
    for (const QString &folder : Corpus::folders()) {
        QDirIterator it(folder, {"*.ttf", "*.otf", "*.ttc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            sources.append(it.next());
    }
    if (sources.isEmpty()) {
        std::fprintf(stderr, "no font files in the corpus (%s)\n", qPrintable(Corpus::joined()));
        std::exit(2);
    }
    sources.sort();
    return sources;
}

// Hard links where possible: the same bytes under new names, no disk churn.
void linkOrCopy(const QString &source, const QString &target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(source, target);
}

// A copy made different from the other copies of its source, in bytes and in size, by
// bytes after the font's data (readers, fontconfig included, ignore them): so that files of
// one name are different fonts to the same-font question, as in a real library.
void copyMadeDistinct(const QString &source, const QString &target, int copy)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    out.write(in.readAll());
    out.write(QByteArray(copy + 1, char('a' + copy % 26)));
}

enum class Layout { UniqueNames, UniqueNamesDistinct, OneNameDistinct };

// `count` files in `folder`: unique names in one folder, or one name in a folder each.
void prepareFolder(const QString &folder, int count, Layout layout)
{
    QStringList sources = corpusFiles();
    if (layout != Layout::UniqueNames) // copies: the smaller files keep the disk use low
        sources.removeIf([](const QString &path) { return QFileInfo(path).size() > 1024 * 1024; });
    QDir().mkpath(folder);
    for (int i = 0; i < count && !sources.isEmpty(); ++i) {
        const QFileInfo source(sources.at(i % sources.size()));
        if (layout == Layout::OneNameDistinct) {
            const QString sub = QStringLiteral("%1/%2").arg(folder).arg(i);
            QDir().mkpath(sub);
            copyMadeDistinct(source.filePath(), sub + QStringLiteral("/Font.otf"), i / int(sources.size()));
            continue;
        }
        const QString target = QStringLiteral("%1/%2-%3").arg(folder).arg(i).arg(source.fileName());
        if (layout == Layout::UniqueNamesDistinct)
            copyMadeDistinct(source.filePath(), target, i / int(sources.size()));
        else
            linkOrCopy(source.filePath(), target);
    }
}

// --- The child: one import in a fresh HOME; prints "seconds peakKb containers" ---

// The engine of a fresh library, with the import of `folder` done from `clock`'s start (the
// work after it on the engine's threads may still run).
FontController &startImport(const QString &folder, QElapsedTimer &clock)
{
    DBController &db = DBController::sharedController();
    db.checkIfIsFirstStart();
    if (db.transactionIsRunning())
        db.commitTransaction();
    FontController &engine = FontController::sharedController();
    FontController::ImportArguments args;
    args.folders = {folder};
    clock.start();
    engine._importFontsInThreadWithArgs(args);
    return engine;
}

int runChild(const QString &mode, int count)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    const QString folder = home.path() + QStringLiteral("/fonts");
    prepareFolder(folder, count,
                  mode == QLatin1String("same")       ? Layout::OneNameDistinct
                  : mode == QLatin1String("distinct") ? Layout::UniqueNamesDistinct
                                                      : Layout::UniqueNames);

    QElapsedTimer clock;
    FontController &engine = startImport(folder, clock);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%.6f %ld %lld\n", seconds, statusKb("VmHWM"), qlonglong(engine.allContainers().size()));
    return 0;
}

// The import of the real files in `folder`, in place, until the languages of its faces are
// written (the work that follows the import on a thread of the engine).
int runRealChild(const QString &folder)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QElapsedTimer clock;
    FontController &engine = startImport(folder, clock);
    while (engine.isWorking())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%.6f %ld %lld\n", seconds, statusKb("VmHWM"), qlonglong(engine.allContainers().size()));
    std::fflush(stdout);
    return 0;
}

struct ChildResult
{
    double seconds = 0;
    long peakKb = 0;
    long containers = 0;
};

ChildResult importInChild(const char *mode, int count, const QString &folder = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(selfPath, {folder.isEmpty() ? QStringLiteral("--child=%1:%2").arg(QLatin1String(mode)).arg(count)
                                            : QStringLiteral("--real-child=") + folder});
    child.waitForFinished(-1);
    ChildResult result;
    // The result line, whatever follows it: the languages' worker the import started may still
    // write when the child ends (a statement the closing library refuses is printed).
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool numbers = fields.size() == 3;
        for (const QByteArray &field : fields) {
            bool ok = false;
            field.toDouble(&ok);
            numbers = numbers && ok;
        }
        if (numbers) {
            result.seconds = fields[0].toDouble();
            result.peakKb = fields[1].toLong();
            result.containers = fields[2].toLong();
            break;
        }
    }
    if (result.containers <= 0) {
        std::fprintf(stderr, "the import in the child (%s) imported no font\n", mode);
        std::exit(2);
    }
    return result;
}

// --- The peers ---

QTemporaryDir *peerDir = nullptr;
QString peerFolder;
QString peerConfig;

double fcCacheSeconds(bool withoutSleep)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), peerConfig);
    if (withoutSleep)
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BENCH_NOSLEEP_LIBRARY));
    process.setProcessEnvironment(env);
    QDir(peerDir->path() + QStringLiteral("/fccache")).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("fc-cache"), {QStringLiteral("-f"), peerFolder});
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e9;
}

// fc-cache -f over a folder without its sleep, with a cache of its own made afresh.
double fcCacheOver(const QString &folder)
{
    const QString root = peerDir->path() + QStringLiteral("/real-fccache");
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QString config = root + QStringLiteral("/fonts.conf");
    QFile conf(config);
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2/cache</cachedir></fontconfig>\n")
                   .arg(folder, root).toUtf8());
    conf.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BENCH_NOSLEEP_LIBRARY));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("fc-cache"), {QStringLiteral("-f"), folder});
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e9;
}

double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool g_realGoalMet = true;

// The corpus's real files, each once (hard links, the folders as they are), imported with the
// work that follows, beside fc-cache's own work on them.
void BM_ImportRealFiles(benchmark::State &state)
{
    const QString folder = peerDir->path() + QStringLiteral("/real");
    const QString empty = peerDir->path() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    int part = 0;
    for (const QString &source : Corpus::folders()) {
        const QString target = QStringLiteral("%1/%2").arg(folder).arg(part++);
        QDir().mkpath(QFileInfo(target).path());
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), source, target}) != 0) {
            QDir(target).removeRecursively();
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, target});
        }
    }
    // Every file read once before the rounds: the page cache is warm for both.
    importInChild("real", 0, folder);
    fcCacheOver(folder);
    QList<double> ours, theirs, starts;
    long containers = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (round % 2 == 0)) {
                    const ChildResult r = importInChild("real", 0, folder);
                    ours.append(r.seconds);
                    containers = r.containers;
                } else {
                    starts.append(fcCacheOver(empty));
                    theirs.append(fcCacheOver(folder));
                }
            }
        }
        state.SetIterationTime(medianOf(ours));
    }
    const double work = medianOf(theirs) - medianOf(starts);
    const double ratio = work > 0 ? medianOf(ours) / work : 0;
    g_realGoalMet = ratio <= 1.0;
    state.counters["containers"] = double(containers);
    state.counters["ratio"] = ratio;
    std::printf("import of the corpus's %ld real files, until their languages are written: %.0f ms (median of %lld); "
                "fc-cache -f without its sleep %.0f ms, its start %.0f ms, its own work %.0f ms; ratio %.2f (goal <= 1.0: %s)\n",
                containers, medianOf(ours) * 1e3, qlonglong(ours.size()), medianOf(theirs) * 1e3,
                medianOf(starts) * 1e3, work * 1e3, ratio, ratio <= 1.0 ? "met" : "MISSED");
}

double fcCacheWithSleep = 0;
double fcCacheWithoutSleep = 0;
double uniqueSeconds = 0; // the unique-name import of sameNameCount files

void BM_FcCache(benchmark::State &state)
{
    for (auto _ : state) {
        fcCacheWithSleep = fcCacheSeconds(false);
        state.SetIterationTime(fcCacheWithSleep);
    }
    state.counters["files"] = fileCount;
}

void BM_FcCacheWithoutItsSleep(benchmark::State &state)
{
    for (auto _ : state) {
        fcCacheWithoutSleep = fcCacheSeconds(true);
        state.SetIterationTime(fcCacheWithoutSleep);
    }
    state.counters["files"] = fileCount;
    std::printf("fc-cache -f over %d files: %.2f s as it runs, %.2f s without its sleep\n",
                fileCount, fcCacheWithSleep, fcCacheWithoutSleep);
}

void BM_Import(benchmark::State &state)
{
    for (auto _ : state) {
        const ChildResult r = importInChild("unique", fileCount);
        state.SetIterationTime(r.seconds);
        state.counters["files/s"] = fileCount / r.seconds;
        state.counters["containers"] = double(r.containers);
        state.counters["peak_rss_mb"] = r.peakKb / 1024.0;
        std::printf("import of %d files %.2f s (%.0f files/s): %.2fx fc-cache without its sleep "
                    "(goal 0.5), %.2fx fc-cache with it\n",
                    fileCount, r.seconds, fileCount / r.seconds, r.seconds / fcCacheWithoutSleep,
                    r.seconds / fcCacheWithSleep);
    }
}

void BM_ImportUniqueNames(benchmark::State &state)
{
    for (auto _ : state) {
        const ChildResult r = importInChild("distinct", sameNameCount);
        uniqueSeconds = r.seconds;
        state.SetIterationTime(r.seconds);
        state.counters["containers"] = double(r.containers);
    }
}

void BM_ImportOneName(benchmark::State &state)
{
    for (auto _ : state) {
        const ChildResult r = importInChild("same", sameNameCount);
        state.SetIterationTime(r.seconds);
        state.counters["containers"] = double(r.containers);
        std::printf("import of %d files all named \"Font.otf\" %.2f s against %.2f s with unique "
                    "names: %.2fx (goal at most 1.5)\n",
                    sameNameCount, r.seconds, uniqueSeconds, r.seconds / uniqueSeconds);
    }
}

void BM_ImportPeakMemory(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const ChildResult r = importInChild("unique", count);
        state.SetIterationTime(r.seconds);
        state.counters["peak_rss_mb"] = r.peakKb / 1024.0;
        std::printf("import of %d files: peak memory %.1f MB (%.1f KB per file), %.2f s\n", count,
                    r.peakKb / 1024.0, double(r.peakKb) / count, r.seconds);
    }
}

int optionValue(const char *name, int fallback)
{
    const char *env = std::getenv(name);
    return env && *env ? std::atoi(env) : fallback;
}

QList<int> parseSizes(const QString &text)
{
    QList<int> sizes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (part.toInt() > 0)
            sizes.append(part.toInt());
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    fileCount = optionValue("TYPARIUM_BENCH_FILES", fileCount);
    sameNameCount = optionValue("TYPARIUM_BENCH_SAME_NAME_FILES", sameNameCount);
    if (const char *env = std::getenv("TYPARIUM_BENCH_MEMORY_SIZES"); env && *env)
        memorySizes = parseSizes(QString::fromUtf8(env));

    // Our options first; the rest is Google Benchmark's.
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--real-child=")))
            return runRealChild(arg.mid(13));
        if (arg.startsWith(QLatin1String("--child="))) {
            const QString spec = arg.mid(8);
            return runChild(spec.section(QLatin1Char(':'), 0, 0), spec.section(QLatin1Char(':'), 1).toInt());
        } else if (arg.startsWith(QLatin1String("--files="))) {
            fileCount = arg.mid(8).toInt();
        } else if (arg.startsWith(QLatin1String("--same-name-files="))) {
            sameNameCount = arg.mid(18).toInt();
        } else if (arg.startsWith(QLatin1String("--memory-sizes="))) {
            memorySizes = parseSizes(arg.mid(15));
        } else {
            rest.push_back(argv[i]);
        }
    }

    QTemporaryDir peer;
    peerDir = &peer;
    peerFolder = peer.path() + QStringLiteral("/fonts");
    prepareFolder(peerFolder, fileCount, Layout::UniqueNames);
    peerConfig = peer.path() + QStringLiteral("/fonts.conf");
    QFile conf(peerConfig);
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2/fccache</cachedir></fontconfig>\n")
                   .arg(peerFolder, peer.path()).toUtf8());
    conf.close();

    benchmark::RegisterBenchmark("BM_ImportRealFiles", BM_ImportRealFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_FcCache", BM_FcCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_FcCacheWithoutItsSleep", BM_FcCacheWithoutItsSleep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Import", BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ImportUniqueNames", BM_ImportUniqueNames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ImportOneName", BM_ImportOneName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    auto *memory = benchmark::RegisterBenchmark("BM_ImportPeakMemory", BM_ImportPeakMemory);
    for (int size : std::as_const(memorySizes))
        memory->Arg(size);
    memory->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_realGoalMet) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
