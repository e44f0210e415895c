// The characters tab's collection list over a real face's analysis, the HTML names of
// characters, and the pane's rows for groups, several faces and source-list items.
#include "../library/modeltestutil.h"
#include "inspectsupport.h"
#include "testenv.h"
#include "activation/fontcontroller.h"
#include "fontfile/fontfilefunctions.h"
#include "fontfile/fontfileinfowrapper.h"
#include "inspect/charactercollections.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/informationrow.h"
#include "inspect/infowindowmanager.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/shared/vlmapobject.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QTemporaryDir>

namespace charactercollections_test {

using namespace InspectTest;

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

QMap<QString, QString> rowMap(const QList<InformationRow> &rows)
{
    QMap<QString, QString> map;
    for (const InformationRow &row : rows)
        map.insert(row.title(), row.content().value(QStringLiteral("content")).toString());
    return map;
}

QStringList titles(const QList<InformationRow> &rows)
{
    QStringList list;
    for (const InformationRow &row : rows)
        list << row.title();
    return list;
}

TEST(CharacterCollections, BlocksComeFromTheCharacterDatabaseWithGlyphVariantsLast)
{
    SKIP_WITHOUT_FILE("/usr/share/unicode/Blocks.txt", "unicode-data");
    const QList<CharacterCollection> all = CharacterCollections::standardCollections();
    ASSERT_GT(all.size(), 300);
    EXPECT_EQ(all.first().name, "Basic Latin");
    EXPECT_EQ(CharacterCollections::rangeText(all.first()), "{0, 127}");
    EXPECT_EQ(all.last().name, "Glyph Variants");
    EXPECT_FALSE(all.last().first.has_value());

    // A damaged line is passed over; an unreadable file gives nothing.
    QTemporaryDir dir;
    QFile file(dir.filePath("Blocks.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n0000..007F; Basic Latin\nZZZZ..0001; Bad\n0100..00FF; Backwards\n"
               "110000..110010; Beyond\n0080..00FF; Latin-1 Supplement\n");
    file.close();
    const QList<CharacterCollection> read = CharacterCollections::collectionsFromBlocksFile(file.fileName());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].name, "Latin-1 Supplement");
    EXPECT_EQ(*read[1].first, 0x80u);
    EXPECT_EQ(read[1].extent, 0x7Fu);
    EXPECT_TRUE(CharacterCollections::collectionsFromBlocksFile(dir.filePath("none")).isEmpty());
}

TEST(CharacterCollections, CountsFiltersVisibilityAndHighlightOnARealFace)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto analysis = analyseFile(kDejaVuSans);
    ASSERT_TRUE(analysis);
    const QList<CharacterCollection> standard = CharacterCollections::standardCollections();
    const int latin1 = int(std::find_if(standard.begin(), standard.end(), [](const auto &c) {
                               return c.name == "Latin-1 Supplement";
                           }) - standard.begin());
    ASSERT_LT(latin1, standard.size());
    const QString latin1Range = CharacterCollections::rangeText(standard[latin1]);
    CharacterCollections collections(standard, {latin1Range});
    collections.countCharacters(analysis.get());

    // Basic Latin: the printable ASCII characters the face maps, counted from the bit field
    // (the block starts at 0, which never counts).
    const auto python = pythonLines(
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "cmap = TTFont(sys.argv[1]).getBestCmap()\n"
        "print(sum(1 for c in cmap if 0 < c <= 0x7F))\n"
        "print(sum(1 for c in cmap if 0x80 <= c <= 0xFF))",
        {QString::fromStdString(kDejaVuSans)});
    ASSERT_EQ(python.size(), 2);
    EXPECT_EQ(collections.all()[0].numberOfChars, python[0].toULongLong());
    EXPECT_EQ(collections.all()[latin1].numberOfChars, python[1].toULongLong());
    EXPECT_FALSE(collections.all()[latin1].visible);

    // Hiding empty collections and searching titles, case-insensitively.
    EXPECT_TRUE(collections.relist({}, false));
    EXPECT_EQ(collections.listedCount(), standard.size());
    EXPECT_FALSE(collections.relist({}, false)); // the same list: the map stays
    EXPECT_TRUE(collections.relist({}, true));
    EXPECT_LT(collections.listedCount(), standard.size());
    for (int row = 0; row < collections.listedCount(); ++row)
        EXPECT_GT(collections.listed(row).numberOfChars, 0u);
    EXPECT_TRUE(collections.relist("latin-1", false));
    ASSERT_EQ(collections.listedCount(), 1);
    EXPECT_EQ(collections.rowTitle(0),
              QStringLiteral("Latin-1 Supplement (%1)").arg(python[1]));
    EXPECT_EQ(collections.visibleCharacterCount(), 0u); // hidden
    // A search that matches only empty collections lists nothing with "hide empty" on.
    collections.relist("Linear B Syllabary", true);
    EXPECT_EQ(collections.listedCount(), 0);

    // All/None act on the listed collections only; the others keep their visibility.
    collections.relist("latin", false);
    collections.setListedVisible(false);
    EXPECT_TRUE(collections.all()[0].visible == false);
    const QStringList hidden = collections.hiddenRanges();
    EXPECT_TRUE(hidden.contains("{0, 127}"));
    EXPECT_TRUE(hidden.contains(latin1Range));
    const int arrows = int(std::find_if(standard.begin(), standard.end(), [](const auto &c) {
                               return c.name == "Arrows";
                           }) - standard.begin());
    EXPECT_TRUE(collections.all()[arrows].visible);

    // Only collections with characters can be toggled; the highlight follows visibility.
    collections.relist("Basic Latin", false);
    ASSERT_EQ(collections.listedCount(), 1);
    EXPECT_EQ(collections.highlightForRow(0, true), std::make_pair(uint64_t(0), uint64_t(0)));
    EXPECT_TRUE(collections.toggle(0));
    EXPECT_EQ(collections.highlightForRow(0, true), std::make_pair(uint64_t(0), uint64_t(127)));
    EXPECT_EQ(collections.highlightForRow(0, false), std::make_pair(uint64_t(0), uint64_t(0)));
    EXPECT_EQ(collections.highlightForRow(5, true), std::make_pair(uint64_t(0), uint64_t(0)));
    collections.relist("Linear B Syllabary", false);
    ASSERT_EQ(collections.listedCount(), 1);
    EXPECT_FALSE(collections.toggle(0));

    EXPECT_EQ(collections.titleForCharacter('A'), "Basic Latin");
    EXPECT_EQ(collections.titleForCharacter(0xE9), "Latin-1 Supplement");
    EXPECT_EQ(collections.titleForCharacter(0x10FFFF + 1), QString());
}

