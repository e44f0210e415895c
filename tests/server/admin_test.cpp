// Administering a font server against the loopback server: the option set read and written
// group by group, the test mail, the licence-info fields with their cache, and the backups
// with their schedule arithmetic.
#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "server/admin/vllicenseinfo.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/vlserverbackups.h"
#include "server/admin/vlserveroptions.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlmapobject.h"

#include "adminfixture.h"
#include "waituntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace admin_test {

namespace {

// --- Options ---

TEST_F(Admin, OptionsAreShownByTheirRules)
{
    // A case pairs the option set the peer holds with the checks on what the controller shows
    // after loading it. The checks are functions because each case looks at different fields.
    struct Case
    {
        std::map<std::string, std::string> options;
        std::function<void(const VLServerOptions &)> check;
    };
    // Stored values outside a control's range are brought into it: an idle time of 200 hours shows
    // as 96, and -5 shows as 1. A stored 0 means the logout is off, and the hours then show 12 so
    // that the field still has a usable figure. For offline use, -2 and 0 read as off, -1 as
    // allowed without a number of days, and 30 as thirty days with tag 1.
    const std::vector<Case> cases = {
        {{{"autoLogoutIdleTime", "0"}}, [](const VLServerOptions &o) {
             EXPECT_FALSE(o.autoLogout);
             EXPECT_EQ(o.autoLogoutHours, 12);
         }},
        {{{"autoLogoutIdleTime", "200"}}, [](const VLServerOptions &o) {
             EXPECT_TRUE(o.autoLogout);
             EXPECT_EQ(o.autoLogoutHours, 96);
         }},
        {{{"autoLogoutIdleTime", "-5"}}, [](const VLServerOptions &o) { EXPECT_EQ(o.autoLogoutHours, 1); }},
        {{{"offlineUsage", "-2"}}, [](const VLServerOptions &o) {
             EXPECT_FALSE(o.allowOfflineUsage);
             EXPECT_EQ(o.offlineTag, -1);
             EXPECT_FALSE(o.offlineFieldEnabled());
         }},
        {{{"offlineUsage", "0"}}, [](const VLServerOptions &o) { EXPECT_FALSE(o.allowOfflineUsage); }},
        {{{"offlineUsage", "30"}}, [](const VLServerOptions &o) {
             EXPECT_TRUE(o.allowOfflineUsage);
             EXPECT_EQ(o.offlineTag, 1);
             EXPECT_EQ(o.offlineDays, 30);
         }},
        {{{"offlineUsage", "-1"}}, [](const VLServerOptions &o) {
             EXPECT_TRUE(o.allowOfflineUsage);
             EXPECT_EQ(o.offlineTag, -1);
         }},
        {{{"hideFontstore", "-2"}, {"hideLocal", "0"}}, [](const VLServerOptions &o) {
             EXPECT_TRUE(o.hideFontStore.on);
             EXPECT_EQ(o.hideFontStore.tag, -2);
             EXPECT_FALSE(o.hideLocalLibrary.on);
         }},
        {{{"disableClientUpdate", "1"}, {"canMultilogin", "1"}, {"enableWYSIWYG", "-1"}},
         [](const VLServerOptions &o) {
             EXPECT_TRUE(o.switches.value(QStringLiteral("disableClientUpdate")));
             EXPECT_FALSE(o.switches.value(QStringLiteral("canMultilogin"))); // only -1 is on
             EXPECT_TRUE(o.switches.value(QStringLiteral("enableWYSIWYG")));
         }},
        {{{"compressionFactor", "abc"}, {"SMTP_PORT", "587"}}, [](const VLServerOptions &o) {
             EXPECT_FALSE(o.compressFiles); // not a number reads as 0
             EXPECT_EQ(o.smtpPort, 587);
         }},
    };
    for (const Case &c : cases) {
        // The whole set is replaced and a new controller made for each case, so a value shown for
        // one case cannot leak into the next.
        admin.options = c.options;
        VLServerOptionsController controller(link);
        // A failed reload ends the test here, before a check runs on options that were not loaded.
        ASSERT_TRUE(controller.reloadOptions());
        c.check(controller.options());
    }
}

// optionsChanged takes the group of the control that was touched, builds that group's key and
// value pairs from the current options and sends them in one request. Comparing the whole map, not
// just one key, is what shows that no other group travels along.
TEST_F(Admin, EachChangeWritesItsOwnGroup)
{
    // The password is stored enciphered with the database identifier, which SetUp has already
    // given to the server. With another identifier the reload could not turn it back into
    // "old-pass".
    admin.options = {{"autoLogoutIdleTime", "0"}, {"hideFontstore", "-2"}, {"disableClientUpdate", "1"},
                     {"SMTP_PASSWORD", EncryptString("old-pass", accounts.databaseIdentifier)}};
    VLServerOptionsController controller(link);
    ASSERT_TRUE(controller.reloadOptions());
    EXPECT_EQ(controller.options().smtpPassword, QStringLiteral("old-pass"));

    // The logout turned on with 0 typed: 1 is sent and shown.
    controller.options().autoLogout = true;
    controller.options().autoLogoutHours = 0;
    ASSERT_TRUE(controller.optionsChanged(VLOptionGroup::AutoLogout));
    // The corrected hour is written back into the options, so the control and the server agree
    // after the change.
    EXPECT_EQ(controller.options().autoLogoutHours, 1);
    EXPECT_EQ(admin.optionWrites.back(), (std::map<std::string, std::string>{{"autoLogoutIdleTime", "1"}}));

    // hideFontStore was loaded as on with tag -2. Turned off, it goes out as a plain 0, whatever
    // the tag.
    controller.options().hideFontStore.on = false;
    controller.optionsChanged(VLOptionGroup::FontStore);
    EXPECT_EQ(admin.optionWrites.back(), (std::map<std::string, std::string>{{"hideFontstore", "0"}}));

    const QString updates = QStringLiteral("disableClientUpdate");
    controller.options().switches[updates] = false;
    controller.optionsChanged(VLOptionGroup::Single, updates);
    EXPECT_EQ(admin.optionWrites.back().at("disableClientUpdate"), "0");
    controller.options().switches[updates] = true;
    controller.optionsChanged(VLOptionGroup::Single, updates);
    // On is written as -1 although the loaded "1" also read as on for this switch. Reading accepts
    // both forms, while writing uses one.
    EXPECT_EQ(admin.optionWrites.back().at("disableClientUpdate"), "-1");

    // Offline: off sends -2, the unlimited choice -1, days at least 1.
    VLServerOptions &o = controller.options();
    // o refers to the controller's own options, so each assignment below stands for an edit of a
    // control and the next optionsChanged sends it.
    o.allowOfflineUsage = false;
    controller.optionsChanged(VLOptionGroup::Offline);
    EXPECT_EQ(admin.optionWrites.back().at("offlineUsage"), "-2");
    o.allowOfflineUsage = true;
    // Tag 1 selects the number of days. The 0 typed there is raised to 1, since a 0 on the server
    // would read back as offline use switched off.
    o.offlineTag = 1;
    o.offlineDays = 0;
    controller.optionsChanged(VLOptionGroup::Offline);
    EXPECT_EQ(admin.optionWrites.back().at("offlineUsage"), "1");

    // Mail: empty texts go as "0", the password enciphered with the server's identifier.
    o.smtpUsername.clear();
    o.smtpPassword.clear();
    controller.optionsChanged(VLOptionGroup::Mail);
    EXPECT_EQ(admin.optionWrites.back().at("SMTP_USERNAME"), "0");
    EXPECT_EQ(admin.optionWrites.back().at("SMTP_PASSWORD"), "0");
    // The mail group goes out whole, seven keys at a time, even when just two of its texts were
    // edited.
    EXPECT_EQ(admin.optionWrites.back().size(), 7u);
    // The umlaut takes two bytes in UTF-8, so the round trip also shows that the text is
    // enciphered by its bytes and comes back unchanged.
    o.smtpPassword = QStringLiteral("pässword");
    controller.optionsChanged(VLOptionGroup::Mail);
    const std::string sent = admin.optionWrites.back().at("SMTP_PASSWORD");
    EXPECT_NE(sent, "pässword");
    EXPECT_EQ(DecryptString(sent, accounts.databaseIdentifier), "pässword");

    // A control of no group sends nothing, and nothing goes once logged out.
    const size_t before = requestsWithCode(1201);
    EXPECT_FALSE(controller.optionsChanged(VLOptionGroup::None));
    EXPECT_FALSE(controller.optionsChanged(VLOptionGroup::Single, QStringLiteral("noSuchSwitch")));
    // The controller is still there after the logout and its options are still filled, so the
    // refusal has to come from the state of the session.
    session->logout();
    EXPECT_FALSE(controller.optionsChanged(VLOptionGroup::Logging));
    EXPECT_EQ(requestsWithCode(1201), before);
}

// When the server refuses a write, optionsChanged returns false and raises one alert, but leaves
// the edited options alone.
TEST_F(Admin, ARefusedChangeAlertsAndKeepsTheControls)
{
    VLServerOptionsController controller(link);
    ASSERT_TRUE(controller.reloadOptions());
    admin.failOptionsWithError = 99;
    controller.options().logging = true;
    EXPECT_FALSE(controller.optionsChanged(VLOptionGroup::Logging));
    // The edited value stays, so the user can try again without setting the control a second time.
    // The options can therefore differ from what the server holds until the next reload.
    EXPECT_TRUE(controller.options().logging);
    // Said once (the login's warning about the factory password comes before it).
    EXPECT_EQ(prompt.asked.filter(QStringLiteral("The options cannot be changed.")).size(), 1)
        << prompt.asked.join(QStringLiteral(" | ")).toStdString();
}

// sendTestmail checks the address first, then writes the mail settings, then asks for the mail.
// The server thus sends with the settings now shown and not with those saved earlier.
TEST_F(Admin, TestMail)
{
    VLServerOptionsController controller(link);
    ASSERT_TRUE(controller.reloadOptions());
    for (const char *bad : {"nobody", "a@b.c", ""})
        EXPECT_EQ(controller.sendTestmail(QString::fromLatin1(bad)), VLServerOptionsController::TestMailResult::InvalidAddress);
    // An address that fails the check costs no request at all: neither the mail (1203) nor the
    // settings before it (1201) go out.
    EXPECT_EQ(requestsWithCode(1203), 0u);
    EXPECT_EQ(requestsWithCode(1201), 0u);

    EXPECT_EQ(controller.sendTestmail(QStringLiteral("ops@studio.example")), VLServerOptionsController::TestMailResult::Sent);
    EXPECT_EQ(admin.testMails, std::vector<std::string>{"ops@studio.example"});
    EXPECT_EQ(requestsWithCode(1201), 1u); // the mail settings went first
    // The prompt of the fixture stores title and message joined by a colon, so the start of the
    // entry is the title of the alert.
    EXPECT_TRUE(prompt.asked.last().startsWith(QStringLiteral("Success")));

    // The mail server's complaint is shown as text, never as a format.
    admin.failTestMailWithError = 1500;
    EXPECT_EQ(controller.sendTestmail(QStringLiteral("ops@studio.example")), VLServerOptionsController::TestMailResult::Failed);
    // Title and message are compared in full, so a text that had been altered on its way to the
    // alert would fail here.
    EXPECT_EQ(prompt.asked.last(), QStringLiteral("Error: SMTP server refused the login"));
}

// --- Licence-info fields ---

TEST(LicenseInfoKeys, OnlyTheFieldsThatHaveTheOption)
{
    using namespace VLLicenseInfo;
    // Two ranges of index have options. Fields 1 to 5 have a switch, a name and a default value;
    // 1000 to 1003 have a default value but no name of their own, and 1000 has no switch either.
    // The rows 0, 6, 999 and 1004 lie just outside the ranges, and an empty key there means that
    // the option does not exist.
    const struct
    {
        int index;
        const char *enabled, *name, *defaultValue;
    } rows[] = {
        {1, "licenseCustom-1-enabled", "licenseCustom-1-fieldName", "licenseCustom-1-defaultValue"},
        {5, "licenseCustom-5-enabled", "licenseCustom-5-fieldName", "licenseCustom-5-defaultValue"},
        {1000, "", "", "licenseCustom-1000-defaultValue"},
        {1003, "licenseCustom-1003-enabled", "", "licenseCustom-1003-defaultValue"},
        {0, "", "", ""},
        {6, "", "", ""},
        {999, "", "", ""},
        {1004, "", "", ""},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(enabledKey(row.index), row.enabled) << row.index;
        EXPECT_EQ(fieldNameKey(row.index), row.name) << row.index;
        EXPECT_EQ(defaultValueKey(row.index), row.defaultValue) << row.index;
    }
}

// The second constructor argument says whether the server has the extended licence information. It
// decides whether the switches in the option set count at all.
TEST(LicenseInfoFields, InUseNamesAndDefaults)
{
    const std::map<std::string, std::string> options = {
        {"licenseCustom-1-enabled", "true"}, {"licenseCustom-2-enabled", "1"}, {"licenseCustom-3-enabled", "9"},
        {"licenseCustom-1001-enabled", "0"}, {"licenseCustom-2-fieldName", "Purchase order"},
        {"licenseCustom-1002-defaultValue", "//licences/"}};
    const VLLicenseInfoFields advanced(options, true);
    EXPECT_FALSE(advanced.isEnabled(1)); // "true" is no number
    EXPECT_TRUE(advanced.isEnabled(2));
    // A switch is on for a number other than 0, so 9 counts like 1, while a field without an
    // entry, such as 4 below, is off.
    EXPECT_TRUE(advanced.isEnabled(3));
    EXPECT_FALSE(advanced.isEnabled(4));
    EXPECT_FALSE(advanced.isEnabled(1001));
    // The set holds no switch for 1000, and the field has none: it is in use in each of the three
    // sets tried here.
    EXPECT_TRUE(advanced.isEnabled(1000));
    EXPECT_EQ(advanced.name(2), QStringLiteral("Purchase order"));
    // Field 3 has no name in the set, so the name is made up from its index.
    EXPECT_EQ(advanced.name(3), QStringLiteral("Custom License Field 3"));
    EXPECT_EQ(advanced.defaultValue(1002), QStringLiteral("//licences/"));
    EXPECT_EQ(advanced.defaultValue(1003), QString());
    // A server without the extended licence information: the standard fields only.
    const VLLicenseInfoFields older(options, false);
    // The same set gives the opposite answer here: 1001 is in use although its switch says 0, and
    // below, 2 is not in use although its switch says 1.
    for (int index : {1000, 1001, 1002, 1003})
        EXPECT_TRUE(older.isEnabled(index)) << index;
    for (int index : {1, 2, 3, 4, 5})
        EXPECT_FALSE(older.isEnabled(index)) << index;
    // Nothing known yet: the count only.
    const VLLicenseInfoFields none({}, true);
    EXPECT_TRUE(none.isEnabled(1000));
    EXPECT_FALSE(none.isEnabled(2));
    EXPECT_EQ(none.name(2), QStringLiteral("Custom License Field 2"));
}

// A successful reload copies the switches and names of the licence fields into the local database
// of that server, from which a later run can read them before it has an answer.
TEST_F(Admin, TheLastValidOptionSetIsCachedForLaterRuns)
{
    admin.options = {{"licenseCustom-2-enabled", "1"}, {"licenseCustom-2-fieldName", "PO"},
                     {"licenseCustom-2-defaultValue", "n/a"}, {"LOGGING", "1"}};
    VLServerOptionsController controller(link);
    ASSERT_TRUE(controller.reloadOptions());
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
        QString::fromStdString(accounts.databaseIdentifier));
    ASSERT_TRUE(db);
    SqlRows rows;
    ASSERT_TRUE(db->queryRows(QStringLiteral("SELECT optionKey, value FROM serverLicenseOptions;"), &rows));
    // Five custom fields with a switch and a name make ten rows, and the switches of 1001, 1002
    // and 1003 make thirteen.
    ASSERT_EQ(rows.size(), 13);
    // A key the server did not send still gets its row, with an empty value. That keeps the
    // positions fixed: the switch of field n is at 2(n - 1) and its name one further, so field 2
    // is at 2 and 3.
    EXPECT_EQ(rows.at(0), (QStringList{QStringLiteral("licenseCustom-1-enabled"), QString()}));
    EXPECT_EQ(rows.at(2), (QStringList{QStringLiteral("licenseCustom-2-enabled"), QStringLiteral("1")}));
    EXPECT_EQ(rows.at(3), (QStringList{QStringLiteral("licenseCustom-2-fieldName"), QStringLiteral("PO")}));
    EXPECT_EQ(rows.at(12).at(0), QStringLiteral("licenseCustom-1003-enabled"));
    // No default value and no other option is kept.
    EXPECT_EQ(VLLicenseInfo::readCache(*db).count("licenseCustom-2-defaultValue"), 0u);
    // The session answers from the same reload, so its fields and the cached copy agree.
    EXPECT_EQ(session->licenseInfoFields().name(2), QStringLiteral("PO"));

