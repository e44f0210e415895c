/*
 * Compiles one rule dictionary of a smart group into getters, comparison functions and cached
 * operands, then tests fonts against them. compile() must run first: it picks the members to fill
 * from the BaseCriteria number, and fontMatchesRule() chooses its path from that number and from
 * which members are set. Rules that refer to another smart set compile that set's rules through
 * SmartGroupController, which can bring control back here. Dates are seconds since the reference
 * date, and day, week and month limits follow the local time zone. SmartGroupFontProperties
 * supplies the values that need more than one font or container call.
 */
#include "sets/smartgrouprule.h"

#include "additions/stringadditions.h"
#include "fontfile/fontfeatures.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/setserialcontroller.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// 1 January 2001, 00:00 GMT, in Unix seconds.
constexpr qint64 kReferenceDate = 978307200;
// Day, week and month ranges below are built by adding multiples of this to a local midnight.
constexpr qint64 kDay = 86400;

// The four compare functions share one signature so that compile() can keep any of them in
// comparePointer. The font's text comes first and the rule's value second; swapping them would
// break all but equality.
bool compareEqual(const QString &text, const QString &value)
{
    return isEqualCaseInsensitive(text, value);
}
bool compareEnds(const QString &text, const QString &value)
{
    return endsWithCaseInsensitive(text, value);
}
// An empty beginning is the beginning of every text.
bool compareBegins(const QString &text, const QString &value)
{
    return text.startsWith(value, Qt::CaseInsensitive);
}
bool compareContains(const QString &text, const QString &value)
{
    return containsCaseInsensitive(text, value);
}

using Rule = SmartGroupRule;

// The returned lambdas capture nothing and read the font or its container at match time. A base
// without a case, such as 2, gives nullptr, and the rule then matches nothing.
Rule::TextGetter textGetterFor(int base)
{
    switch (base) {
    case 0: return [](const Font &f, const FontContainer &) { return f.fullName(); };
    case 1: return [](const Font &f, const FontContainer &) { return f.psName(); };
    // A font's own path wins, and the container's path stands in when it is empty. Family below
    // works the same way.
    case 3: return [](const Font &f, const FontContainer &c) {
            return f.ownPath().isEmpty() ? c.path() : f.ownPath(); };
    case 4: return [](const Font &f, const FontContainer &c) {
            return f._familyNameValue().isEmpty() ? c.family() : f._familyNameValue(); };
    case 5: return [](const Font &f, const FontContainer &) { return f.style(); };
    case 6: return [](const Font &, const FontContainer &c) { return c.copyright(); };
    case 7: return [](const Font &, const FontContainer &c) { return c.version(); };
    case 8: return [](const Font &, const FontContainer &c) { return c.trademark(); };
    case 9: return [](const Font &, const FontContainer &c) { return c.manufacturer(); };
    case 10: return [](const Font &f, const FontContainer &) { return f.comment(); };
    case 11: return [](const Font &, const FontContainer &c) { return c.designer(); };
    case 12: return [](const Font &, const FontContainer &c) { return c.description_(); };
    default: return nullptr;
    }
}

// Must cover exactly the bases for which compile() sets _containerAndFontIsTarget, now 0, 3 and
// 10, because fontMatchesRule() calls this getter without a null check.
Rule::ContainerTextGetter containerTextGetterFor(int base)
{
    switch (base) {
    case 0: return [](const FontContainer &c) { return c.fullName(); };
    case 3: return [](const FontContainer &c) { return c.path(); };
    case 10: return [](const FontContainer &c) { return c.comment(); };
    default: return nullptr;
    }
}

// Gives 1 only when all three conditions hold. An enabled font in an inactive container counts as
// not active.
qint64 isActiveValue(const Font &f, const FontContainer &c)
{
    return !f._isBroken() && f.isEnabled() && c.isActive();
}

