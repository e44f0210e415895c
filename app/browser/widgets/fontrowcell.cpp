/*
 * Draws the rows of a font list, with titles in their own faces, without checking files or loading
 * faces while painting. paint() uses a cached RowState or draws a provisional name and queues the
 * row; requestQueuedRows() then hands unknown paths to m_checker, and takeAnswers() turns the
 * answers into states and emits cellsPrepared for cells that now look different. m_files holds
 * answers by path, m_states finished rows, m_pending rows still waiting. FaceNameCache does the
 * same for faces: it loads them on a worker and signals faceLoaded. invalidateRows() must follow
 * any change that makes cached states stale.
 */
#include "browser/widgets/fontrowcell.h"

#include "browser/browsertypes.h"
#include "browser/librarycontroller.h"
#include "additions/widgets/cellsupport.h"
#include "additions/localization.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <cstring>
#include <vector>

using CellSupport::logicalSize;

namespace {

// Shared by all cells. Until setStoreAvailability() gives a function, store links count as
// unavailable.
std::function<bool()> g_storeAvailable;

// Asked for every row drawn or checked: the answers are kept until the preferences change.
bool preference(const char *key)
{
    struct Answer {
        // The pointer is kept, not a copy of the text, so a key must live as long as the thread;
        // string literals do.
        const char *key;
        bool value;
    };
    // One set of answers a thread, so no lock is needed around them.
    thread_local quint64 answered = 0;
    thread_local std::vector<Answer> answers;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (const quint64 now = defaults.changeCount(); now != answered) {
        answers.clear();
        answered = now;
    }
    for (const Answer &answer : answers)
        if (std::strcmp(answer.key, key) == 0)
            return answer.value;
    const bool value = defaults.boolForKey(QString::fromLatin1(key));
    answers.push_back({key, value});
    return value;
}

} // namespace

// --- FaceNameCache ---

namespace {

QString keyText(const TextEngine::FaceKey &key)
{
    // Container 12, face 0 and file 3 give "12:0:3". The colons keep 1 and 23 apart from 12 and 3.
    return QString::number(key.containerID) + QLatin1Char(':') + QString::number(key.faceIndex) + QLatin1Char(':')
           + QString::number(key.file);
}

} // namespace

// One name shaped in one face, with the glyph runs made for it so far (by pixel size and
// the number of glyphs that fit).
struct FaceNameCache::Shaped {
    TextEngine::ShapedText text;
    QHash<qint64, QGlyphRun> runs;
};

FaceNameCache &FaceNameCache::sharedCache()
{
    // Not deleted, so its destructor does not run among the other static objects at exit.
    static FaceNameCache *cache = new FaceNameCache();
    return *cache;
}

FaceNameCache::FaceNameCache(int runCapacity, QObject *parent)
    : QObject(parent), m_runs(runCapacity), m_alive(std::make_shared<bool>(true))
{
}

FaceNameCache::~FaceNameCache()
{
    *m_alive = false;
}

// Returns a face only if it is already loaded. Otherwise it starts at most one load for the face
// and returns null, and faceLoaded tells when to ask again. A face that has failed is not tried
// again.
TextEngine::FacePtr FaceNameCache::faceForFont(const FontPtr &face)
{
    if (!face)
        return {};
    TextEngine::FaceCache &engine = TextEngine::FaceCache::shared();
    const TextEngine::FaceKey key = TextEngine::keyForFont(*face);
    if (TextEngine::FacePtr loaded = engine.cachedFace(key))
        return loaded;
    const QString text = keyText(key);
    if (engine.hasFailed(key) || m_pending.contains(text))
        return {};
    // Noted before the worker starts, so that repeated paints during the load do not start it
    // again.
    m_pending.insert(text);
    const bool started = Threads::WorkerPool::shared().start([this, alive = m_alive, face, text] {
        // The worker touches only the shared engine and its own copy of `face`; m_pending is left
        // to the application's thread.
        TextEngine::FaceCache::shared().faceForFont(face);
        // Posted to the application object rather than to this cache, which may be gone by then;
        // `alive` is a shared flag that outlives it and is looked at before any member is used.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive, text] {
            if (!*alive)
                return;
            m_pending.remove(text);
            emit faceLoaded();
        }, Qt::QueuedConnection);
    });
    // Without a thread the name keeps the system font; the next paint asks again.
    if (!started)
        m_pending.remove(text);
    return {};
}

