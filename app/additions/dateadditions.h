#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Display texts of the application's stored times, calendar helpers, the locale's number
// formatting, and the 64-bit conversions of texts.
//
// Library dates are whole seconds since 1 January 2001 (the reference date), font-server
// dates whole seconds since 1 January 1970; 0 means "never" in both. Texts use the user's
// locale (QLocale()) and local time zone, in the locale's short formats.

// The current date / date and time.
QString descriptionWithShortDateNoTime();
QString descriptionWithShortDateAndShortTime();

// 0 gives the localized "Never"; a time too large for any calendar gives an empty text.
QString descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(quint64 seconds);
QString descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate(quint64 seconds);
QString descriptionWithDateAndTimeForTimeIntervalSince1970(quint64 seconds);
QString descriptionWithDateForTimeIntervalSince1970(quint64 seconds);
// Shows the date as well as the time.
QString descriptionWithTimeForTimeIntervalSince1970(quint64 seconds);

// The local time of day given as minutes after midnight, on 1 January 1970 (hours past 23
// run into the following days). The font server gives its scheduled backup times this way.
QDateTime dateWithMinutes(quint64 minutes);

// Of the date in local time: weekday 0 (Sunday) to 6 (Saturday); day 1 to 31; month 1 to
// 12; year; number of days of its month.
int dayOfWeek(const QDateTime &date);
int dayOfMonth(const QDateTime &date);
int monthOfYear(const QDateTime &date);
int yearOfCommonEra(const QDateTime &date);
int numberOfDaysInMonth(const QDateTime &date);

// Decimal numbers in the user's locale with grouping separators and no fixed number of
// digits (up to three fraction digits, as the platform's decimal style).
class LeadingFormatter
{
public:
    explicit LeadingFormatter(const QLocale &locale = QLocale());
    QString stringFromNumber(qint64 value) const;
    QString stringFromNumber(double value) const;
    const QLocale &locale() const { return m_locale; }

private:
    QLocale m_locale;
};
LeadingFormatter leadingFormatter();

// 64-bit conversions of texts. A text's integer value is its leading integer (leading
// blanks, optional sign, digits; the rest ignored; 0 when there is none), clamped to the
// 32-bit signed range; it is then sign-extended, so "-1" gives all ones as unsigned.
// The number-object and keyed-coder conversions have no counterpart here: QVariant holds
// qint64, quint64 and double as they are.
qint64 NSIntegerValue(const QString &text);
quint64 NSUIntegerValue(const QString &text);
// The 32-bit value taken as unsigned: "-1" gives 4294967295, "4294967295" gives 2147483647.
quint32 unsignedIntValue(const QString &text);
// The text's leading floating-point number ("." as decimal point in every locale), 0 when
// there is none; out-of-range values give infinity or 0.
double CGFloatValue(const QString &text);
