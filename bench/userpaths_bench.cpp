// The program a user runs, over a library of 150,000 faces (50,000 containers of 3): the
// application starts through its own start-up code in a private HOME with the synthetic
// library as its library database, then, in its running main window, the user's actions
// are timed in wall time from the input event to the list's repaint (or to fontconfig
// listing the face): a key in the search field (narrowing, widening), a click on a column
// title (another column, then back), "Group Font Families" and back (also with every row
// selected by Select All, every face staying selected), a click on a row's check box (on,
// then off).
// Peer in the same run: the same operation called on the model alone; "repaint after model"
// is the wall time minus the model's time, against the 100 ms goal.
#include "benchclock.h"
#include "activation/fontcontroller.h"
#include "additions/deferredrelease.h"
#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "browser/widgets/searchfield.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "privatebus.h"
#include "widgetlookup.h"
#include "syntheticlibrary.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using Bench::median;

constexpr int kContainers = 150000 / 3;
constexpr double kGoal = 0.1; // seconds from the input to the repaint

ApplicationDelegate *g_delegate = nullptr;

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template<typename T = QWidget>
T *find(const QString &name)
{
    return findWidgetNamed<T>(name);
}

QTreeView *fontList() { return find<QTreeView>(QStringLiteral("fontList")); }
LibraryController *library() { return qobject_cast<LibraryController *>(fontList()->model()); }

int columnOf(const QString &identifier)
{
    QAbstractItemModel *model = fontList()->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole).toString() == identifier)
            return column;
    return -1;
}

class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    ~PaintWatch() override { m_viewport->removeEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QWidget *m_viewport;
};

// Wall time from the input to the end of the font list's next paint; negative when the list
// did not repaint within 30 s.
// The window idle, as the user finds it between actions: what the last one left to free
// between events is freed.
void settleIdle()
{
    QCoreApplication::processEvents();
    for (int turn = 0; turn < 100000 && DeferredRelease::waiting() > 0; ++turn)
        QCoreApplication::processEvents();
}

