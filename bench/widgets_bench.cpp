// Painting the library list: one viewport of 40 rows with the names drawn in their own
// faces, over the 150,000-face synthetic library (3 faces per container, every container
// expanded so that the rows are faces), scrolled to 20 random positions.
//
// Warm: the row states and faces are in the caches, as after the first look at a place;
// the median frame must stay under 16 ms. Cold: every cache emptied, one frame (painting
// only queues the faces, so the names show in the system font) and the wall time until the
// names are drawn in their faces. The peer, measured in the same run on the same rows, draws
// the 40 names with QPainter::drawText in the system font: the least a frame cannot avoid.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/outlineviews.h"
#include "print/textengine.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "syntheticlibrary.h"
#include "widgetbench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using namespace SyntheticLibrary;
using WidgetBench::cpuNow;
using WidgetBench::median;

constexpr int kRows = 40;
constexpr int kPositions = 20;


struct Scene {
    std::unique_ptr<FontController> engine;
    FontContainerList containers;
    std::unique_ptr<LibraryController> controller;
    std::unique_ptr<LibraryOutlineView> view;
    QList<int> positions;
    qsizetype faces = 0;
};

Scene &scene()
{
    static Scene *made = nullptr;
    if (made)
        return *made;
    made = new Scene;
    made->engine = std::make_unique<FontController>();
    const QString file = SyntheticLibrary::library(150000 / 3);
    // The clones' paths carry a suffix (".<id>") that makes them unique: each gets a link of
    // its own to the real file, so that every face can be read and drawn.
    QDir links(workDir->filePath(QStringLiteral("links")));
    links.mkpath(QStringLiteral("."));
    sqlite3 *raw = nullptr;
    sqlite3_open(file.toUtf8().constData(), &raw);
    SqlRows rows;
    Sql::query(raw, QStringLiteral("SELECT containerID, path FROM containers;"), {}, &rows);
    Sql::execute(raw, QStringLiteral("BEGIN;"));
    {
        SqlStatement update(raw, QStringLiteral("UPDATE containers SET path = ? WHERE containerID = ?;"));
        for (const QStringList &row : std::as_const(rows)) {
            const QString id = row.value(0);
            QString real = row.value(1);
            if (real.endsWith(QLatin1Char('.') + id))
                real.chop(id.size() + 1);
            const QString link = links.filePath(id + QLatin1Char('-') + QFileInfo(real).fileName());
            QFile::link(real, link);
            update.reset();
            update.bind(1, link);
            update.bind(2, id.toLongLong());
            update.step();
        }
    }
    Sql::execute(raw, QStringLiteral("COMMIT;"));
    sqlite3_close(raw);
    DBController db(file);
    db._loadAllFontsFromDB(made->engine.get());
    made->containers = made->engine->allContainers();
    for (const FontContainerPtr &container : std::as_const(made->containers))
        made->faces += container->fonts().size();
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("WYSIWYGfontList"));
    made->controller = std::make_unique<LibraryController>();
    made->controller->setRootItem(made->containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    made->view = std::make_unique<LibraryOutlineView>();
    made->view->setModel(made->controller.get());
    made->view->setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    made->view->expandAll();
    made->view->resize(900, 200);
    const int rowHeight = made->view->sizeHintForRow(0);
    made->view->resize(900, made->view->height() - made->view->viewport()->height() + kRows * rowHeight);
    made->view->show();
    QRandomGenerator random(20261217);
    QScrollBar *bar = made->view->verticalScrollBar();
    for (int i = 0; i < kPositions; ++i)
        made->positions.append(int(random.bounded(bar->maximum() + 1)));
    return *made;
}


