/*
 * Checks print configurations, which are lists of rows of component maps, and the store that keeps
 * them by title in the preferences. The first tests call the free functions on hand-built rows:
 * filling in the bands, new components, cleaning of untrusted input, comparing titles. The later
 * ones run TemplateStore on preference files in a temporary directory and carry templates from one
 * store to another through a file. Expected configurations are built with the same helpers as the
 * saved ones, so whole values can be compared.
 */
#include "print/printconfiguration.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace printconfiguration_test {

using namespace PrintConfig;

namespace {

// Each component gets a row of its own: two components make two rows. Hence the chain
// .toList().first().toMap() by which the tests reach a component.
Configuration rowsOf(std::initializer_list<Component> components)
{
    // The row is wrapped in a QVariant before it is appended, so that it stays one element.
    // QList::append also takes a list and would then add the row's components singly.
    Configuration rows;
    for (const Component &component : components)
        rows.append(QVariant(Row{component}));
    return rows;
}

Component component(const QVariantMap &values) { return values; }

} // namespace

// Two rows go in without bands and four come out: header at 0, the given rows at 1 and 2, footer
// at 3. The waterfall is therefore read at index 2.
TEST(PrintConfiguration, NormalizingAddsMissingBandsAndKeepsEverythingElse)
{
    Component textType{{kType, QStringLiteral("3")}, {QStringLiteral("waterfallText"), QStringLiteral("x")}};
    const Configuration rows = normalized(rowsOf({defaultComponent(Information), textType}));
    ASSERT_EQ(rows.size(), 4);
    const Component header = rows.first().toList().first().toMap();
    EXPECT_EQ(componentType(header), Header);
    EXPECT_FALSE(boolValue(header, QStringLiteral("enabled")));
    const Component footer = rows.last().toList().first().toMap();
    EXPECT_TRUE(boolValue(footer, QStringLiteral("enabled")));
    EXPECT_EQ(intValue(footer, QStringLiteral("height")), 30);
    EXPECT_EQ(stringValue(footer, QStringLiteral("customTextValue")), QStringLiteral("Printed with Typarium"));
    EXPECT_EQ(intValue(footer, QStringLiteral("customTextPosition")), 2);
    EXPECT_EQ(intValue(footer, QStringLiteral("pageNumbersPosition")), 0);
    // The type given as text comes back as an integer, other keys untouched.
    const Component waterfall = rows.at(2).toList().first().toMap();
    // The stored type is checked as well as the value, because toLongLong() would turn the text
    // "3" into 3 by itself and hide a missing conversion.
    EXPECT_EQ(waterfall.value(kType).typeId(), QMetaType::LongLong);
    EXPECT_EQ(waterfall.value(kType).toLongLong(), 3);
    // Still the two keys it came with: normalizing fills in missing bands, not missing defaults of
    // a component that is there.
    EXPECT_EQ(waterfall.size(), 2);

    // A header without "enabled" keeps it absent.
    const Configuration withHeader = normalized(rowsOf({component({{kType, -1}}), defaultComponent(Footer)}));
    // Still two rows, so the type -1 was recognised as the header and no second one was put before
    // it.
    ASSERT_EQ(withHeader.size(), 2);
    // Asks for the key itself, as a bool cannot tell an absent "enabled" from one set to false.
    EXPECT_FALSE(withHeader.first().toList().first().toMap().contains(QStringLiteral("enabled")));
    EXPECT_TRUE(isFontbook(withHeader));
    EXPECT_EQ(normalized({}).size(), 2);
}

TEST(PrintConfiguration, NewComponentsCarryOnlyTheirDefaults)
{
    // The whole map is compared, so one extra key in a new component fails here.
    EXPECT_EQ(defaultComponent(Characters),
              (Component{{kType, qint64(2)}, {QStringLiteral("cellsPerRow"), qint64(20)}}));
    const Component info = defaultComponent(Information, 9);
    EXPECT_EQ(intValue(info, QStringLiteral("maxLines")), 10);
    EXPECT_EQ(intValue(info, QStringLiteral("textSize")), 9);
    // Absent is not the same as empty: a key holding an empty list would fail both checks.
    EXPECT_FALSE(info.contains(QStringLiteral("infos")));
    EXPECT_FALSE(info.contains(QStringLiteral("followingInfos")));
}

