// Activating and deactivating font files until a new fontconfig client sees the change: the
// font manager beside the way a user does it by hand (cp into ~/.local/share/fonts, fc-cache -f
// on that folder, fc-list), in the same run and the same private HOME. fc-cache sleeps 2 s
// after writing; it is timed with that sleep and without it (a preloaded sleep() that returns
// at once). Type 1 fonts with their metrics registered from one folder beside spread over
// many. Then fc-list over everything with faces disabled through the application.
//
// The library engine activates a library of the same files in one call, beside fc-cache -f
// of a folder of them.
//
// The files are the corpus's (corpus.h: the system fonts and the CJK collections users have),
// cycled to the count. A failed check (fc-list never shows the change, a font neither active
// nor named as not activated) ends in status 1, missed goals in 3.
//
// Options (before Google Benchmark's): --files=N (default 1000), --disabled=N,M (default
// 1000,10000).
#include "../tests/library/modeltestutil.h"
#include "corpus.h"
#include "additions/userdefaults.h"
#include "platform/activationfolder.h"
#include "platform/fontmanager.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMap>
#include <QSaveFile>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

int g_fileCount = 1000;
QList<int> g_disabledCounts{1000, 10000};
QStringList g_files;
bool g_failed = false;

struct Timing {
    double activate = 0;
    double deactivate = 0;
};
Timing g_manager;
struct ByHand {
    double cp = 0, fcCache = 0, fcList = 0, rm = 0, fcCacheRm = 0, fcListRm = 0;
    double activate() const { return cp + fcCache + fcList; }
    double deactivate() const { return rm + fcCacheRm + fcListRm; }
};
ByHand g_byHand[2]; // [0] fc-cache with its sleep, [1] without

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

double seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Processor time of this process and of its children that ended, in seconds: beside the wall
// time, what a busy machine blurs less.
double cpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

int run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr,
        const QStringList &extraEnv = {})
{
    QProcess process;
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : extraEnv)
            e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(e);
    }
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitCode();
}

// Files under `folder` (and its sub-folders when asked) that a new fontconfig client lists.
int listedFilesIn(const QString &folder, bool subfolders)
{
    QByteArray out;
    run(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("--format"),
                                    QStringLiteral("%{file}\n")}, &out);
    QSet<QByteArray> files;
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(prefix) && (subfolders || !line.mid(prefix.size()).contains('/')))
            files.insert(line);
    return int(files.size());
}

// Lists until the count is reached; gives up (and says so, failing the run) after a minute.
bool waitUntilListed(const QString &folder, int count, bool subfolders)
{
    QElapsedTimer timer;
    timer.start();
    int listed = 0;
    while ((listed = listedFilesIn(folder, subfolders)) != count) {
        if (timer.elapsed() > 60000) {
            std::fprintf(stderr, "error: fc-list never showed %d files in %s (it shows %d)\n",
                         count, qPrintable(folder), listed);
            g_failed = true;
            return false;
        }
    }
    return true;
}

// The corpus files, each copied once into HOME, then hard-linked under as many names as
// the runs need: many distinct paths at the disk cost of the corpus.
QStringList prepareFiles(const QString &folderName, int count)
{
    static QStringList corpus;
    if (corpus.isEmpty()) {
        QStringList found;
        for (const QString &folder : Corpus::folders()) {
            QDirIterator it(folder,
                            {QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                             QStringLiteral("*.ttc"), QStringLiteral("*.otc"),
                             QStringLiteral("*.pfb")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
        }
        found.sort();
        if (found.isEmpty())
            qFatal("no corpus fonts");
        const QString copies = env("HOME") + QStringLiteral("/CorpusCopies");
        QDir().mkpath(copies);
        for (int i = 0; i < found.size(); ++i) {
            const QString target = copies + QStringLiteral("/%1-").arg(i, 4, 10, QLatin1Char('0'))
                                   + QFileInfo(found.at(i)).fileName();
            QFile::copy(found.at(i), target);
            corpus << target;
        }
    }
    const QString folder = env("HOME") + QLatin1Char('/') + folderName;
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString source = corpus.at(i % corpus.size());
        const QString target = folder + QStringLiteral("/%1-").arg(i, 5, 10, QLatin1Char('0'))
                               + QFileInfo(source).fileName().mid(5);
        if (!QFileInfo::exists(target))
            ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData());
        files << target;
    }
    return files;
}

