/*
 * Checks what the library derives from font faces: layout features, conflict groups, search
 * metadata, preview data, import reports and coverage order. Tests that need database-backed
 * containers call library() first and then import fixture files; the others build containers from
 * plain rows with FaceDataTest::container and set the masks or counts by hand. The database and
 * the font controller are shared by the whole process, so what one test imports can be seen by a
 * later one, while copied files live in a temporary folder of the test.
 */
#include "dbtestutil.h"
#include "facedata_util.h"

#include "activation/fontcontroller.h"
#include "library/charactercoveragefontinfo.h"
#include "library/dbcontroller.h"
#include "library/featuretable.h"
#include "library/fontconflictcollection.h"
#include "library/fontfileaccess.h"
#include "library/fontimportreportinfo.h"
#include "testenv.h"

#include "fontfile/purecontainer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace facedata_test {

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

// The shared library database, created in the private home.
DBController &library()
{
    DBController &db = DBController::sharedController();
    // Set up only while the containers table is missing, so each test can call this first, in
    // whatever order the tests run. The commit ends the setup before a test imports anything.
    if (!db.tableExists(QStringLiteral("containers"))) {
        db.checkIfIsFirstStart();
        db.commitTransaction();
    }
    return db;
}

// Null when the file cannot be read as a font, which is why callers assert the result before using
// it. The active flag goes straight into the new container.
FontContainerPtr import(const QString &path, bool active)
{
    auto pure = FontFileAccess::pureContainerForPath(path.toStdString());
    if (!pure)
        return nullptr;
    return FontContainer::containerWithPureContainer(*pure, active, false);
}

// Gives the same font a second path, which is how the conflict test gets its duplicates.
// QFile::copy makes no folders, so a name such as "b/Test.ttf" needs "b" to exist already.
QString copied(const QTemporaryDir &dir, const QString &from, const QString &name)
{
    const QString to = dir.filePath(name);
    QFile::copy(from, to);
    return to;
}

} // namespace

TEST(FaceFeatures, TableAnswersPairsAndMasks)
{
    const FontContainerPtr ot = FaceDataTest::container(3, QStringLiteral("/x.otf"), {"A"});
    Font &font = *ot->fonts().first();
    // The second argument is the OpenType mask, the third the AAT mask. Bit 4 is set only in the
    // AAT mask here, so the pairs 3/8 and 38/1 must answer no; once the later call moves it to the
    // OpenType mask, both answer yes.
    font._setSupportedLanguageIds({}, 1u << 12, (1u << 4) | (1u << 1), nullptr);
    EXPECT_TRUE(font.hasFeature(11, 0));  // frac: either pair tests bit 12
    EXPECT_TRUE(font.hasFeature(11, 2));
    EXPECT_FALSE(font.hasFeature(3, 8));  // c2sc only counts in the OpenType mask
    EXPECT_FALSE(font.hasFeature(38, 1));
    EXPECT_TRUE(font.hasFeature(1, 4));   // dlig from the AAT mask
    EXPECT_FALSE(font.hasFeature(99, 1));
    font._setSupportedLanguageIds({}, 1u << 4, 0, nullptr);
    EXPECT_TRUE(font.hasFeature(3, 8));
    EXPECT_TRUE(font.hasFeature(38, 1));

    for (int format : {2, 9}) {
        const FontContainerPtr ps = FaceDataTest::container(format, QStringLiteral("/x"), {"P"});
        // With all bits set in both masks a no can only come from the container's format, so these
        // two formats must be turned down before any mask is read.
        ps->fonts().first()->_setSupportedLanguageIds({}, ~0u, ~0u, nullptr);
        EXPECT_FALSE(ps->fonts().first()->hasFeature(1, 2)) << format;
    }
    EXPECT_EQ(FeatureTable::openTypeTagForAATSetting(37, 1), QStringLiteral("smcp"));
}

