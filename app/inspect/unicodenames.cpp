#include "inspect/unicodenames.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

constexpr char kUnicodeDataPath[] = "/usr/share/unicode/UnicodeData.txt";

struct NameTable
{
    struct Entry
    {
        char32_t character;
        uint32_t offset; // into names, the name ends at the next line feed
    };
    // Ranges whose names are the prefix and the code in hex.
    struct Range
    {
        char32_t first;
        char32_t last;
        QString prefix;
    };
    QByteArray names;
    std::vector<Entry> entries;
    std::vector<Range> ranges;
};

QString generatedPrefix(QByteArrayView rangeName)
{
    if (rangeName.startsWith("CJK Ideograph"))
        return QStringLiteral("CJK UNIFIED IDEOGRAPH-");
    if (rangeName.startsWith("Tangut Ideograph"))
        return QStringLiteral("TANGUT IDEOGRAPH-");
    return {};
}

NameTable loadTable()
{
    NameTable table;
    QFile file(QString::fromLatin1(kUnicodeDataPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Character names not available: %s is missing", kUnicodeDataPath);
        return table;
    }
    table.names = file.readAll();
    const QByteArray &data = table.names;
    char32_t rangeFirst = 0;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line(data.constData() + start, end - start);
        const qsizetype first = line.indexOf(';');
        const qsizetype second = first > 0 ? line.indexOf(';', first + 1) : -1;
        bool ok = false;
        const uint code = second > 0 ? line.first(first).toUInt(&ok, 16) : 0;
        if (ok && code <= 0x10FFFF) {
            const QByteArrayView name = line.sliced(first + 1, second - first - 1);
            if (name.endsWith(", First>")) {
                rangeFirst = code;
            } else if (name.endsWith(", Last>")) {
                const QString prefix = generatedPrefix(name.sliced(1));
                if (!prefix.isEmpty() && rangeFirst <= code)
                    table.ranges.push_back({rangeFirst, char32_t(code), prefix});
            } else if (!name.startsWith('<')) {
                table.entries.push_back({char32_t(code), uint32_t(start + first + 1)});
            }
        }
        start = end + 1;
    }
    // The file is sorted; a damaged copy must not break the search.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const auto &a, const auto &b) { return a.character < b.character; });
    return table;
}

const NameTable &nameTable()
{
    static const NameTable table = loadTable();
    return table;
}

} // namespace

QString UnicodeNames::nameForCharacter(char32_t character)
{
    const NameTable &table = nameTable();
    const auto it = std::lower_bound(
        table.entries.begin(), table.entries.end(), character,
        [](const NameTable::Entry &entry, char32_t value) { return entry.character < value; });
    if (it != table.entries.end() && it->character == character) {
        const qsizetype end = table.names.indexOf(';', it->offset);
        return QString::fromLatin1(table.names.constData() + it->offset, end - it->offset);
    }
    for (const NameTable::Range &range : table.ranges) {
        if (range.first <= character && character <= range.last)
            return range.prefix + QString::number(uint(character), 16).toUpper();
    }
    return {};
}