void BM_FontManagerActivation(benchmark::State &state)
{
    FontManager &manager = FontManager::sharedManager();
    const QString folder = manager.persistentFolder();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QList<FontManagerError> errors;
        manager.registerFontsForFiles(g_files, FontManagerScope::Persistent, &errors);
        // Files the system refuses (fontconfig lists them not) are left out of the count.
        waitUntilListed(folder, int(g_files.size() - errors.size()), true);
        const double activate = seconds(timer);
        timer.restart();
        manager.unregisterFontsForFiles(g_files, FontManagerScope::Persistent);
        waitUntilListed(folder, 0, true);
        const double deactivate = seconds(timer);
        state.SetIterationTime(activate + deactivate);
        g_manager = {activate, deactivate};
        state.counters["activate_s"] = activate;
        state.counters["deactivate_s"] = deactivate;
        state.counters["refused"] = double(errors.size());
    }
}

// cp into the user font folder, fc-cache on it, fc-list; then rm, fc-cache, fc-list.
void BM_ByHandCpFcCacheFcList(benchmark::State &state)
{
    const bool noSleep = state.range(0) != 0;
    const QStringList shim{QStringLiteral("LD_PRELOAD=") + QStringLiteral(TYPARIUM_NOSLEEP_SHIM)};
    const QStringList fcEnv = noSleep ? shim : QStringList();
    const QString folder = env("XDG_DATA_HOME") + QStringLiteral("/fonts/ByHand");
    QDir().mkpath(folder);
    run(QStringLiteral("fc-cache"), {folder});
    QStringList copies;
    for (const QString &file : std::as_const(g_files))
        copies << folder + QLatin1Char('/') + QFileInfo(file).fileName();
    // The files the font manager's check refused are refused here too: fc-list's count.
    const int expected = listedFilesIn(folder, false);
    ByHand t;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        run(QStringLiteral("cp"), QStringList{QStringLiteral("-t"), folder} + g_files);
        t.cp = seconds(timer);
        timer.restart();
        run(QStringLiteral("fc-cache"), {QStringLiteral("-f"), folder}, nullptr, fcEnv);
        t.fcCache = seconds(timer);
        timer.restart();
        const int listed = listedFilesIn(folder, false);
        t.fcList = seconds(timer);
        if (listed < expected + int(g_files.size()) / 2) {
            std::fprintf(stderr, "error: fc-list does not show the copies\n");
            g_failed = true;
            state.SkipWithError("fc-list does not show the copies");
        }
        timer.restart();
        run(QStringLiteral("rm"), QStringList{QStringLiteral("-f")} + copies);
        t.rm = seconds(timer);
        timer.restart();
        run(QStringLiteral("fc-cache"), {QStringLiteral("-f"), folder}, nullptr, fcEnv);
        t.fcCacheRm = seconds(timer);
        timer.restart();
        listedFilesIn(folder, false);
        t.fcListRm = seconds(timer);
        state.SetIterationTime(t.activate() + t.deactivate());
        state.counters["cp_s"] = t.cp;
        state.counters["fc_cache_s"] = t.fcCache;
        state.counters["fc_list_s"] = t.fcList;
        state.counters["activate_s"] = t.activate();
        state.counters["deactivate_s"] = t.deactivate();
    }
    g_byHand[noSleep ? 1 : 0] = t;
}

BENCHMARK(BM_FontManagerActivation)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByHandCpFcCacheFcList)
    ->ArgName("no_sleep")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The library engine activating every file of a library in one call and deactivating half