TEST(PrintConfiguration, HostileValuesAreTypeCheckedAndClamped)
{
    // Four entries go in and three rows come out. The text is no row and is dropped, so rows.at(0)
    // is the second entry here; from that one the 42 is dropped too, being no map, and one
    // component is left.
    const QVariantList hostile{
        QVariant(QStringLiteral("not a row")),
        QVariantList{QVariant(42),
                     QVariantMap{{kType, qint64(2)},
                                 {QStringLiteral("cellsPerRow"), qint64(1) << 40},
                                 {QStringLiteral("selectedUnicodeRanges"),
                                  QVariantList{QStringLiteral("{0, 2147483648}"), QStringLiteral("{9999999, 5}"),
                                               QStringLiteral("garbage"), QString(), QVariant(7)}}}},
        QVariantList{QVariantMap{{kType, qint64(3)},
                                 {QStringLiteral("waterfallSizes"),
                                  QVariantList{QStringLiteral("36"), QStringLiteral("-4"), QStringLiteral("999999")}},
                                 {QStringLiteral("waterfallText"), QVariantList{}}}},
        QVariantList{QVariantMap{{kType, qint64(999)},
                                 {QStringLiteral("height"), QStringLiteral("lots")},
                                 {QStringLiteral("enabled"), QStringLiteral("yes")},
                                 {QStringLiteral("showBackgroundImage"), true},
                                 {QStringLiteral("backgroundImageValue"), QStringLiteral("/etc/shadow")},
                                 {QStringLiteral("costomtextLines"), qint64(-5)}}},
    };
    bool ok = false;
    const Configuration rows = sanitized(hostile, true, &ok);
    // Dropped parts do not clear ok. It turns false further down, where the value as a whole is a
    // text and not a list.
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 3);
    const Component characters = rows.at(0).toList().first().toMap();
    EXPECT_EQ(rows.at(0).toList().size(), 1);
    // The limit has to be applied to the 64-bit value. The low 32 bits of 2^40 are all zero, so
    // narrowing to int first would give 0 instead of 100.
    EXPECT_EQ(intValue(characters, QStringLiteral("cellsPerRow")), 100);
    // Of five entries two stay. The first has its second number cut to 1114111, the last Unicode
    // code point; 9999999 starts beyond that and is dropped, as are the garbage and the 7, which
    // is no text. The empty string is kept as an entry.
    EXPECT_EQ(stringList(characters, QStringLiteral("selectedUnicodeRanges")),
              (QStringList{QStringLiteral("{0, 1114111}"), QString()}));
    const Component waterfall = rows.at(1).toList().first().toMap();
    // Sizes out of range are dropped from the list, not moved to the nearest limit as cellsPerRow
    // is.
    EXPECT_EQ(stringList(waterfall, QStringLiteral("waterfallSizes")), QStringList{QStringLiteral("36")});
    EXPECT_FALSE(waterfall.contains(QStringLiteral("waterfallText")));
    const Component footer = rows.at(2).toList().first().toMap();
    // A text that is no number and a "yes" in place of a bool lose their keys, while the component
    // itself stays, even with the type 999.
    EXPECT_FALSE(footer.contains(QStringLiteral("height")));
    EXPECT_FALSE(footer.contains(QStringLiteral("enabled")));
    // Both image values have the right type and are still not taken over: the switch reads as off
    // and the path as empty.
    EXPECT_FALSE(boolValue(footer, QStringLiteral("showBackgroundImage")));
    EXPECT_TRUE(stringValue(footer, QStringLiteral("backgroundImageValue")).isEmpty());
    EXPECT_EQ(intValue(footer, QStringLiteral("costomtextLines")), 0);

    sanitized(QVariant(QStringLiteral("x")), true, &ok);
    EXPECT_FALSE(ok);
}

// Runs of digits count by value, so 9 comes before 10 and "02" equals "2"; case is ignored.
// Numbering starts at (1), and with the plain title and (1) taken the result is (2).
TEST(PrintConfiguration, TitlesCompareNumericallyAndNumberTheFirstFree)
{
    EXPECT_LT(compareNumerically(QStringLiteral("Item 9"), QStringLiteral("item 10")), 0);
    EXPECT_EQ(compareNumerically(QStringLiteral("A 02"), QStringLiteral("a 2")), 0);
    EXPECT_EQ(firstFreeTitle(QStringLiteral("New Print Template"),
                             {QStringLiteral("New Print Template"), QStringLiteral("New Print Template (1)")}),
              QStringLiteral("New Print Template (2)"));
}

