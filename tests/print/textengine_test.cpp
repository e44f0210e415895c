/*
 * Checks the text engine on real fonts: shaping is compared glyph by glyph with the hb-shape
 * program, while metrics, line breaks and feature values are compared with numbers written in the
 * tests. The later tests follow a face from a file or a library font through Face::fromFile and
 * FaceCache, and compare FacePtr values to show that two requests gave the same object. Shared
 * file faces outlive a single FaceCache, so the tests that depend on a fresh load call
 * Face::dropSharedFileFaces first. Tests that import fonts call createdSharedLibrary before
 * importFile, and that order should be kept.
 */
#include "print/textengine.h"

#include "testenv.h"
#include "../library/modeltestutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/fontfaces.h"

#include <thread>

#include <gtest/gtest.h>

namespace textengine_test {

using namespace TextEngine;

namespace {

// Absolute paths of system fonts; the shaping test names the package that brings each one when it
// has to skip.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char *const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// One glyph parsed from hb-shape's output, in font units because no font size is passed. The
// offsets are 0 when the printed item has none.
struct PeerGlyph
{
    uint32_t glyph;
    int xAdvance;
    int xOffset;
    int yOffset;
};

// hb-shape's glyphs and advances at units per em.
std::vector<PeerGlyph> peerShape(const QString &path, const QString &text, const QString &features)
{
    // Builds the reference for one path, text and feature. The result is empty if the program
    // printed nothing usable, which the caller notices as a glyph count that differs.
    QProcess peer;
    // Glyph numbers instead of names match ShapedGlyph::glyph. Clusters must be off: an item such
    // as 36=0+1401 would make the unanchored pattern below take the cluster 0 for the glyph.
    QStringList arguments{QStringLiteral("--no-glyph-names"), QStringLiteral("--no-clusters"),
                          path, text};
    // Without the option hb-shape applies its default features, the counterpart of the empty
    // ShapeOptions used for the same setting.
    if (!features.isEmpty())
        arguments.append(QStringLiteral("--features=") + features);
    peer.start(QStringLiteral("hb-shape"), arguments);
    // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    std::vector<PeerGlyph> glyphs;
    // Groups: 1 the glyph, 2 and 3 the optional offsets, 4 the advance. "36@-10,0+1401" gives 36,
    // -10, 0 and 1401; in "36+1401" groups 2 and 3 stay empty and toInt() turns them into 0.
    static const QRegularExpression item(QStringLiteral("(\\d+)(?:@(-?\\d+),(-?\\d+))?\\+(-?\\d+)"));
    // The output is one bracketed run such as [36+1401|37+1300]: the brackets are cut off before
    // the items are split.
    for (const QString &part : output.mid(1, output.size() - 2).split(QLatin1Char('|'))) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch())
            continue;
        glyphs.push_back(PeerGlyph{match.captured(1).toUInt(), match.captured(4).toInt(),
                                   match.captured(2).toInt(), match.captured(3).toInt()});
    }
    return glyphs;
}

} // namespace

