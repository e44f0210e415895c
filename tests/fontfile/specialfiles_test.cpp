// Files that are no regular files, and tables that claim the whole of a large sparse file: the
// reader refuses the first without waiting on them and says why, and reads the second only as
// far as such a table can need, keeping the rest of the font.
#include "reader_support.h"
#include "testenv.h"

#include "fontfile/regularfile.h"
#include "fontfile/sfnttables.h"
#include "fontfile/webfonts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace specialfiles_test {

namespace fs = std::filesystem;
using fontfile::FileRefusal;

namespace {

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "typarium-special-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

void makeFifo(const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

int bindSocket(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << path;
    return fd;
}

// Runs the reading on a thread of its own and fails when it has not ended in time, instead of
// hanging the test: the FIFOs are then opened for writing and closed, which lets a reader
// blocked on one go on.
template <typename Result>
Result endsInTime(const std::function<Result()> &read, const std::vector<std::string> &fifos)
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the reading waits on a special file";
        for (int round = 0; round < 50 && result.wait_for(std::chrono::milliseconds(100))
                                              != std::future_status::ready;
             ++round) {
            for (const std::string &fifo : fifos)
                if (const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        }
    }
    return result.get();
}

uint32_t tagOf(const char *tag)
{
    return uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16
           | uint32_t(uint8_t(tag[2])) << 8 | uint8_t(tag[3]);
}

// The directory entry of the tag in a font's bytes.
size_t entryOf(const ByteVector &font, const char *tag)
{
    const fontfile::ByteReader reader(font.data(), font.size());
    for (uint16_t i = 0; i < reader.u16(4); ++i)
        if (reader.u32(12 + 16 * size_t(i)) == tagOf(tag))
            return 12 + 16 * size_t(i);
    return 0;
}

void putU32(ByteVector &bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + size_t(b)] = uint8_t(value >> (24 - 8 * b));
}

} // namespace

// Every road into a file (each format's reader, the face data for previews, web fonts)
// refuses what is no regular file at once, and says what it is.
TEST(SpecialFiles, AreRefusedWithoutWaitingAndTheirKindIsTold)
{
    ScratchFolder folder;
    makeFifo(folder / "pipe");
    const int socket = bindSocket(folder / "socket.ttc");
    fs::create_directory(folder / "folder.ttf");
    fs::create_symlink(folder / "pipe", folder / "link-to-pipe.woff");
    fs::create_symlink("/dev/zero", folder / "zero.otf");
    struct Case
    {
        const char *name;
        FileRefusal refusal;
    };
    const Case cases[] = {
        {"pipe.ttf", FileRefusal::NamedPipe},       {"pipe.pfb", FileRefusal::NamedPipe},
        {"pipe.svg", FileRefusal::NamedPipe},       {"pipe.dfont", FileRefusal::NamedPipe},
        {"pipe.eot", FileRefusal::NamedPipe},       {"link-to-pipe.woff", FileRefusal::NamedPipe},
        {"zero.otf", FileRefusal::Device},          {"socket.ttc", FileRefusal::Socket},
        {"folder.ttf", FileRefusal::Directory},     {"missing.ttf", FileRefusal::CannotOpen},
    };
    std::vector<std::string> fifos;
    for (const Case &c : cases)
        if (std::string(c.name).rfind("pipe.", 0) == 0)
            makeFifo(folder / c.name), fifos.push_back(folder / c.name);
    fifos.push_back(folder / "pipe");

    const PureFontController &reader = PureFontController::sharedController();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        const auto notes = endsInTime<PureFontController::ReadNotes>(
            [&] {
                PureFontController::ReadNotes notes;
                EXPECT_EQ(reader.pureContainerForPath(path, nullptr, &notes), nullptr);
                EXPECT_FALSE(reader.sfntFontData(path, "Any-Name"));
                EXPECT_FALSE(reader.fontDataFromWOFF(path));
                EXPECT_FALSE(reader.fontDataFromEOT(path));
                EXPECT_FALSE(PureFontController::isCollectionOfCFFFaces(path));
                EXPECT_FALSE(WebFonts::parseSvgFont(path));
                return notes;
            },
            fifos);
        EXPECT_EQ(notes.refusal, c.refusal);
        if (c.refusal == FileRefusal::CannotOpen) {
            EXPECT_EQ(notes.errorNumber, ENOENT);
        }
    }
    ::close(socket);
}

// A FIFO where a font's companion is looked for (its AFM metrics, its "._" resource-fork
// file) is passed over: the font itself reads as without the companion.
TEST(SpecialFiles, CompanionsThatAreNoRegularFilesArePassedOver)
{
    ScratchFolder folder;
    fs::copy_file(TestPaths::fixture("type1-afm/TypariumSans-Bold.t1"),
                  folder / "TypariumSans-Bold.t1");
    makeFifo(folder / "TypariumSans-Bold.afm");
    fs::copy_file(TestPaths::fixture("TypariumTest-Regular.ttf"),
                  folder / "TypariumTest-Regular.ttf");
    makeFifo(folder / "._TypariumTest-Regular.ttf");
    const std::vector<std::string> fifos = {folder / "TypariumSans-Bold.afm",
                                            folder / "._TypariumTest-Regular.ttf"};
    for (const char *name : {"TypariumSans-Bold.t1", "TypariumTest-Regular.ttf"}) {
        SCOPED_TRACE(name);
        const std::string path = folder / name;
        const auto psName = endsInTime<std::string>(
            [&] {
                const auto container =
                    PureFontController::sharedController().pureContainerForPath(path);
                return container ? container->psName() : std::string();
            },
            fifos);
        EXPECT_EQ(psName, fs::path(name).stem().string());
    }
}

