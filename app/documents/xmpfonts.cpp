/*
 * Pulls the font list out of XMP metadata by searching raw bytes for literal tags, so the metadata
 * can sit anywhere in the data and no whole XML document has to parse. Font lists are cut out
 * first, then their items; each item is decoded to text and its fields are looked up one by one.
 * The result maps PostScript names to field sets, and an error text can accompany fonts that were
 * read.
 */
#include "documents/xmpfonts.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace DocumentFonts {

namespace {

using Range = std::pair<qsizetype, qsizetype>; // start, length

// The ranges from each begin tag to the following end tag, end tags excluded; at most max.
std::vector<Range> xmlRanges(QByteArrayView data, QByteArrayView begin, QByteArrayView end,
                             size_t max)
{
    // With tags <a> and </a>, the data "<a>xy</a><a>" gives the single range (3, 2): the second
    // begin tag has no end tag, which stops the search.
    std::vector<Range> ranges;
    qsizetype from = 0;
    while (ranges.size() < max) {
        const qsizetype open = data.indexOf(begin, from);
        if (open < 0)
            break;
        const qsizetype start = open + begin.size();
        const qsizetype close = data.indexOf(end, start);
        if (close < 0)
            break;
        ranges.emplace_back(start, close - start);
        from = close + end.size();
    }
    return ranges;
}

// The text after the tag up to the next "<", with its character references resolved.
QString valueOf(const QString &item, const QString &tag)
{
    const qsizetype at = item.indexOf(tag, 0, Qt::CaseInsensitive);
    // A null result means the tag is missing or no "<" follows it; the caller then leaves the
    // field out.
    if (at < 0)
        return {};
    const qsizetype start = at + tag.size();
    const qsizetype end = item.indexOf(u'<', start);
    if (end < 0)
        return {};
    const QString raw = item.mid(start, end - start);
    // The wrapper element gives the reader a root: "A &amp; B" becomes "A & B", while a bare "A &
    // B" fails to parse and is returned as it stands.
    QXmlStreamReader reader(QStringLiteral("<e>") + raw + QStringLiteral("</e>"));
    if (reader.readNextStartElement()) {
        const QString text = reader.readElementText();
        if (!reader.hasError())
            return text;
    }
    return raw;
}

std::optional<QString> decodeItem(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    for (const char c : bytes) {
        if (uchar(c) > 0x7f)
            return std::nullopt;
    }
    return QString::fromLatin1(bytes);
}

} // namespace

ParseResult fontsInXmp(QByteArrayView data)
{
    static const std::pair<QString, QString> fields[] = {
        {QStringLiteral("<stFnt:fontName>"), kPostScriptName},
        {QStringLiteral("<stFnt:fontFamily>"), kFamilyName},
        {QStringLiteral("<stFnt:fontFace>"), kStyleName},
        {QStringLiteral("<stFnt:fontType>"), kFormatName},
        {QStringLiteral("<stFnt:versionString>"), kVersion},
        {QStringLiteral("<stFnt:fontFileName>"), kFileName},
    };

    ParseResult result;
    // Every item is read as XML: a document may hold only so many, over all its lists.
    size_t itemsLeft = kMaxXmpItems;
    std::vector<Range> bags = xmlRanges(data, "<xmpTPg:Fonts>", "</xmpTPg:Fonts>", kMaxXmpItems);
    if (bags.empty())
        bags = xmlRanges(data, "<xapTPg:Fonts>", "</xapTPg:Fonts>", kMaxXmpItems);
    for (const auto &[bagStart, bagLength] : bags) {
        const QByteArrayView bag = data.sliced(bagStart, bagLength);
        // Asking for one item more than allowed reveals an overflow without scanning the rest:
        // with 3 left and 5 present, 4 are found, 3 are kept and the outer loop ends after them.
        std::vector<Range> items = xmlRanges(bag, "<rdf:li rdf:parseType=\"Resource\">",
                                             "</rdf:li>", itemsLeft + 1);
        const bool tooMany = items.size() > itemsLeft;
        if (tooMany) {
            result.error = QCoreApplication::translate(
                               "DocumentFonts", "The document lists more than %1 fonts; only the "
                                                "first %1 of its list were read.")
                               .arg(kMaxXmpItems);
            items.resize(itemsLeft);
        }
        // Items skipped below, such as composite or nameless ones, still count against the limit.
        itemsLeft -= items.size();
        for (const auto &[start, length] : items) {
            // Item ranges are relative to the bag, not to the data.
            const std::optional<QString> item = decodeItem(bag.sliced(start, length));
            if (!item)
                continue;
            if (valueOf(*item, QStringLiteral("<stFnt:composite>")).toLower() == u"true")
                continue;
            FontInfo info;
            for (const auto &[tag, key] : fields) {
                const QString value = valueOf(*item, tag);
                if (!value.isNull())
                    info.insert(key, value);
            }
            const QString name = info.value(kPostScriptName);
            if (name.isEmpty())
                continue;
            // For a repeated name the entry with more fields wins; on a tie the earlier one stays.
            const auto existing = result.fonts.constFind(name);
            if (existing == result.fonts.cend() || existing->size() < info.size())
                result.fonts.insert(name, info);
        }
        if (tooMany)
            break;
    }
    return result;
}

} // namespace DocumentFonts