TEST(InfoWindowManager, HtmlNamesComeFromTheHtml5List)
{
    const struct { char32_t c; const char *html; } cases[] = {
        {'A', "A"},        {'7', "7"},           {0xE9, "&eacute;"}, {'&', "&amp;"},
        {0x2192, "&rarr;"}, {0x100, "&Amacr;"}, {0x1F600, "&#128512;"}, {0xA0, "&nbsp;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InfoWindowManager::htmlForCharacter(c.c), QString::fromLatin1(c.html)) << c.html;
    EXPECT_EQ(InfoWindowManager::htmlEntityName('A'), QString());
}

class PaneRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        pair = importFile(fixture("TypariumPair.ttc"));
        single = importFile(fixture("TypariumSans-Bold.otf"));
        ASSERT_TRUE(pair && single);
        ASSERT_EQ(pair->fonts().size(), 2);
        InfoRowCustomisation::registerDefaults(prefs);
    }
    void TearDown() override { FontController::sharedController().setSourceListRoot(nullptr); }

    QTemporaryDir dir;
    UserDefaults prefs{dir.filePath("prefs.plist")};
    FontContainerPtr pair, single;
};

TEST_F(PaneRowsTest, GroupsSeveralFacesAndSetMembership)
{
    auto root = SpecialSet::specialSetWithTitle(QString(), -1);
    auto sets = SpecialSet::specialSetWithTitle("Sets", SourceItemTypeSetsGroup);
    root->addSpecialSet(sets);
    auto work = FontSet::setWithTitle("Work", {pair}, sets.get());
    auto play = FontSet::setWithTitle("Play", {pair, single}, sets.get());
    sets->addSubSets({work, play});
    FontController::sharedController().setSourceListRoot(root);

    const QVariantList infoIds = prefs.arrayForKey(InfoRowCustomisation::preferenceKey());
    const auto group = rowMap(paneRowsForGroup(pair->fonts(), infoIds, false));
    const QString fontsTitle = QStringLiteral("Fonts (2)");
    ASSERT_TRUE(group.contains(fontsTitle));
    EXPECT_EQ(group[fontsTitle], QStringLiteral("\u2022 %1\n\u2022 %2")
                                     .arg(pair->fonts()[0]->fullName(), pair->fonts()[1]->fullName()));
    EXPECT_FALSE(group.contains("Languages"));
    EXPECT_TRUE(group["Contained In"].contains("\u2022 Work"));
    EXPECT_TRUE(group["Contained In"].contains("\u2022 Play"));

    const auto summary = rowMap(summaryRowsForFont(*single->fonts().first()));
    EXPECT_TRUE(summary["Contained In"].contains("\u2022 Play"));
    EXPECT_FALSE(summary["Contained In"].contains("Work"));

    FontList three = pair->fonts() + single->fonts();
    const QList<InformationRow> multiple = multipleSelectionRows(three, false);
    EXPECT_EQ(titles(multiple), QStringList({"Fonts (3)", "Files (2)", "Families (2)"}));

    // More than 20 names are not listed.
    FontList many;
    for (int i = 0; i < 11; ++i)
        many += pair->fonts();
    EXPECT_EQ(rowMap(multipleSelectionRows(many, false))["Fonts (22)"], "Too many to display");
    // Counts alone make the rows only while no name could be listed.
    EXPECT_FALSE(multipleSelectionRows(SelectionCounts{22, 2, 1, false}));
    const auto counted = multipleSelectionRows(SelectionCounts{150000, 140000, 30000, false});
    ASSERT_TRUE(counted);
    EXPECT_EQ(titles(*counted), QStringList({"Fonts (150000)", "Files (140000)", "Families (30000)"}));
    EXPECT_EQ(rowMap(*counted)["Files (140000)"], "Too many to display");
    EXPECT_EQ(titles(*multipleSelectionRows(SelectionCounts{50, 30, 21, true})).value(1), "Suitcases (30)");
}