Rule::ValueGetter valueGetterFor(int base, qint64 intValue)
{
    // Every number from 100 to 299 without a getter of its own is treated as the activation test,
    // so 100 and 150 behave alike.
    if ((base >= 100 && base <= 299 && base != 101 && base != 102 && base != 105 && base != 106
         && base != 200))
        return isActiveValue;
    switch (base) {
    // The helper counts a font that is not downloaded as broken and answers before
    // Font::isBroken() would look at the file.
    case 101: return [](const Font &f, const FontContainer &c) -> qint64 {
            return SmartGroupFontProperties::isBroken(f, c); };
    case 102: return [](const Font &, const FontContainer &c) -> qint64 { return c.isInSystemFolder(); };
    case 105: return [](const Font &, const FontContainer &c) -> qint64 { return c.isSystemFont(); };
    case 106: return [](const Font &, const FontContainer &) -> qint64 { return 0; };
    case 200: return [](const Font &, const FontContainer &c) -> qint64 { return c.formatType(); };
    // Values are stored as 32-bit integers.
    case 300: return [](const Font &, const FontContainer &c) -> qint64 { return qint32(c.vendorID()); };
    case 400: return [](const Font &f, const FontContainer &) -> qint64 { return f.rating(); };
    case 600: return [](const Font &f, const FontContainer &) -> qint64 { return f.labelColorID(); };
    case 700: return [](const Font &, const FontContainer &c) -> qint64 { return c.activationCount(); };
    case 701: return [](const Font &, const FontContainer &c) -> qint64 {
            return qint64(SmartGroupFontProperties::lastActivated(c)); };
    case 800: return [](const Font &, const FontContainer &c) -> qint64 { return c.importDate(); };
    case 900: return [](const Font &, const FontContainer &c) -> qint64 { return c._embeddingRights(); };
    // Values 0 and 1 ask only whether the container is Nimbrel. Values 2 and 3 ask about its
    // validity and need the getter that returns 0, 2 or 3; with the plain one they could never be
    // equal.
    case 1300:
        if (intValue >= 2)
            return [](const Font &, const FontContainer &c) -> qint64 {
                return SmartGroupFontProperties::nimbrelValiditySmartGroupValue(c); };
        return [](const Font &, const FontContainer &c) -> qint64 { return c.isNimbrel(); };
    case 1400: return [](const Font &, const FontContainer &c) -> qint64 {
            return c.isOnServer() && !c.isNotDownloadedFromServer(); };
    default: return nullptr;
    }
}

// Reads the number at the start of a text and ignores the rest: " 12abc" gives 12, and a text
// without leading digits gives 0. The result keeps the low 32 bits, so "4294967295" becomes -1, in
// line with the vendor ID getter's cast.
int leadingInt32(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    // The increment consumes either sign, but only a minus makes the result negative.
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i).isDigit(); ++i) {
        value = value * 10 + text.at(i).digitValue();
        // Stops long digit strings before the 64-bit value can overflow. "5000000000" ends here
        // and is cut to 705032704.
        if (value > qint64(1) << 32)
            break;
    }
    return qint32(negative ? -value : value);
}

// The conversion yields local time, so the date is the calendar day the user sees at that moment.
QDate dateOfReference(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds + kReferenceDate).date();
}

// startOfDay() gives the first moment of the day in local time, which is not 00:00 where a clock
// change skips midnight.
qint64 midnightOf(const QDate &date)
{
    return date.startOfDay().toSecsSinceEpoch() - kReferenceDate;
}

// Weeks run from Monday to the next Monday. On a Wednesday w is 3 and the start lies 2 days back;
// Sunday is 0 and needs its own branch to go 6 days back rather than one day forward.
std::pair<quint64, quint64> weekFrom(const QDate &day)
{
    const qint64 today = midnightOf(day);
    const int w = day.dayOfWeek() % 7; // 0 Sunday to 6 Saturday
    const qint64 start = w == 0 ? today - 6 * kDay : today - (w - 1) * kDay;
    return {quint64(start), quint64(start + 7 * kDay)};
}

// On the 15th the start lies 14 days back. The end is the start plus the length of that month, so
// it is the first of the next one.
std::pair<quint64, quint64> monthFrom(const QDate &day)
{
    const qint64 today = midnightOf(day);
    const qint64 start = today - (day.day() - 1) * kDay;
    return {quint64(start), quint64(start + day.daysInMonth() * kDay)};
}

} // namespace

