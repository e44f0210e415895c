/*
 * Turns a font file, or its bytes in memory, into a container of faces by recognising the format
 * and walking the sfnt table directories. An entry point picks a reader, the reader adds faces,
 * and finishedContainer decides whether the result is returned. Plain sfnt data goes through a
 * directory loop that hands each table to applyTable, which skips, flags, keeps or parses it by
 * the policy for its tag. An SfntReadSession runs through these steps: it holds the read budget
 * and the tables and feature masks that faces can share, so beginFace must come before a face's
 * tables.
 */
#include "fontfile/purefontcontroller.h"

#include "fontfile/fontfeatures.h"
#include "fontfile/sfnttables.h"

#include <algorithm>
#include <zlib.h>

using namespace fontfile;

namespace {

constexpr uint32_t kOffsetTableSize = 12;
// In an entry the tag is at byte 0, the table offset at byte 8 and the length at byte 12; the
// checksum at byte 4 is not read here.
constexpr uint32_t kDirectoryEntrySize = 16;
constexpr uint32_t kScalerTrueType = 0x00010000;
// Deflate cannot expand data more than about 1032 times; a larger claim is damage.
constexpr uint64_t kMaxInflateRatio = 1032;
// Added to the ratio limit: 10 compressed bytes may claim up to 10 * 1032 + 1024 = 11344 bytes.
constexpr uint64_t kInflateSlack = 1024;

// Decides by the first four bytes alone. EOT is absent because readDataFork recognises it by the
// extension instead.
bool isDataForkScaler(uint32_t scaler)
{
    return scaler == kScalerTrueType || scaler == fourCC("OTTO") || scaler == fourCC("true")
           || scaler == fourCC("ttcf") || scaler == fourCC("wOFF");
}

// The feature bits of a 'GSUB' or 'GPOS' table in a file. Only its feature list is looked
// at, so only that is read: the lookups can be megabytes.
SfntReadSession::FeatureMasks layoutFeatureMasks(const FontSource &file, uint32_t offset,
                                                 uint32_t tableSize, SfntReadSession &session)
{
    // ExtractFeatureList writes into a face, so a throwaway one collects the bits and only the
    // masks are returned.
    PureFont scratch(std::string(), nullptr);
    uint8_t header[kLayoutHeaderSize];
    if (!rangeFits(offset, tableSize, file.size())
        || tableSize < kLayoutHeaderSize || !file.readAt(offset, header, sizeof header))
        return {};
    // The feature list's offset is at byte 6 of the header and counts from the start of the table,
    // not of the file; 0 means no list.
    const uint32_t listOffset = ByteReader(header, sizeof header).u16(6);
    uint8_t countBytes[2];
    if (listOffset == 0 || !rangeFits(listOffset, 2, tableSize)
        || !file.readAt(uint64_t(offset) + listOffset, countBytes, 2))
        return {};
    // Two count bytes and six per record, clipped to the table: 40 features need 242 bytes, but
    // with the list at offset 30 of a 200-byte table only 170 are read.
    const uint64_t listSize = std::min<uint64_t>(
        2 + 6 * uint64_t(ByteReader(countBytes, 2).u16(0)), tableSize - listOffset);
    // Only the bytes looked at are paid for, not tableSize, so a table with huge lookups costs
    // little of the budget.
    if (!session.charge(kLayoutHeaderSize + listSize))
        return {};
    uint8_t *list = session.scratch(listSize);
    if (!file.readAt(uint64_t(offset) + listOffset, list, listSize))
        return {};
    ExtractFeatureList(ByteReader(list, listSize), scratch);
    return {scratch.opentypeFeatures(), scratch.aatFeatures()};
}

} // namespace

