// Activating and deactivating 1,000 font files until a new fontconfig client sees the change:
// the font manager beside the way a user does it by hand (copy into ~/.local/share/fonts and
// run fc-cache on that folder), in the same run and the same private HOME.
#include "platform/fontmanager.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kFileCount = 1000;

QStringList g_files;
struct Timing {
    double activate = 0;
    double deactivate = 0;
};
Timing g_manager;
Timing g_byHand;

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

int run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitCode();
}

// Files from `folder` (and its sub-folders when asked) that a new fontconfig client lists.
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

void waitUntilListed(const QString &folder, int count, bool subfolders)
{
    while (listedFilesIn(folder, subfolders) != count) {
    }
}

void prepareCorpus()
{
    QStringList corpus;
    QDirIterator it(QString::fromStdString(TestPaths::fontCorpus()),
                    {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.pfb")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        corpus << it.next();
    corpus.sort();
    if (corpus.isEmpty())
        qFatal("no corpus fonts");
    const QString folder = env("HOME") + QStringLiteral("/Corpus");
    QDir().mkpath(folder);
    for (int i = 0; i < kFileCount; ++i) {
        const QString source = corpus.at(i % corpus.size());
        const QString target = folder + QStringLiteral("/%1-").arg(i, 4, 10, QLatin1Char('0'))
                               + QFileInfo(source).fileName();
        QFile::copy(source, target);
        g_files << target;
    }
}

void BM_FontManagerActivation(benchmark::State &state)
{
    FontManager &manager = FontManager::sharedManager();
    const QString folder = manager.persistentFolder();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!manager.registerFontsForFiles(g_files, FontManagerScope::Persistent))
            state.SkipWithError("registration failed");
        waitUntilListed(folder, kFileCount, true);
        const double activate = timer.nsecsElapsed() / 1e9;
        timer.restart();
        manager.unregisterFontsForFiles(g_files, FontManagerScope::Persistent);
        waitUntilListed(folder, 0, true);
        const double deactivate = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(activate + deactivate);
        g_manager = {activate, deactivate};
        state.counters["activate_s"] = activate;
        state.counters["deactivate_s"] = deactivate;
    }
}

void BM_ByHandCopyAndFcCache(benchmark::State &state)
{
    const QString folder = env("XDG_DATA_HOME") + QStringLiteral("/fonts");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QStringList copies;
        for (const QString &file : std::as_const(g_files)) {
            const QString copy = folder + QLatin1Char('/') + QFileInfo(file).fileName();
            QFile::copy(file, copy);
            copies << copy;
        }
        run(QStringLiteral("fc-cache"), {folder});
        waitUntilListed(folder, kFileCount, false);
        const double activate = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (const QString &copy : std::as_const(copies))
            QFile::remove(copy);
        run(QStringLiteral("fc-cache"), {folder});
        waitUntilListed(folder, 0, false);
        const double deactivate = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(activate + deactivate);
        g_byHand = {activate, deactivate};
        state.counters["activate_s"] = activate;
        state.counters["deactivate_s"] = deactivate;
    }
}

BENCHMARK(BM_FontManagerActivation)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByHandCopyAndFcCache)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    ScopedTestHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepareCorpus();
    // Both ways start from valid caches of every other font folder.
    run(QStringLiteral("fc-cache"), {});
    FontManager::sharedManager();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FontManager::sharedManager().endSession();
    if (g_byHand.activate > 0 && g_manager.activate > 0) {
        std::printf("\n%d files, last iteration (seconds until fc-list shows the change):\n",
                    kFileCount);
        std::printf("  activate:   font manager %.3f, by hand %.3f, by hand / font manager %.2f\n",
                    g_manager.activate, g_byHand.activate, g_byHand.activate / g_manager.activate);
        std::printf("  deactivate: font manager %.3f, by hand %.3f, by hand / font manager %.2f\n",
                    g_manager.deactivate, g_byHand.deactivate,
                    g_byHand.deactivate / g_manager.deactivate);
    }
    return 0;
}