// Writes the set's match mode through mustMatchAll, which must not be null, and returns its stored
// rules.
SmartGroupRuleDicts SmartGroupCompileContext::rulesOfSmartSet(const FontSet &set,
                                                              bool *mustMatchAll)
{
    *mustMatchAll = set.smartGroupMustMatchAllCriterias();
    return set.smartGroupRules();
}

// Must run after each change to fonts, because matching reads only rank. Ranks start at 0, and a
// font listed twice keeps its last position. The keys are plain pointers, so they say nothing once
// a font is gone.
void SortedFontList::rebuildRanks()
{
    rank.clear();
    rank.reserve(fonts.size());
    for (qsizetype i = 0; i < fonts.size(); ++i)
        rank.insert(fonts.at(i).get(), i);
}

qint64 SmartGroupRule::nowSinceReferenceDate()
{
    return QDateTime::currentSecsSinceEpoch() - kReferenceDate;
}

// A moment that is itself the start of a day is returned unchanged.
qint64 SmartGroupRule::localMidnightBefore(qint64 seconds)
{
    return midnightOf(dateOfReference(seconds));
}

// Returns the start and end of the period that subCriteria names, as seconds since the reference
// date. value counts only for codes 0 to 3; the rest depend on the current time, so their range is
// fixed when the rule is compiled and does not move at midnight.
std::pair<quint64, quint64> SmartGroupRule::dateRangeFor(int subCriteria, qint64 value)
{
    const qint64 now = nowSinceReferenceDate();
    const QDate today = dateOfReference(now);
    const qint64 midnight = localMidnightBefore(now);
    switch (subCriteria) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(value + kReferenceDate);
        const qint64 offset = QTimeZone::systemTimeZone().offsetFromUtc(moment);
        // Rounds down to a whole day in GMT, then shifts to local midnight. With value 90000 and
        // an offset of 3600, the day number is 1 and the start is 86400 - 3600 = 82800. Negative
        // values need the other formula because division rounds towards zero: -1 must fall on day
        // -1, not on day 0.
        const qint64 start = (value >= 0 ? value / kDay : (value - kDay + 1) / kDay) * kDay - offset;
        return {quint64(start), quint64(start + kDay)};
    }
    case 4:
        return {quint64(midnight), quint64(midnight + kDay)};
    case 5:
        return {quint64(midnight - kDay), quint64(midnight)};
    case 6:
        return weekFrom(today);
    case 8:
        return weekFrom(today.addDays(-7));
    case 7:
        return monthFrom(today);
    case 9:
        // addMonths() shortens the day if needed, so 31 March becomes the last day of February and
        // does not skip that month.
        return monthFrom(today.addMonths(-1));
    default:
        // A pair of zeros means no range. The rule then falls to _cComperatorCompare(), which
        // rejects these codes, so nothing matches.
        return {0, 0};
    }
}

SmartGroupRulePtr SmartGroupRule::ruleWithCriteriaDict(const SmartGroupRuleDict &dict, qint64 &ttl,
                                                       SmartGroupCompileContext *context)
{
    auto rule = std::make_shared<SmartGroupRule>();
    rule->compile(dict, ttl, context);
    return rule;
}

