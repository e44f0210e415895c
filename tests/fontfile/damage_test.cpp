// Damaged fonts of every format, one table of cases: cut short, lengths and offsets
// overwritten, single bytes flipped. None may crash, and each read gives either nothing or
// faces named as the undamaged file names them.
#include "formats_support.h"
#include "glyphsupport.h"

#include "fontfile/resourcefork.h"
#include "fontfile/type1.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace damage_test {

namespace fs = std::filesystem;

namespace {

struct Entry { uint32_t offset, length; size_t at; };

std::vector<Entry> directory(const ByteVector &font)
{
    fontfile::ByteReader r(font.data(), font.size());
    std::vector<Entry> entries;
    const uint16_t count = r.u16(4);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * i;
        entries.push_back({r.u32(at + 8), r.u32(at + 12), at});
    }
    return entries;
}

void put32(ByteVector &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Cut at every table boundary and with the directory's lengths and offsets and the first
// fields inside each table (counts and offsets of name, GSUB, head ...) overwritten.
void forEachSfntDamage(const ByteVector &font, const std::function<void(const ByteVector &)> &check)
{
    std::vector<size_t> cuts = {0, 3, 4, 11, 12, 20};
    for (const auto &e : directory(font)) {
        cuts.push_back(e.at + 8);
        cuts.push_back(e.offset);
        cuts.push_back(size_t(e.offset) + e.length / 2);
        cuts.push_back(size_t(e.offset) + e.length);
    }
    for (size_t cut : cuts) {
        if (cut <= font.size())
            check(ByteVector(font.begin(), font.begin() + long(cut)));
    }
    for (const auto &e : directory(font)) {
        for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
            for (size_t field : {size_t(8), size_t(12)}) {
                ByteVector damaged = font;
                put32(damaged, e.at + field, v);
                check(damaged);
            }
        }
        for (size_t inside = 0; inside < 16 && inside + 4 <= e.length; inside += 2) {
            if (size_t(e.offset) + inside + 4 > font.size())
                break;
            ByteVector damaged = font;
            put32(damaged, e.offset + inside, 0xFFFFFFFF);
            check(damaged);
        }
    }
    ByteVector many = font; // numTables at its largest
    many[4] = many[5] = 0xFF;
    check(many);
}

std::set<std::string> faceNames(PureContainer &container)
{
    std::set<std::string> names;
    for (const auto &font : container.pureFonts())
        names.insert(font->psName());
    return names;
}

enum class Damage { SfntFields, Bytes };

// What a damaged read may give besides nothing.
enum class Outcome {
    OwnNames,   // faces named as the undamaged file names them, or with one character changed
                // where the damage fell inside a name
    AlwaysRead, // the same, and never nothing: the damaged file is a companion of the one read
    Collection, // faces of a collection, whose shared offsets may land on other real data:
                // no more faces than the damaged header claims, each with a printable name
};

// Names one character apart: a flipped byte inside a name changes, drops or adds one
// character, which may take two bytes once read as Latin-1.
bool nearName(const std::string &a, const std::string &b)
{
    const std::string &longer = a.size() >= b.size() ? a : b;
    const std::string &shorter = a.size() >= b.size() ? b : a;
    size_t prefix = 0;
    while (prefix < shorter.size() && shorter[prefix] == longer[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter.size() - prefix
           && shorter[shorter.size() - 1 - suffix] == longer[longer.size() - 1 - suffix])
        ++suffix;
    return shorter.size() - prefix - suffix <= 1 && longer.size() - prefix - suffix <= 2;
}

bool printable(const std::string &name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20;
    });
}

struct DamageCase {
    std::string fixture;      // the file damaged
    std::string fileName;     // its name in the test folder
    std::string readAs;       // the file read, when another one carries it
    std::vector<std::string> companions; // fixtures copied beside it: {fixture, name} pairs
    Damage damage;
    Outcome outcome = Outcome::OwnNames;
};