QImage frameImage(const Scene &s)
{
    return QImage(s.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
}

// One frame of the viewport at the scroll position; its CPU seconds.
double paintFrame(Scene &s, QImage &image, int position)
{
    s.view->verticalScrollBar()->setValue(position);
    image.fill(Qt::white);
    const double start = cpuNow();
    s.view->viewport()->render(&image);
    return cpuNow() - start;
}

// The rows shown at the position, top to bottom.
QModelIndexList shownRows(Scene &s, int position)
{
    s.view->verticalScrollBar()->setValue(position);
    QModelIndexList rows;
    QModelIndex index = s.view->indexAt(QPoint(1, 1));
    for (int i = 0; i < kRows + 1 && index.isValid(); ++i, index = s.view->indexBelow(index))
        rows.append(index);
    return rows;
}

// Fills the caches for the position the way the list does after its first frame there.
void warm(Scene &s, QImage &image, int position)
{
    paintFrame(s, image, position);
    s.view->mainCell()->prepareQueuedRows();
    FontList faces;
    for (const QModelIndex &index : shownRows(s, position))
        if (const FontPtr face = s.controller->faceAt(index))
            faces.append(face);
    FaceNameCache::sharedCache().loadNow(faces);
    QCoreApplication::processEvents();
    paintFrame(s, image, position);
}

// The peer: the same names with drawText in the system font.
double peerFrame(Scene &s, QImage &image, int position)
{
    const QModelIndexList rows = shownRows(s, position);
    QStringList names;
    for (const QModelIndex &index : rows)
        names.append(s.controller->valueForColumn(index, QStringLiteral("main")).toString());
    const int rowHeight = s.view->sizeHintForRow(0);
    image.fill(Qt::white);
    const double start = cpuNow();
    QPainter painter(&image);
    for (int i = 0; i < names.size(); ++i)
        painter.drawText(QRect(40, i * rowHeight, 400, rowHeight), Qt::AlignVCenter, names.at(i));
    painter.end();
    return cpuNow() - start;
}

void BM_FontListFrame(benchmark::State &state)
{
    Scene &s = scene();
    QImage image = frameImage(s);
    for (const int position : std::as_const(s.positions))
        warm(s, image, position);
    QList<double> frames, peers;
    for (auto _ : state) {
        QList<double> round;
        for (const int position : std::as_const(s.positions)) {
            round.append(paintFrame(s, image, position));
            peers.append(peerFrame(s, image, position));
        }
        frames += round;
        state.SetIterationTime(median(round));
    }
    // A look at a warm frame, when asked for.
    if (const QByteArray folder = qgetenv("TYPARIUM_SCREENSHOTS"); !folder.isEmpty()) {
        paintFrame(s, image, s.positions.first());
        image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/bench-font-list.png"));
    }
    const double warmMedian = median(frames);
    const double peerMedian = median(peers);

    // Cold: every cache emptied, one frame at a new place.
    TextEngine::FaceCache::shared().clear();
    FaceNameCache::sharedCache().clearRuns();
    s.view->mainCell()->invalidateRows();
    const int coldPosition = s.positions.first() / 2;
    const double cold = paintFrame(s, image, coldPosition);
    QElapsedTimer wall;
    wall.start();
    // Until the row states are made and the faces read by the workers, then drawn.
    s.view->mainCell()->prepareQueuedRows();
    paintFrame(s, image, coldPosition);
    while (FaceNameCache::sharedCache().pendingCount() > 0 && wall.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    paintFrame(s, image, coldPosition);
    const double settled = double(wall.nsecsElapsed()) * 1e-9;

    state.counters["faces"] = double(s.faces);
    state.counters["warm_median_ms"] = warmMedian * 1000;
    state.counters["peer_median_ms"] = peerMedian * 1000;
    state.counters["ratio"] = peerMedian > 0 ? warmMedian / peerMedian : 0;
    state.counters["cold_frame_ms"] = cold * 1000;
    state.counters["cold_until_faces_ms"] = settled * 1000;
    if (warmMedian > 0.016)
        state.SkipWithError("the warm frame's median exceeds 16 ms");
}

} // namespace

BENCHMARK(BM_FontListFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return WidgetBench::run(argc, argv);
}
