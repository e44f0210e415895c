/*
 * Turns a code point into HTML text: ASCII letters and digits can pass through as they are, and
 * anything else becomes a named or a decimal reference, with the name taken from the caller's
 * lookup or from a sorted table.
 */
#include "additions/htmlcharacters.h"

#include <algorithm>
#include <iterator>

namespace HtmlCharacters {

QString htmlForCharacter(char32_t character, const EntityLookup &entity)
{
    if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')
        || (character >= '0' && character <= '9'))
        return QString(QChar(char16_t(character)));
    return htmlTagForCharacter(character, entity);
}

QString htmlTagForCharacter(char32_t character, const EntityLookup &entity)
{
    // A lookup that answers an empty name leads to the decimal form; the built-in table is not
    // tried after it.
    const QString name = entity ? entity(character) : htmlEntityName(character);
    if (!name.isEmpty())
        return QStringLiteral("&%1;").arg(name);
    return QStringLiteral("&#%1;").arg(quint32(character));
}

QString htmlEntityName(char32_t character)
{
    struct Entity
    {
        char32_t code;
        const char *name;
    };
    static constexpr Entity kEntities[] = {
#include "additions/htmlentities.inc"
    };
    const auto *end = std::end(kEntities);
    // Binary search, so the entries must stand in ascending order of code.
    const auto *found = std::lower_bound(std::begin(kEntities), end, character,
                                         [](const Entity &e, char32_t c) { return e.code < c; });
    return found != end && found->code == character ? QString::fromLatin1(found->name) : QString();
}

} // namespace HtmlCharacters
