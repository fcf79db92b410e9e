/*
 * Evaluates formulas with date and time functions and compares the text of each result with a
 * literal or with a serial number built from a QDate. Rows of formula and expected text go through
 * expectValues, while dates whose serial would be unreadable as a literal go through valueOf and
 * serial. Success and error messages share the same tables, since a failed formula also yields
 * text. The tests rest on the fixture's pinned clock only where NOW and TODAY are called.
 */
#include "ParserFunctionsTest.h"

// The built-in functions of dates and times on serial numbers (days since 1899-12-30).

using ParserFunctionsDate = PinnedSystem;

namespace
{
// Turns a calendar date into the text a formula returning its serial number should show. The
// number passes through GeneralNumberText so that both sides compare as text. Literal serials in
// the later tests, such as 38719 for 2 January 2006, tie the numbering to the calendar.
std::string serial(int y, int m, int d)
{
    return GeneralNumberText(zolt::dateToSerial(QDate(y, m, d))).toStdString();
}
} // namespace

TEST_F(ParserFunctionsDate, DateCarriesMonthsAndDays)
{
    // Month 0 is December of the year before, so month -12 of 2000 lies twelve months earlier
    // still, in December 1998. Day 400 of 2000 passes that leap year's 366 days and lands on day
    // 34 of 2001, 3 February. Fractions are cut off before carrying, and a year such as 1 or 1850
    // is taken literally, with no century added.
    const struct {
        const char *code;
        QDate date;
    } cases[] = {
        {"DATE(2000, 13, 1)", QDate(2001, 1, 1)},   {"DATE(2000, 3, 0)", QDate(2000, 2, 29)},
        {"DATE(2000, 0, 1)", QDate(1999, 12, 1)},   {"DATE(2000, 24, 1)", QDate(2001, 12, 1)},
        {"DATE(2000, -1, 1)", QDate(1999, 11, 1)},  {"DATE(2000, -12, 1)", QDate(1998, 12, 1)},
        {"DATE(2001, 2, 29)", QDate(2001, 3, 1)},   {"DATE(2000, 1, 400)", QDate(2001, 2, 3)},
        {"DATE(2000, 1, -30)", QDate(1999, 12, 1)}, {"DATE(1850.9, 6.9, 15.9)", QDate(1850, 6, 15)},
        {"DATE(1, 1, 1)", QDate(1, 1, 1)},          {"DATE(9999, 12, 31)", QDate(9999, 12, 31)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(QString::fromLatin1(c.code)).toStdString(),
                  serial(c.date.year(), c.date.month(), c.date.day()))
            << c.code;

    // A year argument outside the range has its own message, but a date that leaves the range by
    // carrying gets this general one. DATE(9999, 13, 1) has a valid year and fails only because
    // month 13 would be January 10000.
    const QString bad = failed("DATE");
    expectValues({
        {"DATE(0, 1, 1)", "#ERROR DATE() requires the year to be a positive number"},
        {"DATE(0.5, 1, 1)", "#ERROR DATE() requires the year to be a positive number"},
        {"DATE(10000, 1, 1)", "#ERROR DATE() requires the year to be before 9999."},
        {"DATE(2000, 1)", "#ERROR DATE() requires exactly 3 parameters"},
    });
    // Carrying beyond the years 1 to 9999 fails, and huge counts end there quickly.
    for (const char *code :
         {"DATE(9999, 13, 1)", "DATE(1, 0, 1)", "DATE(1, 1, 0)", "DATE(2000, 1, 1000000000000)",
          "DATE(2000, 1, -1000000000000)", "DATE(2000, 100000000000, 1)"})
        EXPECT_EQ(valueOf(QString::fromLatin1(code)), bad) << code;
}

// The edges matter most here. 0.99999999 of a day is 86399.999 seconds, which must read as second
// 59 and not round up to midnight. -693593 is 1 January of year 1, so -693593.5 still truncates to
// a valid day while -693594 does not; 2958466 is the day after 31 December 9999.
TEST_F(ParserFunctionsDate, PartsOfSerialNumbers)
{
    // -1.25 is 29 December 1899, 06:00: the day truncated, the fraction counted forward.
    expectValues({
        {"YEAR(38719.75) & \"-\" & MONTH(38719.75) & \"-\" & DAY(38719.75)", "2006-1-2"},
        {"HOUR(38719.75) & \":\" & MINUTE(38719.75) & \":\" & SECOND(38719.75)", "18:0:0"},
        {"YEAR(-1.25) & \"-\" & MONTH(-1.25) & \"-\" & DAY(-1.25)", "1899-12-29"},
        {"HOUR(-1.25)", "6"},
        {"HOUR(-0.5)", "12"},
        {"YEAR(DATE(1066, 10, 14)) & \"-\" & DAY(DATE(1066, 10, 14))", "1066-14"},
        {"MINUTE(TIME(1, 2, 3)) & \":\" & SECOND(TIME(1, 2, 3))", "2:3"},
        {"SECOND(0.99999999)", "59"},
        {"YEAR(-693593.5)", "1"},
        {"YEAR(-693594)", "#ERROR function YEAR() could not be calculated."},
        {"DAY(2958466)", "#ERROR function DAY() could not be calculated."},
        {"MONTH(\"x\")", "#ERROR MONTH() requires parameter 1 to be a numeric value"},
        {"HOUR()", "#ERROR HOUR() requires exactly one parameter"},
    });
}

TEST_F(ParserFunctionsDate, Time)
{
    // Too large a part carries upwards and whole days are dropped: 90000 seconds are 25 hours,
    // hence 1:00. Negative parts do not borrow from the larger unit, so TIME(1, -1, 0) fails
    // instead of giving 0:59. The message shows the parts after the carry, which is why -25 hours
    // appears as -1.
    expectValues({
        {"TIME(10, 0, 60) = TIME(10, 1, 0)", "TRUE"},
        {"TIME(25, 0, 0) = TIME(1, 0, 0)", "TRUE"},
        {"TIME(0, 0, 90000) = TIME(1, 0, 0)", "TRUE"},
        {"TIME(0, 59, 3600) = TIME(1, 59, 0)", "TRUE"},
        {"TIME(12, 0, 0)", "0.5"},
        {"TIME(6.9, 0, 0)", "0.25"},
        {"TIME(1, -1, 0)", "#ERROR 1:-1:0 is not a valid time."},
        {"TIME(-25, 0, 0)", "#ERROR -1:0:0 is not a valid time."},
        {"TIME(0, 0, -1)", "#ERROR 0:0:-1 is not a valid time."},
    });
}

// The second parameter of WEEKDAY picks the numbering: 1 counts from Sunday as 1, 2 from Monday as
// 1, and 3 from Monday as 0. In these rows 9 acts like 3 and 0 like 1. The month count 2147483647
// is the largest signed 32-bit value, so adding it must end in an error and not wrap round to a
// valid month.
TEST_F(ParserFunctionsDate, WeekdayAndEndOfMonth)
{
    // 1 January 2006 was a Sunday; 29 December 1899 (serial -1) a Friday.
    expectValues({
        {"WEEKDAY(38718)", "1"},
        {"WEEKDAY(38718, 2)", "7"},
        {"WEEKDAY(38718, 3)", "6"},
        {"WEEKDAY(38718, 9)", "6"},
        {"WEEKDAY(38718, 0)", "1"},
        {"WEEKDAY(38719, 2)", "1"},
        {"WEEKDAY(38719, 3)", "0"},
        {"WEEKDAY(38718.9, 1, \"ignored\")", "1"},
        {"WEEKDAY(-1)", "6"},
        {"WEEKDAY()", "#ERROR WEEKDAY() requires at least one parameter"},
        {"EOMONTH(DATE(9999, 12, 1), 1)", "#ERROR function EOMONTH() could not be calculated."},
        {"EOMONTH(1, 2147483647)", "#ERROR function EOMONTH() could not be calculated."},
    });
    EXPECT_EQ(valueOf(QStringLiteral("EOMONTH(DATE(2000, 1, 15.5), 1)")).toStdString(),
              serial(2000, 2, 29));
    EXPECT_EQ(valueOf(QStringLiteral("EOMONTH(DATE(2000, 1, 15), -1)")).toStdString(),
              serial(1999, 12, 31));
    EXPECT_EQ(valueOf(QStringLiteral("EOMONTH(DATE(2000, 1, 15), 12)")).toStdString(),
              serial(2001, 1, 31));
    // -1.5 truncates toward zero to -1, 29 December 1899, so the month's end is the 31st, serial
    // 1.
    EXPECT_EQ(valueOf(QStringLiteral("EOMONTH(-1.5, 0)")).toStdString(), serial(1899, 12, 31));
}

// 15:04:05 is 54245 of 86400 seconds, about 0.628 of a day, hence the bound of 0.6. The string
// behind c_str() lives until the expectValues statement ends, so its pointer must not be moved
// into a list built earlier.
TEST_F(ParserFunctionsDate, NowAndTodayReadTheClock)
{
    // The pinned clock stands at 2 January 2006, 15:04:05.
    expectValues({
        {"TODAY()", serial(2006, 1, 2).c_str()},
        {"TEXT(NOW(), \"yyyy-mm-dd hh:mm:ss\")", "2006-01-02 15:04:05"},
        {"NOW() - TODAY() > 0.6", "TRUE"},
        {"NOW(1)", "#ERROR NOW() does not require parameters"},
        {"TODAY(1)", "#ERROR TODAY() does not require parameters"},
    });
}
