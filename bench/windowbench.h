#pragma once

// What the benchmarks of Typarium's running window share (bench_userpaths, bench_mainwindow):
// an X server of their own with a window manager, a private HOME and session bus, a library of
// 150,000 faces as users have one (its shape chosen by --shape=families|single; without it the
// program runs itself once for each), and Typarium started as its main() starts it
// (ProcessEntry::run: every command the application delegate installs, main()'s warm-up
// steps), the benchmarks running once its start-up is done. Beside it, in the same run, the
// plain Qt peer (bench_listpeer) over the same database, in a window of the same list size
// beside Typarium's; every action is timed in both, turn by turn, the side that goes first
// alternating, with the same input and the same screen clock (listactions.h).
#include "activation/fontcontroller.h"
#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/processentry.h"
#include "platform/paths.h"

#include "benchclock.h"
#include "listactions.h"
#include "privatebus.h"
#include "syntheticlibrary.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#ifndef LIST_PEER_EXECUTABLE
#error "LIST_PEER_EXECUTABLE names the plain Qt peer"
#endif

namespace WindowBench {

using Bench::median;

inline ApplicationDelegate *g_delegate = nullptr;
inline SyntheticLibrary::Shape g_shape;
inline SyntheticLibrary::MadeLibrary g_library;
// Whether the library's faces have their languages stored (else the start analyses them all).
inline bool g_analysed = true;
// The rows "Fonts" shows, taken once the window is up.
inline int g_allRows = 0;

inline QTreeView *fontList() { return g_delegate->mainWindow()->fontView(); }
inline LibraryController *library() { return qobject_cast<LibraryController *>(fontList()->model()); }

inline int columnOf(const QString &identifier)
{
    QAbstractItemModel *model = fontList()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole).toString() == identifier)
            return column;
    return -1;
}

// The source list's row of the first source of this type (1: the library, 40: the last import).
inline QModelIndex sourceOfType(int type)
{
    SourcesController *sources = g_delegate->sources();
    std::function<QModelIndex(const QModelIndex &)> find = [&](const QModelIndex &parent) -> QModelIndex {
        for (int row = 0; row < sources->rowCount(parent); ++row) {
            const QModelIndex index = sources->index(row, 0, parent);
            if (const SourceItemPtr item = sources->itemAt(index); item && item->type() == type)
                return index;
            if (const QModelIndex below = find(index); below.isValid())
                return below;
        }
        return {};
    };
    return find({});
}

inline bool grouped() { return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView")); }

inline QWidget *shownInfoWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits("InfoWindow"))
            return window;
    return nullptr;
}

// Typarium's window for the actions.
inline ListActions::ListWindow ourWindow()
{
    MainWindowFrame *frame = g_delegate->mainWindow();
    ListActions::ListWindow w;
    w.window = frame;
    w.list = frame->fontView();
    w.search = frame->findChild<QLineEdit *>(QStringLiteral("searchField"));
    w.sources = frame->sourceView();
    w.fontsSource = [] { return sourceOfType(1); };
    w.smallSource = [] { return sourceOfType(40); };
    w.group = frame->actionNamed(QStringLiteral("toggleGroupFonts:"))->shortcut();
    w.info = frame->actionNamed(QStringLiteral("fontGetInfo:"))->shortcut();
    w.nameColumn = columnOf(QStringLiteral("main"));
    // Counted by walking the selected rows: asking for the list would make the program gather
    // a list of faces that nothing it does at that moment needs.
    w.selectedFaces = [] {
        qint64 faces = 0;
        library()->forEachSelectedFace([&faces](const Font &) { return ++faces, true; });
        return faces;
    };
    w.faces = [] { return qint64(library()->numberOfFonts()); };
    w.everyRowSelected = [] { return library()->selectionIsTheWholeList(); };
    w.grouped = [] { return grouped(); };
    w.infoWindow = [] { return shownInfoWindow(); };
    return w;
}

