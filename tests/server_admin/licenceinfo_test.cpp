// The licence information sheet of some server fonts: the values the fonts share, the check
// boxes and the Continue rule, the older servers, and what a save sends and keeps.
#include "adminserver.h"

#include "library/fontcontainer.h"
#include "server/admin/vllicenseinfosheet.h"
#include "server/shared/vlmapobject.h"

#include <gtest/gtest.h>

namespace licenceinfo_test {

namespace {

// A logged-in loopback server whose replies come from two scripts, plus helpers that build server
// fonts and the field definitions. The sheet under test talks to the server through link and reads
// the licence options held in server.admin.
class LicenceInfo : public testing::Test
{
protected:
    void SetUp() override
    {
        // The licence script sees a request first; when it has no reply, the general admin script
        // takes over. This is set before the login, so the chain is in place for the requests that
        // follow.
        server.accounts.others = [this](const FontServerPeer::Request &request) {
            std::vector<FontServerPeer::Op> ops = info.script(server.accounts)(request);
            return ops.empty() ? adminScript(request) : ops;
        };
        ASSERT_TRUE(server.logIn());
        // Created after the login because it works over the session's socket.
        link = std::make_shared<VLSocketAdminTransport>(server.socket, QStringLiteral("7"));
        // Custom field 1 and field 1001 are switched on, and just the first has a name. Fields
        // without an entry, such as 2 or 1002, are expected to be hidden.
        server.admin.options = {{"licenseCustom-1-enabled", "1"}, {"licenseCustom-1-fieldName", "Foundry"},
                                {"licenseCustom-1001-enabled", "1"}};
    }

    // The id gives both the container id and the file name, so 41 becomes Font41.otf. The values
    // are added last and could replace either.
    static FontContainerPtr font(qint64 id, std::map<std::string, std::string> values)
    {
        auto record = std::make_shared<VLContainer>();
        record->setStringForKey(std::to_string(id), "containerId");
        record->setStringForKey("Font" + std::to_string(id) + ".otf", "fileName");
        for (const auto &[key, value] : values)
            record->setStringForKey(value, key);
        return FontContainer::emptyServerContainerWithContainerWrapper(VLWrapper::wrapperWithContainer(record), 3,
                                                                        nullptr, QStringLiteral("DB-licence"), nullptr);
    }

    // Returns a function and not the finished fields, so the options are read when the sheet calls
    // it, after it has asked the server for them.
    std::function<VLLicenseInfoFields()> fields(bool advanced)
    {
        return [this, advanced] {
            return VLLicenseInfoFields(std::map<std::string, std::string>(server.admin.options.begin(),
                                                                          server.admin.options.end()),
                                       advanced);
        };
    }