TEST(FaceFeatures, RealFontsMatchTheirLayoutTablesAndAatFixture)
{
    // fontTools lists the GSUB/GPOS feature tags; the reader's mask must hold exactly the
    // known ones.
    for (const char *relative : {"truetype/dejavu/DejaVuSans.ttf",
                                 "opentype/urw-base35/C059-Roman.otf",
                                 "truetype/liberation2/LiberationSans-Regular.ttf"}) {
        const QString path = QString::fromStdString(TestPaths::fontCorpus()) + QLatin1Char('/')
                             + QLatin1String(relative);
        SCOPED_TRACE(path.toStdString());
        // Prints the tags of both tables as one sorted line. They are gathered in a set, so a tag
        // found in GSUB and GPOS appears once.
        const QString script = QStringLiteral(
            "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\ntags=set()\n"
            "for t in ('GSUB','GPOS'):\n"
            "  if t in f and f[t].table.FeatureList:\n"
            "    tags|={r.FeatureTag for r in f[t].table.FeatureList.FeatureRecord}\n"
            "print(' '.join(sorted(tags)))");
        const QStringList tags = FaceDataTest::run(QString::fromStdString(TestPaths::python()),
                                                   {QStringLiteral("-c"), script, path})
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        quint32 expected = 0;
        // The line break that print adds stays on the last tag: "kern liga\n" splits into "kern"
        // and "liga\n", and without trimmed() the last one would match no entry. Tags the feature
        // table does not know set no bit.
        for (const QString &tag : tags)
            for (const FeatureTable::Entry &entry : FeatureTable::entries())
                if (tag.trimmed() == QLatin1String(entry.openTypeTag))
                    expected |= 1u << entry.bit;
        auto pure = FontFileAccess::pureContainerForPath(path.toStdString());
        ASSERT_TRUE(pure);
        // 0x1fffff keeps bits 0 to 20; higher bits of the reader's mask are left out of the
        // comparison.
        EXPECT_EQ(pure->pureFonts().front()->opentypeFeatures() & 0x1fffff, expected);
    }

    auto pure = FontFileAccess::pureContainerForPath(fixture("TypariumAAT-Regular.ttf").toStdString());
    ASSERT_TRUE(pure);
    // The masks read from the real file are put on a face made from plain rows, so hasFeature() is
    // tested on real data without an import into the database.
    const FontContainerPtr c = FaceDataTest::container(pure->format(),
                                                       fixture("TypariumAAT-Regular.ttf"), {"A"});
    Font &font = *c->fonts().first();
    font._setSupportedLanguageIds({}, pure->pureFonts().front()->opentypeFeatures(),
                                  pure->pureFonts().front()->aatFeatures(), nullptr);
    EXPECT_TRUE(font.hasFeature(1, 2));
    EXPECT_TRUE(font.hasFeature(1, 4));
    EXPECT_TRUE(font.hasFeature(11, 2));
    EXPECT_FALSE(font.hasFeature(11, 0)); // only the OpenType mask counts for (11, 0)
    EXPECT_TRUE(font.hasFeature(33, 2));
    EXPECT_FALSE(font.hasFeature(36, 0));
}

// Three copies of one font file, two active and one not, go through both kinds of conflict group:
// faces that share a PostScript name, and duplicate containers.
TEST(ConflictGroups, DuplicatesAndOnePostScriptNameActiveTwice)
{
    library();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    const FontContainerPtr first = import(copied(dir, fixture("TypariumTest-Regular.ttf"),
                                                 QStringLiteral("b/Test.ttf")), true);
    const FontContainerPtr again = import(copied(dir, fixture("TypariumTest-Regular.ttf"),
                                                 QStringLiteral("a/Test.ttf")), true);
    const FontContainerPtr other = import(copied(dir, fixture("TypariumTest-Regular.ttf"),
                                                 QStringLiteral("Test 10.ttf")), false);
    ASSERT_TRUE(first && again && other);

    // Active faces grouped by PostScript name.
    FontList active;
    // The lookup also returns inactive faces, so the third copy has to be filtered out here; two
    // of the three remain.
    for (const FontPtr &font :
         FontController::sharedController().fontsWithPsName(QStringLiteral("TypariumTest-Regular")))
        if (font->isActive())
            active.append(font);
    ASSERT_EQ(active.size(), 2);
    auto names = FontConflictCollection::collectionWithMultipleActivatedFonts(active);
    EXPECT_EQ(names->title(), QStringLiteral("TypariumTest-Regular"));
    // Both containers are active, which gives 1. The duplicate group below mixes active and
    // inactive ones and gives 0.
    EXPECT_EQ(names->stateForContainerActivity(), 1);
    EXPECT_EQ(names->containers().size(), 2);

    // Duplicates: conflict order by path, the first is kept; removing it moves the choice.
    auto duplicates = FontConflictCollection::collectionWithDupliacteContainers({first, again, other});
    // The list passed in starts with b/Test.ttf, yet a/Test.ttf must come first and be the one
    // selected.
    EXPECT_EQ(duplicates->containerAtIndex(0), again);
    EXPECT_EQ(duplicates->selectedContainer(), again);
    EXPECT_EQ(first->duplicateGroup(), duplicates.get());
    EXPECT_EQ(duplicates->fonts().size(), 3);
    EXPECT_EQ(duplicates->stateForContainerActivity(), 0);
    // Removing a container that is not the selected one leaves the choice alone, but must still
    // clear the removed container's pointer to the group.
    duplicates->removeContaines({other});
    EXPECT_EQ(duplicates->selectedContainer(), again);
    EXPECT_EQ(other->duplicateGroup(), nullptr);
    duplicates->removeContaines({again});
    EXPECT_EQ(duplicates->selectedContainer(), first);
    // Inverting 5 must give 0, as a logical not does; a bitwise one would give -6.
    duplicates->setSelectionState(5);
    duplicates->invertSelectionState();
    EXPECT_EQ(duplicates->selectionState(), 0);
    // The containers outlive the group and hold a plain pointer to it, so its destruction has to
    // reset that pointer in those still listed.
    duplicates.reset();
    EXPECT_EQ(first->duplicateGroup(), nullptr); // no dangling reference once discarded
}