// Loads in the calling thread and returns when all faces have been tried; faceLoaded is not
// emitted for them.
void FaceNameCache::loadNow(const FontList &faces)
{
    for (const FontPtr &face : faces)
        TextEngine::FaceCache::shared().faceForFont(face);
}

void FaceNameCache::clearRuns()
{
    m_runs.clear();
}

// Returns false with nothing drawn when the face is not loaded yet or lacks glyphs for the text,
// and the caller then draws the name in the system font.
bool FaceNameCache::drawName(QPainter &painter, const FontPtr &face, const QRectF &rect, const QString &text,
                             const QColor &color, int pixelSize)
{
    const TextEngine::FacePtr loaded = faceForFont(face);
    if (!loaded)
        return false;
    const QString key = keyText(TextEngine::keyForFont(*face)) + QLatin1Char('|') + text;
    Shaped *shaped = m_runs.object(key);
    // A face loaded anew is another object, so text shaped with the earlier one is shaped again.
    if (!shaped || shaped->text.face() != loaded) {
        shaped = new Shaped{TextEngine::shape(loaded, text), {}};
        // The cache owns the entry from here on, and an older one under the same key is deleted.
        m_runs.insert(key, shaped);
    }
    // A face that cannot show its own name (a script face without Latin letters) leaves the
    // name to the system font rather than draw gaps.
    if (shaped->text.missingCount() > 0)
        return false;
    // Tail truncation: the glyphs that fit the width.
    const QList<TextEngine::ShapedGlyph> &glyphs = shaped->text.glyphs();
    int count = int(glyphs.size());
    // Glyphs are dropped from the end until the rest fits, with no ellipsis. The last one stays
    // even if it is too wide, and the clip below cuts it.
    while (count > 1 && shaped->text.width(0, count, pixelSize) > rect.width())
        --count;
    // The size fills the upper 32 bits and the count the lower ones, so 14 pixels with 9 glyphs
    // and 9 pixels with 14 glyphs have different keys.
    const qint64 runKey = (qint64(pixelSize) << 32) | count;
    auto run = shaped->runs.find(runKey);
    if (run == shaped->runs.end())
        run = shaped->runs.insert(runKey, TextEngine::glyphRun(shaped->text, pixelSize, QPointF(0, 0), 0, count));
    const TextEngine::FaceMetrics metrics = loaded->metrics(pixelSize);
    // Centres the line and rounds to a whole pixel: in a row from 0 to 20, a line height of 16 and
    // an ascent of 12 give 0 + 2 + 12 = 14.
    const qreal baseline = std::round(rect.top() + (rect.height() - metrics.lineHeight()) / 2 + metrics.ascent);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(color);
    // Runs are built at the origin, so one run serves every position the name is drawn at.
    painter.drawGlyphRun(QPointF(rect.left(), baseline), *run);
    painter.restore();
    return true;
}

// --- ExtendedCell ---

ExtendedCell::ExtendedCell(bool limitations, QObject *parent) : QStyledItemDelegate(parent), m_limitations(limitations)
{
    // A loaded face may belong to any visible row, so the signal is passed on without naming
    // cells.
    connect(&FaceNameCache::sharedCache(), &FaceNameCache::faceLoaded, this, &ExtendedCell::rowsPrepared);
    startChecker({});
}

ExtendedCell::~ExtendedCell()
{
    // First, so that no answer is posted to a cell half gone.
    m_checker.reset();
}

void ExtendedCell::startChecker(FileStateChecker::Exists exists)
{
    m_checker.reset();
    m_checker = std::make_unique<FileStateChecker>(std::move(exists));
    // The callback only posts to the cell's own thread, where the maps are used. With the cell as
    // context, a call still waiting is dropped when the cell is deleted.
    m_checker->setAnswered([this] { QMetaObject::invokeMethod(this, [this] { takeAnswers(); }, Qt::QueuedConnection); });
}

void ExtendedCell::setFileCheck(FileStateChecker::Exists exists)
{
    // Answers given by the earlier check say nothing about the new one, so they are dropped before
    // it is replaced.
    invalidateRows();
    startChecker(std::move(exists));
}

void ExtendedCell::setStoreAvailability(std::function<bool()> available)
{
    g_storeAvailable = std::move(available);
}