inline ListActions::Runner &ours()
{
    static ListActions::Runner *runner = new ListActions::Runner(ourWindow());
    return *runner;
}

// The plain Qt peer, a command at a time.
class Peer
{
public:
    bool start(const QString &database)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LIST_PEER_EXECUTABLE), {database});
        m_process.waitForStarted(60000);
        const QStringList ready = read(600);
        if (ready.value(0) != QLatin1String("ready")) {
            std::fprintf(stderr, "the plain Qt peer did not start\n");
            return false;
        }
        rows = ready.value(1).toInt();
        faces = ready.value(2).toLongLong();
        return true;
    }
    ~Peer()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    // The command's answer: "ok" and the milliseconds, or "fail" and why.
    QStringList ask(const QString &command, double timeoutSeconds = 900)
    {
        m_process.write(command.toUtf8() + '\n');
        m_process.waitForBytesWritten(10000);
        return read(timeoutSeconds);
    }
    int rows = 0;
    qint64 faces = 0;

private:
    QStringList read(double timeoutSeconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < timeoutSeconds * 1000
               && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(1000);
        return QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QProcess m_process;
};

inline std::unique_ptr<Peer> g_peer;
inline Peer &peer()
{
    if (!g_peer)
        g_peer = std::make_unique<Peer>();
    return *g_peer;
}