TEST(SearchMetadata, WritesThePropertyListWithUniqueValuesAndComments)
{
    library();
    QTemporaryDir dir;
    const FontContainerPtr c = import(fixture("TypariumPair.ttc"), false);
    ASSERT_TRUE(c);
    // Both faces get the same comment, so the property list must hold "serif" once and without a
    // bullet. Different comments, set at the end of the test, are listed with a bullet each.
    c->fonts().at(0)->setComment(QStringLiteral("serif"));
    c->fonts().at(1)->setComment(QStringLiteral("serif"));
    c->_createSpotlightFile(dir.path());
    QFile file(dir.filePath(QStringLiteral("%1.tpxfont").arg(c->containerID())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    ASSERT_TRUE(root);
    // plist_get_string_val hands out a copy that the caller frees. The value starts as null, so a
    // key that yields no string reads as empty and fails the comparison instead of crashing.
    auto text = [&](const char *key) {
        char *value = nullptr;
        plist_get_string_val(plist_dict_get_item(root, key), &value);
        const QString result = QString::fromUtf8(value ? value : "");
        free(value);
        return result;
    };
    EXPECT_EQ(text("com_velmora_Typarium_PATH"), fixture("TypariumPair.ttc"));
    EXPECT_EQ(text("com_velmora_Typarium_comment"), QStringLiteral("serif"));
    EXPECT_EQ(text("com_velmora_Typarium_format"), QStringLiteral("TrueType Collection"));
    // The two faces of the collection share a family name, which is written once, but have a
    // PostScript name each.
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(root, "com_velmora_Typarium_familyName")), 1u);
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(root, "com_velmora_Typarium_psName")), 2u);
    // Starts as 1 so that a missing entry, which leaves the variable untouched, fails the check.
    uint8_t broken = 1;
    plist_get_bool_val(plist_dict_get_item(root, "com_velmora_Typarium_isBroken"), &broken);
    EXPECT_EQ(broken, 0);
    // Frees the whole tree, including the items looked up above, which were only borrowed from it.
    plist_free(root);

    c->fonts().at(1)->setComment(QStringLiteral("display"));
    EXPECT_EQ(c->spotlightDictionary().value(QStringLiteral("com_velmora_Typarium_comment"))
                  .toString()
                  .count(QStringLiteral("\u2022 ")),
              2);
}

TEST(WebPreviewData, SfntFacesAndConversionByFontForge)
{
    QFile otf(fixture("TypariumSans-Bold.otf"));
    ASSERT_TRUE(otf.open(QIODevice::ReadOnly));
    const FontContainerPtr cff = FaceDataTest::container(3, fixture("TypariumSans-Bold.otf"),
                                                         {QStringLiteral("TypariumSans-Bold")});
    // A file with a single sfnt face is handed over byte for byte.
    EXPECT_EQ(cff->fonts().first()->fontDataForWebPreview(), otf.readAll());

    const FontContainerPtr pair = FaceDataTest::container(
        8, fixture("TypariumPair.ttc"),
        {QStringLiteral("TypariumPair-Regular"), QStringLiteral("TypariumPair-Italic")});
    // A face inside a collection has to come out as a font of its own: it must start with the
    // TrueType version bytes, not the collection's header, and differ from its neighbour.
    const QByteArray italic = pair->fonts().at(1)->fontDataForWebPreview();
    ASSERT_FALSE(italic.isEmpty());
    // The length is given because the literal begins with a zero byte, where a plain C string
    // would end.
    EXPECT_TRUE(italic.startsWith(QByteArray("\0\1\0\0", 4)));
    EXPECT_NE(italic, pair->fonts().at(0)->fontDataForWebPreview());

    const FontContainerPtr pfb = FaceDataTest::container(9, fixture("TypariumSans-Bold.pfb"),
                                                         {QStringLiteral("TypariumSans-Bold")});
    EXPECT_TRUE(pfb->fonts().first()->fontDataForWebPreview().startsWith("OTTO"));

    // The same readable file as above, under another format number: the format alone decides that
    // there is no preview data.
    const FontContainerPtr unknown = FaceDataTest::container(13, fixture("TypariumSans-Bold.pfb"),
                                                             {QStringLiteral("X")});
    EXPECT_TRUE(unknown->fonts().first()->fontDataForWebPreview().isEmpty());
    // A path that does not exist gives empty data too, so callers need only one check.
    const FontContainerPtr missing = FaceDataTest::container(12, QStringLiteral("/no/such.svg"),
                                                             {QStringLiteral("X")});
    EXPECT_TRUE(missing->fonts().first()->fontDataForWebPreview().isEmpty());
}

