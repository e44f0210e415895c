// Time from exec to the main window painted on the screen, each beside its peer in the same run,
// on an X server of the run's own with a window manager (screenclock.h): the clock stops when
// the X server reports the first frame of the program's first window of the normal kind (not
// the splash) drawn over at least half of it, watched from this process (Damage extension).
// Every program's fontconfig configuration holds the system's font folders (the corpus, CJK
// collections included: corpus.h), as a user's does.
//  - Library: Typarium on a library of 150,000 faces as users have one (families, collections,
//    Type 1 programs; then 150,000 one-face files), beside the engine's own load of it in a
//    fresh process. Typarium starts in a home as a user has it: an earlier start has filled
//    fontconfig's cache and taken the system fonts into the library (the home is copied afresh
//    for every start). The engine's load is timed inside its process, as Typarium's start is
//    timed from exec: neither the peer's start nor its exit counts. The two sides start alike
//    many times, turn by turn, and their medians are compared (goal: at most 1.2). The peak memory of the whole program from its start to
//    the painted window, as /usr/bin/time -v reports it for the real program, against the
//    database file (goal: at most 2.5 times the file).
//  - FirstStart: Typarium's first start on an empty library with the system font folders in
//    fontconfig's configuration, until its window is painted and its list holds the system
//    faces (as Typarium says once it is ready), beside a minimal Qt program showing a main
//    window with one label (which makes Qt read fontconfig's list, as any text does; goal: at
//    most 1.5 times), each with a cold fontconfig cache; the empty window and the empty window
//    with Qt WebEngine linked are shown beside them.
#include "screenclock.h"
#include "syntheticlibrary.h"

#include "activation/fontcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

// A private home of its own for every run of a program; FONTCONFIG_FILE names its fonts: the
// system's font folders.
QProcessEnvironment privateEnvironment(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(root + QStringLiteral("/fonts.conf"));
    if (conf.open(QIODevice::WriteOnly)) {
        QString folders;
        for (const QString &folder : Corpus::folders())
            folders += QStringLiteral("<dir>%1</dir>").arg(folder);
        conf.write(QStringLiteral(
                       "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:"
                       "fonts.dtd\"><fontconfig>%1<dir prefix=\"xdg\">fonts</dir>"
                       "<cachedir>%2/cache/fontconfig</cachedir></fontconfig>\n")
                       .arg(folders, root)
                       .toUtf8());
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), root + QStringLiteral("/fonts.conf"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
    // No session bus: one instance is then kept by the lock file alone.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    return environment;
}

// One start of a program: seconds to its first frame on the screen, and its peak memory.
struct Start {
    double seconds = -1;
    // The faces Typarium's list holds when it is ready, as it says (-1: not said).
    long listed = -1;
    // Maximum resident set size of the whole program, in KiB, as /usr/bin/time -v reports it
    // (measured only when asked for).
    long peakKiB = 0;
};

ScreenClock::FirstFrameWatch *g_watch = nullptr;
bool g_goalsMet = true;

// The children of a process (the program that /usr/bin/time runs).
QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &word : file.readAll().split(' '))
            if (!word.trimmed().isEmpty())
                children.append(word.trimmed().toLongLong());
    return children;
}

// The faces of Typarium's "list N faces" line in what it wrote; -1 without one.
long listedFaces(const QByteArray &errors)
{
    const qsizetype at = errors.indexOf("typarium: list ");
    if (at < 0 || errors.indexOf('\n', at) < 0)
        return -1;
    return errors.mid(at + 15).split(' ').value(0).toLong();
}

