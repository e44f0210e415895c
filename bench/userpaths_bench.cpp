// The program a user runs, over a library of 150,000 faces (windowbench.h: Typarium started as
// its main() starts it, on an X server of the run's own with a window manager), beside the
// plain Qt peer over the same database in the same run. Each action is typed or clicked through
// the X server and timed from the input to the frame that shows its result on the screen with
// the main thread idle again (screenclock.h):
//  - the first key typed into the search field after the start (once per run), then a key
//    that narrows the list and Backspace that widens it again;
//  - a click on the "Style" column's title, and back on the name's;
//  - "Group Font Families" and back (its shortcut) with every row selected: every face stays
//    selected;
//  - letters typed into the list to select a row far down: the letters that move the
//    selection, each to the list painted with its new row;
//  - a click on a row's check box (on, then off), to fontconfig listing (or no longer listing)
//    the face, beside the engine's own activation and deactivation of it.
#include "windowbench.h"

#include "library/fontcontainer.h"

#include <QSet>

namespace {

using namespace WindowBench;

const QString kSearched = QStringLiteral("7");

// The first key after the start: the search has seen no text yet.
void BM_UserFirstSearchKey(benchmark::State &state)
{
    Figures figures{"search, first key"};
    figures.hasPeer = false;
    figures.goal = 0.05;
    for (auto _ : state) {
        if (!ourTime(state, ours().searchKey(kSearched, -1), figures))
            return;
        state.SetIterationTime(figures.ours.last());
    }
    // What the model alone shows for the text, the window's rows held to it.
    const int shown = ours().rows();
    ours().searchKey(QStringLiteral("\b"), g_allRows);
    library()->setSearchText(kSearched);
    const int expected = library()->rowCount();
    library()->setSearchText(QString());
    QCoreApplication::processEvents();
    if (shown != expected) {
        state.SkipWithError(QStringLiteral("the first key shows %1 rows, the model %2").arg(shown).arg(expected)
                                .toStdString().c_str());
        return;
    }
    report(state, figures);
}

void BM_UserSearchKeys(benchmark::State &state)
{
    library()->setSearchText(kSearched);
    const int narrowed = library()->rowCount();
    library()->setSearchText(QString());
    QCoreApplication::processEvents();
    if (narrowed <= 0 || narrowed >= g_allRows) {
        state.SkipWithError("the text does not narrow the list");
        return;
    }
    Figures narrowing{"search, narrowing key"}, widening{"search, widening key"};
    narrowing.goal = widening.goal = 0.05;
    interleaved(state, {&narrowing, &widening},
                [&] {
                    return ourTime(state, ours().searchKey(kSearched, narrowed), narrowing)
                           && ourTime(state, ours().searchKey(QStringLiteral("\b"), g_allRows), widening);
                },
                [&] {
                    return peerTimes(state, peer().ask(QStringLiteral("search ") + kSearched), narrowing)
                           && peerTimes(state, peer().ask(QStringLiteral("backspace")), widening);
                });
    state.counters["narrowed_rows"] = narrowed;
    report(state, narrowing);
    report(state, widening);
}

void BM_UserSortByStyle(benchmark::State &state)
{
    const int style = columnOf(QStringLiteral("style"));
    const int name = columnOf(QStringLiteral("main"));
    if (style < 0 || name < 0 || fontList()->header()->isSectionHidden(style)) {
        state.SkipWithError("no style column shown");
        return;
    }
    Figures toStyle{"sort by style (title click)"}, back{"sort back by name"};
    interleaved(state, {&toStyle, &back},
                [&] {
                    return ourTime(state, ours().clickColumnTitle(style), toStyle)
                           && ourTime(state, ours().clickColumnTitle(name), back);
                },
                [&] {
                    return peerTimes(state, peer().ask(QStringLiteral("sort 3")), toStyle)
                           && peerTimes(state, peer().ask(QStringLiteral("sort 1")), back);
                });
    if (library()->sortSelector() != QLatin1String("main") || library()->sortDescending()) {
        state.SkipWithError("the list is not sorted by the name again");
        return;
    }
    report(state, toStyle);
    report(state, back);
}

void BM_UserGroupAllSelected(benchmark::State &state)
{
    Figures group{"group families, all selected"}, ungroup{"ungroup, all selected"};
    interleaved(state, {&group, &ungroup},
                [&] {
                    return ourTime(state, ours().toggleGroupingAllSelected(true), group)
                           && ourTime(state, ours().toggleGroupingAllSelected(false), ungroup);
                },
                [&] {
                    return peerTimes(state, peer().ask(QStringLiteral("group")), group)
                           && peerTimes(state, peer().ask(QStringLiteral("ungroup")), ungroup);
                });
    // The list as the other cases find it: not grouped, nothing selected.
    if (grouped())
        g_delegate->mainWindow()->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
    fontList()->clearSelection();
    ours().clock.settle();
    report(state, group);
    report(state, ungroup);
}

// Letters typed into the list select the first row whose name begins with them, far down.
void BM_UserTypeSelect(benchmark::State &state)
{
    const int name = columnOf(QStringLiteral("main"));
    const QString target = library()->index(g_allRows * 2 / 3, name).data().toString();
    QString typed;
    for (const QChar c : target)
        if (c.isLetter() && typed.size() < 3)
            typed += c.toLower();
        else if (typed.size() < 3)
            break;
    if (typed.size() < 2) {
        state.SkipWithError(("no name to type in \"" + target + "\"").toStdString().c_str());
        return;
    }
    Figures letters{"type-select, letter that moves"};
    letters.isKey();
    interleaved(state, {&letters},
                [&] {
                    int landed = -1;
                    const QList<ListActions::Result> moved = ours().typeToSelect(typed, &landed);
                    for (const ListActions::Result &result : moved)
                        if (!ourTime(state, result, letters))
                            return false;
                    const QString landedName = library()->index(landed, name).data().toString();
                    if (!landedName.startsWith(typed, Qt::CaseInsensitive)) {
                        state.SkipWithError(("\"" + typed + "\" selected \"" + landedName + "\"").toStdString().c_str());
                        return false;
                    }
                    return true;
                },
                [&] { return peerTimes(state, peer().ask(QStringLiteral("typeselect ") + typed), letters); });
    state.counters["letters"] = typed.size();
    report(state, letters);
}

// What fontconfig lists, asked in a process of its own (the private HOME's configuration).
QSet<QString> fontconfigFaces()
{
    QProcess process;
    process.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("--format"),
                                              QStringLiteral("%{file}\t%{postscriptname}\n")});
    process.waitForFinished(120000);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

