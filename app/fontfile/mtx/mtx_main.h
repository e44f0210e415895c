#pragma once

// Entry points of the MicroType Express decoder for the EOT reader. C++ callers may use
// mtx::unpackMTX (quilloncomp.h), which hands back a std::vector.

#include <cstddef>

using MTX_MallocFunc = void *(*)(std::size_t);
using MTX_ReallocFunc = void *(*)(void *, std::size_t);
using MTX_FreeFunc = void (*)(void *);

// Decompresses MicroType Express data into a TrueType file. On success *output holds the
// file, allocated with malloc and owned (freed with free) by the caller, and the result is
// its length. Every failure answers 0 and leaves *output null.
long EOT_UnpackMTX(const unsigned char *data, long length, unsigned char **output);

// The same with the caller's allocator: 0 on success, else the failure code. With
// `releaseInput` set, the input is freed with `freeFunc` as soon as it is no longer needed
// (also on failure); the result is allocated with `mallocFunc`.
int QuillonUnPack_TTF_InMemory(unsigned char *data, long length, int releaseInput,
                               unsigned char **output, long *outputLength,
                               MTX_MallocFunc mallocFunc, MTX_ReallocFunc reallocFunc,
                               MTX_FreeFunc freeFunc);
