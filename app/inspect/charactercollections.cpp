#include "inspect/charactercollections.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr char kBlocksPath[] = "/usr/share/unicode/Blocks.txt";

QString tr(const char *text) { return QCoreApplication::translate("CharacterCollections", text); }

CharacterCollection glyphVariants()
{
    CharacterCollection variants;
    variants.name = QStringLiteral("Glyph Variants");
    return variants;
}

QList<CharacterCollection> builtInCollections()
{
    const auto range = [](const char *name, uint32_t first, uint32_t extent) {
        CharacterCollection collection;
        collection.name = QString::fromLatin1(name);
        collection.first = first;
        collection.extent = extent;
        return collection;
    };
    return {range("Basic Latin", 0x0, 0x7F),          range("Latin-1 Supplement", 0x80, 0x7F),
            range("Latin Extended-A", 0x100, 0x7F),   range("Latin Extended-B", 0x180, 0xCF),
            range("Greek and Coptic", 0x370, 0x8F),   range("Cyrillic", 0x400, 0xFF),
            range("General Punctuation", 0x2000, 0x6F), range("Currency Symbols", 0x20A0, 0x2F),
            range("Letterlike Symbols", 0x2100, 0x4F), range("Arrows", 0x2190, 0x6F),
            range("Mathematical Operators", 0x2200, 0xFF), range("Box Drawing", 0x2500, 0x7F),
            range("Private Use Area", 0xE000, 0x18FF), glyphVariants()};
}

bool holds(const CharacterCollection &collection, uint32_t character)
{
    return collection.first && *collection.first <= character
        && uint64_t(character) <= uint64_t(*collection.first) + collection.extent;
}

} // namespace

QList<CharacterCollection> CharacterCollections::collectionsFromBlocksFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression kLine(
        QStringLiteral("^([0-9A-Fa-f]{4,6})\\.\\.([0-9A-Fa-f]{4,6});\\s*(.+?)\\s*$"));
    QList<CharacterCollection> collections;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096));
        const QRegularExpressionMatch match = kLine.match(line);
        if (!match.hasMatch())
            continue;
        bool okFirst = false, okLast = false;
        const uint32_t first = match.captured(1).toUInt(&okFirst, 16);
        const uint32_t last = match.captured(2).toUInt(&okLast, 16);
        if (!okFirst || !okLast || last < first || last > 0x10FFFF)
            continue;
        CharacterCollection collection;
        collection.name = match.captured(3);
        collection.first = first;
        collection.extent = last - first;
        collections.append(collection);
    }
    return collections;
}

QList<CharacterCollection> CharacterCollections::standardCollections()
{
    static const QList<CharacterCollection> kCollections = [] {
        QList<CharacterCollection> blocks = collectionsFromBlocksFile(QString::fromLatin1(kBlocksPath));
        if (blocks.isEmpty())
            return builtInCollections();
        blocks.append(glyphVariants());
        return blocks;
    }();
    return kCollections;
}

QString CharacterCollections::rangeText(const CharacterCollection &collection)
{
    if (!collection.first)
        return {};
    return QStringLiteral("{%1, %2}").arg(*collection.first).arg(collection.extent);
}

CharacterCollections::CharacterCollections(QList<CharacterCollection> all,
                                           const QStringList &hiddenRanges)
    : m_all(std::move(all))
{
    for (CharacterCollection &collection : m_all) {
        const QString range = rangeText(collection);
        collection.visible = range.isEmpty() || !hiddenRanges.contains(range);
    }
}

void CharacterCollections::countCharacters(const FontFileInfoWrapper *analysis)
{
    countCharactersInCollections(m_all, analysis);
}

bool CharacterCollections::relist(const QString &search, bool hideEmpty)
{
    QList<int> listed;
    for (int i = 0; i < m_all.size(); ++i) {
        const CharacterCollection &collection = m_all[i];
        if (hideEmpty && collection.numberOfChars == 0)
            continue;
        if (!search.isEmpty() && !tr(collection.name.toUtf8().constData()).contains(search, Qt::CaseInsensitive))
            continue;
        listed.append(i);
    }
    if (listed == m_listed)
        return false;
    m_listed = std::move(listed);
    return true;
}

QList<CharacterCollection> CharacterCollections::listedCollections() const
{
    QList<CharacterCollection> collections;
    collections.reserve(m_listed.size());
    for (int index : m_listed)
        collections.append(m_all[index]);
    return collections;
}

uint64_t CharacterCollections::visibleCharacterCount() const
{
    uint64_t total = 0;
    for (int index : m_listed)
        if (m_all[index].visible)
            total += m_all[index].numberOfChars;
    return total;
}

QString CharacterCollections::rowTitle(int row) const
{
    const CharacterCollection &collection = listed(row);
    return QStringLiteral("%1 (%2)").arg(tr(collection.name.toUtf8().constData())).arg(collection.numberOfChars);
}

bool CharacterCollections::toggle(int row)
{
    if (row < 0 || row >= m_listed.size() || listed(row).numberOfChars == 0)
        return false;
    CharacterCollection &collection = m_all[m_listed[row]];
    collection.visible = !collection.visible;
    return true;
}

void CharacterCollections::setListedVisible(bool visible)
{
    for (int index : m_listed)
        m_all[index].visible = visible;
}

QStringList CharacterCollections::hiddenRanges() const
{
    QStringList hidden;
    for (const CharacterCollection &collection : m_all)
        if (!collection.visible && collection.first)
            hidden.append(rangeText(collection));
    return hidden;
}

QVariantList CharacterCollections::asVariantList() const
{
    QVariantList list;
    for (const CharacterCollection &collection : m_all)
        list.append(QVariantMap{{QStringLiteral("range"), rangeText(collection)},
                                {QStringLiteral("visible"), collection.visible}});
    return list;
}

std::pair<uint64_t, uint64_t> CharacterCollections::highlightForRow(int row, bool highlighting) const
{
    if (!highlighting || row < 0 || row >= m_listed.size())
        return {0, 0};
    const CharacterCollection &collection = listed(row);
    if (!collection.numberOfChars || !collection.visible)
        return {0, 0};
    if (!collection.first)
        return {CharacterMapModel::kNotFound, 0};
    return {*collection.first, collection.extent};
}

QString CharacterCollections::titleForCharacter(uint32_t character) const
{
    for (const CharacterCollection &collection : m_all)
        if (holds(collection, character))
            return tr(collection.name.toUtf8().constData());
    return {};
}
