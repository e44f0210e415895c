/*
 * Maps AAT type and selector pairs to bits in a face's two feature masks, and supplies the groups
 * and names under which those pairs are offered. The tag lookup and the mask test both go through
 * entryForAATSetting(), so a pair missing from entries() has no tag and counts as absent. The
 * groups and names are separate tables matched by the same numbers, so a new feature has to be
 * added to each of them.
 */
#include "library/featuretable.h"

#include "additions/localization.h"

namespace FeatureTable {

// Two pairs may share a bit: {3, 8} and {38, 1} both mean bit 4, c2sc. Bits run from 0 to 20 and
// must stay below 32, the width of the masks.
const QList<Entry> &entries()
{
    // Type and selector numbers of the published AAT feature registry.
    static const QList<Entry> table{
        {1, 2, 0, "liga", false},   {1, 4, 1, "dlig", false},   {1, 18, 2, "clig", false},
        {1, 20, 3, "hist", false},  {3, 8, 4, "c2sc", true},    {38, 1, 4, "c2sc", true},
        {3, 12, 5, "smcp", true},   {37, 1, 5, "smcp", true},   {6, 0, 6, "tnum", false},
        {6, 1, 7, "pnum", false},   {10, 1, 8, "sups", false},  {10, 2, 9, "subs", false},
        {10, 3, 10, "ordn", false}, {10, 4, 11, "sinf", true},  {11, 0, 12, "frac", true},
        {11, 2, 12, "frac", false}, {14, 4, 13, "zero", false}, {21, 0, 14, "onum", true},
        {21, 1, 15, "lnum", true},  {33, 0, 16, "case", false}, {33, 2, 17, "cpsp", false},
        {36, 0, 18, "calt", false}, {36, 2, 19, "swsh", false}, {36, 4, 20, "cswh", false},
    };
    return table;
}

// The returned pointer leads into the static table, so it stays valid and is not to be deleted.
const Entry *entryForAATSetting(uint16_t type, uint16_t selector)
{
    for (const Entry &entry : entries())
        if (entry.type == type && entry.selector == selector)
            return &entry;
    return nullptr;
}

QString openTypeTagForAATSetting(uint16_t type, uint16_t selector)
{
    const Entry *entry = entryForAATSetting(type, selector);
    return entry ? QString::fromLatin1(entry->openTypeTag) : QString();
}

bool masksHaveFeature(uint32_t opentypeMask, uint32_t aatMask, uint16_t type, uint16_t selector)
{
    const Entry *entry = entryForAATSetting(type, selector);
    if (!entry)
        return false;
    const uint32_t bit = 1u << entry->bit;
    // For {10, 3}, bit 10, a value of 0x400 in either mask is enough. For {10, 4}, bit 11, the
    // entry is OpenType only, so 0x800 in aatMask alone gives false.
    return (opentypeMask & bit) || (!entry->openTypeOnly && (aatMask & bit));
}

// In the exclusive groups the last number is the selector for no choice, as 4 in Number Spacing.
// Such selectors have no row in entries(), so masksHaveFeature() returns false for them. The names
// are translated once, on the first call.
const QList<PreviewGroup> &previewGroups()
{
    static const QList<PreviewGroup> groups = {
        {1, localizedString("Ligatures"), {2, 4, 18, 20}, false, 0, 0},
        {6, localizedString("Number Spacing"), {4, 0, 1}, true, 0, 4},
        {10, localizedString("Vertical Position"), {0, 1, 2, 3, 4}, true, 1, 0},
        {11, localizedString("Fractions"), {2}, false, 0, 0},
        {14, localizedString("Typographic Extras"), {4}, false, 0, 0},
        {21, localizedString("Number Case"), {2, 0, 1}, true, 0, 2},
        {33, localizedString("Case-Sensitive Layout"), {0, 2}, false, 0, 0},
        {36, localizedString("Contextual Alternates"), {0, 2, 4}, false, 0, 0},
        {37, localizedString("Lower Case"), {1}, false, 0, 0},
        {38, localizedString("Upper Case"), {1}, false, 0, 0},
    };
    return groups;
}

QString selectorName(int type, int selector)
{
    struct Name { int type, selector; const char *name; };
    static const Name names[] = {
        {1, 2, "Common Ligatures"}, {1, 4, "Rare Ligatures"}, {1, 18, "Contextual Ligatures"},
        {1, 20, "Historical Ligatures"}, {6, 4, "Default"}, {6, 0, "Tabular Numbers"},
        {6, 1, "Proportional Numbers"}, {10, 0, "Normal Position"}, {10, 1, "Superscript"},
        {10, 2, "Subscript"}, {10, 3, "Ordinals"}, {10, 4, "Scientific Inferiors"},
        {11, 2, "Diagonal Fractions"}, {14, 4, "Slashed Zero"}, {21, 2, "Default"},
        {21, 0, "Old-Style Figures"}, {21, 1, "Lining Figures"}, {33, 0, "Case-Sensitive Forms"},
        {33, 2, "Capital Spacing"}, {36, 0, "Contextual Alternates"}, {36, 2, "Swash Alternates"},
        {36, 4, "Contextual Swash Alternates"}, {37, 1, "Small Capitals"},
        {38, 1, "Small Capitals from Capitals"},
    };
    for (const Name &n : names) {
        if (n.type == type && n.selector == selector)
            return localizedString(n.name);
    }
    // Reached by pairs that no group offers, even if entries() knows them: {3, 8} gives "3/8".
    return QStringLiteral("%1/%2").arg(type).arg(selector);
}

} // namespace FeatureTable