// Runs each face with several feature settings through both shapers. The two counters at the end
// keep the test from passing on fonts that show neither ligatures nor small capitals.
TEST(TextEngine, ShapesLikeHarfBuzzsOwnTool)
{
    SKIP_WITHOUT_PROGRAM("hb-shape", "libharfbuzz-bin");
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    SKIP_WITHOUT_FILE(kLiberation, "fonts-liberation2");
    SKIP_WITHOUT_FILE(kNoto, "fonts-noto-core");
    // Mixes f-ligature sequences, kerning pairs, an accented letter, curly quotes, a fraction and
    // a ready-made ligature character, so different shaping rules take part.
    const QString text = QStringLiteral("office fluffy AVATAR Tō, “quoted” 1/2 ﬁnal");
    int ligaturesMade = 0;
    int smallCapFaces = 0;
    for (const char *path : {kDejaVu, kLiberation, kNoto}) {
        const FacePtr face = Face::fromFile(QString::fromLatin1(path));
        ASSERT_TRUE(face) << path;
        // The empty setting must come first: its glyph count is what the "-liga" run is compared
        // with.
        QStringList settings{QString(), QStringLiteral("-liga"), QStringLiteral("-kern")};
        // Small capitals are tried only where the face has them; elsewhere the setting would
        // change nothing and prove nothing.
        if (face->openTypeFeatureTags().contains(QStringLiteral("smcp"))) {
            settings.append(QStringLiteral("smcp"));
            ++smallCapFaces;
        }
        std::optional<size_t> withLigatures;
        for (const QString &setting : settings) {
            ShapeOptions options;
            if (!setting.isEmpty())
                options.features.append(*parseFeature(setting));
            const ShapedText shaped = shape(face, text, options);
            const std::vector<PeerGlyph> peer = peerShape(QString::fromLatin1(path), text, setting);
            // Fatal, because the loop below indexes both lists with the same i.
            ASSERT_EQ(size_t(shaped.glyphs().size()), peer.size()) << path << " " << qPrintable(setting);
            for (size_t i = 0; i < peer.size(); ++i) {
                const ShapedGlyph &glyph = shaped.glyphs().at(qsizetype(i));
                EXPECT_EQ(glyph.glyph, peer[i].glyph) << path << " " << qPrintable(setting) << " " << i;
                EXPECT_EQ(glyph.xAdvance, peer[i].xAdvance) << path << " " << i;
                EXPECT_EQ(glyph.xOffset, peer[i].xOffset) << path << " " << i;
                EXPECT_EQ(glyph.yOffset, peer[i].yOffset) << path << " " << i;
            }
            // A ligature joins several characters in one glyph, so switching ligatures off must
            // raise the count: "ffi" drawn as one glyph becomes three. The peer's count serves for
            // both shapers, as they were just found equal.
            if (setting.isEmpty())
                withLigatures = peer.size();
            else if (setting == QStringLiteral("-liga") && withLigatures && *withLigatures < peer.size())
                ++ligaturesMade;
        }
    }
    EXPECT_GT(ligaturesMade, 0) << "no face made a ligature: the comparison would not see one";
    EXPECT_GT(smallCapFaces, 0);
}

// A character without a glyph is reported through the missing flag and its cluster, while the line
// end in the text must not be flagged.
TEST(TextEngine, MarksCharactersTheFaceLacks)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const FacePtr face = Face::fromFile(QString::fromLatin1(kDejaVu));
    ASSERT_TRUE(face);
    // Three CJK characters outside the face (one beyond the BMP), a line end that is no glyph.
    const QString text = QStringLiteral("a\u4E00\u4E01b\n") + characterString(0x20000);
    const ShapedText shaped = shape(face, text);
    QList<uint32_t> missingClusters;
    for (const ShapedGlyph &glyph : shaped.glyphs())
        if (glyph.missing)
            missingClusters.append(glyph.cluster);
    // Clusters are UTF-16 offsets: a is 0, the two CJK characters are 1 and 2, b is 3, the line
    // end is 4, and the surrogate pair starts at 5.
    EXPECT_EQ(missingClusters, (QList<uint32_t>{1, 2, 5}));
    EXPECT_TRUE(face->hasCharacter(U'a'));
    EXPECT_FALSE(face->hasCharacter(0x4E00));
}

TEST(TextEngine, CharacterStrings)
{
    EXPECT_EQ(characterString(0x41), QStringLiteral("A"));
    // A character beyond the BMP becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper
    // ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    const QString pair = characterString(0x1F600);
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair.at(0).unicode(), 0xD83D);
    EXPECT_EQ(pair.at(1).unicode(), 0xDE00);
    // One past the last code point, 0x10FFFF. The result is a string of one null character, not an
    // empty string.
    const QString high = characterString(0x110000);
    ASSERT_EQ(high.size(), 1);
    EXPECT_EQ(high.at(0).unicode(), 0);
}

