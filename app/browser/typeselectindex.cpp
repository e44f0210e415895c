#include "browser/typeselectindex.h"

namespace {

// Stands for a first letter that a plain comparison can't decide: a name that is empty or
// begins with half of a surrogate pair.
constexpr char16_t kUndecided = 0xFFFF;

char16_t foldedFirst(QStringView text)
{
    if (text.isEmpty() || text.front().isSurrogate())
        return kUndecided;
    return text.front().toCaseFolded().unicode();
}

} // namespace

void TypeSelectIndex::clear()
{
    m_first = {};
    m_units = {};
    m_lengths = {};
    m_built = false;
}

void TypeSelectIndex::build(qsizetype count, const std::function<QStringView(qsizetype)> &title)
{
    m_units.resize(count * kKept);
    m_lengths.resize(count);
    m_first.resize(count);
    char16_t *units = m_units.data();
    for (qsizetype row = 0; row < count; ++row) {
        const QStringView name = title(row);
        const qsizetype kept = std::min(name.size(), kKept);
        std::copy_n(name.utf16(), kept, units + row * kKept);
        m_lengths[row] = quint8(kept);
        m_first[row] = foldedFirst(name);
    }
    m_built = true;
}

int TypeSelectIndex::order(QStringView name, QStringView typed)
{
    const qsizetype length = std::min(typed.size(), name.size());
    const int compared = name.left(length).compare(typed.left(length), Qt::CaseInsensitive);
    return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}

qsizetype TypeSelectIndex::firstMatch(QStringView typed, int expected,
                                      const std::function<QStringView(qsizetype)> &title) const
{
    const char16_t *units = m_units.constData();
    const char16_t *first = m_first.constData();
    // Caseless comparison folds letter by letter: names whose first letters differ once
    // folded are ordered by those letters alone.
    const char16_t typedFirst = foldedFirst(typed);
    for (qsizetype row = 0; row < m_lengths.size(); ++row) {
        if (typedFirst != kUndecided && first[row] != kUndecided && first[row] != typedFirst) {
            if ((first[row] < typedFirst ? -1 : 1) == expected)
                return row;
            continue;
        }
        const qsizetype kept = m_lengths.at(row);
        // Only the letters both have are compared: the kept ones do when the name ends
        // within them or the typed text does.
        const QStringView name = kept < kKept || typed.size() <= kKept
                                     ? QStringView(units + row * kKept, kept)
                                     : title(row);
        const int sign = order(name, typed);
        if (sign == 0 || sign == expected)
            return row;
    }
    return -1;
}
