/*
 * Turns loosely typed values into digit texts, whole numbers and a label colour. What a field may
 * hold while typing is wider than what becomes its value: isPartialStringValid lets accents
 * through, and objectValueForString then drops everything but the digits.
 */
#include "browser/formatters.h"

#include <QPalette>

#include <algorithm>
#include <climits>

namespace {

const QString kDigits = QStringLiteral("0123456789");
// The digits and circumflex, acute, grave, diaeresis and tilde.
const QString kPartialCharacters = QStringLiteral("0123456789^\u00b4`\u00a8~");

} // namespace

QString NumberFormatter::stringForObjectValue(const QVariant &value)
{
    // The type is checked first because toString() would also turn a number such as 42 into text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString NumberFormatter::objectValueForString(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (kDigits.contains(c))
            digits.append(c);
    return digits;
}

bool NumberFormatter::isPartialStringValid(const QString &proposed) const
{
    // Accents count towards the limit too: with a length of 6, "12345^" passes and "123456^" does
    // not.
    if (quint64(proposed.size()) > m_length)
        return false;
    for (const QChar c : proposed)
        if (!kPartialCharacters.contains(c))
            return false;
    return true;
}

int ValueTransformers::numberValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        // Like intValue: the leading whitespace, sign and digits; 0 when there are none.
        const QString text = value.toString().trimmed();
        // For " -42abc" the scan stops after "-42"; for "abc" it stops at 0, and the empty text
        // fails to parse.
        qsizetype end = 0;
        if (end < text.size() && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))
            ++end;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        bool ok = false;
        const qlonglong number = text.left(end).toLongLong(&ok);
        return ok ? int(std::clamp<qlonglong>(number, INT_MIN, INT_MAX)) : 0;
    }
    // intValue truncates, where QVariant::toInt() would round.
    const double number = value.toDouble();
    // Clamped before the cast, since converting a double outside int's range is undefined; -2.7
    // becomes -2.
    return int(std::clamp(number, double(INT_MIN), double(INT_MAX)));
}

QColor ValueTransformers::manageColor(const QVariant &value)
{
    const QPalette palette;
    return value.toBool() ? palette.color(QPalette::Active, QPalette::WindowText)
                          : palette.color(QPalette::Disabled, QPalette::WindowText);
}