TEST(TextEngine, FeaturesFromTheFeatureTable)
{
    struct Case { uint16_t type; uint16_t selector; const char *tag; int value; };
    // Selectors 2 and 3 of type 1 switch the same tag on and off, and 3:12 and 37:1 both lead to
    // smcp, so the mapping cannot be reversed without losing information.
    for (const Case c : {Case{1, 2, "liga", 1}, Case{1, 3, "liga", 0}, Case{3, 12, "smcp", 1},
                         Case{37, 1, "smcp", 1}, Case{6, 0, "tnum", 1}, Case{36, 5, "cswh", 0}}) {
        const std::optional<FeatureSetting> setting = featureForAATSetting(c.type, c.selector);
        ASSERT_TRUE(setting) << c.type << ":" << c.selector;
        EXPECT_EQ(setting->tag, QByteArray(c.tag));
        EXPECT_EQ(setting->value, uint32_t(c.value));
    }
    // An unknown pair gives no setting at all rather than a default one.
    EXPECT_FALSE(featureForAATSetting(200, 7));
    // Type 6 is exclusive: selector 1 is proportional numbers, not "tabular off".
    EXPECT_EQ(featureForAATSetting(6, 1)->tag, QByteArray("pnum"));
    // A leading minus means value 0 and "=2" gives the value itself. An empty string is no
    // feature, which is why the shaping test checks for it before it parses.
    EXPECT_EQ(parseFeature(QStringLiteral("-liga"))->value, 0u);
    EXPECT_EQ(parseFeature(QStringLiteral("aalt=2"))->value, 2u);
    EXPECT_FALSE(parseFeature(QStringLiteral("")));
}

TEST(TextEngine, EnumeratesFeaturesAndMetrics)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const FacePtr face = Face::fromFile(QString::fromLatin1(kDejaVu));
    ASSERT_TRUE(face);
    const QStringList tags = face->openTypeFeatureTags();
    EXPECT_TRUE(tags.contains(QStringLiteral("liga")));
    EXPECT_TRUE(tags.contains(QStringLiteral("kern")));
    // Callers may rely on the order of the tags, whatever order the font's tables have.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_EQ(face->postScriptName(), QStringLiteral("DejaVuSans"));
    EXPECT_EQ(face->unitsPerEm(), 2048u);
    // DejaVu Sans: hhea ascender 1901, descender -483 at 2048 units.
    const FaceMetrics metrics = face->metrics(2048);
    // A size equal to the units per em makes the scale 1, so the metrics come back in font units.
    // The descent is returned as a positive distance although the font stores -483.
    EXPECT_DOUBLE_EQ(metrics.ascent, 1901);
    EXPECT_DOUBLE_EQ(metrics.descent, 483);
    EXPECT_GT(metrics.capHeight, 1000);
}

