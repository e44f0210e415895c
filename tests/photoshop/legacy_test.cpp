// The legacy plug-in for the older hosts: its entry and callback, its dialog models as the
// host's dialog manager drives them, its texts and its support logger.
#include "legacy/legacydialogs.h"
#include "legacy/legacyplugin.h"
#include "legacy/legacystrings.h"
#include "tpxcontroller.h"

#include <gtest/gtest.h>

#include <functional>

namespace legacy_test {

using namespace TPX::Photoshop;
using namespace TPX::Photoshop::Legacy;
// The legacy plug-in's own classes, where the newer plug-in has ones of the same names.
using TPX::Photoshop::Legacy::ReplaceDialog;
using TPX::Photoshop::Legacy::TPXLanguageMgr;
using TPX::Photoshop::Legacy::TypariumPlugin;

namespace {

// Keeps documents as plain vectors and records what the plug-in does to them, so tests can read
// the outcome directly. Documents and layers are numbered from 1 as the plug-in sees them:
// document 1, layer 2 is documents[0][1]. A number out of range makes at() throw.
class FakeLegacyHost final : public ILegacyHost
{
public:
    Host::HostError documentCount(int &count) override
    {
        count = int(documents.size());
        return 0;
    }
    Host::HostError layerCount(int document, int &count) override
    {
        count = int(documents.at(size_t(document - 1)).size());
        return 0;
    }
    Host::HostError layer(int document, int layer, Host::LayerDescriptor &descriptor) override
    {
        descriptor = documents.at(size_t(document - 1)).at(size_t(layer - 1));
        return 0;
    }
    // A changed range is taken over only where both its bounds equal those of an existing range;
    // with other bounds the document stays as it was. sets counts calls, not ranges, and rises
    // even when nothing matched.
    Host::HostError setTextStyles(int document, int layer, const std::vector<Host::TextStyleRange> &changed) override
    {
        for (const auto &update : changed)
            for (auto &range : documents.at(size_t(document - 1)).at(size_t(layer - 1)).ranges)
                if (range.from == update.from && range.to == update.to)
                    range = update;
        ++sets;
        return 0;
    }
    std::vector<Host::HostFont> availableFonts() override { return fonts; }
    void report(const std::string &line) override { reports.push_back(line); }
    std::vector<std::string> launchCommand() const override { return {"/bin/false"}; }
    std::string locale() const override { return hostLocale; }
    // Binds function and data into one callable, so a test can fire the event the way the host
    // would. Registering the same event again replaces the earlier entry.
    Host::HostError addNotification(const std::string &event, void (*function)(void *), void *data) override
    {
        notifications[event] = [function, data] { function(data); };
        return 0;
    }
    Host::HostError removeNotification(const std::string &event) override
    {
        notifications.erase(event);
        return 0;
    }
    // Only notes the key. The action behind it does not run, so a test sends "Do It" itself.
    Host::HostError playEvent(const std::string &key) override
    {
        played.push_back(key);
        return 0;
    }
    void messageAlert(const std::string &text) override { alerts.push_back(text); }
    // Counts the dialog and cancels it without touching its model; tests of the dialog drive
    // MissingFontsDialog directly instead.
    int runModal(MissingFontsDialog &, const std::string &, int) override
    {
        ++dialogs;
        return MissingFontsDialog::Cancel;
    }
    // Hands the live model to the test's function, which can pick an entry and press an item as a
    // user would before returning the result.
    int runReplaceModal(ReplaceDialog &dialog, const std::string &, int) override { return answerReplace(dialog); }

