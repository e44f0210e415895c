#pragma once

#include <QString>
#include <QStringList>

// A bulleted listing: each line after a bullet and a blank, lines separated by line feeds.
inline QString makeListingForStrings(const QStringList &lines)
{
    QStringList items;
    items.reserve(lines.size());
    for (const QString &line : lines)
        items.append(QStringLiteral("\u2022 ") + line);
    return items.join(QLatin1Char('\n'));
}