// Each refused load must return no face and also fill in the error text.
TEST(TextEngine, RefusesDamagedDataWithAReason)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    QFile file(QString::fromLatin1(kDejaVu));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    struct Case { const char *name; QByteArray data; int index; };
    // The collection header announces one face but ends before its offset, and needs the explicit
    // length because the literal contains zero bytes. Forty bytes of the whole font end inside its
    // table directory. Index 1 is refused because a single font only has face 0.
    for (const Case &c : {Case{"empty", QByteArray(), 0}, Case{"noise", QByteArray(400, 'x'), 0},
                          Case{"second face of a single font", whole, 1},
                          Case{"collection header only", QByteArray("ttcf\0\1\0\0\0\0\0\1", 12), 0},
                          Case{"truncated", whole.left(40), 0}}) {
        // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check.
        QString error;
        EXPECT_FALSE(Face::fromData(c.data, c.index, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A face cut short after its directory loads but shapes without crashing.
    if (const FacePtr cut = Face::fromData(whole.left(whole.size() / 2)))
        shape(cut, QStringLiteral("office"));
}

TEST(TextEngine, BreaksLines)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const FacePtr face = Face::fromFile(QString::fromLatin1(kDejaVu));
    ASSERT_TRUE(face);
    // Shapes and lays out the text at size 20 and returns each line as a slice of the original
    // text. Slices make visible which characters a line owns: trailing spaces belong to it, line
    // ends do not. A width of 0 sets no limit, so only line ends break.
    const auto lineTexts = [&](const QString &text, double width) {
        const TextLayout layout = layoutText(shape(face, text), 20, width);
        QStringList lines;
        for (const TextLine &line : layout.lines)
            lines.append(text.mid(line.textStart, line.textLength));
        return lines;
    };
    // "\r\n" has to count as one break; taken as two it would put an empty line between "one" and
    // "two".
    EXPECT_EQ(lineTexts(QStringLiteral("one\r\ntwo\rthree\nfour"), 0),
              (QStringList{"one", "two", "three", "four"}));
    // A final line end opens one more, empty line.
    EXPECT_EQ(lineTexts(QStringLiteral("a\n"), 0), (QStringList{"a", ""}));
    // Widths are measured from the face, so the limits below stay correct for whatever advances
    // the font has.
    const double word = shape(face, QStringLiteral("alpha")).width(20);
    const double space = shape(face, QStringLiteral(" ")).width(20);
    // Two words fit a line of their width, a third goes to the next line.
    EXPECT_EQ(lineTexts(QStringLiteral("alpha alpha alpha"), 2 * word + space + 1),
              (QStringList{"alpha alpha ", "alpha"}));
    // A word wider than the line stands alone.
    EXPECT_EQ(lineTexts(QStringLiteral("a alphaalpha b"), word),
              (QStringList{"a ", "alphaalpha ", "b"}));
    const TextLayout layout = layoutText(shape(face, QStringLiteral("alpha alpha")), 20, word + 1);
    ASSERT_EQ(layout.lines.size(), 2);
    EXPECT_NEAR(layout.lines.at(0).width, word, 0.001); // trailing space takes no room
    // endGlyph is exclusive: five letters, a space and five letters make 11 glyphs, and the last
    // line ends after all of them.
    EXPECT_EQ(layout.lines.at(1).endGlyph, 11);
}

// Follows the loads counter to tell a cached answer from a fresh load, in a cache with room for
// two faces.
TEST(TextEngine, FaceCacheKeepsTheMostRecentlyUsed)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    FaceCache cache(2);
    int loads = 0;
    const auto loader = [&loads]() {
        ++loads;
        return Face::fromFile(QString::fromLatin1(kDejaVu));
    };
    // The loader gives the same font for every key, so only the keys tell the entries apart.
    const FaceKey a{1, 0}, b{1, 1}, c{2, 0};
    // cachedFace takes no loader: it merely looks, and an absent key gives null.
    EXPECT_FALSE(cache.cachedFace(a));
    EXPECT_TRUE(cache.face(a, loader));
    EXPECT_TRUE(cache.face(b, loader));
    EXPECT_TRUE(cache.face(a, loader)); // cached: a is now the most recent
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(cache.face(c, loader)); // drops b
    EXPECT_TRUE(cache.cachedFace(a));
    EXPECT_FALSE(cache.cachedFace(b));
    EXPECT_EQ(cache.count(), 2);
    // A face that cannot be loaded is not tried again until removed.
    int failures = 0;
    const auto failing = [&failures]() { ++failures; return FacePtr(); };
    EXPECT_FALSE(cache.face(FaceKey{9, 0}, failing));
    EXPECT_FALSE(cache.face(FaceKey{9, 0}, failing));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(cache.hasFailed(FaceKey{9, 0}));
}

// The family differs between systems, so only what a usable sans-serif face must have is checked.
TEST(TextEngine, SystemFaceIsFontconfigsSansSerif)
{
    const FacePtr face = systemFace();
    if (!face)
        GTEST_SKIP() << "fontconfig has no sans-serif face";
    EXPECT_GT(face->glyphCount(), 0u);
    EXPECT_TRUE(face->hasCharacter(U'A'));
}

TEST(TextEngine, EnumeratesAATFeatureTypes)
{
    const FacePtr face = Face::fromFile(QString::fromStdString(TestPaths::fixture("TypariumAAT-Regular.ttf")));
    ASSERT_TRUE(face);
    const QList<AATFeatureType> types = face->aatFeatureTypes();
    ASSERT_FALSE(types.isEmpty());
    QList<uint16_t> numbers;
    for (const AATFeatureType &type : types) {
        numbers.append(type.type);
        // A listed type without selectors would offer nothing to choose.
        EXPECT_FALSE(type.selectors.isEmpty()) << type.type;
    }
    EXPECT_TRUE(numbers.contains(1)); // ligatures
    // A face without a feat table has none.
    EXPECT_TRUE(Face::fromFile(QString::fromLatin1(kDejaVu))->aatFeatureTypes().isEmpty());
}

