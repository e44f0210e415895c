// Typarium's main window over a library of 150,000 faces (windowbench.h: the program started as
// its main() starts it, on an X server of the run's own with a window manager), beside the plain
// Qt peer over the same database in the same run. Each action is typed or clicked through the X
// server and timed from the input to the frame that shows its result on the screen with the
// main thread idle again (screenclock.h), in both windows turn by turn:
//  - Select All by Ctrl+A and by a click on the first row and a shift-click on the last;
//  - a shift-click from the first row to the row above the last, as users select most of a
//    list;
//  - with every row selected from the first to the last, Shift+Up and Shift+Down, Shift+Page
//    Up and Shift+Page Down (keys: the frame within 16 ms, idle within 50 ms);
//  - a Ctrl+click on a row while every row is selected, which takes it out;
//  - a first click on a Type 1 face (goal 50 ms), another each round;
//  - a click on a row while every row is selected (what the last selection left to free
//    counts: the thread is not idle before it is freed);
//  - the arrow keys (keys, as above) and three wheel steps (goal: one frame, 16 ms);
//  - from the last import's source to "Fonts" in the source list, left with a row selected,
//    with every row selected and with every row but the last (which come back with it);
//  - the information window (its shortcut) on 10,000 selected faces (goal 150 ms);
//  - Select All with the preview area shown (Typarium alone: the peer has no preview).
#include "windowbench.h"

#include "browser/previewtablemodel.h"
#include "browser/widgets/previewtableview.h"
#include "library/fontcontainer.h"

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

void BM_ShiftClickShort(benchmark::State &state)
{
    Figures shift{"shift-click to the row above the last"};
    interleaved(state, {&shift}, [&] { return ourTime(state, ours().shiftClickShort(), shift); },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("shiftClickShort")), shift); });
    report(state, shift);
}

// The peer answers the arrows' figures, then the pages' (two).
void BM_ShiftKeysNearlyAllSelected(benchmark::State &state)
{
    Figures arrows{"Shift+arrow, nearly all selected"}, pages{"Shift+Page, nearly all selected"};
    arrows.isKey();
    pages.isKey();
    interleaved(state, {&arrows, &pages},
                [&] {
                    QList<ListActions::Result> arrowKeys, pageKeys;
                    ours().shiftKeys(arrowKeys, pageKeys);
                    for (const ListActions::Result &result : arrowKeys)
                        if (!ourTime(state, result, arrows))
                            return false;
                    for (const ListActions::Result &result : pageKeys)
                        if (!ourTime(state, result, pages))
                            return false;
                    return true;
                },
                [&] {
                    const QStringList answer = peer().ask(QStringLiteral("shiftKeys"));
                    if (answer.value(0) != QLatin1String("ok") || answer.size() < 3)
                        return peerTimes(state, answer, arrows);
                    return peerTimes(state, answer.mid(0, answer.size() - 2), arrows)
                           && peerTimes(state, QStringList{answer.first()} + answer.mid(answer.size() - 2), pages);
                });
    report(state, arrows);
    report(state, pages);
}

void BM_CtrlClickIntoSelection(benchmark::State &state)
{
    Figures click{"Ctrl+click into everything selected"};
    interleaved(state, {&click}, [&] { return ourTime(state, ours().ctrlClickIntoSelection(), click); },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("ctrlClickIntoSelection")), click); });
    report(state, click);
}

// A click on a Type 1 face not shown before with the preview area shown, each round another
// one (its preview needs the program converted for display), beside the peer's click on a row
// at the same place.
void BM_FirstClickOnAType1Face(benchmark::State &state)
{
    LibraryController *model = library();
    std::vector<int> type1Rows;
    for (int row = g_allRows / 4; row < g_allRows && type1Rows.size() < 40; row += 97) {
        const auto container = std::dynamic_pointer_cast<FontContainer>(model->rowAt(model->index(row, 0)));
        if (container && container->count() == 1
            && (container->formatType() == kFormatPostScriptWin || container->formatType() == kFormatPostScriptMac))
            type1Rows.push_back(row);
    }
    if (type1Rows.size() < 10) {
        state.SkipWithError("too few Type 1 rows");
        return;
    }
    // The preview area shown, as its preference and command show it: it draws the face.
    MainWindowFrame *frame = g_delegate->mainWindow();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 previewBefore = defaults.integerForKey(QStringLiteral("previewVisible"));
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    ours().clock.settle();
    Figures click{"first click on a Type 1 face, preview shown"};
    // The plain list draws no preview: its click is shown beside, the goal is the time.
    click.goal = 0.05;
    click.ratioGoal = 0;
    size_t ourNext = 0, peerNext = 0;
    // Ours to the frame of the preview that shows the face drawn.
    PreviewTableModel *preview = frame->previewModel();
    QAbstractItemView *previewView = frame->previewTable();
    const auto ourClick = [&](int row) {
        ListActions::Runner &runner = ours();
        runner.focusList();
        runner.pointAtRow(row);
        const FontPtr face = model->rowAt(model->index(row, 0))->firstFont();
        ListActions::Result result = runner.timed([&] { runner.clickNow(); }, [&](QWidget *painted) {
            return painted == previewView->viewport() && runner.isSelected(row) && preview->rowCount() == 1
                   && preview->fontAtRow(0) == face && preview->rowIsDrawn(0);
        });
        if (!result.ok)
            result.failure += QStringLiteral(" (preview rows %1, renders pending %2)")
                                  .arg(preview->rowCount()).arg(preview->pendingRenders());
        return result;
    };
    interleaved(state, {&click},
                [&] { return ourTime(state, ourClick(type1Rows[ourNext++ % type1Rows.size()]), click); },
                [&] {
                    const int row = type1Rows[peerNext++ % type1Rows.size()];
                    return peerTimes(state, peer().ask(QStringLiteral("clickRow %1").arg(row)), click);
                });
    defaults.setInteger(previewBefore, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    ours().clock.settle();
    report(state, click);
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
    arrows.isKey();
    wheel.goal = 0.016;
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
    using LeftWith = ListActions::Runner::LeftWith;
    Figures fonts{"source switch to Fonts"}, all{"source switch to Fonts, every row selected"},
        most{"source switch to Fonts, all but the last selected"};
    interleaved(state, {&fonts, &all, &most},
                [&] {
                    return ourTime(state, ours().switchToFonts(g_allRows), fonts)
                           && ourTime(state, ours().switchToFonts(g_allRows, LeftWith::EveryRow), all)
                           && ourTime(state, ours().switchToFonts(g_allRows, LeftWith::AllButTheLast), most);
                },
                [&] {
                    return peerTimes(state, peer().ask(QStringLiteral("fonts")), fonts)
                           && peerTimes(state, peer().ask(QStringLiteral("fonts all")), all)
                           && peerTimes(state, peer().ask(QStringLiteral("fonts most")), most);
                });
    report(state, fonts);
    report(state, all);
    report(state, most);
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
BENCHMARK(BM_ShiftClickShort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ShiftKeysNearlyAllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CtrlClickIntoSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FirstClickOnAType1Face)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ClickAllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ArrowKeysAndWheel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Fifteen rounds: a switch is mostly Qt laying out 150,000 rows on both sides, whose time on
// this kind of machine spreads by a fifth from round to round; seven rounds left the median
// of either side that far off.
BENCHMARK(BM_SourceSwitchToFonts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_InfoWindowOn10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectAllWithPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return WindowBench::main(argc, argv);
}
