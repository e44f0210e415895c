#pragma once

#include <QString>

// Character names from Debian's copy of the Unicode character database, read once on first
// use. Ideographs of the named ranges get their generated names.
namespace UnicodeNames {

// The name of a code point, or an empty text when the database has none or is missing.
QString nameForCharacter(char32_t character);

} // namespace UnicodeNames