// Faces of every container format load from the bytes the library gives: collections cut
// to the face, suitcases, web fonts and Type 1 programs converted to sfnt.
TEST(TextEngine, LoadsLibraryFacesOfEveryFormat)
{
    createdSharedLibrary();
    const char *files[] = {"TypariumPair.ttc", "TypariumTest.dfont", "TypariumWeb-Regular.woff",
                           "TypariumTest-Regular.eot", "TypariumSans-Bold.otf", "TypariumSans-Bold.pfb"};
    FaceCache cache;
    for (const char *name : files) {
        const FontContainerPtr container = importFile(QString::fromStdString(TestPaths::fixture(name)));
        ASSERT_TRUE(container) << name;
        // A container can hold several fonts; each one is loaded, not just the first.
        for (const FontPtr &font : container->fonts()) {
            const FacePtr face = cache.faceForFont(font);
            ASSERT_TRUE(face) << name << " " << font->psName().toStdString();
            // Comparing names shows that the face belonging to this font was loaded, and not
            // merely some face of the same file.
            EXPECT_EQ(face->postScriptName(), font->psName()) << name;
            EXPECT_GT(face->glyphCount(), 1u) << name;
            EXPECT_EQ(cache.faceForFont(font), face); // cached
        }
    }
}

// A library face of a file on disk is the file's shared face: a collection's face is read
// through the mapping (its own tables, no copy of the collection), whatever the order of the
// container's faces.
TEST(TextEngine, LibraryFacesAreTheSharedFacesOfTheirFiles)
{
    createdSharedLibrary();
    // An earlier test in the same process may have loaded this file; dropping the shared faces
    // makes this test create them itself.
    Face::dropSharedFileFaces();
    const QString pair = QString::fromStdString(TestPaths::fixture("TypariumPair.ttc"));
    const FontContainerPtr collection = importFile(pair);
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->fonts().size(), 2);
    FaceCache cache;
    // Asked last face first, so a face is not found by its place alone.
    for (qsizetype i = collection->fonts().size() - 1; i >= 0; --i) {
        const FontPtr &font = collection->fonts().at(i);
        const FacePtr face = cache.faceForFont(font);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->postScriptName(), font->psName());
        EXPECT_TRUE(face->drawsFromOutlines());
        // The index in the file is derived from the name, because the place in the container need
        // not be the same number.
        const int index = font->psName() == QStringLiteral("TypariumPair-Italic") ? 1 : 0;
        // Pointer equality: fromFile, called after the cache, must return the very object the
        // cache obtained.
        EXPECT_EQ(face, Face::fromFile(pair, index)) << font->psName().toStdString();
    }
    const QString single = QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf"));
    const FontContainerPtr otf = importFile(single);
    ASSERT_TRUE(otf);
    EXPECT_EQ(cache.faceForFont(otf->fonts().constFirst()), Face::fromFile(single, 0));
}

// Hundreds of cached faces of files hold no open file each: the mapping outlives its
// descriptor.
TEST(TextEngine, FacesOfFilesKeepNoFileOpen)
{
    // Counts the entries of the process's descriptor folder, which exists on Linux. Entries that
    // come from the counting itself are in both counts and cancel out.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    QTemporaryDir folder;
    QStringList copies;
    // Eighty separate files, since faces of one path would be shared and could hide a descriptor
    // kept per file.
    for (int i = 0; i < 40; ++i) {
        const QString pair = folder.filePath(QStringLiteral("pair-%1.ttc").arg(i));
        const QString single = folder.filePath(QStringLiteral("face-%1.ttf").arg(i));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumPair.ttc")), pair));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), single));
        copies << pair << single;
    }
    const auto before = openFiles();
    // Keeps the faces alive until the second count; a face released early would close what it held
    // and hide it.
    std::vector<FacePtr> held;
    for (const QString &copy : std::as_const(copies)) {
        held.push_back(Face::fromFile(copy, 0));
        ASSERT_TRUE(held.back()) << copy.toStdString();
        // Shaping reads the font's tables, so this shows that they stay readable as well.
        EXPECT_FALSE(shape(held.back(), QStringLiteral("ab")).isEmpty());
    }
    // The slack of 2 is for unrelated descriptors. One kept per face would add 80.
    EXPECT_LE(openFiles(), before + 2);
}

