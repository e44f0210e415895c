#pragma once
// HTML text of characters: the information window's characters tab and the printed character
// sheets write the same references.

#include <QString>

#include <functional>

namespace HtmlCharacters {

// Letters and digits as themselves, else the named entity, else the decimal reference.
// Without a lookup the HTML5 named references are used.
using EntityLookup = std::function<QString(char32_t)>;
QString htmlForCharacter(char32_t character, const EntityLookup &entity = {});
// The reference alone: a letter gets the numeric reference too.
QString htmlTagForCharacter(char32_t character, const EntityLookup &entity = {});
// The HTML5 named character reference of a code point (without "&" and ";"), or empty.
QString htmlEntityName(char32_t character);

} // namespace HtmlCharacters