bool ExtendedCell::storeLinksAvailable()
{
    return preference("showFontStoreLinks") && g_storeAvailable && g_storeAvailable();
}

namespace {

// The files' answers kept for rows not shown yet (a few pages' worth).
constexpr qsizetype kKeptAnswers = 4096;

// Whether files are there, by the answers so far; a path not answered yet is noted and read as
// there, so that one look gathers every path a row needs.
struct Files {
    // A reference: the answers must outlive this object, and they must not change during one look.
    const QHash<QString, bool> &known;
    // May be null; an unknown path then still clears `complete` but is not noted.
    QStringList *unknown;
    // Once false, the result rests on a guess that a file is there, and must not be kept as a
    // state.
    bool complete = true;

    bool exists(const QString &path)
    {
        const auto it = known.constFind(path);
        if (it != known.constEnd())
            return *it;
        complete = false;
        if (unknown && !unknown->contains(path))
            unknown->append(path);
        return true;
    }
};

bool notDownloaded(const FontContainer &container, Files &files)
{
    // The path is looked up only for a server container whose information came from an import;
    // otherwise no file answer is needed.
    return container.isOnServer() && (container.infoIsFromServerAndNotFromImport() || !files.exists(container.path()));
}

// The container's file is gone for good. Only once it is known to be missing does the library
// look where the file's bookmark points (and take the path it finds).
bool containerFileMissing(FontContainer &container, Files &files)
{
    // A path without an answer reads as there, so the bookmark below is not followed on a guess.
    // System folder containers stop here too; stateFromFiles() checks their file itself.
    if (container.isNimbrel() || container.isOnServer() || container.isInSystemFolder()
        || files.exists(container.path()))
        return false;
    // This can change the container's path, so the next look may ask for a path that was not among
    // the first ones.
    return container.fixPathUsingAliasIfNeeded();
}

bool faceNotDownloaded(const Font &face, Files &files)
{
    const FontContainerPtr owner = face.container();
    return owner && notDownloaded(*owner, files);
}

// Runs from what is already known to what needs a file: the stored flag, the server state, the
// metrics, and last the face's own file.
bool faceBroken(Font &face, Files &files)
{
    if (face._isBroken())
        return true;
    const FontContainerPtr owner = face.container();
    if (owner && owner->isOnServer() && notDownloaded(*owner, files))
        return true;
    // Both values at 0 stand for metrics not stored.
    if (face._ascender() == 0 && face._descender() == 0) {
        // Without stored metrics the face is read for them, once its file is known to be there.
        if (!files.exists(face.path()))
            return true;
        // The false is only provisional: with `complete` cleared the caller discards the whole
        // state and looks again once the answers are in.
        if (!files.complete)
            return false;
        face.updateAscenderAndDescender();
        // Still 0 after reading the file means that the face gave no metrics, which counts as
        // broken.
        if (face._ascender() == 0 && face._descender() == 0)
            return true;
    }
    return !files.exists(face.path());
}

} // namespace

// Works the state out at once, checking files in the calling thread and keeping nothing in the
// cell's caches.
ExtendedCell::RowState ExtendedCell::setObjectValue(const std::shared_ptr<LibraryObject> &object)
{
    QHash<QString, bool> files;
    // One look may not be enough: a container found missing can take a new path, which the next
    // round has to check. After the fourth look without a full answer an empty state is returned.
    for (int round = 0;; ++round) {
        QStringList unknown;
        if (std::optional<RowState> state = stateFromFiles(object, files, &unknown); state || round == 3)
            return state ? *state : RowState();
        for (const QString &path : std::as_const(unknown))
            files.insert(path, QFileInfo::exists(path));
    }
}

