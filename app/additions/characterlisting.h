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

// Fills the placeholders %@, %d, %u and %ld of a localized text in order.
inline QString fillPlaceholders(const QString &format, const QStringList &values)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar kind = format[i + 1];
            qsizetype length = 0;
            if (kind == QLatin1Char('@') || kind == QLatin1Char('d') || kind == QLatin1Char('u'))
                length = 2;
            else if (format.mid(i + 1, 2) == QLatin1String("ld"))
                length = 3;
            if (length) {
                result += values.value(next++);
                i += length - 1;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}
