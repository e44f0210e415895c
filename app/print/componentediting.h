#pragma once

// The rules of the component editors that do not depend on their controls: corrected values,
// orders kept in the stored lists, the range list of the characters editor and the alignment
// of a band's background image.

#include "print/printconfiguration.h"

#include <QList>
#include <QSet>

#include <optional>

namespace ComponentEditing {

// Stores the value only when it differs from the stored one; true when it stored.
bool updateValueIfNeeded(PrintConfig::Component &component, const QString &key, const QVariant &value);

qint64 correctedBandHeight(qint64 height);      // at least 10
qint64 correctedMaxLines(qint64 lines);         // 1 for 0 or less
qint64 correctedCellsPerRow(qint64 cellsPerRow); // at least 3

// Where a band's background image sits: horizontal position 0–4 (3 and 4 alternate with the
// page), vertical 0 top, 2 bottom, anything else the middle.
Qt::Alignment imageAlignment(int position, int verticalPosition, int pageNumber);

// --- Information ---

// The titles of `order` that the set holds, in that order.
QStringList titlesInOrder(const QStringList &order, const QSet<QString> &chosen);

// --- Characters ---

struct UnicodeRange
{
    QString title;
    QString range; // "{location, length}"; empty for the glyph variants
};
// The Unicode blocks of the character database, then the glyph variants.
const QList<UnicodeRange> &unicodeRanges();
// The shown title of a range text; empty for one that is not in the list.
QString titleForRange(const QString &range);
// The ranges whose titles contain the text in any case; all for an empty text.
QList<UnicodeRange> rangesMatching(const QString &search);
// Ascending by numeric text comparison, as "selectedUnicodeRanges" is kept.
QStringList sortedRanges(QStringList ranges);

// --- Waterfall ---

// Descending by value, as "waterfallSizes" is kept.
QStringList sortedSizes(QStringList sizes);
// The size a click on the add button appends: the largest plus 1.
QString addedSize(const QStringList &sizes);
// The text an edit of the size in `row` is stored as (its absolute value), or nothing when
// the entry is no number, zero, or held by another row.
std::optional<QString> acceptedSize(const QString &entry, const QStringList &sizes, int row);

} // namespace ComponentEditing
