// Support pieces of the plug-in core: CRC-32 against zlib's, and the error descriptions.
#include "crc32.h"
#include "fastmath.h"
#include "flexbuffer.h"
#include "korvel.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include <vector>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

namespace support_test {

using Korvel::CRC32;

// Feeds the same data as text, bits, bytes, pieces and a file, and expects one value for all of
// them, mostly the one zlib computes.
TEST(CoreCrc32, MatchesZlibByBytesBitsAndFiles)
{
    CRC32 crc(0x04C11DB7, 0xFFFFFFFF);
    // With no input the result is 0 although the start value is all ones, which is also what zlib
    // gives for empty data.
    EXPECT_EQ(crc.get(), 0u);
    crc.add(std::string("abc"));
    EXPECT_EQ(crc.get(), 0x352441C2u);

    CRC32 bits(0x04C11DB7, 0xFFFFFFFF);
    // Bits go in with the lowest first; that order is what makes eight single bits equal to one
    // whole byte.
    for (const unsigned char byte : std::string("abc"))
        for (int i = 0; i < 8; ++i)
            bits.add(bool((byte >> i) & 1));
    EXPECT_EQ(bits.get(), 0x352441C2u);

    const unsigned char twelve[] = {0x5A, 0xF3, 0xFF};
    CRC32 partial(0x04C11DB7, 0xFFFFFFFF), expected(0x04C11DB7, 0xFFFFFFFF);
    // Twelve bits are the whole first byte and the low four of the second, F3, which go in as 1,
    // 1, 0, 0. The rest of F3 and the third byte must have no effect.
    partial.addBits(twelve, 12);
    expected.add(twelve[0]);
    for (int i = 0; i < 4; ++i)
        expected.add(bool((twelve[1] >> i) & 1));
    EXPECT_EQ(partial.get(), expected.get());

    const uint32_t *table = CRC32::getPolyTable(0x04C11DB7);
    EXPECT_EQ(table[1], 0x77073096u);
    // Entry 128 is the polynomial itself with its bits reversed: 04C11DB7 read backwards is
    // EDB88320.
    EXPECT_EQ(table[128], 0xEDB88320u);
    // Asking again for the same polynomial returns the same table, not an equal copy; another
    // polynomial gets a table of its own.
    EXPECT_EQ(CRC32::getPolyTable(0x04C11DB7), table);
    EXPECT_NE(CRC32::getPolyTable(0x1EDC6F41), table);

    // Random buffers in random pieces, continued through reset, against zlib.
    std::mt19937 random(3309);
    for (int round = 0; round < 200; ++round) {
        std::string data(random() % 3000, '\0');
        for (char &c : data)
            c = char(random());
        CRC32 ours(0x04C11DB7, 0xFFFFFFFF);
        // Empty data would mean a modulo by zero, hence the special case. Otherwise the cut is
        // below the size, so the second piece holds at least one byte.
        const size_t cut = data.empty() ? 0 : random() % data.size();
        ours.addBytes(data.data(), cut);
        const uint32_t half = ours.get();
        CRC32 continued(0x04C11DB7, 0xFFFFFFFF);
        // The value given to reset is a finished one, as returned by get, and must be turned back
        // into a running state for the second piece to continue the first.
        continued.reset(half);
        continued.addBytes(data.data() + cut, data.size() - cut);
        const uint32_t theirs =
            uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
        EXPECT_EQ(continued.get(), theirs) << round;
    }

    // Texts with a zero inside: whole as text, up to the zero as a C string.
    const std::string zero("ab\0cd", 5);
    CRC32 whole(0x04C11DB7, 0xFFFFFFFF), cstring(0x04C11DB7, 0xFFFFFFFF);
    whole.add(zero);
    // Passing the pointer drops the length, so the text ends at its zero and two bytes are
    // counted, against five for the string above.
    cstring.add(zero.c_str());
    EXPECT_EQ(whole.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(zero.data()), 5)));
    EXPECT_EQ(cstring.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>("ab"), 2)));

    const std::string font = TestPaths::fixture("TypariumTest-Regular.ttf");
    std::ifstream in(font, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CRC32 file(0x04C11DB7, 0xFFFFFFFF);
    file.addFile(font);
    EXPECT_EQ(file.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()))));
    // A file that can't be opened adds nothing: the next check expects the value from the font
    // unchanged.
    file.addFile("/nonexistent/file");
    EXPECT_EQ(file.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()))));
}

TEST(CoreExceptions, DescriptionNamesFileLineMessageAndCode)
{
    EXPECT_STREQ(Korvel::Exception("Mutex: deadlock detected", "mutex.cpp", 42).what(),
                 "Exception in file 'mutex.cpp' at line 42\n    User Message : Mutex: deadlock detected");
    // With nothing given, the file and line read <unknown>, without the quotes a real name gets,
    // and the line for the user message is left out altogether.
    EXPECT_STREQ(Korvel::Exception("", "", Korvel::Exception::kNoLine, "a > b").what(),
                 "Exception in file <unknown> at line <unknown>\n---vvv----- CODE SNIPPET -----vvv---\n"
                 "a > b\n---^^^--- END CODE SNIPPET ---^^^---");
}

