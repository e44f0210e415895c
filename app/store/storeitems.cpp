/*
 * Builds item trees from the store's reply dictionaries and rewrites a few entries for display on
 * the way. Construction runs from the root down: the catalogue constructors make their children
 * first and then put the children's finished dictionaries back into their own, so a parent's infos
 * hold the rewritten rows. Weights are flattened with their materials and checked for price and
 * licence count; refused ones are only counted, and refusedCount adds these up over the tree.
 * Sorting walks the same tree and reorders the child vectors in place. Split feature lists and
 * computed prices come from a cache that each thread has for itself.
 */
#include "store/storeitems.h"

#include "additions/deferredrelease.h"
#include "additions/localization.h"
#include "library/prompt.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace StoreItems {

QString formatName(const QString &code)
{
    if (code == QLatin1String("PS"))
        return QStringLiteral("PostScript");
    if (code == QLatin1String("TT"))
        return QStringLiteral("TrueType");
    if (code == QLatin1String("OT"))
        return QStringLiteral("OpenType");
    return code;
}

QString extendedFormatName(const QString &code, const QString &flavour)
{
    if (code == QLatin1String("PS"))
        return QStringLiteral("PostScript");
    if (code == QLatin1String("TT"))
        return QStringLiteral("TrueType");
    if (code == QLatin1String("OT")) {
        // Looked up once: catalogues hold tens of thousands of rows.
        static const QString postScript = localizedString("OpenType (PostScript Flavored)");
        static const QString trueType = localizedString("OpenType (TrueType Flavored)");
        if (flavour == QLatin1String("ps"))
            return postScript;
        if (flavour == QLatin1String("tt"))
            return trueType;
        // A missing or unfamiliar flavour still names the format, without the addition in
        // brackets.
        return QStringLiteral("OpenType");
    }
    // Null, not just empty: rewriteFormat tests isNull and then leaves "formatextended" out.
    return {};
}

QString orderDateText(qint64 secondsSince1970)
{
    // The day depends on the zone: 23:30 UTC is already the next day at UTC+1.
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime).toString(QStringLiteral("dd.MM.yyyy"));
}

