// The inputs that fuzzing found to crash, hang or exhaust the program (tests/fixtures/fuzz/
// findings) each give a clear refusal or a bounded result through the entry that met them.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/glyphanalysis.h"
#include "fontfile/purefontcontroller.h"
#include "fontfile/resourcefork.h"
#include "fuzzreplay.h"
#include "additions/userdefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

namespace findings_test {

namespace {

std::string finding(const std::string &name)
{
    return TestPaths::sourceFixture("fuzz/findings/" + name);
}

std::vector<uint8_t> bytesOf(const std::string &name)
{
    return FuzzReplay::readBytes(finding(name));
}

// Property lists: refused.
void propertyListIsRefused(const std::string &name)
{
    const auto bytes = bytesOf(name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(UserDefaults::propertyListFromData(
                     QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())))
                     .isValid());
}

// Glyph analysis, as a TrueType and as an OpenType CFF face: a result with capped kerning,
// or none, and a damaged table reported in a few lines, not one per entry.
void glyphAnalysisIsBounded(const std::string &name)
{
    const auto bytes = bytesOf(name);
    ASSERT_FALSE(bytes.empty());
    for (int32_t format : {5, 3}) {
        SCOPED_TRACE(format);
        GlyphAnalysisFace face;
        face.formatType = format;
        testing::internal::CaptureStderr();
        const auto info = FontFileFunctions::sharedFunctions().infoWrapperForSfntData(
            fontfile::ByteSpan(bytes.data(), bytes.size()), face, true);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 4) << log.substr(0, 400);
        if (info && info->kerningPairs()) {
            EXPECT_LE(info->kerningPairs()->size(), KerningCollector::kMaxEntries);
        }
    }
}

// The reader's path entry: no face from these damaged files.
void readerFindsNoFace(const std::string &name)
{
    const auto container = PureFontController::sharedController().pureContainerForPath(finding(name));
    EXPECT_TRUE(!container || container->pureFonts().empty());
}

void resourceMapIsBounded(const std::string &name)
{
    readerFindsNoFace(name);
    const auto bytes = bytesOf(name);
    const auto map = ResourceMap::parse(bytes);
    ASSERT_TRUE(map);
    uint64_t data = 0;
    for (const auto &entry : map->resources())
        data += entry.dataLength;
    EXPECT_LE(data, bytes.size());
    EXPECT_LE(map->resources().size(), bytes.size() / 12);
}

struct Finding
{
    const char *file;
    void (*check)(const std::string &);
};

const Finding kFindings[] = {
    {"plist-nul-in-string.plist", propertyListIsRefused},
    {"plist-nul-in-key.bplist", propertyListIsRefused},
    {"plist-bplist-shared-refs-depth22.bplist", propertyListIsRefused},
    {"plist-bplist-shared-refs-depth24.bplist", propertyListIsRefused},
    // A few hundred bytes naming their objects tens of thousands of times.
    {"plist-bplist-shared-refs-65k-small.bplist", propertyListIsRefused},
    {"plist-bplist-shared-refs-small-timeout.bplist", propertyListIsRefused},
    {"glyphs-gpos-coverage-hang.otf", glyphAnalysisIsBounded},
    {"glyphs-gpos-pairset-slow.otf", glyphAnalysisIsBounded},
    {"glyphs-kerning-sort-slow.otf", glyphAnalysisIsBounded},
    {"glyphs-gpos-class-glyph0.ttf", glyphAnalysisIsBounded},
    {"resfork-map-4096x4096.dfont", resourceMapIsBounded},
    {"reader-ttc-many-faces-1.ttc", readerFindsNoFace},
    {"reader-ttc-many-faces-2.ttc", readerFindsNoFace},
    {"reader-ttc-shared-table-256k.ttc", readerFindsNoFace},
    {"hang-pfb-header-tabs-1M.pfb", readerFindsNoFace},
};

void PrintTo(const Finding &finding, std::ostream *out)
{
    *out << finding.file;
}

class FuzzFindings : public testing::TestWithParam<Finding>
{
};

} // namespace

TEST_P(FuzzFindings, RefusedOrBounded)
{
    GetParam().check(GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzFindings, testing::ValuesIn(kFindings),
                         [](const testing::TestParamInfo<Finding> &info) {
                             std::string name = info.param.file;
                             std::replace_if(name.begin(), name.end(),
                                             [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                             return name;
                         });

} // namespace findings_test
