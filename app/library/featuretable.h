#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// The typographic features the library knows: each AAT feature type and selector pair with
// the bit of the face's feature masks it stands for and the OpenType tag of that bit. One
// table for the smart-set rules, host requests and the previews.
namespace FeatureTable {

struct Entry
{
    uint16_t type;
    uint16_t selector;
    int bit;
    const char *openTypeTag;
    // Only the OpenType mask counts for the pair (no AAT table sets that bit).
    bool openTypeOnly;
};

const QList<Entry> &entries();
// Null for a pair the table does not know.
const Entry *entryForAATSetting(uint16_t type, uint16_t selector);
// The OpenType tag of a pair; empty for unknown pairs.
QString openTypeTagForAATSetting(uint16_t type, uint16_t selector);

// Whether masks with these bits have the feature of the pair.
bool masksHaveFeature(uint32_t opentypeMask, uint32_t aatMask, uint16_t type, uint16_t selector);

// A group of choices the previews and the smart-set rules offer: the selectors of one type,
// one of them (exclusive) or any of them.
struct PreviewGroup
{
    int type;
    QString name;
    QList<int> selectors;
    bool exclusive;
    int selectAllSelector;
    int selectNoneSelector;
};
// The groups offered, in order (letter case comes as the lower-case and upper-case groups).
const QList<PreviewGroup> &previewGroups();
// The name of a selector of those groups; "type/selector" for others.
QString selectorName(int type, int selector);

} // namespace FeatureTable
