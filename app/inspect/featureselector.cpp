/*
 * Builds groups of feature choices from a face's feature types, names them, and turns the choices
 * into drawing settings or rule texts. A group starts from the font's defaults, which choices
 * stored in the preferences map then override. Changes by the user go through one private setter
 * and are then written back to the map, while choices loaded from rule texts are not. The map
 * belongs to the caller and is held by plain pointer, so it must outlive the group and its copies;
 * without a map nothing is stored.
 */
#include "inspect/featureselector.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcFeatures, "typarium.features")

QString translated(const char *key)
{
    return QCoreApplication::translate("OpenTypeFeatures", key);
}

QString radioKey(int type)
{
    // One key per type, because an exclusive group stores a single number: the selector chosen.
    return QStringLiteral("radio_%1").arg(type);
}

QString checkKey(int type, int selector)
{
    // One key per selector, because each check box stores its own 0 or 1.
    return QStringLiteral("check_%1_%2").arg(type).arg(selector);
}

} // namespace

QString OpenTypeFeatureGroup::nameForTypeIdentifier(int type)
{
    static const QHash<int, const char *> names{
        {1, "Ligatures"}, {3, "Letter Case"}, {4, "Vertical Substitution Forms"},
        {6, "Number Spacing"}, {10, "Vertical Position"}, {11, "Contextual Fractional Forms"},
        {14, "Typographic Extras"}, {19, "Style Options"}, {20, "Character Shape"},
        {21, "Number Case"}, {22, "Text Spacing"}, {23, "Transliteration"}, {28, "Ruby Glyphs"},
        {32, "Italics"}, {33, "Case-Sensitive Layout"}, {34, "Optimized Kana Alternates"},
        {35, "Alternative Stylistic Sets"}, {36, "Character Alternates"}, {37, "Lower Case"},
        {38, "Upper Case"}};
    // An unlisted type gives an empty name, which `make` takes as the sign to use the font's own
    // name for it.
    const auto found = names.constFind(type);
    return found == names.constEnd() ? QString() : translated(*found);
}

QString OpenTypeFeatureGroup::nameForTypeSelector(int selector, int type)
{
    // Each key packs the type above the low 16 bits and the selector into them: type 3 with
    // selector 12 is 196608 + 12 = 196620.
    static const QHash<int, const char *> names{
        {1 << 16 | 2, "Common Ligatures"}, {1 << 16 | 4, "Rare Ligatures"},
        {1 << 16 | 18, "Contextual Ligatures"}, {1 << 16 | 20, "Historical Forms & Ligatures"},
        {3 << 16 | 8, "Small Capitals From Capitals"}, {3 << 16 | 12, "Small Capitals"},
        {4 << 16 | 0, "On"}, {6 << 16 | 0, "Monospaced Numbers"},
        {6 << 16 | 1, "Proportional Numbers"}, {6 << 16 | 4, "No Change"},
        {10 << 16 | 0, "Normal Vertical Position"}, {10 << 16 | 1, "Superiors/Superscripts"},
        {10 << 16 | 2, "Inferiors/Subscripts"}, {10 << 16 | 3, "Ordinals"},
        {10 << 16 | 4, "Scientific Inferiors"}, {11 << 16 | 2, "On"}, {14 << 16 | 4, "Slashed Zero"},
        {19 << 16 | 0, "No Style Options"}, {19 << 16 | 4, "Titling Capitals"},
        {20 << 16 | 0, "Traditional Forms"}, {20 << 16 | 1, "Simplified Forms"},
        {20 << 16 | 2, "JIS1978 Forms"}, {20 << 16 | 3, "JIS1983 Forms"},
        {20 << 16 | 4, "JIS1990 Forms"}, {20 << 16 | 10, "Expert Forms"},
        {20 << 16 | 11, "JIS2004 Forms"}, {20 << 16 | 12, "Hojo Kanji Forms"},
        {20 << 16 | 13, "NLC Kanji Forms"}, {20 << 16 | 14, "Traditional Name Forms"},
        {20 << 16 | 16, "No Change"}, {21 << 16 | 0, "Old-Style Figures"},
        {21 << 16 | 1, "Lining Figures"}, {21 << 16 | 2, "No Change"},
        {22 << 16 | 0, "Proportional Widths"}, {22 << 16 | 1, "Full Width"},
        {22 << 16 | 2, "Half Width"}, {22 << 16 | 3, "Third Width"},
        {22 << 16 | 4, "Quarter Width"}, {22 << 16 | 5, "Alternate Proportional Widths"},
        {22 << 16 | 6, "Alternate Half Width"}, {22 << 16 | 7, "No Change"},
        {23 << 16 | 0, "None"}, {23 << 16 | 1, "Hanja to Hangul"}, {28 << 16 | 1, "On"},
        {28 << 16 | 2, "On"}, {32 << 16 | 1, "On"}, {32 << 16 | 2, "On"},
        {33 << 16 | 0, "Capital Forms"}, {33 << 16 | 2, "Capital Spacing"},
        {34 << 16 | 0, "Horizontal Alternates"}, {34 << 16 | 2, "Vertical Alternates"},
        {36 << 16 | 0, "Contextual Alternates"}, {36 << 16 | 2, "Swash Alternates"},
        {36 << 16 | 4, "Contextual Swash Alternates"}, {37 << 16 | 1, "Small Capitals"},
        {37 << 16 | 2, "Petite Capitals"}, {38 << 16 | 1, "Small Capitals"}};
    // Stylistic sets are numbered rather than listed: selector 6 of type 35 is set 3. An odd
    // selector goes on to the table, which has no entry for type 35, and so gets an empty name.
    if (type == 35 && selector >= 2 && selector <= 40 && selector % 2 == 0)
        return QCoreApplication::translate("OpenTypeFeatures", "Stylistic Set %1").arg(selector / 2);
    // Keeps the packed key unambiguous: a larger selector would spill into the type's bits, and a
    // larger type would overflow the shift.
    if (type < 0 || type > 0x7fff || selector < 0 || selector > 0xffff)
        return {};
    const auto found = names.constFind(type << 16 | selector);
    return found == names.constEnd() ? QString() : translated(*found);
}

