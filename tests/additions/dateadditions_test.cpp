/*
 * Checks the texts and calendar fields made from stored times, and the parsing and formatting of
 * numbers. Times arrive as unsigned seconds counted from 1970 or from 2001, and their text depends
 * on the process-wide time zone and default locale. A fixture therefore sets both before each date
 * test and restores them after it. The number tests at the end do without the fixture and name the
 * locale they need themselves.
 */
#include "additions/dateadditions.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace dateadditions_test {

namespace {

// Central European time with its daylight-saving rule, written out so no zone database is
// needed, and a fixed locale.
class DateAdditionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old value is copied into a string, because the pointer from getenv() may become
        // invalid once setenv() is called. Whether the variable existed is kept apart, since unset
        // and empty mean different things.
        const char *old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        m_oldTz = old ? old : "";
        // In this notation the sign is reversed: -1 means one hour ahead of UTC. Summer time runs
        // from the last Sunday in March to the last Sunday in October, ending at three o'clock.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // Makes the C library read the changed variable.
        tzset();
        m_oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // A variable that was not set before has to be removed again, not left empty.
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        QLocale::setDefault(m_oldLocale);
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
    QLocale m_oldLocale;
};

// 2012-02-29 11:30:15 UTC, 12:30:15 in Berlin.
constexpr quint64 kLeapDay1970 = 1330515015;
// 978307200 seconds lie between the starts of 1970 and 2001 in UTC. The same moment is therefore
// 352207815 when counted from 2001.
constexpr quint64 kLeapDay2001 = kLeapDay1970 - 978307200;

} // namespace