    // A refused reload leaves the copy as it was.
    admin.options = {};
    accounts.maintenance = true;
    EXPECT_FALSE(controller.reloadOptions());
    accounts.maintenance = false;
    rows.clear();
    ASSERT_TRUE(db->queryRows(QStringLiteral("SELECT value FROM serverLicenseOptions WHERE optionKey = 'licenseCustom-2-fieldName';"), &rows));
    EXPECT_EQ(rows.value(0).value(0), QStringLiteral("PO"));
}

// The editor gathers edits by option key and sends them together once no further edit has come for
// the set delay. A later edit of the same field replaces the earlier one.
TEST_F(Admin, LicenceFieldTypingIsSentOnceThePauseComes)
{
    VLLicenseInfoEditor editor(link);
    editor.setDelay(60);
    QSignalSpy sent(&editor, &VLLicenseInfoEditor::sent);
    // The text grows by one letter for each edit, from "I" to "Invoice". Seven edits are made, and
    // the single write carries the last of them.
    QString typed;
    for (QChar c : QStringLiteral("Invoice")) {
        typed += c;
        editor.nameEdited(4, typed);
    }
    // An emptied text goes out as the marker and not as an empty value. The server takes the
    // marker as the order to drop the option.
    editor.defaultValueEdited(1002, QString());
    // The event loop has not turned since the first edit, so nothing can have been sent by a timer
    // yet. The wait below is what lets the pause run out.
    EXPECT_EQ(requestsWithCode(1201), 0u);
    ASSERT_TRUE(sent.wait(5000));
    ASSERT_EQ(admin.optionWrites.size(), 1u);
    EXPECT_EQ(admin.optionWrites[0], (std::map<std::string, std::string>{
                                         {"licenseCustom-4-fieldName", "Invoice"},
                                         {"licenseCustom-1002-defaultValue", FontServerSettings::marker()}}));

    // The default name counts as no name: the server drops the option.
    editor.nameEdited(3, QStringLiteral("Custom License Field 3"));
    // Index 0 has no name key, so this edit must vanish without adding an entry to the write
    // compared below.
    editor.nameEdited(0, QStringLiteral("ignored"));
    // flush sends what is pending at once, without waiting for the pause. The edits already sent
    // above are not sent again.
    ASSERT_TRUE(editor.flush());
    EXPECT_EQ(admin.optionWrites.back(),
              (std::map<std::string, std::string>{{"licenseCustom-3-fieldName", FontServerSettings::marker()}}));
    EXPECT_EQ(admin.options.count("licenseCustom-3-fieldName"), 0u);
}

