// The selection of the library list and the selection each source remembers.
#include "browser/librarycontroller.h"
#include "browser/librarycontroller_limits.h"

#include "browser/selectionorder.h"

#include "additions/deferredrelease.h"
#include "additions/parallelparts.h"
#include "additions/userdefaults.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "store/storecontroller.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

namespace {

quint32 &selectionMark(const Font &face) { return face._selectionMark(); }
quint32 &selectionMark(const FontContainer &container) { return container._countMarks().selected; }

// Lists in row order that skip what they already hold, by the items' marks of this gathering.
template <typename Ptr>
struct UniqueList {
    QList<Ptr> items;
    quint32 generation = 0;

    template <typename Item>
    void add(Item &&item)
    {
        if (!item)
            return;
        quint32 &mark = selectionMark(*item);
        if (mark == generation)
            return;
        mark = generation;
        items.append(std::forward<Item>(item));
    }
};

// Lets go of a list (remembered objects, selected faces or files): on the thread that frees
// lists when this is its last holder, so that a whole library's of them costs the window's
// thread nothing; else only this reference goes.
template <class List>
void releaseWhenLast(List &objects)
{
    if (objects.isDetached())
        DeferredRelease::releaseBeside(objects);
    else
        objects = List();
}

// Sorts runs by their row and first row and joins those that overlap or follow each other
// (a selection model may hold a row twice).
template <typename Run>
void mergeRuns(std::vector<Run> &runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
        return a.parent != b.parent ? a.parent < b.parent : a.first < b.first;
    });
    size_t kept = 0;
    for (const Run &run : runs) {
        if (kept > 0 && runs[kept - 1].parent == run.parent && run.first <= runs[kept - 1].last + 1)
            runs[kept - 1].last = std::max(runs[kept - 1].last, run.last);
        else
            runs[kept++] = run;
    }
    runs.resize(kept);
}

// Walks merged runs in row order under the top-level rows `topBegin` to `topEnd` (excluded),
// a row before its selected faces: `onTop(row)` for each top-level row, `onFace(row, child)`
// for each face; the faces of a selected row only with `facesOfSelectedRows`. False when a
// visit answered false.
template <typename Run, typename OnTop, typename OnFace>
bool walkRunsInRowOrder(const std::vector<Run> &tops, const std::vector<Run> &faces, bool facesOfSelectedRows,
                        int topBegin, int topEnd, OnTop &&onTop, OnFace &&onFace)
{
    const auto byParent = [](const Run &run, int top) { return run.parent < top; };
    auto face = std::lower_bound(faces.cbegin(), faces.cend(), topBegin, byParent);
    const auto facesEnd = std::lower_bound(face, faces.cend(), topEnd, byParent);
    // The faces of the rows before `top`, none of which is selected.
    const auto facesBefore = [&](int top) {
        for (; face != facesEnd && face->parent < top; ++face)
            for (int child = face->first; child <= face->last; ++child)
                if (!onFace(face->parent, child))
                    return false;
        return true;
    };
    auto run = std::lower_bound(tops.cbegin(), tops.cend(), topBegin,
                                [](const Run &r, int top) { return r.last < top; });
    for (; run != tops.cend() && run->first < topEnd; ++run) {
        const int first = std::max(run->first, topBegin), last = std::min(run->last, topEnd - 1);
        if (!facesBefore(first))
            return false;
        for (int top = first; top <= last; ++top) {
            if (!onTop(top))
                return false;
            for (; face != facesEnd && face->parent == top; ++face)
                if (facesOfSelectedRows)
                    for (int child = face->first; child <= face->last; ++child)
                        if (!onFace(top, child))
                            return false;
        }
    }
    return facesBefore(topEnd);
}

} // namespace

void LibraryController::setSelectedRanges(const QItemSelectionModel &selection)
{
    std::vector<SelectedRun> tops, faces;
    const QItemSelection ranges = selection.selection();
    for (const QItemSelectionRange &range : ranges) {
        if (!range.isValid() || range.model() != this)
            continue;
        const QModelIndex parent = range.parent();
        // A range narrower than its rows: the selection model answers row by row.
        if (range.left() != 0 || range.right() != columnCount(parent) - 1
            || (parent.isValid() && parent.internalId() != 0)) {
            setSelectedRows(SelectionOrder::selectedRows(selection));
            return;
        }
        const int last = std::min(range.bottom(), rowCount(parent) - 1);
        if (range.top() > last)
            continue;
        if (parent.isValid())
            faces.push_back({parent.row(), range.top(), last});
        else
            tops.push_back({-1, range.top(), last});
    }
    mergeRuns(tops);
    mergeRuns(faces);
    // A change the source does not remember leaves it what the selection before gave.
    if (m_ignoreNextSelectionChange)
        settleRememberedSelection();
    clearSelectionRows();
    m_topRuns = std::move(tops);
    m_faceRuns = std::move(faces);
    m_selectionInRuns = true;
    ++m_runsStamp;
    m_selectionCollected = false;
    outlineViewSelectionDidChange();
}

const QModelIndexList &LibraryController::selectionRows() const
{
    if (!m_selectionInRuns || m_selectionListed)
        return m_selection;
    qsizetype count = 0;
    for (const auto *runs : {&m_topRuns, &m_faceRuns})
        for (const SelectedRun &run : *runs)
            count += run.last - run.first + 1;
    QModelIndexList rows;
    rows.reserve(count);
    walkRunsInRowOrder(
        m_topRuns, m_faceRuns, true, 0, int(m_rows.size()),
        [&](int top) {
            rows.append(indexForPosition({top, -1}));
            return true;
        },
        [&](int top, int child) {
            rows.append(indexForPosition({top, child}));
            return true;
        });
    m_selectionListed = true;
    m_selection = std::move(rows);
    return m_selection;
}

void LibraryController::clearSelectionRows()
{
    m_selection.clear();
    m_topRuns.clear();
    m_faceRuns.clear();
    m_selectionInRuns = false;
    m_selectionListed = false;
}

bool LibraryController::forEachSelectedContainerInRuns(int topBegin, int topEnd,
                                                       const std::function<bool(const FontContainer &)> &visit) const
{
    // As forEachSelectedContainerIn reads the list.
    const bool withoutBroken = hideBroken();
    const Font *before = nullptr;
    const auto visitFileOf = [&](const Font &face) {
        if (before && face.sharesContainerWith(*before))
            return true;
        before = &face;
        const FontContainerPtr container = face.container();
        return !container || visit(*container);
    };
    return walkRunsInRowOrder(
        m_topRuns, m_faceRuns, false, topBegin, topEnd,
        [&](int top) {
            before = nullptr;
            if (top >= m_rows.size() || !m_rows.at(top))
                return true;
            const FontBaseContainer &row = *m_rows.at(top);
            if (row.type() == FontObjectTypeContainer)
                return visit(static_cast<const FontContainer &>(row));
            if (row.type() == FontObjectTypeGroupingRow) {
                for (const FontPtr &face : withoutBroken ? row.nonBrokenFonts() : row.fonts())
                    if (!visitFileOf(*face))
                        return false;
                before = nullptr;
            }
            return true;
        },
        [&](int top, int child) {
            if (top >= m_rows.size())
                return true;
            const FontList &faces = childFaces(*m_rows.at(top));
            return child >= faces.size() || visitFileOf(*faces.at(child));
        });
}