    std::vector<std::vector<Host::LayerDescriptor>> documents;
    std::vector<Host::HostFont> fonts;
    std::string hostLocale = "en_US";
    std::map<std::string, std::function<void()>> notifications;
    std::vector<std::string> played, alerts, reports;
    // Cancels unless a test sets its own answer, so by default no replacement comes about.
    std::function<int(ReplaceDialog &)> answerReplace = [](ReplaceDialog &) { return int(ReplaceDialog::Cancel); };
    int dialogs = 0;
    int sets = 0;
};

// With matches left at -1 there are as many matches as count says: font("Many", 3, true) gets the
// ids 20, 21 and 22 with the names "Many 0" to "Many 2". A count of 0 gives no matches.
TPX::TPXFontInfoPtr font(const std::string &ps, uint32_t count, bool inLibrary, int matches = -1)
{
    auto record = std::make_shared<TPX::TPXFontInfo>();
    record->font.psName = ps;
    record->font.familyName = ps;
    record->font.styleName = "Regular";
    record->font.count = count;
    record->isInLibrary = inLibrary;
    for (int i = 0; i < (matches < 0 ? int(count) : matches); ++i)
        record->font.fontInfos.push_back({std::to_string(20 + i), ps + " " + std::to_string(i)});
    return record;
}

// One range per layer, so tests read the result at ranges[0]. The name given is also what the
// plug-in has to find as the missing font.
Host::LayerDescriptor textLayer(const std::string &ps)
{
    Host::LayerDescriptor layer;
    layer.isTextLayer = true;
    Host::TextStyleRange range;
    range.to = 5;
    range.style = {ps, "Regular", ps};
    layer.ranges = {range};
    return layer;
}

// The application is not there: requests find no one and fail at once.
struct NoApplication : ::testing::Test
{
    // All of these settings are static, so they are made anew before each test. The launch command
    // exits at once with failure, and a single try without a wait keeps requests short.
    void SetUp() override
    {
        TPX::TPXController::setLaunchCommand({"/bin/false"});
        TPX::TPXController::setLaunchTimeout(200);
        TPX::Bus::setRetryPolicy(1, 0);
        TPXLanguageMgr::setPluginPresent(true);
        TPXLanguageMgr::release();
    }
    // Language state is shared between tests and one of them switches the host to de_DE; releasing
    // it here keeps that from reaching the next test's texts.
    void TearDown() override { TPXLanguageMgr::release(); }
};

using LegacyDialog = NoApplication;
using LegacyPluginEntry = NoApplication;

} // namespace

TEST_F(LegacyDialog, RowsStatesAndExpansion)
{
    FakeLegacyHost host;
    MissingFontsDialog dialog(host);
    // Has two matches, yet its row must offer no choices: being replaced outweighs being in the
    // library.
    auto replaced = font("Swapped", 2, true);
    replaced->isReplaced = true;
    auto active = font("On", 1, true);
    active->font.isActive = true;
    dialog.setFontData({font("Avail", 1, true), font("Gone", 0, false), font("Many", 3, true), replaced, active});
    dialog.init();
    const auto &rows = dialog.rows();
    // Five fonts give four rows, since the active one is left out. The check is fatal because the
    // loop below indexes all four.
    ASSERT_EQ(rows.size(), 4u);
    const struct
    {
        const char *state;
        uint32_t colour;
        size_t choices;
        bool expanded;
    } expected[] = {{"Available", 0x339966FF, 1, false}, {"Missing", 0xCC3333FF, 0, false},
                    {"Multiple", 0xE58F1CFF, 3, true}, {"Replaced", 0x00FF00FF, 0, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].state, expected[i].state) << i;
        EXPECT_EQ(rows[i].stateColour, expected[i].colour) << i;
        EXPECT_EQ(rows[i].choices.size(), expected[i].choices) << i;
        EXPECT_EQ(rows[i].expanded, expected[i].expanded) << i;
    }
    // font() sets no technology, so the row has to fall back to this text.
    EXPECT_EQ(rows[0].technology, "Unknown");
    // Opening leaves Info, Replace and Buy off.
    EXPECT_FALSE(dialog.item(MissingFontsDialog::Info).enabled);
    EXPECT_FALSE(dialog.item(MissingFontsDialog::Replace).enabled);
    // Nothing is selected yet, and in that state the button speaks for all fonts; a selection
    // turns it into "Activate...".
    EXPECT_EQ(dialog.item(MissingFontsDialog::Activate).text, "Activate All");