int OpenTypeFeatureGroup::offSelector(int type, int selector)
{
    // In these types the even selectors switch something on and the odd one after each switches it
    // off, so only an even selector within the type's range is known.
    const auto evenUpTo = [selector](int last) {
        return selector >= 0 && selector <= last && selector % 2 == 0;
    };
    bool known = false;
    switch (type) {
    case 1: known = evenUpTo(20); break;
    case 4: case 5: case 13: known = selector == 0; break;
    case 8: known = evenUpTo(8); break;
    case 14: case 15: known = evenUpTo(10); break;
    case 27: known = evenUpTo(4); break;
    case 28:
        // The one pair that does not follow the even and odd order. It makes 0 a real answer, so
        // callers must test for a negative result and not for zero.
        if (selector == 1)
            return 0;
        known = selector == 2;
        break;
    case 33: case 34: known = evenUpTo(2); break;
    // Selector 0 is left out, as the sets begin at 2.
    case 35: known = selector >= 2 && evenUpTo(40); break;
    case 36: known = evenUpTo(4); break;
    default: return -1;
    }
    // Type 1 with selector 2 gives 3; type 1 with selector 3 gives -2, since 3 is itself an off
    // selector.
    return known ? selector + 1 : -2;
}

std::optional<OpenTypeFeatureGroup> OpenTypeFeatureGroup::make(
    int type, const QString &fallbackName, const QList<Selector> &selectors, bool exclusive,
    int selectAllSelector, int selectNoneSelector, QVariantMap *preferences)
{
    OpenTypeFeatureGroup group;
    group.m_type = type;
    group.m_exclusive = exclusive;
    group.m_selectAllSelector = selectAllSelector;
    group.m_selectNoneSelector = selectNoneSelector;
    group.m_preferences = preferences;
    group.m_name = nameForTypeIdentifier(type);
    if (group.m_name.isEmpty())
        group.m_name = fallbackName;
    // Tested after the fallback name has been tried, so a type missing from the table still makes
    // a group if the font names it.
    if (type == 0 || group.m_name.isEmpty() || selectors.isEmpty())
        return std::nullopt;
    bool anySelected = false;
    for (const Selector &selector : selectors) {
        Option option;
        option.selector = selector.selector;
        option.title = nameForTypeSelector(selector.selector, type);
        if (option.title.isEmpty())
            option.title = selector.name;
        if (option.title.isEmpty())
            qCInfo(lcFeatures, "No name found for %i and %i", selector.selector, type);
        option.isDefault = selector.isDefault.value_or(false);
        // Only an unstated default is filled in here; a font that states false for one of these
        // selectors keeps false.
        if (exclusive && !selector.isDefault)
            option.isDefault = (type == 21 && selector.selector == 2)
                               || (type == 10 && selector.selector == 0)
                               || (type == 6 && selector.selector == 4);
        // In an exclusive group only the first default starts switched on. A second one keeps its
        // `isDefault` mark but stays off, so two radio choices are not on together.
        option.on = option.isDefault && !(exclusive && anySelected);
        anySelected = anySelected || option.on;
        if (!exclusive && preferences) {
            const auto stored = preferences->constFind(checkKey(type, selector.selector));
            // A stored value wins over the default in both directions: 0 switches off an option
            // that is on by default.
            if (stored != preferences->constEnd())
                option.on = stored->toInt() != 0;
        }
        group.m_options.append(option);
    }
    if (exclusive && preferences) {
        const auto stored = preferences->constFind(radioKey(type));
        if (stored != preferences->constEnd()) {
            const int chosen = stored->toInt();
            const bool exists = std::any_of(group.m_options.begin(), group.m_options.end(),
                                            [chosen](const Option &o) { return o.selector == chosen; });
            // The stored selector may come from another font with the same type. If this font
            // lacks it, the default stays; applying it anyway would switch every option off.
            if (exists)
                for (Option &option : group.m_options)
                    option.on = option.selector == chosen;
        }
    }
    return group;
}

