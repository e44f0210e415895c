/*
 * Holds the value rules behind the component editors as free functions without controls. Most of
 * them take a value or list and return the corrected one, leaving the caller to store it. The
 * Unicode range list is the exception: it is read from a system file once and kept, and the title
 * lookup and the search both draw on it.
 */
#include "print/componentediting.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>

using namespace PrintConfig;

namespace ComponentEditing {

namespace {
constexpr char kBlocksPath[] = "/usr/share/unicode/Blocks.txt";

bool lessNumerically(const QString &a, const QString &b)
{
    return compareNumerically(a, b) < 0;
}
} // namespace

bool updateValueIfNeeded(Component &component, const QString &key, const QVariant &value)
{
    // A missing key is stored even when the value is an invalid QVariant, because absence and
    // equality are tested separately.
    const auto it = component.constFind(key);
    if (it != component.constEnd() && *it == value)
        return false;
    component.insert(key, value);
    return true;
}

qint64 correctedBandHeight(qint64 height)
{
    return std::max<qint64>(height, 10);
}

qint64 correctedMaxLines(qint64 lines)
{
    return lines <= 0 ? 1 : lines;
}

qint64 correctedCellsPerRow(qint64 cellsPerRow)
{
    return std::max<qint64>(cellsPerRow, 3);
}

Qt::Alignment imageAlignment(int position, int verticalPosition, int pageNumber)
{
    const bool odd = pageNumber % 2 != 0;
    Qt::Alignment horizontal = Qt::AlignLeft;
    // Positions 3 and 4 mirror each other: 3 is left on odd pages and right on even ones, 4 the
    // reverse. Position 0 and unknown values stay left.
    if (position == 1)
        horizontal = Qt::AlignHCenter;
    else if (position == 2 || (position == 3 && !odd) || (position == 4 && odd))
        horizontal = Qt::AlignRight;
    const Qt::Alignment vertical = verticalPosition == 0   ? Qt::AlignTop
                                   : verticalPosition == 2 ? Qt::AlignBottom
                                                           : Qt::AlignVCenter;
    return horizontal | vertical;
}

QStringList titlesInOrder(const QStringList &order, const QSet<QString> &chosen)
{
    QStringList titles;
    // Walking the order rather than the set gives a stable result, as a QSet has no defined order;
    // chosen titles missing from the order are dropped.
    for (const QString &title : order)
        if (chosen.contains(title))
            titles.append(title);
    return titles;
}

const QList<UnicodeRange> &unicodeRanges()
{
    // Filled on the first call and never again, so the file is read once per run.
    static const QList<UnicodeRange> ranges = [] {
        QList<UnicodeRange> list;
        QFile file(QString::fromLatin1(kBlocksPath));
        if (file.open(QIODevice::ReadOnly)) {
            // "0000..007F; Basic Latin"; ranges are visited with their last code point.
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                if (line.isEmpty() || line.startsWith('#'))
                    continue;
                const qsizetype dots = line.indexOf("..");
                const qsizetype semicolon = line.indexOf(';');
                // Also rejects a line without a semicolon, whose index of -1 is below that of the
                // dots.
                if (dots < 0 || semicolon < dots)
                    continue;
                bool ok1 = false;
                bool ok2 = false;
                const qint64 first = line.left(dots).toLongLong(&ok1, 16);
                const qint64 last = line.mid(dots + 2, semicolon - dots - 2).toLongLong(&ok2, 16);
                if (!ok1 || !ok2 || last < first)
                    continue;
                // The second number is last minus first: "0080..00FF" becomes "{128, 127}". Stored
                // range texts are matched as strings, so this format must not change.
                list.append({QString::fromUtf8(line.mid(semicolon + 1).trimmed()),
                             QStringLiteral("{%1, %2}").arg(first).arg(last - first)});
            }
        } else {
            qWarning("The Unicode block list %s is missing", kBlocksPath);
        }
        // Added even when the file is missing, so the list is never empty. Its empty range text is
        // also its key in titleForRange.
        list.append({QCoreApplication::translate("Print", "Glyph Variants"), QString()});
        return list;
    }();
    return ranges;
}

QString titleForRange(const QString &range)
{
    static const QHash<QString, QString> titles = [] {
        QHash<QString, QString> map;
        for (const UnicodeRange &entry : unicodeRanges())
            map.insert(entry.range, entry.title);
        return map;
    }();
    return titles.value(range);
}

QList<UnicodeRange> rangesMatching(const QString &search)
{
    if (search.isEmpty())
        return unicodeRanges();
    QList<UnicodeRange> matching;
    for (const UnicodeRange &entry : unicodeRanges())
        if (entry.title.contains(search, Qt::CaseInsensitive))
            matching.append(entry);
    return matching;
}

QStringList sortedRanges(QStringList ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(), lessNumerically);
    return ranges;
}

QStringList sortedSizes(QStringList sizes)
{
    std::stable_sort(sizes.begin(), sizes.end(), lessNumerically);
    // Sorting ascending and then reversing puts the largest first: 9, 72, 10 becomes 72, 10, 9.
    std::reverse(sizes.begin(), sizes.end());
    return sizes;
}

QString addedSize(const QStringList &sizes)
{
    // An empty list gives "1", and entries that are not numbers count as 0; 12 and 72 give "73".
    qint64 largest = 0;
    for (const QString &size : sizes)
        largest = std::max(largest, size.toLongLong());
    return QString::number(largest + 1);
}

std::optional<QString> acceptedSize(const QString &entry, const QStringList &sizes, int row)
{
    bool ok = false;
    const qint64 value = entry.trimmed().toLongLong(&ok);
    // Writing the number anew normalizes the entry: " -024 " becomes "24", so the text comparison
    // below finds duplicates. The smallest qint64 is excluded because its absolute value does not
    // fit the type.
    const QString text = QString::number(ok && value != LLONG_MIN ? std::abs(value) : 0);
    if (text == QLatin1String("0"))
        return std::nullopt;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != row && sizes.at(i) == text)
            return std::nullopt;
    return text;
}

} // namespace ComponentEditing