TEST_F(DateAdditionsTest, DescriptionsOfStoredTimes)
{
    // The functions share one signature, so a row can pair any of them with seconds counted from
    // its own epoch.
    struct Case { QString (*describe)(quint64); quint64 seconds; const char *expected; };
    const Case cases[] = {
        {descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate, kLeapDay2001, "29.02.12"},
        {descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate, kLeapDay2001, "29.02.12 12:30"},
        {descriptionWithDateAndTimeForTimeIntervalSince1970, kLeapDay1970, "29.02.12 12:30"},
        {descriptionWithDateForTimeIntervalSince1970, kLeapDay1970, "29.02.12"},
        // The time text shows the date as well.
        {descriptionWithTimeForTimeIntervalSince1970, kLeapDay1970, "29.02.12 12:30"},
        // Summer time.
        {descriptionWithDateAndTimeForTimeIntervalSince1970, 1340969400, "29.06.12 13:30"},
        {descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate, 1, "01.01.01"},
        // Damaged values: no date, no crash.
        {descriptionWithDateAndTimeForTimeIntervalSince1970, ~quint64(0), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.describe(c.seconds), QString::fromUtf8(c.expected)) << c.seconds;
}

// The texts of stored dates are kept, yet follow a new locale and a new zone at once.
TEST_F(DateAdditionsTest, AKeptDateTextFollowsTheLocaleAndTheZone)
{
    // 2012-02-29 23:30 UTC is already the first of March in Berlin.
    constexpr quint64 lateOnLeapDay = kLeapDay2001 + 12 * 3600;
    // What to set before asking, and the text the same stored moment must then have.
    struct Step
    {
        const char *zone;
        QLocale locale;
        const char *text;
    };
    // Each step changes either the zone or the locale, never both, so a text kept too long points
    // to the setting that was missed.
    const Step steps[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", QLocale(QLocale::German, QLocale::Germany), "01.03.12"},
        {"UTC0", QLocale(QLocale::German, QLocale::Germany), "29.02.12"},
        {"UTC0", QLocale(QLocale::English, QLocale::UnitedStates), "2/29/12"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QLocale(QLocale::English, QLocale::UnitedStates), "3/1/12"},
    };
    for (const Step &step : steps) {
        setenv("TZ", step.zone, 1);
        tzset();
        QLocale::setDefault(step.locale);
        // Asked twice: the first call has to notice the new setting, the second may answer from
        // the kept text and must say the same.
        for (int asked = 0; asked < 2; ++asked)
            EXPECT_EQ(descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(lateOnLeapDay).toStdString(),
                      step.text)
                << step.zone << " " << step.locale.name().toStdString();
    }
}

TEST_F(DateAdditionsTest, ZeroIsNeverWhicheverEpoch)
{
    // Zero stands for no date in all of these, so the first second of an epoch cannot be shown as
    // a date. One second later can, as the 01.01.01 in the table above shows.
    for (auto describe : {descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate,
                          descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate,
                          descriptionWithDateAndTimeForTimeIntervalSince1970,
                          descriptionWithDateForTimeIntervalSince1970,
                          descriptionWithTimeForTimeIntervalSince1970})
        EXPECT_EQ(describe(0), QStringLiteral("Never"));
}

TEST_F(DateAdditionsTest, CurrentDateTexts)
{
    // The expected text is built with the default locale set by the fixture.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(descriptionWithShortDateNoTime(), today);
    // Only the beginning is compared, because the time that follows depends on the clock.
    EXPECT_TRUE(descriptionWithShortDateAndShortTime().startsWith(today));
}

TEST_F(DateAdditionsTest, DateWithMinutesIsLocalTimeOnFirstOfJanuary1970)
{
    // The minutes are counted from local midnight. Values beyond a day run on into the next one:
    // 25 * 60 + 5 gives 01:05 on the second of January.
    struct Case { quint64 minutes; QDate date; QTime time; };
    const Case cases[] = {
        {90, {1970, 1, 1}, {1, 30}},
        {0, {1970, 1, 1}, {0, 0}},
        {23 * 60 + 59, {1970, 1, 1}, {23, 59}},
        {25 * 60 + 5, {1970, 1, 2}, {1, 5}},
    };
    for (const Case &c : cases) {
        const QDateTime date = dateWithMinutes(c.minutes);
        EXPECT_EQ(date.date(), c.date) << c.minutes;
        EXPECT_EQ(date.time(), c.time) << c.minutes;
        EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
    }
    // Local midnight in Berlin is 23:00 UTC the day before.
    EXPECT_EQ(dateWithMinutes(0).toSecsSinceEpoch(), -3600);
    // The largest possible count must still produce a valid date; which one is left open.
    EXPECT_TRUE(dateWithMinutes(~quint64(0)).isValid());
}

TEST_F(DateAdditionsTest, CalendarFieldsInLocalTime)
{
    // 2012-02-26 was a Sunday; 23:30 UTC on the Saturday is already Sunday in Berlin.
    const QDateTime sundayInBerlin(QDate(2012, 2, 25), QTime(23, 30), Qt::UTC);
    // Days are numbered from 0 for Sunday to 6 for Saturday, unlike Qt, which counts Monday as 1
    // and Sunday as 7.
    EXPECT_EQ(dayOfWeek(sundayInBerlin), 0);
    EXPECT_EQ(dayOfMonth(sundayInBerlin), 26);
    EXPECT_EQ(dayOfWeek(QDateTime(QDate(2012, 3, 3), QTime(12, 0))), 6);
    // Every day of the leap month must give 29, so the answer depends on month and year and not on
    // the day.
    for (int day = 1; day <= 29; ++day)
        EXPECT_EQ(numberOfDaysInMonth(QDateTime(QDate(2012, 2, day), QTime(12, 0))), 29);
    EXPECT_EQ(numberOfDaysInMonth(QDateTime(QDate(2011, 2, 1), QTime(12, 0))), 28);
    // In Berlin this is half past midnight on the first of January, so both year and month have to
    // come from local time.
    const QDateTime newYear(QDate(2012, 12, 31), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(yearOfCommonEra(newYear), 2013);
    EXPECT_EQ(monthOfYear(newYear), 1);
}

TEST(LeadingFormatter, DecimalWithGroupingAndNoFixedDigits)
{
    const LeadingFormatter us(QLocale(QLocale::English, QLocale::UnitedStates));
    const LeadingFormatter de(QLocale(QLocale::German, QLocale::Germany));
    // The cast selects the integer version; the values with decimals below go through the
    // floating-point one.
    EXPECT_EQ(us.stringFromNumber(qint64(1234567)), "1,234,567");
    EXPECT_EQ(de.stringFromNumber(qint64(1234567)), "1.234.567");
    EXPECT_EQ(us.stringFromNumber(1234.5), "1,234.5");
    EXPECT_EQ(de.stringFromNumber(99.125), "99,125");
    EXPECT_EQ(us.stringFromNumber(2.0), "2");
    // The sum is slightly more than 0.3 in binary. Rounding to at most three decimals and dropping
    // trailing zeros hides that.
    EXPECT_EQ(us.stringFromNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(us.stringFromNumber(1.0 / 3.0), "0.333");
    // Rounds to zero and must then lose its minus sign too.
    EXPECT_EQ(us.stringFromNumber(-0.0001), "0");

    QLocale plain(QLocale::English, QLocale::UnitedStates);
    // The formatter groups digits even when the locale it is given has grouping switched off.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(LeadingFormatter(plain).stringFromNumber(qint64(1000)), "1,000");
}

TEST(Bit64Additions, TextConversions)
{
    // One text is read in three ways. The value is first limited to the signed 32-bit range and
    // then converted, so -1 becomes the largest unsigned number of each width, while 4294967295
    // ends as 2147483647 even in the unsigned results.
    struct Case { const char *text; qint64 integer; quint64 unsigned64; quint32 unsigned32; };
    const Case cases[] = {
        {"0", 0, 0, 0},
        {"42", 42, 42, 42},
        {"  +7 pt", 7, 7, 7},
        {"-1", -1, 0xFFFFFFFFFFFFFFFFull, 4294967295u},
        {"-2147483648", -2147483648LL, 0xFFFFFFFF80000000ull, 2147483648u},
        {"2147483647", 2147483647, 2147483647, 2147483647},
        // Clamped to the 32-bit range before anything else.
        {"4294967295", 2147483647, 2147483647, 2147483647},
        {"99999999999999999999999", 2147483647, 2147483647, 2147483647},
        {"-99999999999", -2147483648LL, 0xFFFFFFFF80000000ull, 2147483648u},
        {"12.9", 12, 12, 12},
        {"1e3", 1, 1, 1},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"- 5", 0, 0, 0},
        {"\n\t-0012x", -12, 0xFFFFFFFFFFFFFFF4ull, 4294967284u},
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit: "\n\t-0012x" gives -12 and "12.9" gives 12. A sign not directly followed by a
    // digit gives 0.
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NSIntegerValue(text), c.integer) << c.text;
        EXPECT_EQ(NSUIntegerValue(text), c.unsigned64) << c.text;
        EXPECT_EQ(unsignedIntValue(text), c.unsigned32) << c.text;
    }
}

TEST(Bit64Additions, FloatingPointTexts)
{
    // Independent of the locale's decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The longest leading number counts, so "3,7" gives 3 even under a German locale. Words such
    // as "inf" and hexadecimal notation are not read as such, but a decimal number too large for a
    // double becomes infinite.
    struct Case { const char *text; double value; };
    const Case cases[] = {
        {"1.5", 1.5},       {"  -2.25abc", -2.25}, {"+.5", 0.5},   {"1e3", 1000.0},
        {"3,7", 3.0},       {"abc", 0.0},          {"", 0.0},      {"0x10", 0.0},
        {"inf", 0.0},       {"nan", 0.0},          {"-1e-999", -0.0}, {"1e999", INFINITY},
        {"-1e999", -INFINITY},
    };
    // Exact comparison works because the finite values here have exact binary forms. Zero and
    // negative zero compare equal, so the sign of the underflowing "-1e-999" is not checked.
    for (const Case &c : cases)
        EXPECT_EQ(CGFloatValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace dateadditions_test
