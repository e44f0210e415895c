#include "additions/dateadditions.h"

#include <QCoreApplication>

#include <QHash>
#include <QLocale>

#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Beyond this QDateTime gives no valid date; such values come only from damaged data.
constexpr quint64 kMaxSeconds = quint64(1) << 45;

QString never()
{
    return QCoreApplication::translate("Localizable", "Never");
}

QDateTime dateSince(const QDateTime &epoch, quint64 seconds)
{
    if (seconds > kMaxSeconds)
        return {};
    return epoch.addSecs(qint64(seconds)).toLocalTime();
}

QDateTime referenceDate() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC); }
QDateTime unixEpoch() { return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC); }

// The shared formatters: date only, and date with time.
QString shortDateNoTime(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return QLocale().toString(date.date(), QLocale::ShortFormat);
}

QString shortDateShortTime(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString describe(quint64 seconds, const QDateTime &epoch, QString (*format)(const QDateTime &))
{
    if (seconds == 0)
        return never();
    return format(dateSince(epoch, seconds));
}

QDate localDate(const QDateTime &date)
{
    return date.toLocalTime().date();
}

// The leading integer of a text clamped to 32 bits, as the platform reads texts.
qint32 intValue(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            value = limit; // saturate; further digits cannot bring it back
    }
    if (negative)
        value = -value;
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

} // namespace

QString descriptionWithShortDateNoTime()
{
    return shortDateNoTime(QDateTime::currentDateTime());
}

QString descriptionWithShortDateAndShortTime()
{
    return shortDateShortTime(QDateTime::currentDateTime());
}

QString descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(quint64 seconds)
{
    if (seconds == 0)
        return never();
    // Each date asks the system for its time zone and the locale for its pattern, and the
    // lists and the information pane show the same dates over and over: the texts are kept
    // for their locale and zone, and for a minute, which is how long a new system time zone
    // can take to show. One set per thread: lists are sorted by these texts on workers.
    struct Texts
    {
        QHash<quint64, QString> bySeconds;
        QLocale locale;
        QByteArray zone;
        std::chrono::steady_clock::time_point made;
    };
    thread_local Texts texts;
    const auto now = std::chrono::steady_clock::now();
    const QLocale locale;
    const char *zone = std::getenv("TZ");
    constexpr qsizetype kMostKept = 4096;
    if (now - texts.made > std::chrono::minutes(1) || locale != texts.locale
        || texts.zone != QByteArrayView(zone ? zone : "") || texts.bySeconds.size() >= kMostKept) {
        texts.bySeconds.clear();
        texts.locale = locale;
        texts.zone = zone ? zone : "";
        texts.made = now;
    }
    if (const auto kept = texts.bySeconds.constFind(seconds); kept != texts.bySeconds.cend())
        return *kept;
    const QString text = shortDateNoTime(dateSince(referenceDate(), seconds));
    texts.bySeconds.insert(seconds, text);
    return text;
}

QString descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate(quint64 seconds)
{
    return describe(seconds, referenceDate(), shortDateShortTime);
}

QString descriptionWithDateAndTimeForTimeIntervalSince1970(quint64 seconds)
{
    return describe(seconds, unixEpoch(), shortDateShortTime);
}

QString descriptionWithDateForTimeIntervalSince1970(quint64 seconds)
{
    return describe(seconds, unixEpoch(), shortDateNoTime);
}

QString descriptionWithTimeForTimeIntervalSince1970(quint64 seconds)
{
    return describe(seconds, unixEpoch(), shortDateShortTime);
}

QDateTime dateWithMinutes(quint64 minutes)
{
    const quint64 hours = minutes / 60;
    // Far beyond any time of day; keeps the day arithmetic inside QDate's range.
    const qint64 days = qint64(std::min<quint64>(hours / 24, quint64(1) << 30));
    return QDateTime(QDate(1970, 1, 1).addDays(days),
                     QTime(int(hours % 24), int(minutes % 60)), Qt::LocalTime);
}

int dayOfWeek(const QDateTime &date)
{
    return localDate(date).dayOfWeek() % 7;
}

int dayOfMonth(const QDateTime &date)
{
    return localDate(date).day();
}

int monthOfYear(const QDateTime &date)
{
    return localDate(date).month();
}

int yearOfCommonEra(const QDateTime &date)
{
    return localDate(date).year();
}

int numberOfDaysInMonth(const QDateTime &date)
{
    return localDate(date).daysInMonth();
}

LeadingFormatter::LeadingFormatter(const QLocale &locale) : m_locale(locale)
{
    // Grouping separators on, whatever options the default locale carried.
    m_locale.setNumberOptions(QLocale::DefaultNumberOptions);
}

QString LeadingFormatter::stringFromNumber(qint64 value) const
{
    return m_locale.toString(value);
}

QString LeadingFormatter::stringFromNumber(double value) const
{
    if (!std::isfinite(value))
        return m_locale.toString(value);
    double rounded = std::round(value * 1000.0) / 1000.0;
    if (!std::isfinite(rounded)) // too large to scale: no fraction digits to round anyway
        rounded = value;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0"
    return m_locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

LeadingFormatter leadingFormatter()
{
    return LeadingFormatter();
}

qint64 NSIntegerValue(const QString &text)
{
    return qint64(intValue(text));
}

quint64 NSUIntegerValue(const QString &text)
{
    return quint64(qint64(intValue(text)));
}

quint32 unsignedIntValue(const QString &text)
{
    return quint32(intValue(text));
}

double CGFloatValue(const QString &text)
{
    const QByteArray bytes = text.trimmed().toUtf8();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // Only digits, a point and an exponent count; "inf", "nan" and hex texts are no numbers.
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the sign of the exponent.
        const char *e = std::find_if(begin, ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = e != ptr ? (e + 1 < ptr && e[1] == '-')
                                   : (*begin == '.' || (*begin == '0' && begin + 1 < ptr
                                                        && begin[1] == '.'));
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}
