#pragma once

#include <QString>

#include <cstdint>

// The bundle database "CharactersetsForLanguage": one row per language with its id, locale
// identifier, names in English, German and French, and the bit field of the characters a
// face must draw to support it. The rows are made from fontconfig's orthographies and the
// names from iso-codes, both freely licensed and part of the system.
namespace LanguageDatabase {

// The file the language controller reads: a copy among the bundle resources when there is
// one, else one made in the user's cache folder on first use. Empty when none can be made.
QString path();

// Writes a new database file at the path (replacing it atomically); false with a reason.
bool writeDatabase(const QString &path, QString *error = nullptr);

// The stable id of a fontconfig language code: plain 2- or 3-letter codes count their
// letters in base 27 (so "en" is 149); codes with a territory or script take a 30-bit hash
// above 2^30. Never 0.
int32_t languageIdForCode(const QString &code);

// "zh-cn" -> "zh_CN", "und-zmth" -> "und_Zmth", "en" -> "en".
QString localeIdentifierForCode(const QString &code);

} // namespace LanguageDatabase