bool LibraryController::rowOrderLess(const QModelIndex &a, const QModelIndex &b)
{
    const auto key = [](const QModelIndex &index) {
        return index.internalId() == 0 ? std::pair<int, int>(index.row(), -1)
                                       : std::pair<int, int>(int(index.internalId() - 1), index.row());
    };
    return key(a) < key(b);
}

void LibraryController::sortRowsUnique(QModelIndexList &rows) const
{
    // Rows mostly come in row order already (a whole list, a selection found again). Else
    // they are sorted as numbers in the order of rowOrderLess: every index here is one of this
    // list's in the first column, so its position makes it again.
    if (!std::is_sorted(rows.cbegin(), rows.cend(), rowOrderLess)) {
        std::vector<quint64> keys;
        keys.reserve(size_t(rows.size()));
        for (const QModelIndex &index : std::as_const(rows))
            keys.push_back(index.internalId() == 0
                               ? quint64(quint32(index.row())) << 32
                               : quint64(index.internalId() - 1) << 32 | quint64(quint32(index.row()) + 1));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        rows.resize(qsizetype(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            const quint32 low = quint32(keys[i]);
            rows[qsizetype(i)] = indexForPosition({int(keys[i] >> 32), low == 0 ? -1 : int(low - 1)});
        }
        return;
    }
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

void LibraryController::refreshSelectedFontsAndContainers()
{
    collectSelection(nullptr);
}

namespace {

// What one part of a selection gathers: its faces in row order without repeats, the
// containers as met (a container met again right after itself is left out), and how many
// remembered objects it wrote.
struct GatheredPart {
    UniqueList<FontPtr> fonts;
    QList<FontContainerPtr> containers;
    qsizetype remembered = 0;
};
// An index leaves at most this many remembered objects: its row or face, and the other of a
// file that holds one face.
constexpr qsizetype kRememberedPerIndex = 2;

// A selection this long is gathered in parts side by side.
constexpr qsizetype kSelectionGatheredInParts = 20000;
// Up to this many objects remembered, the rows of their files are looked for by address.
constexpr qsizetype kFewRememberedObjects = 16;

// A selected row's faces taken in parts: up to `most` in all from `nextChild` on; true when
// the row has given its last.
bool takeRowFaces(FontList &faces, const FontList *rowFaces, qsizetype &nextChild, qsizetype most)
{
    const qsizetype count = rowFaces ? rowFaces->size() : 0;
    const qsizetype taken = std::min(count - nextChild, most - faces.size());
    // Face by face: a part of the row's list would be a list of its own, made and let go.
    for (qsizetype i = 0; i < taken; ++i)
        faces.append(rowFaces->at(nextChild + i));
    nextChild += std::max<qsizetype>(taken, 0);
    if (nextChild < count)
        return false;
    nextChild = 0;
    return true;
}

} // namespace

void LibraryController::collectSelection(QVariantList *remembered, bool selectionToo)
{
    const qsizetype count = selectionRows().size();
    // The row of an index: its own, or its parent's for a face.
    const auto topOf = [this](qsizetype i) {
        const QModelIndex &index = m_selection.at(i);
        return index.internalId() == 0 ? index.row() : int(index.internalId() - 1);
    };
    // Parts start where a row and its faces do, so that a part knows whether the row of a
    // face is selected; each face lies in one part, and its mark is written by that part alone.
    const size_t parts =
        count >= kSelectionGatheredInParts ? partsForCores(8) : 1;
    std::vector<qsizetype> bounds{0};
    for (size_t part = 1; part < parts; ++part) {
        qsizetype bound = std::max(bounds.back(), qsizetype(size_t(count) * part / parts));
        while (bound > 0 && bound < count && topOf(bound) == topOf(bound - 1))
            ++bound;
        bounds.push_back(bound);
    }
    bounds.push_back(count);
    // Rows hold several faces each: room for the average of the list's rows, so a whole list
    // selected is not copied over as the lists grow. The parts' lists are sized here: a
    // thread's first allocation would give it a malloc arena of its own.
    const qsizetype facesPerRow =
        m_rows.isEmpty() ? 1 : std::max<qsizetype>(1, qsizetype(m_numberOfFonts) / m_rows.size());
    const quint32 generation = Font::nextSelectionGeneration();
    std::vector<GatheredPart> gathered(parts);
    for (size_t part = 0; part < parts; ++part) {
        const qsizetype indexes = bounds[part + 1] - bounds[part];
        gathered[part].fonts.generation = generation;
        if (selectionToo)
            gathered[part].fonts.items.reserve(indexes * facesPerRow);
        if (selectionToo && parts > 1)
            gathered[part].containers.reserve(indexes);
    }
    // The remembered objects are written by each part into its own stretch of one list, sized
    // once for the most an index leaves and closed up after: no part's list is copied into a
    // whole one, which for a large selection was the session's peak of memory.
    QVariant *rememberedSlots = nullptr;
    if (remembered) {
        remembered->clear();
        remembered->resize(count * kRememberedPerIndex);
        rememberedSlots = remembered->data();
    }
    // Alone, the containers are kept without repeats as they come; in parts, where one
    // container's faces may lie in several parts, the parts' lists are merged below.
    UniqueList<FontContainerPtr> containers;
    containers.generation = generation;
    const bool withoutBroken = hideBroken();
    const auto rowOf = [this](const QModelIndex &index) -> const FontBaseContainer * {
        const qsizetype top = index.internalId() == 0 ? index.row() : qsizetype(index.internalId() - 1);
        return top < m_rows.size() ? m_rows.at(top).get() : nullptr;
    };
    const auto gather = [&](size_t part) {
        GatheredPart &out = gathered[part];
        UniqueList<FontPtr> &fonts = out.fonts;
        QVariant *const rememberedHere =
            rememberedSlots ? rememberedSlots + bounds[part] * kRememberedPerIndex : nullptr;
        const auto remember = [&](QVariant &&object) { rememberedHere[out.remembered++] = std::move(object); };
        const auto addContainer = [&](FontContainerPtr &&container) {
            if (parts == 1)
                containers.add(std::move(container));
            else if (container)
                out.containers.append(std::move(container));
        };
        // The selection is in row order, a row before its faces: a face of a selected row is
        // already in.
        int selectedTop = -1;
        // Selected faces of one file mostly follow each other: their container is locked and
        // added once. The face before, when the last index was a face.
        const Font *lastFace = nullptr;
        // The rows and faces lie all over the heap, and a face's use count is written through
        // a locked instruction that waits for its line: those a few indexes on are asked for
        // early, each step for what the one before brought in (the row, its list of faces,
        // then the face).
        constexpr qsizetype kAhead = 8;
        const qsizetype end = bounds[part + 1];
        for (qsizetype i = bounds[part]; i < end; ++i) {
            if (i + 3 * kAhead < end)
                if (const FontBaseContainer *row = rowOf(m_selection.at(i + 3 * kAhead)))
                    __builtin_prefetch(row);
            if (i + 2 * kAhead < end) {
                const QModelIndex &later = m_selection.at(i + 2 * kAhead);
                if (const FontBaseContainer *row = rowOf(later); row && later.internalId() != 0)
                    __builtin_prefetch(childFaces(*row).constData() + later.row());
            }
            if (i + kAhead < end)
                if (const FontPtr *face = faceSlot(m_selection.at(i + kAhead)))
                    (*face)->prefetchForSelection();
            const QModelIndex &index = m_selection.at(i);
            bool counted = false;
            if (index.internalId() == 0)
                selectedTop = index.row();
            else
                counted = int(index.internalId() - 1) == selectedTop;
            if (const FontPtr *face = faceSlot(index)) {
                const bool sameContainer = lastFace && (*face)->sharesContainerWith(*lastFace);
                lastFace = face->get();
                // Locked once for both uses below.
                FontContainerPtr container;
                const bool underGroupingRow =
                    !sameContainer && m_rows.at(int(index.internalId() - 1))->type() == FontObjectTypeGroupingRow;
                if (underGroupingRow || (!sameContainer && !counted))
                    container = (*face)->container();
                if (rememberedHere) {
                    remember(Browser::variantForFace(*face));
                    // A face shown under its own container has siblings: only a grouping row
                    // can show the single face of a file. One that shares its file with the
                    // face before has a sibling.
                    if (underGroupingRow && container && container->count() == 1)
                        remember(Browser::variantForRow(container));
                }
                if (counted || !selectionToo)
                    continue;
                fonts.add(*face);
                // The face before added the container, or the row that holds both did.
                if (!sameContainer)
                    addContainer(std::move(container));
                continue;
            }
            lastFace = nullptr;
            const FontBaseContainerPtr *slot = rowSlot(index);
            if (!slot)
                continue;
            const FontBaseContainerPtr &row = *slot;
            if (rememberedHere) {
                remember(Browser::variantForRow(row));
                if (row->type() == FontObjectTypeContainer && row->count() == 1)
                    remember(Browser::variantForFace(row->firstFont()));
            }
            if (!selectionToo)
                continue;
            const Font *lastInRow = nullptr;
            for (const FontPtr &face : withoutBroken ? row->nonBrokenFonts() : row->fonts()) {
                fonts.add(face);
                if (row->type() != FontObjectTypeGroupingRow)
                    continue;
                // Faces of one file mostly sit side by side: lock and hash their container once.
                if (!lastInRow || !face->sharesContainerWith(*lastInRow))
                    addContainer(face->container());
                lastInRow = face.get();
            }
            if (row->type() == FontObjectTypeContainer)
                addContainer(std::static_pointer_cast<FontContainer>(row));
        }
    };
    runInParts(parts, gather);
    if (remembered) {
        qsizetype written = 0;
        for (size_t part = 0; part < parts; ++part) {
            QVariant *const from = rememberedSlots + bounds[part] * kRememberedPerIndex;
            if (from != rememberedSlots + written)
                std::move(from, from + gathered[part].remembered, rememberedSlots + written);
            written += gathered[part].remembered;
        }
        remembered->resize(written);
    }
    if (!selectionToo)
        return;
    // The lists of the selection before go after the repaint when nothing else holds them.
    releaseWhenLast(m_selectedFonts);
    releaseWhenLast(m_selectedContainers);
    if (parts == 1) {
        m_selectedFonts = std::move(gathered[0].fonts.items);
        m_selectedContainers = std::move(containers.items);
    } else {
        qsizetype faces = 0, candidates = 0;
        for (const GatheredPart &part : gathered) {
            faces += part.fonts.items.size();
            candidates += part.containers.size();
        }
        m_selectedFonts.reserve(faces);
        containers.items.reserve(candidates);
        for (GatheredPart &part : gathered) {
            m_selectedFonts.append(std::move(part.fonts.items));
            // Moved, not copied: no use count is written twice.
            for (FontContainerPtr &container : part.containers)
                containers.add(std::move(container));
        }
        m_selectedContainers = std::move(containers.items);
    }
    m_selectionCollected = true;
}

void LibraryController::settleSelectedFontsAndContainers()
{
    if (!m_selectionCollected || m_rememberPending)
        gatherSelection();
}

void LibraryController::gatherSelection(bool selectionToo)
{
    const bool remember = m_rememberPending && m_source;
    m_rememberPending = false;
    if (!remember) {
        if (selectionToo)
            collectSelection(nullptr);
        return;
    }
    // The remembered selection is read in the same pass over the rows as the selected faces.
    QVariantList remembered;
    collectSelection(&remembered, selectionToo);
    QVariantList before = std::exchange(m_selectedLibraryObjects, std::move(remembered));
    m_source->setSelectedObjects(m_selectedLibraryObjects);
    releaseWhenLast(before);
}

void LibraryController::settleRememberedSelection()
{
    if (m_rememberPending)
        gatherSelection();
}

void LibraryController::setSelectedRows(const QModelIndexList &rows)
{
    setSelectedRows(QModelIndexList(rows));
}

void LibraryController::setSelectedRows(QModelIndexList &&rows)
{
    // Other models' and invalid indexes leave; the rest stand for their rows' first column.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QModelIndex &index = rows.at(i);
        if (index.isValid() && index.model() == this)
            rows[kept++] = index.siblingAtColumn(0);
    }
    rows.resize(kept);
    sortRowsUnique(rows);
    // A change the source does not remember leaves it what the selection before gave.
    if (m_ignoreNextSelectionChange)
        settleRememberedSelection();
    clearSelectionRows();
    m_selection = std::move(rows);
    m_selectionCollected = false;
    outlineViewSelectionDidChange();
}

void LibraryController::outlineViewSelectionDidChange()
{
    // The faces, files and remembered entries of a selection are gathered when first asked
    // for (a command, a pane that shows them, the rows about to change): a whole library
    // selected and then one row clicked gathers the one row alone. A change the source
    // remembers replaces what the change before left to remember.
    m_selectionCollected = false;
    if (m_source && !m_ignoreNextSelectionChange)
        m_rememberPending = true;
    m_activeCountsStale = true;
    m_ignoreNextSelectionChange = false;
    updateInfoArea();
    if (!Browser::isServerSource(m_sourceType))
        emit classificationPanelRequested(true, false);
}

QItemSelection LibraryController::selectionForView(const std::function<bool(const QModelIndex &)> &shownExpanded) const
{
    QItemSelection selection;
    const int lastColumn = columnCount() - 1;
    if (lastColumn < 0)
        return selection;
    // Runs of rows alone are the view's ranges as they are.
    if (m_selectionInRuns && !m_selectionListed && m_faceRuns.empty()) {
        for (const SelectedRun &run : m_topRuns)
            selection.append(QItemSelectionRange(index(run.first, 0), index(run.last, lastColumn)));
        return selection;
    }
    selectionRows();
    // The selection is in row order, a row before its faces: top-level rows are gathered
    // into runs, the faces of one row into runs under it.
    int topFirst = -1, topLast = -1;
    const auto addTop = [&](int row) {
        if (topFirst >= 0 && row >= topFirst && row <= topLast + 1) {
            topLast = std::max(topLast, row);
            return;
        }
        if (topFirst >= 0)
            selection.append(QItemSelectionRange(index(topFirst, 0), index(topLast, lastColumn)));
        topFirst = topLast = row;
    };
    const qsizetype count = m_selection.size();
    for (qsizetype i = 0; i < count;) {
        const QModelIndex &at = m_selection.at(i);
        if (at.internalId() == 0) {
            addTop(at.row());
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < count && m_selection.at(end).internalId() == at.internalId())
            ++end;
        const int top = int(at.internalId() - 1);
        const QModelIndex row = index(top, 0);
        const bool rowSelected = topFirst >= 0 && top >= topFirst && top <= topLast;
        const bool folded = !shownExpanded(row);
        if (folded && (rowSelected || end - i == rowCount(row))) {
            if (!rowSelected)
                addTop(top);
            i = end;
            continue;
        }
        for (qsizetype first = i; first < end;) {
            qsizetype last = first;
            while (last + 1 < end && m_selection.at(last + 1).row() == m_selection.at(last).row() + 1)
                ++last;
            selection.append(QItemSelectionRange(index(m_selection.at(first).row(), 0, row),
                                                 index(m_selection.at(last).row(), lastColumn, row)));
            first = last + 1;
        }
        i = end;
    }
    if (topFirst >= 0)
        selection.append(QItemSelectionRange(index(topFirst, 0), index(topLast, lastColumn)));
    return selection;
}

QList<std::shared_ptr<LibraryObject>> LibraryController::itemsForInfoArea() const
{
    QList<std::shared_ptr<LibraryObject>> items;
    if (selectionRows().size() == 1) {
        const QModelIndex &index = m_selection.constFirst();
        if (const FontPtr face = faceAt(index))
            return {face};
        if (const FontBaseContainerPtr row = rowAt(index)) {
            if (row->type() != FontObjectTypeGroupingRow)
                return {row};
            if (row->count() == 1) {
                for (const FontPtr &face : row->fonts())
                    items.append(face);
                return items;
            }
        }
    }
    const FontList &fonts = settledSelection().m_selectedFonts;
    items.reserve(fonts.size());
    for (const FontPtr &face : fonts)
        items.append(face);
    return items;
}

void LibraryController::updateInfoArea()
{
    // The items of a whole list are many copies: none when no one listens.
    if (isSignalConnected(QMetaMethod::fromSignal(&LibraryController::infoForItemsRequested)))
        emit infoForItemsRequested(itemsForInfoArea());
}

void LibraryController::didDoubleClickOnColumn(int column, bool optionKeyHeld)
{
    if (column >= 0 && column < m_columns.size() && m_columns.at(column) == QLatin1String("status"))
        return;
    settleSelectedFontsAndContainers();
    if (m_selectedFonts.isEmpty()) {
        emit beep();
        return;
    }
    emit infoWindowRequested(m_selectedFonts,
                             optionKeyHeld ? QStringLiteral("summary") : QStringLiteral("detailedPreview"),
                             true, 0);
}

std::pair<QString, bool> LibraryController::storeSearchForRow(const FontBaseContainerPtr &row, const FontPtr &face)
{
    // A grouping row of one face stands for that face, as does a file of one face.
    FontPtr single = face;
    if (!single && row && row->count() == 1)
        single = row->firstFont();
    if (single && !single->psName().isEmpty())
        return {single->psName(), true};
    if (!row)
        return {};
    if (row->type() == FontObjectTypeContainer) {
        const auto container = std::static_pointer_cast<FontContainer>(row);
        return {container->family().isEmpty() ? container->title() : container->family(), false};
    }
    // A family row whose faces belong to several families searches by its title.
    const QString family = row->sortableValueForColumnIdentifier(QStringLiteral("family"));
    return {family.isEmpty() || family == QLatin1String("-") ? row->title() : family, false};
}

void LibraryController::didClickOnLink(const QModelIndex &index)
{
    const auto [name, postScript] = storeSearchForRow(rowAt(index), faceAt(index));
    if (name.isEmpty())
        return;
    StoreController &store = StoreController::sharedController();
    if (postScript)
        store.startSearchForFontWithPostScriptName(name);
    else
        store.startSearchForFontWithFamilyName(name);
}

void LibraryController::applySelection(QModelIndexList rows)
{
    sortRowsUnique(rows);
    if (m_ignoreNextSelectionChange)
        settleRememberedSelection();
    if (rows != selectionRows()) {
        clearSelectionRows();
        m_selection = std::move(rows);
        m_selectionCollected = false;
        emit listSelectionChanged();
        outlineViewSelectionDidChange();
    } else if (!rows.isEmpty()) {
        refreshSelectedFontsAndContainers();
    }
    if (!m_selection.isEmpty())
        emit scrollToIndex(m_selection.constFirst());
}

void LibraryController::selectEveryRow()
{
    if (m_rows.isEmpty()) {
        applySelection({});
        return;
    }
    // One run of every row, as Select All in the list leaves it: no index of each row made.
    bringSelectionBack({true, {{-1, 0, int(m_rows.size()) - 1}}, {}, {}});
}

void LibraryController::loadSelectionState()
{
    if (m_selectedLibraryObjects.isEmpty()) {
        applySelection({});
        return;
    }
    // Without the table of every shown row and face, the remembered objects are marked and
    // the rows walked once, which gives them in row order; the table would take that walk
    // and a lookup each.
    const bool walk = !m_indexValid;
    const quint32 generation = walk ? Font::nextSelectionGeneration() : 0;
    // Many remembered faces open many rows: room for them at once.
    if (walk && m_selectedLibraryObjects.size() * 4 >= m_rows.size())
        m_expanded.reserve(m_expanded.size() + m_rows.size());
    bool containersMarked = false;
    std::vector<bool> topSelected;
    QModelIndexList rows;
    rows.reserve(m_selectedLibraryObjects.size());
    const FontBaseContainer *lastExpanded = nullptr;
    const auto selectFace = [&](const Font *face) {
        if (walk) {
            selectionMark(*face) = generation;
            return;
        }
        const QModelIndex index = indexForFace(face);
        if (!index.isValid())
            return;
        // Faces of one row mostly follow each other.
        const FontBaseContainer *row = m_rows.at(index.internalId() - 1).get();
        if (row != lastExpanded) {
            m_expanded.insert(row);
            lastExpanded = row;
        }
        rows.append(index);
    };
    const auto selectRow = [&](const FontBaseContainer *row) {
        if (walk) {
            if (row->type() == FontObjectTypeContainer) {
                selectionMark(*static_cast<const FontContainer *>(row)) = generation;
                containersMarked = true;
            }
            return;
        }
        const QModelIndex index = indexForRow(row);
        if (index.isValid())
            rows.append(index);
    };

    // The remembered grouping rows, by their entries in `remembered`, which keeps them alive.
    QVariantList remembered = m_selectedLibraryObjects;
    // The objects remembered before go after the repaint, a part at a time, once nothing
    // else holds them: a whole library's take a tenth of a second to let go.
    const auto releaseRemembered = qScopeGuard([&remembered] { releaseWhenLast(remembered); });
    QList<const QVariant *> groupingRows;
    qsizetype groupedFaces = 0;
    const auto groupingRowOf = [](const QVariant &value) -> const FontBaseContainer * {
        const FontBaseContainerPtr *row = Browser::rowSlotFromVariant(value);
        return row && *row && (*row)->type() == FontObjectTypeGroupingRow ? row->get() : nullptr;
    };
    // Faces are looked up by address in a table of every shown face: the slots of those a
    // few on are asked for early.
    constexpr qsizetype kAhead = 8;
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        if (i + kAhead < remembered.size())
            if (const Font *face = Browser::facePointerFromVariant(remembered.at(i + kAhead)))
                walk ? __builtin_prefetch(face) : m_positions.prefetch(face);
        const QVariant &value = remembered.at(i);
        if (const Font *face = Browser::facePointerFromVariant(value)) {
            selectFace(face);
        } else if (const FontBaseContainerPtr *row = Browser::rowSlotFromVariant(value); row && *row) {
            if ((*row)->type() == FontObjectTypeGroupingRow) {
                groupingRows.append(&value);
                groupedFaces += qsizetype((*row)->count());
            } else if (walk) {
                // A container without a row of its own stands for its faces (below).
                selectRow(row->get());
            } else if (const QModelIndex index = indexForRow(row->get()); index.isValid()) {
                rows.append(index);
            } else if ((*row)->type() == FontObjectTypeContainer) {
                // A file of several faces has no row of its own in a grouped list: its faces
                // stand for it, so that its selection survives the grouping.
                for (const FontPtr &face : childFaces(**row))
                    selectFace(face.get());
            }
        }
    }

    if (!groupingRows.isEmpty()) {
        // The grouping rows leave the remembered list; those found again come back below.
        QVariantList kept;
        kept.reserve(remembered.size() - groupingRows.size());
        for (const QVariant &value : std::as_const(remembered))
            if (!groupingRowOf(value))
                kept.append(value);
        m_selectedLibraryObjects = std::move(kept);
        const UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const bool familyView = defaults.boolForKey(QStringLiteral("familyView"));
        const bool openTypeView = defaults.boolForKey(QStringLiteral("openTypeView"));
        const int kind = groupingRowOf(*groupingRows.constFirst())->baseContainerType();
        const bool sameGrouping = (familyView && !openTypeView && kind == BaseContainerTypeFamily)
                                  || (openTypeView && !familyView && kind == BaseContainerTypeWindowsFamily);
        if (sameGrouping)
            ensureGroupingTitles();
        else
            rows.reserve(rows.size() + groupedFaces);
        for (const QVariant *value : std::as_const(groupingRows)) {
            const FontBaseContainer *row = groupingRowOf(*value);
            if (sameGrouping) {
                const auto it = m_groupingRowsByTitle.constFind({row->baseContainerType(), row->title()});
                if (it != m_groupingRowsByTitle.constEnd() && walk) {
                    topSelected.resize(size_t(m_rows.size()));
                    topSelected[size_t(*it)] = true;
                } else if (it != m_groupingRowsByTitle.constEnd())
                    rows.append(indexForPosition({*it, -1}));
                else
                    m_selectedLibraryObjects.append(*value);
                continue;
            }
            // Another grouping: the row's faces, and the containers of a single face. A face
            // that shares its file with the face before has a sibling.
            const Font *before = nullptr;
            for (const FontPtr &face : row->fonts()) {
                selectFace(face.get());
                if (!before || !face->sharesContainerWith(*before)) {
                    const FontContainerPtr container = face->container();
                    if (container && container->count() == 1)
                        selectRow(container.get());
                }
                before = face.get();
            }
        }
    }
    if (walk) {
        // What a walk finds in one row: the row when it is selected, then its selected faces.
        const auto visitRow = [&](int top, QModelIndexList &found, std::vector<const FontBaseContainer *> &opened) {
            const FontBaseContainer &row = *m_rows.at(top);
            const bool grouping = row.type() == FontObjectTypeGroupingRow;
            if ((!topSelected.empty() && topSelected[size_t(top)])
                || (!grouping && selectionMark(static_cast<const FontContainer &>(row)) == generation))
                found.append(indexForPosition({top, -1}));
            if (!rowShowsChildren(row))
                return;
            const FontList &faces = childFaces(row);
            bool expanded = false;
            // Faces of one file mostly sit side by side: their container is locked once.
            const Font *before = nullptr;
            bool containerMarked = false;
            for (int child = 0; child < faces.size(); ++child) {
                const Font &face = *faces.at(child);
                bool selected = selectionMark(face) == generation;
                if (!selected && grouping && containersMarked) {
                    if (!before || !face.sharesContainerWith(*before)) {
                        const FontContainerPtr container = face.container();
                        containerMarked = container && selectionMark(*container) == generation;
                        before = &face;
                    }
                    selected = containerMarked;
                }
                if (!selected)
                    continue;
                if (!expanded) {
                    opened.push_back(&row);
                    expanded = true;
                }
                found.append(indexForPosition({top, child}));
            }
        };
        // Rows that are all files, and a few objects remembered (a click's selection brought
        // back with its source): only the rows of their files can hold them, found by address
        // without reading every row and its faces.
        std::vector<const FontBaseContainer *> wanted;
        bool fewInFiles = (m_rowsAreAll || m_rowsAreLastMatches) && groupingRows.isEmpty() && topSelected.empty()
                          && remembered.size() <= kFewRememberedObjects;
        for (qsizetype i = 0; fewInFiles && i < remembered.size(); ++i) {
            const QVariant &value = remembered.at(i);
            if (const Font *face = Browser::facePointerFromVariant(value)) {
                const FontContainerPtr container = face->container();
                fewInFiles = container != nullptr;
                if (container)
                    wanted.push_back(container.get());
            } else if (const FontBaseContainerPtr *row = Browser::rowSlotFromVariant(value); row && *row) {
                wanted.push_back(row->get());
            }
        }
        if (fewInFiles) {
            std::sort(wanted.begin(), wanted.end());
            // One bit for each address's hash first: most rows are passed over at one test.
            std::array<quint64, 4> bits{};
            const auto bitOf = [](const void *address) {
                const auto value = quintptr(address);
                return size_t((value >> 4) ^ (value >> 12)) & 255;
            };
            for (const FontBaseContainer *row : wanted)
                bits[bitOf(row) / 64] |= quint64(1) << (bitOf(row) % 64);
            std::vector<const FontBaseContainer *> opened;
            for (int top = 0; top < m_rows.size(); ++top) {
                const FontBaseContainer *row = m_rows.at(top).get();
                const size_t bit = bitOf(row);
                if ((bits[bit / 64] >> (bit % 64) & 1) && std::binary_search(wanted.cbegin(), wanted.cend(), row))
                    visitRow(top, rows, opened);
            }
            for (const FontBaseContainer *row : opened)
                m_expanded.insert(row);
        } else {
            // A large list is walked in parts side by side, each over a run of rows into lists
            // of its own (sized here: a thread's first allocation would give it a malloc arena
            // of its own); the walk only reads the rows, faces and marks.
            const qsizetype topCount = m_rows.size();
            const size_t parts = topCount >= kSelectionGatheredInParts && remembered.size() >= kSelectionGatheredInParts
                                     ? partsForCores(8)
                                     : 1;
            const auto partBegin = [&](size_t part) { return int(size_t(topCount) * part / parts); };
            std::vector<QModelIndexList> partRows(parts - 1);
            std::vector<std::vector<const FontBaseContainer *>> partExpanded(parts);
            const qsizetype perPart = (topCount + qsizetype(m_numberOfFonts)) / qsizetype(parts);
            for (QModelIndexList &list : partRows)
                list.reserve(perPart);
            for (auto &list : partExpanded)
                list.reserve(size_t(topCount) / parts + 1);
            const auto walkRows = [&](size_t part) {
                QModelIndexList &found = part == 0 ? rows : partRows[part - 1];
                std::vector<const FontBaseContainer *> &opened = partExpanded[part];
                const int last = partBegin(part + 1);
                // The rows and their faces lie all over the heap: those a few rows on are
                // asked for early.
                constexpr int kRowsAhead = 4;
                for (int top = partBegin(part); top < last; ++top) {
                    if (top + 2 * kRowsAhead < last)
                        __builtin_prefetch(m_rows.at(top + 2 * kRowsAhead).get());
                    if (top + kRowsAhead < last)
                        for (const FontPtr &face : m_rows.at(top + kRowsAhead)->fonts())
                            __builtin_prefetch(face.get());
                    visitRow(top, found, opened);
                }
            };
            runInParts(parts, walkRows);
            for (QModelIndexList &list : partRows)
                rows.append(std::move(list));
            for (const auto &list : partExpanded)
                for (const FontBaseContainer *row : list)
                    m_expanded.insert(row);
        }
    }
    applySelection(std::move(rows));
}