// Starts the program and waits for its first frame; then ends it (SIGTERM, as a log-out does).
// With `untilListed`, also until Typarium says its list holds its faces (the later of the two).
Start startToPainted(const QString &program, const QProcessEnvironment &environment,
                     const QStringList &arguments = {}, bool measureMemory = false, bool untilListed = false)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QTemporaryFile timeReport;
    timeReport.open();
    // BENCH_STARTUP_WRAP runs the program under a tool ("perf record -g -o FILE --").
    QStringList command =
        qEnvironmentVariable("BENCH_STARTUP_WRAP").split(u' ', Qt::SkipEmptyParts) + QStringList{program} + arguments;
    if (measureMemory)
        command = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-v"), QStringLiteral("-o"),
                              timeReport.fileName()} + command;
    g_watch->arm();
    const double start = ScreenClock::now();
    process.start(command.first(), command.mid(1));
    QByteArray errors;
    double listedAt = -1;
    long listed = -1;
    const auto readErrors = [&] {
        errors += process.readAllStandardError();
        if (listedAt < 0 && (listed = listedFaces(errors)) >= 0)
            listedAt = ScreenClock::now();
    };
    const double painted = g_watch->waitForFrame([&] {
        if (untilListed)
            readErrors();
        return !process.waitForFinished(0);
    }, 600);
    while (untilListed && painted >= 0 && listedAt < 0 && ScreenClock::now() - start < 600
           && process.state() == QProcess::Running) {
        process.waitForReadyRead(10);
        readErrors();
    }
    Start result;
    result.seconds = painted < 0 ? -1 : std::max(painted, listedAt) - start;
    result.listed = listed;
    // Never kill(0): that would be this whole process group.
    if (process.state() == QProcess::Running && process.processId() > 0) {
        const QList<qint64> programs = measureMemory ? childrenOf(process.processId()) : QList<qint64>{process.processId()};
        for (const qint64 pid : programs)
            if (pid > 0)
                ::kill(pid_t(pid), SIGTERM);
    }
    process.waitForFinished(120000);
    errors += process.readAllStandardError();
    if (result.seconds < 0 || qEnvironmentVariableIsSet("BENCH_STARTUP_VERBOSE"))
        std::fprintf(stderr, "%s (%.0f ms to the frame):\n%s\n", qPrintable(program), result.seconds * 1e3,
                     errors.constData());
    if (measureMemory) {
        timeReport.seek(0);
        for (const QByteArray &line : timeReport.readAll().split('\n'))
            if (line.contains("Maximum resident set size"))
                result.peakKiB = line.mid(line.lastIndexOf(':') + 1).trimmed().toLong();
    }
    return result;
}

double secondsToPainted(const QString &program, const QProcessEnvironment &environment,
                        const QStringList &arguments = {})
{
    return startToPainted(program, environment, arguments).seconds;
}

// Our time beside the peer's, as counters and as one line with the ratio and its goal.
void report(benchmark::State &state, const QString &what, double typarium,
            const char *peerName, double peer, double goal)
{
    state.counters["typarium_ms"] = typarium * 1000;
    state.counters[peerName] = peer * 1000;
    state.counters["ratio"] = typarium / peer;
    std::printf("%s: Typarium %.0f ms, %s %.0f, ratio %.2f (goal <= %.1f)\n", qPrintable(what),
                typarium * 1000, peerName, peer * 1000, typarium / peer, goal);
}

QString scratchRoot(const char *name)
{
    const QString root = SyntheticLibrary::workDir->filePath(QString::fromLatin1(name));
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    return root;
}

// A library database as the application makes it, holding the synthetic rows.
QString applicationLibrary(const QString &synthetic)
{
    const QString path = synthetic + QStringLiteral(".application");
    if (QFile::exists(path))
        return path;
    DBController db(path);
    db.checkIfIsFirstStart();
    if (db.transactionIsRunning())
        db.commitTransaction();
    db.executeSqlQuery(QStringLiteral("ATTACH DATABASE '%1' AS synthetic;").arg(synthetic));
    db.executeSqlQueryByAddingTransaction(
        QStringLiteral("INSERT INTO containers SELECT * FROM synthetic.containers;"
                       "INSERT INTO fonts SELECT * FROM synthetic.fonts;"));
    db.executeSqlQuery(QStringLiteral("DETACH DATABASE synthetic;"));
    return path;
}

// The engine's load of a library in a process of its own (this program with --peer-load).
double peerLoadSeconds(const QString &library)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--peer-load=") + library});
    process.waitForFinished(600000);
    bool ok = false;
    const double seconds = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok && process.exitCode() == 0 ? seconds : -1;
}

int peerLoad(int argc, char **argv, const QString &library)
{
    QTemporaryDir home;
    SyntheticLibrary::useHome(home);
    QCoreApplication app(argc, argv);
    auto engine = std::make_unique<FontController>();
    DBController db(library);
    const auto start = std::chrono::steady_clock::now();
    db._loadAllFontsFromDB(engine.get());
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return engine->allContainers().isEmpty() ? 1 : 0;
}

const char kLibraryPeerArgument[] = "--peer-load=";

void copyTree(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    // Written out before the start, as a user's home is.
    QProcess::execute(QStringLiteral("sync"), {});
}

// Median and fastest of a side's starts.
struct Spread
{
    double median = 0;
    double min = 0;
};

Spread spreadOf(std::vector<double> seconds)
{
    Spread spread;
    if (seconds.empty())
        return spread;
    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    spread.median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    spread.min = seconds.front();
    return spread;
}

