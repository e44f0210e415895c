/*
 * Writes a percentage as signed text with one decimal, and orders two records by coverage and then
 * by the name of their face.
 */
#include "library/charactercoveragefontinfo.h"

#include "library/font.h"

#include <QLocale>

#include <cmath>

QString CharacterCoverageFontInfo::_percentageStringFromPercentage(double percentage)
{
    // A base of 0 gives no meaningful ratio.
    if (!std::isfinite(percentage))
        return QStringLiteral("\u2013");
    const QLocale locale;
    // Rounding comes before the sign is chosen, so -0.04 becomes zero tenths and shows as ±0.0,
    // not -0.0.
    const double tenths = std::round(percentage * 10.0); // halves away from zero
    if (tenths == 0)
        return QStringLiteral("\u00B1%1 %").arg(locale.toString(0.0, 'f', 1));
    const QString number = locale.toString(std::fabs(tenths) / 10.0, 'f', 1);
    return (tenths > 0 ? QStringLiteral("+") : QStringLiteral("-")) + number + QStringLiteral(" %");
}

int CharacterCoverageFontInfo::compare(const CharacterCoverageFontInfo &other) const
{
    if (_coveredCharactersCount != other._coveredCharactersCount)
        return _coveredCharactersCount > other._coveredCharactersCount ? -1 : 1;
    // Either face may be gone by now; its name then counts as empty and sorts first among equal
    // counts.
    const FontPtr own = font(), others = other.font();
    const QString mine = own ? own->fullName() : QString();
    const QString theirs = others ? others->fullName() : QString();
    const int result = mine.compare(theirs, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