QSet<QString> namesInFile(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("fc-query"), {QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n"), path});
    process.waitForFinished(60000);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

bool listsFace(const QSet<QString> &before, const QSet<QString> &names)
{
    const QSet<QString> added = fontconfigFaces() - before;
    for (const QString &line : added)
        if (names.contains(line.section(QLatin1Char('\t'), 1)))
            return true;
    return false;
}

// Asks fontconfig until it answers as wanted, the events turning (10 s at most).
bool waitForFontconfig(const QSet<QString> &before, const QSet<QString> &names, bool listed)
{
    const double start = ScreenClock::now();
    while (listsFace(before, names) != listed) {
        if (ScreenClock::now() - start > 10)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A click on a row's check box to fontconfig listing the face, beside the engine's own
// activation of the same container (the check box's peer: no plain list activates fonts).
void BM_UserCheckBoxActivation(benchmark::State &state)
{
    LibraryController *model = library();
    FontController &engine = FontController::sharedController();
    const int statusColumn = columnOf(QStringLiteral("status"));
    ListActions::Runner &runner = ours();
    runner.focusList();
    QModelIndex box;
    FontContainerPtr container;
    QSet<QString> names;
    for (int row = 3; row < 40 && !container; ++row) {
        const QModelIndex index = model->index(row, statusColumn);
        const auto candidate = std::dynamic_pointer_cast<FontContainer>(model->rowAt(index));
        // A row whose box the user can click (a Windows PostScript file's is disabled).
        if (!candidate || candidate->isActive() || !(model->flags(index) & Qt::ItemIsUserCheckable))
            continue;
        names = namesInFile(candidate->path());
        if (!names.isEmpty()) {
            box = index;
            container = candidate;
        }
    }
    if (statusColumn < 0 || !container) {
        const auto first = std::dynamic_pointer_cast<FontContainer>(model->rowAt(model->index(3, statusColumn)));
        state.SkipWithError(QStringLiteral("no row with a check box and a readable file (row 3: %1, %2)")
                                .arg(first ? first->path() : QStringLiteral("none"))
                                .arg(first && first->isActive() ? QStringLiteral("active") : QStringLiteral("inactive"))
                                .toStdString().c_str());
        return;
    }
    const QSet<QString> before = fontconfigFaces();
    if (listsFace(before, names)) {
        state.SkipWithError("the face is listed before its activation");
        return;
    }
    // The row selected first, as the user who looks at it before the click.
    runner.clickRowUntimed(box.row());
    fontList()->scrollTo(box);
    runner.clock.settle();
    const QPoint boxPoint = fontList()->viewport()->mapToGlobal(fontList()->visualRect(box).center());
    const auto settleEngine = [&] {
        const double start = ScreenClock::now();
        do
            QTest::qWait(5);
        while (engine.isWorking() && ScreenClock::now() - start < 60);
    };
    Figures on{"check box on, to fc-list"}, off{"check box off, to fc-list"};
    on.hasGoal = off.hasGoal = false;
    on.peerName = off.peerName = "the engine alone";
    for (auto _ : state) {
        runner.waitOutDoubleClick();
        runner.input.moveTo(boxPoint);
        runner.clock.settle();
        double start = ScreenClock::now();
        runner.clickNow();
        settleEngine();
        if (!waitForFontconfig(before, names, true)) {
            state.SkipWithError("fontconfig does not list the face after a click on its check box");
            return;
        }
        on.ours.append(ScreenClock::now() - start);
        runner.waitOutDoubleClick();
        runner.clock.settle();
        start = ScreenClock::now();
        runner.clickNow();
        settleEngine();
        if (!waitForFontconfig(before, names, false)) {
            state.SkipWithError("fontconfig still lists the face after a second click on its check box");
            return;
        }
        off.ours.append(ScreenClock::now() - start);

        runner.clock.settle();
        start = ScreenClock::now();
        engine.activateContainers({ActivationObject(container)}, true);
        if (!waitForFontconfig(before, names, true)) {
            state.SkipWithError("fontconfig does not list the face the engine activated");
            return;
        }
        on.peer.append(ScreenClock::now() - start);
        start = ScreenClock::now();
        engine.deactivateContainers({ActivationObject(container)}, true);
        if (!waitForFontconfig(before, names, false)) {
            state.SkipWithError("fontconfig still lists the face the engine deactivated");
            return;
        }
        off.peer.append(ScreenClock::now() - start);
        settleEngine();
        state.SetIterationTime(on.ours.last());
    }
    report(state, on);
    report(state, off);
}

} // namespace

// The first key must be the first search of the run.
BENCHMARK(BM_UserFirstSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UserSearchKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_UserSortByStyle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserGroupAllSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserTypeSelect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserCheckBoxActivation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return WindowBench::main(argc, argv);
}