namespace {

// ASCII digits only, so a sign, an exponent or digits of other scripts fail. Empty text passes,
// which is why the callers test for emptiness themselves.
bool digitsOnly(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool isValidPrice(const QString &input)
{
    const QStringView text = QStringView(input).trimmed();
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // "12.50" splits into "12" and "50" and passes. "12." fails for its empty fraction, ".5" for
    // its empty whole part, and "1.2.3" because everything after the first point, "2.3", is too
    // long. Without a point the empty fraction is allowed.
    return !whole.isEmpty() && whole.size() <= 9 && fraction.size() <= 2 && (point < 0 || !fraction.isEmpty())
           && digitsOnly(whole) && digitsOnly(fraction);
}

bool isValidLicenseCount(const QString &input)
{
    const QStringView text = QStringView(input).trimmed();
    // The length is tested before toInt, so the number cannot overflow. Leading zeros count
    // towards the five characters: "00012" passes as 12, "000012" fails.
    return !text.isEmpty() && text.size() <= 5 && digitsOnly(text) && text.toInt() >= 1;
}

void reportRefusedItems(int count)
{
    // A caller can pass its count without testing it first.
    if (count <= 0)
        return;
    Prompt::current().alert(localizedString("Fonts Left Out"),
                            localizedString("The store gave %1 font(s) a price or licence count that cannot be "
                                            "right (negative, not a number or far too large). They are not "
                                            "offered; please try again later.")
                                .arg(count),
                            {localizedString("OK")}, Prompt::Style::Warning);
}

} // namespace StoreItems

namespace {

const QString kFormat = QStringLiteral("format");
const QString kFormatExtended = QStringLiteral("formatextended");
const QString kPackContent = QStringLiteral("packContent");
const QString kSortKey = QStringLiteral("sortkey");

const QString kMaterials = QStringLiteral("materials");
const QString kFeatures = QStringLiteral("cf");
const QString kPrice = QStringLiteral("price");

// A catalogue repeats its feature lists and prices row after row: each distinct text is
// split or priced once per thread and the result shared by every row that has it.
struct RowTexts
{
    // A full cache is emptied whole. Rows made earlier keep their values, since each holds its own
    // QVariant.
    static constexpr qsizetype kMaxEntries = 1024;
    QHash<QString, QVariant> features;
    QHash<QString, QVariant> prices;
    double pricesVatFactor = 1.0;
};

RowTexts &rowTexts()
{
    thread_local RowTexts texts;
    return texts;
}

// "format" as a name, "formatextended" beside it where the code has one. `rawCode` receives
// the code as the reply gave it (empty without one).
void rewriteFormat(QVariantMap &infos, bool extended, QString *rawCode = nullptr)
{
    const auto it = infos.constFind(kFormat);
    if (it == infos.constEnd())
        return;
    // Copied before the insert below, which overwrites the entry the iterator points to.
    const QString code = it->toString();
    if (rawCode)
        *rawCode = code;
    infos.insert(kFormat, StoreItems::formatName(code));
    if (!extended)
        return;
    const QString name = StoreItems::extendedFormatName(code, infos.value(QStringLiteral("flavour")).toString());
    if (!name.isNull())
        infos.insert(kFormatExtended, name);
}

// "cf": the feature codes as a list; absent gives an empty list.
void splitFeatures(QVariantMap &infos)
{
    const auto it = infos.constFind(kFeatures);
    if (it == infos.constEnd()) {
        infos.insert(kFeatures, QVariantList());
        return;
    }
    const QString text = it->toString();
    auto &cache = rowTexts().features;
    const auto known = cache.constFind(text);
    if (known != cache.constEnd()) {
        infos.insert(kFeatures, *known);
        return;
    }
    QVariantList parts;
    // Empty parts stay and nothing is trimmed: "liga,,kern" gives three entries, the middle one
    // empty.
    for (const QString &code : text.split(u','))
        parts.append(code);
    if (cache.size() >= RowTexts::kMaxEntries)
        cache.clear();
    infos.insert(kFeatures, cache.insert(text, parts).value());
}

// "price" read as a single-precision number, times the factor, with two decimals.
QVariant priceWithVat(const QVariantMap &infos, double vatFactor)
{
    const QString text = infos.value(kPrice).toString();
    RowTexts &texts = rowTexts();
    // Prices are cached by their text alone, so results of another factor must go before the
    // lookup.
    if (texts.pricesVatFactor != vatFactor) {
        texts.prices.clear();
        texts.pricesVatFactor = vatFactor;
    }
    const auto known = texts.prices.constFind(text);
    if (known != texts.prices.constEnd())
        return *known;
    // A missing or unreadable price reads as 0 and gives "0.00". With a factor of 1.19, "19.99"
    // becomes 23.788 and is kept as the text "23.79".
    const float price = text.toFloat();
    if (texts.prices.size() >= RowTexts::kMaxEntries)
        texts.prices.clear();
    return texts.prices.insert(text, QString::asprintf("%.2f", double(price) * vatFactor)).value();
}

// The weight's entries with the material's over them, without "materials"; both are
// walked in key order, so every entry is placed at the end without a search.
QVariantMap mergedWeight(const QVariantMap &weight, const QVariantMap &material)
{
    QVariantMap merged;
    auto w = weight.cbegin();
    auto m = material.cbegin();
    while (w != weight.cend() || m != material.cend()) {
        // Takes the weight's entry only while its key sorts before the material's. For a weight
        // with id and name and a material with format and name, the result is filled as format,
        // id, then the material's name.
        if (m == material.cend() || (w != weight.cend() && w.key() < m.key())) {
            if (w.key() != kMaterials)
                merged.insert(merged.cend(), w.key(), w.value());
            ++w;
            continue;
        }
        if (w != weight.cend() && !(m.key() < w.key()))
            ++w; // the material's entry replaces the weight's
        if (m.key() != kMaterials)
            merged.insert(merged.cend(), m.key(), m.value());
        ++m;
    }
    return merged;
}

// Text with text and number with number; a number before a text.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Any other type, a missing value included, is compared through toString. A missing key
    // therefore comes after numbers but before non-empty text, and two missing ones are equal.
    const auto isNumber = [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
    };
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isNumber(a) != isNumber(b))
        return isNumber(a) ? -1 : 1;
    return a.toString().compare(b.toString());
}