bool LibraryController::containsContainer(const FontContainer *container) const
{
    return std::any_of(m_backup.cbegin(), m_backup.cend(),
                       [container](const FontContainerPtr &row) { return row.get() == container; });
}

bool LibraryController::selectAndScrollToContainer(const FontContainerPtr &container)
{
    QModelIndex index = container ? indexForRow(container.get()) : QModelIndex();
    if (!index.isValid() && container) {
        const UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const bool grouped = defaults.boolForKey(QStringLiteral("familyView"))
                             || defaults.boolForKey(QStringLiteral("openTypeView"));
        const FontPtr face = container->firstFont();
        if (grouped && face) {
            index = indexForFace(face.get());
            if (index.isValid() && m_rows.at(index.parent().row())->type() == FontObjectTypeGroupingRow)
                m_expanded.insert(m_rows.at(index.parent().row()).get());
            else
                index = QModelIndex();
        }
    }
    if (!index.isValid()) {
        emit beep();
        return false;
    }
    clearSelectionRows();
    m_selection = {index};
    m_selectionCollected = false;
    emit listSelectionChanged();
    emit scrollToIndex(index);
    outlineViewSelectionDidChange();
    return true;
}

bool LibraryController::isExpanded(const QModelIndex &index) const
{
    const FontBaseContainerPtr row = rowAt(index);
    return row && m_expanded.contains(row.get());
}