// Fills only the members that the base needs. ttl is a running count shared by reference with
// nested compiles. context may be null; then a smart set's rules are read directly and its matches
// are worked out font by font.
void SmartGroupRule::compile(const SmartGroupRuleDict &dict, qint64 &ttl,
                             SmartGroupCompileContext *context)
{
    // Both settings are read once here. A later change reaches only rules compiled after it.
    _hideBrokenFonts = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("hideBrokenFontsInLibraryOutlineView"));
    _showSystemFonts = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("showSystemFontsInSmartGroups"));
    _baseTag = dict.value(QStringLiteral("BaseCriteria")).toInt();
    _subTag = dict.value(QStringLiteral("SubCriteria")).toInt();
    const QVariant value = dict.value(QStringLiteral("Value"));
    _stringValue = value.typeId() == QMetaType::QString ? value.toString()
                                                        : FontSet::storedRuleValue(value);
    _intValue = leadingInt32(_stringValue);

    const int base = _baseTag;
    if (base == 500 || base == 501) {
        // For the set rules _intValue no longer holds the parsed value but the sense of the test:
        // 1 for contained, 0 for not contained.
        _intValue = base == 500 ? 1 : 0;
        _targetIsOtherSet = true;
        bool ok = false;
        const qint64 signedSerial = _stringValue.trimmed().toLongLong(&ok);
        const quint64 serial = ok ? quint64(signedSerial) : _stringValue.trimmed().toULongLong();
        const SourceItemPtr item = SetSerialController::sharedController().fontSetForSerialID(serial);
        // _targetIsOtherSet is already true and no members or rules are stored, so an unknown
        // serial matches no font, not even for 501.
        if (!item)
            return;
        ++ttl;
        const auto *set = dynamic_cast<const FontSet *>(item.get());
        // Sets of type 6 are matched by their rules. Other items, including those that are no
        // FontSet, are matched by the containers they hold.
        if (set && set->type() == 6) {
            bool mustMatchAll = set->smartGroupMustMatchAllCriterias();
            const SmartGroupRuleDicts rules = context ? context->rulesOfSmartSet(*set, &mustMatchAll)
                                                      : set->smartGroupRules();
            _otherSmartGroupRules = SmartGroupController::sharedController().smartGroupRulesFromCriterias(
                rules, ttl, context);
            _otherMustMatchAll = mustMatchAll;
            // With a context the other set's matches are worked out once for all fonts. Otherwise
            // fontMatchesRule() evaluates the nested rules for each font it is given.
            if (_otherSmartGroupRules && context)
                _otherMatchedFonts = context->matchedFontsOfSmartSet(*set, *_otherSmartGroupRules,
                                                                     _otherMustMatchAll);
        } else {
            // A snapshot of the members by address, used only for lookup. Containers added to the
            // set later are not seen until the rule is compiled again.
            auto members = std::make_shared<std::unordered_set<const FontContainer *>>();
            for (const FontContainerPtr &container : item->containers())
                members->insert(container.get());
            _containersInSet = members;
        }
        return;
    }
    if (base < 100) {
        fontTextGetter = textGetterFor(base);
        containerTextGetter = containerTextGetterFor(base);
        _containerAndFontIsTarget = base == 0 || base == 3 || base == 10;
        // Each even code shares its comparison with the odd code after it. An unknown code leaves
        // comparePointer null, which makes the rule match nothing.
        switch (_subTag) {
        case 0: case 1: comparePointer = compareEqual; break;
        case 2: case 3: comparePointer = compareEnds; break;
        case 4: case 5: comparePointer = compareBegins; break;
        case 6: case 7: comparePointer = compareContains; break;
        default: comparePointer = nullptr; break;
        }
        // Replaces the number parsed from the text by the sense of the test. Code 7 gives
        // compareContains with 0, which reads as "does not contain".
        if (comparePointer)
            _intValue = _subTag % 2 == 0 ? 1 : 0;
        return;
    }
    if ((base >= 100 && base <= 299) || base == 300 || base == 400 || base == 600 || base == 700
        || base == 900 || base == 1300 || base == 1400) {
        fontValueGetter = valueGetterFor(base, _intValue);
        // The flag and containerValueGetter belong together, since matching calls the getter
        // unchecked once the flag is set.
        if (base == 101) {
            _containerAndFontIsTarget = true;
            // The live check: a vanished file or a face without metrics is damaged too.
            containerValueGetter = [](const FontContainer &c) -> qint64 {
                return const_cast<FontContainer &>(c).isBroken();
            };
        }
        // Only rating, label and activation count take their operator from SubCriteria. The other
        // numeric bases leave _cComperator as it was initialized.
        if (base == 400 || base == 600 || base == 700)
            _cComperator = _subTag;
        return;
    }
    if (base == 701 || base == 800) {
        fontValueGetter = valueGetterFor(base, _intValue);
        _cComperator = _subTag;
        bool ok = false;
        const qint64 seconds = _stringValue.trimmed().toLongLong(&ok);
        // The full 64-bit number is preferred. A text such as "123.5" fails that parse, and the
        // leading 123 is used instead.
        const auto range = dateRangeFor(_subTag, ok ? seconds : _intValue);
        _dateValue1 = range.first;
        _dateValue2 = range.second;
        return;
    }
    if (base == 702 || base == 801) {
        if (context)
            context->usesRankRules = true;
        // A count below 1 leaves the list unset, and matching then rejects every font. The context
        // is told about the rank rule in either case.
        if (_intValue >= 1) {
            auto &controller = SmartGroupController::sharedController();
            _sortedFonts = base == 702 ? controller.sortedFontsByActivationDate()
                                       : controller.sortedFontsByImportDate();
        }
        return;
    }
    if ((base >= 1000 && base <= 1002) || base == 1100) {
        _numbers = numbersWithoutZeroSeparatedBySpace(_stringValue);
        return;
    }
    if (base == 1200) {
        for (const QString &piece : _stringValue.split(QLatin1Char(','))) {
            const QStringList parts = piece.split(QLatin1Char('='));
            // Pieces without exactly one equals sign are ignored. If no pair remains, the loop in
            // fontMatchesRule() has nothing to reject and the rule holds.
            if (parts.size() != 2)
                continue;
            _opentypeFeaturesMap.emplace(quint16(parts.at(0).trimmed().toInt()),
                                         quint16(parts.at(1).trimmed().toInt()));
        }
    }
}