TEST(ImportReport, CountsLinesAndBuildsOnce)
{
    FontImportReportInfo empty;
    const QString text = empty.plainTextReport();
    EXPECT_TRUE(text.contains(QStringLiteral("Total number of fonts imported: 0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("0 fonts were skipped.\n")));

    library();
    const FontContainerPtr pair = import(fixture("TypariumPair.ttc"), false);
    ASSERT_TRUE(pair);
    FontImportReportInfo upload;
    // A report for a server upload leaves out the lines on skipped fonts and duplicates, even
    // though a skipped container is added below.
    upload.setIsServerUpload(true);
    upload.addToImportedRegularly(*pair);
    upload.addToSkipped(*pair);
    const QString report = upload.plainTextReport();
    // Faces are counted, not files: one collection with two faces makes 2.
    EXPECT_TRUE(report.contains(QStringLiteral("\t2 TrueType fonts\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("skipped")));
    EXPECT_FALSE(report.contains(QStringLiteral("duplicates")));
    // The text is built on the first request and kept, so a container added afterwards no longer
    // changes it. Fill the report completely before asking for its text.
    upload.addToImportedRegularly(*pair);
    EXPECT_EQ(upload.plainTextReport(), report);
    EXPECT_TRUE(upload.attributedTextReport().contains(QStringLiteral("font-weight:bold")));

    // One of a thing is said in the singular, none and many in the plural.
    const FontContainerPtr single = import(fixture("TypariumSans-Bold.otf"), false);
    ASSERT_TRUE(single);
    FontImportReportInfo one;
    one.addToImportedRegularly(*single);
    const QString oneText = one.plainTextReport();
    for (const char *line : {"Total number of fonts imported: 1\n", "\t1 OpenType font\n", "\t0 TrueType fonts\n",
                             "1 font was imported regularly.\n", "0 fonts were imported as duplicates.\n",
                             "0 fonts are damaged or miss their printer-font files.\n"})
        EXPECT_TRUE(oneText.contains(QString::fromUtf8(line))) << line << "\n" << oneText.toStdString();
}

TEST(CoverageRecords, PercentagesAndOrder)
{
    const FontContainerPtr c = FaceDataTest::container(4, QStringLiteral("/x"),
                                                       {QStringLiteral("beta"), QStringLiteral("Alpha")});
    const FontPtr beta = c->fontWithPsName(QStringLiteral("beta"));
    const FontPtr alpha = c->fontWithPsName(QStringLiteral("Alpha"));
    CharacterCoverageFontInfo base(beta), a(beta), b(alpha);
    // The sign is always written, with a plus-minus for zero, one decimal place and a comma
    // between thousands.
    EXPECT_EQ(CharacterCoverageFontInfo::_percentageStringFromPercentage(10.0), QStringLiteral("+10.0 %"));
    EXPECT_EQ(CharacterCoverageFontInfo::_percentageStringFromPercentage(-10.0), QStringLiteral("-10.0 %"));
    EXPECT_EQ(CharacterCoverageFontInfo::_percentageStringFromPercentage(0.0), QStringLiteral("\u00B10.0 %"));
    EXPECT_EQ(CharacterCoverageFontInfo::_percentageStringFromPercentage(1234.5),
              QStringLiteral("+1,234.5 %"));
    a.setCoveredCharactersCount(12);
    b.setCoveredCharactersCount(12);
    EXPECT_EQ(b.compare(a), -1); // Alpha before beta, ignoring case
    // The count goes before the name: 13 characters put beta ahead of Alpha with 12, and names
    // only settle a tie.
    base.setCoveredCharactersCount(13);
    EXPECT_EQ(base.compare(b), -1);
}

} // namespace facedata_test