const std::vector<DamageCase> &damageCases()
{
    static const std::vector<DamageCase> cases = {
        {"TypariumTest-Regular.ttf", "Font.ttf", "", {}, Damage::SfntFields},
        {"TypariumSans-Bold.otf", "Font.otf", "", {}, Damage::SfntFields},
        {TestPaths::fontCorpus() + "/truetype/dejavu/DejaVuSans-Bold.ttf", "Corpus.ttf", "", {},
         Damage::SfntFields},
        {"TypariumTest.dfont", "Damaged.dfont", "", {}, Damage::Bytes},
        {"TypariumTest Suitcase.bin", "Damaged Suitcase", "", {}, Damage::Bytes},
        // The outline file is read through the family suitcase beside it.
        {"macps-applesingle/TyparSanBol", "TyparSanBol", "Family.bin",
         {"macps-missing/TypariumSans.bin", "Family.bin"}, Damage::Bytes, Outcome::AlwaysRead},
        {"TypariumSans-Bold.pfb", "Font.pfb", "", {"TypariumSans-Bold.pfm", "Font.pfm"},
         Damage::Bytes},
        // Without usable metrics the outline file is still read.
        {"TypariumSans-Bold.pfm", "Font.pfm", "Font.pfb", {"TypariumSans-Bold.pfb", "Font.pfb"},
         Damage::Bytes, Outcome::AlwaysRead},
        {"TypariumTrio.ttc", "Trio.ttc", "", {}, Damage::Bytes, Outcome::Collection},
        {"TypariumWeb-Regular.woff", "Web.woff", "", {}, Damage::Bytes},
        {"TypariumTest-Regular.eot", "Plain.eot", "", {}, Damage::Bytes},
        {"TypariumTest-Xor.eot", "Xor.eot", "", {}, Damage::Bytes},
        {"TypariumTest-Regular.svg", "Font.svg", "", {}, Damage::Bytes},
    };
    return cases;
}

std::string caseName(const testing::TestParamInfo<size_t> &info)
{
    std::string name = damageCases()[info.param].fileName;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

} // namespace

class DamagedFiles : public testing::TestWithParam<size_t> {};

TEST_P(DamagedFiles, GiveNothingOrTheirOwnFaces)
{
    const DamageCase &c = damageCases()[GetParam()];
    const std::string source = c.fixture.front() == '/' ? c.fixture : TestPaths::fixture(c.fixture);
    SKIP_WITHOUT_FILE(source, "fonts-dejavu-core");
    ScopedTestHome home;
    const std::string folder = freshFolder(home, "damaged");
    for (size_t i = 0; i + 1 < c.companions.size(); i += 2)
        fs::copy_file(TestPaths::fixture(c.companions[i]), folder + "/" + c.companions[i + 1]);
    const std::string path = folder + "/" + c.fileName;
    const std::string read = folder + "/" + (c.readAs.empty() ? c.fileName : c.readAs);
    auto &reader = PureFontController::sharedController();

    const ByteVector original = readFile(source);
    writeFile(path, original);
    const auto whole = readPath(read);
    ASSERT_TRUE(whole);
    const std::set<std::string> names = faceNames(*whole);
    ASSERT_FALSE(names.empty());
    const std::string firstName = *names.begin();

    auto ownName = [&](const std::string &name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string &own) { return nearName(name, own); });
    };
    size_t variants = 0, readCount = 0;
    auto check = [&](const ByteVector &damaged) {
        ++variants;
        writeFile(path, damaged);
        if (auto container = readPath(read)) {
            ++readCount;
            (void)container->description();
            if (c.outcome == Outcome::Collection) {
                const uint32_t claimed = fontfile::ByteReader(damaged.data(), damaged.size()).u32(8);
                EXPECT_LE(uint32_t(container->count()), claimed) << "variant " << variants;
            } else {
                EXPECT_LE(container->count(), whole->count()) << "variant " << variants;
            }
            for (const auto &name : faceNames(*container)) {
                EXPECT_TRUE(c.outcome == Outcome::Collection ? printable(name) : ownName(name))
                    << "variant " << variants << " gives " << name;
            }
        }
        if (auto data = reader.sfntFontData(read, firstName)) {
            auto face = readData(*data);
            EXPECT_TRUE(!face || (face->count() == 1 && nearName(face->psName(), firstName)))
                << "variant " << variants;
        }
        (void)ResourceForkSource::companionFiles(read);
    };
    if (c.damage == Damage::SfntFields)
        forEachSfntDamage(original, check);
    else
        forEachDamagedVariant(original, check);
    EXPECT_GT(variants, 20u);
    if (c.outcome == Outcome::AlwaysRead)
        EXPECT_EQ(readCount, variants);
    else
        EXPECT_LT(readCount, variants) << "no damage was ever refused";
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFiles, testing::Range(size_t(0), damageCases().size()),
                         caseName);