// Starts of each side a run makes (BENCH_STARTUP_RUNS overrides).
int startsPerSide()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS", &ok);
    return ok && runs > 0 ? runs : 7;
}

// Arg 0: the library of families, collections and Type 1 programs; 1: 150,000 one-face files.
void BM_StartupWithLibrary(benchmark::State &state)
{
    SyntheticLibrary::Shape shape;
    shape.oneFaceFiles = state.range(0) == 1;
    const SyntheticLibrary::MadeLibrary made = SyntheticLibrary::makeShapedLibrary(shape);
    const QString library = applicationLibrary(made.path);
    // One untimed start makes the home every timed start copies.
    const QString root = scratchRoot("startup-library");
    const QString folder = root + QStringLiteral("/data/Velmora/Typarium");
    QDir().mkpath(folder);
    QFile::copy(library, folder + QStringLiteral("/Typarium.tpxdb"));
    if (secondsToPainted(QStringLiteral(TYPARIUM_EXECUTABLE), privateEnvironment(root)) < 0) {
        state.SkipWithError("Typarium did not start");
        return;
    }
    const QString home = SyntheticLibrary::workDir->filePath(QStringLiteral("startup-library-home"));
    copyTree(root, home);
    const qint64 databaseBytes = QFileInfo(folder + QStringLiteral("/Typarium.tpxdb")).size();
    // The peer's first load, untimed too: both sides then read a database already in memory.
    if (peerLoadSeconds(library) < 0) {
        state.SkipWithError("the engine's load failed");
        return;
    }
    const int starts = startsPerSide();
    std::vector<double> ours;
    std::vector<double> peers;
    std::vector<double> peaks;
    for (auto _ : state) {
        // Turn by turn, the side that goes first alternating, so that a busy spell of the
        // machine falls on both alike.
        for (int turn = 0; turn < starts; ++turn) {
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (turn % 2 == 0)) {
                    const double peer = peerLoadSeconds(library);
                    if (peer < 0) {
                        state.SkipWithError("the engine's load failed");
                        return;
                    }
                    peers.push_back(peer);
                } else {
                    copyTree(home, root);
                    const double seconds = secondsToPainted(QStringLiteral(TYPARIUM_EXECUTABLE), privateEnvironment(root));
                    if (seconds < 0) {
                        state.SkipWithError("Typarium did not start");
                        return;
                    }
                    ours.push_back(seconds);
                }
            }
        }
        // The peak memory of the real program, from its start to the painted window.
        for (int run = 0; run < 3; ++run) {
            copyTree(home, root);
            const Start start = startToPainted(QStringLiteral(TYPARIUM_EXECUTABLE), privateEnvironment(root), {}, true);
            if (start.seconds < 0 || start.peakKiB <= 0) {
                state.SkipWithError("Typarium's peak memory was not measured");
                return;
            }
            peaks.push_back(double(start.peakKiB));
        }
        state.SetIterationTime(spreadOf(ours).median);
    }
    const Spread typarium = spreadOf(ours);
    const Spread load = spreadOf(peers);
    // Each turn's own ratio: its two starts ran close together, under the same load.
    std::vector<double> turnRatios;
    for (size_t i = 0; i < ours.size() && i < peers.size(); ++i)
        turnRatios.push_back(ours[i] / peers[i]);
    const double pairedRatio = spreadOf(turnRatios).median;
    if (qEnvironmentVariableIsSet("BENCH_STARTUP_VERBOSE"))
        for (size_t i = 0; i < ours.size() && i < peers.size(); ++i)
            std::printf("  turn %zu: Typarium %.0f ms, engine load %.0f ms\n", i + 1,
                        ours[i] * 1000, peers[i] * 1000);
    const QString what = QStringLiteral("library of %1 faces (%2), to the painted window").arg(made.faces).arg(shape.name());
    report(state, what, typarium.median, "engine_load_ms", load.median, 1.2);
    const double worstOurs = *std::max_element(ours.begin(), ours.end());
    const double worstPeer = *std::max_element(peers.begin(), peers.end());
    state.counters["typarium_min_ms"] = typarium.min * 1000;
    state.counters["typarium_worst_ms"] = worstOurs * 1000;
    state.counters["engine_load_min_ms"] = load.min * 1000;
    state.counters["ratio_of_mins"] = typarium.min / load.min;
    state.counters["ratio_of_turns"] = pairedRatio;
    std::printf("  %d starts each, interleaved: medians %.0f / %.0f ms (ratio %.2f), worst %.0f / %.0f ms, minimums "
                "%.0f / %.0f ms (ratio %.2f), median of the turns' ratios %.2f\n",
                starts, typarium.median * 1000, load.median * 1000, typarium.median / load.median, worstOurs * 1000,
                worstPeer * 1000, typarium.min * 1000, load.min * 1000, typarium.min / load.min, pairedRatio);
    const double peakMiB = spreadOf(peaks).median / 1024.0;
    const double databaseMiB = double(databaseBytes) / 1048576.0;
    const double memoryRatio = peakMiB / databaseMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["database_MiB"] = databaseMiB;
    state.counters["peak_to_database"] = memoryRatio;
    std::printf("  peak memory of the whole program to the painted window (/usr/bin/time -v, median of %zu): "
                "%.0f MiB, database %.1f MiB, ratio %.2f (goal <= 2.5: %s)\n",
                peaks.size(), peakMiB, databaseMiB, memoryRatio, memoryRatio <= 2.5 ? "met" : "MISSED");
    g_goalsMet = g_goalsMet && typarium.median / load.median <= 1.2 && memoryRatio <= 2.5;
    std::fflush(stdout);
}

