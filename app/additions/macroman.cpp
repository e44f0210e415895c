/*
 * Decodes Mac OS Roman one byte at a time through the table in fontfile, so the text has as many
 * UTF-16 units as there were bytes.
 */
#include "additions/macroman.h"

#include "fontfile/macroman.h"

namespace MacRoman {

char16_t toUnicode(unsigned char byte)
{
    return char16_t(fontfile::macRomanToUnicode(byte));
}

QString decode(const char *bytes, qsizetype length)
{
    // Left uninitialized because the loop below writes each position.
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

} // namespace MacRoman
