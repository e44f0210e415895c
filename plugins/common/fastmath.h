#pragma once

#include <cstddef>

// Memory copies and 4×4 single-precision matrices (row-major: row i is elements 4i to 4i+3),
// each reached through a pointer so that a processor-specific version could stand behind it.
namespace Korvel {

using CopyFunction = void *(*)(void *, const void *, size_t);
using SetFunction = void *(*)(void *, int, size_t);
using MulFunction = void (*)(float *result, const float *matrix, const float *vector);
using InvFunction = void (*)(float *result, const float *matrix);

extern const CopyFunction fastcpy;
extern const SetFunction fastset;
extern const MulFunction fastMulRMat44Vec4;
extern const InvFunction fastInvRMat44;

void *memcpy_amd(void *destination, const void *source, size_t length);
// result = matrix × vector; result must not overlap the vector.
void fpuMulRMat44Vec4(float *result, const float *matrix, const float *vector);
// The inverse by cofactors; result may be the matrix itself. A singular matrix is not
// detected (the result holds the quotients by zero).
void fpuInvRMat44(float *result, const float *matrix);

} // namespace Korvel
