// Support pieces of the plug-in core: CRC-32 against zlib's, and the error descriptions.
#include "crc32.h"
#include "korvel.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <zlib.h>

using Korvel::CRC32;

TEST(Crc32, MatchesZlibByBytesBitsAndFiles)
{
    CRC32 crc(0x04C11DB7, 0xFFFFFFFF);
    EXPECT_EQ(crc.get(), 0u);
    crc.add(std::string("abc"));
    EXPECT_EQ(crc.get(), 0x352441C2u);

    CRC32 bits(0x04C11DB7, 0xFFFFFFFF);
    for (const unsigned char byte : std::string("abc"))
        for (int i = 0; i < 8; ++i)
            bits.add(bool((byte >> i) & 1));
    EXPECT_EQ(bits.get(), 0x352441C2u);

    const unsigned char twelve[] = {0x5A, 0xF3, 0xFF};
    CRC32 partial(0x04C11DB7, 0xFFFFFFFF), expected(0x04C11DB7, 0xFFFFFFFF);
    partial.addBits(twelve, 12);
    expected.add(twelve[0]);
    for (int i = 0; i < 4; ++i)
        expected.add(bool((twelve[1] >> i) & 1));
    EXPECT_EQ(partial.get(), expected.get());

    const uint32_t *table = CRC32::getPolyTable(0x04C11DB7);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(CRC32::getPolyTable(0x04C11DB7), table);
    EXPECT_NE(CRC32::getPolyTable(0x1EDC6F41), table);

    // Random buffers in random pieces, continued through reset, against zlib.
    std::mt19937 random(3309);
    for (int round = 0; round < 200; ++round) {
        std::string data(random() % 3000, '\0');
        for (char &c : data)
            c = char(random());
        CRC32 ours(0x04C11DB7, 0xFFFFFFFF);
        const size_t cut = data.empty() ? 0 : random() % data.size();
        ours.addBytes(data.data(), cut);
        const uint32_t half = ours.get();
        CRC32 continued(0x04C11DB7, 0xFFFFFFFF);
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
    cstring.add(zero.c_str());
    EXPECT_EQ(whole.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(zero.data()), 5)));
    EXPECT_EQ(cstring.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>("ab"), 2)));

    const std::string font = TestPaths::fixture("TypariumTest-Regular.ttf");
    std::ifstream in(font, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CRC32 file(0x04C11DB7, 0xFFFFFFFF);
    file.addFile(font);
    EXPECT_EQ(file.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()))));
    file.addFile("/nonexistent/file");
    EXPECT_EQ(file.get(), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size()))));
}

TEST(Exceptions, DescriptionNamesFileLineMessageAndCode)
{
    EXPECT_STREQ(Korvel::Exception("Mutex: deadlock detected", "mutex.cpp", 42).what(),
                 "Exception in file 'mutex.cpp' at line 42\n    User Message : Mutex: deadlock detected");
    EXPECT_STREQ(Korvel::Exception("", "", Korvel::Exception::kNoLine, "a > b").what(),
                 "Exception in file <unknown> at line <unknown>\n---vvv----- CODE SNIPPET -----vvv---\n"
                 "a > b\n---^^^--- END CODE SNIPPET ---^^^---");
}
