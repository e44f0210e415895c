#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fontfile/bytereader.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/fontsource.h"
#include "fontfile/purecontainer.h"

namespace fontfile {
class SfntReadSession;
}

// The font file reader: recognises a file's format and reads its faces, names, metrics and
// tables into a PureContainer, without the system's font services. It keeps no state between
// calls, so several threads may read at once. Failure is only ever a null result or a
// missing face; damaged input never throws or crashes.
class PureFontController
{
public:
    static PureFontController &sharedController();

    // What a reading met that the caller may want to tell: why nothing was read, or what of
    // the file was left out.
    struct ReadNotes
    {
        // Not None when the file was not opened (not a regular file, missing, no permission).
        fontfile::FileRefusal refusal = fontfile::FileRefusal::None;
        int errorNumber = 0;
        // It was read, but its format is one the filter skips.
        bool filteredOut = false;
        // Tables that claimed more than such a table can hold (cut or left out).
        std::vector<PureContainer::OversizedTable> oversizedTables;
    };

    // Reads the file at the path; null when it yields no face with a PostScript name or the
    // filter skips its format. Only a regular file is read: a FIFO or device is refused
    // without waiting on it.
    std::unique_ptr<PureContainer> pureContainerForPath(
        const std::string &path, const FontFormatFilter *filter = nullptr,
        ReadNotes *notes = nullptr) const;
    // The same for a file's bytes in memory; the path gives the extension and the names.
    // Formats that need companion files (resource forks, PFM files) are not read from memory.
    std::unique_ptr<PureContainer> pureContainerForData(
        fontfile::ByteSpan data, const std::string &path,
        const FontFormatFilter *filter = nullptr) const;

    // One sfnt font (offset table at the offset) as one new face of the container. With
    // isOET the table offsets count from the given offset, else from the start of the file.
    void _getDataForkInfoFromFile(const fontfile::FontSource &file, uint32_t offset,
                                  PureContainer &container, bool isOET) const;
    // One sfnt font held in memory (an 'sfnt' resource, decompressed EOT data).
    void _getDataForkInfoFromData(const uint8_t *data, uint32_t dataLength,
                                  PureContainer &container) const;
    // Reads one table from the file (at the offset, zlib-compressed when compressedSize is
    // not 0) or from tableData, and applies it to the face and the container.
    void _getInfoFromTableInFile(const fontfile::FontSource *file, uint32_t tableTag,
                                 uint32_t offset, const uint8_t *tableData, uint32_t tableSize,
                                 uint32_t compressedSize, PureFont &font,
                                 PureContainer &container) const;
    // Fills buffer with originalSize bytes from the file at the offset: a plain copy when the
    // compressed size is not smaller, else one zlib stream inflated to its end.
    static bool decompressDataFromFile(const fontfile::FontSource &file, uint64_t offset,
                                       fontfile::TableBuffer &buffer, uint32_t compressedSize,
                                       uint32_t originalSize);

    // Readers of the formats other than plain sfnt files. They live in their own files.
    // _parsePfb reads every Type 1 program file (PFB, PFA, ".t1") with or without its PFM or
    // AFM.
    bool _parsePfb(const std::string &path, PureContainer &container) const;
    bool _parseSvg(const std::string &path, PureContainer &container) const;
    bool _getResorceForkInfoFromPath(const std::string &path, PureContainer &container) const;
    std::optional<fontfile::Bytes> _getInfoFromTTCF(const fontfile::FontSource &file,
                                                    PureContainer &container,
                                                    const std::string *onlyReturnFontDataForPsName) const;
    void _getInfoFromWOFF(const fontfile::FontSource &file, PureContainer &container) const;
    std::optional<fontfile::Bytes> _getInfoFromEOT(const fontfile::FontSource &file,
                                                   PureContainer *container,
                                                   bool onlyGetTTFData) const;

    // Type 1 and resource-fork pieces (formatreaders.cpp).
    int64_t _processPostData(std::string &text, PureContainer &container) const;
    static std::vector<std::string> _psNamesFromFONDTable(const uint8_t *data, size_t size,
                                                          const std::string &path);
    static std::string _printerFileFromPsName(const std::string &psName);
    static std::string pfmPathFromPfbPath(const std::string &pfbPath);

    // The face data of a file as a plain sfnt font, for the glyph analysis, previews and
    // registration (formatreaders.cpp). Null when the format holds no sfnt data (Type 1, SVG)
    // or no face of that PostScript name.
    std::optional<fontfile::Bytes> sfntFontData(const std::string &path,
                                                const std::string &psName) const;
    std::optional<fontfile::Bytes> fontDataFromMacTrueTypeOrDfont(const std::string &path,
                                                                  const std::string &psName) const;
    std::optional<fontfile::Bytes> fontDataFromTrueTypeCollection(const std::string &path,
                                                                  const std::string &psName) const;
    std::optional<fontfile::Bytes> fontDataFromWOFF(const std::string &path) const;
    std::optional<fontfile::Bytes> fontDataFromEOT(const std::string &path) const;
    // Whether the file is a font collection whose faces hold PostScript outlines (a 'CFF '
    // table): such a collection is OpenType PostScript, not TrueType. Reads only the table
    // directories.
    static bool isCollectionOfCFFFaces(const std::string &path);
    static std::optional<fontfile::Bytes> _extractTTFFromTTCFile(const fontfile::FontSource &file,
                                                                 uint32_t offset);
    static std::optional<fontfile::Bytes> _fontDataFromWOFF(const fontfile::FontSource &file);

private:
    PureFontController() = default;

    // One sfnt face of a file whose faces share the session's tables and budget.
    void readSfntFace(const fontfile::FontSource &file, uint32_t offset,
                      PureContainer &container, bool isOET,
                      fontfile::SfntReadSession &session) const;
    void applyTable(const fontfile::FontSource *file, uint32_t tableTag, uint32_t offset,
                    const uint8_t *tableData, uint32_t tableSize, uint32_t compressedSize,
                    PureFont &font, PureContainer &container,
                    fontfile::SfntReadSession &session) const;

    // Steps shared by the path and the data entry: reads a data-fork font if the first bytes
    // say it is one; false when the file is no data-fork font.
    bool readDataFork(const fontfile::FontSource &source, const std::string &extension,
                      PureContainer &container) const;
    static std::unique_ptr<PureContainer> finishedContainer(
        std::unique_ptr<PureContainer> container, const FontFormatFilter *filter,
        ReadNotes *notes = nullptr);
};

namespace fontfile {
// The extension of the path's last component, in lower case ("" when none).
std::string lowerCaseExtension(const std::string &path);
// PostScript Type 1 programs as Windows and Linux systems ship them: PFB, PFA and ".t1".
bool isType1Extension(const std::string &lowerCaseExtension);
} // namespace fontfile
