// The plug-in's hook as the host calls it, the bounded wait and the replacement pass.
#include "illustratortest.h"

#include "tpxcontroller.h"
#include "typariumplugin.h"
#include "wexelfontsuite.h"

#include <QDir>

#include <gtest/gtest.h>

namespace plugin_test {

using namespace TPX::Illustrator;
using IllustratorTest::FakeHost;

namespace {

std::string homeFile(const std::string &name) { return QDir::homePath().toStdString() + "/" + name; }

// Flattens the art depth first: an item's own runs come before those of its children. The expected
// lists in the tests rely on this order.
std::vector<std::string> runFonts(const std::vector<Art> &art)
{
    std::vector<std::string> fonts;
    for (const Art &item : art) {
        for (const TextRun &run : item.runs)
            fonts.push_back(run.fontName);
        for (const std::string &font : runFonts(item.children))
            fonts.push_back(font);
    }
    return fonts;
}

// One run per font name. Another type, such as LegacyText, gives art that has the same runs but is
// not a text frame.
Art frame(std::vector<std::string> fonts, int type = Art::TextFrame)
{
    Art art;
    art.type = type;
    for (const std::string &font : fonts)
        art.runs.push_back({"text", font});
    return art;
}

Art group(std::vector<Art> children)
{
    Art art;
    art.type = Art::Group;
    art.children = std::move(children);
    return art;
}

TPX::TPXFontInfoPtr record(const std::string &psName)
{
    auto font = std::make_shared<TPX::TPXFontInfo>();
    font->font.psName = psName;
    return font;
}

} // namespace

TEST(IllustratorReplacement, RunsOfTextFramesInNestedGroups)
{
    FakeHost host;
    host.fonts["New-A"] = {1, true, true};
    // The suite keeps this pointer beyond the call, so it is reset at the end of the test, before
    // the local host goes away.
    WexelFontSuite::setHost(&host);
    host.document.layers = {
        {{frame({"Old-A", "Keep-B"}), group({group({frame({"Old-A"})})}), frame({"Old-A"}, Art::LegacyText)}, true},
        // The host gives no art for this layer: it is passed over and the walk goes on.
        {{frame({"Old-A"})}, false},
        {{frame({"Old-A", "Old-C", "Old-A"})}, true},
    };
    // The last layer asks for a font the host cannot find: the pass stops there with its error.
    const ReplacementMap replacements = {{"Old-A", record("New-A")}, {"Old-C", record("Gone-C")}, {"Keep-B", nullptr}};
    try {
        WexelFontSuite::processReplacements(replacements);
        ADD_FAILURE() << "a missing replacement font passed";
    } catch (const HostError &e) {
        EXPECT_EQ(e.code, kFontNotFoundError);
    }
    // Old-A is replaced in the plain frame and two groups deep. Keep-B is in the map with a null
    // record, which means no replacement, so its run keeps its font.
    EXPECT_EQ(runFonts(host.document.layers[0].art),
              (std::vector<std::string>{"New-A", "Keep-B", "New-A", "Old-A"})); // legacy text untouched
    EXPECT_EQ(runFonts(host.document.layers[1].art), (std::vector<std::string>{"Old-A"}));
    // The pass works run by run and undoes nothing: the first Old-A is already replaced when Old-C
    // asks for the missing Gone-C, and the second Old-A is never reached.
    EXPECT_EQ(runFonts(host.document.layers[2].art), (std::vector<std::string>{"New-A", "Old-C", "Old-A"}));
    WexelFontSuite::setHost(nullptr);
}

TEST(IllustratorPlugin, WaitEndsOnNoticeOnNothingMissingOrAtItsBound)
{
    // Neither font is known to the host at first, which matches the total of 2 given to the wait
    // and expected in the first progress call.
    const std::string packet = IllustratorTest::packet({{{"Late-Regular", "Regular", "Open Type", "Late"},
                                                         {"Other-Regular", "Regular", "Open Type", "Other"}}});
    enum Ending { Notice, NothingMissing, Bound };
    struct Case
    {
        Ending ending;
        int passes;
        const char *report;
    };
    // All changes happen during the second refresh. A notice ends the wait in that same pass,
    // while fonts that turn up are noticed one pass later, hence 3. The last text spells out the
    // bound, so it has to change along with kWaitPasses.
    const Case cases[] = {{Notice, 2, "wait: font list changed after 2 passes"},
                          {NothingMissing, 3, "wait: nothing missing after 3 passes"},
                          {Bound, TypariumPlugin::kWaitPasses, "wait: bound reached after 50 passes"}};
    for (const Case &c : cases) {
        FakeHost host;
        TypariumPlugin plugin(&host);
        ASSERT_EQ(plugin.startup(), 0);
        // The callback holds references to the plug-in, the host and the case; all of them live
        // until the end of this loop round. In the Bound case it does nothing, so the wait runs
        // through all its passes.
        host.onRefresh = [&](int refreshes) {
            if (refreshes != 2)
                return;
            // 1 is the id under which the fake host registered the font list notifier.
            if (c.ending == Notice)
                plugin.notify(1);
            else if (c.ending == NothingMissing)
                host.fonts["Late-Regular"] = host.fonts["Other-Regular"] = {1, true, true};
        };
        plugin.waitForHostFonts(packet, 2);
        EXPECT_TRUE(host.reported(c.report)) << host.reports.back();
        EXPECT_EQ(host.refreshes, c.passes);
        ASSERT_FALSE(host.progressed.empty());
        EXPECT_EQ(host.progressed.front(), std::make_pair(0, 2));
    }
}

TEST(IllustratorPlugin, CheckAnswersUnknownFormatAndExplainsWhatWentWrong)
{
    TPX::TPXController::setLaunchTimeout(2000);
    const std::string missing = homeFile("missing-fonts.ai");
    IllustratorTest::writePdf(missing, IllustratorTest::packet({{{"Nowhere-Regular"}}}));
    const std::string present = homeFile("present.pdf");
    IllustratorTest::writePdf(present, IllustratorTest::packet({{{"Here-Regular"}}}));
    std::string broken = IllustratorTest::packet({{{"Nowhere-Regular"}}});
    // Both tags are 12 characters long. The closing tag no longer matches its opening one, so the
    // packet can still be found in the file but is not well-formed XML.
    broken.replace(broken.find("</x:xmpmeta>"), 12, "</x:xmpmetb>");
    const std::string damaged = homeFile("damaged.pdf");
    IllustratorTest::writePdf(damaged, broken);
    struct Case
    {
        std::string path;
        std::string box; // empty: no box at all
    };
    // The answer to the host is the same for all four files; what differs is the box. A missing
    // font leads to an attempt to launch the application, which fails here. A font the host has,
    // or a file that does not exist, stays silent.
    const Case cases[] = {
        {missing, "box: Startup Error: Typarium could not be found or started."},
        {present, ""},
        {damaged, "box: Error while scanning file: The file's XMP packet is damaged and cannot be read."},
        {homeFile("no-such-file.ai"), ""},
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.fonts["Here-Regular"] = {1, true, true};
        host.answers = {"wait 0"}; // boxes are closed with OK
        TypariumPlugin plugin(&host);
        ASSERT_EQ(plugin.startup(), 0);
        EXPECT_EQ(plugin.checkFileFormat(c.path), kUnknownFormatError) << c.path;
        // Looks for a box with any text, so that the cases expecting none also fail on an
        // unforeseen message.
        bool boxed = false;
        for (const std::string &line : host.reports)
            boxed = boxed || line.rfind("box: ", 0) == 0;
        if (c.box.empty())
            EXPECT_FALSE(boxed) << c.path;
        else
            EXPECT_TRUE(host.reported(c.box)) << c.path;
        // Nothing accepted: a document opened now is left alone.
        host.document.layers = {{{frame({"Nowhere-Regular"})}, true}};
        // 2 is the fake host's id for notifiers other than the font list one. The document was
        // filled after the check, so a replacement kept from it by mistake would show in the run.
        EXPECT_EQ(plugin.notify(2), 0);
        EXPECT_EQ(runFonts(host.document.layers[0].art), (std::vector<std::string>{"Nowhere-Regular"}));
    }
}

} // namespace plugin_test
