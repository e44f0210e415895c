// The document responder's early exits and the menu actions, with a host in memory and no
// application on the machine.
#include "hostfixture.h"
#include "idresponder.h"

#include <gtest/gtest.h>

namespace responder_test {

using namespace TPX;

namespace {

// Notes each call in order and returns at once, so no test waits for a dialog.
struct RecordingDialogs final : IDialogRunner
{
    std::vector<std::string> shown;
    bool available() override { return true; }
    void runWaitingDialog() override { shown.push_back("waiting"); }
    void runFontsDialog() override { shown.push_back("fonts"); }
    void showAbout(const std::string &text) override { shown.push_back("about: " + text); }
};

class Responder : public FakeHostTest
{
protected:
    void SetUp() override
    {
        // Runs first because it sets the session and empties the font suite.
        FakeHostTest::SetUp();
        const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}});
        // The only font starts out available; a test that needs it missing moves the entry over to
        // `missing`.
        document.available = {{"Regular", minion}};
    }
    RecordingDialogs dialogs;
    // Declared after `dialogs`, whose address it takes, so it is also destroyed first.
    DocumentResponder responder{&dialogs};
};

} // namespace

TEST_F(Responder, OnlyTheDocumentOpenedSignalStartsTheRoad)
{
    EXPECT_EQ(documentServiceIDs(), (std::vector<int>{0xE0E, 0x3E01, 0x16302, 0xE0D}));
    document.missing = document.available;
    document.available.clear();
    // The document has a missing font, so a signal acted upon by mistake would show up as a rescan
    // or an alert.
    for (int service : {0x3E01, 0x16302, 0xE0D})
        responder.ENTRYFUNC(service, &document);
    responder.ENTRYFUNC(0xE0E, nullptr);
    EXPECT_EQ(session.fonts.rescans, 0);
    EXPECT_TRUE(session.alerts.empty());
}

TEST_F(Responder, ADocumentWithAllItsFontsAsksNothing)
{
    responder.ENTRYFUNC(0xE0E, &document);
    EXPECT_EQ(session.fonts.rescans, 1); // the host's font list is brought up to date first
    EXPECT_TRUE(session.alerts.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Responder, WithoutTheApplicationTheUserIsToldOnceAndNothingStarts)
{
    document.missing = document.available;
    document.available.clear();
    responder.ENTRYFUNC(0xE0E, &document);
    ASSERT_EQ(session.alerts.size(), 1u);
    EXPECT_EQ(session.alerts[0], Helpers::text("0x11f300kTypariumNotFoundKey"));
    EXPECT_TRUE(dialogs.shown.empty());
    // Neither an observer nor the document may stay behind when the application is not found.
    EXPECT_TRUE(session.fonts.observers.empty());
    EXPECT_EQ(IDFontSuite::getFontSuite(false).document(), nullptr);
}

TEST_F(Responder, MenuActions)
{
    TypariumActionComponent actions(&dialogs);
    actions.DoAction(0x11F301); // not ours
    EXPECT_TRUE(dialogs.shown.empty());
    actions.DoAction(0x11F300);
    // The name changes after the component was built, so the second text shows that it is read at
    // each action.
    session.application = "Adobe InCopy";
    actions.DoAction(0x11F300);
    actions.DoAction(0x11F304);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    // `rfind` from position 0 equals 0 only if the text starts with the prefix; whatever follows
    // the version is left open.
    EXPECT_EQ(dialogs.shown[0].rfind("about: InDesign CC 2014 Plug-In Version 3.5.2", 0), 0u) << dialogs.shown[0];
    EXPECT_EQ(dialogs.shown[1].rfind("about: InCopy CC 2014 Plug-In Version 3.5.2", 0), 0u) << dialogs.shown[1];
    EXPECT_EQ(dialogs.shown[2], "fonts");
}

} // namespace responder_test