double timeToRepaint(const std::function<void()> &input)
{
    settleIdle();
    PaintWatch watch(fontList()->viewport());
    const double start = wallNow();
    input();
    while (!watch.painted && wallNow() - start < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double time = wallNow() - start;
    return watch.painted ? time : -1;
}

// The same operation on the model alone, the events it queued handled after the timing.
double timeModel(const std::function<void()> &operation)
{
    settleIdle();
    const double start = wallNow();
    operation();
    const double time = wallNow() - start;
    QCoreApplication::processEvents();
    return time;
}

struct Figures
{
    QList<double> wall, model;
    void add(double wallTime, double modelTime)
    {
        wall.append(wallTime);
        model.append(modelTime);
    }
    void print(const char *name) const
    {
        const double w = median(wall), m = median(model);
        std::printf("  %-26s %9.1f ms   model alone %9.1f ms   ratio %6.2f   repaint after model %8.1f ms (%s 100 ms)\n",
                    name, w * 1e3, m * 1e3, m > 0 ? w / m : 0.0, (w - m) * 1e3,
                    w - m <= kGoal ? "within" : "over");
    }
    void count(benchmark::State &state, const std::string &name) const
    {
        state.counters[name + "_ms"] = median(wall) * 1e3;
        state.counters[name + "_model_ms"] = median(model) * 1e3;
        state.counters[name + "_ratio"] = median(model) > 0 ? median(wall) / median(model) : 0;
        state.counters[name + "_after_model_ms"] = (median(wall) - median(model)) * 1e3;
    }
};

// The rows of the library source: the 50,000 containers, with the system's fonts the program
// lists beside them.
int g_allRows = 0;

bool showsEveryContainer(benchmark::State &state)
{
    if (!fontList() || !library()) {
        state.SkipWithError("the main window has no font list");
        return false;
    }
    if (g_allRows == 0)
        g_allRows = library()->rowCount();
    if (library()->rowCount() != g_allRows || g_allRows < kContainers) {
        state.SkipWithError(QStringLiteral("the font list shows %1 rows, not %2 (at least %3)")
                                .arg(library()->rowCount()).arg(g_allRows).arg(kContainers).toStdString().c_str());
        return false;
    }
    return true;
}

void activateMainWindow()
{
    MainWindowFrame *frame = g_delegate->mainWindow();
    frame->show();
    frame->raise();
    frame->activateWindow();
    QTest::qWaitForWindowActive(frame);
}

void BM_UserSearchKey(benchmark::State &state)
{
    activateMainWindow();
    if (!showsEveryContainer(state))
        return;
    auto *field = find<LibrarySearchField>(QStringLiteral("searchField"));
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    field->setFocus();
    field->clear();
    LibraryController *model = library();
    // The rows the model alone shows for the typed text, to hold the window to.
    model->setSearchText(QStringLiteral("7"));
    const int narrowed = model->rowCount();
    model->setSearchText(QString());
    QCoreApplication::processEvents();
    if (narrowed <= 0 || narrowed >= g_allRows) {
        state.SkipWithError("the text does not narrow the list");
        return;
    }
    Figures narrowing, widening;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) { // the first round warms up
            const double in = timeToRepaint([&] { QTest::keyClick(field, Qt::Key_7); });
            const int inRows = model->rowCount();
            const double out = timeToRepaint([&] { QTest::keyClick(field, Qt::Key_Backspace); });
            const int outRows = model->rowCount();
            if (in < 0 || out < 0) {
                state.SkipWithError("the font list did not repaint after a key in the search field");
                return;
            }
            if (inRows != narrowed || outRows != g_allRows) {
                state.SkipWithError(QStringLiteral("rows after the keys: %1 and %2, not %3 and %4")
                                        .arg(inRows).arg(outRows).arg(narrowed).arg(g_allRows).toStdString().c_str());
                return;
            }
            const double modelIn = timeModel([&] { model->setSearchText(QStringLiteral("7")); });
            const double modelOut = timeModel([&] { model->setSearchText(QString()); });
            if (run == 1) {
                narrowing.add(in, modelIn);
                widening.add(out, modelOut);
                state.SetIterationTime(in);
            }
        }
        first = false;
    }
    state.counters["narrowed_rows"] = narrowed;
    narrowing.count(state, "narrow");
    widening.count(state, "widen");
    std::printf("search field over %d rows (median wall time to the repaint):\n", g_allRows);
    narrowing.print("key, narrowing");
    widening.print("backspace, widening");
}

void BM_UserSortByColumnTitle(benchmark::State &state)
{
    activateMainWindow();
    if (!showsEveryContainer(state))
        return;
    LibraryController *model = library();
    QHeaderView *header = fontList()->header();
    const QString original = QStringLiteral("main");
    // Another column shown in the list, after the name.
    QString other;
    for (const QString &identifier : {QStringLiteral("style"), QStringLiteral("foundry"), QStringLiteral("kind")})
        if (const int column = columnOf(identifier); column >= 0 && !header->isSectionHidden(column)) {
            other = identifier;
            break;
        }
    if (other.isEmpty() || columnOf(original) < 0) {
        state.SkipWithError("no second column to sort by");
        return;
    }
    const auto clickTitle = [&](const QString &identifier) {
        const int column = columnOf(identifier);
        fontList()->scrollTo(model->index(0, column));
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    Figures toOther, back;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) {
            const double there = timeToRepaint([&] { clickTitle(other); });
            const bool sortedThere = header->sortIndicatorSection() == columnOf(other);
            const double home = timeToRepaint([&] { clickTitle(original); });
            const bool sortedBack = header->sortIndicatorSection() == columnOf(original);
            if (there < 0 || home < 0) {
                state.SkipWithError("the font list did not repaint after a click on a column title");
                return;
            }
            if (!sortedThere || !sortedBack || model->rowCount() != g_allRows) {
                state.SkipWithError("the click on the column title did not sort the list by it");
                return;
            }
            // Back on the name a second click would reverse it: the model alone makes the
            // same two changes.
            const double modelThere = timeModel([&] { model->didClickTableColumn(other); });
            const double modelBack = timeModel([&] { model->didClickTableColumn(original); });
            if (model->sortDescending()) // the window's direction, as the clicks left it
                model->didClickTableColumn(original);
            if (run == 1) {
                toOther.add(there, modelThere);
                back.add(home, modelBack);
                state.SetIterationTime(there);
            }
        }
        first = false;
    }
    toOther.count(state, "sort_other");
    back.count(state, "sort_back");
    std::printf("column titles over %d rows (median wall time to the repaint):\n", g_allRows);
    toOther.print(qPrintable(QStringLiteral("click on \"%1\"").arg(other)));
    back.print("click on the name, back");
}

