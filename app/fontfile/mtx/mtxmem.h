#pragma once

// Failure codes, size limits and the failure unwinding shared by the MicroType Express
// decoder. Every buffer of a decode is owned by a std::vector, so nothing can leak when a
// failure unwinds; the codes of the former block table are kept for the callers.

#include <cstddef>
#include <cstdint>

namespace mtx {

enum MTXError : int {
    MTX_OK = 0,
    MTX_ERR_FORMAT = 3302,            // format byte of 4 or more
    MTX_ERR_BITIO_READ = 3304,        // a bit was asked for after the last byte of a block
    MTX_ERR_CTF_TABLE_COUNT = 3339,   // directory does not fit half of block 1
    MTX_ERR_CTF_TABLE_START = 3340,   // table begins outside block 1
    MTX_ERR_CTF_TABLE_END = 3341,     // table ends outside block 1
    MTX_ERR_CTF_HEAD_MAGIC = 3342,
    MTX_ERR_CTF_GLYPH_FORMAT = 3343,  // 'head' glyphDataFormat is not 0
    MTX_ERR_MEM_ALLOC = 3321,         // allocation or growth failed, or passed a size limit
    MTX_ERR_MEM_TABLE_FULL = 3322,
    MTX_ERR_MEM_LEAK = 3324,
    MTX_ERR_LZCOMP = 3354,            // copy outside the history or the announced length
    MTX_ERR_MEM_REALLOC_UNKNOWN = 3356,
    MTX_ERR_MEM_REALLOC = 3357,
    MTX_ERR_MEM_FREE_UNKNOWN = 3358,
    MTX_ERR_NOT_MTX = 3360,
    MTX_ERR_MEM_CREATE = 3361,
    MTX_ERR_CTF_BOUNDS = 3362,        // a read or a count leaves its table or block
    MTX_ERR_CTF_HEAD_SHORT = 3363,
    MTX_ERR_CTF_HHEA_SHORT = 3364,
    MTX_ERR_CTF_MAXP_CFF = 3365,
    MTX_ERR_CTF_NO_HMTX = 3367,
};

// Limits that keep a hostile stream from making us allocate without bound. Real fonts stay
// far below them: the announced length of a block is 24 bits, and the run-length stage and
// the conversion only expand by small factors.
inline constexpr std::size_t kMaxBlockOutput = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxTrueTypeOutput = 256u * 1024 * 1024;
// Inputs at least this long that already are TrueType are not taken for MTX data.
inline constexpr std::size_t kMaxMTXLengthForTTF = 0x800003;
// The compact format stores counts in 15 bits.
inline constexpr uint32_t kMaxCount = 0x7FFF;
inline constexpr int kMaxComponentWords = 1024;

// Thrown inside a decode and caught at its entry, which answers the code.
struct MTXFailure
{
    int code;
};

[[noreturn]] inline void MTX_fail(int code)
{
    throw MTXFailure{code};
}

} // namespace mtx
