// The per-account settings: value codes to choices and back, and the texts that describe
// what applies.
#include "server/admin/vlaccountfeatures.h"

#include <gtest/gtest.h>

namespace features_test {

namespace {

// Searches the flag table by key text. An unknown key throws, so a misspelt key in a case table
// fails the test with that key as the message instead of comparing against another flag.
const VLAccountFeatureFlag &flag(const char *key)
{
    for (const VLAccountFeatureFlag &f : accountFeatureFlags())
        if (qstrcmp(f.key, key) == 0)
            return f;
    throw std::runtime_error(key);
}

} // namespace

TEST(AccountFeatures, EffectiveValueComesFromTheGroupsThenTheServer)
{
    using namespace VLAccountFeatures;
    // Inherited is the value from the groups, and 0 there means nothing was set. offlineUsage with
    // 0 and 5 falls through to the server's 5 days, while -1 and 5 stops at the group's "no
    // timeout". canMultilogin with 1 and -1 shows that a group can also forbid what the server
    // allows.
    const struct
    {
        const char *key;
        qint64 inherited, serverDefault;
        const char *text;
    } cases[] = {
        {"offlineUsage", 0, 0, "Not allowed"},
        {"offlineUsage", 0, 5, "Allowed for 5 days"},
        {"offlineUsage", -1, 5, "Allowed with no timeout"},
        {"offlineUsage", 1, 0, "Allowed for 1 day"},
        {"autoLogoutIdleTime", 0, 0, "Disabled"},
        {"autoLogoutIdleTime", 4, 0, "Log client out after 4 hours of inactivity"},
        {"hideFontstore", 0, 0, "Access allowed"},
        {"hideLocal", -2, 0, "Hidden also when disconnected"},
        {"disableImportingFonts", 0, 0, "Import Allowed"},
        {"disableImportingFonts", -1, 0, "Disabled when connected"},
        {"canMultilogin", -1, 0, "Multiple login allowed"},
        {"canMultilogin", 1, -1, "Multiple login not allowed"},
        {"canMultilogin", 0, -1, "Multiple login allowed"},
        {"canMultilogin", 0, 0, "Multiple login not allowed"},
        {"lockDownLocalFonts", 0, 0, "Import Allowed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(effectiveDescription(flag(c.key), c.inherited, c.serverDefault), QString::fromUtf8(c.text))
            << c.key << " " << c.inherited << " " << c.serverDefault;
}

TEST(AccountFeatures, ChoicesRoundTripAndClampTheirDetail)
{
    using namespace VLAccountFeatures;
    // Detail is what choiceForValue yields, stored is what valueForChoice returns, and shown is
    // the detail left in the choice afterwards. Not every value comes back as it was: a two-state
    // 7 becomes choice 1 and is stored as 1.
    const struct
    {
        VLFeatureKind kind;
        qint64 value;
        int choice;
        qint64 detail, stored, shown;
    } cases[] = {
        {VLFeatureKind::OfflineUsage, 12, 1, 12, 12, 12},
        {VLFeatureKind::OfflineUsage, -1, 1, -1, -1, -1},
        {VLFeatureKind::OfflineUsage, -2, -2, 0, -2, 0},
        {VLFeatureKind::AutoLogout, 5, 1, 5, 5, 5},
        {VLFeatureKind::HideRestriction, -2, 2, -2, -2, -2},
        {VLFeatureKind::HideRestriction, 1, 1, 0, 1, 0},
        {VLFeatureKind::TwoState, -1, -1, 0, -1, 0},
        {VLFeatureKind::TwoState, 7, 1, 0, 1, 0},
    };
    for (const auto &c : cases) {
        Choice choice = choiceForValue(c.kind, c.value);
        EXPECT_EQ(choice.choice, c.choice) << c.value;
        // The detail has to be compared before the next call, because valueForChoice may rewrite
        // the choice it is given.
        EXPECT_EQ(choice.detail, c.detail) << c.value;
        EXPECT_EQ(valueForChoice(c.kind, choice), c.stored) << c.value;
        EXPECT_EQ(choice.detail, c.shown) << c.value;
    }
    // Days below 1 are stored as 1; hours are held to 1..96; the pane shows what is stored.
    const struct
    {
        VLFeatureKind kind;
        qint64 typed, stored;
    } clamps[] = {{VLFeatureKind::OfflineUsage, 0, 1}, {VLFeatureKind::AutoLogout, 200, 96},
                  {VLFeatureKind::AutoLogout, -5, 1}, {VLFeatureKind::AutoLogout, 0, 1}};
    for (const auto &c : clamps) {
        // Choice 1 is the one with a typed number. For 200 hours the call returns 96 and also
        // writes 96 back into the detail, so both are checked.
        Choice choice{1, c.typed};
        EXPECT_EQ(valueForChoice(c.kind, choice), c.stored) << c.typed;
        EXPECT_EQ(choice.detail, c.stored);
    }
}

} // namespace features_test