// A match of the key is not enough for a hit: faceForFont has to notice that the cached face is
// not this font's and load the right one.
TEST(TextEngine, AReusedContainerIdGetsItsOwnFace)
{
    createdSharedLibrary();
    FaceCache cache;
    const FontContainerPtr container = importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    ASSERT_TRUE(container);
    const FontPtr font = container->fonts().constFirst();
    // Another face cached under the same key, as after a removed container's id came back.
    cache.insert(keyForFont(*font), Face::fromFile(QString::fromLatin1(kDejaVu)));
    const FacePtr face = cache.faceForFont(font);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->postScriptName(), font->psName());
}

// Faces of files are shared per file and face index, also when threads ask at once; a
// changed file gets a new face; a face of a collection gives exactly its own sfnt data.
TEST(TextEngine, FacesOfFilesAreSharedPerFileAndIndex)
{
    const QString pair = QString::fromStdString(TestPaths::fixture("TypariumPair.ttc"));
    Face::dropSharedFileFaces();
    // Sized before the threads start: each writes only its own element and the vector never moves,
    // so no lock is needed.
    std::vector<FacePtr> raced(8);
    {
        std::vector<std::thread> threads;
        // i is captured by value because the loop changes it. The two references stay valid
        // because the threads are joined inside this block.
        for (size_t i = 0; i < raced.size(); ++i)
            threads.emplace_back([&raced, &pair, i] { raced[i] = Face::fromFile(pair, 1); });
        for (std::thread &thread : threads)
            thread.join();
    }
    ASSERT_TRUE(raced.front());
    for (const FacePtr &face : raced)
        EXPECT_EQ(face, raced.front());
    EXPECT_EQ(Face::fromFile(pair, 1), raced.front());
    EXPECT_EQ(raced.front()->postScriptName(), QStringLiteral("TypariumPair-Italic"));
    const FacePtr first = Face::fromFile(pair, 0);
    ASSERT_TRUE(first);
    EXPECT_NE(first, raced.front());
    EXPECT_EQ(first->postScriptName(), QStringLiteral("TypariumPair-Regular"));

    QFile file(pair);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray collection = file.readAll();
    // data() of a collection's face is that face alone as an sfnt, the same bytes that extracting
    // it from the whole file gives.
    EXPECT_EQ(raced.front()->data(), FontFaces::faceFromCollection(collection, 1));
    // Those bytes must also load on their own, now as face 0.
    const FacePtr again = Face::fromData(raced.front()->data());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->postScriptName(), QStringLiteral("TypariumPair-Italic"));
    EXPECT_EQ(shape(again, QStringLiteral("ab")).glyphs().size(), 2);

    // The same path with other contents is another face.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("face.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), copy));
    const FacePtr before = Face::fromFile(copy);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->data().size(), QFileInfo(copy).size());
    {
        // The block closes the file, so the new bytes are written out before the path is loaded
        // again.
        QFile rewritten(copy);
        ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewritten.write(collection);
    }
    const FacePtr after = Face::fromFile(copy);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->postScriptName(), QStringLiteral("TypariumPair-Regular"));
    EXPECT_EQ(before->postScriptName(), QStringLiteral("TypariumTest-Regular")); // still valid

    struct Case { const char *name; QByteArray bytes; int index; };
    // The pair has faces 0 and 1, so 2 is the first index out of range. The first 64 bytes keep
    // the start of the collection header but not the faces' tables.
    const Case damaged[] = {{"empty", QByteArray(), 0},
                            {"noise", QByteArray(4000, 'x'), 0},
                            {"no such face in the collection", collection, 2},
                            {"negative index", collection, -1},
                            {"collection cut short", collection.left(64), 1}};
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.name);
        // The case's name doubles as the file name, so names must be unique and valid in a path.
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        // Closed before loading, so that the loader sees all the bytes.
        out.close();
        QString error;
        EXPECT_FALSE(Face::fromFile(path, c.index, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(Face::fromFile(folder.filePath(QStringLiteral("missing.ttf")), 0, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A face of a mapped collection is drawn from its outlines; the ink lands where drawing the
// same face from its own data puts it.

} // namespace textengine_test