// The View menu's "Group Font Families" over every container, not grouped yet, and the same
// change made on the model alone.
struct Grouping {
    LibraryController *model = nullptr;
    QAction *toggle = nullptr;
    void flipModel() const
    {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(!defaults.boolForKey(QStringLiteral("familyView")), QStringLiteral("familyView"));
        model->setFamiliesViewType();
    }
};

std::optional<Grouping> ungroupedList(benchmark::State &state)
{
    activateMainWindow();
    if (!showsEveryContainer(state))
        return std::nullopt;
    QAction *group = g_delegate->mainWindow()->actionNamed(QStringLiteral("toggleGroupFonts:"));
    if (!group || UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyView"))) {
        state.SkipWithError("no ungrouped list to group");
        return std::nullopt;
    }
    return Grouping{library(), group};
}

// "Group Font Families" from the View menu and back, to the list's repaint.
void BM_UserGroupFamilies(benchmark::State &state)
{
    const std::optional<Grouping> setup = ungroupedList(state);
    if (!setup)
        return;
    LibraryController *model = setup->model;
    QAction *group = setup->toggle;
    const auto modelFlip = [&] { setup->flipModel(); };
    Figures grouping, ungrouping;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) {
            const double in = timeToRepaint([&] { group->trigger(); });
            const int families = model->rowCount();
            const double out = timeToRepaint([&] { group->trigger(); });
            if (in < 0 || out < 0) {
                state.SkipWithError("the font list did not repaint after grouping or ungrouping");
                return;
            }
            if (families <= 0 || model->rowCount() != g_allRows) {
                state.SkipWithError(QStringLiteral("rows grouped and ungrouped: %1 and %2 of %3")
                                        .arg(families).arg(model->rowCount()).arg(g_allRows).toStdString().c_str());
                return;
            }
            const double modelIn = timeModel(modelFlip);
            const double modelOut = timeModel(modelFlip);
            if (run == 1) {
                grouping.add(in, modelIn);
                ungrouping.add(out, modelOut);
                state.SetIterationTime(in);
            }
        }
        first = false;
    }
    grouping.count(state, "group");
    ungrouping.count(state, "ungroup");
    std::printf("family grouping over %d rows (median wall time to the repaint):\n", g_allRows);
    grouping.print("Group Font Families");
    ungrouping.print("Ungroup Font Families");
}

// The faces a selection model holds, its rows' faces where a row stands for several.
qsizetype facesSelectedInView(LibraryController *model)
{
    qsizetype faces = 0;
    for (const QItemSelectionRange &range : fontList()->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex index = model->index(row, 0, range.parent());
            const FontBaseContainerPtr shown = model->rowAt(index);
            faces += shown && model->rowCount(index) > 0 ? qsizetype(shown->count()) : 1;
        }
    }
    return faces;
}