// An operator other than 0 to 3 matches nothing.
bool SmartGroupRule::_cComperatorCompare(qint64 value) const
{
    switch (_cComperator) {
    case 0: return value == _intValue;
    case 1: return value != _intValue;
    case 2: return value > _intValue;
    case 3: return value < _intValue;
    default: return false;
    }
}

bool SmartGroupRule::fontMatchesRule(const Font &font) const
{
    // Holding the shared pointer keeps the container alive during the test. A font without a
    // container matches no rule.
    const FontContainerPtr container = font.container();
    return container && fontMatchesRule(font, *container);
}

bool SmartGroupRule::fontMatchesRule(const Font &font, const FontContainer &container) const
{
    // Comes before all else, so with this setting a font flagged as broken fails negated rules as
    // well.
    if (_hideBrokenFonts && font._isBroken())
        return false;
    const int base = _baseTag;
    if (base >= 1000 && base <= 1002)
        return SmartGroupFontProperties::isClassifiedWithBaseCriteria(font, base, _subTag, _numbers);
    if (base == 1100)
        return SmartGroupFontProperties::supportsLanguageIds(font, _numbers);
    if (base == 702 || base == 801) {
        if (_intValue == 0 || !_sortedFonts)
            return false;
        // A container that was never activated has no place among the last activated fonts, even
        // if the list is short enough to include it.
        if (base == 702 && SmartGroupFontProperties::lastActivated(container) == 0)
            return false;
        const auto it = _sortedFonts->rank.constFind(&font);
        // Ranks start at 0, so a count of 10 admits ranks 0 to 9.
        return it != _sortedFonts->rank.cend() && *it < _intValue;
    }
    if (base == 1200) {
        for (const auto &[type, selector] : _opentypeFeaturesMap)
            if (!SmartGroupFontProperties::hasFeature(font, container, type, selector))
                return false;
        return true;
    }
    // Catches bases for which compile() stored nothing. The special bases above set none of these
    // members and so must be handled before this line.
    if (!fontTextGetter && !fontValueGetter && !_targetIsOtherSet)
        return false;
    if (_targetIsOtherSet) {
        if (_containersInSet) {
            const bool contained = _containersInSet->count(&container) != 0;
            return _intValue ? contained : !contained;
        }
        if (_otherSmartGroupRules) {
            // Applies to both senses: while system fonts are hidden, a font in the system folder
            // fails "not contained" too.
            if (!_showSystemFonts && container.isInSystemFolder())
                return false;
            const bool r = _otherMatchedFonts
                               ? _otherMatchedFonts->count(&font) != 0
                               : SmartGroupController::fontMatchesAll(font, _otherMustMatchAll,
                                                                      *_otherSmartGroupRules);
            return _intValue ? r : !r;
        }
        return false;
    }
    // Compares unsigned, and both limits count as inside the range. The largest value, which
    // lastActivated() gives for system folder fonts, survives the trip through qint64 and lies
    // after any ordinary date. Codes 0 and 4 to 9 share the default branch, as they differ only in
    // their range.
    if (_dateValue1 != 0 && _dateValue2 != 0) {
        const quint64 v = quint64(fontValueGetter(font, container));
        switch (_subTag) {
        case 1: return v < _dateValue1 || v > _dateValue2;
        case 2: return v > _dateValue2;
        case 3: return v < _dateValue1;
        default: return _dateValue1 <= v && v <= _dateValue2;
        }
    }
    if (fontTextGetter) {
        if (!comparePointer)
            return false;
        const bool r = comparePointer(fontTextGetter(font, container), _stringValue);
        // Name, path and comment are looked up on both the font and its container. A positive test
        // needs one match; a negated one needs both texts to differ. If the font's name differs
        // but the container's equals the value, "is not equal to" therefore fails.
        if (!_containerAndFontIsTarget)
            return _intValue ? r : !r;
        if (_intValue == 1 && r)
            return true;
        if (_intValue == 0 && r)
            return false;
        const bool c = comparePointer(containerTextGetter(container), _stringValue);
        return _intValue ? c : !c;
    }
    if (fontValueGetter) {
        const bool r = _cComperatorCompare(fontValueGetter(font, container));
        if (!_containerAndFontIsTarget)
            return r;
        // Same idea for numbers: with a nonzero value a match on the font or on the container is
        // enough, with 0 both must match.
        if (_intValue != 0 && r)
            return true;
        if (_intValue == 0 && !r)
            return false;
        return _cComperatorCompare(containerValueGetter(container));
    }
    return false;
}