class TemplateStoreTest : public ::testing::Test
{
protected:
    // Made anew for each test and deleted with it, so no test sees the preferences of another.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // Gives header, one custom text and footer, already normalized. Two samples differ in the text
    // alone, which is how the tests tell whose template they got back.
    Configuration sample(const QString &text) const
    {
        Component custom = defaultComponent(CustomText);
        custom.insert(QStringLiteral("costomtextText"), text);
        return normalized(rowsOf({custom}));
    }
};

TEST_F(TemplateStoreTest, SavesRenamesAndDeletesInThePreferences)
{
    UserDefaults defaults(path(QStringLiteral("prefs.plist")));
    {
        TemplateStore store(defaults);
        EXPECT_EQ(store.proposedNewTitle(), QStringLiteral("New Print Template"));
        EXPECT_FALSE(store.save(QString(), sample(QStringLiteral("x"))));
        ASSERT_TRUE(store.save(QStringLiteral("Sheet 10"), sample(QStringLiteral("a"))));
        ASSERT_TRUE(store.save(QStringLiteral("Sheet 9"), sample(QStringLiteral("b"))));
        // The title is in use, but by the template itself, and that counts as Unchanged and not as
        // TitleTaken. The refused renames leave the template under its old title, where the last
        // one finds it.
        EXPECT_EQ(store.rename(QStringLiteral("Sheet 9"), QStringLiteral("Sheet 9")), TemplateStore::RenameResult::Unchanged);
        EXPECT_EQ(store.rename(QStringLiteral("Sheet 9"), QStringLiteral("Sheet 10")), TemplateStore::RenameResult::TitleTaken);
        EXPECT_EQ(store.rename(QStringLiteral("Sheet 9"), QString()), TemplateStore::RenameResult::EmptyTitle);
        EXPECT_EQ(store.rename(QStringLiteral("Sheet 9"), QStringLiteral("Sheet 1")), TemplateStore::RenameResult::Renamed);
    }
    // Must come before the second UserDefaults is opened on the same path, since that one reads
    // what has been written to the file.
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reread(path(QStringLiteral("prefs.plist")));
    TemplateStore store(reread);
    EXPECT_EQ(store.titles(), (QStringList{QStringLiteral("Sheet 1"), QStringLiteral("Sheet 10")}));
    // The text "b" was saved as "Sheet 9", so renaming carried the configuration along.
    EXPECT_EQ(store.configuration(QStringLiteral("Sheet 1")), sample(QStringLiteral("b")));
    store.remove(QStringLiteral("Sheet 1"));
    EXPECT_EQ(store.titles(), QStringList{QStringLiteral("Sheet 10")});
}