// Every row selected with the list's Select All (Ctrl+A), then "Group Font Families" and back
// from the View menu, to the list's repaint: every face stays selected, in the list's model
// and in the view.
void BM_UserSelectAllAndGroup(benchmark::State &state)
{
    const std::optional<Grouping> setup = ungroupedList(state);
    if (!setup)
        return;
    LibraryController *model = setup->model;
    QAction *group = setup->toggle;
    QTreeView *list = fontList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const qsizetype faces = model->selectedFonts().size();
    if (faces < kContainers * 3 || facesSelectedInView(model) != faces) {
        state.SkipWithError(QStringLiteral("Select All selected %1 faces, the view %2")
                                .arg(faces).arg(facesSelectedInView(model)).toStdString().c_str());
        return;
    }
    const auto everyFaceSelected = [&](const char *after) {
        const qsizetype inModel = model->selectedFonts().size();
        const qsizetype inView = facesSelectedInView(model);
        if (inModel == faces && inView == faces)
            return true;
        state.SkipWithError(QStringLiteral("after %1: %2 faces selected in the model, %3 in the view, not %4")
                                .arg(QString::fromLatin1(after)).arg(inModel).arg(inView).arg(faces)
                                .toStdString().c_str());
        return false;
    };
    const auto modelFlip = [&] { setup->flipModel(); };
    Figures grouping, ungrouping;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) {
            const double in = timeToRepaint([&] { group->trigger(); });
            if (in < 0) {
                state.SkipWithError("the font list did not repaint after grouping");
                return;
            }
            if (!everyFaceSelected("grouping"))
                return;
            const double out = timeToRepaint([&] { group->trigger(); });
            if (out < 0) {
                state.SkipWithError("the font list did not repaint after ungrouping");
                return;
            }
            if (!everyFaceSelected("ungrouping"))
                return;
            const double modelIn = timeModel(modelFlip);
            const double modelOut = timeModel(modelFlip);
            if (model->selectedFonts().size() != faces) {
                state.SkipWithError("the model alone lost the selection");
                return;
            }
            if (run == 1) {
                grouping.add(in, modelIn);
                ungrouping.add(out, modelOut);
                state.SetIterationTime(in);
            }
        }
        first = false;
    }
    // The list as the other cases find it: nothing selected.
    list->clearSelection();
    QCoreApplication::processEvents();
    state.counters["selected_faces"] = double(faces);
    grouping.count(state, "group_all_selected");
    ungrouping.count(state, "ungroup_all_selected");
    std::printf("family grouping with every row selected, %lld faces (median wall time to the repaint):\n",
                static_cast<long long>(faces));
    grouping.print("Group, all selected");
    ungrouping.print("Ungroup, all selected");
}

