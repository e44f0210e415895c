/*
 * Recognises the container by its header, unpacks its three blocks with one copy limit and hands
 * them to the font converter. The blocks are unpacked into their own vectors first, so the input
 * may be released before the conversion starts. Failures leave the class as exceptions; the free
 * function at the end catches them and answers codes.
 */
#include "fontfile/mtx/quilloncomp.h"

#include "fontfile/mtx/lzcomp.h"
#include "fontfile/mtx/mtxmem.h"
#include "fontfile/mtx/ttf_conv.h"

#include <new>

namespace mtx {

namespace {

constexpr std::size_t kHeaderLength = 10;
// The 10-byte header plus three blocks of at least 3 bytes: 10 + 9 = 19.
constexpr std::size_t kMinLength = 19;
constexpr int kFormatCount = 4;

uint32_t be24(const uint8_t *p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

} // namespace

bool MTX_IS_MTX_Data(const uint8_t *data, std::size_t length)
{
    if (!data)
        return false;
    if (length >= kMaxMTXLengthForTTF && is_TTF_Test(data, length))
        return false;
    if (length < kMinLength)
        return false;
    // Signed 64-bit values let a misordered header give a negative difference instead of wrapping:
    // offsets 20 and 15 give -5, which fails.
    const int64_t offset2 = be24(data + 4);
    const int64_t offset3 = be24(data + 7);
    // Every block holds at least 3 bytes.
    return data[0] < kFormatCount && offset2 - int64_t(kHeaderLength) > 2 &&
           offset3 - offset2 > 2 && int64_t(length) - offset3 > 2;
}

std::vector<uint8_t> QUILLONCOMP::UnPack_TTF_InMemory(const uint8_t *data, std::size_t length,
                                                      const std::function<void()> &releaseInput)
{
    m_lastLength = 0;
    if (!MTX_IS_MTX_Data(data, length))
        MTX_fail(MTX_ERR_NOT_MTX);
    const int formatByte = data[0];
    if (formatByte >= kFormatCount)
        MTX_fail(MTX_ERR_FORMAT);

    const uint32_t copyLimit = be24(data + 1);
    // Block b runs from offsets[b] to offsets[b + 1]; the header test has put the four values in
    // order, so no length wraps.
    const std::size_t offsets[4] = {kHeaderLength, be24(data + 4), be24(data + 7), length};
    std::vector<uint8_t> blocks[3];
    for (int b = 0; b < 3; ++b) {
        LZCOMP decoder(copyLimit);
        blocks[b] = decoder.UnPackMemory(data + offsets[b], offsets[b + 1] - offsets[b], formatByte);
    }
    if (releaseInput)
        releaseInput();

    TTF_Converter converter(formatByte);
    std::vector<uint8_t> ttf = converter.CTF_To_TTF(blocks[0].data(), blocks[0].size(),
                                                    blocks[1].data(), blocks[1].size(),
                                                    blocks[2].data(), blocks[2].size());
    m_lastLength = ttf.size();
    return ttf;
}

int unpackMTX(const uint8_t *data, std::size_t length, std::vector<uint8_t> &ttf)
{
    ttf.clear();
    try {
        QUILLONCOMP container;
        ttf = container.UnPack_TTF_InMemory(data, length);
        return MTX_OK;
    } catch (const MTXFailure &failure) {
        return failure.code;
    } catch (const std::bad_alloc &) {
        return MTX_ERR_MEM_ALLOC;
    }
}

} // namespace mtx