QVariantList listOf(const QVariantMap &dictionary, const QString &key)
{
    // A missing key gives an empty list, so the constructors' loops simply do not run.
    return dictionary.value(key).toList();
}

} // namespace

StoreLibraryValuePack::StoreLibraryValuePack(QVariantMap dictionary, StoreLibraryFamilyWeight *parent)
    : m_infos(std::move(dictionary)), m_parent(parent)
{
    // Needs the raw format code; the weight puts its own into the member's dictionary beforehand.
    rewriteFormat(m_infos, true);
    splitFeatures(m_infos);
}

int StoreLibraryValuePack::sortValuePackItem(const StoreLibraryValuePack &other) const
{
    return compareValues(m_infos.value(kSortKey), other.m_infos.value(kSortKey));
}

StoreLibraryFamilyWeight::StoreLibraryFamilyWeight(QVariantMap dictionary, StoreLibraryFamily *parent,
                                                   double vatFactor)
    : m_infos(std::move(dictionary)), m_parent(parent)
{
    // The pack members need the code itself: from the next line on m_infos holds the display name,
    // which extendedFormatName would not recognise.
    QString rawFormat;
    rewriteFormat(m_infos, true, &rawFormat);
    m_infos.insert(QStringLiteral("priceWithVat"), priceWithVat(m_infos, vatFactor));
    if (m_infos.contains(kPackContent)) {
        for (const QVariant &member : listOf(m_infos, kPackContent)) {
            if (member.typeId() != QMetaType::QVariantMap)
                continue;
            QVariantMap copy = member.toMap();
            // The weight's code replaces any the member brought, so a pack shows one format
            // throughout.
            if (!rawFormat.isEmpty())
                copy.insert(kFormat, rawFormat);
            m_pack.push_back(std::make_unique<StoreLibraryValuePack>(std::move(copy), this));
        }
        // Ascending, the order that m_descending = false stands for; members with equal sort keys
        // keep the reply's order.
        std::stable_sort(m_pack.begin(), m_pack.end(), [](const auto &a, const auto &b) {
            return a->sortValuePackItem(*b) < 0;
        });
        // The views read the members' own dictionaries.
        QVariantList members;
        for (const auto &member : m_pack)
            members.append(member->infos());
        // The key stays even when no member was usable, so isValuePack can be true while count is
        // 0.
        m_infos.insert(kPackContent, members);
    }
    splitFeatures(m_infos);
}

void StoreLibraryFamilyWeight::sortValuePackDescending(bool descending)
{
    // Reversing is a toggle: a call for the order already in place must do nothing, or it would
    // flip the pack back.
    if (!isValuePack() || descending == m_descending)
        return;
    std::reverse(m_pack.begin(), m_pack.end());
    // The dictionary's list is reversed along with m_pack, so that an index means the same member
    // in both.
    QVariantList members = m_infos.value(kPackContent).toList();
    std::reverse(members.begin(), members.end());
    m_infos.insert(kPackContent, members);
    m_descending = descending;
}