    // The user's expansion outlives a rebuild.
    dialog.setExpanded(0, true);
    // Rebuilds the rows. Row 0 starts closed, so finding it open afterwards can only come from
    // setExpanded. The rows are fetched anew for the check.
    dialog.synchronizeDialog();
    EXPECT_TRUE(dialog.rows()[0].expanded);
    EXPECT_FALSE(dialog.ended());
}

TEST_F(LegacyDialog, ItemsFollowTheSelection)
{
    FakeLegacyHost host;
    MissingFontsDialog dialog(host);
    dialog.setFontData({font("InLib", 2, true), font("Gone", 0, false)});
    dialog.init();
    using D = MissingFontsDialog;
    // A selection is a pair of row and choice, with -1 for the row itself. This one is the missing
    // font: there is nothing to activate or show, but it can be replaced or bought.
    dialog.setSelection({{1, -1}});
    EXPECT_EQ(dialog.item(D::Activate).text, "Activate...");
    EXPECT_FALSE(dialog.item(D::Activate).enabled);
    EXPECT_FALSE(dialog.item(D::Info).enabled);
    EXPECT_TRUE(dialog.item(D::Replace).enabled);
    EXPECT_TRUE(dialog.item(D::Buy).enabled);

    // Adds the second match of "InLib" to the missing row. One entry that can be activated is
    // enough to enable Activate and Info, while a choice row among the entries is enough to switch
    // Replace and Buy off.
    dialog.setSelection({{0, 1}, {1, -1}});
    EXPECT_TRUE(dialog.item(D::Activate).enabled);
    EXPECT_TRUE(dialog.item(D::Info).enabled);
    EXPECT_FALSE(dialog.item(D::Replace).enabled); // a choice row is selected
    EXPECT_FALSE(dialog.item(D::Buy).enabled);

    // Rows that do not exist are not selected.
    dialog.setSelection({{7, -1}});
    // The list has two rows, so {7, -1} leaves the selection empty and the button reads as it does
    // with nothing selected.
    EXPECT_EQ(dialog.item(D::Activate).text, "Activate All");
}

// Replace picks a host font; OK writes it into the documents. A second Replace cancelled
// replaces nothing.
TEST_F(LegacyDialog, ReplacementsAreAppliedOnOk)
{
    FakeLegacyHost host;
    host.documents = {{textLayer("Gone"), textLayer("Lost")}};
    // Deliberately not in alphabetical order: entry 1 must turn out to be Courier, so the replace
    // dialog lists the fonts in the host's order.
    host.fonts = {{"Zapf-Regular", "Zapf", "Regular"}, {"Courier", "Courier", "Regular"}};
    MissingFontsDialog dialog(host);
    dialog.setFontData({font("Gone", 0, false), font("Lost", 0, false)});
    dialog.init();
    host.answerReplace = [](ReplaceDialog &replace) {
        EXPECT_EQ(replace.fonts().size(), 2u);
        EXPECT_EQ(replace.itemText(ReplaceDialog::Ok), "Done");
        replace.setActiveEntry(1);
        // Both steps are needed: press() drives the model as a click would, and the return value
        // is the result the host's modal loop hands back.
        replace.press(ReplaceDialog::Ok);
        return int(ReplaceDialog::Ok);
    };
    dialog.setSelection({{0, -1}});
    dialog.press(MissingFontsDialog::Replace);
    // The row changes at once, but the documents do not: sets is still 0 until OK is pressed.
    EXPECT_EQ(dialog.rows()[0].state, "Replaced");

    host.answerReplace = [](ReplaceDialog &replace) {
        // An entry is picked before Cancel, so the test shows that the pick is dropped and not
        // merely that none was made.
        replace.setActiveEntry(0);
        replace.press(ReplaceDialog::Cancel);
        return int(ReplaceDialog::Cancel);
    };
    dialog.setSelection({{1, -1}});
    dialog.press(MissingFontsDialog::Replace);
    EXPECT_EQ(dialog.rows()[1].state, "Missing");
    ASSERT_EQ(dialog.replacements().size(), 1u);
    EXPECT_EQ(host.sets, 0);

    dialog.press(MissingFontsDialog::Ok);
    EXPECT_EQ(dialog.endItem(), MissingFontsDialog::Ok);
    // No delay when the user ends the dialog; the delay belongs to the dialog ending on its own.
    EXPECT_EQ(dialog.closeDelayMilliseconds(), 0);
    // One call for two layers: the layer with "Lost" has no replacement and is not written.
    EXPECT_EQ(host.sets, 1);
    EXPECT_EQ(host.documents[0][0].ranges[0].style.fontPostScriptName, "Courier");
    EXPECT_EQ(host.documents[0][1].ranges[0].style.fontPostScriptName, "Lost");
}

