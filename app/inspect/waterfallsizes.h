#pragma once

#include <QList>
#include <QString>

class UserDefaults;

// The point sizes of the waterfall preview ("infoWaterfallSizes"), largest first. Sizes are
// kept within kMinimum..kMaximum so a stored or typed value can't make the preview
// rasterise without bound.
class WaterfallSizes
{
public:
    static constexpr int kMinimum = 3;
    static constexpr int kMaximum = 500;
    static QString preferenceKey() { return QStringLiteral("infoWaterfallSizes"); }
    static QList<int> defaultSizes() { return {72, 48, 36, 24, 18, 14, 12, 10, 9}; }
    static void registerDefaults(UserDefaults &defaults);

    explicit WaterfallSizes(UserDefaults &defaults);

    const QList<int> &sizes() const { return m_sizes; }
    // Appends the largest size + 1 (or the next free size below the maximum); its row.
    int add();
    bool canRemove(int row) const { return row >= 0 && row < m_sizes.size() && m_sizes.size() > 1; }
    bool remove(int row);
    // A new value for the row: refused when out of range or held by another row. The row
    // that holds the value afterwards, or -1 when refused.
    int edit(int row, int value);
    void reset();

private:
    void sortAndStore();

    UserDefaults &m_defaults;
    QList<int> m_sizes;
};
