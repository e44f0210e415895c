#pragma once

#include "sets/fontset.h"
#include "sets/puresourceitem.h"

#include <QString>

// The checks and the save of the smart-set editor, without its window.
namespace SmartSetEditorModel {

constexpr int kMaximumRules = 20;
constexpr int kRowHeight = 28;
constexpr int kListRowHeight = 200;

// One item of the base-criterion menu; tag -1 is a separator.
struct CriteriaItem
{
    int tag;
    const char *title;
    bool operator==(const CriteriaItem &other) const { return tag == other.tag; }
};
// The base criteria a row offers, in menu order. Server smart sets lack the criteria that
// need local state and offer "Is Downloaded" instead.
QList<CriteriaItem> baseCriteriaItems(bool serverSmartSet);
// Criteria that only one row may use.
bool isSingleUse(int baseCriteria);

// 200 points for the criteria shown with a list (classification, language, features).
int neededHeightForBaseCriteria(int baseCriteria);
// The first refusal of the rules in row order; empty when they can be saved.
QString ruleWarning(const SmartGroupRuleDicts &rules);
// The refusal of the title in the destination; `editing` keeps its own title.
QString titleWarning(const QString &title, const SourceItem &destination, const FontSet *editing);
// Every check of OK in order (title, rules, reference loop); empty when it can be saved.
QString warning(const QString &title, const SmartGroupRuleDicts &rules,
                const SourceItem &destination, const FontSet *editing);
// Writes a new smart set into the destination (`editing` null) or changes `editing`, then
// re-evaluates the smart sets. The smart set written.
FontSet::Ptr save(const QString &title, const SmartGroupRuleDicts &rules, bool mustMatchAll,
                  SourceItem &destination, const FontSet::Ptr &editing);

} // namespace SmartSetEditorModel