void LibraryController::setExpanded(const QModelIndex &index, bool expanded)
{
    const FontBaseContainerPtr row = rowAt(index);
    if (!row || rowCount(index.siblingAtColumn(0)) == 0)
        return;
    if (expanded)
        m_expanded.insert(row.get());
    else
        m_expanded.remove(row.get());
}

QList<std::shared_ptr<LibraryObject>> LibraryController::selectedFontsOrContainers() const
{
    QList<std::shared_ptr<LibraryObject>> objects;
    for (const QModelIndex &index : selectionRows()) {
        if (const FontPtr face = faceAt(index)) {
            objects.append(face);
        } else if (const FontBaseContainerPtr row = rowAt(index)) {
            if (row->type() == FontObjectTypeGroupingRow)
                for (const FontPtr &face : row->fonts())
                    objects.append(face);
            else
                objects.append(row);
        }
    }
    return objects;
}

FontList LibraryController::allFonts() const
{
    FontList fonts;
    for (const FontBaseContainerPtr &row : m_rows)
        fonts.append(row->fonts());
    return fonts;
}

QStringList LibraryController::familiesInSelection() const
{
    QStringList families;
    QSet<QString> seen;
    for (const FontPtr &face : settledSelection().m_selectedFonts) {
        const QString family = face->family();
        if (!family.isEmpty() && !seen.contains(family)) {
            seen.insert(family);
            families.append(family);
        }
    }
    return families;
}

