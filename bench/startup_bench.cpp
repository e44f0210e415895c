// Time from exec to the main window shown, each beside its peer in the same run:
//  - Library: Typarium on the synthetic library of 50,000 containers (150,000 faces), beside
//    the engine's own load of that library. Both start from fresh memory: the load runs in a
//    process of its own each time, as Typarium does. Typarium starts in a home as a user has
//    it: an earlier start has filled fontconfig's cache and taken the system fonts into the
//    library (the home is copied afresh for every start). The two sides start alike many times,
//    turn by turn, and their medians are compared: one start of either varies by a few hundred
//    milliseconds on a shared machine;
//  - FirstStart: Typarium's first start on an empty library with every corpus font installed
//    (fontconfig sees the corpus), beside a minimal Qt program showing an empty main window.
//    That window asks for no font, so it never reads fontconfig's list (its cache folder is
//    never made); Typarium must, for its own text and to import the fonts it finds. The same
//    window with one label, which does read the list with a cold cache, is timed beside it,
//    and so is the empty window with Qt WebEngine linked and a scheme registered before the
//    application object: what the engine's libraries would add to every start (Typarium
//    loads them from its web preview's plug-in only when a web page is first shown).
// The programs run offscreen in a private home and print "typarium: ready" once shown.
#include "syntheticlibrary.h"

#include "activation/fontcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

// A private home of its own for every run of a program; FONTCONFIG_FILE names its fonts.
QProcessEnvironment privateEnvironment(const QString &root, bool withCorpus)
{
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(root + QStringLiteral("/fonts.conf"));
    if (conf.open(QIODevice::WriteOnly)) {
        const char *corpus = std::getenv("TYPARIUM_FONT_CORPUS");
        const QString corpusDir =
            QString::fromUtf8(corpus && *corpus ? corpus : TYPARIUM_FONT_CORPUS);
        conf.write(QStringLiteral(
                       "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:"
                       "fonts.dtd\"><fontconfig>%1<dir prefix=\"xdg\">fonts</dir>"
                       "<cachedir>%2/cache/fontconfig</cachedir></fontconfig>\n")
                       .arg(withCorpus ? QStringLiteral("<dir>%1</dir>").arg(corpusDir) : QString(),
                            root)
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
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
    // No session bus: one instance is then kept by the lock file alone.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    return environment;
}

// Seconds from the start of the program to its "ready" line; negative when it never came.
double secondsToReady(const QString &program, const QProcessEnvironment &environment,
                      const QStringList &arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    // BENCH_STARTUP_WRAP runs the program under a tool ("perf record -g -o FILE --").
    const QStringList wrap = qEnvironmentVariable("BENCH_STARTUP_WRAP").split(u' ', Qt::SkipEmptyParts);
    if (wrap.isEmpty())
        process.start(program, arguments);
    else
        process.start(wrap.first(), wrap.mid(1) + QStringList{program} + arguments);
    QByteArray errors;
    double seconds = -1;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable()) {
        process.waitForReadyRead(50);
        errors += process.readAllStandardError();
        if (errors.contains("typarium: ready")) {
            seconds = timer.nsecsElapsed() / 1e9;
            break;
        }
        if (timer.elapsed() > 600000)
            break;
    }
    // Never kill(0): that would be this whole process group.
    if (process.state() == QProcess::Running && process.processId() > 0)
        ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(120000);
    if (seconds < 0 || qEnvironmentVariableIsSet("BENCH_STARTUP_VERBOSE"))
        std::fprintf(stderr, "%s:\n%s\n", qPrintable(program), errors.constData());
    return seconds;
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

void BM_StartupWithLibrary(benchmark::State &state)
{
    const QString library = applicationLibrary(SyntheticLibrary::library(int(state.range(0))));
    // One untimed start makes the home every timed start copies.
    const QString root = scratchRoot("startup-library");
    const QString folder = root + QStringLiteral("/data/Velmora/Typarium");
    QDir().mkpath(folder);
    QFile::copy(library, folder + QStringLiteral("/Typarium.tpxdb"));
    if (secondsToReady(QStringLiteral(TYPARIUM_EXECUTABLE), privateEnvironment(root, false)) < 0) {
        state.SkipWithError("Typarium did not start");
        return;
    }
    const QString home = SyntheticLibrary::workDir->filePath(QStringLiteral("startup-library-home"));
    copyTree(root, home);
    // The peer's first load, untimed too: both sides then read a database already in memory.
    if (peerLoadSeconds(library) < 0) {
        state.SkipWithError("the engine's load failed");
        return;
    }
    const int starts = startsPerSide();
    std::vector<double> ours;
    std::vector<double> peers;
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
                    const double seconds = secondsToReady(QStringLiteral(TYPARIUM_EXECUTABLE),
                                                          privateEnvironment(root, false));
                    if (seconds < 0) {
                        state.SkipWithError("Typarium did not start");
                        return;
                    }
                    ours.push_back(seconds);
                }
            }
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
    report(state, QStringLiteral("library of %1 containers").arg(state.range(0)), typarium.median,
           "engine_load_ms", load.median, 1.3);
    state.counters["typarium_min_ms"] = typarium.min * 1000;
    state.counters["engine_load_min_ms"] = load.min * 1000;
    state.counters["ratio_of_mins"] = typarium.min / load.min;
    state.counters["ratio_of_turns"] = pairedRatio;
    std::printf("  %d starts each, interleaved: medians %.0f / %.0f ms (ratio %.2f), minimums "
                "%.0f / %.0f ms (ratio %.2f), median of the turns' ratios %.2f\n",
                starts, typarium.median * 1000, load.median * 1000, typarium.median / load.median,
                typarium.min * 1000, load.min * 1000, typarium.min / load.min, pairedRatio);
    std::fflush(stdout);
}