TEST(CoreFlexBuffer, ReadsStayInsideTheirWindow)
{
    // Two big-endian 16-bit numbers and a text field of eight bytes fill the twelve bytes exactly,
    // so the reads below end right at the edge.
    const unsigned char bytes[] = {0x00, 0x01, 0xFF, 0xFE, 'a', 'b', 'c', 0, 0, 0, 0, 0};
    Korvel::FlexIBuffer buffer(bytes, sizeof bytes, false);
    uint16_t u16 = 0;
    int16_t s16 = 0;
    buffer.extractBE(u16);
    EXPECT_EQ(u16, 1);
    buffer.extractBE(s16);
    EXPECT_EQ(s16, -2);
    std::string text;
    // The text stops at the first zero, but the whole field is consumed: the offset goes from 4 to
    // 12, not to 7 or 8.
    buffer.extractString(text, 8, true);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(buffer.offset(), 12u);
    buffer.extractString(text, 0, false);
    // Asking for no bytes is allowed even at the very end, and the pointer returned lies in the
    // caller's array, so this buffer reads it in place.
    EXPECT_EQ(buffer.getPointer(0), bytes + 12);

    const struct
    {
        std::function<void(Korvel::FlexIBuffer &)> read;
        std::string message;
    } overruns[] = {
        {[](Korvel::FlexIBuffer &b) { uint32_t v; b.extract(v); }, "Reading 4 bytes of data at offset 12 in a buffer of total size 12"},
        {[](Korvel::FlexIBuffer &b) { b.peek(); }, "Reading 1 bytes of data at offset 12 in a buffer of total size 12"},
        // A length read from a file that would wrap a pointer sum around.
        {[](Korvel::FlexIBuffer &b) { b.getPointer(SIZE_MAX - 4); }, "Reading " + std::to_string(SIZE_MAX - 4) + " bytes of data at offset 12 in a buffer of total size 12"},
    };
    // The rows share one buffer, so a failed read must leave the offset at 12; otherwise the next
    // row's message would name another place.
    for (const auto &c : overruns) {
        try {
            c.read(buffer);
            // Reached when the read returns instead of throwing.
            ADD_FAILURE() << c.message;
        } catch (const Korvel::BufferOverflowException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(buffer.offset(), 12u);
    }

    Korvel::FlexIBuffer parent = Korvel::FlexIBuffer::createCopy(bytes, sizeof bytes);
    parent.get();
    parent.get();
    // Two bytes were read, so the window of four holds FF, FE, "a" and "b".
    Korvel::FlexIBuffer sub = parent.getSubBuffer(4);
    // The parent is replaced before the window is read, so the window must keep the copied bytes
    // alive by itself.
    parent = Korvel::FlexIBuffer();
    uint16_t plain = 0;
    sub.extract(plain);
    EXPECT_EQ(plain, 0xFEFF); // host order of FF FE on this little-endian machine
    EXPECT_EQ(sub.get(), unsigned('a'));
    EXPECT_EQ(sub.peek(), unsigned('b'));
    uint16_t last = 0;
    // One byte is left in the window after the get, as the peek took none. The two-byte read must
    // fail although the copied data goes on with "c" behind the window.
    EXPECT_THROW(sub.extractLE(last), Korvel::BufferOverflowException);
    // The size is that of the whole window, not of what is left to read.
    EXPECT_EQ(sub.size(), 4u);
}

// Writes at random places through every form of insertion, against a plain string.
TEST(CoreFlexBuffer, WriteBufferKeepsBytesInOrderWhereverTheyAreInserted)
{
    using Korvel::BufferOverflowException;
    using Korvel::FlexOBuffer;
    FlexOBuffer buffer;
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.begin(), buffer.end());
    try {
        *buffer.end();
        ADD_FAILURE() << "read past the end";
    } catch (const BufferOverflowException &e) {
        EXPECT_EQ(e.message(), "Reading 1 bytes of data at offset 0 in a buffer of total size 0");
    }

    // The buffer links to this memory without copying it, so it has to outlive the buffer; static
    // storage sees to that.
    static const unsigned char outside[] = "STATIC";
    std::string model;
    std::mt19937 random(7);
    for (int step = 0; step < 2000; ++step) {
        // The position runs from 0 up to and including the size, so appending at the end comes up
        // as well.
        const size_t at = model.empty() ? 0 : random() % (model.size() + 1);
        FlexOBuffer::iterator it = buffer.begin() + at;
        ASSERT_EQ(it - buffer.begin(), at);
        const char letter = char('a' + step % 26);
        size_t inserted = 0;
        switch (random() % 6) {
        case 0:
        case 1:
            it.write(static_cast<unsigned char>(letter));
            model.insert(at, 1, letter);
            inserted = 1;
            break;
        case 2: {
            const std::string piece(1 + random() % 40, letter);
            // The piece is destroyed at the end of this case, so the buffer needs its own copy of
            // the bytes.
            it.insertBufferCopy(piece.data(), piece.size());
            model.insert(at, piece);
            inserted = piece.size();
            break;
        }
        case 3:
            it.insertStaticBuffer(outside, 6);
            model.insert(at, "STATIC");
            inserted = 6;
            break;
        case 4: {
            // The block is handed over to the buffer and so is not deleted here; three of its
            // eight bytes count as content.
            auto *block = new unsigned char[8]{'d', 'y', 'n', 0, 0, 0, 0, 0};
            it.insertDynamicBuffer(block, 3, 8);
            model.insert(at, "dyn");
            inserted = 3;
            break;
        }
        case 5: {
            const size_t count = 1 + random() % 20;
            // The reserved bytes count as content at once and the iterator already stands behind
            // them, so they are filled through the returned pointer.
            std::memset(it.reserveBlob(count), letter, count);
            model.insert(at, count, letter);
            inserted = count;
            break;
        }
        }
        // The writing iterator ends after what it wrote.
        ASSERT_EQ(it - buffer.begin(), at + inserted) << step;
        // Later steps build on this state, so the first difference ends the test with its step
        // number.
        ASSERT_EQ(buffer.toString(), model) << step;
    }
    ASSERT_EQ(buffer.size(), model.size());
    // Insertions into the middle of a linked piece must split it in the buffer and leave the
    // caller's array as it was.
    EXPECT_EQ(std::memcmp(outside, "STATIC", 6), 0);

    // Walked forwards and backwards, and copied out whole and in part.
    std::string forwards, backwards;
    for (auto it = buffer.begin(); it != buffer.end(); ++it)
        forwards += char(*it);
    auto it = buffer.end();
    // The end holds no byte, so the iterator steps back before it is read.
    while (it != buffer.begin())
        backwards.insert(backwards.begin(), char(*--it));
    EXPECT_EQ(forwards, model);
    EXPECT_EQ(backwards, model);
    std::vector<unsigned char> flat(model.size());
    EXPECT_EQ(buffer.flatten(flat.data()), model.size());
    EXPECT_EQ(std::string(flat.begin(), flat.end()), model);
    // Each of the 2000 steps added at least one byte, so position 500 exists; the range from 10 to
    // 500 gives 490 bytes.
    const auto [part, length] = (buffer.begin() + 10).flatten(buffer.begin() + 500);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(part.get()), length), model.substr(10, 490));

    // An iterator whose fragment another one cut in two finds its byte again.
    auto held = buffer.begin() + 300;
    const unsigned char byte = *held;
    (buffer.begin() + 299).insertBufferCopy("xyz", 3);
    // The insertion went through another iterator, so this one has to be brought up to date before
    // it is read. Its byte moved from 300 to 303, behind the three inserted at 299.
    held.validate();
    EXPECT_EQ(*held, byte);
    EXPECT_EQ(held - buffer.begin(), 303u);
    model.insert(299, "xyz");

    // A contiguous request gets its bytes side by side, in front of the iterator.
    auto middle = buffer.begin() + 100;
    // The 64 bytes are added to the buffer by this call and the iterator stays in front of them at
    // 100, so they are written through the pointer.
    unsigned char *room = middle.ensureNextContinuous(64);
    std::memset(room, '#', 64);
    EXPECT_EQ(middle - buffer.begin(), 100u);
    EXPECT_EQ(buffer.toString(), model.substr(0, 100) + std::string(64, '#') + model.substr(100));
    // The end itself is a valid position; one step past it throws, as does one step before the
    // beginning.
    EXPECT_THROW(buffer.begin() + (buffer.size() + 1), BufferOverflowException);
    EXPECT_THROW(--buffer.begin(), BufferOverflowException);

    // An empty dynamic block is not linked in; clear starts over.
    buffer.end().insertDynamicBuffer(new unsigned char[4], 0, 4);
    // The model was not given the 64 bytes of "#", so they are added here; the empty block changes
    // nothing.
    EXPECT_EQ(buffer.size(), model.size() + 64);
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.toString(), "");
}

