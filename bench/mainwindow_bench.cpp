// The main window over the 150,000-face synthetic library (50,000 containers of 3 faces):
// a switch of the source (the list takes every container, the window lays it out), one
// frame of the font list at 20 scroll positions, and Select All with the preview area shown.
// Peers in the same run: a plain list view given the same 50,000 names, and the same
// viewport's names drawn with QPainter::drawText.
// Then the user's actions on the window as the application composes it (with its inspection
// windows), in wall time from the input event to the list's repaint: Select All by command
// and by a shift-click, a click while every row is selected, and the arrow keys; beside the
// same actions on a plain tree view of the same 50,000 names.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/previewtablemodel.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "inspect/widgets/inspectwindows.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"
#include "syntheticlibrary.h"
#include "peertime.h"
#include "widgetbench.h"

#include <QApplication>
#include <QFileInfo>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringListModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>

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
    // Memory of loading the library and showing "Fonts", over the process before the load.
    long baselineKiB = 0;
    long peakKiB = 0;
    long keptKiB = 0;
    qint64 databaseBytes = 0;
};

Scene &scene()
{
    static Scene *made = nullptr;
    if (made)
        return *made;
    made = new Scene;
    const QString &database = SyntheticLibrary::library(150000 / 3);
    made->databaseBytes = QFileInfo(database).size();
    // What making the library freed goes back first, so the peak is the load's and the window's.
    malloc_trim(0);
    made->baselineKiB = procStatusKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak (VmHWM) to the current size
    made->engine = std::make_unique<FontController>();
    DBController db(database);
    db._loadAllFontsFromDB(made->engine.get());
    made->containers = made->engine->allContainers();
    UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("previewVisible"));
    made->library = std::make_unique<LibraryController>();
    made->sources = std::make_unique<SourcesController>(made->library.get());
    made->frame = std::make_unique<MainWindowFrame>(made->sources.get(), made->library.get());
    // Owned by the window, as the application makes it.
    new InspectWindows(*made->frame, *made->library, UserDefaults::standardUserDefaults(), made->sources.get());
    made->frame->resize(MainWindowFrame::kFirstStartWidth, MainWindowFrame::kFirstStartHeight);
    made->frame->show();
    QCoreApplication::processEvents();
    made->library->setRootItem(made->containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    QCoreApplication::processEvents();
    made->peakKiB = procStatusKiB("VmHWM:") - made->baselineKiB;
    malloc_trim(0);
    made->keptKiB = procStatusKiB("VmRSS:") - made->baselineKiB;
    // The peers' names, made after the measurement: they are not the application's.
    made->names.reserve(made->containers.size());
    for (const FontContainerPtr &container : std::as_const(made->containers)) {
        made->faces += container->fonts().size();
        made->names.append(container->fullName());
    }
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

// Counts the paints of a viewport, to wait for the repaint an input causes.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    ~PaintCounter() override { m_viewport->removeEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget *m_viewport;
};

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall time from the input to the end of the view's next repaint, with every event the
// input caused handled (queued updates of other windows included).
double timeToRepaint(QTreeView *view, const std::function<void()> &input)
{
    QCoreApplication::processEvents();
    PaintCounter counter(view->viewport());
    const double start = wallNow();
    input();
    view->viewport()->update();
    while (counter.paints == 0 && wallNow() - start < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return wallNow() - start;
}

// The middle of the row's name (the second column of the library list: the first one
// activates).
QPoint rowCenter(QTreeView *view, int row)
{
    const QModelIndex index = view->model()->index(row, std::min(1, view->model()->columnCount() - 1));
    view->scrollTo(index);
    QCoreApplication::processEvents();
    return view->visualRect(index).center();
}

// The actions on one view; its own rows are selected by the same events.
struct Actions
{
    QTreeView *view;
    QList<double> selectAllCommand, shiftClick, clickAllSelected, arrowKey;
    int selectedAfterShiftClick = 0;

    void run()
    {
        QAbstractItemModel *model = view->model();
        const int last = model->rowCount() - 1;
        view->setFocus();
        view->clearSelection();
        selectAllCommand.append(timeToRepaint(view, [&] { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); }));
        // A click on the first row, then a shift-click on the last.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rowCenter(view, 0));
        const QPoint end = rowCenter(view, last);
        shiftClick.append(timeToRepaint(view, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, end); }));
        selectedAfterShiftClick = int(view->selectionModel()->selectedRows().size());
        // Everything selected: a plain click on a row in the middle of the screen.
        const QPoint middle = rowCenter(view, last / 2);
        clickAllSelected.append(timeToRepaint(view, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle); }));
        for (int i = 0; i < 10; ++i)
            arrowKey.append(timeToRepaint(view, [&] { QTest::keyClick(view, i < 5 ? Qt::Key_Down : Qt::Key_Up); }));
    }
};