StoreLibraryFamily::StoreLibraryFamily(QVariantMap dictionary, StoreLibraryItem *parent, double vatFactor)
    : m_infos(std::move(dictionary)), m_parent(parent)
{
    // One row per material of each weight: the weight's entries, the material's over them.
    for (const QVariant &weight : listOf(m_infos, QStringLiteral("weights"))) {
        const QVariantMap weightInfos = weight.toMap();
        // A weight with two materials gives two rows; one without materials gives none.
        for (const QVariant &material : listOf(weightInfos, kMaterials)) {
            if (material.typeId() != QMetaType::QVariantMap)
                continue;
            QVariantMap merged = mergedWeight(weightInfos, material.toMap());
            // A price or count that cannot be right is never shown, let alone sold.
            const auto price = merged.constFind(kPrice);
            const auto count = merged.constFind(QStringLiteral("licensecount"));
            // Only entries that are present are tested, so a row without a price or count is kept.
            if ((price != merged.constEnd() && !StoreItems::isValidPrice(price->toString()))
                || (count != merged.constEnd() && !StoreItems::isValidLicenseCount(count->toString()))) {
                // Counted per material: a weight refused in two of them adds two.
                ++m_refused;
                continue;
            }
            // Moved in: the weight's own rewrites then copy nothing.
            m_weights.push_back(std::make_unique<StoreLibraryFamilyWeight>(std::move(merged), this, vatFactor));
        }
    }
    // Read back from the finished weights, so the rows carry the rewritten names, prices and
    // packs. They replace the nested reply list with one flat row per kept material.
    QVariantList rows;
    rows.reserve(qsizetype(m_weights.size()));
    for (const auto &weight : m_weights) {
        rows.append(weight->infos());
        // Asks for members and not for isValuePack, since a pack can be empty.
        m_weightWithPackMembers = m_weightWithPackMembers || weight->count() > 0;
    }
    m_infos.insert(QStringLiteral("weights"), rows);
}

void StoreLibraryFamily::sortFamilyWeightsWithParameters(const QVariantMap &parameters)
{
    // Pack members follow a direction of their own; the two keys below order only the weights.
    const bool packDescending = parameters.value(QStringLiteral("sortNamesDescendingInValuePacks")).toBool();
    for (const auto &weight : m_weights)
        weight->sortValuePackDescending(packDescending);
    const QString primary = parameters.value(QStringLiteral("primKey")).toString();
    const bool primaryDesc = parameters.value(QStringLiteral("primarySortsDesc")).toBool();
    const QString secondary = parameters.value(QStringLiteral("secondaryKey")).toString();
    const bool secondaryDesc = parameters.value(QStringLiteral("secondarySortsDesc")).toBool();
    std::stable_sort(m_weights.begin(), m_weights.end(), [&](const auto &a, const auto &b) {
        // Value packs come first whichever way the keys sort.
        if (a->isValuePack() != b->isValuePack())
            return a->isValuePack();
        int order = compareValues(a->infos().value(primary), b->infos().value(primary));
        if (order != 0)
            return primaryDesc ? order > 0 : order < 0;
        order = compareValues(a->infos().value(secondary), b->infos().value(secondary));
        // Descending asks for order > 0 instead of negating the ascending test: equal rows must
        // answer false both ways round, as std::stable_sort requires a strict order. Rows equal in
        // both keys keep their present order.
        return secondaryDesc ? order > 0 : order < 0;
    });
}

StoreLibraryItem::StoreLibraryItem(const QVariantMap &dictionary, double vatFactor) : m_infos(dictionary)
{
    for (const QVariant &family : listOf(m_infos, QStringLiteral("families")))
        if (family.typeId() == QMetaType::QVariantMap)
            m_families.push_back(std::make_unique<StoreLibraryFamily>(family.toMap(), this, vatFactor));
    QVariantList families;
    for (const auto &family : m_families)
        families.append(family->infos());
    m_infos.insert(QStringLiteral("families"), families);
}

void StoreLibraryItem::sortFamilyWeightsWithParameters(const QVariantMap &parameters)
{
    for (const auto &family : m_families)
        family->sortFamilyWeightsWithParameters(parameters);
}

