/*
 * Wraps the container decoder in a C-style interface with error codes and caller-supplied
 * allocation. The decode builds its result in a std::vector while exceptions are caught and turned
 * into codes; only after success is the result copied into a buffer from the caller's allocator.
 * The simpler entry point runs the same path with the standard allocator and turns every failure
 * code into length 0.
 */
#include "fontfile/mtx/mtx_main.h"

#include "fontfile/mtx/mtxmem.h"
#include "fontfile/mtx/quilloncomp.h"

#include <cstdlib>
#include <cstring>
#include <new>

int QuillonUnPack_TTF_InMemory(unsigned char *data, long length, int releaseInput,
                               unsigned char **output, long *outputLength,
                               MTX_MallocFunc mallocFunc, MTX_ReallocFunc reallocFunc,
                               MTX_FreeFunc freeFunc)
{
    bool release = releaseInput != 0;
    // Frees at most once: the decoder calls this after the last block is unpacked, and the call
    // behind the try block covers failures before that point.
    auto releaseNow = [&] {
        if (release && freeFunc)
            freeFunc(data);
        release = false;
    };
    if (!output || !outputLength || !mallocFunc || !reallocFunc || !freeFunc) {
        releaseNow();
        return mtx::MTX_ERR_MEM_CREATE;
    }
    *output = nullptr;
    *outputLength = 0;

    int code = mtx::MTX_OK;
    std::vector<uint8_t> ttf;
    try {
        // Tested before the cast, since -1 would turn into the largest std::size_t and pass as a
        // huge input.
        if (length < 0)
            mtx::MTX_fail(mtx::MTX_ERR_NOT_MTX);
        mtx::QUILLONCOMP container;
        ttf = container.UnPack_TTF_InMemory(data, static_cast<std::size_t>(length), releaseNow);
    } catch (const mtx::MTXFailure &failure) {
        code = failure.code;
    } catch (const std::bad_alloc &) {
        code = mtx::MTX_ERR_MEM_ALLOC;
    }
    releaseNow();
    if (code != mtx::MTX_OK)
        return code;

    auto *result = static_cast<unsigned char *>(mallocFunc(ttf.size()));
    if (!result)
        return mtx::MTX_ERR_MEM_ALLOC;
    std::memcpy(result, ttf.data(), ttf.size());
    *output = result;
    *outputLength = static_cast<long>(ttf.size());
    return mtx::MTX_OK;
}

long EOT_UnpackMTX(const unsigned char *data, long length, unsigned char **output)
{
    if (!output)
        return 0;
    *output = nullptr;
    long outputLength = 0;
    // The input is only read while the release flag is clear.
    const int code = QuillonUnPack_TTF_InMemory(const_cast<unsigned char *>(data), length, 0,
                                                output, &outputLength, std::malloc,
                                                std::realloc, std::free);
    if (code != mtx::MTX_OK) {
        *output = nullptr;
        return 0;
    }
    return outputLength;
}
