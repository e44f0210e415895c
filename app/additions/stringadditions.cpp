#include "additions/stringadditions.h"

QString sqlString(const QString &text)
{
    if (!text.contains(QLatin1Char('\'')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}
