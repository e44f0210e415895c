// The glyph analysis agrees with fontTools on every font of the corpus (with a colour emoji
// face and Japanese faces) and on the glyph fixtures: valid characters, glyph variants and
// kerning pairs.
#include "fonttools_support.h"
#include "glyphsupport.h"
#include "testenv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <zlib.h>

namespace glyphcorpus_test {

namespace fs = std::filesystem;

namespace {

std::string digest(const std::vector<std::string> &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += line;
    char out[32];
    std::snprintf(out, sizeof out, "%zu\t%08lx", lines.size(),
                  crc32(0, reinterpret_cast<const Bytef *>(text.data()), uInt(text.size())));
    return out;
}

// The runner's limit: a face with more pairs is compared by its pair count.
constexpr size_t kListedPairs = 1000000;

struct OurFace
{
    std::string family;
    std::vector<std::string> chars, variants, pairs;
    size_t pairCount = 0;
    bool capped = false; // more pairs than the analysis keeps
};

OurFace analyse(const std::string &path)
{
    OurFace face;
    if (auto container = PureFontController::sharedController().pureContainerForPath(path);
        container && !container->pureFonts().empty())
        face.family = container->pureFonts().front()->familyName();
    const auto info = analyseFile(path);
    char buffer[64];
    if (info) {
        for (uint32_t c : info->validCharacters()) {
            std::snprintf(buffer, sizeof buffer, "%x", c);
            face.chars.push_back(buffer);
        }
        for (uint16_t g : info->glyphVariants()) {
            std::snprintf(buffer, sizeof buffer, "%x", g);
            face.variants.push_back(buffer);
        }
        face.pairCount = info->kerningPairs() ? info->kerningPairs()->size() : 0;
        face.capped = info->kerningPairs() && info->kerningPairs()->isCapped();
        if (info->kerningPairs() && face.pairCount <= kListedPairs) {
            for (const auto &pair : info->kerningPairs()->pairs()) {
                std::snprintf(buffer, sizeof buffer, "%08x:%d", pair.key, pair.value);
                face.pairs.push_back(buffer);
            }
        }
    }
    return face;
}

std::vector<std::string> withNewlines(std::vector<std::string> lines)
{
    for (auto &line : lines)
        line += "\n";
    return lines;
}

std::string ourLine(const std::string &path, const OurFace &face)
{
    const std::string pairs = face.capped                    ? std::string("capped\t-")
                              : face.pairCount > kListedPairs ? std::to_string(face.pairCount) + "\t-"
                                                              : digest(withNewlines(face.pairs));
    return "FACE\t" + path + "\t" + face.family + "\t" + digest(withNewlines(face.chars))
           + "\t" + digest(withNewlines(face.variants)) + "\t" + pairs;
}

// The first line where our characters, variants and pairs differ from fontTools'.
std::string firstDifference(const std::string &path, const OurFace &face)
{
    std::vector<std::string> ours;
    for (const auto &c : face.chars)
        ours.push_back("char " + c);
    for (const auto &v : face.variants)
        ours.push_back("variant " + v);
    for (const auto &p : face.pairs)
        ours.push_back("pair " + p);
    const auto theirs = runFontTools("fonttools_glyphs.py", {"--detail", path}).lines;
    const auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    return "ours: " + (a == ours.end() ? std::string("(end)") : *a)
           + ", fontTools: " + (b == theirs.end() ? std::string("(end)") : *b);
}

std::vector<std::string> filesToCompare()
{
    std::vector<std::string> files;
    const auto add = [&](const fs::path &p) {
        const std::string ext = fontfile::lowerCaseExtension(p.string());
        if (ext == "ttf" || ext == "otf" || ext == "otb" || ext == "pfb" || ext == "t1")
            files.push_back(p.string());
    };
    for (const std::string &folder : TestPaths::corpusFolders()) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec))
                add(it->path());
        }
    }
    for (const auto &entry : fs::directory_iterator(TestPaths::fixturesDir())) {
        if (entry.path().filename().string().rfind("Glyph", 0) == 0
            || entry.path().filename().string().rfind("Typarium", 0) == 0)
            add(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The packages whose fonts showed what the small fixtures did not (families only in Windows
// records, large cmap subtables, millions of class pairs, Type 1 fonts with AFM kerning):
// the test set-up installs them, and every font file of them is compared.
std::vector<std::string> packageFontFiles()
{
    std::vector<std::string> files;
    FILE *pipe = popen("dpkg -L fonts-cantarell fonts-unfonts-core fonts-junicode "
                       "fonts-urw-base35 2>&1", "r");
    if (!pipe)
        return files;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::string ext = fontfile::lowerCaseExtension(line);
        if (line.rfind("/usr/share/fonts/", 0) == 0
            && (ext == "ttf" || ext == "otf" || ext == "pfb" || ext == "t1")
            && !fs::is_symlink(line))
            files.push_back(line);
        else if (line.find("is not installed") != std::string::npos)
            ADD_FAILURE() << line << " (scripts/install-deps.sh installs it)";
    }
    pclose(pipe);
    return files;
}

} // namespace

TEST(GlyphCorpus, AgreesWithFontTools)
{
    ScopedTestHome home;
    const auto files = filesToCompare();
    const auto packaged = packageFontFiles();
    EXPECT_GT(packaged.size(), 150u);
    for (const auto &file : packaged)
        EXPECT_TRUE(std::binary_search(files.begin(), files.end(), file))
            << file << " is outside the corpus " << TestPaths::fontCorpus();
    // fontTools works in its own processes while ours runs here: the test takes the longer of
    // the two, not their sum.
    const std::string list = writeFileList(home.root() + "/glyphfiles.txt", files);
    auto fontTools = std::async(std::launch::async,
                                [&list] { return runFontTools("fonttools_glyphs.py", {list}); });
    std::map<std::string, std::string> ours;
    for (const auto &path : files) {
        ours[path] = ourLine(path, analyse(path));
    }
    const FontToolsRun run = fontTools.get();
    std::map<std::string, std::string> expected;
    for (const auto &line : run.lines) {
        if (line.rfind("FACE\t", 0) == 0)
            expected[line.substr(5, line.find('\t', 5) - 5)] = line;
        else
            std::printf("%s\n", line.c_str());
    }
    ASSERT_EQ(run.status, 0);
    ASSERT_GT(expected.size(), 10u);
    for (const auto &[path, line] : expected) {
        SCOPED_TRACE(path);
        const std::string &our = ours[path];
        // Pair by pair only where fontTools lists them.
        const bool listed = line.size() < 2 || line.compare(line.size() - 2, 2, "\t-") != 0;
        EXPECT_EQ(our, line) << (our == line || !listed ? "" : firstDifference(path, analyse(path)));
    }
    std::printf("compared %zu files\n", expected.size());
}

} // namespace glyphcorpus_test
