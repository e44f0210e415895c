// A file's XMP packet and the font list read from it.
#include "illustratortest.h"

#include "korvel.h"
#include "wexelfontsuite.h"
#include "xmppacket.h"

#include <QDir>

#include <gtest/gtest.h>

namespace xmp_test {

using namespace TPX::Illustrator;
using IllustratorTest::FontEntry;

namespace {

std::string homeFile(const std::string &name) { return QDir::homePath().toStdString() + "/" + name; }

// Ties initializeXmp() and terminateXmp() to a scope, so that a failed ASSERT, which returns from
// the test at once, still runs the termination.
struct XmpSetup
{
    XmpSetup() { initializeXmp(); }
    ~XmpSetup() { terminateXmp(); }
};

} // namespace

TEST(IllustratorXmp, PacketsOfFiles)
{
    XmpSetup xmp;
    const std::string fonts = IllustratorTest::packet({{{"Minion-Regular"}}});
    const std::string pdf = homeFile("poster.pdf");
    const std::string ai = homeFile("poster.ai");
    const std::string none = homeFile("plain.pdf");
    IllustratorTest::writePdf(pdf, fonts);
    IllustratorTest::writePdf(ai, fonts);
    IllustratorTest::writePdf(none, "no metadata here");

    std::string packet;
    // The two files hold the same bytes under different extensions, so a difference between them
    // could come from nothing but the name.
    for (const std::string &path : {pdf, ai}) {
        ASSERT_TRUE(readXmpPacket(path, packet)) << path;
        EXPECT_NE(packet.find("Minion-Regular"), std::string::npos);
    }
    EXPECT_FALSE(readXmpPacket(none, packet));
    // packet still held the text of poster.ai from the loop; a file without a packet must leave it
    // empty, not with the last file's text.
    EXPECT_TRUE(packet.empty());
    EXPECT_FALSE(readXmpPacket(homeFile("missing.ai"), packet));
}

TEST(IllustratorXmp, DamagedAndOversizedPacketsAreClearErrors)
{
    XmpSetup xmp;
    std::string damaged = IllustratorTest::packet({{{"Minion-Regular"}}});
    // Both tags are ten characters long, so the packet keeps its length and just the closing tag
    // stops matching its opening one. If the tag were not found, replace() would throw
    // std::out_of_range for the npos position.
    damaged.replace(damaged.find("</rdf:Bag>"), 10, "</rdf:Bog>");
    const std::string damagedPath = homeFile("damaged.ai");
    IllustratorTest::writePdf(damagedPath, damaged);
    const std::string bigPath = homeFile("big.pdf");
    // The padding alone exceeds the limit by 1024 bytes, so the case holds whatever value
    // kMaxXmpPacketSize has.
    IllustratorTest::writePdf(bigPath, IllustratorTest::packet({{{"Minion-Regular"}}},
                                                                std::string(kMaxXmpPacketSize + 1024, 'a')));
    const std::pair<std::string, std::string> cases[] = {{damagedPath, "damaged"}, {bigPath, "larger than"}};
    for (const auto &[path, words] : cases) {
        std::string packet;
        // A normal return counts as a failure whether it gives true or false; the error must be a
        // std::runtime_error whose text contains the words of its case.
        try {
            readXmpPacket(path, packet);
            ADD_FAILURE() << path << " read without error";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
        }
    }
}

TEST(IllustratorXmp, FontEntriesBecomeRecords)
{
    IllustratorTest::FakeHost host;
    host.fonts["Zapf-Roman"] = {1, true, true};       // TrueType outlines, OpenType, active
    host.fonts["Arial-CFF"] = {0, true, false};       // PostScript outlines, OpenType, not active
    WexelFontSuite::setHost(&host);
    const std::string packet = IllustratorTest::packet({
        {{"ABCDEF+Minion-Regular", "Regular", "Type 1", "Minion"},
         {"AB+Font", "Bold", "Type 1", "Abfont"},
         {"Composite-Font", "Regular", "Open Type", "Comp", "True"},
         {"NoComposite", "Regular", "Open Type", "Nocomp", ""},
         {"NoFace", "", "OpenType", "zeta"}},
        {{"Zapf-Roman", "Roman", "True Type", "Zapf"},
         {"Arial-CFF", "Regular", "TrueType", "Arial"},
         {"arial-Lower", "Regular", "Type 1", "arial"}},
    });
    TPX::TPXFontList list;
    // The result is 0 although five records are made, so it is a status and not a count.
    ASSERT_EQ(WexelFontSuite::getMissingFontInfosFromXMP(packet, list), 0);
    // Eight entries go in and five come out. The name with six letters before the plus is dropped
    // while AB+Font, with two, stays; both entries that have a fifth field are dropped too, even
    // the one where it is empty.
    std::vector<std::string> order;
    for (const auto &record : list)
        order.push_back(record->font.psName);
    // By family name, byte by byte: capitals first.
    EXPECT_EQ(order, (std::vector<std::string>{"AB+Font", "Arial-CFF", "Zapf-Roman", "arial-Lower", "NoFace"}));

    const auto byName = [&](const std::string &name) {
        for (const auto &record : list)
            if (record->font.psName == name)
                return record;
        return TPX::TPXFontInfoPtr();
    };
    struct Expected
    {
        const char *name;
        int type;
        bool active;
        const char *style;
        const char *syncID;
    };
    // What the host knows wins over the packet: Arial-CFF is "TrueType" there but gets type 2 from
    // the host's PostScript outlines in OpenType. The syncID joins the PostScript name and the
    // face as written, so an empty face gives "NoFace-" while the style name falls back to
    // "Regular".
    const Expected expected[] = {
        {"AB+Font", 0, false, "Bold", "AB+Font-Bold"},
        {"NoFace", 4, false, "Regular", "NoFace-"}, // "OpenType" without the blank is not known
        {"Zapf-Roman", 3, true, "Roman", "Zapf-Roman-Roman"},
        {"Arial-CFF", 2, false, "Regular", "Arial-CFF-Regular"},
        {"arial-Lower", 0, false, "Regular", "arial-Lower-Regular"},
    };
    for (const Expected &e : expected) {
        const auto record = byName(e.name);
        // byName() gives a null pointer for an absent name, so this must stop the test before the
        // record is used.
        ASSERT_TRUE(record) << e.name;
        EXPECT_EQ(record->font.type, e.type) << e.name;
        EXPECT_EQ(record->font.isActive, e.active) << e.name;
        EXPECT_EQ(record->font.styleName, e.style) << e.name;
        EXPECT_EQ(record->font.syncID, e.syncID) << e.name;
        EXPECT_EQ(record->documentFontName, record->font.familyName) << e.name;
    }
    // Zapf-Roman is the one active font, which leaves four of the five missing; the second count
    // takes in all five records, the active one included.
    EXPECT_EQ(WexelFontSuite::getNumMissingFonts(list), 4);
    EXPECT_EQ(WexelFontSuite::getNumFontsNotInstalled(list), 5);
    // The suite was given the address of a local, so the pointer is taken back before host goes
    // out of scope.
    WexelFontSuite::setHost(nullptr);
}

TEST(IllustratorXmp, PacketsWithoutFontListsAndBrokenXml)
{
    // Well-formed packets that lack a font list at different depths: no RDF at all, a foreign root
    // element, and a description without fonts. They count as success with an empty list, unlike
    // the unclosed element below, which throws.
    const std::string empties[] = {
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>",
        "<other><RDF/></other>",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"><rdf:Description/></rdf:RDF></x:xmpmeta>",
    };
    for (const std::string &packet : empties) {
        TPX::TPXFontList list;
        EXPECT_EQ(WexelFontSuite::getMissingFontInfosFromXMP(packet, list), 0);
        EXPECT_TRUE(list.empty()) << packet;
    }
    TPX::TPXFontList list;
    EXPECT_THROW(WexelFontSuite::getMissingFontInfosFromXMP("<x:xmpmeta><rdf:RDF></x:xmpmeta>", list),
                 Korvel::Exception);
}

} // namespace xmp_test
