#include "library/featuretable.h"

namespace FeatureTable {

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

QList<Entry> aatSettingsForOpenTypeTag(const QString &tag)
{
    QList<Entry> result;
    for (const Entry &entry : entries())
        if (tag == QLatin1String(entry.openTypeTag))
            result.append(entry);
    return result;
}

bool masksHaveFeature(uint32_t opentypeMask, uint32_t aatMask, uint16_t type, uint16_t selector)
{
    const Entry *entry = entryForAATSetting(type, selector);
    if (!entry)
        return false;
    const uint32_t bit = 1u << entry->bit;
    return (opentypeMask & bit) || (!entry->openTypeOnly && (aatMask & bit));
}

} // namespace FeatureTable