void BM_MainWindowUserActions(benchmark::State &state)
{
    Scene &s = scene();
    switchTo(s, s.containers, QStringLiteral("Fonts"));
    s.frame->activateWindow();
    QTreeView *view = s.frame->fontView();
    // The peer: a plain tree view of the same names, as large as the window's list.
    QStandardItemModel peerModel;
    for (const QString &name : std::as_const(s.names))
        peerModel.appendRow(new QStandardItem(name));
    QTreeView peerView;
    peerView.setUniformRowHeights(true);
    peerView.setRootIsDecorated(false);
    peerView.setSelectionMode(QAbstractItemView::ExtendedSelection);
    peerView.setModel(&peerModel);
    peerView.resize(view->size());
    peerView.show();
    Actions ours{view}, peer{&peerView};
    for (auto _ : state) {
        ours.run();
        peer.run();
        state.SetIterationTime(median(ours.shiftClick));
        if (ours.selectedAfterShiftClick != s.library->rowCount())
            state.SkipWithError("the shift-click did not select every row");
    }
    const auto counter = [&state](const char *name, const QList<double> &times, const QList<double> &peerTimes) {
        state.counters[std::string(name) + "_ms"] = median(times) * 1000;
        state.counters[std::string(name) + "_max_ms"] = *std::max_element(times.begin(), times.end()) * 1000;
        state.counters[std::string(name) + "_ratio"] = median(peerTimes) > 0 ? median(times) / median(peerTimes) : 0;
    };
    counter("select_all", ours.selectAllCommand, peer.selectAllCommand);
    counter("shift_click_all", ours.shiftClick, peer.shiftClick);
    counter("click_all_selected", ours.clickAllSelected, peer.clickAllSelected);
    counter("arrow_key", ours.arrowKey, peer.arrowKey);
    state.counters["rows"] = double(s.library->rowCount());
    state.counters["faces"] = double(s.faces);
    const double slowest = std::max({*std::max_element(ours.selectAllCommand.begin(), ours.selectAllCommand.end()),
                                     *std::max_element(ours.shiftClick.begin(), ours.shiftClick.end()),
                                     *std::max_element(ours.clickAllSelected.begin(), ours.clickAllSelected.end())});
    // Goals: every action within 100 ms, the arrow keys within 16 ms.
    state.counters["goals_met"] = slowest <= 0.1 && median(ours.arrowKey) <= 0.016 ? 1 : 0;
    std::printf("user actions at %lld faces, wall time to the repaint (median / slowest, ours vs a plain tree view):\n"
                "  select all (command)    %8.1f / %8.1f ms   peer %8.1f ms\n"
                "  select all (shift-click)%8.1f / %8.1f ms   peer %8.1f ms\n"
                "  click, all selected     %8.1f / %8.1f ms   peer %8.1f ms\n"
                "  arrow key               %8.1f / %8.1f ms   peer %8.1f ms\n",
                static_cast<long long>(s.faces),
                median(ours.selectAllCommand) * 1e3, *std::max_element(ours.selectAllCommand.begin(), ours.selectAllCommand.end()) * 1e3, median(peer.selectAllCommand) * 1e3,
                median(ours.shiftClick) * 1e3, *std::max_element(ours.shiftClick.begin(), ours.shiftClick.end()) * 1e3, median(peer.shiftClick) * 1e3,
                median(ours.clickAllSelected) * 1e3, *std::max_element(ours.clickAllSelected.begin(), ours.clickAllSelected.end()) * 1e3, median(peer.clickAllSelected) * 1e3,
                median(ours.arrowKey) * 1e3, *std::max_element(ours.arrowKey.begin(), ours.arrowKey.end()) * 1e3, median(peer.arrowKey) * 1e3);
}
// Peak memory of the library loaded as the application loads it and "Fonts" shown, against
// the database file (goal: at most 2.5 times the file). Run alone or first: the scene is
// made by the first benchmark that asks for it.
void BM_MainWindowMemory(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        state.SetIterationTime(0.001);
    const double peakMB = double(s.peakKiB) / 1024.0;
    const double keptMB = double(s.keptKiB) / 1024.0;
    const double databaseMB = double(s.databaseBytes) / (1024.0 * 1024.0);
    const double ratio = databaseMB > 0 ? peakMB / databaseMB : 0;
    state.counters["peak_MB"] = peakMB;
    state.counters["kept_MB"] = keptMB;
    state.counters["database_MB"] = databaseMB;
    state.counters["peak_to_database"] = ratio;
    state.counters["goal_met"] = ratio <= 2.5 ? 1 : 0;
    std::printf("memory at %lld faces (%lld containers): peak %.1f MB, kept %.1f MB over the process before "
                "the load; database file %.1f MB; peak / database %.2f (goal <= 2.50: %s)\n",
                static_cast<long long>(s.faces), static_cast<long long>(s.containers.size()), peakMB, keptMB,
                databaseMB, ratio, ratio <= 2.5 ? "met" : "not met");
}

} // namespace

BENCHMARK(BM_MainWindowMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MainWindowUserActions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MainWindowSourceSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowSelectAllWithPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return WidgetBench::run(argc, argv);
}