TEST_F(PaneRowsTest, SummaryRowsFollowTheTableOrderWithTheFileValues)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const FontContainerPtr file = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(file);
    const QList<InformationRow> rows = summaryRowsForFont(*file->fonts().first());
    const QStringList order{"Name", "Family Name", "PostScript Name", "Style", "Unique Name",
                            "Format", "Format (detailed)", "Path", "Version", "Copyright",
                            "Embedding Rights", "Description", "Designer", "Designer URL",
                            "License", "License Info URL", "Manufacturer", "Trademark", "Vendor",
                            "Vendor URL", "Languages", "Activated", "Last Activated",
                            "Import Date", "Contained In", "Conflict Type"};
    int last = -1;
    for (const QString &title : titles(rows)) {
        const int at = int(order.indexOf(title));
        ASSERT_GE(at, 0) << title.toStdString();
        EXPECT_GT(at, last) << title.toStdString();
        last = at;
    }
    // DejaVu names its licence and the licence's address; fontTools reads the same.
    const QStringList names = pythonLines(
        "import sys\nfrom fontTools.ttLib import TTFont\nn = TTFont(sys.argv[1])['name']\n"
        "print(n.getDebugName(13).splitlines()[0])\nprint(n.getDebugName(14))",
        {QString::fromStdString(kDejaVuSans)});
    ASSERT_EQ(names.size(), 2);
    const auto map = rowMap(rows);
    EXPECT_TRUE(map["License"].startsWith(names[0]));
    EXPECT_EQ(map["License Info URL"], names[1]);
}

// A server face's file lives in a cache; its rows name where the font is, as the lists do.
TEST_F(PaneRowsTest, PathRowsNameTheServerOfAServerFace)
{
    auto record = std::make_shared<VLContainer>();
    record->setValueForKey("containerId", "78");
    record->setValueForKey("family", "Typarium Test");
    auto info = std::make_shared<VLFontInfo>();
    info->setValueForKey("psName", "TypariumTest-Served");
    info->setValueForKey("fileName", "TypariumTest-Served.ttf");
    record->fontInfos().push_back(info);
    ServerContainerBatch batch;
    const FontContainerPtr server = FontContainer::emptyServerContainerWithContainerWrapper(
        VLWrapper::wrapperWithContainer(record), 5, nullptr, QStringLiteral("srv1"), &batch);
    ASSERT_TRUE(server && !server->fonts().isEmpty());
    const SpecialSet::Ptr serverItem = SpecialSet::specialSetWithTitle(QStringLiteral("Studio"), 101);
    server->_setServerItem(serverItem.get());
    const Font &face = *server->fonts().first();
    const QString located = QStringLiteral("Located on Server \"Studio\"");
    EXPECT_EQ(rowMap(summaryRowsForFont(face))["Path"], located);
    const QVariantList infoIds = prefs.arrayForKey(InfoRowCustomisation::preferenceKey());
    EXPECT_EQ(rowMap(paneRowsForFont(face, infoIds))["Path"], located);
    server->_setServerItem(nullptr);
    // A local face shows its file.
    EXPECT_EQ(rowMap(summaryRowsForFont(*single->fonts().first()))["Path"], single->path());
}

TEST_F(PaneRowsTest, SourceItemsShowTheirCountsByType)
{
    auto set = FontSet::setWithTitle("Work", {pair, single}, nullptr);
    const auto rows = sourceItemRows(*set);
    EXPECT_EQ(titles(rows), QStringList({"Fonts", "Files", "Families", "Label", "Comment"}));
    EXPECT_EQ(rowMap(rows)["Fonts"], "3 (0 Activated)");
    EXPECT_EQ(rowMap(rows)["Files"], "2 (0 Activated)");

    auto smart = FontSet::smartSetWithTitle("Smart", nullptr);
    EXPECT_EQ(titles(sourceItemRows(*smart)).first(), "Rules");

    // A server without a server client shows nothing; with one, its rows.
    auto server = SpecialSet::specialSetWithTitle("Server", SourceItemTypeServer);
    EXPECT_TRUE(sourceItemRows(*server).isEmpty());
    const auto serverRows = sourceItemRows(*server, [](const SourceItem &) {
        return QList<InformationRow>{InformationRow(InformationRow::content("Username", "ann"))};
    });
    EXPECT_EQ(titles(serverRows), QStringList({"Username"}));
    auto store = SpecialSet::specialSetWithTitle("Store", SourceItemTypeStore);
    EXPECT_TRUE(sourceItemRows(*store).isEmpty());
}

} // namespace

} // namespace charactercollections_test
