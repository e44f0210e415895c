#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Debian's copy of the Unicode character database, "UnicodeData.txt" ("code;name;...").
namespace UnicodeData {

// The whole file; null with a warning when it is missing.
QByteArray readFile();

// Every line with a valid code point (at most U+10FFFF): the code, its name field, the
// whole line and the line's offset in `data`.
void forEachEntry(const QByteArray &data,
                  const std::function<void(char32_t code, QByteArrayView name, QByteArrayView line,
                                           qsizetype offset)> &entry);

} // namespace UnicodeData
