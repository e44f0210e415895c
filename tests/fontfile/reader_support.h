/*
 * Builds small fonts in memory and hands them to the shared controller, as bytes or by way of
 * files on disk. A test usually takes basicNames, passes it to basicFont, changes tables as needed
 * and reads the built bytes with readData. The path given to readData is only a label for the
 * bytes.
 */
#pragma once

#include "fontfile/purefontcontroller.h"
#include "sfntbuilder.h"

#include <fstream>
#include <memory>
#include <string>

inline std::unique_ptr<PureContainer> readData(const ByteVector &bytes,
                                               const std::string &path = "Test.ttf",
                                               const FontFormatFilter *filter = nullptr)
{
    return PureFontController::sharedController().pureContainerForData(
        fontfile::ByteSpan(bytes.data(), bytes.size()), path, filter);
}

inline void writeFile(const std::string &path, const ByteVector &bytes)
{
    // An existing file is replaced, and an empty vector leaves an empty file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline ByteVector readFile(const std::string &path)
{
    // A file that cannot be opened reads as an empty vector.
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), {});
}

// A font with the names and metrics most tests start from.
inline SfntBuilder basicFont(const NameTableBuilder &names)
{
    SfntBuilder font;
    font.table("OS/2", os2Table(0, "TYPR", 800, -200, 900, 250))
        .table("head", headTable(1000))
        .table("hhea", hheaTable(810, -190))
        .table("maxp", TableBytes().u32(0x00005000).u16(6))
        .table("name", names.build());
    return font;
}

inline NameTableBuilder basicNames(const std::u16string &psName = u"Sample-Bold")
{
    NameTableBuilder names;
    names.windows(1, u"Sample").windows(2, u"Bold").windows(4, u"Sample Bold")
        .windows(6, psName);
    return names;
}
