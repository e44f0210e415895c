#pragma once

#include <algorithm>
#include <vector>

#include "library/librarytypes.h"
#include "sets/puresourceitem.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <unordered_set>

class FontSet;
class SmartGroupRule;
using SmartGroupRulePtr = std::shared_ptr<SmartGroupRule>;
using SmartGroupRuleList = QList<SmartGroupRulePtr>;

// Fonts ordered by a date, newest first, with the position of each for the rules on the
// last N fonts.
struct SortedFontList
{
    FontList fonts;
    QHash<const Font *, qsizetype> rank;
    void rebuildRanks();
};

// Faces a referenced smart set matched in the running refresh.
// The faces a smart set matched in one refresh, kept sorted so that a lookup needs no hash
// node per face.
class MatchedFonts
{
public:
    void reserve(size_t count) { m_fonts.reserve(count); }
    void append(const Font *font) { m_fonts.push_back(font); }
    void finish() { std::sort(m_fonts.begin(), m_fonts.end()); }
    size_t size() const { return m_fonts.size(); }
    size_t count(const Font *font) const
    {
        return std::binary_search(m_fonts.begin(), m_fonts.end(), font) ? 1 : 0;
    }

private:
    std::vector<const Font *> m_fonts;
};

// What a compilation may reuse across the rules of one refresh.
class SmartGroupCompileContext
{
public:
    virtual ~SmartGroupCompileContext() = default;
    // The faces the smart set matches with these compiled rules; computed once per refresh.
    virtual std::shared_ptr<const MatchedFonts> matchedFontsOfSmartSet(
        const FontSet &set, const SmartGroupRuleList &rules, bool mustMatchAll) = 0;
    // The rules of a referenced smart set (a worker reads them from a copy taken on the
    // main thread).
    virtual SmartGroupRuleDicts rulesOfSmartSet(const FontSet &set, bool *mustMatchAll);
    // Set when a rule on the last N imported or activated fonts was compiled: such a set
    // changes with fonts that did not change themselves.
    bool usesRankRules = false;
};

// One compiled smart-set rule that tests one face.
class SmartGroupRule
{
public:
    static SmartGroupRulePtr ruleWithCriteriaDict(const SmartGroupRuleDict &dict, qint64 &ttl,
                                                  SmartGroupCompileContext *context = nullptr);
    bool fontMatchesRule(const Font &font) const;
    bool fontMatchesRule(const Font &font, const FontContainer &container) const;
    bool _cComperatorCompare(qint64 value) const;

    int baseTag() const { return _baseTag; }
    int subTag() const { return _subTag; }
    quint64 dateValue1() const { return _dateValue1; }
    quint64 dateValue2() const { return _dateValue2; }

    // The day range of a date rule, in seconds since 1 January 2001 (local days).
    static std::pair<quint64, quint64> dateRangeFor(int subCriteria, qint64 value);
    // Seconds since 1 January 2001 of the local midnight that began the day of the moment.
    static qint64 localMidnightBefore(qint64 secondsSinceReferenceDate);
    static qint64 nowSinceReferenceDate();

    using TextGetter = QString (*)(const Font &, const FontContainer &);
    using ContainerTextGetter = QString (*)(const FontContainer &);
    using ValueGetter = qint64 (*)(const Font &, const FontContainer &);
    using ContainerValueGetter = qint64 (*)(const FontContainer &);
    using TextCompare = bool (*)(const QString &, const QString &);

private:
    void compile(const SmartGroupRuleDict &dict, qint64 &ttl, SmartGroupCompileContext *context);

    int _baseTag = 0;
    int _subTag = 0;
    qint64 _intValue = 0;
    qint64 _cComperator = 0;
    QString _stringValue;
    quint64 _dateValue1 = 0;
    quint64 _dateValue2 = 0;
    bool _targetIsOtherSet = false;
    bool _containerAndFontIsTarget = false;
    bool _hideBrokenFonts = false;
    // Read when compiled: a refresh runs on the main thread, where the preference changes.
    bool _showSystemFonts = false;
    std::shared_ptr<const std::unordered_set<const FontContainer *>> _containersInSet;
    bool _otherMustMatchAll = false;
    std::optional<SmartGroupRuleList> _otherSmartGroupRules;
    std::shared_ptr<const MatchedFonts> _otherMatchedFonts;
    TextCompare comparePointer = nullptr;
    TextGetter fontTextGetter = nullptr;
    ContainerTextGetter containerTextGetter = nullptr;
    ValueGetter fontValueGetter = nullptr;
    ContainerValueGetter containerValueGetter = nullptr;
    QSet<int> _numbers;
    std::multimap<quint16, quint16> _opentypeFeaturesMap;
    std::shared_ptr<const SortedFontList> _sortedFonts;
};

// Properties of faces that the rules read and the model does not answer itself.
namespace SmartGroupFontProperties {
bool isBroken(const Font &font, const FontContainer &container);
bool hasFeature(const Font &font, const FontContainer &container, quint16 type, quint16 selector);
bool supportsLanguageIds(const Font &font, const QSet<int> &ids);
// 1000 usage, 1001 theme, 1002 category; comparison 0 exactly, 6 all of, 7 none of.
bool isClassifiedWithBaseCriteria(const Font &font, int baseCriteria, int subCriteria,
                                  const QSet<int> &numbers);
// 0 not a streaming font, 2 available, 3 expired.
qint64 nimbrelValiditySmartGroupValue(const FontContainer &container);
// All ones for a container in a system font folder.
quint64 lastActivated(const FontContainer &container);
}