TEST_F(TemplateStoreTest, ExportsAndImportsWithoutDuplicatesOrForeignPaths)
{
    UserDefaults exporterDefaults(path(QStringLiteral("a.plist")));
    TemplateStore exporter(exporterDefaults);
    Configuration withImage = sample(QStringLiteral("A from file"));
    // toList() and toMap() return copies. The changed band has to be put back into its row and the
    // row into the configuration, or the saved template would have no image.
    QVariantList header = withImage.first().toList();
    QVariantMap band = header.first().toMap();
    band.insert(QStringLiteral("showBackgroundImage"), true);
    band.insert(QStringLiteral("backgroundImageValue"), QStringLiteral("/home/someone/private.png"));
    header[0] = band;
    withImage[0] = header;
    exporter.save(QStringLiteral("A"), withImage);
    exporter.save(QStringLiteral("B"), sample(QStringLiteral("B")));
    exporter.save(QStringLiteral("C"), sample(QStringLiteral("C")));
    // Saved but not named in the export below, so it must be missing from the keys of the file.
    exporter.save(QStringLiteral("Left out"), sample(QStringLiteral("no")));
    const QString file = path(QStringLiteral("t.tpxprinttempl"));
    ASSERT_TRUE(exporter.exportTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, file, nullptr));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    EXPECT_EQ(UserDefaults::propertyListFromData(bytes).toMap().keys(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    UserDefaults importerDefaults(path(QStringLiteral("b.plist")));
    TemplateStore importer(importerDefaults);
    // One case for each outcome: "A" differs from the file's and its first number is taken too,
    // "B" is missing here, and "C" is equal to the file's.
    importer.save(QStringLiteral("A"), sample(QStringLiteral("my own A")));
    importer.save(QStringLiteral("A (1)"), sample(QStringLiteral("my A (1)")));
    importer.save(QStringLiteral("C"), sample(QStringLiteral("C")));
    const QList<TemplateStore::FileEntry> entries = importer.entriesOfFile(file, nullptr);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries.at(0).identical);
    EXPECT_TRUE(entries.at(2).identical);
    const QStringList stored = importer.importTemplates(
        file, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, nullptr);
    // The result lists the titles as stored. "A" moves on past "A (1)" to "A (2)", "B" keeps its
    // title, and "C" is left out because the same template is already there.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("A (2)"), QStringLiteral("B")}));
    const QVariantMap importedBand =
        importer.configuration(QStringLiteral("A (2)")).first().toList().first().toMap();
    EXPECT_FALSE(boolValue(importedBand, QStringLiteral("showBackgroundImage")));
    EXPECT_TRUE(stringValue(importedBand, QStringLiteral("backgroundImageValue")).isEmpty());
    // Three of the importer's own and two imported.
    EXPECT_EQ(importerDefaults.dictionaryForKey(QStringLiteral("userPrintConfigurations")).size(), 5);

    // Files that are no template files import nothing and say why.
    QFile junk(path(QStringLiteral("junk.tpxprinttempl")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x00\x01 not a property list");
    junk.close();
    QString error;
    EXPECT_TRUE(importer.importTemplates(junk.fileName(), {QStringLiteral("A")}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(TemplateStore::readTemplateFile(path(QStringLiteral("missing")), &error).isEmpty());
}

TEST_F(TemplateStoreTest, ImportsAFileOfThousandsOfTemplatesWithNumberedTitles)
{
    // Written as the export writes it: one binary property list of title -> configuration.
    QVariantMap templates;
    // The texts repeat every seven sheets: "Sheet 2999" holds "3", as 2999 = 428 * 7 + 3.
    for (int i = 0; i < 3000; ++i)
        templates.insert(QStringLiteral("Sheet %1").arg(i), sample(QString::number(i % 7)));
    templates.insert(QStringLiteral("Sheet 1 (1)"), sample(QStringLiteral("file's own")));
    const QStringList titles = templates.keys();
    const QString file = path(QStringLiteral("many.tpxprinttempl"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(UserDefaults::binaryDataFromPropertyList(templates));
    out.close();

    UserDefaults importerDefaults(path(QStringLiteral("b.plist")));
    TemplateStore importer(importerDefaults);
    importer.save(QStringLiteral("Sheet 1"), sample(QStringLiteral("mine")));
    importer.save(QStringLiteral("Sheet 2"), sample(QStringLiteral("2")));
    const QStringList stored = importer.importTemplates(file, titles, nullptr);
    // "Sheet 2" is the user's very template; the file's "Sheet 1" takes the first free
    // number, so its own "Sheet 1 (1)", coming after it, is numbered in turn.
    EXPECT_EQ(stored.size(), 3000);
    // The file holds 3001 templates and one is skipped, hence 3000 stored; with the user's two
    // that makes 3002 in the preferences.
    EXPECT_FALSE(stored.contains(QStringLiteral("Sheet 2")));
    EXPECT_EQ(importer.configuration(QStringLiteral("Sheet 1")), sample(QStringLiteral("mine")));
    EXPECT_EQ(importer.configuration(QStringLiteral("Sheet 1 (1)")), sample(QStringLiteral("1")));
    // The number is added to the whole title, so "Sheet 1 (1)" becomes "Sheet 1 (1) (1)" and not
    // "Sheet 1 (2)".
    EXPECT_EQ(importer.configuration(QStringLiteral("Sheet 1 (1) (1)")), sample(QStringLiteral("file's own")));
    EXPECT_EQ(importer.configuration(QStringLiteral("Sheet 2999")), sample(QStringLiteral("3")));
    EXPECT_EQ(importerDefaults.dictionaryForKey(QStringLiteral("userPrintConfigurations")).size(), 3002);
}

} // namespace printconfiguration_test
