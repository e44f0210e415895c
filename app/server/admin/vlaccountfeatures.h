#pragma once
// The thirteen per-account settings of users and groups: their record keys, value codes,
// how a value that defers to the groups is resolved, and the texts that describe a value.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class VLMapObject;

enum class VLFeatureKind {
    OfflineUsage,   // 0 as the group; -2 not allowed; -1 no time limit; n >= 1 days
    AutoLogout,     // 0 as the group; -1 disabled; 1..96 hours
    HideRestriction,    // 0 as the group; 1 allowed; -1 when connected; -2 also disconnected
    DisableRestriction, // the same codes, the texts of importing
    TwoState,       // 0 as the group; -1 on; anything else off (1 is stored)
};

struct VLAccountFeatureFlag
{
    const char *key;
    const char *inheritedKey;
    VLFeatureKind kind;
    const char *title;   // the label of the setting in the panes
    const char *onText;  // two-state flags only
    const char *offText;
    // The server build the setting needs: 0 any, 8623 from 1.8, 9295 from 1.9.
    int requiredBuild;
};

constexpr int kAccountFeatureCount = 13;
const std::array<VLAccountFeatureFlag, kAccountFeatureCount> &accountFeatureFlags();

namespace VLAccountFeatures {

// The account panes show the settings in three sections: offline use and log-out, the hidden
// or disabled parts of the program, and the features switched on or off.
enum class Section { Offline, HiddenFeatures, ConfigurableFeatures };
constexpr int kSectionCount = 3;
Section sectionForKind(VLFeatureKind kind);

QString descriptionForOfflineUsage(qint64 value);
QString descriptionForAutoLogout(qint64 value);
// The text of a value of its kind (the default's codes for 0 when asDefault).
QString descriptionForValue(const VLAccountFeatureFlag &flag, qint64 value, bool asDefault = false);

// The value that applies to a user whose own value is 0: the inherited one when set, else
// the server-wide default. The text describes it.
QString effectiveDescription(const VLAccountFeatureFlag &flag, qint64 inherited, qint64 serverDefault);
// A group falls back to the server-wide default at once.
QString groupDefaultDescription(const VLAccountFeatureFlag &flag, qint64 serverDefault);

// The pane's controls of one setting: the main choice and its detail (days, hours or the
// restriction option).
struct Choice
{
    int choice = 0;
    qint64 detail = 0;
};
// The main choices of a kind, as (code, text) pairs in the order they are offered.
QList<QPair<int, QString>> choicesForKind(VLFeatureKind kind);
Choice choiceForValue(VLFeatureKind kind, qint64 value);
// The stored value; days below 1 become 1 and hours are held to 1..96 (the clamped detail is
// written back so the pane shows what is stored).
qint64 valueForChoice(VLFeatureKind kind, Choice &choice);
// Whether the detail of the choice is shown (days, hours, option).
bool choiceHasDetail(VLFeatureKind kind, int choice);

// The server-wide defaults of request 1202, in the order of the table.
std::array<qint64, kAccountFeatureCount> defaultsFromOptions(const VLMapObject &data);

} // namespace VLAccountFeatures
