#pragma once

// A small MicroType Express writer for the tests (nothing in Debian writes the format): the
// compact font form of a TrueType file and LZCOMP blocks of literals, duplicates and copies.
// It is written from the format, independently of the decoder, so that a round trip checks both.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mtxtest {

using Bytes = std::vector<uint8_t>;

class BitWriter
{
public:
    void bit(int b);
    void value(uint32_t v, int bits);
    Bytes finish();

private:
    Bytes m_bytes;
    uint8_t m_current = 0;
    int m_used = 0;
};

// One LZCOMP block built symbol by symbol.
class LzcompWriter
{
public:
    // `announced` is the number of bytes the symbols will produce.
    LzcompWriter(int formatByte, bool runLength, uint32_t announced);
    ~LzcompWriter();
    void literal(uint8_t byte);
    void dup(int back); // 2, 4 or 6
    // Produces `length` bytes, the last one `distance` bytes back from where the copy starts.
    void copy(uint32_t distance, uint32_t length);
    Bytes finish();

private:
    struct Coder;
    BitWriter m_bits;
    Coder *m_main;
    Coder *m_distance;
    Coder *m_length;
    int m_ranges = 1;
};

// A literal-only block holding the bytes (through the run-length stage when asked).
Bytes lzcompLiteralBlock(const Bytes &bytes, int formatByte = 2, bool runLength = false);

// Run-length form of the bytes: the escape byte first.
Bytes runLengthEncode(const Bytes &bytes);

// The container around three compressed blocks.
Bytes mtxContainer(int formatByte, uint32_t copyLimit, const Bytes &block1, const Bytes &block2,
                   const Bytes &block3);

struct CtfFont
{
    Bytes block1; // sfnt with compact 'glyf', 'cvt ', 'hdmx', 'VDMX' and an empty 'loca'
    Bytes block2; // push data (this writer pushes nothing)
    Bytes block3; // instruction code
};

CtfFont ctfFromTrueType(const Bytes &ttf);

struct EncodeOptions
{
    int formatByte = 2;
    bool runLength = false;
    uint32_t copyLimit = 0xFFFFFF;
};

// TrueType in, MicroType Express out.
Bytes encodeMTX(const Bytes &ttf, const EncodeOptions &options = {});

// Little helpers for building test data.
void put16(Bytes &out, uint16_t v);
void put32(Bytes &out, uint32_t v);
void put255UShort(Bytes &out, uint32_t v);
void put255Short(Bytes &out, int v);
uint16_t get16(const uint8_t *p);
uint32_t get32(const uint8_t *p);

// Magnitude codes, least significant bit first.
class MagnitudeWriter
{
public:
    void value(int v);
    Bytes finish();

private:
    void bit(int b);
    Bytes m_bytes;
    int m_used = 8;
};

} // namespace mtxtest
