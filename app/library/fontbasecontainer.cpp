/*
 * Implements a list row that sums up several faces and sorts quickly against other rows. The
 * factories work out a title, a common format and marks, then store the faces in order and derive
 * the list without broken ones from it. Text values are either asked of the faces each time or
 * cached in _sortableValues on first use. For sorting, a row first packs its column text into two
 * integers, and compareUsingInteger then decides on those before it falls back to the text and the
 * title. The summaries share a pattern: a common value, or a special one when the faces differ.
 */
#include "library/fontbasecontainer.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

constexpr quint64 kAllBits = std::numeric_limits<quint64>::max();

// Characters [from, from + 8) packed one byte each, the first in the highest byte.
quint64 packCharacters(const QString &text, qsizetype from)
{
    quint64 packed = 0;
    for (qsizetype i = from; i < from + 8; ++i) {
        quint64 byte = 0;
        if (i < text.size()) {
            // Lower case as the C and UTF-8 locales have it: ASCII letters only.
            const char16_t c = text.at(i).unicode();
            // Characters above 255 all become 255: they sort behind the rest, and their order
            // among themselves is left to later comparisons.
            byte = c < 256 ? quint64(c >= u'A' && c <= u'Z' ? c + 32 : c) : 255;
        }
        packed = (packed << 8) | byte;
    }
    return packed;
}

int compareUnsigned(quint64 a, quint64 b)
{
    // The keys use all 64 bits, so a subtraction could wrap and give the wrong sign.
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

FontBaseContainer::FontBaseContainer()
{
    _title = QStringLiteral("");
}

const QSet<QString> &FontBaseContainer::_identifiersWithStaticValues()
{
    // Built on the first call and kept, so the returned reference stays valid. "main" is not
    // listed because sortableValueForColumnIdentifier answers it from the title.
    static const QSet<QString> identifiers{
        QStringLiteral("fullName"), QStringLiteral("psName"), QStringLiteral("family"),
        QStringLiteral("uniqueName"), QStringLiteral("style"), QStringLiteral("vendorName"),
        QStringLiteral("formatNameShort"), QStringLiteral("formatName"), QStringLiteral("path"),
        QStringLiteral("version"), QStringLiteral("description_"), QStringLiteral("designer"),
        QStringLiteral("manufacturer"), QStringLiteral("trademark"), QStringLiteral("copyright"),
        QStringLiteral("importDateAsString")};
    return identifiers;
}

const QSet<QString> &FontBaseContainer::_identifiersWithDynamicValues()
{
    static const QSet<QString> identifiers{
        QStringLiteral("labelColorAsString"), QStringLiteral("comment"),
        QStringLiteral("taggingUsagesAsString"), QStringLiteral("taggingThemesAsString"),
        QStringLiteral("taggingCategoriesAsString")};
    return identifiers;
}

FontBaseContainerPtr FontBaseContainer::baseContainerWithFonts(const FontList &fonts, int type)
{
    return baseContainerWithFonts(
        fonts, type,
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("familyViewCount")));
}

FontBaseContainerPtr FontBaseContainer::baseContainerWithFonts(const FontList &fonts, int type,
                                                               bool countInFamilyTitle)
{
    QString title;
    // value(0) gives a null pointer for an empty list; the title then falls back to a localized
    // placeholder and the format stays 0.
    const FontPtr first = fonts.value(0);
    if (type == BaseContainerTypeFamily) {
        title = first ? first->family() : QString();
        if (title.isEmpty())
            title = localizedString("No Family Name");
        // Both arguments are put in by one call, so a "%2" inside a family name is left alone.
        // Three faces of "Foo" give "Foo (3)".
        if (countInFamilyTitle)
            title = QStringLiteral("%1 (%2)").arg(title, QString::number(fonts.size()));
    } else if (first) {
        title = first->windowsFamily();
    }
    if (title.isEmpty())
        title = localizedString("Unknown");
    int format = 0;
    bool isNimbrel = false;
    if (first) {
        format = first->formatType();
        for (const FontPtr &font : fonts) {
            // One lock of the owner per face.
            const FontContainerPtr owner = font->container();
            // A face without an owner counts as format 0, which makes the whole row mixed. Once 0,
            // the format cannot become anything else, since it is only ever set to 0 here.
            if ((owner ? owner->formatType() : 0) != format)
                format = 0;
            if (owner && owner->isNimbrel())
                isNimbrel = true;
            // The loop may stop only when both answers are settled; a mixed format alone still
            // leaves the Nimbrel mark open.
            if (format == 0 && isNimbrel)
                break;
        }
    }
    return groupingRowWithFonts(fonts, type, title, format, isNimbrel);
}

