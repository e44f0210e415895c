#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the classic Mac OS resource fork of a file lives on Linux. Files copied from a Mac
// carry their fork in one of several forms; every operation that reads, compares, moves,
// copies, exports or deletes fonts goes through this class so that a suitcase always travels
// with the files that hold its fork.
class ResourceForkSource
{
public:
    enum class Kind {
        None,
        ExtendedAttribute,  // "user.com.apple.ResourceFork" (or the bare name) on the file
        AppleDoubleSidecar, // "._name" beside the file
        AppleDoubleFolder,  // ".AppleDouble/name" beside the file (Netatalk)
        MacBinary,          // the file itself is MacBinary I/II/III
        AppleSingle,        // the file itself is AppleSingle
        DataFork,           // a data-fork suitcase (".dfont"): the file is the fork
    };

    // Finds the fork of path; kind() is None when the file has none.
    static ResourceForkSource forPath(const std::string &path);

    const std::string &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    bool hasResourceFork() const { return m_kind != Kind::None && m_length > 0; }
    // The file that holds the fork bytes (the path itself or a sidecar), with their range.
    const std::string &forkFile() const { return m_forkFile; }
    uint64_t forkOffset() const { return m_offset; }
    uint64_t forkLength() const { return m_length; }

    // The fork's bytes; empty when there is none or it is larger than the cap.
    std::vector<uint8_t> readResourceFork() const;

    // Classic type and creator codes from the Finder info of any of the forms; 0 when unknown.
    uint32_t fileType() const { return m_fileType; }
    uint32_t fileCreator() const { return m_fileCreator; }

    // The AppleDouble sidecars of path that exist ("._name", ".AppleDouble/name").
    static std::vector<std::string> sidecarFiles(const std::string &path);
    // True for a file that is itself a sidecar of another file.
    static bool isSidecarFile(const std::string &path);
    // Every existing file that must move, copy, export or be deleted together with path:
    // its sidecars, the metrics files of a Type 1 outline file (.pfm, .afm, .inf), and the
    // outline files of a Mac PostScript family suitcase with their own sidecars. path itself
    // is not in the list.
    static std::vector<std::string> companionFiles(const std::string &path);

private:
    std::string m_path;
    Kind m_kind = Kind::None;
    std::string m_forkFile;
    std::vector<uint8_t> m_inlineFork; // the extended attribute's value
    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    uint32_t m_fileType = 0;
    uint32_t m_fileCreator = 0;
};

// One resource of a resource map.
struct ResourceEntry
{
    uint32_t type = 0;
    int16_t id = 0;
    uint8_t attributes = 0;
    bool hasName = false;
    std::string name; // raw bytes of the Pascal string (Mac OS Roman)
    uint64_t dataOffset = 0; // of the resource's bytes (behind the length word) in the fork
    uint32_t dataLength = 0;
};

// A parsed resource map. Parsing is bounded: entries whose bytes lie outside the fork are
// left out one by one; a header that is inconsistent with the fork gives no map.
class ResourceMap
{
public:
    static std::optional<ResourceMap> parse(std::vector<uint8_t> fork);

    const std::vector<ResourceEntry> &resources() const { return m_resources; }
    const ResourceEntry *find(uint32_t type, int16_t id) const;
    std::vector<uint8_t> data(const ResourceEntry &entry) const;
    const std::vector<uint8_t> &forkBytes() const { return m_fork; }

private:
    std::vector<uint8_t> m_fork;
    std::vector<ResourceEntry> m_resources;
};

// The font resources of a resource fork: 'sfnt' outlines, 'FOND' family records, the
// joined 'POST' segments of a PostScript outline file, and 'NFNT'/'FONT' bitmap fonts.
class ResourceForkFileWrapper
{
public:
    static std::unique_ptr<ResourceForkFileWrapper> resourceForkWrapperWithPath(
        const std::string &path, bool onlySfnt);
    // The same from fork bytes already in memory.
    static std::unique_ptr<ResourceForkFileWrapper> resourceForkWrapperWithFork(
        std::vector<uint8_t> fork, const std::string &pathForLog, bool onlySfnt);

    const std::vector<std::vector<uint8_t>> &sfntDataSet() const { return m_sfntDataSet; }
    const std::vector<std::vector<uint8_t>> &FONDDataSet() const { return m_FONDDataSet; }
    bool hasPOST() const { return m_hasPOST; }
    const std::vector<uint8_t> &POSTASCIIData() const { return m_POSTASCIIData; }
    const std::vector<uint8_t> &POSTBinaryData() const { return m_POSTBinaryData; }
    const std::map<int, std::vector<uint8_t>> &nfntDataForResourceID() const
    {
        return m_nfntDataForResourceID;
    }

private:
    std::vector<std::vector<uint8_t>> m_sfntDataSet;
    std::vector<std::vector<uint8_t>> m_FONDDataSet;
    bool m_hasPOST = false;
    std::vector<uint8_t> m_POSTASCIIData;
    std::vector<uint8_t> m_POSTBinaryData;
    std::map<int, std::vector<uint8_t>> m_nfntDataForResourceID;
};