// Gives the state if `known` answers every file question the row raises, otherwise nullopt with
// the open paths in `unknown`. A null object gives an empty state, which counts as known.
std::optional<ExtendedCell::RowState> ExtendedCell::stateFromFiles(const std::shared_ptr<LibraryObject> &object,
                                                                   const QHash<QString, bool> &known,
                                                                   QStringList *unknown, Look look)
{
    RowState state;
    if (!object)
        return state;
    Files files{known, unknown};
    const bool hideBroken = preference("hideBrokenFontsInLibraryOutlineView");
    // Must be the last step of each branch, as it reads files.complete. Title and image are made
    // only for a complete look, so that repeated looks do not pay for them.
    const auto done = [&]() -> std::optional<RowState> {
        if (!files.complete)
            return std::nullopt;
        if (look == Look::Whole)
            addPresentation(*object, state);
        return state;
    };
    if (object->type() == FontObjectTypeFace) {
        const FontPtr face = std::static_pointer_cast<Font>(object);
        state.notDownloadedServerFont = faceNotDownloaded(*face, files);
        // A face that is not downloaded is not reported as broken as well, though its file is
        // missing.
        state.isBroken = !state.notDownloadedServerFont && faceBroken(*face, files);
        state.isNimbrel = face->isNimbrel();
        if (!(face->isOnServer() && state.notDownloadedServerFont))
            state.wysiwygFont = face;
        return done();
    }
    const auto row = std::static_pointer_cast<FontBaseContainer>(object);
    state.isNimbrel = row->isNimbrel();
    if (object->type() == FontObjectTypeContainer) {
        const auto container = std::static_pointer_cast<FontContainer>(object);
        state.notDownloadedServerFont = notDownloaded(*container, files);
        // Nothing more is asked about a container still on the server, so its faces' files are not
        // looked for.
        if (state.notDownloadedServerFont)
            return done();
        // With broken faces hidden only the remaining ones count: a container with one broken face
        // of three can still be whole, and one with no face left is broken.
        if (hideBroken) {
            FontList remaining;
            for (const FontPtr &face : container->fonts())
                if (!face->_isBroken())
                    remaining.append(face);
            // A missing file in the system folder is final, while elsewhere containerFileMissing()
            // first gives the bookmark a chance.
            state.isBroken = remaining.isEmpty()
                             || (!files.exists(container->path())
                                 && (container->isInSystemFolder() || containerFileMissing(*container, files)));
            for (const FontPtr &face : std::as_const(remaining)) {
                if (state.isBroken)
                    break;
                state.isBroken = !files.exists(face->path());
            }
        } else {
            // With broken faces shown, the container's own flag decides first, and then the same
            // file checks follow.
            state.isBroken = container->_isBrokenValue()
                             || (container->isInSystemFolder() ? !files.exists(container->path())
                                                               : containerFileMissing(*container, files));
            // Paths without an answer read as there, so the first look passes over all the faces
            // and gathers their paths together; a later look stops at the first file known to be
            // missing.
            for (const FontPtr &face : container->fonts()) {
                if (state.isBroken)
                    break;
                state.isBroken = !files.exists(face->path());
            }
        }
        return done();
    }
    // A grouping row (family or OpenType group).
    for (const FontPtr &face : row->fonts()) {
        const bool faceAbsent = faceNotDownloaded(*face, files);
        // One absent face is enough to mark the group, and the loop goes on, since another face
        // may still be broken.
        state.notDownloadedServerFont = state.notDownloadedServerFont || faceAbsent;
        if (!faceAbsent && faceBroken(*face, files)) {
            state.isBroken = true;
            break;
        }
    }
    return done();
}

// Needs notDownloadedServerFont already settled in `state`, because that decides whether a
// container may be drawn in its own face.
void ExtendedCell::addPresentation(const LibraryObject &object, RowState &state)
{
    const bool hideBroken = preference("hideBrokenFontsInLibraryOutlineView");
    if (object.type() == FontObjectTypeFace) {
        const auto &face = static_cast<const Font &>(object);
        state.title = face.fullName();
        state.image = CellSupport::rowIcon(face.image());
        return;
    }
    const auto &row = static_cast<const FontBaseContainer &>(object);
    state.title = row.title();
    if (object.type() != FontObjectTypeContainer) {
        state.image = CellSupport::rowIcon(row.image());
        return;
    }
    const auto &container = static_cast<const FontContainer &>(object);
    state.image = CellSupport::rowIcon(hideBroken ? container.imageWithoutBrokenFonts(true) : container.image());
    // A server's font not downloaded is drawn in the system font.
    if (state.notDownloadedServerFont)
        return;
    // A container showing a single face is drawn in it. With broken faces hidden, three faces of
    // which one is whole count as one, and the whole one is taken rather than the first.
    if (container.count() == 1 || (container.nonBrokenCount() == 1 && hideBroken))
        state.wysiwygFont = hideBroken && container.nonBrokenCount() == 1 && !container.nonBrokenFonts().isEmpty()
                                ? container.nonBrokenFonts().constFirst()
                                : container.firstFont();
    else if (preference("WYSIWYGfontList"))
        state.containerIsSelectedForWYSIWYG = true;
}

