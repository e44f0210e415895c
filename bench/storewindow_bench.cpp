// The store window's result list with 50,000 families (two weights each), beside a plain
// QListView over the same family names in the same run:
// - first paint, in wall time: the result root built and sorted with the rows it shows (the
//   worker's step of a reply, which the user waits for too) and set through the controller,
//   families open, until the list has painted, against the peer's model filled and painted
//   (target: at most 2x); the worker's part is shown apart;
// - a family at the top closed and opened again by a click on its triangle, each until
//   repainted, with all 150,000 rows below it (target: under 50 ms);
// - one keystroke: a letter typed into the search field, and a letter typed into the list to
//   select by name, each until repainted, against the peer's type-select (target: each under
//   50 ms on the main thread).
// The rest in CPU time of the main thread, median of several runs. A failed check ends in
// status 1, missed goals in 3.
#include "benchclock.h"
#include "privatehome.h"

#include "additions/deferredrelease.h"
#include "additions/userdefaults.h"
#include "store/storecontroller.h"
#include "store/widgets/storewindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFamilies = 50000;
constexpr int kRuns = 5;

using Bench::cpuMilliseconds;
using Bench::median;

QVariantList families(QStringList &names)
{
    QVariantList out;
    out.reserve(kFamilies);
    for (int f = 0; f < kFamilies; ++f) {
        const QString id = QString::number(f);
        const QString name = QStringLiteral("Bench Family %1").arg(f, 5, 10, QLatin1Char('0'));
        names.append(name + QStringLiteral(" (Bench Type)"));
        QVariantList weights;
        for (int w = 0; w < 2; ++w)
            weights.append(QVariantMap{
                {"name", name + (w ? " Bold" : " Regular")}, {"designer", "Ann Lee"}, {"sortkey", QString::number(w)},
                {"materials", QVariantList{QVariantMap{{"id", id + QString::number(w)}, {"materialnr", id + QString::number(w)},
                                                       {"format", "OT"}, {"price", "39.00"}, {"image", id},
                                                       {"cf", "liga,kern"}}}}});
        out.append(QVariantMap{{"id", id}, {"name", name}, {"library", "Bench Type"}, {"designer", "Ann Lee"},
                               {"weights", weights}});
    }
    return out;
}

double wallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Until everything queued has run and the view has painted.
void settleAndPaint(QAbstractItemView *view)
{
    QApplication::processEvents();
    view->viewport()->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerApplicationDefaults();

    QStringList names;
    const QVariantList reply = families(names);

    StoreController &controller = StoreController::sharedController();
    StoreWindow window(controller);
    window.resize(1000, 800);
    controller.switchToViews(StoreController::SearchForm, StoreController::ResultList, StoreController::Preview);
    window.show();
    QApplication::processEvents();

    QListView peer;
    QStringListModel peerModel;
    peer.setModel(&peerModel);
    peer.setUniformItemSizes(true);
    peer.resize(1000, 400);
    peer.show();
    QApplication::processEvents();

    QList<double> ours, theirs, fieldKey, listKey, peerKey, worker, toggle, replace, freeingTurn;
    bool failed = false;
    for (int run = 0; run < kRuns; ++run) {
        controller.setRootItem(nullptr, false);
        QApplication::processEvents();
        // The first paint as the user waits for it: what the worker does with a reply's
        // families (building and sorting the rows), then the main thread's part until the
        // list has painted, in wall time (the worker's part alone shown apart).
        const double wallStart = wallMilliseconds();
        std::shared_ptr<StoreItem> root = StoreItem::storeItemWithArray(reply);
        root->sortFamilyWeightsWithParameters(controller.sortSettings().parameters());
        StoreResultModel::Outline outline = StoreResultModel::outlineFor(root);
        worker.append(wallMilliseconds() - wallStart);
        controller.setRootItem(std::move(root), false, true, std::move(outline));
        settleAndPaint(window.resultList());
        ours.append(wallMilliseconds() - wallStart);
        double start = 0;

        peerModel.setStringList({});
        QApplication::processEvents();
        start = wallMilliseconds();
        peerModel.setStringList(names);
        settleAndPaint(&peer);
        theirs.append(wallMilliseconds() - start);

        // The first family closed and opened by clicks on its triangle.
        auto *list = static_cast<StoreOutlineView *>(window.resultList());
        const QModelIndex first = list->model()->index(0, 0);
        list->scrollToTop();
        QApplication::processEvents();
        for (int click = 0; click < 2; ++click) {
            start = cpuMilliseconds();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->disclosureRect(first).center());
            settleAndPaint(list);
            toggle.append(cpuMilliseconds() - start);
        }
        if (list->model()->rowCount() != kFamilies * 3) {
            std::fprintf(stderr, "error: the family did not open again (%d rows)\n", list->model()->rowCount());
            failed = true;
        }

        // A letter in the search field with the whole list shown.
        window.searchField()->setFocus();
        window.searchField()->clear();
        start = cpuMilliseconds();
        QTest::keyClick(window.searchField(), Qt::Key_B);
        settleAndPaint(window.resultList());
        fieldKey.append(cpuMilliseconds() - start);

        // A letter typed into the list selects by name, far down the list.
        window.resultList()->setCurrentIndex(window.resultList()->model()->index(0, 0));
        start = cpuMilliseconds();
        window.resultList()->keyboardSearch(QStringLiteral("Bench Family 4"));
        settleAndPaint(window.resultList());
        listKey.append(cpuMilliseconds() - start);

        peer.setCurrentIndex(peerModel.index(0, 0));
        start = cpuMilliseconds();
        peer.keyboardSearch(QStringLiteral("Bench Family 4"));
        settleAndPaint(&peer);
        peerKey.append(cpuMilliseconds() - start);
        QTest::qWait(1100); // the type-select's text starts afresh

        // A new result replacing the shown one while the window's event loop runs, and the
        // longest turn of that loop until the old result is freed.
        std::shared_ptr<StoreItem> next = StoreItem::storeItemWithArray(reply);
        next->sortFamilyWeightsWithParameters(controller.sortSettings().parameters());
        StoreResultModel::Outline nextOutline = StoreResultModel::outlineFor(next);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            double begin = cpuMilliseconds();
            controller.setRootItem(std::move(next), false, true, std::move(nextOutline));
            settleAndPaint(window.resultList());
            replace.append(cpuMilliseconds() - begin);
            double longest = 0;
            while (DeferredRelease::waiting() > 0) {

                begin = cpuMilliseconds();
                QApplication::processEvents();
                longest = std::max(longest, cpuMilliseconds() - begin);

            }
            freeingTurn.append(longest);
            loop.quit();
        });
        loop.exec();
    }

    const double firstPaint = median(ours), peerPaint = median(theirs);
    std::printf("store result list, %d families (%d rows), median of %d runs; the first paint in wall time, the "
                "rest in CPU ms of the main thread\n",
                kFamilies, kFamilies * 3, kRuns);
    std::printf("first paint:           ours %8.1f   QListView %8.1f   ratio %.2f (goal <= 2)\n", firstPaint, peerPaint,
                firstPaint / std::max(peerPaint, 0.001));
    std::printf("  of which the worker (build and sort): %6.1f\n", median(worker));
    std::printf("close/open a family:   ours %8.2f   (goal < 50)\n", median(toggle));
    std::printf("search field keystroke: ours %7.2f   (goal < 50)\n", median(fieldKey));
    std::printf("list type-select key:  ours %8.2f   QListView %8.2f   ratio %.2f (goal < 50)\n", median(listKey),
                median(peerKey), median(listKey) / std::max(median(peerKey), 0.001));
    std::printf("result replaced:       ours %8.1f   then the longest turn while the old one is freed %.1f (goal < 16 each)\n",
                median(replace), median(freeingTurn));
    const bool met = firstPaint <= 2 * peerPaint && median(toggle) < 50 && median(fieldKey) < 50 && median(listKey) < 50
                     && median(replace) < 16 && median(freeingTurn) < 16;
    std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
    if (failed)
        return 1;
    return met ? 0 : 3;
}