// The directory part is cut off first, so a dot in a folder name does not count: "/a.d/Font.TTF"
// gives "ttf" and "/a.d/Font" gives the empty text. Only ASCII letters are lowered, whatever the
// locale.
std::string fontfile::lowerCaseExtension(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

// Compares exactly, so the argument must already have gone through lowerCaseExtension; "PFB" would
// not match.
bool fontfile::isType1Extension(const std::string &lowerCaseExtension)
{
    return lowerCaseExtension == "pfb" || lowerCaseExtension == "pfa"
           || lowerCaseExtension == "t1";
}

PureFontController &PureFontController::sharedController()
{
    static PureFontController controller; // thread-safe initialisation
    return controller;
}

// Tries the data fork first, except for Type 1 and SVG extensions, which go straight to their own
// parsers. A file that readDataFork does not recognise is tried as a resource fork. The notes get
// the refusal and error number only when the file could not be opened.
std::unique_ptr<PureContainer> PureFontController::pureContainerForPath(
    const std::string &path, const FontFormatFilter *filter, ReadNotes *notes) const
{
    auto container = PureContainer::pureContainerWithPath(path);
    const std::string extension = lowerCaseExtension(path);
    {
        FontFile file(path);
        if (!file.isOpen()) {
            if (notes) {
                notes->refusal = file.refusal();
                notes->errorNumber = file.errorNumber();
            }
            return nullptr;
        }
        if (!isType1Extension(extension) && extension != "svg"
            && readDataFork(file, extension, *container))
            return finishedContainer(std::move(container), filter, notes);
    } // closed before the other readers open the file and its companions
    if (isType1Extension(extension)) {
        if (!_parsePfb(path, *container))
            return nullptr;
    } else if (extension == "svg") {
        if (!_parseSvg(path, *container))
            return nullptr;
    } else {
        // The result is not looked at: if no face was found, the count check in finishedContainer
        // gives the null result.
        _getResorceForkInfoFromPath(path, *container);
    }
    return finishedContainer(std::move(container), filter, notes);
}

// Runs the same data-fork reading over a MemorySource. There is no resource-fork attempt
// afterwards, so unrecognised bytes give null.
std::unique_ptr<PureContainer> PureFontController::pureContainerForData(
    ByteSpan data, const std::string &path, const FontFormatFilter *filter) const
{
    auto container = PureContainer::pureContainerWithPath(path);
    const std::string extension = lowerCaseExtension(path);
    if (isType1Extension(extension) || extension == "svg")
        return nullptr;
    MemorySource source(data);
    if (!readDataFork(source, extension, *container))
        return nullptr;
    return finishedContainer(std::move(container), filter);
}

// True means that the format was recognised, not that a face was read. A damaged sfnt file
// therefore gives true with perhaps no faces, and pureContainerForPath does not go on to the
// resource fork.
bool PureFontController::readDataFork(const FontSource &source, const std::string &extension,
                                      PureContainer &container) const
{
    uint8_t head[4];
    if (!source.readAt(0, head, sizeof head))
        return false;
    const uint32_t scaler = ByteReader(head, sizeof head).u32(0);
    const bool isEOT = extension == "eot";
    if (!isEOT && !isDataForkScaler(scaler))
        return false;
    container.setSfntScalerType(scaler);
    // The collection tag is tested before the extension, so a file named ".eot" that starts with
    // 'ttcf' is read as a collection.
    if (scaler == fourCC("ttcf"))
        _getInfoFromTTCF(source, container, nullptr);
    else if (isEOT)
        _getInfoFromEOT(source, &container, false);
    else if (scaler != fourCC("wOFF"))
        _getDataForkInfoFromFile(source, 0, container, false);
    else
        _getInfoFromWOFF(source, container);
    return true;
}

// Takes over the container and destroys it when the answer is null. finish() has to run before the
// faces are counted, and the oversized tables are noted before either null return, so the caller
// hears of them even when nothing is returned.
std::unique_ptr<PureContainer> PureFontController::finishedContainer(
    std::unique_ptr<PureContainer> container, const FontFormatFilter *filter, ReadNotes *notes)
{
    container->finish();
    if (notes)
        notes->oversizedTables = container->oversizedTables();
    if (container->count() == 0)
        return nullptr;
    if (filter && filter->filterOutFormat(container->format())) {
        if (notes)
            notes->filteredOut = true;
        return nullptr;
    }
    return container;
}

// The session lives for this one call, so faces read by separate calls share neither tables nor
// budget. Readers with several faces per file use readSfntFace with one session.
void PureFontController::_getDataForkInfoFromFile(const FontSource &file, uint32_t offset,
                                                  PureContainer &container, bool isOET) const
{
    SfntReadSession session(file.size());
    readSfntFace(file, offset, container, isOET, session);
}

// Adds one face once the offset table is read; if that read fails the container gets no face.
// After prepareForNewFont the face stays, even when its directory cannot be read.
void PureFontController::readSfntFace(const FontSource &file, uint32_t offset,
                                      PureContainer &container, bool isOET,
                                      SfntReadSession &session) const
{
    uint8_t offsetTable[kOffsetTableSize];
    if (!file.readAt(offset, offsetTable, sizeof offsetTable))
        return;
    const uint16_t numTables = ByteReader(offsetTable, sizeof offsetTable).u16(4);
    PureFont &font = container.prepareForNewFont();
    session.beginFace();

    // The directory in one read: as many entries as the file holds, the rest are missing.
    // It is paid for like a table, since many faces may point at one long directory.
    const uint64_t directoryStart = uint64_t(offset) + kOffsetTableSize;
    // Whole entries that fit behind the offset table: a 100-byte file with the font at 0 holds
    // (100 - 12) / 16 = 5. If the font claims 9, those 5 are read and the face is marked broken.
    // The comparison keeps the unsigned subtraction from wrapping when the file ends earlier.
    const uint64_t available =
        file.size() > directoryStart ? (file.size() - directoryStart) / kDirectoryEntrySize : 0;
    // A directory shortened only by the session's budget does not mark the face broken; that is
    // for entries the file lacks.
    const uint64_t entries = std::min<uint64_t>(
        {numTables, available, session.remaining() / kDirectoryEntrySize});
    if (available < numTables)
        container.setIsBroken(BrokenReason::TablesPastEnd); // the directory itself was cut
    const uint64_t directorySize = entries * kDirectoryEntrySize;
    // The result needs no check, since entries was already limited to what remains of the budget.
    session.charge(directorySize);
    std::unique_ptr<uint8_t[]> directory(new uint8_t[directorySize]); // every byte read over
    if (directorySize && !file.readAt(directoryStart, directory.get(), directorySize))
        return;
    const ByteReader reader(directory.get(), directorySize);

    for (uint64_t i = 0; i < entries && !session.exhausted(); ++i) {
        const uint64_t entry = i * kDirectoryEntrySize;
        const uint32_t tag = reader.u32(entry);
        // Held in 64 bits so that adding the font's offset or the length cannot wrap: 0xFFFFFFF0 +
        // 0x20 must compare as past the end, not as 0x10.
        uint64_t tableOffset = reader.u32(entry + 8);
        const uint32_t length = reader.u32(entry + 12);
        if (isOET)
            tableOffset += offset;
        // A table past the end of the file: the file was cut short (an interrupted download
        // or copy). The face is kept, so that the user sees it, but marked broken.
        if (tableOffset + length > file.size())
            container.setIsBroken(BrokenReason::TablesPastEnd);
        if (tableOffset > UINT32_MAX)
            continue; // beyond any file the offset fields can address
        // Also called for a table that runs past the end, because its tag alone can still set
        // flags on the container.
        applyTable(&file, tag, uint32_t(tableOffset), nullptr, length, 0, font, container,
                   session);
    }
}

// Stricter than the file reader: unless the whole directory is present, no face is added. Null
// data counts as empty. A table outside the data marks the face broken and is skipped entirely, so
// it sets no flags either.
void PureFontController::_getDataForkInfoFromData(const uint8_t *data, uint32_t dataLength,
                                                  PureContainer &container) const
{
    const ByteReader reader(data, data ? dataLength : 0);
    if (reader.size() < kOffsetTableSize)
        return;
    const uint16_t numTables = reader.u16(4);
    if (reader.size() < kOffsetTableSize + uint64_t(kDirectoryEntrySize) * numTables)
        return;
    PureFont &font = container.prepareForNewFont();
    SfntReadSession session(reader.size());
    session.beginFace();
    for (uint32_t i = 0; i < numTables && !session.exhausted(); ++i) {
        const uint64_t entry = kOffsetTableSize + uint64_t(kDirectoryEntrySize) * i;
        const uint32_t tag = reader.u32(entry);
        const uint32_t tableOffset = reader.u32(entry + 8);
        const uint32_t length = reader.u32(entry + 12);
        if (!reader.has(tableOffset, length)) {
            container.setIsBroken(BrokenReason::TablesPastEnd);
            continue;
        }
        // The offset is passed along with the pointer because the session identifies tables by
        // tag, offset and size.
        applyTable(nullptr, tag, tableOffset, data + tableOffset, length, 0, font, container,
                   session);
    }
}

// Applies a single table with a session of its own, so nothing is shared with earlier calls.
// Without a file the budget is based on the table's size.
void PureFontController::_getInfoFromTableInFile(const FontSource *file, uint32_t tableTag,
                                                 uint32_t offset, const uint8_t *tableData,
                                                 uint32_t tableSize, uint32_t compressedSize,
                                                 PureFont &font, PureContainer &container) const
{
    SfntReadSession session(file ? file->size() : tableSize);
    session.beginFace();
    applyTable(file, tableTag, offset, tableData, tableSize, compressedSize, font, container,
               session);
}

// Works from cheap to costly: the policy and flags need only the tag, then come the size checks,
// the session's shared results, and last the reading and parsing. A failed read or spent budget
// just returns, leaving the face without this table's data.
void PureFontController::applyTable(const FontSource *file, uint32_t tableTag, uint32_t offset,
                                    const uint8_t *tableData, uint32_t tableSize,
                                    uint32_t compressedSize, PureFont &font,
                                    PureContainer &container, SfntReadSession &session) const
{
    if (!file && !tableData)
        return;
    const SfntTablePolicy policy = policyForTable(tableTag);
    if (policy.kind == SfntTablePolicy::Ignored)
        return;
    // Set before the size checks, so a table that is too short or unreadable still counts as
    // present.
    setFlagsForTable(tableTag, container);
    if (policy.kind == SfntTablePolicy::FlagOnly)
        return;
    if (policy.kind == SfntTablePolicy::Prefix && tableSize < policy.minimumSize)
        return;
    if (!session.firstInFace(tableTag, offset, tableSize))
        return;
    uint32_t readLength = policy.kind == SfntTablePolicy::Prefix ? policy.minimumSize : tableSize;
    // Bytes handed in by the caller are already plain, so compressedSize matters only when reading
    // from the file.
    const bool compressed = compressedSize != 0 && !tableData;
    // A maximum of 0 means no limit. With a maximum of 1000 and a table of 5000, Head reads the
    // first 1000 bytes silently, Cut reads them and notes the table, and other policies note it
    // and leave it out.
    if (policy.maximumSize != 0 && tableSize > policy.maximumSize) {
        if (policy.excess == SfntTablePolicy::Head) {
            readLength = policy.maximumSize;
        } else {
            // A compressed table is not inflated part way: it is left out like the others.
            const bool cut = policy.excess == SfntTablePolicy::Cut && !compressed;
            container.noteOversizedTable(tableTag, tableSize, cut);
            if (!cut)
                return;
            readLength = policy.maximumSize;
        }
    }

    // Kept tables: one buffer per file, shared by every face that points at it.
    if (policy.keptByFace && !compressed) {
        // A reference to the session's own slot, so assigning to it is what shares the table with
        // later faces. The early returns below leave it empty, and a later face tries again.
        auto &kept = session.keptTable(tableTag, offset, tableSize);
        if (!kept) {
            // Paid for as if read now, so that what else of the file is read stays the same.
            if (!session.charge(readLength))
                return;
            if (policy.readWhenNeeded && !tableData) {
                // A deferred range is not read now, so a table past the end has to be caught here
                // rather than by a failing read.
                if (!rangeFits(offset, readLength, file->size()))
                    return;
                kept = file->deferredRange(offset, readLength);
            }
            if (!kept) {
                TableBuffer buffer;
                if (tableData)
                    buffer.assign(tableData, tableData + readLength);
                else if (!file->readBytes(offset, readLength, buffer))
                    return;
                kept = std::make_shared<const KeptTable>(
                    std::make_shared<const TableBuffer>(std::move(buffer)));
            }
        }
        // Done for each face even when the buffer is shared, because the metrics are stored in the
        // face and not with the table.
        if (tableTag == fourCC("bloc")) {
            const TableBuffer *bytes = kept->bytes();
            if (bytes && bytes->size() >= kBlocMinimumSizeForMetrics)
                ExtractInfosFromTable(ByteReader(bytes->data(), bytes->size()), tableTag,
                                      container, font);
        }
        font._saveKeptTable(kept, tableTag);
        return;
    }

    // Layout and feature tables add the same feature bits to every face that shares them.
    const bool featureTable = tableTag == fourCC("GSUB") || tableTag == fourCC("GPOS")
                              || tableTag == fourCC("feat");
    SfntReadSession::FeatureMasks *masks = nullptr;
    if (featureTable && !compressed) {
        bool found = false;
        // When found is false, masks points at a new entry that the code below must fill;
        // otherwise the stored bits are added and nothing is read.
        masks = session.featureMasks(tableTag, offset, tableSize, found);
        if (found) {
            font.addFeatureMasks(masks->opentype, masks->aat);
            return;
        }
    }

    // 'GSUB' and 'GPOS' in a file take this partial read; 'feat' and tables already in memory go
    // on to be parsed below. A failed read stores zero masks, so later faces sharing the table do
    // not repeat it.
    if (masks && tableTag != fourCC("feat") && file && !tableData && !compressed) {
        *masks = layoutFeatureMasks(*file, offset, tableSize, session);
        font.addFeatureMasks(masks->opentype, masks->aat);
        return;
    }

    // Compressed tables are bounded by their own format's checks.
    if (!session.charge(compressed ? compressedSize : readLength))
        return;
    // Declared outside the branches because table only points at its bytes, which must live until
    // the parsing at the end.
    TableBuffer inflated;
    ByteReader table;
    if (tableData) {
        table = ByteReader(tableData, readLength);
    } else if (!compressed) {
        uint8_t *buffer = session.scratch(readLength);
        if (!file->readAt(offset, buffer, readLength))
            return;
        table = ByteReader(buffer, readLength);
    } else {
        if (!decompressDataFromFile(*file, offset, inflated, compressedSize, tableSize))
            return;
        // A compressed table that is kept gets a buffer of its own for this face, without the
        // session's sharing. It is inflated whole and then trimmed to readLength.
        if (policy.keptByFace) {
            inflated.resize(std::min<size_t>(inflated.size(), readLength));
            if (tableTag == fourCC("bloc") && inflated.size() >= kBlocMinimumSizeForMetrics)
                ExtractInfosFromTable(ByteReader(inflated.data(), inflated.size()), tableTag,
                                      container, font);
            font._saveTableData(std::make_shared<const TableBuffer>(std::move(inflated)),
                                tableTag);
            return;
        }
        table = ByteReader(inflated.data(), std::min<size_t>(inflated.size(), readLength));
    }

    if (masks) {
        // Parsing straight into the font would mix in bits it already has from other tables, and
        // storing those would pass them on to every face that shares this one.
        PureFont scratch(std::string(), nullptr);
        ExtractInfosFromTable(table, tableTag, container, scratch);
        *masks = {scratch.opentypeFeatures(), scratch.aatFeatures()};
        font.addFeatureMasks(masks->opentype, masks->aat);
        return;
    }
    ExtractInfosFromTable(table, tableTag, container, font);
}

// On a failed inflation the caller's buffer is left untouched, since the output is moved into it
// only at the end.
bool PureFontController::decompressDataFromFile(const FontSource &file, uint64_t offset,
                                                TableBuffer &buffer, uint32_t compressedSize,
                                                uint32_t originalSize)
{
    if (compressedSize >= originalSize)
        return file.readBytes(offset, originalSize, buffer);
    // Checked before anything is allocated: 100 compressed bytes may claim at most 100 * 1032 +
    // 1024 = 104224, so a claim of 200000 is refused. The product is taken in 64 bits so that it
    // cannot wrap.
    if (originalSize > uint64_t(compressedSize) * kMaxInflateRatio + kInflateSlack)
        return false;
    TableBuffer compressed;
    if (!file.readBytes(offset, compressedSize, compressed))
        return false;
    TableBuffer output(originalSize);
    // Zeroed because inflateInit reads the allocator fields, where null selects zlib's own.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = compressed.data();
    stream.avail_in = uInt(compressed.size());
    stream.next_out = output.data();
    stream.avail_out = uInt(output.size());
    // The whole input and output are supplied, so one call must reach the end of the stream. A
    // stream that holds more than originalSize runs out of room and fails the check below; a
    // shorter one passes. inflateEnd comes before that check so that zlib's state is freed either
    // way.
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return false;
    // A stream shorter than its claimed size leaves the rest as zeros, never as stale memory.
    std::fill(output.begin() + ptrdiff_t(stream.total_out), output.end(), uint8_t(0));
    buffer = std::move(output);
    return true;
}