// One action's figures, ours beside the peer's, for the summary at the end.
struct Figures {
    Figures(std::string action) : name(std::move(action)) {}
    std::string name;
    QList<double> ours, peer; // seconds, to the frame with the main thread idle again
    QList<double> oursCpu, peerCpu; // CPU seconds of the main thread in them
    QList<double> oursFrame, peerFrame; // seconds to the frame alone
    bool hasPeer = true;
    // Within this long to the frame with the thread idle.
    double goal = 0.1;
    // Within this long to the frame (0: no goal of its own), for a key.
    double frameGoal = 0;
    // At most this many times the peer's median (0: none, for a key, whose goals are its times).
    double ratioGoal = 1.0;
    // False for a figure shown without a goal of its own, beside another peer.
    bool hasGoal = true;
    std::string peerName = "the plain Qt list";
    // A key: its frame within 16 ms, idle within 50 ms, with any selection.
    void isKey()
    {
        goal = 0.05;
        frameGoal = 0.016;
        ratioGoal = 0;
    }
    double worst(const QList<double> &values) const
    {
        return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    double ratio() const { return median(peer) > 0 ? median(ours) / median(peer) : 0; }
    bool met() const
    {
        return !hasGoal
               || (!ours.isEmpty() && median(ours) <= goal && (frameGoal <= 0 || median(oursFrame) <= frameGoal)
                   && (!hasPeer || ratioGoal <= 0 || ratio() <= ratioGoal));
    }
};

inline std::vector<Figures> &summary()
{
    static std::vector<Figures> all;
    return all;
}

inline void report(benchmark::State &state, Figures figures)
{
    const std::string &n = figures.name;
    state.counters[n + "_ms"] = median(figures.ours) * 1e3;
    state.counters[n + "_worst_ms"] = figures.worst(figures.ours) * 1e3;
    state.counters[n + "_frame_ms"] = median(figures.oursFrame) * 1e3;
    if (figures.hasPeer) {
        state.counters[n + "_peer_ms"] = median(figures.peer) * 1e3;
        state.counters[n + "_ratio"] = figures.ratio();
    }
    summary().push_back(std::move(figures));
}

// A figure of this process's /proc status (the program with its benchmarks), in KiB: its
// peak resident memory (VmHWM) or what is resident now (VmRSS).
inline long statusKiB(const char *field = "VmHWM:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}
inline long peakKiB() { return statusKiB(); }

// The summary of every action: median and worst, ours and the peer's, the ratio and the goals
// (within the goal's time, and no slower than the peer; a key within 16 ms to its frame and
// 50 ms to idle), then the peak memory after the session beside the database and the peer's;
// false when a goal is missed.
inline bool printSummary()
{
    std::printf("\n%s library%s: %lld faces in %lld files (%lld collections, %lld Type 1 programs), database %.1f MB\n",
                qPrintable(g_shape.name()), g_analysed ? "" : " (never analysed)", static_cast<long long>(g_library.faces),
                static_cast<long long>(g_library.containers), static_cast<long long>(g_library.collections),
                static_cast<long long>(g_library.type1), QFileInfo(g_library.path).size() / 1048576.0);
    std::printf("  %-34s %10s %10s %8s %8s   %10s %10s %8s %8s   %6s  %s\n", "action (to the frame, thread idle)",
                "median ms", "worst ms", "cpu ms", "frame ms", "peer med", "peer worst", "cpu ms", "frame ms", "ratio",
                "goal");
    bool all = true;
    for (const Figures &f : summary()) {
        all = all && f.met();
        const QByteArray peerPart =
            f.hasPeer || !f.hasGoal ? QStringLiteral("%1 %2 %3 %4").arg(median(f.peer) * 1e3, 10, 'f', 1)
                                          .arg(f.worst(f.peer) * 1e3, 10, 'f', 1).arg(median(f.peerCpu) * 1e3, 8, 'f', 1)
                                          .arg(median(f.peerFrame) * 1e3, 8, 'f', 1).toLatin1()
                                    : QByteArray("         -          -        -        -");
        QByteArray limits;
        if (f.frameGoal > 0)
            limits = QStringLiteral("frame <= %1 ms, idle <= %2 ms").arg(f.frameGoal * 1e3).arg(f.goal * 1e3).toLatin1();
        else
            limits = QStringLiteral("<= %1 ms").arg(f.goal * 1e3).toLatin1();
        if (f.hasPeer && f.ratioGoal > 0)
            limits += QStringLiteral(", <= %1x").arg(f.ratioGoal, 0, 'f', 1).toLatin1();
        const QByteArray goal = !f.hasGoal ? QByteArray("(beside ") + f.peerName.c_str() + ", no goal)"
                                           : QByteArray(f.met() ? "met" : "MISSED") + " (" + limits + ")";
        std::printf("  %-34s %10.1f %10.1f %8.1f %8.1f   %s   %6s  %s\n", f.name.c_str(), median(f.ours) * 1e3,
                    f.worst(f.ours) * 1e3, median(f.oursCpu) * 1e3, median(f.oursFrame) * 1e3, peerPart.constData(),
                    f.hasPeer ? QByteArray::number(f.ratio(), 'f', 2).constData() : "-", goal.constData());
    }
    // The peak memory after the session of actions, beside the database and the peer's.
    const double database = double(QFileInfo(g_library.path).size()) / 1024.0;
    const long ourPeak = peakKiB();
    const QStringList peerMemory = peer().ask(QStringLiteral("memory"));
    const long peerPeak = peerMemory.value(0) == QLatin1String("ok") ? peerMemory.value(1).toLong() : 0;
    const bool memoryMet = database > 0 && double(ourPeak) <= 2 * database;
    all = all && memoryMet;
    std::printf("  resident after the session: %.0f MiB\n", statusKiB("VmRSS:") / 1024.0);
    std::printf("  peak memory after the session: %.0f MiB, %.2fx the database (%.1f MiB; goal <= 2x: %s); "
                "the plain Qt list %.0f MiB (%.2fx ours)\n",
                double(ourPeak) / 1024.0, database > 0 ? double(ourPeak) / database : 0, database / 1024.0,
                memoryMet ? "met" : "MISSED", double(peerPeak) / 1024.0,
                ourPeak > 0 ? double(peerPeak) / double(ourPeak) : 0);
    std::fflush(stdout);
    return all;
}

// The peer's answer as a time in seconds; false (and the benchmark's error) when it failed.
inline bool peerTimes(benchmark::State &state, const QStringList &answer, Figures &figures)
{
    if (answer.value(0) != QLatin1String("ok")) {
        state.SkipWithError(("the plain Qt peer: " + answer.mid(1).join(QLatin1Char(' '))).toStdString().c_str());
        return false;
    }
    for (qsizetype i = 1; i < answer.size(); ++i) {
        figures.peer.append(answer.at(i).section(QLatin1Char(','), 0, 0).toDouble() / 1e3);
        figures.peerCpu.append(answer.at(i).section(QLatin1Char(','), 1, 1).toDouble() / 1e3);
        figures.peerFrame.append(answer.at(i).section(QLatin1Char(','), 2, 2).toDouble() / 1e3);
    }
    return true;
}

inline bool ourTime(benchmark::State &state, const ListActions::Result &result, Figures &figures)
{
    if (!result.ok) {
        state.SkipWithError(("Typarium: " + result.failure).toStdString().c_str());
        return false;
    }
    figures.ours.append(result.total);
    figures.oursCpu.append(result.threadCpu);
    figures.oursFrame.append(result.frame);
    return true;
}

// Rounds of an action on both sides, turn by turn, the side that goes first alternating, after
// one round of each that is not counted (what a first time of the action fills in once). The
// rounds append to `figures`.
inline bool interleaved(benchmark::State &state, std::vector<Figures *> figures, const std::function<bool()> &oursOnce,
                        const std::function<bool()> &peerOnce)
{
    if (!oursOnce() || (peerOnce && !peerOnce()))
        return false;
    for (Figures *f : figures)
        f->ours.clear(), f->peer.clear(), f->oursCpu.clear(), f->peerCpu.clear(), f->oursFrame.clear(),
            f->peerFrame.clear();
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = round % 2 == 0;
            const bool ok = (side == 0) == oursFirst ? oursOnce() : (peerOnce ? peerOnce() : true);
            if (!ok)
                return false;
        }
        state.SetIterationTime(figures.front()->ours.isEmpty() ? 0 : figures.front()->ours.last());
        ++round;
    }
    return true;
}