// of them (its model steps, the activation folder, the database rows), until fc-list shows
// the change; beside it fontconfig's own rescan of a folder of the files it activated
// (fc-cache -f without its sleep), and of the folder less those it deactivated.
struct EngineTiming {
    double activate = 0, deactivate = 0, fcCacheAll = 0, fcCacheHalf = 0;
    double activateCpu = 0, deactivateCpu = 0, fcCacheAllCpu = 0, fcCacheHalfCpu = 0;
    int notActivated = 0;
    int active = 0;
    QMap<QString, int> reasons; // why fonts were not activated, how many for each
};
EngineTiming g_engine;
FontContainerList g_library;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_EngineActivation(benchmark::State &state)
{
    FontController &engine = FontController::sharedController();
    const QString folder = FontManager::sharedManager().persistentFolder();
    ActivationObjectList all, half;
    for (const FontContainerPtr &container : std::as_const(g_library)) {
        all.append(container);
        if (half.size() < g_library.size() / 2)
            half.append(container);
    }
    const QStringList shim{QStringLiteral("LD_PRELOAD=") + QStringLiteral(TYPARIUM_NOSLEEP_SHIM)};
    const QString peer = env("XDG_DATA_HOME") + QStringLiteral("/fonts/EnginePeer");
    QDir().mkpath(peer);
    std::vector<double> activations, deactivations, fcAll, fcHalf;
    std::vector<double> activationsCpu, deactivationsCpu, fcAllCpu, fcHalfCpu;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuSeconds();
        engine.activateContainers(all, true, QVariantMap(), false, true, false, false, false,
                                  ActivationSetPermanent);
        const QList<FontController::NotActivated> answer = engine.lastActivationNotActivated();
        const int notActivated = int(answer.size());
        const auto activeCount = [] {
            return int(std::count_if(g_library.cbegin(), g_library.cend(),
                                     [](const FontContainerPtr &c) { return c->isActive(); }));
        };
        g_engine.active = activeCount();
        waitUntilListed(folder, g_engine.active, true);
        const double activate = seconds(timer);
        activationsCpu.push_back(cpuSeconds() - cpu);
        QStringList activatedFiles, deactivatedFiles;
        for (const FontContainerPtr &container : std::as_const(g_library))
            if (container->isActive())
                activatedFiles << container->path();
        for (const ActivationObject &object : std::as_const(half))
            if (object.container->isActive())
                deactivatedFiles << object.container->path();
        // Every font asked for is active or named with its reason.
        g_engine.reasons.clear();
        for (const FontController::NotActivated &font : answer) {
            if (font.name.isEmpty() || font.reason.isEmpty()) {
                std::fprintf(stderr, "error: a font not activated without its name or reason\n");
                g_failed = true;
            }
            // The reason without the paths it names.
            ++g_engine.reasons[font.reason.section(QLatin1Char('('), 0, 0).trimmed()];
        }
        if (g_engine.active + notActivated != int(g_library.size())) {
            std::fprintf(stderr, "error: %d of %lld fonts active and %d named as not activated\n",
                         g_engine.active, (long long)g_library.size(), notActivated);
            g_failed = true;
        }
        timer.restart();
        cpu = cpuSeconds();
        engine.deactivateContainers(half, true, false);
        waitUntilListed(folder, activeCount(), true);
        const double deactivate = seconds(timer);
        deactivationsCpu.push_back(cpuSeconds() - cpu);
        state.SetIterationTime(activate + deactivate);
        state.PauseTiming();
        engine.deactivateContainers(all, true, false);
        waitUntilListed(folder, 0, true);

        // The peer: the files the engine activated, in a folder fontconfig rescans, then less
        // those it deactivated.
        run(QStringLiteral("cp"), QStringList{QStringLiteral("-t"), peer} + activatedFiles);
        timer.restart();
        cpu = cpuSeconds();
        run(QStringLiteral("fc-cache"), {QStringLiteral("-f"), peer}, nullptr, shim);
        fcAll.push_back(seconds(timer));
        fcAllCpu.push_back(cpuSeconds() - cpu);
        QStringList removed;
        for (const QString &file : std::as_const(deactivatedFiles))
            removed << peer + QLatin1Char('/') + QFileInfo(file).fileName();
        run(QStringLiteral("rm"), QStringList{QStringLiteral("-f")} + removed);
        timer.restart();
        cpu = cpuSeconds();
        run(QStringLiteral("fc-cache"), {QStringLiteral("-f"), peer}, nullptr, shim);
        fcHalf.push_back(seconds(timer));
        fcHalfCpu.push_back(cpuSeconds() - cpu);
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), peer});
        QDir().mkpath(peer);
        run(QStringLiteral("fc-cache"), {peer});
        state.ResumeTiming();
        activations.push_back(activate);
        deactivations.push_back(deactivate);
        g_engine.notActivated = notActivated;
        state.counters["activate_s"] = activate;
        state.counters["deactivate_s"] = deactivate;
        state.counters["not_activated"] = notActivated;
    }
    g_engine.activate = median(activations);
    g_engine.deactivate = median(deactivations);
    g_engine.fcCacheAll = median(fcAll);
    g_engine.fcCacheHalf = median(fcHalf);
    g_engine.activateCpu = median(activationsCpu);
    g_engine.deactivateCpu = median(deactivationsCpu);
    g_engine.fcCacheAllCpu = median(fcAllCpu);
    g_engine.fcCacheHalfCpu = median(fcHalfCpu);
}
BENCHMARK(BM_EngineActivation)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Type 1 fonts with their metrics: all in one folder, or ten to a folder. Finding the
// metrics beside each font must not list the whole folder once per font.
void BM_Type1Registration(benchmark::State &state)
{
    const bool oneFolder = state.range(0) != 0;
    const QString root = env("HOME") + (oneFolder ? QStringLiteral("/Type1One")
                                                  : QStringLiteral("/Type1Spread"));
    const QString pfb = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.pfb"));
    const QString afm = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.afm"));
    QStringList files;
    for (int i = 0; i < g_fileCount; ++i) {
        const QString folder = oneFolder ? root : root + QStringLiteral("/%1").arg(i / 10);
        QDir().mkpath(folder);
        const QString base = folder + QStringLiteral("/T1-%1").arg(i, 5, 10, QLatin1Char('0'));
        ::link(QFile::encodeName(pfb).constData(), QFile::encodeName(base + ".pfb").constData());
        ::link(QFile::encodeName(afm).constData(), QFile::encodeName(base + ".afm").constData());
        files << base + QStringLiteral(".pfb");
    }
    FontManager &manager = FontManager::sharedManager();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        manager.registerFontsForFiles(files, FontManagerScope::Persistent);
        state.SetIterationTime(seconds(timer));
        state.PauseTiming();
        manager.unregisterFontsForFiles(files, FontManagerScope::Persistent);
        state.ResumeTiming();
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_Type1Registration)
    ->ArgName("one_folder")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The best of three runs of fc-list over every font it reads.