FontBaseContainerPtr FontBaseContainer::groupingRowWithFonts(FontList fonts, int type,
                                                             const QString &title, int format,
                                                             bool isNimbrel)
{
    // The scan has to come before the list is moved into the next call.
    const bool anyBroken =
        std::any_of(fonts.cbegin(), fonts.cend(), [](const FontPtr &f) { return f->_isBroken(); });
    return groupingRowWithFonts(std::move(fonts), type, title, format, isNimbrel, anyBroken);
}

FontBaseContainerPtr FontBaseContainer::groupingRowWithFonts(FontList fonts, int type,
                                                             const QString &title, int format,
                                                             bool isNimbrel, bool anyBroken,
                                                             Switchable switchable)
{
    auto row = std::make_shared<FontBaseContainer>();
    row->_switchable = switchable;
    row->_baseContainerType = type;
    // The faces must be stored and sorted before _setNonBrokenFonts, which copies or filters
    // _fonts.
    row->_setSortedFonts(std::move(fonts), title);
    row->_setNonBrokenFonts(anyBroken);
    // Most of the static values are never asked for: each is summed up over the faces on
    // first use. The face list changes only on removal, after which the row is rebuilt.
    row->_computesStaticValuesOnDemand = true;
    row->_format = format;
    row->_isNimbrel = isNimbrel;
    return row;
}

void FontBaseContainer::_finishWithFonts(FontList fonts, const QString &title)
{
    // The parameter is moved from here, so the check for broken faces reads _fonts instead.
    _setSortedFonts(std::move(fonts), title);
    _setNonBrokenFonts(std::any_of(_fonts.cbegin(), _fonts.cend(), [](const FontPtr &f) { return f->_isBroken(); }));
}

void FontBaseContainer::_setSortedFonts(FontList fonts, const QString &title)
{
    _title = title;
    // A rank belongs to the title it was found for; stamp 0 marks it as unset.
    _titleRankStamp = 0;
    // A list handed over by value is sorted in place, without a copy.
    _fonts = std::move(fonts);
    _count = quint64(_fonts.size());
    // Face lists are short: a stable insertion sort needs no buffer.
    for (qsizetype i = 1; i < _fonts.size(); ++i) {
        qsizetype j = i;
        // The strict comparison leaves equal faces in their given order. With C, A, B the first
        // pass gives A, C, B and the second A, B, C.
        while (j > 0 && _fonts.at(j)->compare(*_fonts.at(j - 1)) < 0) {
            _fonts.swapItemsAt(j, j - 1);
            --j;
        }
    }
}

void FontBaseContainer::_setNonBrokenFonts(bool anyBroken)
{
    // Mostly no face is broken: the list is then shared, not built. Broken faces sort last,
    // so the others keep the order of the whole list.
    if (!anyBroken) {
        // QList shares its data between copies, so this costs no new list until one of the two is
        // changed.
        _nonBrokenFonts = _fonts;
    } else {
        _nonBrokenFonts.clear();
        for (const FontPtr &font : std::as_const(_fonts))
            if (!font->_isBroken())
                _nonBrokenFonts.append(font);
    }
    _nonBrokenCount = quint64(_nonBrokenFonts.size());
}

