// Import of 5,000 font files into a new library in place, beside fc-cache building its cache
// for the same folder in the same run. Prints files per second, the ratio and peak memory.
//
// The files are the single-file fonts of the corpus, copied under unique names into a
// private folder until there are 5,000.
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>

namespace {

constexpr int kFiles = 5000;
QString fontFolder;
QString fcConfig;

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

void prepareFolder(const QString &root)
{
    QStringList sources;
    QDirIterator it(QStringLiteral(TYPARIUM_FONT_CORPUS), {"*.ttf", "*.otf", "*.ttc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        sources.append(it.next());
    sources.sort();
    fontFolder = root + QStringLiteral("/fonts");
    QDir().mkpath(fontFolder);
    for (int i = 0; i < kFiles && !sources.isEmpty(); ++i) {
        const QFileInfo source(sources.at(i % sources.size()));
        // Hard links where possible: the same bytes under unique names, no disk churn.
        const QString target = QStringLiteral("%1/%2-%3").arg(fontFolder).arg(i).arg(source.fileName());
        if (::link(QFile::encodeName(source.filePath()).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::copy(source.filePath(), target);
    }
    fcConfig = root + QStringLiteral("/fonts.conf");
    QFile conf(fcConfig);
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2/fccache</cachedir></fontconfig>\n")
                   .arg(fontFolder, root).toUtf8());
}

double fcCacheSeconds()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), fcConfig);
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("fc-cache"), {QStringLiteral("-f"), fontFolder});
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e9;
}

double peerSeconds = 0;

void BM_FcCache(benchmark::State &state)
{
    for (auto _ : state) {
        peerSeconds = fcCacheSeconds();
        state.SetIterationTime(peerSeconds);
    }
    state.counters["files/s"] = kFiles / peerSeconds;
}

void BM_ImportInPlace(benchmark::State &state)
{
    for (auto _ : state) {
        DBController &db = DBController::sharedController();
        db.checkIfIsFirstStart();
        if (db.transactionIsRunning())
            db.commitTransaction();
        FontController &engine = FontController::sharedController();
        const long before = statusKb("VmRSS");
        FontController::ImportArguments args;
        args.folders = {fontFolder};
        QElapsedTimer clock;
        clock.start();
        engine._importFontsInThreadWithArgs(args);
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["files/s"] = kFiles / seconds;
        state.counters["containers"] = double(engine.allContainers().size());
        state.counters["rss_growth_kb_per_file"] = double(statusKb("VmRSS") - before) / kFiles;
        state.counters["peak_rss_mb"] = statusKb("VmHWM") / 1024.0;
        if (peerSeconds > 0)
            std::printf("import %.2f s (%.0f files/s) vs fc-cache -f %.2f s (%.0f files/s): "
                        "import takes %.2fx the time of fc-cache; peak memory %.1f MB\n",
                        seconds, kFiles / seconds, peerSeconds, kFiles / peerSeconds,
                        seconds / peerSeconds, statusKb("VmHWM") / 1024.0);
    }
}

} // namespace

BENCHMARK(BM_FcCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportInPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_STATE_HOME", root + "/state");
    QCoreApplication app(argc, argv);
    prepareFolder(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
