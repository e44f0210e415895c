#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

// Keeps a text field to a bounded run of digits (store material numbers, card numbers).
class NumberFormatter
{
public:
    explicit NumberFormatter(quint64 length) : m_length(length) {}

    quint64 length() const { return m_length; }
    // Text values as they are; nothing for any other value.
    static QString stringForObjectValue(const QVariant &value);
    // The digits of the text, in order.
    static QString objectValueForString(const QString &text);
    // Whether the field may hold the proposed text: at most `length` characters, each a digit
    // or one of the accents a keyboard shows while composing.
    bool isPartialStringValid(const QString &proposed) const;

private:
    quint64 m_length;
};

namespace ValueTransformers {
// Any value as a 32-bit whole number (leading digits of a text, 0 for none).
int numberValue(const QVariant &value);
// The text colour of a label bound to a boolean preference: dimmed when off.
QColor manageColor(const QVariant &value);
}
