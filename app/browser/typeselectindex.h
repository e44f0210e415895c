#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// The first letters of every row's name side by side, for type-to-select: a long list is
// read from one short block of memory instead of from each row object in turn. The answer is
// the one a look at each row's whole name gives.
class TypeSelectIndex
{
public:
    // Letters kept of each name; longer typed text reads the names themselves.
    static constexpr qsizetype kKept = 12;

    bool isBuilt() const { return m_built; }
    qsizetype rowCount() const { return m_lengths.size(); }
    void clear();
    // `title(row)` for rows 0..count-1, in the list's order.
    void build(qsizetype count, const std::function<QStringView(qsizetype)> &title);

    // How a name compares with the typed letters over the letters both have, ignoring case:
    // -1, 0 or 1.
    static int order(QStringView name, QStringView typed);
    // The first row whose name equals the typed letters or sorts on the side `expected`
    // (1: after them, -1: before them); -1 when none does. `title` gives a row's whole name
    // when the kept letters are not enough.
    qsizetype firstMatch(QStringView typed, int expected, const std::function<QStringView(qsizetype)> &title) const;

private:
    QList<char16_t> m_first; // each name's first letter, folded
    QList<char16_t> m_units; // kKept a row
    QList<quint8> m_lengths;
    bool m_built = false;
};