std::unique_ptr<StoreItem> StoreItem::storeItemWithArray(const QVariantList &families, double vatFactor)
{
    auto root = std::make_unique<StoreItem>();
    root->m_hasFamilies = true;
    root->m_families.reserve(size_t(families.size()));
    // These families have no library above them, so their parent() is null.
    for (const QVariant &family : families)
        if (family.typeId() == QMetaType::QVariantMap)
            root->m_families.push_back(std::make_unique<StoreLibraryFamily>(family.toMap(), nullptr, vatFactor));
    return root;
}

std::unique_ptr<StoreItem> StoreItem::libraryStoreItemWithArray(const QVariantList &libraries, double vatFactor)
{
    auto root = std::make_unique<StoreItem>();
    // count() and hasFamilies() go by this flag, so it must match the vector filled here; its
    // default stands for families.
    root->m_hasFamilies = false;
    for (const QVariant &library : libraries)
        if (library.typeId() == QMetaType::QVariantMap)
            root->m_libraries.push_back(std::make_unique<StoreLibraryItem>(library.toMap(), vatFactor));
    return root;
}

StoreItem::~StoreItem()
{
    // This body runs before the members are destroyed; whatever is still in the vectors after it
    // is freed at once.
    DeferredRelease::release(m_families);
    DeferredRelease::release(m_libraries);
}

int StoreItem::refusedCount() const
{
    // The two builders fill one vector each, so for their trees one of these loops adds nothing.
    int refused = 0;
    for (const auto &family : m_families)
        refused += family->refusedCount();
    for (const auto &library : m_libraries)
        for (const auto &family : library->families())
            refused += family->refusedCount();
    return refused;
}

void StoreItem::sortFamilyWeightsWithParameters(const QVariantMap &parameters)
{
    for (const auto &family : m_families)
        family->sortFamilyWeightsWithParameters(parameters);
    for (const auto &library : m_libraries)
        library->sortFamilyWeightsWithParameters(parameters);
}

OrderItemFont::OrderItemFont(const QVariantMap &dictionary, OrderItem *parent)
    : m_infos(dictionary), m_parent(parent)
{
    // Order rows get the readable name only, without "formatextended".
    rewriteFormat(m_infos, false);
    splitFeatures(m_infos);
}

OrderItem::OrderItem(const QVariantMap &dictionary) : m_infos(dictionary)
{
    for (const QVariant &article : listOf(m_infos, QStringLiteral("articles")))
        if (article.typeId() == QMetaType::QVariantMap)
            m_fonts.push_back(std::make_unique<OrderItemFont>(article.toMap(), this));
    // The fonts hold the articles from here on, so the raw list is not kept a second time.
    m_infos.remove(QStringLiteral("articles"));
    bool ok = false;
    qint64 seconds = m_infos.value(QStringLiteral("orderdate")).toLongLong(&ok);
    // A missing or unreadable order date counts as zero seconds and is shown as the epoch's day in
    // the local zone.
    if (!ok)
        seconds = 0;
    m_infos.insert(QStringLiteral("orderdate"), StoreItems::orderDateText(seconds));
}

std::unique_ptr<OrderRootItem> OrderRootItem::orderItemWithArray(const QVariantList &orders)
{
    auto root = std::make_unique<OrderRootItem>();
    // Entries that are not dictionaries are dropped, so later orders can have a lower index than
    // in the reply.
    for (const QVariant &order : orders)
        if (order.typeId() == QMetaType::QVariantMap)
            root->m_orders.push_back(std::make_unique<OrderItem>(order.toMap()));
    return root;
}

OrderItem *OrderRootItem::itemAtIndex(int index) const
{
    // The root keeps ownership; the pointer is good only as long as the root lives.
    return index >= 0 && index < count() ? m_orders[size_t(index)].get() : nullptr;
}