// setFieldInUse writes the switch, reads the whole option set again and returns the row as it
// stands afterwards. The reload matters because the name and default of a field that was off may
// not be known here yet.
TEST_F(Admin, SwitchingAFieldOnReloadsTheOptionSet)
{
    // This is set after the login in SetUp, so the name has to come from a later read of the
    // options.
    admin.options = {{"licenseCustom-2-fieldName", "Seat pool"}};
    VLLicenseInfoEditor editor(link);
    QSignalSpy changed(session, &VLServerSession::licenseOptionsChanged);
    const size_t readsBefore = requestsWithCode(1202);
    // The function passed in supplies the fields the returned row is filled from, here those of
    // the session.
    const VLLicenseInfoEditor::Row row = editor.setFieldInUse(2, true, [this] { return session->licenseInfoFields(); });
    EXPECT_EQ(admin.optionWrites.back(), (std::map<std::string, std::string>{{"licenseCustom-2-enabled", "1"}}));
    EXPECT_EQ(requestsWithCode(1202), readsBefore + 1);
    EXPECT_EQ(row.index, 2);
    EXPECT_EQ(row.name, QStringLiteral("Seat pool"));
    // The loopback server has the extended licence information (1.9, build 9400).
    EXPECT_TRUE(row.inUse);
    // The signal need not have arrived when setFieldInUse returns, so the test gives it time
    // instead of checking the count at once.
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    // The count has no switch: nothing is sent for it.
    EXPECT_EQ(editor.setFieldInUse(1000, false, {}).index, 0);
    // Still one write in all: the one that switched field 2 on.
    EXPECT_EQ(requestsWithCode(1201), 1u);
}