// Once nothing is missing the dialog applies the replacements and ends as OK, leaving the
// host to keep it up a moment: nothing blocks the host's thread.
TEST_F(LegacyDialog, EndsOnItsOwnWhenNothingIsMissing)
{
    FakeLegacyHost host;
    host.documents = {{textLayer("Gone")}};
    host.fonts = {{"Courier", "Courier", "Regular"}};
    // The test keeps this shared record, so setting isActive on it later is seen by the dialog
    // without a new setFontData.
    auto gone = font("Gone", 0, false);
    MissingFontsDialog dialog(host);
    dialog.setFontData({gone, font("Lost", 0, false)});
    dialog.init();
    host.answerReplace = [](ReplaceDialog &replace) {
        replace.setActiveEntry(0);
        replace.press(ReplaceDialog::Ok);
        return int(ReplaceDialog::Ok);
    };
    dialog.setSelection({{0, -1}});
    dialog.press(MissingFontsDialog::Replace);
    EXPECT_FALSE(dialog.ended());

    for (const auto &record : {gone})
        record->font.isActive = true;
    dialog.synchronizeDialog();
    EXPECT_FALSE(dialog.ended()); // "Lost" is still missing
    // Drops "Lost" from the list, which leaves a single font that is active by now. The next
    // synchronizeDialog therefore finds nothing missing.
    dialog.setFontData({gone});
    dialog.synchronizeDialog();
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.endItem(), MissingFontsDialog::Ok);
    EXPECT_EQ(dialog.closeDelayMilliseconds(), MissingFontsDialog::kCloseDelayMilliseconds);
    // The replacement was written although nobody pressed OK, and only once.
    EXPECT_EQ(host.sets, 1);
}

TEST_F(LegacyPluginEntry, StartupRegistersTheCallbackThatPlaysTheEvent)
{
    FakeLegacyHost host;
    LegacyRecord record;
    // The host reaches the plug-in through the record passed with every message; Startup stores
    // the plug-in's instance in it.
    record.host = &host;
    EXPECT_EQ(TypariumPlugin::message("Startup", &record), 0);
    ASSERT_NE(record.plugin, nullptr);
    EXPECT_TRUE(TypariumPlugin::registered());
    // The key is four characters long with a trailing blank, which must match exactly.
    ASSERT_TRUE(host.notifications.count("Opn "));
    host.notifications["Opn "]();
    // The callback does no work of its own beyond playing the event; the font check runs on "Do
    // It".
    EXPECT_EQ(host.played, std::vector<std::string>{TypariumPlugin::kEventKey});

    // A document without missing fonts: no request, no dialog, no alert.
    EXPECT_EQ(TypariumPlugin::message("Do It", &record), 0);
    EXPECT_TRUE(host.alerts.empty());
    // A document whose font is missing while the application cannot be started: the alert.
    host.documents = {{textLayer("Gone-Regular")}};
    // Changed after Startup, and the alert still comes in German, so the language is not settled
    // at startup.
    host.hostLocale = "de_DE";
    // The missing application is told through the alert; the host still gets 0 and sees no error.
    EXPECT_EQ(TypariumPlugin::message("Do It", &record), 0);
    EXPECT_EQ(host.alerts, std::vector<std::string>{"Typarium wurde nicht gefunden."});
    EXPECT_EQ(host.dialogs, 0);

    EXPECT_EQ(TypariumPlugin::message("Shutdown", &record), 0);
    EXPECT_FALSE(TypariumPlugin::registered());
    EXPECT_TRUE(host.notifications.empty());
    // Shutdown leaves the pointer in the record and Unload clears it. It is kept here to play a
    // host that sends a message with an outdated record.
    void *stale = record.plugin;
    EXPECT_EQ(TypariumPlugin::message("Unload", &record), 0);
    EXPECT_EQ(record.plugin, nullptr);
    record.plugin = stale;
    // A pointer that no longer belongs to a loaded plug-in must be refused with an error code.
    EXPECT_EQ(TypariumPlugin::message("About", &record), kBadParameter);
    EXPECT_EQ(TypariumPlugin::message("Startup", nullptr), kNoBasicSuite);
}