TEST(CoreMatrices, InverseTimesMatrixIsTheIdentity)
{
    // The inverse of a diagonal matrix holds the reciprocals, 1/2, 1/4, 1/5 and 1/8, at indexes 0,
    // 5, 10 and 15.
    const float diagonal[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 8};
    float inverse[16];
    Korvel::fastInvRMat44(inverse, diagonal);
    EXPECT_FLOAT_EQ(inverse[0], 0.5f);
    EXPECT_FLOAT_EQ(inverse[5], 0.25f);
    EXPECT_FLOAT_EQ(inverse[10], 0.2f);
    EXPECT_FLOAT_EQ(inverse[15], 0.125f);

    std::mt19937 random(44);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int round = 0; round < 100; ++round) {
        float m[16], inv[16], inPlace[16];
        for (float &x : m)
            x = value(random);
        for (int i = 0; i < 4; ++i)
            m[5 * i] += 8.0f; // diagonally dominant, so well conditioned
        Korvel::fpuInvRMat44(inv, m);
        std::memcpy(inPlace, m, sizeof m);
        // Source and target are the same array here, and the result must match the separate one
        // bit for bit. An inverse that wrote an entry before it had finished reading the input
        // would fail.
        Korvel::fpuInvRMat44(inPlace, inPlace);
        EXPECT_EQ(std::memcmp(inv, inPlace, sizeof inv), 0);
        // Column by column: m × (column j of the inverse) is unit vector j.
        for (int j = 0; j < 4; ++j) {
            // Matrices are stored row by row, so a column takes every fourth entry starting from
            // j.
            const float column[4] = {inv[j], inv[4 + j], inv[8 + j], inv[12 + j]};
            float unit[4];
            Korvel::fastMulRMat44Vec4(unit, m, column);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(unit[i], i == j ? 1.0f : 0.0f, 1e-5f) << round;
        }
    }
    char from[4] = "abc", to[4] = {};
    EXPECT_EQ(Korvel::memcpy_amd(to, from, 4), static_cast<void *>(to));
    EXPECT_STREQ(to, "abc");
}

