// The rows' tally, which counts a selection of the library list and tells of its files.
#include "browser/librarycontroller.h"
#include "browser/librarycontroller_limits.h"

std::shared_ptr<LibraryController::RowsTally> LibraryController::takeTallyOfPreviousRows()
{
    if (m_tally && m_tally->resetStamp == m_resetStamp - 1)
        return std::exchange(m_tally, {});
    return {};
}

void LibraryController::restoreTally(std::shared_ptr<RowsTally> kept)
{
    // Stamped with the reset under way, as it ends.
    if (kept)
        kept->resetStamp = m_resetStamp + 1;
    m_tally = std::move(kept);
}

SelectionTally::Counts LibraryController::selectionCounts(bool withoutBroken) const
{
    // The list's own counts hold every face of its rows, damaged ones too.
    if (!withoutBroken && selectionIsTheWholeList()) {
        const auto files = qint64(numberOfContainers());
        return {qint64(numberOfFonts()), files, qint64(numberOfFamilies()),
                files > 0 && qint64(numberOfSuitcases()) == files};
    }
    if (m_selectionInRuns) {
        const SelectionTally &tally = rowsTally();
        return tally.countOf(selectionSpans(tally), withoutBroken);
    }
    // As forEachSelectedFace walks the selection: a selected row stands for its faces.
    SelectionTally::Count count(rowsTally(), withoutBroken);
    walkSelectionInTally([&count](int top) { count.addRow(top); return true; },
                         [&count](int top, int child) { count.addFace(top, child); return true; });
    return count.result();
}

std::optional<SelectionTally::Counts> LibraryController::largeSelectionCounts(bool withoutBroken) const
{
    const bool withoutAWalk = (!withoutBroken && selectionIsTheWholeList()) || tallyIsCurrent();
    if (!withoutAWalk && !moreFacesSelectedThan(kSelectionWorthATally - 1))
        return std::nullopt;
    return selectionCounts(withoutBroken);
}

bool LibraryController::moreFacesSelectedThan(qsizetype most) const
{
    // The spans stand for the faces the walk visits, each once: a run of rows is its faces.
    if (!m_selectionCollected && m_selectionInRuns && tallyIsCurrent()) {
        qsizetype faces = 0;
        for (const SelectionTally::Span &span : selectionSpans(m_tally->tally))
            faces += qsizetype(span.end - span.first);
        return faces > most;
    }
    qsizetype faces = 0;
    forEachSelectedFace([&faces, most](const Font &) { return ++faces <= most; });
    return faces > most;
}

bool LibraryController::tallyIsCurrent() const
{
    return m_tally && m_tally->resetStamp == m_resetStamp && m_tally->hideBroken == hideBroken();
}

const SelectionTally &LibraryController::rowsTally() const
{
    if (!tallyIsCurrent()) {
        auto made = std::make_shared<RowsTally>();
        made->tally.make(m_rows, [this](const FontBaseContainer &row) -> const FontList & { return childFaces(row); });
        made->resetStamp = m_resetStamp;
        made->hideBroken = hideBroken();
        m_tally = std::move(made);
    }
    return m_tally->tally;
}

SelectionTally::Spans LibraryController::selectionSpans(const SelectionTally &tally) const
{
    // In row order, as walkRunsInRowOrder visits them: the faces of a selected row are its own.
    SelectionTally::Spans spans;
    spans.reserve(m_topRuns.size() + m_faceRuns.size());
    auto top = m_topRuns.cbegin();
    for (const SelectedRun &faces : m_faceRuns) {
        for (; top != m_topRuns.cend() && top->last < faces.parent; ++top)
            tally.appendRows(spans, top->first, top->last);
        if (top == m_topRuns.cend() || top->first > faces.parent)
            tally.appendFaces(spans, faces.parent, faces.first, faces.last);
    }
    for (; top != m_topRuns.cend(); ++top)
        tally.appendRows(spans, top->first, top->last);
    return spans;
}