// Letters typed into the list select the first row whose name begins with them, far down.
void BM_UserTypeSelect(benchmark::State &state)
{
    activateMainWindow();
    if (!showsEveryContainer(state))
        return;
    LibraryController *model = library();
    QTreeView *list = fontList();
    const int nameColumn = columnOf(QStringLiteral("main"));
    const QString target = model->index(g_allRows * 2 / 3, nameColumn).data().toString();
    const QString typed = target.left(3);
    if (nameColumn < 0 || typed.size() < 3) {
        state.SkipWithError("no name to type");
        return;
    }
    // The first row whose name begins with the letters, as the user expects it.
    int expected = -1;
    for (int row = 0; row < g_allRows && expected < 0; ++row)
        if (model->index(row, nameColumn).data().toString().startsWith(typed, Qt::CaseInsensitive))
            expected = row;
    list->setFocus();
    QList<double> keys;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) {
            list->setCurrentIndex(model->index(0, nameColumn));
            list->scrollToTop();
            QTest::qWait(QApplication::keyboardInputInterval() + 100); // the typed text starts afresh
            QList<double> times;
            for (const QChar letter : typed) {
                // A letter that keeps the row where it is needs no repaint.
                QCoreApplication::processEvents();
                const QModelIndex before = list->currentIndex();
                PaintWatch watch(list->viewport());
                const double start = wallNow();
                QTest::keyClicks(list, QString(letter));
                QCoreApplication::processEvents();
                const bool moved = list->currentIndex() != before;
                while (moved && !watch.painted && wallNow() - start < 30)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (moved && !watch.painted) {
                    state.SkipWithError("the font list did not repaint after a letter");
                    return;
                }
                times.append(wallNow() - start);
            }
            if (list->currentIndex().row() != expected) {
                state.SkipWithError(QStringLiteral("\"%1\" selected row %2, not %3")
                                        .arg(typed).arg(list->currentIndex().row()).arg(expected).toStdString().c_str());
                return;
            }
            if (run == 1) {
                keys += times;
                state.SetIterationTime(*std::max_element(times.begin(), times.end()));
            }
        }
        first = false;
    }
    const double typical = median(keys), slowest = *std::max_element(keys.begin(), keys.end());
    state.counters["type_select_ms"] = typical * 1e3;
    state.counters["type_select_slowest_ms"] = slowest * 1e3;
    std::printf("type-select over %d rows, \"%s\" (wall time to the repaint per letter):\n", g_allRows,
                qPrintable(typed));
    std::printf("  median %9.1f ms   slowest %9.1f ms   (%s 100 ms)\n", typical * 1e3, slowest * 1e3,
                slowest <= kGoal ? "within" : "over");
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

// The PostScript names fontconfig reads from a file.
QSet<QString> namesInFile(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("fc-query"), {QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n"), path});
    process.waitForFinished(60000);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

// Whether fontconfig lists, beside what it listed before, a face of the file.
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
    const double start = wallNow();
    for (;;) {
        if (listsFace(before, names) == listed)
            return true;
        if (wallNow() - start > 10)
            return false;
        QTest::qWait(20);
    }
}

void BM_UserCheckBoxActivation(benchmark::State &state)
{
    activateMainWindow();
    if (!showsEveryContainer(state))
        return;
    LibraryController *model = library();
    FontController &engine = FontController::sharedController();
    const int statusColumn = columnOf(QStringLiteral("status"));
    // A row the user sees near the top, with a file fontconfig reads.
    QModelIndex box;
    FontContainerPtr container;
    QSet<QString> names;
    for (int row = 3; row < 40 && !container; ++row) {
        const QModelIndex index = model->index(row, statusColumn);
        const auto candidate = std::dynamic_pointer_cast<FontContainer>(model->rowAt(index));
        if (!candidate || candidate->isActive())
            continue;
        names = namesInFile(candidate->path());
        if (!names.isEmpty()) {
            box = index;
            container = candidate;
        }
    }
    if (statusColumn < 0 || !container) {
        state.SkipWithError("no row with a check box and a readable file");
        return;
    }
    const QSet<QString> before = fontconfigFaces();
    if (listsFace(before, names)) {
        state.SkipWithError("the face is listed before its activation");
        return;
    }
    // The row selected first, as the user who looks at it before the click.
    fontList()->scrollTo(box);
    QCoreApplication::processEvents();
    QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {},
                      fontList()->visualRect(box.siblingAtColumn(columnOf(QStringLiteral("main")))).center());
    QCoreApplication::processEvents();
    const auto clickBox = [&] {
        QTest::mouseClick(fontList()->viewport(), Qt::LeftButton, {}, fontList()->visualRect(box).center());
    };
    const auto settle = [&] {
        const double start = wallNow();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (engine.isWorking() && wallNow() - start < 60);
    };
    Figures on, off;
    bool first = true;
    for (auto _ : state) {
        for (int run = first ? 0 : 1; run < 2; ++run) {
            double start = wallNow();
            clickBox();
            settle();
            if (!waitForFontconfig(before, names, true)) {
                state.SkipWithError("fontconfig does not list the face after a click on its check box");
                return;
            }
            const double clickedOn = wallNow() - start;
            start = wallNow();
            clickBox();
            settle();
            if (!waitForFontconfig(before, names, false)) {
                state.SkipWithError("fontconfig still lists the face after a second click on its check box");
                return;
            }
            const double clickedOff = wallNow() - start;

            QCoreApplication::processEvents();
            start = wallNow();
            engine.activateContainers({ActivationObject(container)}, true);
            if (!waitForFontconfig(before, names, true)) {
                state.SkipWithError("fontconfig does not list the face the engine activated");
                return;
            }
            const double modelOn = wallNow() - start;
            start = wallNow();
            engine.deactivateContainers({ActivationObject(container)}, true);
            if (!waitForFontconfig(before, names, false)) {
                state.SkipWithError("fontconfig still lists the face the engine deactivated");
                return;
            }
            const double modelOff = wallNow() - start;
            settle();
            if (run == 1) {
                on.add(clickedOn, modelOn);
                off.add(clickedOff, modelOff);
                state.SetIterationTime(clickedOn);
            }
        }
        first = false;
    }
    on.count(state, "activate");
    off.count(state, "deactivate");
    std::printf("check box over %d rows (median wall time to fontconfig listing the face):\n", g_allRows);
    on.print("click, activated");
    off.print("click again, deactivated");
}