// Made in a process of its own (the corpus import uses the engine's shared database): the
// library of the shape with every table a library of the program has, written to `target`.
inline int makeLibraryFile(const QString &target, const QString &work, bool oneFaceFiles, bool analysed, int argc,
                           char **argv)
{
    QTemporaryDir prepareHome(work + QStringLiteral("/prepare-XXXXXX"));
    usePrivateHome(prepareHome.path());
    QTemporaryDir files(work + QStringLiteral("/library-XXXXXX"));
    files.setAutoRemove(false); // the clones' files outlive this process
    SyntheticLibrary::workDir = &files;
    QCoreApplication app(argc, argv);
    SyntheticLibrary::importCorpus(analysed);
    SyntheticLibrary::Shape shape;
    shape.oneFaceFiles = oneFaceFiles;
    const SyntheticLibrary::MadeLibrary made = SyntheticLibrary::makeShapedLibrary(shape);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(made.path).constData(), &db);
    SqlRows none;
    Sql::query(db, QStringLiteral("ATTACH DATABASE ? AS corpus;"), {Paths::libraryDatabasePath()}, &none);
    SqlRows tables;
    Sql::query(db, QStringLiteral("SELECT name, sql FROM corpus.sqlite_master WHERE type = 'table' AND name NOT IN "
                                  "(SELECT name FROM main.sqlite_master WHERE type = 'table');"),
               {}, &tables);
    for (const QStringList &table : std::as_const(tables)) {
        Sql::execute(db, table.value(1));
        Sql::execute(db, QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM corpus.\"%1\";").arg(table.value(0)));
    }
    Sql::execute(db, QStringLiteral("DETACH DATABASE corpus;"));
    sqlite3_close(db);
    std::printf("corpus: %lld containers, %lld faces (%s); library: %lld files, %lld faces\n",
                static_cast<long long>(SyntheticLibrary::realContainers.size()),
                static_cast<long long>(SyntheticLibrary::realFonts.size()), qPrintable(Corpus::joined()),
                static_cast<long long>(made.containers), static_cast<long long>(made.faces));
    QFile::remove(target);
    if (!QFile::rename(made.path, target))
        return 1;
    // What the parent reports about the library; written last, so a library half made is
    // made again.
    QFile facts(target + QStringLiteral(".facts"));
    facts.open(QIODevice::WriteOnly);
    facts.write(QStringLiteral("%1 %2 %3 %4\n").arg(made.containers).arg(made.faces).arg(made.collections)
                    .arg(made.type1).toUtf8());
    return 0;
}