bool LibraryController::forEachSelectedContainer(const std::function<bool(const FontContainer &)> &visit) const
{
    if (m_selectionCollected) {
        for (const FontContainerPtr &container : m_selectedContainers)
            if (!visit(*container))
                return false;
        return true;
    }
    if (m_selectionInRuns)
        return forEachSelectedContainerInRuns(0, int(m_rows.size()), visit);
    return forEachSelectedContainerIn(0, m_selection.size(), visit);
}

QStringList LibraryController::filesToReveal() const
{
    QStringList paths;
    QSet<QString> seen;
    forEachSelectedContainer([&](const FontContainer &container) {
        if (container.isOnServer() || container.isNimbrel())
            return true;
        for (const QString &path : container.pathsForWorkingFonts())
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
        return true;
    });
    return paths;
}

LibraryController::SelectedFilesState LibraryController::selectedFilesState(int revealable) const
{
    // Every file of the source selected again, in another grouping or order: what its files
    // allow is known, and the walk needs only the first files for the rest.
    // The answer carried over tells every check of the new rows, while they stay.
    const bool wholeList = !m_selectionCollected && wholeListIsTheSource();
    const bool answered = wholeList && m_wholeListFiles && m_wholeListFiles->carried
                          && m_wholeListFiles->resetStamp == m_resetStamp
                          && m_wholeListFiles->contentsGeneration == m_contentsGeneration
                          && m_wholeListFiles->files == m_backup.size();
    const bool knownCanDeactivate = answered && m_wholeListFiles->canDeactivate;
    const bool knownCanActivate = answered && m_wholeListFiles->canActivate;
    if (!answered)
        m_wholeListFiles.reset();
    // Nothing selected (as at the start): no file to look at, and no tally of a whole library
    // to make for it before the window shows.
    if (!m_selectionCollected && selectionIsEmpty())
        return {};
    // The carried answer, or the whole list's answer kept for the rows that follow.
    const auto settle = [&](SelectedFilesState &state) {
        if (answered) {
            state.canDeactivate = knownCanDeactivate;
            state.canActivate = knownCanActivate;
        } else if (wholeList) {
            m_wholeListFiles = WholeListFiles{m_contentsGeneration, m_resetStamp, m_backup.size(),
                                              state.canDeactivate, state.canActivate, false};
        }
    };
    const bool inRuns = !m_selectionCollected && m_selectionInRuns;
    qsizetype count = m_selectionCollected ? m_selectedContainers.size() : m_selection.size();
    if (inRuns) {
        count = 0;
        for (const auto *runs : {&m_topRuns, &m_faceRuns})
            for (const SelectedRun &run : *runs)
                count += run.last - run.first + 1;
    }
    // The rows' tally keeps a byte for each file: no file is looked at. It is made for a
    // large selection short of the whole list, as the information pane's counts make it
    // anyway; a few rows (a click, a selection brought back with its source) are cheaper to
    // look at than a tally of every row.
    if (!m_selectionCollected
        && (tallyIsCurrent() || (!selectionIsTheWholeList() && count >= kSelectionWorthATally))) {
        const SelectionTally &tally = rowsTally();
        // Runs are told from the selection counted before: a Ctrl+click in a whole library
        // changes one row's files, and the walk needs only the first paths.
        const bool byKinds = m_selectionInRuns && tally.spansHoldEveryFile();
        SelectionTally::Files files(tally, revealable, answered || byKinds);
        walkSelectionInTally([&files](int top) { return files.addRow(top); },
                             [&files](int top, int child) { return files.addFace(top, child); });
        SelectedFilesState state{files.any, files.canDeactivate, files.canActivate, files.someNotOnServer,
                                 std::move(files.revealable)};
        if (byKinds) {
            const SelectionTally::FileKinds kinds = tally.fileKindsOf(selectionSpans(tally));
            state.any = kinds.any;
            state.canDeactivate = kinds.canDeactivate;
            state.canActivate = kinds.canActivate;
            state.someNotOnServer = kinds.someNotOnServer;
        }
        settle(state);
        return state;
    }
    const auto note = [revealable, answered](SelectedFilesState &state, const FontContainer &container) {
        state.any = true;
        // The system's own folders stay active: there is nothing to deactivate there.
        if (container.isActive())
            state.canDeactivate = state.canDeactivate || !container.isInSystemFolder();
        else
            state.canActivate = true;
        if (!container.isOnServer()) {
            state.someNotOnServer = true;
            if (state.revealable.size() < revealable && !container.isNimbrel())
                state.revealable.append(container.path());
        }
        // Every answer known: the rest of the part can't change it.
        return !((answered || (state.canDeactivate && state.canActivate)) && state.revealable.size() >= revealable);
    };
    // Runs of rows are read in parts of the rows' range, the list of indexes in parts of itself.
    const size_t parts = count >= kSelectionGatheredInParts ? partsForCores(8) : 1;
    // Parts of the rows start where a row and its faces do, as collectSelection's.
    const auto topOf = [this](qsizetype i) {
        const QModelIndex &index = m_selection.at(i);
        return index.internalId() == 0 ? index.row() : int(index.internalId() - 1);
    };
    std::vector<qsizetype> bounds{0};
    for (size_t part = 1; part < parts; ++part) {
        if (inRuns) {
            bounds.push_back(qsizetype(size_t(m_rows.size()) * part / parts));
            continue;
        }
        qsizetype bound = std::max(bounds.back(), qsizetype(size_t(count) * part / parts));
        while (!m_selectionCollected && bound > 0 && bound < count && topOf(bound) == topOf(bound - 1))
            ++bound;
        bounds.push_back(bound);
    }
    bounds.push_back(inRuns ? m_rows.size() : count);
    std::vector<SelectedFilesState> states(parts);
    for (SelectedFilesState &state : states)
        state.revealable.reserve(revealable);
    runInParts(parts, [&](size_t part) {
        SelectedFilesState &state = states[part];
        const auto visit = [&](const FontContainer &container) { return note(state, container); };
        if (inRuns) {
            forEachSelectedContainerInRuns(int(bounds[part]), int(bounds[part + 1]), visit);
            return;
        }
        if (!m_selectionCollected) {
            forEachSelectedContainerIn(bounds[part], bounds[part + 1], visit);
            return;
        }
        for (qsizetype i = bounds[part]; i < bounds[part + 1]; ++i)
            if (!visit(*m_selectedContainers.at(i)))
                return;
    });
    SelectedFilesState merged;
    for (const SelectedFilesState &state : states) {
        merged.any = merged.any || state.any;
        merged.canDeactivate = merged.canDeactivate || state.canDeactivate;
        merged.canActivate = merged.canActivate || state.canActivate;
        merged.someNotOnServer = merged.someNotOnServer || state.someNotOnServer;
        for (const QString &path : state.revealable)
            if (merged.revealable.size() < revealable)
                merged.revealable.append(path);
    }
    settle(merged);
    return merged;
}