// Metrics files read alone: a damaged AFM gives no metrics or the fixture's names.
TEST(DamagedFiles, AfmMetrics)
{
    ScopedTestHome home;
    const std::string path = freshFolder(home, "damaged") + "/Other.afm";
    const ByteVector afm = readFile(TestPaths::fixture("TypariumSans-Bold.afm"));
    writeFile(path, afm);
    const auto whole = Type1::readAfm(path);
    ASSERT_TRUE(whole);
    size_t variants = 0;
    forEachDamagedVariant(afm, [&](const ByteVector &damaged) {
        ++variants;
        writeFile(path, damaged);
        if (const auto info = Type1::readAfm(path)) {
            // A damaged key drops its value, a damaged value changes by one character, a
            // damaged line end joins the next line to it and a cut file keeps its start.
            for (const auto &[value, own] : {std::pair(info->fontName, whole->fontName),
                                             std::pair(info->familyName, whole->familyName)}) {
                EXPECT_TRUE(own.rfind(value, 0) == 0 || value.rfind(own, 0) == 0
                            || nearName(value, own))
                    << "variant " << variants << " gives " << value;
            }
        }
    });
}

// The glyph analysis of damaged fonts gives a result or null, and a result stays within
// Unicode.
TEST(DamagedFiles, GlyphAnalysis)
{
    for (const char *name : {"GlyphCmap-Regular.ttf", "GlyphCFF-Regular.otf",
                             "GlyphKern-Regular.ttf", "GlyphKernApple-Regular.ttf"}) {
        SCOPED_TRACE(name);
        const ByteVector original = readFile(TestPaths::fixture(name));
        ASSERT_FALSE(original.empty());
        GlyphAnalysisFace face;
        face.formatType = 5;
        auto analyse = [&](const ByteVector &bytes) {
            return FontFileFunctions::sharedFunctions().infoWrapperForSfntData(bytes, face, true);
        };
        const auto whole = analyse(original);
        ASSERT_TRUE(whole);
        size_t results = 0, variants = 0;
        auto check = [&](const ByteVector &damaged) {
            ++variants;
            if (auto info = analyse(damaged)) {
                ++results;
                EXPECT_LE(info->highestValidCharacter(), 0x10FFFFu);
                EXPECT_LE(info->validCharactersFieldSize(), info->highestValidCharacter() / 8 + 1);
            }
        };
        for (size_t cut = 0; cut < original.size(); cut += 97)
            check(ByteVector(original.begin(), original.begin() + long(cut)));
        for (size_t at = 12; at < original.size(); at += 13) {
            ByteVector damaged = original;
            for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80)}) {
                damaged[at] = value;
                if (at + 1 < damaged.size())
                    damaged[at + 1] = value;
                check(damaged);
            }
        }
        EXPECT_GT(results, 0u);
        EXPECT_LT(results, variants);
    }
}

// A font cut short (an interrupted download) keeps the faces its name table gives, marked
// broken, container and face alike; a whole one is not.
TEST(DamagedFiles, TablesPastTheEndMakeTheFaceBroken)
{
    auto &reader = PureFontController::sharedController();
    auto cut = reader.pureContainerForPath(TestPaths::fixture("TypariumCut-Bold.otf"));
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->count(), 1);
    EXPECT_EQ(cut->brokenReason(), BrokenReason::TablesPastEnd);
    EXPECT_EQ(cut->pureFonts().front()->brokenReason(), BrokenReason::TablesPastEnd);
    auto whole = reader.pureContainerForPath(TestPaths::fixture("TypariumSans-Bold.otf"));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->isBroken());
    EXPECT_EQ(whole->pureFonts().front()->brokenReason(), BrokenReason::None);
}

} // namespace damage_test
