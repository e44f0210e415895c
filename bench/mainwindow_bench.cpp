// The main window over the 150,000-face synthetic library (50,000 containers of 3 faces):
// a switch of the source (the list takes every container, the window lays it out), one
// frame of the font list at 20 scroll positions, and Select All with the preview area shown.
// Peers in the same run: a plain list view given the same 50,000 names, and the same
// viewport's names drawn with QPainter::drawText.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/previewtablemodel.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"
#include "syntheticlibrary.h"
#include "widgetbench.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringListModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using namespace SyntheticLibrary;
using WidgetBench::cpuNow;
using WidgetBench::median;



struct Scene {
    std::unique_ptr<FontController> engine;
    FontContainerList containers;
    QStringList names;
    std::unique_ptr<LibraryController> library;
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<MainWindowFrame> frame;
    qsizetype faces = 0;
};

Scene &scene()
{
    static Scene *made = nullptr;
    if (made)
        return *made;
    made = new Scene;
    made->engine = std::make_unique<FontController>();
    DBController db(SyntheticLibrary::library(150000 / 3));
    db._loadAllFontsFromDB(made->engine.get());
    made->containers = made->engine->allContainers();
    for (const FontContainerPtr &container : std::as_const(made->containers)) {
        made->faces += container->fonts().size();
        made->names.append(container->fullName());
    }
    UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("previewVisible"));
    made->library = std::make_unique<LibraryController>();
    made->sources = std::make_unique<SourcesController>(made->library.get());
    made->frame = std::make_unique<MainWindowFrame>(made->sources.get(), made->library.get());
    made->frame->resize(MainWindowFrame::kFirstStartWidth, MainWindowFrame::kFirstStartHeight);
    made->frame->show();
    QCoreApplication::processEvents();
    return *made;
}

// The source switch: the list gets the other source's rows and the window lays them out.
double switchTo(Scene &s, const FontContainerList &containers, const QString &title)
{
    const double start = cpuNow();
    s.library->setRootItem(containers, SpecialSet::specialSetWithTitle(title, 1));
    QCoreApplication::processEvents();
    return cpuNow() - start;
}

void BM_MainWindowSourceSwitch(benchmark::State &state)
{
    Scene &s = scene();
    const FontContainerList few = s.containers.mid(0, 100);
    QListView peerView;
    QStringListModel peerModel;
    peerView.setUniformItemSizes(true);
    peerView.setModel(&peerModel);
    peerView.resize(700, 500);
    peerView.show();
    QList<double> switches, peers;
    for (auto _ : state) {
        switchTo(s, few, QStringLiteral("Set"));
        const double time = switchTo(s, s.containers, QStringLiteral("Fonts"));
        switches.append(time);
        peerModel.setStringList({});
        const double start = cpuNow();
        peerModel.setStringList(s.names);
        QCoreApplication::processEvents();
        peers.append(cpuNow() - start);
        state.SetIterationTime(time);
    }
    state.counters["faces"] = double(s.faces);
    state.counters["rows"] = double(s.library->rowCount());
    state.counters["switch_median_ms"] = median(switches) * 1000;
    state.counters["peer_median_ms"] = median(peers) * 1000;
    state.counters["ratio"] = median(peers) > 0 ? median(switches) / median(peers) : 0;
}

void BM_MainWindowScrollFrame(benchmark::State &state)
{
    Scene &s = scene();
    switchTo(s, s.containers, QStringLiteral("Fonts"));
    QTreeView *view = s.frame->fontView();
    QScrollBar *bar = view->verticalScrollBar();
    QRandomGenerator random(20261217);
    QList<int> positions;
    for (int i = 0; i < 20; ++i)
        positions.append(int(random.bounded(bar->maximum() + 1)));
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int rowHeight = qMax(1, view->sizeHintForRow(0));
    const int rows = view->viewport()->height() / rowHeight + 1;
    auto frame = [&](int position) {
        bar->setValue(position);
        image.fill(Qt::white);
        const double start = cpuNow();
        view->viewport()->render(&image);
        return cpuNow() - start;
    };
    auto peer = [&](int position) {
        const int first = position; // a row per scroll step in a uniform list
        image.fill(Qt::white);
        const double start = cpuNow();
        QPainter painter(&image);
        for (int i = 0; i < rows; ++i)
            painter.drawText(QRect(40, i * rowHeight, 400, rowHeight), Qt::AlignVCenter,
                             s.names.value((first + i) % s.names.size()));
        painter.end();
        return cpuNow() - start;
    };
    for (const int position : std::as_const(positions))
        frame(position);
    QList<double> frames, peers;
    for (auto _ : state) {
        QList<double> round;
        for (const int position : std::as_const(positions)) {
            round.append(frame(position));
            peers.append(peer(position));
        }
        frames += round;
        state.SetIterationTime(median(round));
    }
    state.counters["frame_median_ms"] = median(frames) * 1000;
    state.counters["peer_median_ms"] = median(peers) * 1000;
    state.counters["ratio"] = median(peers) > 0 ? median(frames) / median(peers) : 0;
    if (median(frames) > 0.016)
        state.SkipWithError("the median frame exceeds 16 ms");
}

// Select All with the preview area shown: the table takes the 150,000 faces.
void BM_MainWindowSelectAllWithPreview(benchmark::State &state)
{
    Scene &s = scene();
    switchTo(s, s.containers, QStringLiteral("Fonts"));
    QTreeView *view = s.frame->fontView();
    view->setFocus();
    auto selectAll = [&](int previewPosition) {
        UserDefaults::standardUserDefaults().setInteger(previewPosition, QStringLiteral("previewVisible"));
        s.frame->changePreviewType(true);
        view->clearSelection();
        QCoreApplication::processEvents();
        const double start = cpuNow();
        view->selectAll();
        QCoreApplication::processEvents();
        return cpuNow() - start;
    };
    QList<double> times, peers;
    for (auto _ : state) {
        // The peer: the same Select All with the preview area hidden.
        peers.append(selectAll(0));
        times.append(selectAll(1));
        state.SetIterationTime(times.last());
    }
    state.counters["preview_rows"] = double(s.frame->previewModel()->rowCount());
    state.counters["select_all_median_ms"] = median(times) * 1000;
    state.counters["hidden_preview_median_ms"] = median(peers) * 1000;
    state.counters["ratio"] = median(peers) > 0 ? median(times) / median(peers) : 0;
    UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("previewVisible"));
    s.frame->changePreviewType(true);
}

} // namespace

BENCHMARK(BM_MainWindowSourceSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowSelectAllWithPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return WidgetBench::run(argc, argv);
}