bool LibraryController::forEachSelectedContainerIn(qsizetype begin, qsizetype end,
                                                   const std::function<bool(const FontContainer &)> &visit) const
{
    // As collectSelection gathers them: a file row is its file, a grouping row gives the files
    // of its faces, a face its own file unless its row is selected too. Faces of one file
    // mostly sit side by side: their file is locked once.
    const bool withoutBroken = hideBroken();
    int selectedTop = -1;
    const Font *before = nullptr;
    const auto visitFileOf = [&](const Font &face) {
        if (before && face.sharesContainerWith(*before))
            return true;
        before = &face;
        const FontContainerPtr container = face.container();
        return !container || visit(*container);
    };
    for (qsizetype i = begin; i < end; ++i) {
        const QModelIndex &index = m_selection.at(i);
        if (index.internalId() != 0) {
            if (int(index.internalId() - 1) == selectedTop)
                continue;
            if (const FontPtr *face = faceSlot(index); face && !visitFileOf(**face))
                return false;
            continue;
        }
        selectedTop = index.row();
        before = nullptr;
        const FontBaseContainerPtr *slot = rowSlot(index);
        if (!slot || !*slot)
            continue;
        const FontBaseContainer &row = **slot;
        if (row.type() == FontObjectTypeContainer) {
            if (!visit(static_cast<const FontContainer &>(row)))
                return false;
        } else if (row.type() == FontObjectTypeGroupingRow) {
            for (const FontPtr &face : withoutBroken ? row.nonBrokenFonts() : row.fonts())
                if (!visitFileOf(*face))
                    return false;
            before = nullptr;
        }
    }
    return true;
}