TEST(LegacyStrings, LanguageByTheHostsLocale)
{
    // The whole locale has to match: de_CH does not fall back to German but, like an empty locale,
    // to 17000.
    const std::pair<const char *, int> locales[] = {{"de_DE", 18000}, {"fr_FR", 19000}, {"en_US", 17000},
                                                    {"de_CH", 17000}, {"", 17000}};
    for (const auto &[locale, id] : locales)
        EXPECT_EQ(TPXLanguageMgr::baseIdFor(locale), id) << locale;
    TPXLanguageMgr french("fr_FR");
    // The flag is static and looked at on each getString call: the same object gives an empty text
    // now and the French one after the flag is set again.
    TPXLanguageMgr::setPluginPresent(false);
    EXPECT_EQ(french.getString(TPXLanguageMgr::Ok), "");
    TPXLanguageMgr::setPluginPresent(true);
    EXPECT_EQ(french.getString(TPXLanguageMgr::Ok), "Termin\u00e9");
    // Numbers without a string, at both ends and inside the range, give a fixed text instead of
    // failing.
    for (int number : {0, 4, 18, 99})
        EXPECT_EQ(french.getString(number), "strtable error") << number;
}

TEST(LegacyStrings, Hexdump)
{
    // Split in two because a hex escape takes in all hex digits that follow: "\x01cd" would be
    // read as one character.
    const std::string five = "AB\x01" "cd";
    const std::string line = Korvel::Logger::hexdumpText(five.data(), five.size(), 16);
    // Offset, then bytes in groups of four. The fifth byte, 64, is followed directly by the mark
    // for the first missing byte. Comparing rfind at position 0 with 0 tests for a prefix.
    EXPECT_EQ(line.rfind("000000     41 42 01 63   64__    ", 0), 0u) << line;
    EXPECT_EQ(line.size(), 86u);
    // Five blanks, then a text column filled up to 16 characters, then the line end: 5 + 16 + 1 =
    // 22. The unprintable byte 01 shows as a dot.
    EXPECT_EQ(line.substr(line.size() - 22), "     AB.cd           \n");
    // The mark stands at positions 27 and 28, so a search from 30 would find only a second one.
    EXPECT_EQ(line.find("__", 30), std::string::npos) << "one mark for the first missing byte only";
    EXPECT_EQ(Korvel::Logger::hexdumpText("", 0, 16), "");
    const std::string twenty(20, 'x');
    const std::string two = Korvel::Logger::hexdumpText(twenty.data(), twenty.size(), 16);
    // Offsets are hexadecimal: the second line starts at byte 16, written 10.
    EXPECT_EQ(two.substr(two.find('\n') + 1, 6), "000010");
    EXPECT_FALSE(Korvel::Logger::getDateTime().empty());
    // A line break here would split the log line the time stands in.
    EXPECT_EQ(Korvel::Logger::getDateTime().find('\n'), std::string::npos);
}

} // namespace legacy_test