// --- Properties ---

bool SmartGroupFontProperties::isBroken(const Font &font, const FontContainer &container)
{
    // Font::isBroken() looks at the file and fills in missing metrics, hence not const.
    return container.isNotDownloadedFromServer() || const_cast<Font &>(font).isBroken();
}

// Answers no for formats 2 and 9, the two PostScript Type 1 formats. A pair without a known mask
// also gives no; otherwise a single shared bit from either feature table is enough.
bool SmartGroupFontProperties::hasFeature(const Font &font, const FontContainer &container,
                                          quint16 type, quint16 selector)
{
    const int format = container.formatType();
    if (format == 2 || format == 9)
        return false;
    const quint32 mask = fontfile::featureMaskForAATSetting(type, selector);
    return mask != 0 && ((font._opentypeFeatures() | font._aatFeatures()) & mask) != 0;
}

// The font must support all ids. With an empty set nothing can fail, so the result is true.
bool SmartGroupFontProperties::supportsLanguageIds(const Font &font, const QSet<int> &ids)
{
    const QSet<int> &supported = font.supportedLanguageIds();
    for (int id : ids)
        if (!supported.contains(id))
            return false;
    return true;
}

// Code 0 wants exactly the given tags, so an empty set finds untagged fonts. Code 6 wants all of
// them and allows extra ones; code 7 wants none. With an empty set both 6 and 7 hold for every
// font.
bool SmartGroupFontProperties::isClassifiedWithBaseCriteria(const Font &font, int baseCriteria,
                                                            int subCriteria,
                                                            const QSet<int> &numbers)
{
    const QSet<int> *tags = nullptr;
    switch (baseCriteria) {
    case 1000: tags = &font.taggingUsages(); break;
    case 1001: tags = &font.taggingThemes(); break;
    case 1002: tags = &font.taggingCategories(); break;
    default: return false;
    }
    switch (subCriteria) {
    case 0:
        return *tags == numbers;
    case 6:
        for (int id : numbers)
            if (!tags->contains(id))
                return false;
        return true;
    case 7:
        for (int id : numbers)
            if (tags->contains(id))
                return false;
        return true;
    default:
        return false;
    }
}

// Never returns 1, because that value is handled by the plain isNimbrel getter. 2 stands for
// available, 3 for expired.
qint64 SmartGroupFontProperties::nimbrelValiditySmartGroupValue(const FontContainer &container)
{
    if (!container.isNimbrel())
        return 0;
    return container.isNimbrelAvailable() ? 2 : 3;
}

// Fonts in the system folder get the largest possible value, so they count as activated later than
// any date and never as never activated.
quint64 SmartGroupFontProperties::lastActivated(const FontContainer &container)
{
    return container.isInSystemFolder() ? ~quint64(0) : quint64(container.lastActivated());
}