double fcListSeconds()
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("file")});
        best = std::min(best, seconds(timer));
    }
    return best;
}

// fc-list with faces disabled through the application: files of ours (their links taken
// away), files in a folder fontconfig reads on its own as it does the system's (one glob
// each), and beside them the same files rejected one pattern each, as before.
void reportDisabled()
{
    FontManager &manager = FontManager::sharedManager();
    const int most = *std::max_element(g_disabledCounts.begin(), g_disabledCounts.end());
    const QStringList ours = prepareFiles(QStringLiteral("Activated"), most);
    const QString foreignFolder = env("XDG_DATA_HOME") + QStringLiteral("/fonts/Foreign");
    QDir().mkpath(foreignFolder);
    QStringList foreign;
    {
        const QStringList sources = prepareFiles(QStringLiteral("ForeignSources"), most);
        for (const QString &source : sources) {
            const QString target = foreignFolder + QLatin1Char('/') + QFileInfo(source).fileName();
            ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData());
            foreign << target;
        }
    }
    run(QStringLiteral("fc-cache"), {foreignFolder});
    manager.registerFontsForFiles(ours, FontManagerScope::Persistent);

    const auto descriptors = [](const QStringList &files, int count) {
        QList<FontFileDescriptor> list;
        for (int i = 0; i < count; ++i) {
            const auto faces = FontManager::facesInFile(files.at(i));
            list.append({files.at(i), faces.isEmpty() ? QString() : faces.first().postScriptName});
        }
        return list;
    };
    const double none = fcListSeconds();
    std::printf("\nfc-list over %d files of ours, %d in a folder of their own and the system's, "
                "best of 3:\n  none disabled: %.3f s\n",
                most, most, none);
    for (const int count : std::as_const(g_disabledCounts)) {
        const auto ourFaces = descriptors(ours, count);
        const auto foreignFaces = descriptors(foreign, count);
        QElapsedTimer timer;
        timer.start();
        manager.enableFontDescriptors(ourFaces, false);
        const double disableOurs = seconds(timer);
        const double oursSeconds = fcListSeconds();
        manager.enableFontDescriptors(ourFaces, true);
        timer.restart();
        manager.enableFontDescriptors(foreignFaces, false);
        const double disableForeign = seconds(timer);
        const double globSeconds = fcListSeconds();
        manager.enableFontDescriptors(foreignFaces, true);

        // The same files as one pattern each (file and PostScript name), as before.
        QString patterns;
        for (const FontFileDescriptor &d : foreignFaces)
            patterns += QStringLiteral("<pattern><patelt name=\"file\"><string>%1</string></patelt>"
                                       "<patelt name=\"postscriptname\"><string>%2</string>"
                                       "</patelt></pattern>\n")
                            .arg(d.path, d.postScriptName);
        QSaveFile conf(manager.configFilePath());
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><selectfont><rejectfont>\n"
                                  "%1</rejectfont></selectfont></fontconfig>\n")
                       .arg(patterns)
                       .toUtf8());
        conf.commit();
        const double patternSeconds = fcListSeconds();
        QFile::remove(manager.configFilePath());

        std::printf("  %5d disabled: ours unlinked %.3f s (%.2f x none; disabling took %.3f s), "
                    "theirs as globs %.3f s (%.2f x none; %.3f s), theirs as patterns %.3f s "
                    "(%.2f x none)\n",
                    count, oursSeconds, oursSeconds / none, disableOurs, globSeconds,
                    globSeconds / none, disableForeign, patternSeconds, patternSeconds / none);
    }
    manager.unregisterFontsForFiles(ours, FontManagerScope::Persistent);
}