namespace {

// Rows hold either a container or a face under the same role. The container is tried first, and
// the result is null when the index holds neither.
std::shared_ptr<LibraryObject> objectAt(const QModelIndex &index)
{
    const QVariant value = index.data(LibraryController::ObjectRole);
    if (const FontBaseContainerPtr row = Browser::rowFromVariant(value))
        return row;
    return Browser::faceFromVariant(value);
}

} // namespace

FileExists ExtendedCell::knownFiles() const
{
    // A path without an answer reads as there, so a problem is not reported on a guess. The
    // function keeps a pointer to this cell and must not outlive it.
    return [this](const QString &path) { return m_files.value(path, true); };
}

// Empty unless the row's state is cached and broken, so hovering over a row does not start a file
// check.
FontProblem ExtendedCell::problemForIndex(const QModelIndex &index) const
{
    const RowState *state = cachedState(index);
    const std::shared_ptr<LibraryObject> object = objectAt(index);
    if (!state || !state->isBroken || !object)
        return {};
    return problemOfObject(*object, knownFiles());
}

bool ExtendedCell::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const FontProblem problem = problemForIndex(index);
        if (!problem.isEmpty()) {
            QToolTip::showText(event->globalPos(), problem.lines.join(QLatin1Char('\n')), view->viewport(),
                               view->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// The pointer leads into m_states, so it must not be used after anything is inserted there or
// cleared.
const ExtendedCell::RowState *ExtendedCell::cachedState(const QModelIndex &index) const
{
    const std::shared_ptr<LibraryObject> object = objectAt(index);
    if (!object)
        return nullptr;
    auto it = m_states.constFind(object.get());
    return it == m_states.constEnd() ? nullptr : &it->second;
}

// Checks files at once on a miss, where paint() would queue the row. The answers go into m_files,
// so other rows with the same paths profit from them.
ExtendedCell::RowState ExtendedCell::stateForIndex(const QModelIndex &index)
{
    if (const RowState *state = cachedState(index))
        return *state;
    const std::shared_ptr<LibraryObject> object = objectAt(index);
    RowState state;
    for (int round = 0;; ++round) {
        QStringList unknown;
        if (std::optional<RowState> known = stateFromFiles(object, m_files, &unknown); known || round == 3) {
            state = known ? *known : RowState();
            break;
        }
        for (const QString &path : std::as_const(unknown))
            m_files.insert(path, m_checker->existsNow(path));
    }
    if (object) {
        // The entry holds the object itself beside its state. While it is there, the address used
        // as key cannot pass to another object.
        m_states.insert(object.get(), {object, state});
        // The row needs no more waiting; a later answer would otherwise work out its state a
        // second time.
        m_pending.remove(object.get());
    }
    // Dropped only while no row is waiting, as a waiting row may have some of its answers in here
    // already.
    if (m_pending.isEmpty() && m_files.size() > kKeptAnswers)
        m_files.clear();
    return state;
}

// Makes the states that the known answers allow and asks for the rest. `drawn` says that the rows
// were already painted provisionally and need a repaint if their state looks different. Returns
// the batch to wait for, or 0 when there is none.
quint64 ExtendedCell::requestRows(const QList<QModelIndex> &rows, bool drawn)
{
    QList<QModelIndex> changed;
    QStringList ask;
    QList<const LibraryObject *> asking;
    quint64 last = 0;
    for (const QModelIndex &index : rows) {
        if (!index.isValid())
            continue;
        std::shared_ptr<LibraryObject> object = objectAt(index);
        if (!object)
            continue;
        // Drawn without its state, which came in since: the cell is drawn again.
        if (const auto known = m_states.constFind(object.get()); known != m_states.constEnd()) {
            if (drawn && drawsOtherThanProvisional(known->second, index))
                changed.append(index);
            continue;
        }
        const auto pending = m_pending.find(object.get());
        if (pending != m_pending.end()) {
            // About to be drawn again: only a later paint without the state needs a repaint.
            if (drawn)
                pending->drawn.append(QPersistentModelIndex(index));
            else
                pending->drawn.clear();
            // The row waits for a batch sent earlier, so the caller has to wait for that one as
            // well.
            last = std::max(last, pending->batch);
            continue;
        }
        QStringList unknown;
        if (std::optional<RowState> state = stateFromFiles(object, m_files, &unknown)) {
            if (drawn && drawsOtherThanProvisional(*state, index))
                changed.append(index);
            const LibraryObject *key = object.get(); // taken before the pointer moves
            m_states.insert(key, {std::move(object), std::move(*state)});
            continue;
        }
        for (const QString &path : std::as_const(unknown))
            if (!ask.contains(path))
                ask.append(path);
        asking.append(object.get());
        Pending &entry = m_pending[object.get()];
        entry.object = std::move(object);
        if (drawn)
            entry.drawn.append(QPersistentModelIndex(index));
    }
    // All the paths go out together, and their rows share the batch number, by which takeAnswers()
    // sees whether a row's questions have been answered. 0 means that no batch was sent.
    if (const quint64 batch = m_checker->check(ask)) {
        for (const LibraryObject *object : std::as_const(asking))
            m_pending[object].batch = batch;
        last = batch;
    }
    // Emitted after the maps are up to date, since a slot may repaint at once and come back into
    // this cell.
    if (!changed.isEmpty())
        emit cellsPrepared(changed);
    return last;
}

// Runs from the checker's posted call and also directly from prepareRows() and
// prepareQueuedRows(), so a posted call may find its answers already taken.
void ExtendedCell::takeAnswers()
{
    const QHash<QString, bool> answers = m_checker->takeAnswers();
    if (answers.isEmpty() && m_pending.isEmpty())
        return;
    m_files.insert(answers);
    // No longer under way, so prefetchRows() may ask for them again if the answers are dropped
    // later.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        m_asked.remove(it.key());
    const quint64 answered = m_checker->answered();
    QList<QModelIndex> changed;
    QStringList ask;
    QList<const LibraryObject *> asking;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        QStringList unknown;
        // Every waiting row is tried, not only those of the finished batch, because an answer may
        // serve several rows.
        std::optional<RowState> state = stateFromFiles(it->object, m_files, &unknown);
        if (!state) {
            // Answered and still not known (the file was found elsewhere, or the answers were
            // dropped): asked again.
            if (it->batch <= answered) {
                for (const QString &path : std::as_const(unknown))
                    if (!ask.contains(path))
                        ask.append(path);
                asking.append(it.key());
            }
            ++it;
            continue;
        }
        // Holds the cells painted without their state. Rows removed from the model since then have
        // invalid indexes and are passed over.
        for (const QPersistentModelIndex &index : std::as_const(it->drawn))
            if (index.isValid() && drawsOtherThanProvisional(*state, index))
                changed.append(index);
        // Object and state are moved out first; the erase then drops the emptied entry and gives
        // the next one.
        m_states.insert(it.key(), {std::move(it->object), std::move(*state)});
        it = m_pending.erase(it);
    }
    if (const quint64 batch = m_checker->check(ask))
        for (const LibraryObject *object : std::as_const(asking))
            m_pending[object].batch = batch;
    // The states keep what the answers said; kept for every row looked at, the answers would
    // grow with the library.
    if (m_pending.isEmpty() && m_files.size() > kKeptAnswers)
        m_files.clear();
    if (!changed.isEmpty())
        emit cellsPrepared(changed);
}

// For rows about to be painted. It waits for their files no longer than the given time, and not at
// all for 0; a row not answered by then is painted provisionally and repainted later.
void ExtendedCell::prepareRows(const QList<QModelIndex> &rows, qint64 waitNanoseconds)
{
    const quint64 batch = requestRows(rows, false);
    if (batch && waitNanoseconds > 0)
        m_checker->waitFor(batch, waitNanoseconds);
    // Taken here rather than left to the posted call, so that the paint that follows finds the
    // states.
    takeAnswers();
}

void ExtendedCell::prefetchRows(const QList<QModelIndex> &rows)
{
    // Only the files' answers are kept: the states are made when the rows are shown, so that
    // the answers coming in cost the window nothing.
    QStringList ask;
    for (const QModelIndex &index : rows) {
        std::shared_ptr<LibraryObject> object = index.isValid() ? objectAt(index) : nullptr;
        if (!object || m_states.contains(object.get()) || m_pending.contains(object.get()))
            continue;
        // Most rows' files are not known yet: only their paths are looked for, and the whole
        // state is made for those whose files are.
        QStringList unknown;
        if (std::optional<RowState> state = stateFromFiles(object, m_files, &unknown, Look::FilesOnly)) {
            addPresentation(*object, *state);
            const LibraryObject *key = object.get(); // taken before the pointer moves
            m_states.insert(key, {std::move(object), std::move(*state)});
            continue;
        }
        // A path from an earlier prefetch still under way is not sent twice. The rows are not put
        // into m_pending, so their answers simply rest in m_files until the rows are shown.
        for (const QString &path : std::as_const(unknown))
            if (!m_asked.contains(path) && !ask.contains(path))
                ask.append(path);
    }
    for (const QString &path : std::as_const(ask))
        m_asked.insert(path);
    m_checker->check(ask);
}

void ExtendedCell::requestQueuedRows()
{
    // Flag and list are reset before the rows are handled, so a paint caused by cellsPrepared
    // starts a new list and a new timer.
    m_prepareScheduled = false;
    const QList<QPersistentModelIndex> queued = std::exchange(m_queued, {});
    QList<QModelIndex> rows;
    rows.reserve(queued.size());
    for (const QPersistentModelIndex &index : queued)
        rows.append(index);
    requestRows(rows, true);
}

// Blocks until the queued rows have their states, but gives up after about 20 seconds with the
// rest still pending.
void ExtendedCell::prepareQueuedRows()
{
    requestQueuedRows();
    QElapsedTimer spent;
    spent.start();
    while (!m_pending.isEmpty() && spent.elapsed() < 20000) {
        // Waits at most 50 milliseconds for the next batch, so the time limit is looked at
        // regularly even if no answer comes.
        m_checker->waitFor(m_checker->answered() + 1, 50'000'000);
        takeAnswers();
    }
}

bool ExtendedCell::drawsOtherThanProvisional(const RowState &state, const QModelIndex &index)
{
    // The provisional cell is the name alone, in the list's text colour.
    return !state.image.isNull() || state.isBroken || state.notDownloadedServerFont
           || state.containerIsSelectedForWYSIWYG || state.wysiwygFont
           || state.title != index.data(Qt::DisplayRole).toString();
}

// Forgets all states and answers but emits nothing: rows are worked out again when they are next
// painted or asked for. m_queued stays, so rows already painted and queued are still requested.
void ExtendedCell::invalidateRows()
{
    ++m_generation;
    m_states.clear();
    m_files.clear();
    m_asked.clear();
    m_pending.clear();
    m_checker->forget();
}

bool ExtendedCell::showStoreLink(const QStyleOptionViewItem &option, const RowState &state) const
{
    return !state.isNimbrel && !m_limitations && CellSupport::isSelected(option) && storeLinksAvailable();
}

// The order matters: red for broken rows holds even when they are selected, and the selection's
// text colour wins over grey.
QColor ExtendedCell::textColor(const QStyleOptionViewItem &option, const RowState &state) const
{
    if (state.isBroken)
        return Qt::red;
    if (CellSupport::isFocusedSelection(option))
        return option.palette.color(QPalette::HighlightedText);
    if (state.containerIsSelectedForWYSIWYG || state.notDownloadedServerFont)
        return Qt::gray;
    return option.palette.color(QPalette::Text);
}

int ExtendedCell::wysiwygPixelSize(qreal rowHeight)
{
    // A row 20 high gives 14; one 14 high gives 9.8, rounded to 10 and raised to 11.
    return std::max(11, int(std::lround(rowHeight * 0.7)));
}

// A frame 200 by 20 at the origin gives a 12 by 12 square at 187, 4. The image's width moves only
// the left edge, so the link keeps its place whatever the icon. Painting and clicks both use this,
// which keeps them matched.
QRectF ExtendedCell::linkRectFor(const QRectF &frame, const QImage &image)
{
    const QRectF rest = frame.adjusted(logicalSize(image).width() + 4, 0, 0, 0);
    return {rest.right() + 1 - 17 + 3, rest.top() + std::ceil((rest.height() - 12) / 2), 12, 12};
}

// The style paints the background alone from an emptied option; icon, link and title are drawn on
// top of it here.
void ExtendedCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    if (const QWidget *widget = option.widget) {
        // Without text, picture, check box or focus frame the style's item is its panel alone,
        // which spares laying out the parts it would leave empty.
        if (base.features.testFlag(QStyleOptionViewItem::HasCheckIndicator) || base.state.testFlag(QStyle::State_HasFocus))
            widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        else
            widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
    }

    // Declared outside the branch because `state` may point to it until the end of the paint.
    RowState provisional;
    const RowState *state = cachedState(index);
    if (!state) {
        // Nothing stats a file here: the state is worked out after this paint.
        provisional.title = index.data(Qt::DisplayRole).toString();
        state = &provisional;
        m_queued.append(QPersistentModelIndex(index));
        // One timer serves the whole pass: 30 rows painted without a state make one request with
        // 30 rows.
        if (!m_prepareScheduled) {
            m_prepareScheduled = true;
            QTimer::singleShot(0, const_cast<ExtendedCell *>(this), &ExtendedCell::requestQueuedRows);
        }
    }

    QRectF frame = option.rect;
    const bool focused = CellSupport::isFocusedSelection(option);
    if (!state->image.isNull()) {
        const QSizeF icon = logicalSize(state->image);
        const QPointF origin(frame.left() + 3, frame.top() + std::ceil((frame.height() - icon.height()) / 2));
        frame.setLeft(frame.left() + icon.width() + 4);
        if (showStoreLink(option, *state)) {
            const QRectF link = linkRectFor(option.rect, state->image);
            // In a row 200 wide with an icon 16 wide the title's frame ends at 183, clear of the
            // link at 187.
            frame.setWidth(frame.width() - 17);
            CellSupport::drawLinkArrow(*painter, link, focused, m_link.isPressed(index));
        }
        painter->drawImage(origin, state->image);
    }
    const QColor color = textColor(option, *state);
    if (state->wysiwygFont && !state->isBroken && !m_limitations && preference("WYSIWYGfontList")) {
        // False while the face is loading or cannot show the title; the system font below then
        // takes over.
        if (FaceNameCache::sharedCache().drawName(*painter, state->wysiwygFont, frame.adjusted(2, 0, 0, 0),
                                                  state->title, color, wysiwygPixelSize(frame.height())))
            return;
    }
    painter->save();
    painter->setFont(CellSupport::smallSystemFont());
    painter->setPen(color);
    CellSupport::drawElidedLine(*painter, frame.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, state->title);
    painter->restore();
}