void BM_FirstStartBesideLabelWindow(benchmark::State &state)
{
    std::vector<double> typarium, labelled, empty, withEngine, listedFaces;
    const QString program = QStringLiteral(STARTUP_PEER_EXECUTABLE);
    for (auto _ : state) {
        // Each program with a cold fontconfig cache of its own, turn by turn.
        for (int turn = 0; turn < startsPerSide(); ++turn) {
            const double label = secondsToPainted(program, privateEnvironment(scratchRoot("startup-peer-label")),
                                                  {QStringLiteral("--label")});
            // Until the list holds the system's faces, taken into the library at the first start.
            const Start first = startToPainted(QStringLiteral(TYPARIUM_EXECUTABLE),
                                               privateEnvironment(scratchRoot("startup-first")), {}, false, true);
            if (first.listed <= 0) {
                state.SkipWithError("Typarium's list holds no system faces at its first start");
                return;
            }
            listedFaces.push_back(double(first.listed));
            const double seconds = first.seconds;
            const double bare = secondsToPainted(program, privateEnvironment(scratchRoot("startup-peer")));
            const double engine = secondsToPainted(QStringLiteral(STARTUP_PEER_ENGINE_EXECUTABLE),
                                                   privateEnvironment(scratchRoot("startup-peer-engine")));
            if (seconds < 0 || bare < 0 || label < 0 || engine < 0) {
                state.SkipWithError("a program did not start");
                return;
            }
            typarium.push_back(seconds);
            labelled.push_back(label);
            empty.push_back(bare);
            withEngine.push_back(engine);
        }
        state.SetIterationTime(spreadOf(typarium).median);
    }
    const double ours = spreadOf(typarium).median, peer = spreadOf(labelled).median;
    report(state, QStringLiteral("first start to the painted window, its list holding the %1 system faces")
                      .arg(spreadOf(listedFaces).median), ours, "label_window_ms", peer, 1.5);
    std::printf("  worst %.0f / %.0f ms; medians of %zu starts each\n",
                *std::max_element(typarium.begin(), typarium.end()) * 1000,
                *std::max_element(labelled.begin(), labelled.end()) * 1000, typarium.size());
    g_goalsMet = g_goalsMet && ours / peer <= 1.5;
    // Not the goal's peer: a window that shows no text never reads fontconfig's list.
    state.counters["empty_window_ms"] = spreadOf(empty).median * 1000;
    state.counters["engine_window_ms"] = spreadOf(withEngine).median * 1000;
    std::printf("  empty window %.0f ms, with Qt WebEngine linked %.0f ms (%+.0f ms)\n",
                spreadOf(empty).median * 1000, spreadOf(withEngine).median * 1000,
                (spreadOf(withEngine).median - spreadOf(empty).median) * 1000);
}

} // namespace

BENCHMARK(BM_StartupWithLibrary)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FirstStartBesideLabelWindow)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    if (argc > 1 && std::strncmp(argv[1], kLibraryPeerArgument, sizeof kLibraryPeerArgument - 1) == 0)
        return peerLoad(argc, argv, QString::fromLocal8Bit(argv[1] + sizeof kLibraryPeerArgument - 1));
    ScreenClock::PrivateDisplay display;
    if (!display.isRunning())
        return 1;
    ScreenClock::FirstFrameWatch watch;
    if (!watch.isOpen()) {
        std::fprintf(stderr, "the display has no Damage extension\n");
        return 1;
    }
    g_watch = &watch;
    const int status = SyntheticLibrary::runOverSyntheticLibraries(argc, argv);
    if (status == 0 && !g_goalsMet) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return status;
}