void takeOptions(int &argc, char **argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0) {
            g_fileCount = std::max(1, std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--disabled=", 11) == 0) {
            g_disabledCounts.clear();
            for (const QString &n : QString::fromLatin1(argv[i] + 11).split(QLatin1Char(',')))
                if (n.toInt() > 0)
                    g_disabledCounts << n.toInt();
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
}

} // namespace

int main(int argc, char **argv)
{
    takeOptions(argc, argv);
    ScopedTestHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_files = prepareFiles(QStringLiteral("Corpus"), g_fileCount);
    // Both ways start from valid caches of every other font folder.
    run(QStringLiteral("fc-cache"), {});
    FontManager::sharedManager();
    {
        // A library of the files, activated as the user does: one question's answer for all
        // (files of the corpus repeat, and so do their PostScript names).
        createdSharedLibrary();
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("hideActivationWarning"));
        defaults.setInteger(2, QStringLiteral("hideActivationWarningOption"));
        DBController &db = DBController::sharedController();
        db.beginTransaction();
        for (const QString &file : std::as_const(g_files))
            if (const FontContainerPtr container = importFile(file))
                g_library.append(container);
        db.commitTransaction();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_byHand[0].activate() > 0 && g_manager.activate > 0) {
        std::printf("\n%d files, last iteration (seconds until fc-list shows the change):\n",
                    g_fileCount);
        for (int s = 0; s < 2; ++s) {
            const ByHand &t = g_byHand[s];
            std::printf("  by hand, fc-cache %s: cp %.3f + fc-cache %.3f + fc-list %.3f = %.3f; "
                        "rm %.3f + fc-cache %.3f + fc-list %.3f = %.3f\n",
                        s ? "without its sleep" : "with its sleep", t.cp, t.fcCache, t.fcList,
                        t.activate(), t.rm, t.fcCacheRm, t.fcListRm, t.deactivate());
            std::printf("    font manager / by hand: activate %.2f (goal <= 0.5), deactivate %.2f\n",
                        g_manager.activate / t.activate(), g_manager.deactivate / t.deactivate());
        }
        std::printf("  font manager: activate %.3f, deactivate %.3f\n", g_manager.activate,
                    g_manager.deactivate);
    }
    bool goalsMet = true;
    if (g_byHand[1].activate() > 0 && g_manager.activate > 0)
        goalsMet = goalsMet && g_manager.activate <= 0.5 * g_byHand[1].activate();
    if (g_engine.activate > 0 && g_engine.fcCacheAll > 0) {
        goalsMet = goalsMet && g_engine.activate <= g_engine.fcCacheAll;
        std::printf("\nlibrary engine, %lld containers in one call (medians of 3; %d active, %d "
                    "not activated):\n  activate %.3f s, fc-cache -f of the files activated, without "
                    "its sleep, %.3f s: %.2f x (goal <= 1)\n  deactivate half %.3f s, fc-cache -f "
                    "of the folder less the files deactivated %.3f s: %.2f x\n",
                    (long long)g_library.size(), g_engine.active, g_engine.notActivated,
                    g_engine.activate,
                    g_engine.fcCacheAll, g_engine.activate / g_engine.fcCacheAll,
                    g_engine.deactivate, g_engine.fcCacheHalf,
                    g_engine.deactivate / g_engine.fcCacheHalf);
        std::printf("  processor time (with the child processes): activate %.3f s, fc-cache -f %.3f "
                    "s: %.2f x; deactivate half %.3f s, fc-cache -f %.3f s: %.2f x\n",
                    g_engine.activateCpu, g_engine.fcCacheAllCpu,
                    g_engine.activateCpu / g_engine.fcCacheAllCpu, g_engine.deactivateCpu,
                    g_engine.fcCacheHalfCpu, g_engine.deactivateCpu / g_engine.fcCacheHalfCpu);
        for (auto it = g_engine.reasons.cbegin(); it != g_engine.reasons.cend(); ++it)
            std::printf("  not activated, %d: %s\n", it.value(), qPrintable(it.key()));
    }
    if (!g_disabledCounts.isEmpty())
        reportDisabled();
    FontManager::sharedManager().endSession();
    if (g_failed)
        return 1;
    if (!goalsMet) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