namespace {

// A gather write over one end of a local socket pair.
class PairSocket : public Korvel::ISocket
{
public:
    // The descriptor is borrowed: this class doesn't close it, and the test closes both ends
    // itself.
    explicit PairSocket(int fd) : m_fd(fd) {}
    size_t send(const std::vector<Fragment> &fragments, bool more) override
    {
        std::vector<iovec> pieces;
        // The iovec field is a pointer to non-const data although sendmsg just reads through it,
        // hence the cast.
        for (const Fragment &fragment : fragments)
            pieces.push_back({const_cast<void *>(fragment.data), fragment.length});
        // Kept before the system call, so the test can look at the list whatever the call returns.
        // The entries point into the buffer's memory and hold no copies.
        lastPieces = pieces;
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = pieces.size();
        const ssize_t sent = ::sendmsg(m_fd, &message, more ? MSG_MORE : 0);
        // An error is -1, which would become a huge count if it were cast directly.
        return sent < 0 ? 0 : size_t(sent);
    }
    std::vector<iovec> lastPieces;

private:
    int m_fd;
};

} // namespace

TEST(CoreFlexBuffer, SendHandsTheFragmentsToOneGatherWriteWithoutCopying)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    static const unsigned char linked[] = "<linked in>";
    Korvel::FlexOBuffer buffer;
    auto it = buffer.begin();
    // One iterator is enough for all three pieces, as it moves behind what it inserts.
    it.insertBufferCopy("head ", 5);
    it.insertStaticBuffer(linked, 11);
    it.insertBufferCopy(" tail", 5);
    // Written into the middle of the first piece, which splits it.
    (buffer.begin() + 2).write('-');
    const std::string expected = buffer.toString();
    ASSERT_EQ(expected, "he-ad <linked in> tail");

    PairSocket socket(ends[0]);
    EXPECT_EQ(buffer.send(socket), expected.size());
    std::string received(expected.size(), '\0');
    // Waits until the full length has arrived, because a stream socket may otherwise return part
    // of it.
    ASSERT_EQ(::recv(ends[1], received.data(), received.size(), MSG_WAITALL), ssize_t(expected.size()));
    EXPECT_EQ(received, expected);
    // Several pieces, none empty, and the caller's memory is passed as it is.
    EXPECT_GT(socket.lastPieces.size(), 2u);
    bool linkedAsItIs = false;
    for (const iovec &piece : socket.lastPieces) {
        EXPECT_GT(piece.iov_len, 0u);
        // Compares addresses, not contents: a copied piece would carry the same text and still
        // fail.
        linkedAsItIs = linkedAsItIs || piece.iov_base == linked;
    }
    EXPECT_TRUE(linkedAsItIs);

    // An empty buffer sends nothing.
    Korvel::FlexOBuffer empty;
    // The list left from the first send was not empty, so finding it empty below shows that the
    // socket was called with no fragments.
    EXPECT_EQ(empty.send(socket, true), 0u);
    EXPECT_TRUE(socket.lastPieces.empty());
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace support_test
