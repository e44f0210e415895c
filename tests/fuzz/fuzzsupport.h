#pragma once
// What the fuzz targets share: cutting one input into the files of a case, a private folder
// to write them to, and reading everything a parse record and the glyph analysis give.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/purefontcontroller.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace FuzzSupport {

// The first byte picks the case; then each part but the last has a 3-byte length (cut to
// what is left), and the last part is the rest.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t selector() const { return m_size ? m_data[0] : 0; }
    // Part `index` of `count`.
    fontfile::ByteSpan part(size_t index, size_t count) const
    {
        size_t at = std::min<size_t>(m_size, 1);
        for (size_t i = 0;; ++i) {
            const size_t left = m_size - at;
            if (i + 1 == count)
                return fontfile::ByteSpan(m_data + at, left);
            size_t length = 0;
            for (int k = 0; k < 3; ++k)
                length = length << 8 | (at + k < m_size ? m_data[at + k] : 0);
            at = std::min(m_size, at + 3);
            length = std::min(length, m_size - at);
            if (i == index)
                return fontfile::ByteSpan(m_data + at, length);
            at += length;
        }
    }

private:
    const uint8_t *m_data;
    size_t m_size;
};

// A folder of this process under the temporary folder, emptied before each case.
class Folder
{
public:
    static Folder &shared()
    {
        static Folder folder;
        return folder;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::string &path() const { return m_path; }
    void clear()
    {
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    // Writes the bytes under the relative name (making its folders); the full path.
    std::string write(const std::string &name, fontfile::ByteSpan bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(m_path) / name;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }

private:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "typarium-fuzz-XXXXXX")
                                  .string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a private fuzz folder");
        m_path = pattern;
    }
    std::string m_path;
};

// Reads every getter of the parse record and runs the glyph analysis, with map and kerning,
// on each of its faces from the file at the path.
inline size_t readContainer(PureContainer *container, const std::string &path = {})
{
    if (!container)
        return 0;
    size_t sink = container->description().size() + container->familyName().size()
                  + size_t(container->format());
    for (const auto &font : container->pureFonts()) {
        sink += size_t(font->ascender() * 1000 + font->descender() * 1000) + font->style().size()
                + font->opentypeFeatures() + font->aatFeatures();
        if (path.empty())
            continue;
        GlyphAnalysisFace face;
        face.formatType = container->format();
        face.path = face.containerPath = path;
        face.psName = font->psName();
        if (const auto info = FontFileFunctions::sharedFunctions().infoWrapperForFont(face, true))
            sink += info->validCharacters().size() + info->glyphVariants().size()
                    + (info->kerningPairs() ? info->kerningPairs()->size() : 0);
    }
    return sink;
}

} // namespace FuzzSupport
