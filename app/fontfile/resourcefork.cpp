/*
 * Locates the resource fork belonging to a path, parses its resource map and sorts the font
 * resources by type. ResourceForkSource::forPath probes the possible holders in a fixed order and
 * remembers where the fork lies; readResourceFork then fetches the bytes, ResourceMap::parse turns
 * them into entries, and ResourceForkFileWrapper copies out the resources it wants. Entries hold
 * offsets into the fork rather than pointers, so the map keeps the bytes beside them.
 * companionFiles runs the same chain to learn which outline files a suitcase names. Lengths and
 * offsets come from the file, so they are checked against its size before use.
 */
#include "fontfile/resourcefork.h"

#include "fontfile/formatbytes.h"
#include "fontfile/type1.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <set>

using namespace formatbytes;

namespace {

constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kEntryResourceFork = 2;
constexpr uint32_t kEntryFinderInfo = 9;

// Tried in this order. On Linux ordinary files take unprivileged attributes in the "user."
// namespace, hence the prefixed name first.
const char *const kForkAttributes[] = {"user.com.apple.ResourceFork", "com.apple.ResourceFork"};
const char *const kFinderInfoAttributes[] = {"user.com.apple.FinderInfo", "com.apple.FinderInfo"};

// Asks for the size with an empty buffer, then reads into one of that size. A missing, empty or
// oversized attribute gives false, with out left untouched in those cases.
bool readAttribute(const std::string &path, const char *name, std::vector<uint8_t> &out)
{
    const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    if (size <= 0 || uint64_t(size) > kMaxFontDataSize)
        return false;
    out.resize(size_t(size));
    // The value can change between the two calls: a shorter one is trimmed below, a longer one no
    // longer fits the buffer and fails with ERANGE.
    const ssize_t got = getxattr(path.c_str(), name, out.data(), out.size());
    if (got <= 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(got));
    return true;
}

struct Region
{
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct Embedded
{
    bool recognised = false;
    Region fork;
    bool hasFinderInfo = false;
    uint32_t type = 0;
    uint32_t creator = 0;
};

// Bitwise CRC with polynomial 0x1021, start value 0 and the highest bit first. The single byte
// 0x01 enters as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
uint16_t crc16Xmodem(const uint8_t *data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// AppleSingle and AppleDouble share one layout: a header and a list of entries.
Embedded parseAppleSingleOrDouble(std::FILE *file, uint64_t fileSize, uint32_t wantedMagic)
{
    Embedded result;
    std::vector<uint8_t> head;
    // The fixed header is 26 bytes: magic at 0, version at 4, entry count at 24. The caller
    // chooses the magic, so a sidecar and a self-contained file are not mistaken for each other.
    if (!readAt(file, fileSize, 0, 26, head) || be32(head, 0) != wantedMagic)
        return result;
    const uint32_t version = be32(head, 4);
    if (version != 0x00010000 && version != 0x00020000)
        return result;
    const uint16_t count = be16(head, 24);
    std::vector<uint8_t> entries;
    // Each entry takes 12 bytes: id, offset and length. Three entries need 36 bytes from offset
    // 26; if the table cannot be read whole, the file is not recognised.
    if (!readAt(file, fileSize, 26, uint64_t(count) * 12, entries))
        return result;
    result.recognised = true;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t id = be32(entries, i * 12u);
        const uint64_t offset = be32(entries, i * 12u + 4);
        const uint64_t length = be32(entries, i * 12u + 8);
        // An entry reaching past the end of the file is skipped alone; the others still count.
        // Subtracting after the first test avoids any wrap.
        if (offset > fileSize || length > fileSize - offset)
            continue;
        // The first usable fork entry wins; an empty one does not block a later one.
        if (id == kEntryResourceFork && length > 0 && result.fork.length == 0) {
            result.fork = {offset, length};
        } else if (id == kEntryFinderInfo && length >= 8 && !result.hasFinderInfo) {
            // Only the first 8 bytes matter here: the type code, then the creator code.
            std::vector<uint8_t> info;
            if (readAt(file, fileSize, offset, 8, info)) {
                result.hasFinderInfo = true;
                result.type = be32(info, 0);
                result.creator = be32(info, 4);
            }
        }
    }
    return result;
}

// MacBinary has no magic at its start, so this combines several weak signs: zero bytes at fixed
// places, a name length of 1 to 63, one of three version marks, and fork lengths that fit the
// file.
Embedded parseMacBinary(std::FILE *file, uint64_t fileSize)
{
    Embedded result;
    std::vector<uint8_t> h;
    if (!readAt(file, fileSize, 0, 128, h))
        return result;
    const uint8_t nameLength = h[1];
    if (h[0] != 0 || nameLength < 1 || nameLength > 63 || h[74] != 0 || h[82] != 0)
        return result;
    const bool isIII = be32(h, 102) == fourCC("mBIN");
    // The checksum covers the 124 header bytes in front of it.
    const bool crcMatches = be16(h, 124) == crc16Xmodem(h.data(), 124);
    bool isI = true; // MacBinary I: the reserved tail is all zero
    for (size_t i = 99; i < 128; ++i)
        isI = isI && h[i] == 0;
    if (!isIII && !crcMatches && !isI)
        return result;
    const uint64_t dataLength = be32(h, 83);
    const uint64_t forkLength = be32(h, 87);
    // The data fork follows the 128-byte header and is padded to a multiple of 128. A data length
    // of 300 rounds up to 384, so the resource fork starts at 512; with a length of 0 it starts at
    // 128.
    const uint64_t forkOffset = 128 + ((dataLength + 127) / 128) * 128;
    if (dataLength > fileSize || forkOffset > fileSize || forkLength > fileSize - forkOffset)
        return result;
    result.recognised = true;
    result.fork = {forkOffset, forkLength};
    result.hasFinderInfo = true;
    result.type = be32(h, 65);
    result.creator = be32(h, 69);
    return result;
}

std::string appleDoubleSidecar(const std::string &path)
{
    return directoryOf(path) + "/._" + lastPathComponent(path);
}

std::string appleDoubleFolderEntry(const std::string &path)
{
    return directoryOf(path) + "/.AppleDouble/" + lastPathComponent(path);
}

// Cuts at the last dot: "a.b.pfb" gives "a.b". A name whose only dot is the first character, such
// as ".afm", stays whole.
std::string withoutExtension(const std::string &name)
{
    const auto dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

// Keeps the order of insertion and drops duplicates, since one file can be reached as a companion
// in more than one way.
void addExisting(std::vector<std::string> &out, const std::string &path)
{
    if (isRegularFile(path) && std::find(out.begin(), out.end(), path) == out.end())
        out.push_back(path);
}

} // namespace

// Probes the extended attributes, then the two sidecars, then the file's own content. The earliest
// holder wins, so changing the order changes which fork is used when several exist.
ResourceForkSource ResourceForkSource::forPath(const std::string &path)
{
    ResourceForkSource source;
    source.m_path = path;
    bool haveFinderInfo = false;
    // Finder info and fork are settled separately: the type code may come from an attribute while
    // the fork comes from a sidecar.
    auto takeFinderInfo = [&](uint32_t type, uint32_t creator) {
        if (!haveFinderInfo) {
            haveFinderInfo = true;
            source.m_fileType = type;
            source.m_fileCreator = creator;
        }
    };
    // An empty region is ignored, so a later holder can still supply the fork.
    auto takeFork = [&](Kind kind, const std::string &file, Region region) {
        if (source.m_kind == Kind::None && region.length > 0) {
            source.m_kind = kind;
            source.m_forkFile = file;
            source.m_offset = region.offset;
            source.m_length = region.length;
        }
    };

    for (const char *name : kFinderInfoAttributes) {
        std::vector<uint8_t> info;
        // A value shorter than 8 bytes cannot hold both codes, so the next attribute name is
        // tried.
        if (readAttribute(path, name, info) && info.size() >= 8) {
            takeFinderInfo(be32(info, 0), be32(info, 4));
            break;
        }
    }
    for (const char *name : kForkAttributes) {
        std::vector<uint8_t> fork;
        if (readAttribute(path, name, fork)) {
            source.m_inlineFork = std::move(fork);
            // The length is taken from m_inlineFork because the local vector has just been moved
            // from.
            takeFork(Kind::ExtendedAttribute, path, {0, source.m_inlineFork.size()});
            break;
        }
    }

    const std::pair<Kind, std::string> sidecars[] = {
        {Kind::AppleDoubleSidecar, appleDoubleSidecar(path)},
        {Kind::AppleDoubleFolder, appleDoubleFolderEntry(path)},
    };
    for (const auto &[kind, sidecar] : sidecars) {
        File file(sidecar);
        if (!file.isOpen())
            continue;
        const Embedded found = parseAppleSingleOrDouble(file.get(), file.size(), kAppleDoubleMagic);
        if (!found.recognised)
            continue;
        if (found.hasFinderInfo)
            takeFinderInfo(found.type, found.creator);
        takeFork(kind, sidecar, found.fork);
    }

    {
        File file(path);
        if (file.isOpen()) {
            const uint64_t size = file.size();
            Embedded found = parseAppleSingleOrDouble(file.get(), size, kAppleSingleMagic);
            Kind kind = Kind::AppleSingle;
            if (!found.recognised) {
                found = parseMacBinary(file.get(), size);
                kind = Kind::MacBinary;
            }
            if (found.recognised) {
                if (found.hasFinderInfo)
                    takeFinderInfo(found.type, found.creator);
                takeFork(kind, path, found.fork);
            }
            // Tried last: if an attribute, a sidecar or a container already gave a fork, that one
            // stands, and otherwise the whole .dfont is the fork.
            if (lowercaseExtension(path) == "dfont")
                takeFork(Kind::DataFork, path, {0, size});
        }
    }
    return source;
}

std::vector<uint8_t> ResourceForkSource::readResourceFork() const
{
    // The length is checked before anything is allocated or copied.
    if (!hasResourceFork() || m_length > kMaxFontDataSize)
        return {};
    if (m_kind == Kind::ExtendedAttribute)
        return m_inlineFork;
    File file(m_forkFile);
    std::vector<uint8_t> bytes;
    // The file is opened anew, so the stored range is checked against its present size; if the
    // file has shrunk below that range, the result is empty.
    if (!file.isOpen() || !readAt(file.get(), file.size(), m_offset, m_length, bytes))
        return {};
    return bytes;
}

std::vector<std::string> ResourceForkSource::sidecarFiles(const std::string &path)
{
    std::vector<std::string> out;
    addExisting(out, appleDoubleSidecar(path));
    addExisting(out, appleDoubleFolderEntry(path));
    return out;
}

bool ResourceForkSource::isSidecarFile(const std::string &path)
{
    const std::string name = lastPathComponent(path);
    // The size test keeps a file named just "._" from counting as a sidecar by its name.
    if (name.size() > 2 && name.compare(0, 2, "._") == 0)
        return true;
    return lastPathComponent(directoryOf(path)) == ".AppleDouble";
}

std::vector<std::string> ResourceForkSource::companionFiles(const std::string &path)
{
    std::vector<std::string> out = sidecarFiles(path);
    const std::string ext = lowercaseExtension(path);
    const std::string folder = directoryOf(path);

    if (ext == "pfb" || ext == "pfa" || ext == "t1") {
        // The metrics files of the outline file, matched on their name ignoring case.
        const std::string stem = lowercased(withoutExtension(lastPathComponent(path)));
        // For the stem "foo" an entry "FOO.AFM" matches, but the path added below keeps the
        // spelling found on disk, as file names may be case-sensitive.
        std::set<std::string> wanted = {stem + ".pfm", stem + ".afm", stem + ".inf"};
        std::vector<std::string> found;
        if (DIR *dir = opendir(folder.c_str())) {
            while (dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (wanted.count(lowercased(name)))
                    found.push_back(folder + "/" + name);
            }
            closedir(dir);
        }
        // readdir gives no fixed order; sorting makes the list the same on every run.
        std::sort(found.begin(), found.end());
        for (const auto &file : found) {
            addExisting(out, file);
            for (const auto &sidecar : sidecarFiles(file))
                addExisting(out, sidecar);
        }
        return out;
    }

    // A Mac PostScript family suitcase: its outline files lie beside it.
    const ResourceForkSource source = forPath(path);
    if (!source.hasResourceFork())
        return out;
    auto wrapper = ResourceForkFileWrapper::resourceForkWrapperWithFork(
        source.readResourceFork(), path, false);
    // A suitcase with 'sfnt' resources carries its outlines itself, so just the sidecars are
    // returned. Without a readable map there are no names to follow either.
    if (!wrapper || !wrapper->sfntDataSet().empty())
        return out;
    // A set, because several FONDs can name the same outline file.
    std::set<std::string> outlines;
    for (const auto &fond : wrapper->FONDDataSet()) {
        for (const auto &psName : Type1::psNamesFromFONDTable(fond.data(), fond.size(), path))
            outlines.insert(Type1::printerFileFromPsName(psName));
    }
    for (const auto &outline : outlines) {
        if (outline.empty())
            continue;
        const std::string file = folder + "/" + outline;
        // The suitcase can bear the name of one of its outlines, and path must not be listed as
        // its own companion.
        if (file == path)
            continue;
        addExisting(out, file);
        for (const auto &sidecar : sidecarFiles(file))
            addExisting(out, sidecar);
    }
    return out;
}

// Takes the fork by value and moves it into the map on success, so entries and bytes stay
// together.
std::optional<ResourceMap> ResourceMap::parse(std::vector<uint8_t> fork)
{
    const size_t size = fork.size();
    // The header is four 32-bit values, 16 bytes.
    if (size <= 15)
        return std::nullopt;
    const uint64_t dataOffset = be32(fork, 0);
    const uint64_t mapOffset = be32(fork, 4);
    const uint64_t dataLength = be32(fork, 8);
    const uint64_t mapLength = be32(fork, 12);
    // The sums are 64-bit, so three 32-bit values cannot overflow. The 30 bytes reach through the
    // type count at offset 28, the last fixed field read below.
    if (dataOffset + dataLength + mapLength > size || !fits(size, mapOffset, 30))
        return std::nullopt;

    ResourceMap map;
    const uint64_t typeList = mapOffset + be16(fork, mapOffset + 24);
    const uint64_t nameList = mapOffset + be16(fork, mapOffset + 26);
    // Counts are stored less one: 0 means one type. Adding in unsigned makes 0xFFFF 65536 rather
    // than 0; refCount below works the same way.
    const unsigned typeCount = unsigned(be16(fork, mapOffset + 28)) + 1;
    // A crafted map can point every type at one long reference list, and every reference at
    // the same data: each list is read once, and the resources together yield no more data
    // than the fork holds.
    std::set<uint64_t> listsRead;
    uint64_t dataYielded = 0;
    // Lists of a real map do not overlap, so they hold fewer records than this together.
    uint64_t recordsLeft = size / 4;
    // A map may claim more types than it has room for; stop at the fork's end.
    for (unsigned t = 0; t < typeCount; ++t) {
        // The records start behind the 2-byte count and take 8 bytes each, so type 1 lies at
        // typeList + 10.
        const uint64_t typeEntry = typeList + 2 + uint64_t(t) * 8;
        if (!fits(size, typeEntry, 8))
            break;
        const uint32_t type = be32(fork, typeEntry);
        const unsigned refCount = unsigned(be16(fork, typeEntry + 4)) + 1;
        const uint64_t refList = typeList + be16(fork, typeEntry + 6);
        // When two types point at one list, the first gets its resources and the second gets none.
        if (!listsRead.insert(refList).second)
            continue;
        for (unsigned r = 0; r < refCount; ++r) {
            // References are 12 bytes apart, but only the first 8 are used and need to fit.
            const uint64_t ref = refList + uint64_t(r) * 12;
            if (!fits(size, ref, 8) || recordsLeft == 0)
                break;
            --recordsLeft;
            // The 24-bit offset leads to a 4-byte length word, with the resource's bytes right
            // behind it.
            const uint64_t lengthAt = dataOffset + be24(fork, ref + 5);
            if (!fits(size, lengthAt, 4))
                continue;
            const uint32_t length = be32(fork, lengthAt);
            if (length == 0 || !fits(size, lengthAt + 4, length))
                continue;
            dataYielded += length;
            // Stops with what has been gathered so far. In a fork of 1000 bytes, resources of 600
            // and 500 make 1100, so the second is left out and the map is returned with the first.
            if (dataYielded > size) {
                map.m_fork = std::move(fork);
                return map;
            }
            ResourceEntry entry;
            entry.type = type;
            // IDs are signed: 0xFFFF becomes -1.
            entry.id = int16_t(be16(fork, ref));
            entry.attributes = u8(fork.data(), size, ref + 4);
            const uint16_t nameOffset = be16(fork, ref + 2);
            if (nameOffset != 0xFFFF) {
                // A length byte, then that many characters. If they run past the fork, the
                // resource is kept without a name.
                const uint64_t at = nameList + nameOffset;
                const uint8_t nameLength = u8(fork.data(), size, at);
                if (fits(size, at + 1, nameLength)) {
                    entry.hasName = true;
                    entry.name.assign(reinterpret_cast<const char *>(fork.data() + at + 1),
                                      nameLength);
                }
            }
            entry.dataOffset = lengthAt + 4;
            entry.dataLength = length;
            map.m_resources.push_back(std::move(entry));
        }
    }
    map.m_fork = std::move(fork);
    return map;
}

// A linear search; with duplicates the first in map order is returned. The pointer is valid while
// the map lives and is not changed.
const ResourceEntry *ResourceMap::find(uint32_t type, int16_t id) const
{
    for (const auto &entry : m_resources) {
        if (entry.type == type && entry.id == id)
            return &entry;
    }
    return nullptr;
}

std::vector<uint8_t> ResourceMap::data(const ResourceEntry &entry) const
{
    // Checked again because the caller may pass an entry that did not come from this map.
    if (!fits(m_fork.size(), entry.dataOffset, entry.dataLength))
        return {};
    const auto begin = m_fork.begin() + ptrdiff_t(entry.dataOffset);
    return std::vector<uint8_t>(begin, begin + ptrdiff_t(entry.dataLength));
}

std::unique_ptr<ResourceForkFileWrapper> ResourceForkFileWrapper::resourceForkWrapperWithPath(
    const std::string &path, bool onlySfnt)
{
    const ResourceForkSource source = ResourceForkSource::forPath(path);
    if (!source.hasResourceFork())
        return nullptr;
    return resourceForkWrapperWithFork(source.readResourceFork(), path, onlySfnt);
}

std::unique_ptr<ResourceForkFileWrapper> ResourceForkFileWrapper::resourceForkWrapperWithFork(
    std::vector<uint8_t> fork, const std::string &pathForLog, bool onlySfnt)
{
    if (fork.empty())
        return nullptr;
    if (fork.size() <= 15) {
        std::fprintf(stderr, "Resource fork file to small (%li): %s\n", long(fork.size()),
                     pathForLog.c_str());
        return nullptr;
    }
    const auto map = ResourceMap::parse(std::move(fork));
    if (!map)
        return nullptr;

    auto wrapper = std::unique_ptr<ResourceForkFileWrapper>(new ResourceForkFileWrapper);
    // Points into the map's own entries, which stay alive and unchanged until this function
    // returns.
    std::vector<const ResourceEntry *> posts;
    for (const auto &entry : map->resources()) {
        if (entry.type == fourCC("sfnt")) {
            wrapper->m_sfntDataSet.push_back(map->data(entry));
        } else if (onlySfnt) {
            // The other members then stay empty, so hasPOST() is false even if the fork contains
            // 'POST' resources.
            continue;
        } else if (entry.type == fourCC("FOND")) {
            wrapper->m_FONDDataSet.push_back(map->data(entry));
        } else if (entry.type == fourCC("NFNT") || entry.type == fourCC("FONT")) {
            // Keyed by the unsigned ID, so -1 is found under 65535. If an 'NFNT' and a 'FONT'
            // share an ID, the later one in the map replaces the earlier.
            wrapper->m_nfntDataForResourceID[uint16_t(entry.id)] = map->data(entry);
        } else if (entry.type == fourCC("POST")) {
            wrapper->m_hasPOST = true;
            posts.push_back(&entry);
        }
    }
    // The PostScript program is the 'POST' segments in ascending resource ID.
    std::stable_sort(posts.begin(), posts.end(), [](const ResourceEntry *a, const ResourceEntry *b) {
        // Compared unsigned, so an ID of -1 (65535) sorts after 32767 instead of before 0.
        return uint16_t(a->id) < uint16_t(b->id);
    });
    const uint8_t *forkBytes = map->forkBytes().data();
    for (const ResourceEntry *post : posts) {
        // Each segment begins with a kind byte and a second byte; one too short for both ends the
        // program.
        if (post->dataLength < 2)
            break;
        const uint8_t *segment = forkBytes + post->dataOffset;
        const uint8_t kind = segment[0];
        if (segment[1] != 0)
            continue;
        // Kind 5 ends the program, and segments with higher IDs are ignored.
        if (kind == 5)
            break;
        // Text and binary segments are collected apart: kinds 1, 2, 1 give the first and third
        // joined as ASCII and the second as binary. Kinds other than 1 and 2 add nothing.
        auto &into = kind == 1 ? wrapper->m_POSTASCIIData : wrapper->m_POSTBinaryData;
        if (kind == 1 || kind == 2)
            into.insert(into.end(), segment + 2, segment + post->dataLength);
    }
    return wrapper;
}
