/*
 * Holds the table of account settings and turns their stored integer codes into display texts and
 * into the state of the pane's controls, and back. Most functions switch on a setting's kind
 * rather than on the single setting, so a new row of an existing kind needs no new branch. Editing
 * goes through choiceForValue, which splits a stored code into main choice and detail, and
 * valueForChoice, which joins them again; choicesForKind and choiceHasDetail must use the same
 * choice codes as these two. Apart from the constant table nothing is kept between calls.
 */
#include "server/admin/vlaccountfeatures.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "server/shared/vlmapobject.h"

#include <algorithm>

const std::array<VLAccountFeatureFlag, kAccountFeatureCount> &accountFeatureFlags()
{
    using K = VLFeatureKind;
    // Built once on the first call, so the returned reference stays valid. The row order matters:
    // defaultsFromOptions fills its result by the same index. The texts are untranslated keys; the
    // two-state ones are localized when a value is described.
    static const std::array<VLAccountFeatureFlag, kAccountFeatureCount> flags = {{
        {"offlineUsage", "inheritedOfflineUsage", K::OfflineUsage, "Offline use of server fonts", "", "", 0},
        {"autoLogoutIdleTime", "inheritedAutoLogoutIdleTime", K::AutoLogout, "Automatic log-out", "", "", 8623},
        {"hideFontstore", "inheritedHideFontstore", K::HideRestriction, "Font store", "", "", 0},
        {"hideLocal", "inheritedHideLocal", K::HideRestriction, "Local library", "", "", 0},
        {"disableImportingFonts", "inheritedDisableImportingFonts", K::DisableRestriction, "Importing fonts", "",
         "", 0},
        {"lockDownLocalFonts", "inheritedLockDownLocalFonts", K::TwoState, "Local font folder", "Locked",
         "Import Allowed", 0},
        {"disableClientUpdate", "inheritedDisableClientUpdate", K::TwoState, "Client updates", "Disabled",
         "Updates Allowed", 0},
        {"hidePasswordManagement", "inheritedHidePasswordManagement", K::TwoState, "Password management",
         "Hidden", "Allowed", 8623},
        {"enableFontDownloadOnLogin", "inheritedEnableFontDownloadOnLogin", K::TwoState,
         "Download fonts at log-in", "On", "Off", 8623},
        {"enableFontAutoDownload", "inheritedEnableFontAutoDownload", K::TwoState, "Download for previews",
         "Auto-download for preview enabled", "Auto-download for preview disabled", 8623},
        {"canBrowseAllFonts", "inheritedCanBrowseAllFonts", K::TwoState, "Browse all server fonts",
         "Can browse all Server Fonts", "Cannot browse all Server Fonts", 8623},
        {"enableWYSIWYG", "inheritedEnableWYSIWYG", K::TwoState, "Previews",
         "Allows previewing of downloaded and non-downloaded server fonts",
         "Limits preview to only downloaded server fonts", 8623},
        {"canMultilogin", "inheritedCanMultilogin", K::TwoState, "Multiple log-ins", "Multiple login allowed",
         "Multiple login not allowed", 9295},
    }};
    return flags;
}

namespace VLAccountFeatures {

QString descriptionForOfflineUsage(qint64 value)
{
    // 0 reads as not allowed because nothing is left to defer to once a value is described:
    // effectiveDescription passes 0 on only when neither the inherited value nor the server
    // default is set.
    if (value == -2 || value == 0)
        return localizedString("Not allowed");
    if (value == -1)
        return localizedString("Allowed with no timeout");
    if (value == 1)
        return localizedString("Allowed for 1 day");
    // The number goes in after the translation, so a translated text must keep the %d placeholder.
    return localizedString("Allowed for %d days").replace(QLatin1String("%d"), QString::number(value));
}

QString descriptionForAutoLogout(qint64 value)
{
    if (value <= 0)
        return localizedString("Disabled");
    return localizedString("Log client out after %d hours of inactivity")
        .replace(QLatin1String("%d"), QString::number(value));
}

QString descriptionForValue(const VLAccountFeatureFlag &flag, qint64 value, bool asDefault)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later without a branch.
    switch (flag.kind) {
    case VLFeatureKind::OfflineUsage: return descriptionForOfflineUsage(value);
    case VLFeatureKind::AutoLogout: return descriptionForAutoLogout(value);
    case VLFeatureKind::HideRestriction: return descriptionForHideFeature(int(value));
    case VLFeatureKind::DisableRestriction: return descriptionForDisableFeature(int(value));
    case VLFeatureKind::TwoState:
        // A default is on only at -1 and off at 0; an account's value is on at -1 too.
        Q_UNUSED(asDefault);
        return localizedString(value == -1 ? flag.onText : flag.offText);
    }
    return {};
}