QList<OpenTypeFeatureGroup> OpenTypeFeatureGroup::groupsForFace(const TextEngine::Face &face,
                                                                QVariantMap *preferences)
{
    QList<OpenTypeFeatureGroup> groups;
    for (const TextEngine::AATFeatureType &type : face.aatFeatureTypes()) {
        QList<Selector> selectors;
        for (const auto &selector : type.selectors)
            selectors.append(Selector{selector.selector, selector.name, selector.isDefault});
        // All groups share one map without clashing, because the type is part of each key. Types
        // that `make` turns down are left out.
        if (auto group = make(type.type, type.name, selectors, type.exclusive, 0, 0, preferences))
            groups.append(*group);
    }
    return groups;
}

void OpenTypeFeatureGroup::setOnWithoutRecording(int selector, bool on)
{
    for (Option &option : m_options) {
        if (m_exclusive) {
            // Switching off does nothing in an exclusive group: a choice is replaced by switching
            // another one on, which clears the rest in the same pass.
            if (on)
                option.on = option.selector == selector;
        } else if (option.selector == selector) {
            option.on = on;
        }
    }
}

void OpenTypeFeatureGroup::setOn(int selector, bool on)
{
    // The options must change first, because `record` reads the new state from them.
    setOnWithoutRecording(selector, on);
    record();
}

void OpenTypeFeatureGroup::selectAll()
{
    if (m_exclusive)
        setOnWithoutRecording(m_selectAllSelector, true);
    else
        for (Option &option : m_options)
            option.on = true;
    record();
}

void OpenTypeFeatureGroup::deselectAll()
{
    if (m_exclusive)
        setOnWithoutRecording(m_selectNoneSelector, true);
    else
        for (Option &option : m_options)
            option.on = false;
    record();
}

void OpenTypeFeatureGroup::record()
{
    if (!m_preferences)
        return;
    if (m_exclusive) {
        for (const Option &option : std::as_const(m_options))
            if (option.on)
                m_preferences->insert(radioKey(m_type), option.selector);
        return;
    }
    // A check box still at its default, with no key yet, is not stored. Once a key exists it is
    // kept up to date: a default-on option switched off stores 0, and switched on again stores 1.
    for (const Option &option : std::as_const(m_options)) {
        const QString key = checkKey(m_type, option.selector);
        if (m_preferences->contains(key))
            m_preferences->insert(key, option.on ? 1 : 0);
        else if (option.on && !option.isDefault)
            m_preferences->insert(key, 1);
        else if (!option.on && option.isDefault)
            m_preferences->insert(key, 0);
    }
}

void OpenTypeFeatureGroup::loadFromSmartSetPairs(const QStringList &pairs)
{
    for (const QString &pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('='));
        // Pairs of other types are passed over, so the same list can be given to every group. For
        // type 35, "35=4" switches selector 4 on; options not named keep their state.
        if (parts.size() != 2 || parts.at(0).toInt() != m_type)
            continue;
        setOnWithoutRecording(parts.at(1).toInt(), true);
    }
}

QList<FeatureSelection> OpenTypeFeatureGroup::opentypeFeatureAsCoreTextArray() const
{
    QList<FeatureSelection> result;
    for (const Option &option : m_options) {
        if (m_exclusive) {
            // A chosen default needs no setting, since the font behaves that way by itself.
            if (option.on && !option.isDefault)
                result.append({m_type, option.selector});
            continue;
        }
        if (option.on) {
            if (!option.isDefault)
                result.append({m_type, option.selector});
            continue;
        }
        // An option that is off is stated too, whether or not it is a default. In type 1, with
        // selector 2 off and 4 on without being a default, the result is 3 and 4.
        const int off = offSelector(m_type, option.selector);
        if (off == -2)
            qCInfo(lcFeatures, "Error: OffSelector not found for typeIdentifier %d and selectorIdentifier %d",
                   m_type, option.selector);
        if (off >= 0)
            result.append({m_type, off});
    }
    return result;
}

QStringList OpenTypeFeatureGroup::opentypeFeatureAsSmartSetPairs() const
{
    QStringList pairs;
    // Unlike the drawing settings, a check box that is on by default is written out here; only an
    // exclusive group's default is left out.
    for (const Option &option : m_options)
        if (option.on && !(m_exclusive && option.isDefault))
            pairs.append(QStringLiteral("%1=%2").arg(m_type).arg(option.selector));
    return pairs;
}
