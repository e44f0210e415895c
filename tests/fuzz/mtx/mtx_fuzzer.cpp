// libFuzzer target of the MicroType Express decoder. Inputs whose first byte is 0xFF go
// straight to the compact font conversion (two 24-bit lengths, then blocks 1, 2 and 3), so that
// the fuzzer reaches it without having to find valid compressed data first.
#include "fontfile/mtx/mtx_main.h"
#include "fontfile/mtx/mtxmem.h"
#include "fontfile/mtx/ttf_conv.h"
#include "../fuzztarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

TYPARIUM_FUZZ_TARGET(mtx)
{
    if (size >= 7 && data[0] == 0xFF) {
        const size_t length1 = size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
        const size_t length2 = size_t(data[4]) << 16 | size_t(data[5]) << 8 | data[6];
        const uint8_t *block1 = data + 7;
        const size_t rest = size - 7;
        if (length1 > rest || length2 > rest - length1)
            return 0;
        try {
            mtx::TTF_Converter converter(2);
            converter.CTF_To_TTF(block1, length1, block1 + length1, length2,
                                 block1 + length1 + length2, rest - length1 - length2);
        } catch (const mtx::MTXFailure &) {
        }
        return 0;
    }
    unsigned char *out = nullptr;
    const long length = EOT_UnpackMTX(data, long(size), &out);
    if ((length == 0) != (out == nullptr))
        std::abort();
    std::free(out);
    return 0;
}
