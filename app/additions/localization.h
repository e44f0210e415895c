#pragma once

#include <QString>

// The localized form of a user-visible text. The English text is the key; the string table
// ("Localizable" when none is named, or e.g. "LocalizableSpecial") is the translation context.
QString localizedString(const char *english, const char *table = nullptr);
