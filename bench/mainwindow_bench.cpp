// Typarium's main window over a library of 150,000 faces (windowbench.h: the program started as
// its main() starts it, on an X server of the run's own with a window manager), beside the plain
// Qt peer over the same database in the same run. Each action is typed or clicked through the X
// server and timed from the input to the frame that shows its result on the screen with the
// main thread idle again (screenclock.h), in both windows turn by turn:
//  - Select All by Ctrl+A and by a click on the first row and a shift-click on the last;
//  - a click on a row while every row is selected (what the last selection left to free
//    counts: the thread is not idle before it is freed);
//  - the arrow keys and three wheel steps (goal: one frame, 16 ms);
//  - from the last import's source to "Fonts" in the source list;
//  - the information window (its shortcut) on 10,000 selected faces (goal 150 ms);
//  - Select All with the preview area shown (Typarium alone: the peer has no preview).
#include "windowbench.h"

#include "browser/previewtablemodel.h"

#include <QRandomGenerator>

namespace {

using namespace WindowBench;

void BM_SelectAll(benchmark::State &state)
{
    Figures command{"select all (Ctrl+A)"}, shift{"select all (shift-click)"};
    interleaved(state, {&command, &shift},
                [&] {
                    return ourTime(state, ours().selectAll(), command)
                           && ourTime(state, ours().shiftClickAll(), shift);
                },
                [&] {
                    return peerTimes(state, peer().ask(QStringLiteral("selectAll")), command)
                           && peerTimes(state, peer().ask(QStringLiteral("shiftClickAll")), shift);
                });
    report(state, command);
    report(state, shift);
}

void BM_ClickAllSelected(benchmark::State &state)
{
    Figures click{"click, everything selected"};
    interleaved(state, {&click}, [&] { return ourTime(state, ours().clickAllSelected(), click); },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("clickAllSelected")), click); });
    report(state, click);
}

void BM_ArrowKeysAndWheel(benchmark::State &state)
{
    Figures arrows{"arrow key"}, wheel{"wheel, three steps"};
    arrows.goal = wheel.goal = 0.016;
    QRandomGenerator random(20261217);
    interleaved(state, {&arrows, &wheel},
                [&] {
                    for (const ListActions::Result &result : ours().arrowKeys())
                        if (!ourTime(state, result, arrows))
                            return false;
                    const int position = int(random.bounded(ours().w.list->verticalScrollBar()->maximum() + 1));
                    return ourTime(state, ours().scroll(position), wheel);
                },
                [&] {
                    const double fraction = random.generateDouble();
                    return peerTimes(state, peer().ask(QStringLiteral("arrows")), arrows)
                           && peerTimes(state, peer().ask(QStringLiteral("scroll %1").arg(int(fraction * peer().rows))),
                                        wheel);
                });
    report(state, arrows);
    report(state, wheel);
}

void BM_SourceSwitchToFonts(benchmark::State &state)
{
    Figures fonts{"source switch to Fonts"};
    interleaved(state, {&fonts}, [&] { return ourTime(state, ours().switchToFonts(g_allRows), fonts); },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("fonts")), fonts); });
    report(state, fonts);
}

void BM_InfoWindowOn10000(benchmark::State &state)
{
    Figures info{"information window, 10,000 faces"};
    info.goal = 0.15;
    interleaved(state, {&info}, [&] { return ourTime(state, ours().infoWindow(10000), info); },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("info 10000")), info); });
    report(state, info);
}

// The preview area shown (as its preference and command show it), then Select All.
void BM_SelectAllWithPreview(benchmark::State &state)
{
    MainWindowFrame *frame = g_delegate->mainWindow();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 before = defaults.integerForKey(QStringLiteral("previewVisible"));
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    ours().clock.settle();
    Figures preview{"select all, preview shown"};
    preview.hasPeer = false;
    for (auto _ : state) {
        if (!ourTime(state, ours().selectAll(), preview))
            break;
        state.SetIterationTime(preview.ours.last());
    }
    state.counters["preview_rows"] = double(frame->previewModel()->rowCount());
    defaults.setInteger(before, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    fontList()->clearSelection();
    ours().clock.settle();
    report(state, preview);
}

} // namespace

BENCHMARK(BM_SelectAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ClickAllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ArrowKeysAndWheel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SourceSwitchToFonts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_InfoWindowOn10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectAllWithPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return WindowBench::main(argc, argv);
}
