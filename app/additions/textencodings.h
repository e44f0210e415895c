#pragma once

#include <QByteArray>
#include <QString>

// Windows code pages of old font names and metric files, through iconv.
namespace TextEncodings {

// Bytes of code page 1250 or 1252 as text. Bytes that the code page leaves undefined become
// U+FFFD and clear *ok; an unknown code page gives a null text and clears *ok.
QString decodeCodePage(const QByteArray &bytes, int codePage, bool *ok = nullptr);

// The text in code page 1250 or 1252. Characters the code page lacks become "?" and clear
// *ok; an unknown code page gives a null array and clears *ok.
QByteArray encodeCodePage(const QString &text, int codePage, bool *ok = nullptr);

} // namespace TextEncodings