// True when the files of a kept library are where its rows say: a library made in another
// build folder, or whose clones were removed, would time a list of missing files.
inline bool keptLibraryFilesAreThere(const QString &kept)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(kept).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    SqlRows paths;
    Sql::query(db,
               QStringLiteral("SELECT path FROM containers WHERE rowid IN ((SELECT min(rowid) FROM containers), "
                              "(SELECT max(rowid) FROM containers));"),
               {}, &paths);
    sqlite3_close(db);
    return !paths.isEmpty() && std::all_of(paths.cbegin(), paths.cend(), [](const QStringList &row) {
        return QFileInfo::exists(row.value(0));
    });
}

// Places both windows side by side, the peer's list as large as Typarium's.
inline bool placeWindows()
{
    MainWindowFrame *frame = g_delegate->mainWindow();
    frame->move(0, 0);
    ours().clock.settle();
    const QSize viewport = fontList()->viewport()->size();
    const QStringList answer = peer().ask(QStringLiteral("geometry %1 0 %2 %3")
                                              .arg(frame->frameGeometry().width() + 20)
                                              .arg(viewport.width())
                                              .arg(viewport.height()));
    return answer.value(0) == QLatin1String("ok");
}

// The whole program: `--make-library TARGET WORK single|families analysed|unanalysed` in the
// child that makes it; else the benchmarks over each shape asked for. The library's faces have
// their languages stored, as a user's have long had; `--unanalysed-library` takes one whose
// files were never analysed (the start then analyses every file during the session).
inline int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--make-library") == 0) {
        int one = 1;
        return makeLibraryFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               std::strcmp(argv[4], "single") == 0, std::strcmp(argv[5], "analysed") == 0, one,
                               argv);
    }
    // Without a shape, one run of this program for each, one after the other.
    const char *shapeOption = nullptr;
    bool analysed = true;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shape=", 8) == 0)
            shapeOption = argv[i] + 8;
        else if (std::strcmp(argv[i], "--unanalysed-library") == 0 && i > 0)
            analysed = false;
        else
            rest.push_back(argv[i]);
    }
    if (!shapeOption) {
        int status = 0;
        for (const char *shape : {"families", "single"}) {
            QStringList arguments;
            for (size_t i = 1; i < rest.size(); ++i)
                arguments.append(QString::fromLocal8Bit(rest[i]));
            arguments.append(QStringLiteral("--shape=") + QLatin1String(shape));
            if (!analysed)
                arguments.append(QStringLiteral("--unanalysed-library"));
            const int code = QProcess::execute(QString::fromLocal8Bit(argv[0]), arguments);
            status = status != 0 ? status : code;
        }
        return status;
    }
    g_shape.oneFaceFiles = std::strcmp(shapeOption, "single") == 0;
    g_analysed = analysed;
    int count = int(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&count, rest.data());

    ScreenClock::PrivateDisplay display;
    if (!display.isRunning())
        return 1;
    QTemporaryDir home;
    usePrivateHome(home.path());
    PrivateBus bus;
    // The library database where the program keeps it, before its start: a copy of the one
    // made for the shape (kept with its files in the benchmarks' folder for later runs).
    const QString database = Paths::libraryDatabasePath();
    QDir().mkpath(QFileInfo(database).path());
    {
        const QString kept = QStringLiteral(TYPARIUM_BENCH_CACHE "/library-%1%2/library.tpxdb")
                                 .arg(g_shape.oneFaceFiles ? QStringLiteral("single") : QStringLiteral("families"),
                                      analysed ? QStringLiteral("-analysed") : QString());
        if (QFileInfo::exists(kept + QStringLiteral(".facts")) && !keptLibraryFilesAreThere(kept)) {
            std::printf("the kept library's files are not where its rows say: it is made again\n");
            QFile::remove(kept + QStringLiteral(".facts"));
        }
        if (!QFileInfo::exists(kept + QStringLiteral(".facts"))) {
            QDir().mkpath(QFileInfo(kept).path());
            QProcess maker;
            maker.setProcessChannelMode(QProcess::ForwardedChannels);
            maker.start(QString::fromLocal8Bit(argv[0]),
                        {QStringLiteral("--make-library"), kept, QFileInfo(kept).path(),
                         g_shape.oneFaceFiles ? QStringLiteral("single") : QStringLiteral("families"),
                         analysed ? QStringLiteral("analysed") : QStringLiteral("unanalysed")});
            if (!maker.waitForFinished(-1) || maker.exitCode() != 0 || !QFileInfo::exists(kept)) {
                std::fprintf(stderr, "the library could not be made\n");
                return 1;
            }
        }
        QFile::remove(database);
        if (!QFile::copy(kept, database)) {
            std::fprintf(stderr, "the library could not be copied\n");
            return 1;
        }
        QFile facts(kept + QStringLiteral(".facts"));
        facts.open(QIODevice::ReadOnly);
        const QStringList numbers = QString::fromUtf8(facts.readAll()).split(QLatin1Char(' '));
        g_library.path = database;
        g_library.containers = numbers.value(0).toLongLong();
        g_library.faces = numbers.value(1).toLongLong();
        g_library.collections = numbers.value(2).toLongLong();
        g_library.type1 = numbers.value(3).toLongLong();
    }
    // The peer reads the database as it was made: the application adds its own rows later.
    const QString peerDatabase = home.filePath(QStringLiteral("peer.tpxdb"));
    QFile::copy(database, peerDatabase);

    qputenv("TYPARIUM_AUTOMATION", "1"); // questions answered headless
    int status = 1;
    const int exitStatus = ProcessEntry::run(count, rest.data(), "bench", [&](ApplicationDelegate &delegate) {
        g_delegate = &delegate;
        QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&] {
            QTimer::singleShot(0, [&] {
                const double start = ScreenClock::now();
                while (FontController::sharedController().isWorking() && ScreenClock::now() - start < 300)
                    QTest::qWait(20);
                g_allRows = library()->rowCount();
                // The last import shown in the source list under "Fonts", as its configuration
                // window shows it: the small source the source switch starts from.
                g_delegate->sources()->setShowLastImportedItem(true);
                if (const SourceItemPtr fonts = g_delegate->sources()->itemAt(sourceOfType(1)))
                    g_delegate->sources()->setExpanded(fonts, true);
                if (!peer().start(peerDatabase) || !placeWindows()) {
                    QCoreApplication::exit(1);
                    return;
                }
                std::printf("Typarium's list: %d rows, %lld faces; the plain Qt peer's: %d rows, %lld faces\n",
                            g_allRows, static_cast<long long>(library()->numberOfFonts()), peer().rows,
                            static_cast<long long>(peer().faces));
                std::printf("memory before the session: peak %.0f MiB, resident %.0f MiB\n", peakKiB() / 1024.0,
                            statusKiB("VmRSS:") / 1024.0);
                std::fflush(stdout);
                status = SyntheticLibrary::runBenchmarksFailingOnErrors();
                const bool goals = printSummary();
                if (status == 0 && !goals) {
                    std::printf("GOALS MISSED\n");
                    status = 3;
                }
                QCoreApplication::exit(status);
            });
        });
    });
    g_peer.reset();
    benchmark::Shutdown();
    return status != 0 ? status : exitStatus;
}

} // namespace WindowBench