bool LibraryController::forEachSelectedFace(const std::function<bool(const Font &)> &visit) const
{
    if (m_selectionCollected) {
        for (const FontPtr &face : m_selectedFonts)
            if (!visit(*face))
                return false;
        return true;
    }
    const bool withoutBroken = hideBroken();
    if (m_selectionInRuns) {
        const auto facesOf = [&](const FontBaseContainer &row) -> const FontList & {
            return withoutBroken ? row.nonBrokenFonts() : row.fonts();
        };
        return walkRunsInRowOrder(
            m_topRuns, m_faceRuns, false, 0, int(m_rows.size()),
            [&](int top) {
                if (top < m_rows.size() && m_rows.at(top))
                    for (const FontPtr &face : facesOf(*m_rows.at(top)))
                        if (!visit(*face))
                            return false;
                return true;
            },
            [&](int top, int child) {
                if (top >= m_rows.size())
                    return true;
                const FontList &faces = childFaces(*m_rows.at(top));
                return child >= faces.size() || visit(*faces.at(child));
            });
    }
    int selectedTop = -1;
    for (const QModelIndex &index : std::as_const(m_selection)) {
        if (index.internalId() != 0) {
            if (int(index.internalId() - 1) == selectedTop)
                continue;
            if (const FontPtr *face = faceSlot(index); face && !visit(**face))
                return false;
            continue;
        }
        selectedTop = index.row();
        const FontBaseContainerPtr *slot = rowSlot(index);
        if (!slot || !*slot)
            continue;
        for (const FontPtr &face : withoutBroken ? (*slot)->nonBrokenFonts() : (*slot)->fonts())
            if (!visit(*face))
                return false;
    }
    return true;
}

bool LibraryController::selectionIsEmpty() const
{
    return m_selectionInRuns ? m_topRuns.empty() && m_faceRuns.empty() : m_selection.isEmpty();
}