bool FontBaseContainer::removeFontsBelongingToContainers(const QSet<FontContainer *> &containers)
{
    const qsizetype before = _fonts.size();
    // Faces are matched by the address of their container, which is only compared and not
    // followed.
    _fonts.removeIf([&containers](const FontPtr &font) {
        const FontContainerPtr owner = font->container();
        return containers.contains(owner.get());
    });
    const qsizetype removed = before - _fonts.size();
    _count -= quint64(removed);
    // Cached texts were summed up over the old faces: a "-" may have come from a face that is now
    // gone. They are computed again when next asked for.
    if (removed > 0 && _computesStaticValuesOnDemand)
        _sortableValues.clear();
    return removed > 0;
}

quint64 FontBaseContainer::OpenTypeCount() const
{
    // The row has one common format, so these counters give either all faces or none. A mixed row
    // has format 0 and counts 0 in each of the four.
    return (_format == 3 || _format == 4) ? _count : 0;
}

quint64 FontBaseContainer::TrueTypeCount() const
{
    return (_format == 1 || (_format >= 5 && _format <= 8)) ? _count : 0;
}

quint64 FontBaseContainer::PostScriptCount() const
{
    return (_format == 2 || _format == 9) ? _count : 0;
}

quint64 FontBaseContainer::WebFontsCount() const
{
    return (_format >= 10 && _format <= 12) ? _count : 0;
}

// Gives 1 when all faces are active, 0 when all are inactive or there are none, and -1 when they
// differ. A face that reports anything else makes the row -1 at once.
int FontBaseContainer::stateForContainerActivity() const
{
    bool anyActive = false;
    bool anyInactive = false;
    for (const FontPtr &font : _fonts) {
        const int state = font->stateForContainerActivity();
        if (state == 1)
            anyActive = true;
        else if (state == 0)
            anyInactive = true;
        else
            return -1;
        if (anyActive && anyInactive)
            return -1;
    }
    return anyActive ? 1 : 0;
}

bool FontBaseContainer::canActivateOrDeactivateContainedFonts(bool checkFiles) const
{
    // The stored answer rests on the kinds of the faces alone, so it is used only when the caller
    // does not want the files checked. Otherwise one switchable face is enough for true.
    if (!checkFiles && _switchable != Switchable::AskTheFaces)
        return _switchable == Switchable::Yes;
    for (const FontPtr &font : _fonts)
        if (font->canActivateOrDeactivateContainedFonts(checkFiles))
            return true;
    return false;
}

bool FontBaseContainer::isSystemFont() const
{
    // Without this test an empty row would pass the loop below and count as a system font.
    if (_fonts.isEmpty())
        return false;
    for (const FontPtr &font : _fonts)
        if (!font->isSystemFont())
            return false;
    return true;
}

qint64 FontBaseContainer::rating() const
{
    qint64 highest = 0;
    for (const FontPtr &font : _fonts) {
        // Any rating above 4 ends the search with 5, the highest value returned. Ratings 2, 4 and
        // 3 give 4.
        if (font->rating() > 4)
            return 5;
        highest = std::max(highest, font->rating());
    }
    return highest;
}

void FontBaseContainer::setRating(qint64 rating, QString *appendToQuery)
{
    for (const FontPtr &font : _fonts)
        font->setRating(rating, appendToQuery);
}

// Gives -1 when the labels differ and 0 for an empty row; labelColorAsString relies on both
// values.
int FontBaseContainer::labelColorID() const
{
    if (_fonts.isEmpty())
        return 0;
    const int first = _fonts.constFirst()->labelColorID();
    for (const FontPtr &font : _fonts)
        if (font->labelColorID() != first)
            return -1;
    return first;
}