    AdminServer server;
    // Built from server in its initializer, so it has to be declared after it: members are
    // initialized in the order of their declaration.
    FontServerPeer::Script adminScript = server.admin.script(server.accounts);
    FontServerLicenceInfo info;
    std::shared_ptr<VLAdminTransport> link;
};

TEST_F(LicenceInfo, TheSheetShowsWhatAllFontsShareAndContinuesOnlyWithAChange)
{
    VLLicenseInfoSheet sheet(link, nullptr, true);
    // The counts differ, the names agree, and the custom value exists on one font only, which is
    // treated as a difference too.
    const FontContainerList fonts = {font(41, {{"numOfLicenses", "2"}, {"licenseName", "Pro"}, {"licenseCustom1", "x"}}),
                                     font(42, {{"numOfLicenses", "3"}, {"licenseName", "Pro"}})};
    ASSERT_TRUE(sheet.prepare(fonts, fields(true)));
    // The option set was read first, so the names are the server's own.
    EXPECT_EQ(server.sent(1202).size(), 1u);
    const QString different = VLLicenseInfoSheet::differentValuesText();
    // A field is checked when the fonts agree on its value, and agreeing on none counts as well:
    // 1002 is hidden, checked and empty. Where they differ, the box is clear and the text says so.
    const struct
    {
        int index;
        bool shown, checked;
        QString text;
    } expected[] = {
        {1000, true, false, different}, {1001, true, true, QStringLiteral("Pro")}, {1002, false, true, QString()},
        {1003, false, true, QString()}, {1, true, false, different},              {2, false, true, QString()},
    };
    for (const auto &row : expected) {
        const VLLicenseInfoSheet::Field *field = sheet.field(row.index);
        ASSERT_TRUE(field) << row.index;
        EXPECT_EQ(field->shown, row.shown) << row.index;
        EXPECT_EQ(field->checked, row.checked) << row.index;
        EXPECT_EQ(field->text, row.text) << row.index;
    }
    // The name comes from the server's options; field 3 has none there and falls back to a title
    // with its number.
    EXPECT_EQ(sheet.field(1)->title, QStringLiteral("Foundry"));
    EXPECT_EQ(sheet.field(3)->title, QStringLiteral("Custom License Field 3"));
    // Nothing has been edited yet: a difference between the fonts is not a change by itself.
    EXPECT_FALSE(sheet.canContinue());

    // Ticking a differing field empties it; a count needs at least 1.
    sheet.setChecked(1000, true);
    EXPECT_EQ(sheet.field(1000)->text, QString());
    EXPECT_FALSE(sheet.canContinue());
    // A 0 is a change but not a valid count, so it holds Continue back until the 4 is typed.
    sheet.setText(1000, QStringLiteral("0"));
    EXPECT_FALSE(sheet.canContinue());
    sheet.setText(1000, QStringLiteral("4"));
    EXPECT_TRUE(sheet.canContinue());
    // Unticked again it says so and counts no more.
    sheet.setChecked(1000, false);
    EXPECT_EQ(sheet.field(1000)->text, different);
    EXPECT_FALSE(sheet.canContinue());
    // A shared value typed back unchanged is no change.
    sheet.setText(1001, QStringLiteral("Pro "));
    EXPECT_TRUE(sheet.canContinue());
    sheet.setText(1001, QStringLiteral("Pro"));
    EXPECT_FALSE(sheet.canContinue());
}

TEST_F(LicenceInfo, AnOlderServerAlwaysTakesTheCountAndIsNotAskedForItsOptions)
{
    VLLicenseInfoSheet sheet(link, nullptr, false);
    // The counts differ as in the test above, but here the field is empty and fixed as checked
    // instead of showing the text for different values.
    ASSERT_TRUE(sheet.prepare({font(41, {{"numOfLicenses", "2"}}), font(42, {{"numOfLicenses", "3"}})}, fields(false)));
    EXPECT_TRUE(server.sent(1202).empty());
    const VLLicenseInfoSheet::Field *count = sheet.field(1000);
    EXPECT_TRUE(count->checked);
    EXPECT_FALSE(count->checkable);
    EXPECT_EQ(count->text, QString());
    // Has no effect, as the box is not checkable; the count stays part of the save.
    sheet.setChecked(1000, false);
    EXPECT_TRUE(sheet.field(1000)->checked);
    // The standard fields are in use there, the custom ones are not.
    for (int index : {1001, 1002, 1003})
        EXPECT_TRUE(sheet.field(index)->shown) << index;
    EXPECT_FALSE(sheet.field(1)->shown);
}

TEST_F(LicenceInfo, AnUnreadableOptionSetOrNoServerFontKeepsTheSheetClosed)
{
    VLLicenseInfoSheet sheet(link, nullptr, true);
    // Without fonts the sheet gives up before any request. The single message counted further down
    // therefore belongs to the refused options alone.
    EXPECT_FALSE(sheet.prepare({}, fields(true)));
    EXPECT_TRUE(server.sent(1202).empty());
    server.admin.refuse[1202] = 25;
    EXPECT_FALSE(sheet.prepare({font(41, {})}, fields(true)));
    EXPECT_EQ(server.prompt.asked.size(), 1);
    // After a failed start the sheet holds no fonts, so nothing could be saved to them by a later
    // call.
    EXPECT_TRUE(sheet.fonts().isEmpty());
}

TEST_F(LicenceInfo, ASaveSendsOnlyTheChangesAndTheFontsKeepThemOnceTheServerAgreed)
{
    // Both fonts agree on the count and the name, so the fields start checked and can be edited
    // without ticking them first.
    const FontContainerList fonts = {font(41, {{"numOfLicenses", "2"}, {"licenseName", "Pro"}}),
                                     font(42, {{"numOfLicenses", "2"}, {"licenseName", "Pro"}})};
    VLLicenseInfoSheet sheet(link, nullptr, true);
    ASSERT_TRUE(sheet.prepare(fonts, fields(true)));
    // Emptying a shared value is a change of its own. It is sent as the marker that removes the
    // value, not left out like an untouched field.
    sheet.setText(1001, QString());
    sheet.setText(1, QStringLiteral("Quarry"));
    ASSERT_TRUE(sheet.save());
    ASSERT_EQ(info.writes.size(), 1u);
    // The emptied name is removed on the server; the unchanged count is not sent.
    EXPECT_EQ(info.writes[0].values, (std::map<std::string, std::string>{
                                         {"licenseName", FontServerSettings::marker()}, {"licenseCustom1", "Quarry"}}));
    // One request covers both fonts, with their ids in the order in which they were given.
    EXPECT_EQ(info.writes[0].containerIds, (std::vector<std::string>{"41", "42"}));
    // The fonts in memory take the new values after the server has agreed: the name is gone, the
    // custom value is set, and the count of 2, which was not sent, is untouched.
    for (const FontContainerPtr &font : fonts) {
        EXPECT_EQ(font->licenseName(), QString());
        EXPECT_EQ(font->licenseCustomN(1), QStringLiteral("Quarry"));
        EXPECT_EQ(font->licenseCount(), 2);
    }
    EXPECT_TRUE(sheet.fonts().isEmpty());

    // Refused: the fonts keep what they had.
    info.failWithError = 25;
    // A successful save empties the sheet's font list, so it has to be prepared again before the
    // next edit.
    ASSERT_TRUE(sheet.prepare(fonts, fields(true)));
    sheet.setText(1, QStringLiteral("Other"));
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(fonts[0]->licenseCustomN(1), QStringLiteral("Quarry"));
    // Still the one write from before: the refused request was not recorded, and the font keeps
    // "Quarry" instead of "Other".
    EXPECT_EQ(info.writes.size(), 1u);
}

} // namespace

} // namespace licenceinfo_test