bool LibraryController::walkSelectionInTally(const std::function<bool(int)> &row,
                                             const std::function<bool(int, int)> &face) const
{
    if (m_selectionInRuns)
        return walkRunsInRowOrder(m_topRuns, m_faceRuns, false, 0, int(m_rows.size()), row, face);
    int selectedTop = -1;
    for (const QModelIndex &index : std::as_const(m_selection)) {
        if (index.internalId() == 0) {
            selectedTop = index.row();
            if (!row(selectedTop))
                return false;
        } else if (const int top = int(index.internalId() - 1); top != selectedTop) {
            if (!face(top, index.row()))
                return false;
        }
    }
    return true;
}

std::function<FontList(qsizetype)> LibraryController::selectedFacesInParts() const
{
    struct Walk {
        QPointer<LibraryController> list;
        // The selection walked: holding it keeps its buffer, so an unchanged selection is the
        // same buffer.
        QModelIndexList rows;
        bool withoutBroken = false;
        qsizetype next = 0; // the index to go on from
        qsizetype nextChild = 0; // within a selected row, its face to go on from
        int selectedTop = -1;
    };
    if (m_selectionInRuns)
        return selectedFacesInRuns();
    auto walk = std::make_shared<Walk>(Walk{const_cast<LibraryController *>(this), m_selection, hideBroken()});
    return [walk](qsizetype most) {
        FontList faces;
        const LibraryController *list = walk->list;
        if (!list || list->m_selection.constData() != walk->rows.constData()
            || list->m_selection.size() != walk->rows.size())
            return faces;
        faces.reserve(std::min<qsizetype>(most, walk->rows.size()));
        while (walk->next < walk->rows.size() && faces.size() < most) {
            const QModelIndex &index = walk->rows.at(walk->next);
            if (index.internalId() != 0) {
                ++walk->next;
                if (int(index.internalId() - 1) != walk->selectedTop)
                    if (const FontPtr *face = list->faceSlot(index))
                        faces.append(*face);
                continue;
            }
            walk->selectedTop = index.row();
            const FontBaseContainerPtr *slot = list->rowSlot(index);
            const FontList *rowFaces =
                slot && *slot ? &(walk->withoutBroken ? (*slot)->nonBrokenFonts() : (*slot)->fonts()) : nullptr;
            if (takeRowFaces(faces, rowFaces, walk->nextChild, most))
                ++walk->next;
        }
        return faces;
    };
}

std::function<FontList(qsizetype)> LibraryController::selectedFacesInRuns() const
{
    struct Walk {
        QPointer<LibraryController> list;
        quint64 stamp = 0; // the runs walked
        bool withoutBroken = false;
        // Runs of rows and runs of faces of rows not selected, in row order.
        std::vector<SelectedRun> segments{};
        size_t next = 0; // the segment to go on from
        int done = 0; // its rows or faces given
        qsizetype nextChild = 0; // within a row, its face to go on from
    };
    auto walk = std::make_shared<Walk>(Walk{const_cast<LibraryController *>(this), m_runsStamp, hideBroken()});
    walk->segments.reserve(m_topRuns.size() + m_faceRuns.size());
    auto face = m_faceRuns.cbegin();
    for (const SelectedRun &run : m_topRuns) {
        for (; face != m_faceRuns.cend() && face->parent < run.first; ++face)
            walk->segments.push_back(*face);
        // A selected row gives its faces itself.
        while (face != m_faceRuns.cend() && face->parent <= run.last)
            ++face;
        walk->segments.push_back(run);
    }
    walk->segments.insert(walk->segments.end(), face, m_faceRuns.cend());
    return [walk](qsizetype most) {
        FontList faces;
        const LibraryController *list = walk->list;
        if (!list || !list->m_selectionInRuns || list->m_runsStamp != walk->stamp)
            return faces;
        faces.reserve(std::min<qsizetype>(most, 1024));
        const qsizetype rows = list->m_rows.size();
        while (walk->next < walk->segments.size() && faces.size() < most) {
            const SelectedRun &segment = walk->segments[walk->next];
            const int at = segment.first + walk->done;
            if (at > segment.last) {
                ++walk->next;
                walk->done = 0;
                walk->nextChild = 0;
                continue;
            }
            if (segment.parent >= 0) {
                ++walk->done;
                if (segment.parent < rows) {
                    const FontList &children = list->childFaces(*list->m_rows.at(segment.parent));
                    if (at < children.size())
                        faces.append(children.at(at));
                }
                continue;
            }
            const FontList *rowFaces = nullptr;
            if (at < rows && list->m_rows.at(at))
                rowFaces = &(walk->withoutBroken ? list->m_rows.at(at)->nonBrokenFonts() : list->m_rows.at(at)->fonts());
            if (takeRowFaces(faces, rowFaces, walk->nextChild, most))
                ++walk->done;
        }
        return faces;
    };
}

bool LibraryController::someNonServerFontsAreSelected() const
{
    // The first selected face tells: a list shows either a server's faces or local ones.
    bool nonServer = false;
    forEachSelectedFace([&nonServer](const Font &face) {
        nonServer = !face.isOnServer();
        return false;
    });
    return nonServer;
}

bool LibraryController::somePrintableFontsAreSelected() const
{
    return !forEachSelectedFace([](const Font &face) {
        if (face._isBroken())
            return true;
        return face.isOnServer() && face.isNotDownloadedFromServer() && face.canOnlyPreviewButNotDownload();
    });
}

double LibraryController::rowHeight(const QModelIndex &index, bool miniWindow) const
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("WYSIWYGfontList"))) {
        const FontBaseContainerPtr row = rowAt(index);
        const FontPtr face = row ? FontPtr() : faceAt(index);
        const bool single = face || (row && row->type() == FontObjectTypeContainer && row->count() == 1);
        const FontPtr shown = face ? face : (single ? row->firstFont() : FontPtr());
        if (single && shown && !shown->isNotDownloadedFromServer() && !shown->_isBroken())
            return double(defaults.integerForKey(QStringLiteral("WYSIWYGsize")));
    }
    return miniWindow ? 18.0 : 16.0;
}

void LibraryController::setScrollerPosition(double position)
{
    static const QList<int> kept{1, 6, 7, 8, 111, 112, 120, 121, 122};
    if (m_source && kept.contains(m_sourceType))
        m_source->setScrollerPosition(position);
}

LibraryController::StoreSearch LibraryController::storeSearchForRow(const QModelIndex &index) const
{
    FontBaseContainerPtr row = rowAt(index);
    FontPtr face = row ? FontPtr() : faceAt(index);
    if (row && row->type() == FontObjectTypeGroupingRow && row->count() == 1)
        face = row->firstFont(); // a grouping row of one face stands for it
    if (!face && row && row->type() == FontObjectTypeContainer && row->count() == 1)
        face = row->firstFont();
    if (face)
        return {true, face->psName()};
    if (!row)
        return {};
    if (row->type() == FontObjectTypeGroupingRow) {
        const QString family = row->sortableValueForColumnIdentifier(QStringLiteral("family"));
        return {false, family == QLatin1String("-") || family.isEmpty() ? row->title() : family};
    }
    const QString family = static_cast<const FontContainer &>(*row).family();
    return {false, family.isEmpty() ? row->title() : family};
}