QSize ExtendedCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const RowState *state = cachedState(index);
    // Only a cached state is used, so a row not worked out yet is measured without its icon.
    size.rwidth() += (state && !state->image.isNull() ? int(logicalSize(state->image).width()) : 0) + 3;
    return size;
}

bool ExtendedCell::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &given,
                               const QModelIndex &index)
{
    // Views hand delegate events an option without the selection state: take it from the view.
    QStyleOptionViewItem option = given;
    if (auto *view = qobject_cast<const QAbstractItemView *>(given.widget);
        view && view->selectionModel() && view->selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const QPointF point = static_cast<QMouseEvent *>(event)->position();
    const RowState *state = cachedState(index);
    if (type == QEvent::MouseButtonPress) {
        // A press beside the link is left to the view, which can then select or drag as usual.
        if (!state || state->image.isNull() || !showStoreLink(option, *state)
            || !linkRectFor(option.rect, state->image).contains(point))
            return false;
        // Only a press on the link starts tracking; moves and the release are then judged by
        // m_link.follow().
        m_link.tracked = index;
    }
    if (!state)
        return false;
    const auto result = m_link.follow(type, index, linkRectFor(option.rect, state->image).contains(point), option);
    if (result.clicked)
        emit didClickOnLink(index);
    return result.handled;
}

// The editor begins after the icon and ends before the link, one pixel lower than the row's frame.
void ExtendedCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const RowState *state = cachedState(index);
    QRectF frame = option.rect;
    frame.setLeft(frame.left() + (state ? logicalSize(state->image).width() : 0) + 3);
    if (state && showStoreLink(option, *state))
        frame.setWidth(frame.width() - 17);
    editor->setGeometry(frame.translated(0, 1).toAlignedRect());
}