QString FontBaseContainer::labelColorAsString() const
{
    const int label = labelColorID();
    if (label == 0)
        return QStringLiteral("");
    if (label == -1)
        return localizedString("Multiple Labels");
    return colorNameForLabelColorID(label);
}

// The first face's value; `mixed` as soon as another face differs.
#define SUMMARY(name, mixed)                                                                      \
    qint64 FontBaseContainer::name() const                                                        \
    {                                                                                             \
        if (_fonts.isEmpty())                                                                     \
            return 0;                                                                             \
        const qint64 first = _fonts.constFirst()->name();                                              \
        for (const FontPtr &font : _fonts)                                                        \
            if (font->name() != first)                                                            \
                return mixed;                                                                     \
        return first;                                                                             \
    }

// The second argument is the answer for differing faces: activation counts 3, 3 and 5 give -2,
// while an empty row gives 0.
SUMMARY(activationCount, -2)
SUMMARY(lastActivated, -2)
SUMMARY(importDate, -1)

#undef SUMMARY

bool FontBaseContainer::isOnServer() const
{
    return !_fonts.isEmpty() && _fonts.constFirst()->isOnServer();
}

QString FontBaseContainer::image() const
{
    bool allOpenType = true, allNimbrel = true, allSystem = true, allInSystemFolder = true;
    for (const FontPtr &font : _fonts) {
        const int format = font->formatType();
        allOpenType = allOpenType && (format == 3 || format == 4);
        allNimbrel = allNimbrel && font->isNimbrel();
        allSystem = allSystem && font->isSystemFont();
        allInSystemFolder = allInSystemFolder && font->isInSystemFolder();
    }
    // The tests run in order of precedence: Nimbrel, then system font, then system folder. A face
    // marked as both Nimbrel and system therefore gets the Nimbrel image. One face of another
    // format moves the row to the family images below.
    if (allOpenType) {
        if (allNimbrel)
            return QStringLiteral("otfNimbrelContainer");
        if (allSystem)
            return QStringLiteral("systemOtfContainer");
        if (allInSystemFolder)
            return QStringLiteral("userOtfContainer");
        return QStringLiteral("otfContainer");
    }
    if (allNimbrel)
        return QStringLiteral("nimbrelFamily");
    if (allSystem)
        return QStringLiteral("systemFamily");
    if (allInSystemFolder)
        return QStringLiteral("userFamily");
    return QStringLiteral("family");
}

// Faces with "1.0" and "1.0" give "1.0"; a third with "2.0" turns the result into "-" and ends the
// loop. The result is never a null string, even without faces.
QString FontBaseContainer::commonTextValue(const QString &identifier) const
{
    QString value;
    bool first = true;
    for (const FontPtr &font : _fonts) {
        const QString text = font->textValueForIdentifier(identifier);
        if (first) {
            value = text;
            first = false;
        } else if (text != value) {
            value = QStringLiteral("-");
            break;
        }
    }
    return value.isNull() ? QStringLiteral("") : value;
}

QString FontBaseContainer::sortableValueForColumnIdentifier(const QString &identifier) const
{
    // Dynamic values are answered before the cache is looked at and are not stored, so a changed
    // label or comment shows at the next request.
    if (_identifiersWithDynamicValues().contains(identifier))
        return commonTextValue(identifier);
    const auto it = _sortableValues.constFind(identifier);
    if (it != _sortableValues.constEnd())
        return it.value();
    // Set by groupingRowWithFonts. Without it, a static value not already in the cache ends in the
    // warning below and an empty text.
    if (_computesStaticValuesOnDemand) {
        if (identifier == QLatin1String("main"))
            return _title;
        // The cache is mutable, so this const method can fill it; the next request for the
        // identifier returns from the lookup above.
        if (_identifiersWithStaticValues().contains(identifier))
            return _sortableValues.insert(identifier, commonTextValue(identifier)).value();
    }
    qWarning().noquote() << QStringLiteral("Warning: No sortable value for identifier '%1'")
                                .arg(identifier);
    return QStringLiteral("");
}