TEST(SpecialFiles, RegularFileFollowsLinksOnlyWhenAsked)
{
    ScratchFolder folder;
    writeFile(folder / "plain", ByteVector{1, 2, 3, 4, 5});
    fs::create_symlink(folder / "plain", folder / "link");
    const fontfile::RegularFile followed(folder / "link");
    ASSERT_TRUE(followed.isOpen());
    EXPECT_EQ(followed.size(), 5u);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(followed.readHead(bytes, 3));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(followed.readAll(bytes, 4)); // larger than the cap
    EXPECT_TRUE(followed.readAll(bytes, 5));
    EXPECT_EQ(bytes.size(), 5u);
    const fontfile::RegularFile refused(folder / "link", fontfile::RegularFile::Links::Refuse);
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refused.refusal(), FileRefusal::SymbolicLink);
}

// A font whose directory makes one table run to the end of a 4 GB sparse file. A table that
// nothing can address beyond its bound is read up to it; one whose offsets reach anywhere is
// left out as damaged; the rest of the font reads as it did, and the note says what happened.
TEST(TableClaims, ATableClaimingTheWholeFileIsReadWithinWhatSuchATableCanNeed)
{
    constexpr uint64_t kFileSize = 4ull << 30;
    enum Outcome { KeptWhole, Cut, LeftOut };
    struct Case
    {
        const char *base;
        const char *tag;
        uint64_t claim; // 0: up to the end of the file
        Outcome outcome;
    };
    const Case cases[] = {
        {"TypariumTest-Regular.ttf", "name", 0, Cut},
        {"TypariumTest-Regular.ttf", "loca", 0, Cut},
        {"TypariumTest-Regular.ttf", "cmap", 0, LeftOut},
        {"TypariumSans-Bold.otf", "CFF ", 0, LeftOut},
        // As large as the CFF of a CJK family: still read.
        {"TypariumSans-Bold.otf", "CFF ", 24u << 20, KeptWhole},
    };
    ScratchFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.tag);
        const std::string basePath = TestPaths::fixture(c.base);
        ByteVector font = readFile(basePath);
        const size_t entry = entryOf(font, c.tag);
        ASSERT_NE(entry, 0u);
        const uint64_t offset = fontfile::ByteReader(font.data(), font.size()).u32(entry + 8);
        const uint64_t claim = c.claim ? c.claim : kFileSize - offset - 16;
        putU32(font, entry + 12, uint32_t(claim));
        const std::string path = folder / c.base;
        writeFile(path, font);
        fs::resize_file(path, kFileSize); // sparse: no disk is used for the hole

        PureFontController::ReadNotes notes;
        const auto container =
            PureFontController::sharedController().pureContainerForPath(path, nullptr, &notes);
        const auto original = PureFontController::sharedController().pureContainerForPath(basePath);
        ASSERT_TRUE(container);
        ASSERT_TRUE(original);
        const PureFont &face = *container->pureFonts().front();
        const PureFont &before = *original->pureFonts().front();
        EXPECT_EQ(face.psName(), before.psName());
        EXPECT_EQ(face.fullName(), before.fullName());
        EXPECT_EQ(face.glyphCount(), before.glyphCount());
        EXPECT_EQ(face.unitsPerEm(), before.unitsPerEm());
        EXPECT_EQ(container->format(), original->format());

        const uint32_t tag = tagOf(c.tag);
        const PureFont::TableData *table = tag == tagOf("cmap")   ? face.tableData_cmap()
                                           : tag == tagOf("loca") ? face.tableData_loca()
                                           : tag == tagOf("CFF ") ? face.tableData_CFF()
                                                                  : nullptr;
        switch (c.outcome) {
        case KeptWhole:
            ASSERT_TRUE(table);
            EXPECT_EQ(table->size(), claim);
            EXPECT_TRUE(notes.oversizedTables.empty());
            break;
        case Cut:
            if (tag == tagOf("loca")) {
                ASSERT_TRUE(table);
                EXPECT_EQ(table->size(), fontfile::kMaxLocaTableSize);
            }
            EXPECT_EQ(notes.oversizedTables,
                      (std::vector<PureContainer::OversizedTable>{{tag, claim, true}}));
            break;
        case LeftOut:
            EXPECT_EQ(table, nullptr);
            EXPECT_EQ(notes.oversizedTables,
                      (std::vector<PureContainer::OversizedTable>{{tag, claim, false}}));
            break;
        }
        fs::remove(path);
    }
}

} // namespace specialfiles_test
