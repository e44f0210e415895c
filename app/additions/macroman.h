#pragma once

#include <QByteArray>
#include <QString>

// Mac OS Roman, from our own table (0xDB is the euro sign, as since Mac OS 8.5), so that
// names and texts of old Macintosh fonts and files read the same on every system.
namespace MacRoman {

// Every byte has a character, so decoding never fails.
QString decode(const QByteArray &bytes);
QString decode(const char *bytes, qsizetype length);

// The character of one byte.
char16_t toUnicode(unsigned char byte);

} // namespace MacRoman