int FontBaseContainer::formatTypeSortIDForFormat(int format)
{
    // Indexed by the format number. Format 0 and numbers outside 0 to 12 share 999, the largest
    // key, so mixed rows come last in ascending order. Format 3 gives 30 here but 10 in the short
    // table, where it ties with format 4.
    static constexpr int keys[] = {999, 70, 50, 30, 40, 80, 20, 10, 60, 51, 90, 5, 55};
    return (format < 0 || format > 12) ? 999 : keys[format];
}

int FontBaseContainer::shortFormatTypeSortIDForFormat(int format)
{
    static constexpr int keys[] = {999, 30, 20, 10, 10, 30, 30, 30, 30, 51, 90, 5, 25};
    return (format < 0 || format > 12) ? 999 : keys[format];
}

void FontBaseContainer::prepareForComparingWithIdentifier(const QString &text)
{
    // The flag is needed besides the text: a new row's compare string is already empty, so an
    // empty text would otherwise look prepared and keep the keys at 0 instead of those from
    // packedKeys.
    if (_hasCompareString && text == _currentCompareString)
        return;
    _currentCompareString = text;
    _hasCompareString = true;
    const std::array<quint64, 2> keys = packedKeys(text);
    _fourcharStringRep = keys[0];
    _fourcharStringRep2 = keys[1];
}

std::array<quint64, 2> FontBaseContainer::packedKeys(const QString &text)
{
    // Empty texts get the largest keys and "-" the next lower pair, so in ascending order mixed
    // rows stand just before the empty ones, both at the end.
    if (text.isEmpty())
        return {kAllBits, kAllBits};
    if (text == QLatin1String("-"))
        return {kAllBits, kAllBits - 1};
    // The second key covers characters 9 to 16 and is 0 for shorter texts. "Helvetica" has nine
    // characters, so its second key is 0x6100000000000000.
    return {packCharacters(text, 0), text.size() > 8 ? packCharacters(text, 8) : 0};
}

int FontBaseContainer::compareUsingInteger(const FontBaseContainer &other) const
{
    // Every step compares the same keys for both rows, so the order is lexicographic over
    // (rep, rep2, full text when both reps are set, compare()) and thus a strict weak order.
    if (const int order = compareUnsigned(_fourcharStringRep, other._fourcharStringRep))
        return order;
    if (_fourcharStringRep != 0) {
        if (const int order = compareUnsigned(_fourcharStringRep2, other._fourcharStringRep2))
            return order;
        // Texts of up to eight characters have a second key of 0 and go on to compare(). "Arial"
        // and "ARIAL" pack alike, so there the titles decide. Longer texts may differ beyond what
        // the keys hold, so the full text is compared first.
        if (_fourcharStringRep2 != 0) {
            if (const int order = compareNumerically(_currentCompareString,
                                                     other._currentCompareString))
                return order;
        }
    }
    return compare(other);
}

int FontBaseContainer::compare(const FontBaseContainer &other) const
{
    return compareNumerically(_title, other._title);
}

bool FontBaseContainer::isEqual(const FontBaseContainer &other) const
{
    if (&other == this)
        return true;
    // The dynamic types must match, so a plain row never equals an object of a derived class with
    // the same title. The faces themselves are not compared.
    return typeid(other) == typeid(*this) && other._baseContainerType == _baseContainerType
           && other._title == _title;
}

void FontBaseContainer::sortUsingPackedKeys(QList<FontBaseContainerPtr> &rows,
                                            const QString &identifier, bool ascending)
{
    // Each row is prepared with its column text before the sort starts, since the comparison reads
    // the stored keys. Descending order reverses the whole order, so empty texts then come first.
    // The sort is not stable: rows that compare equal may end in any order.
    sortRowsUsingPackedKeys(rows, identifier, ascending);
}