void BM_FirstStartBesideEmptyWindow(benchmark::State &state)
{
    double typarium = 1e9;
    double peer = 1e9;
    double labelled = 1e9;
    double withEngine = 1e9;
    for (auto _ : state) {
        // Each program with a cold fontconfig cache of its own.
        const QString program = QStringLiteral(STARTUP_PEER_EXECUTABLE);
        const double empty =
            secondsToReady(program, privateEnvironment(scratchRoot("startup-peer"), true));
        const double label = secondsToReady(
            program, privateEnvironment(scratchRoot("startup-peer-label"), true), {QStringLiteral("--label")});
        const double engine = secondsToReady(QStringLiteral(STARTUP_PEER_ENGINE_EXECUTABLE),
                                             privateEnvironment(scratchRoot("startup-peer-engine"), true));
        const double seconds = secondsToReady(QStringLiteral(TYPARIUM_EXECUTABLE),
                                              privateEnvironment(scratchRoot("startup-first"), true));
        if (seconds < 0 || empty < 0 || label < 0 || engine < 0) {
            state.SkipWithError("a program did not start");
            return;
        }
        peer = std::min(peer, empty);
        labelled = std::min(labelled, label);
        withEngine = std::min(withEngine, engine);
        typarium = std::min(typarium, seconds);
        state.SetIterationTime(seconds);
    }
    report(state, QStringLiteral("first start"), typarium, "empty_window_ms", peer, 2);
    // Not the goal's peer: how much of the start is Qt reading the font list for any text.
    state.counters["label_window_ms"] = labelled * 1000;
    std::printf("first start beside a window with a label: Typarium %.0f ms, label_window_ms "
                "%.0f, ratio %.2f\n",
                typarium * 1000, labelled * 1000, typarium / labelled);
    // What linking Qt WebEngine would cost every start.
    state.counters["engine_window_ms"] = withEngine * 1000;
    std::printf("empty window with Qt WebEngine linked: %.0f ms beside %.0f without, %+.0f ms\n",
                withEngine * 1000, peer * 1000, (withEngine - peer) * 1000);
}

} // namespace

BENCHMARK(BM_StartupWithLibrary)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FirstStartBesideEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv)
{
    if (argc > 1 && std::strncmp(argv[1], kLibraryPeerArgument, sizeof kLibraryPeerArgument - 1) == 0)
        return peerLoad(argc, argv, QString::fromLocal8Bit(argv[1] + sizeof kLibraryPeerArgument - 1));
    return SyntheticLibrary::runOverSyntheticLibraries(argc, argv);
}
