// The glyph analysis agrees with fontTools on every font of the corpus and on the glyph
// fixtures: valid characters, glyph variants and kerning pairs.
#include "glyphsupport.h"
#include "testenv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <zlib.h>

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

std::string ourLine(const std::string &path)
{
    const auto info = analyseFile(path);
    std::vector<std::string> chars, variants, pairs;
    char buffer[64];
    if (info) {
        for (uint32_t c : info->validCharacters()) {
            std::snprintf(buffer, sizeof buffer, "%x\n", c);
            chars.push_back(buffer);
        }
        for (uint16_t g : info->glyphVariants()) {
            std::snprintf(buffer, sizeof buffer, "%x\n", g);
            variants.push_back(buffer);
        }
        if (info->kerningPairs()) {
            for (const auto &pair : info->kerningPairs()->pairs()) {
                std::snprintf(buffer, sizeof buffer, "%08x:%d\n", pair.key, pair.value);
                pairs.push_back(buffer);
            }
        }
    }
    return "FACE\t" + path + "\t" + digest(chars) + "\t" + digest(variants) + "\t"
           + digest(pairs);
}

std::vector<std::string> filesToCompare()
{
    std::vector<std::string> files;
    const auto add = [&](const fs::path &p) {
        const std::string ext = fontfile::lowerCaseExtension(p.string());
        if (ext == "ttf" || ext == "otf" || ext == "pfb")
            files.push_back(p.string());
    };
    std::error_code ec;
    for (fs::recursive_directory_iterator it(TestPaths::fontCorpus(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            add(it->path());
    }
    for (const auto &entry : fs::directory_iterator(TestPaths::fixturesDir())) {
        if (entry.path().filename().string().rfind("Glyph", 0) == 0
            || entry.path().filename().string().rfind("Typarium", 0) == 0)
            add(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(GlyphCorpus, AgreesWithFontTools)
{
    ScopedTestHome home;
    const auto files = filesToCompare();
    const std::string list = home.root() + "/glyphfiles.txt";
    {
        std::ofstream out(list);
        for (const auto &f : files)
            out << f << "\n";
    }
    const std::string script = std::string(TYPARIUM_SOURCE_FIXTURES_DIR)
                               + "/../fontfile/fonttools_glyphs.py";
    FILE *pipe = popen((TestPaths::python() + " '" + script + "' '" + list + "'").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::map<std::string, std::string> expected;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line.rfind("FACE\t", 0) == 0)
            expected[line.substr(5, line.find('\t', 5) - 5)] = line;
        else
            std::printf("%s\n", line.c_str());
    }
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_GT(expected.size(), 10u);
    for (const auto &[path, line] : expected) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ourLine(path), line);
    }
    std::printf("compared %zu files\n", expected.size());
}
