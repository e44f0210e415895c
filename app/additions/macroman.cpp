#include "additions/macroman.h"


#include "fontfile/macroman.h"

namespace {

// One table serves the reader and the application: the reader's.
int byteForCharacter(char16_t c)
{
    if (c < 0x80)
        return c;
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (fontfile::macRomanToUnicode(uint8_t(b)) == char32_t(c))
            return b;
    }
    // The old currency sign lived at 0xDB before the euro took its place.
    return -1;
}

} // namespace

namespace MacRoman {

char16_t toUnicode(unsigned char byte)
{
    return char16_t(fontfile::macRomanToUnicode(byte));
}

QString decode(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return text;
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QByteArray encode(const QString &text, bool *ok)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool all = true;
    for (const QChar c : text) {
        const int b = byteForCharacter(c.unicode());
        if (b < 0) {
            all = false;
            bytes.append('?');
        } else {
            bytes.append(char(b));
        }
    }
    if (ok)
        *ok = all;
    return bytes;
}

} // namespace MacRoman
