/*
 * Checks the conversions between a running day number and Gregorian, Julian, Hebrew and French
 * Republican dates, and the weekday of a day number. Small wrappers turn the converters'
 * out-parameters into one comparable triple, so that expected dates can be written as brace lists.
 * Known dates pin the numbering down; loops over long ranges then convert there and back, with Qt
 * as the reference for Gregorian and Julian. "No date" is zero in both directions: day number 0,
 * or the triple 0.0.0.
 */
#include "controls/DateConversion.h"

#include <QCalendar>
#include <QDate>
#include <gtest/gtest.h>
#include <limits>

namespace
{

struct Dmy {
    qint32 day, month, year;
    // The loops compare with != as well, which C++20 derives from this defaulted operator.
    bool operator==(const Dmy &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Dmy &d)
{
    return os << d.day << "." << d.month << "." << d.year;
}

Dmy greg(qint32 n)
{
    Dmy r{};
    DayNumberToGregorian(n, r.day, r.month, r.year);
    return r;
}
Dmy jul(qint32 n)
{
    Dmy r{};
    DayNumberToJulian(n, r.day, r.month, r.year);
    return r;
}
Dmy heb(qint32 n)
{
    Dmy r{};
    DayNumberToHebrew(n, r.day, r.month, r.year);
    return r;
}
Dmy fre(qint32 n)
{
    Dmy r{};
    DayNumberToFrench(n, r.day, r.month, r.year);
    return r;
}

const qint32 kJan2000 = 2451545;

TEST(DateConversion, KnownGregorianAndJulianDays)
{
    // Day 1 is 2 January 4713 BC in the Julian calendar, so the day before it would be 0, the
    // value for "no date". The two 1582 rows are neighbours in both calendars: Gregorian dates are
    // counted back beyond 15 October 1582 without a gap.
    struct Case {
        qint32 n;
        Dmy g, j;
    } cases[] = {
        {1, {25, 11, -4714}, {2, 1, -4713}},
        {kJan2000, {1, 1, 2000}, {19, 12, 1999}},
        {2299161, {15, 10, 1582}, {5, 10, 1582}},
        {2299160, {14, 10, 1582}, {4, 10, 1582}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(greg(c.n), c.g) << c.n;
        EXPECT_EQ(jul(c.n), c.j) << c.n;
        EXPECT_EQ(GregorianToDayNumber(c.g.day, c.g.month, c.g.year), c.n);
        EXPECT_EQ(JulianToDayNumber(c.j.day, c.j.month, c.j.year), c.n);
    }
    // Weekdays run from 1 for Sunday to 7 for Saturday, as (n + 1) % 7 + 1: 2460318 divides by 7,
    // which leaves 0 and gives 1.
    EXPECT_EQ(DayNumberToWeekday(2460317), 1); // 7 January 2024 was a Sunday
    EXPECT_EQ(DayNumberToWeekday(kJan2000), 7); // a Saturday
}

TEST(DateConversion, InvalidInputsGiveZero)
{
    // One day before day 1, and so already outside the range. The next line holds the rule that
    // there is no year 0: -1 is followed by 1.
    EXPECT_EQ(GregorianToDayNumber(24, 11, -4714), 0);
    EXPECT_EQ(GregorianToDayNumber(1, 1, 0), 0);
    EXPECT_EQ(GregorianToDayNumber(0, 1, 2000), 0);
    EXPECT_EQ(GregorianToDayNumber(1, 13, 2000), 0);
    EXPECT_EQ(GregorianToDayNumber(32, 1, 2000), 0);
    EXPECT_EQ(JulianToDayNumber(1, 1, -4713), 0);
    EXPECT_EQ(JulianToDayNumber(1, 1, -4714), 0);
    EXPECT_EQ(greg(0), (Dmy{0, 0, 0}));
    EXPECT_EQ(jul(-5), (Dmy{0, 0, 0}));
    // 31 February is not checked against the month: it runs into March.
    EXPECT_EQ(GregorianToDayNumber(31, 2, 2001), GregorianToDayNumber(3, 3, 2001));
    // 2000 is a leap year, so day 31 runs two days past 29 February; in 2001 it runs three days
    // past the 28th.
    EXPECT_EQ(GregorianToDayNumber(31, 2, 2000), GregorianToDayNumber(2, 3, 2000));

    // Far outside every range: no overflow, just no date.
    const qint32 big = std::numeric_limits<qint32>::max();
    const qint32 small = std::numeric_limits<qint32>::min();
    EXPECT_EQ(GregorianToDayNumber(1, 1, big), 0);
    EXPECT_EQ(JulianToDayNumber(1, 1, big), 0);
    EXPECT_EQ(HebrewToDayNumber(1, 1, big), 0);
    EXPECT_EQ(FrenchToDayNumber(big, big, 2), 0);
    EXPECT_EQ(FrenchToDayNumber(small, 1, 1), 0);
    Dmy g = greg(big), j = jul(big), h = heb(big);
    EXPECT_GT(g.year, 5000000);
    EXPECT_GT(j.year, 5000000);
    EXPECT_GT(h.year, 5000000);
    EXPECT_EQ(HebrewToDayNumber(h.day, h.month, h.year), big);
    // Widened to qint64 first, because big + 1 does not fit into a qint32.
    EXPECT_EQ(DayNumberToWeekday(big), (qint64(big) + 1) % 7 + 1);
}

TEST(DateConversion, GregorianAndJulianAgreeWithQtUpToYear3000)
{
    const QCalendar julian(QCalendar::System::Julian);
    const qint32 last = GregorianToDayNumber(31, 12, 3000);
    // Over a million days are compared, so the loop stops at the first difference instead of
    // reporting each day after it.
    for (qint32 n = 1; n <= last; ++n) {
        const QDate q = QDate::fromJulianDay(n);
        const Dmy g = greg(n);
        const QCalendar::YearMonthDay qj = julian.partsFromDate(q);
        const Dmy j = jul(n);
        if (g != Dmy{q.day(), q.month(), q.year()} || j != Dmy{qj.day, qj.month, qj.year}) {
            ADD_FAILURE() << "day " << n << ": " << g << " / " << j;
            break;
        }
        if (GregorianToDayNumber(g.day, g.month, g.year) != n ||
            JulianToDayNumber(j.day, j.month, j.year) != n) {
            ADD_FAILURE() << "back from day " << n;
            break;
        }
    }
}

TEST(DateConversion, KnownHebrewDays)
{
    // Hebrew months count from Tishri as 1. Month 7 is Adar II and exists in leap years only, so
    // Nisan is month 8 in both kinds of year: 1.8.5783 follows directly on month 6, while 5784 has
    // both 14.6 and 14.7.
    struct Case {
        Dmy h;
        Dmy g;
    } cases[] = {
        {{1, 1, 5785}, {3, 10, 2024}},   {{1, 1, 5784}, {16, 9, 2023}},
        {{25, 3, 5785}, {26, 12, 2024}}, {{14, 6, 5784}, {23, 2, 2024}},
        {{14, 7, 5784}, {24, 3, 2024}},  {{15, 8, 5784}, {23, 4, 2024}},
        {{1, 8, 5783}, {23, 3, 2023}},
    };
    for (const Case &c : cases) {
        const qint32 n = GregorianToDayNumber(c.g.day, c.g.month, c.g.year);
        EXPECT_EQ(HebrewToDayNumber(c.h.day, c.h.month, c.h.year), n) << c.h;
        EXPECT_EQ(heb(n), c.h) << c.g;
    }
    EXPECT_EQ(HebrewToDayNumber(1, 1, 5785), 2460587);
    EXPECT_TRUE(IsHebrewLeapYear(5784));
    EXPECT_FALSE(IsHebrewLeapYear(5785));
    // 5783 has 12 months: Nisan follows Adar directly.
    EXPECT_FALSE(IsHebrewLeapYear(5783));
    for (const Dmy bad : {Dmy{1, 0, 5785}, Dmy{1, 14, 5785}, Dmy{31, 1, 5785}, Dmy{1, 1, 0}})
        EXPECT_EQ(HebrewToDayNumber(bad.day, bad.month, bad.year), 0) << bad;
    // The Hebrew calendar starts at 347998 with 1.1.1; the day before has no date.
    EXPECT_EQ(heb(347997), (Dmy{0, 0, 0}));
    EXPECT_EQ(heb(347998), (Dmy{1, 1, 1}));
}

TEST(DateConversion, HebrewRoundTripOfEveryDay1900To2100)
{
    const qint32 from = GregorianToDayNumber(1, 1, 1900), to = GregorianToDayNumber(31, 12, 2100);
    // Starts with the day before the range, so that the first step is checked for continuity too.
    Dmy prev = heb(from - 1);
    for (qint32 n = from; n <= to; ++n) {
        const Dmy h = heb(n);
        const bool monthOk = h.month >= 1 && h.month <= 13 && (h.month != 7 || IsHebrewLeapYear(h.year));
        if (!monthOk || h.day < 1 || h.day > 30 || HebrewToDayNumber(h.day, h.month, h.year) != n) {
            ADD_FAILURE() << "day " << n << " gives " << h;
            break;
        }
        // Days run on by one, or start a month at 1.
        if (h.day != prev.day + 1 && h.day != 1) {
            ADD_FAILURE() << "day " << n << " jumps from " << prev << " to " << h;
            break;
        }
        prev = h;
    }
    // Kislev long after 1 Tishri stays Kislev.
    const qint32 tishri = HebrewToDayNumber(1, 1, 5785);
    // Day 81 of the year: Tishri has 30 days and the second month 29 or 30, which leaves 22 or 21
    // Kislev.
    const Dmy k = heb(tishri + 80);
    EXPECT_EQ(k.month, 3);
    EXPECT_LE(k.day, 30);
}

TEST(DateConversion, FrenchRepublicanDays)
{
    EXPECT_EQ(fre(2375840), (Dmy{1, 1, 1}));
    // Thirteen years of 365 days and the leap days of years 3, 7 and 11 make 4748 days, so 2375840
    // + 4747 is the last day of year 13. Month 13 holds the five or six extra days.
    EXPECT_EQ(fre(2380587), (Dmy{5, 13, 13}));
    EXPECT_EQ(fre(2375839), (Dmy{0, 0, 0}));
    EXPECT_EQ(fre(2380588), (Dmy{0, 0, 0}));
    EXPECT_EQ(FrenchToDayNumber(6, 13, 3), GregorianToDayNumber(22, 9, 1795));
    EXPECT_EQ(FrenchToDayNumber(18, 2, 8), GregorianToDayNumber(9, 11, 1799));
    EXPECT_EQ(fre(GregorianToDayNumber(9, 11, 1799)), (Dmy{18, 2, 8}));
    // The two directions end differently: year 14 is still accepted as input, although the same
    // day number converts to no date above.
    EXPECT_EQ(FrenchToDayNumber(1, 1, 14), 2380588);
    EXPECT_EQ(FrenchToDayNumber(1, 1, 15), 0);
    EXPECT_FALSE(IsFrenchLeapYear(13));
    // Year 3 is a leap year without being divisible by 4, whereas 20, 100 and 400 come out as they
    // would in the Gregorian calendar.
    EXPECT_TRUE(IsFrenchLeapYear(3));
    EXPECT_TRUE(IsFrenchLeapYear(20));
    EXPECT_FALSE(IsFrenchLeapYear(100));
    EXPECT_TRUE(IsFrenchLeapYear(400));
    for (qint32 n = 2375840; n <= 2380587; ++n) {
        const Dmy f = fre(n);
        if (FrenchToDayNumber(f.day, f.month, f.year) != n) {
            ADD_FAILURE() << "day " << n << " gives " << f;
            break;
        }
    }
}

} // namespace