// Made in a process of its own (the corpus import uses the engine's shared database): the
// synthetic library with every table a library of the program has, written to `target`.
int makeLibraryFile(const QString &target, const QString &work, int argc, char **argv)
{
    QTemporaryDir prepareHome(work + QStringLiteral("/prepare-XXXXXX"));
    usePrivateHome(prepareHome.path());
    QTemporaryDir files(work + QStringLiteral("/library-XXXXXX"));
    files.setAutoRemove(false); // the clones' files outlive this process
    SyntheticLibrary::workDir = &files;
    QCoreApplication app(argc, argv);
    SyntheticLibrary::importCorpus();
    const QString made = SyntheticLibrary::library(kContainers);
    // The tables the synthetic library leaves out, from the corpus library's database.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(made).constData(), &db);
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
    std::printf("corpus: %lld containers, %lld faces cloned into the synthetic library\n",
                static_cast<long long>(SyntheticLibrary::realContainers.size()),
                static_cast<long long>(SyntheticLibrary::realFonts.size()));
    QFile::remove(target);
    return QFile::rename(made, target) ? 0 : 1;
}

} // namespace

BENCHMARK(BM_UserSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserSortByColumnTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserGroupFamilies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserSelectAllAndGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserTypeSelect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserCheckBoxActivation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-library") == 0) {
        int one = 1;
        return makeLibraryFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), one, argv);
    }
    benchmark::Initialize(&argc, argv);
    QTemporaryDir home;
    usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateBus bus;

    // The library database where the program keeps it, before its start.
    const QString database = Paths::libraryDatabasePath();
    QDir().mkpath(QFileInfo(database).path());
    {
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedChannels);
        maker.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--make-library"), database, home.path()});
        if (!maker.waitForFinished(-1) || maker.exitCode() != 0 || !QFileInfo::exists(database)) {
            std::fprintf(stderr, "the synthetic library could not be made\n");
            return 1;
        }
    }

    TPXApplication app(argc, argv);
    ApplicationDelegate delegate(app);
    g_delegate = &delegate;
    int status = 1;
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&status] {
        QTimer::singleShot(0, [&status] {
            const double start = wallNow();
            while (FontController::sharedController().isWorking() && wallNow() - start < 120)
                QTest::qWait(20);
            status = SyntheticLibrary::runBenchmarksFailingOnErrors();
            QCoreApplication::exit(status);
        });
    });
    ApplicationDelegate::Options options;
    options.automation = true; // questions answered headless
    const int exitStatus = delegate.run(options);
    benchmark::Shutdown();
    return status != 0 ? status : exitStatus;
}
