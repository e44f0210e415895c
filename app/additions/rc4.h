#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// RC4 as published. Wire formats of peers still need it, and OpenSSL 3 keeps it out of
// its default provider, so it lives here. Not for new uses: it is not a safe cipher.
class RC4
{
public:
    // A key of 1 to 256 bytes; any other length leaves the cipher invalid.
    explicit RC4(const QByteArray &key);

    bool isValid() const { return m_valid; }
    // Enciphers (or deciphers) the bytes, continuing the key stream.
    QByteArray process(const QByteArray &data);
    void process(const uint8_t *in, uint8_t *out, size_t length);

private:
    std::array<uint8_t, 256> m_state{};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    bool m_valid = false;
};
