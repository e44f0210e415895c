/*
 * Shuffles a 256-byte table by the key, then XORs data with bytes picked from it while it keeps
 * changing. The position carries over between calls, so splitting a message over several calls
 * gives the same bytes as one call.
 */
#include "additions/rc4.h"

#include <utility>

RC4::RC4(const QByteArray &key)
{
    const qsizetype length = key.size();
    if (length < 1 || length > 256)
        return;
    for (int i = 0; i < 256; ++i)
        m_state[size_t(i)] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // A short key repeats through the modulo, and the sum wraps at 256, so j always indexes
        // the table.
        j = uint8_t(j + m_state[size_t(i)] + uint8_t(key[i % length]));
        std::swap(m_state[size_t(i)], m_state[j]);
    }
    m_valid = true;
}

void RC4::process(const uint8_t *in, uint8_t *out, size_t length)
{
    for (size_t n = 0; n < length; ++n) {
        // Advancing before use makes the first index 1; 255 wraps to 0.
        m_i = uint8_t(m_i + 1);
        m_j = uint8_t(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        out[n] = in[n] ^ m_state[uint8_t(m_state[m_i] + m_state[m_j])];
    }
}

QByteArray RC4::process(const QByteArray &data)
{
    if (!m_valid)
        return QByteArray();
    QByteArray out(data.size(), Qt::Uninitialized);
    process(reinterpret_cast<const uint8_t *>(data.constData()),
            reinterpret_cast<uint8_t *>(out.data()), size_t(data.size()));
    return out;
}