QString effectiveDescription(const VLAccountFeatureFlag &flag, qint64 inherited, qint64 serverDefault)
{
    // Any non-zero inherited value wins, even one that switches off: for a two-state flag,
    // inherited 1 with a server default of -1 gives the off text.
    if (inherited != 0)
        return descriptionForValue(flag, inherited);
    return descriptionForValue(flag, serverDefault, true);
}

QString groupDefaultDescription(const VLAccountFeatureFlag &flag, qint64 serverDefault)
{
    return descriptionForValue(flag, serverDefault, true);
}

// The codes equal the stored values except for the choice that carries a detail. That one is a
// marker which valueForChoice replaces by the detail, so a restriction is never stored as 2.
QList<QPair<int, QString>> choicesForKind(VLFeatureKind kind)
{
    const QString asGroup = localizedString("As the group");
    switch (kind) {
    case VLFeatureKind::OfflineUsage:
        return {{0, asGroup}, {-2, localizedString("Not allowed")}, {1, localizedString("Allowed")}};
    case VLFeatureKind::AutoLogout:
        return {{0, asGroup}, {-1, localizedString("Never")}, {1, localizedString("After hours of inactivity")}};
    case VLFeatureKind::HideRestriction:
    case VLFeatureKind::DisableRestriction:
        return {{0, asGroup}, {1, localizedString("Allowed")}, {2, localizedString("Restricted")}};
    case VLFeatureKind::TwoState:
        return {{0, asGroup}, {-1, localizedString("On")}, {1, localizedString("Off")}};
    }
    return {};
}

Choice choiceForValue(VLFeatureKind kind, qint64 value)
{
    switch (kind) {
    case VLFeatureKind::OfflineUsage:
        if (value == 0 || value == -2)
            return {int(value), 0};
        // Unlike for the log-out, -1 belongs to the allowed choice here and travels as its detail;
        // 7 becomes choice 1 with detail 7.
        return {1, value}; // -1: no time limit, else the days
    case VLFeatureKind::AutoLogout:
        if (value == 0 || value == -1)
            return {int(value), 0};
        return {1, value};
    case VLFeatureKind::HideRestriction:
    case VLFeatureKind::DisableRestriction:
        if (value == 0 || value == 1)
            return {int(value), 0};
        // Codes outside the known ones fall to the stricter option, -2.
        return {2, value == -1 ? -1 : -2};
    case VLFeatureKind::TwoState:
        // Anything but -1 and 0 counts as off, so a stored 5 is shown as off and comes back from
        // valueForChoice as 1.
        return {value == -1 ? -1 : (value == 0 ? 0 : 1), 0};
    }
    return {};
}

qint64 valueForChoice(VLFeatureKind kind, Choice &choice)
{
    switch (kind) {
    case VLFeatureKind::OfflineUsage:
        if (choice.choice != 1)
            return choice.choice;
        // Tested before the lower bound below, which would otherwise turn "no time limit" into one
        // day.
        if (choice.detail == -1)
            return -1;
        choice.detail = std::max<qint64>(choice.detail, 1);
        return choice.detail;
    case VLFeatureKind::AutoLogout:
        if (choice.choice != 1)
            return choice.choice;
        // An entry of 200 hours is stored as 96, and 0 as 1; without the lower bound, 0 would mean
        // deferring to the group.
        choice.detail = std::clamp<qint64>(choice.detail, 1, 96);
        return choice.detail;
    case VLFeatureKind::HideRestriction:
    case VLFeatureKind::DisableRestriction:
        if (choice.choice != 2)
            return choice.choice;
        return choice.detail == -1 ? -1 : -2;
    case VLFeatureKind::TwoState:
        return choice.choice;
    }
    return 0;
}

bool choiceHasDetail(VLFeatureKind kind, int choice)
{
    switch (kind) {
    case VLFeatureKind::OfflineUsage:
    case VLFeatureKind::AutoLogout: return choice == 1;
    case VLFeatureKind::HideRestriction:
    case VLFeatureKind::DisableRestriction: return choice == 2;
    case VLFeatureKind::TwoState: return false;
    }
    return false;
}

std::array<qint64, kAccountFeatureCount> defaultsFromOptions(const VLMapObject &data)
{
    std::array<qint64, kAccountFeatureCount> values{};
    // Reads the plain key, not the inherited one, and keeps the table's index, so values[i]
    // belongs to accountFeatureFlags()[i].
    for (int i = 0; i < kAccountFeatureCount; ++i)
        values[size_t(i)] = data.intForKey(accountFeatureFlags()[size_t(i)].key);
    return values;
}

Section sectionForKind(VLFeatureKind kind)
{
    switch (kind) {
    case VLFeatureKind::OfflineUsage:
    case VLFeatureKind::AutoLogout:
        return Section::Offline;
    case VLFeatureKind::HideRestriction:
    case VLFeatureKind::DisableRestriction:
        return Section::HiddenFeatures;
    case VLFeatureKind::TwoState:
        // Leaves the switch for the final return, which also serves as the fallback section.
        break;
    }
    return Section::ConfigurableFeatures;
}

} // namespace VLAccountFeatures
