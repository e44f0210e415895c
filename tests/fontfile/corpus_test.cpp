// Every TrueType/OpenType file of the font corpus reads as fontTools sees it: names by the
// name-slot priorities, metrics, the italic angle, vendor, embedding rights and face count.
#include "fonttools_support.h"
#include "reader_support.h"
#include "testenv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

namespace corpus_test {

namespace fs = std::filesystem;
using fontfile::fourCC;

namespace {

// Escapes the characters that would break a tab-separated record of one line each. The backslash
// is doubled too, so a name holding a backslash followed by t stays distinct from one holding a
// real tab.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Joins the fields with tabs and adds no newline: line("FACE", "a", 1) gives FACE, a and 1 with
// two tabs between them. The fold runs left to right, and first is cleared after the first field,
// so no tab leads the line. Floating-point fields take the stream's default six significant
// digits.
template <typename... Fields>
std::string line(const Fields &...fields)
{
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : "\t") << fields, first = false), ...);
    return out.str();
}

// Tests the extension first, so other files are never opened, then the first four bytes, so a
// collection or web font under a .ttf name is left out as well.
bool isPlainSfnt(const fs::path &path)
{
    const std::string ext = fontfile::lowerCaseExtension(path.string());
    if (ext != "ttf" && ext != "otf" && ext != "otb")
        return false;
    std::ifstream in(path, std::ios::binary);
    ByteVector head(4);
    in.read(reinterpret_cast<char *>(head.data()), 4);
    // A file that cannot be opened also ends here, with a count of 0.
    if (in.gcount() != 4)
        return false;
    // The first byte is widened before its shift because a value of 0x80 or more moved up by 24
    // bits does not fit a signed int; the smaller shifts do fit.
    const uint32_t scaler = uint32_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
    return scaler == 0x00010000 || scaler == fourCC("OTTO") || scaler == fourCC("true");
}

// Plain sfnt files of the corpus (collections and web fonts have their own readers).
std::vector<std::string> corpusSfntFiles()
{
    std::vector<std::string> files;
    for (const std::string &folder : TestPaths::corpusFolders()) {
        // The error code keeps an unreadable or absent folder from throwing: its walk ends and the
        // files found so far stay. An error from is_regular_file does not end it, since increment
        // sets ec anew before the loop condition looks at it.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec) && isPlainSfnt(it->path()))
                files.push_back(it->path().string());
        }
    }
    // Directory iteration has no fixed order; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, std::vector<std::string>> fontToolsRecords(const std::vector<std::string> &files,
                                                                 const std::string &listPath)
{
    // The files travel in a list file, so the command line stays short however large the corpus
    // is.
    return recordsByFile(
        runFontTools("fonttools_records.py", {writeFileList(listPath, files)}).lines);
}

// Field order and number formatting are part of the comparison, which is made on whole lines of
// text.
std::vector<std::string> ourRecord(const std::string &path)
{
    auto container = PureFontController::sharedController().pureContainerForPath(path);
    // An unread file still gives its FILE line, with zero faces, so the caller can subtract one
    // from the size without wrapping.
    if (!container)
        return {line("FILE", escaped(path), 0, 0, 0, "")};
    std::vector<std::string> lines;
    lines.push_back(line("FILE", escaped(path), container->count(), container->vendorID(),
                         container->embeddingRights(), escaped(container->windowsFamilyName())));
    for (const auto &font : container->pureFonts())
        lines.push_back(line("FACE", escaped(font->psName()), escaped(font->familyName()),
                             escaped(font->style()), escaped(font->fullName()),
                             font->rawUnitsPerEm(), font->rawAscender(), font->rawDescender(),
                             font->italicAngle()));
    return lines;
}

} // namespace

TEST(Corpus, AgreesWithFontTools)
{
    ScopedTestHome home;
    const std::vector<std::string> files = corpusSfntFiles();
    if (files.empty())
        GTEST_SKIP() << "no TrueType/OpenType files in " << TestPaths::fontCorpus();
    auto expected = fontToolsRecords(files, home.root() + "/files.txt");
    // Records are grouped by path, so this counts distinct paths and a path listed twice would
    // fail here.
    ASSERT_EQ(expected.size(), files.size()) << "fontTools did not read every file";
    size_t faces = 0;
    for (const auto &path : files) {
        SCOPED_TRACE(path);
        const auto ours = ourRecord(path);
        // The map is not const because operator[] inserts an empty record for a missing path,
        // which can never equal ours.
        EXPECT_EQ(ours, expected[path]);
        faces += ours.size() - 1;
    }
    // Agreement on files without any face would prove nothing.
    EXPECT_GT(faces, 0u);
    std::printf("compared %zu files, %zu faces\n", files.size(), faces);
}

} // namespace corpus_test