// --- Backup schedule ---

class LocalZone : public testing::Test
{
protected:
    // The schedule arithmetic works in local time, so the expected dates hold in one fixed zone,
    // here one that has a summer time.
    void SetUp() override
    {
        const char *zone = std::getenv("TZ");
        // The value is copied, as the text getenv points to can change once setenv is called.
        // m_had keeps a variable that was not set apart from one that was set but empty.
        m_saved = zone ? zone : "";
        m_had = zone != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library keeps the zone it read earlier, so tzset is needed after each change of
        // the variable, in TearDown as well.
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Gives the Unix time of a local date and time. mktime carries over what exceeds its range, so
    // hour 24 of 16 December becomes midnight of the 17th.
    static uint32_t at(int year, int month, int day, int hour, int minute)
    {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        // With -1 mktime finds out by itself whether summer time applies. A fixed 0 would put the
        // summer time case an hour off.
        parts.tm_isdst = -1;
        return uint32_t(std::mktime(&parts));
    }

private:
    std::string m_saved;
    bool m_had = false;
};

TEST_F(LocalZone, NextScheduledBackup)
{
    // 16 December 2026 is a Wednesday.
    struct Case
    {
        const char *what;
        // Days count from 1 for Monday to 7 for Sunday.
        std::set<uint32_t> days;
        uint32_t now;
        bool atTime;
        // With atTime set this is minutes after midnight, so 120 is 2:00. Without it, it is the
        // number of hours between backups on a chosen day.
        uint32_t value;
        uint32_t next;
        uint32_t perWeek;
    };
    // The next backup lies strictly after now: at 2:00 sharp on Wednesday the 2:00 slot is gone
    // and Monday the 21st follows. Every 5 hours gives 24 / 5 = 4 slots, at 5, 10, 15 and 20, so
    // at 21:10 on the sole chosen day the next one is a week later at 5:00. Every 12 hours has its
    // second slot at 24:00, and an interval of 30 is treated like 12. On 29 March 180 minutes
    // still means 3:00 by the clock, though that night is an hour shorter.
    const Case cases[] = {
        {"before today's time", {1, 3}, at(2026, 12, 16, 1, 59), true, 120, at(2026, 12, 16, 2, 0), 2},
        {"at today's time", {1, 3}, at(2026, 12, 16, 2, 0), true, 120, at(2026, 12, 21, 2, 0), 2},
        {"weekend from Saturday", {6, 7}, at(2026, 12, 19, 3, 0), true, 120, at(2026, 12, 20, 2, 0), 2},
        {"only today, passed", {6}, at(2026, 12, 19, 3, 0), true, 120, at(2026, 12, 26, 2, 0), 1},
        {"Sunday to Monday", {1}, at(2026, 12, 20, 23, 0), true, 60, at(2026, 12, 21, 1, 0), 1},
        {"every 5 hours, slots passed", {2}, at(2026, 12, 15, 21, 10), false, 5, at(2026, 12, 22, 5, 0), 4},
        {"every 12 hours, midnight", {1, 2, 3, 4, 5, 6, 7}, at(2026, 12, 16, 13, 0), false, 12, at(2026, 12, 17, 0, 0), 14},
        {"every 4 hours, another day", {5}, at(2026, 12, 16, 13, 0), false, 4, at(2026, 12, 18, 4, 0), 6},
        // A server-sent 0 is taken as 1: no division by it, no endless slot search.
        {"every 0 hours", {3}, at(2026, 12, 16, 13, 30), false, 0, at(2026, 12, 16, 14, 0), 24},
        {"every 30 hours", {3}, at(2026, 12, 16, 13, 30), false, 30, at(2026, 12, 16, 24, 0), 2},
        // Across the change to summer time (29 March 2026, Sunday).
        {"summer time", {7}, at(2026, 3, 28, 12, 0), true, 180, at(2026, 3, 29, 3, 0), 1},
    };
    for (const Case &c : cases) {
        uint32_t next = 0, perWeek = 0;
        EXPECT_TRUE(NextScheduledDateInformation(c.days, c.now, c.atTime, c.value, &next, &perWeek)) << c.what;
        EXPECT_EQ(next, c.next) << c.what;
        EXPECT_EQ(perWeek, c.perWeek) << c.what;
    }
    // Both start at 7 to show that a schedule without days sets them to 0 and does not merely
    // leave them alone.
    uint32_t next = 7, perWeek = 7;
    EXPECT_FALSE(NextScheduledDateInformation({}, at(2026, 12, 16, 1, 0), true, 0, &next, &perWeek));
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(perWeek, 0u);
    // A caller that wants just the yes or no may pass null for both results.
    EXPECT_TRUE(NextScheduledDateInformation({1}, at(2026, 12, 16, 1, 0), true, 0, nullptr, nullptr));
}

TEST_F(LocalZone, WeekdaysAndTheirNames)
{
    // The search begins with the given day itself and wraps round the week: from Thursday, with
    // Monday and Wednesday chosen, it arrives at Monday. The result 0 means that no day is chosen.
    EXPECT_EQ(ThisOrNextSelectedDayOfWeek(3, {1, 3}), 3u);
    EXPECT_EQ(ThisOrNextSelectedDayOfWeek(4, {1, 3}), 1u);
    EXPECT_EQ(ThisOrNextSelectedDayOfWeek(0, {6}), 6u);
    EXPECT_EQ(ThisOrNextSelectedDayOfWeek(2, {}), 0u);
    const uint32_t wednesday = at(2026, 12, 16, 12, 0);
    EXPECT_EQ(DayOfWeekForDateWithTimeIntervalSince1970(wednesday), 3u);
    // Late in the evening here it is already another day in UTC: local time counts.
    EXPECT_EQ(DayOfWeekForDateWithTimeIntervalSince1970(at(2026, 12, 16, 0, 30)), 3u);
    // "Today" replaces the name when the index is the weekday of the time passed in. With 0 as the
    // time, the plain name is given.
    EXPECT_EQ(WeekdayNameForIndex(3, wednesday), QStringLiteral("Today"));
    EXPECT_EQ(WeekdayNameForIndex(3, 0), QStringLiteral("Wednesday"));
    EXPECT_EQ(WeekdayNameForIndex(6, wednesday), QStringLiteral("Saturday"));
    EXPECT_EQ(WeekdayNameForIndex(0, 0), QStringLiteral("Sunday"));
    // An index outside the week still gives a name, so a caller gets no empty text.
    EXPECT_EQ(WeekdayNameForIndex(42, 0), QStringLiteral("Sunday"));
}

// fromData reads one key for each weekday, and a missing key, here Sunday's, counts as off. The
// preselect is worked out from the days found.
TEST(BackupSchedule, DayChoices)
{
    VLMapObject data;
    for (const char *day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        data.setStringForKey("1", std::string("scheduledBackupOn") + day);
    VLBackupSchedule s = VLBackupSchedule::fromData(data);
    EXPECT_EQ(s.preselect, 2); // Monday to Friday, with Saturday on besides
    EXPECT_FALSE(s.daysEditable());
    // The days are stored from index 0 for Monday, so 5 is Saturday and 6 is Sunday. The day sets
    // passed to the date functions start at 1.
    EXPECT_TRUE(s.days[5]);
    // Every day when all are on already changes nothing.
    s.days.fill(true);
    // applyPreselect returns whether any day changed, which lets a caller tell a real edit from a
    // choice that leaves the schedule as it was.
    EXPECT_FALSE(s.applyPreselect(1));
    EXPECT_TRUE(s.applyPreselect(2));
    EXPECT_FALSE(s.days[5] || s.days[6]);
    s.hoursInterval = 0;
    s.clampHours();
    EXPECT_EQ(s.hoursInterval, 1);
    // The hours are held between 1 and 12: the 0 above becomes 1, and 40 becomes 12.
    s.hoursInterval = 40;
    s.clampHours();
    EXPECT_EQ(s.hoursInterval, 12);
}

// --- Backups against the server ---

TEST_F(Admin, TheScheduleIsLoadedEditedAndSaved)
{
    admin.schedule = {{"scheduledBackupOnMonday", "1"}, {"scheduledBackupOnSunday", "1"},
                      {"scheduledBackupAtFixedTime", "0"}, {"scheduledBackupHoursInterval", "0"}};
    admin.serverTime = 1'800'000'030;
    admin.usedSpace = 1'500'000'000;
    admin.freeBackupSpace = 0;
    VLServerBackupsController backups(link);
    ASSERT_TRUE(backups.reloadScheduledBackups());
    // Sizes are shown in decimal gigabytes: 1,500,000,000 bytes used are 1.50 GB, followed by the
    // free space.
    EXPECT_EQ(backups.currentSizeText(), QStringLiteral("1.50 GB / 0.00 GB"));
    EXPECT_EQ(backups.serverTime(), 1'800'000'030);
    EXPECT_TRUE(backups.clockRunning());
    EXPECT_FALSE(backups.isDirty());
    // Monday and Sunday fit neither every day nor Monday to Friday, so the preselect is 0 and the
    // days stand as chosen one by one.
    EXPECT_EQ(backups.schedule().preselect, 0);
    // The server's 0 hours does not hang the next-backup line.
    EXPECT_FALSE(backups.nextBackupText().isEmpty());
    backups.tick();
    // Each tick moves the clock on by 60 seconds, from 30 to 90 in the last digits, without asking
    // the server again.
    EXPECT_EQ(backups.serverTime(), 1'800'000'090);

    // Preselect every day: a change, so the schedule can be saved.
    backups.schedule().preselect = 1;
    // The argument says that the preselect was changed, so the days are filled from it before the
    // schedule is marked as edited.
    backups.scheduleEdited(true);
    EXPECT_TRUE(backups.isDirty());
    // The server's 0 is corrected to 1 as part of the edit, so the next save cannot send it back.
    EXPECT_EQ(backups.schedule().hoursInterval, 1);
    backups.schedule().hoursInterval = 6;
    ASSERT_TRUE(backups.saveSchedule());
    EXPECT_FALSE(backups.isDirty());
    const auto &written = admin.scheduleWrites.back();
    // Saturday was off when loaded and is on through the preselect alone.
    EXPECT_EQ(written.at("scheduledBackupOnSaturday"), "1");
    EXPECT_EQ(written.at("scheduledBackupAtFixedTime"), "0");
    EXPECT_EQ(written.at("scheduledBackupHoursInterval"), "6");
    // A save sends the whole schedule: the seven days and three further values.
    EXPECT_EQ(written.size(), 10u);

    // No day: never, none.
    backups.schedule().days.fill(false);
    // Both texts are worked out from the current days when asked for, so this change shows without
    // a call to scheduleEdited.
    EXPECT_EQ(backups.nextBackupText(), QStringLiteral("Never"));
    EXPECT_EQ(backups.weeklyText(), QStringLiteral("None"));

    // A refused save keeps the changes to save.
    accounts.maintenance = true;
    // Called without the argument, this marks the schedule as edited without applying the
    // preselect.
    backups.scheduleEdited();
    EXPECT_FALSE(backups.saveSchedule());
    EXPECT_TRUE(backups.isDirty());
    // A refused load starts from zero.
    EXPECT_FALSE(backups.reloadScheduledBackups());
    // After a failed load, the clock and sizes of the earlier load would be misleading, so they
    // are reset and the clock text reads "Never".
    EXPECT_EQ(backups.serverTime(), 0);
    EXPECT_EQ(backups.currentSizeText(), QStringLiteral("0.00 GB / 0.00 GB"));
    EXPECT_EQ(backups.serverClockText(), QStringLiteral("Never"));
}

TEST_F(Admin, BackupsAreListedCreatedAndDeleted)
{
    // The server lists them out of order, and the controller sorts them. Row numbers passed to
    // delete and restore refer to the sorted list.
    admin.backups = {{"b-3", 1'700'000'300}, {"b-1", 1'700'000'100}, {"b-2", 1'700'000'200}, {"b-4", 1'700'000'400}};
    VLServerBackupsController backups(link);
    ASSERT_TRUE(backups.reloadAvailableBackups());
    QStringList names;
    for (const VLServerBackup &b : backups.backups())
        names << QString::fromStdString(b.fileName);
    EXPECT_EQ(names, (QStringList{"b-1", "b-2", "b-3", "b-4"}));

    // Three rows go in one request, in row order.
    ASSERT_TRUE(backups.deleteBackups({3, 0, 2}));
    ASSERT_EQ(admin.deletions.size(), 1u);
    EXPECT_EQ(admin.deletions[0], (std::vector<std::string>{"b-1", "b-3", "b-4"}));
    ASSERT_EQ(backups.backups().size(), 1);

    // Cancelled: nothing is sent.
    prompt.answer = 1;
    EXPECT_FALSE(backups.deleteBackups({0}));
    EXPECT_FALSE(backups.restoreBackup(0));
    EXPECT_EQ(admin.deletions.size(), 1u);
    EXPECT_TRUE(admin.restored.empty());
    prompt.answer = 0;

    QSignalSpy busy(&backups, &VLServerBackupsController::busy);
    ASSERT_TRUE(backups.createBackup());
    EXPECT_EQ(busy.count(), 2);
    // The new backup appears beside b-2 without a separate reload by the caller.
    EXPECT_EQ(backups.backups().size(), 2);
}

// restoreBackup returns as soon as the server has accepted the request. The wait for the server
// runs on from the event loop and ends with restoreEnded, whose argument says whether the server
// came back.
TEST_F(Admin, ARestoreWaitsForTheServerUpToALimit)
{
    admin.backups = {{"nightly", 1'700'000'000}};
    VLServerBackupsController backups(link);
    ASSERT_TRUE(backups.reloadAvailableBackups());
    // The second figure is the limit of the wait. It is generous here and cut to 0.3 further down,
    // where the limit itself is under test.
    backups.setRestoreTiming(0.02, 30, 0);
    int refreshed = 0;
    backups.setAfterRestore([&] { ++refreshed; });

    // The server answers again at once.
    QSignalSpy ended(&backups, &VLServerBackupsController::restoreEnded);
    ASSERT_TRUE(backups.restoreBackup(0));
    EXPECT_TRUE(backups.isRestoring());
    ASSERT_TRUE(ended.wait(5000));
    // takeFirst also removes the signal from the spy, so the second restore below is judged by its
    // own signal.
    EXPECT_TRUE(ended.takeFirst().at(0).toBool());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(admin.restored, std::vector<std::string>{"nightly"});

    // The server does not come back: the wait gives up at its limit.
    admin.onRestore = [this] { peer->stopListening(); };
    backups.setRestoreTiming(0.02, 0.3, 0);
    ASSERT_TRUE(backups.restoreBackup(0));
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(ended.takeFirst().at(0).toBool());
    EXPECT_FALSE(backups.isRestoring());
    // The function set with setAfterRestore runs after a successful return only, so the count
    // stays at 1.
    EXPECT_EQ(refreshed, 1);
}

TEST_F(Admin, ARestoreWaitCanBeCancelled)
{
    admin.backups = {{"nightly", 1'700'000'000}};
    admin.onRestore = [this] { peer->stopListening(); };
    VLServerBackupsController backups(link);
    ASSERT_TRUE(backups.reloadAvailableBackups());
    // With a limit of 600 the wait cannot run out during the test, so the end seen below comes
    // from the cancel.
    backups.setRestoreTiming(0.05, 600, 0);
    QSignalSpy ended(&backups, &VLServerBackupsController::restoreEnded);
    ASSERT_TRUE(backups.restoreBackup(0));
    // The wait runs for a moment first, so that the cancel meets one that is under way.
    QTest::qWait(100);
    backups.cancelRestoreWait();
    // restoreEnded is sent from within cancelRestoreWait, so the count can be checked at once. A
    // cancelled wait reports false, like one that ran out.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_FALSE(backups.isRestoring());
}

} // namespace

} // namespace admin_test
