// Built-in functions of dates and times: serial numbers of days since 1899-12-30 with
// the time of day as fraction.

#include "templates/ParserFunctionsIntern.h"

#include "platform/Clock.h"

#include <cmath>

namespace builtins
{

namespace
{

// On false the node already holds the error, so the caller just returns.
bool numbers(TParserTree *p, int count)
{
    p->CheckParamCt(count);
    checkAll(p, vtNumeric);
    return ok(p);
}

// Years reached by carrying months or days must stay within 1 to 9999.
void checkYear(qint64 year)
{
    if (year < 1 || year > 9999) fail("year out of range");
}

// Months beyond 1..12 carry into the year: 13 is January of the next year, 0 December of
// the year before.
void carryMonths(qint64 &year, qint64 &month)
{
    if (month > 12) {
        // Has to run before the next step, which repairs multiples of 12: month 24 of 2020 becomes
        // month 0 of 2022 here and then December 2021.
        year += month / 12;
        month %= 12;
    }
    if (month < 1) {
        // Month 0 goes back one year to December, -1 to November; -12 goes back two years, as 12 /
        // 12 + 1 is 2.
        year -= -month / 12 + 1;
        month = 12 - -month % 12;
    }
    checkYear(year);
}

int daysInMonth(qint64 year, qint64 month)
{
    return QDate(int(year), int(month), 1).daysInMonth();
}

void fnDate(TParserTree *p)
{
    if (!numbers(p, 3)) return;
    // Held in 64 bits because whole() can return the limits of int, and carrying adds to them.
    qint64 year = whole(num(p, 0));
    qint64 month = whole(num(p, 1));
    qint64 day = whole(num(p, 2));
    if (year < 1) {
        setError(p, QStringLiteral("DATE() requires the year to be a positive number"));
        return;
    }
    if (year > 9999) {
        setError(p, QStringLiteral("DATE() requires the year to be before 9999."));
        return;
    }
    // Months are settled before days, since the length of a month depends on the final year and
    // month.
    carryMonths(year, month);
    // Each step checks the year, so even a day count of billions ends within 9999 years.
    while (day > daysInMonth(year, month)) {
        // DATE(2024, 1, 60) takes off the 31 days of January and stops at 29 February.
        day -= daysInMonth(year, month);
        if (++month > 12) {
            month = 1;
            checkYear(++year);
        }
    }
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            checkYear(--year);
        }
        // The length added is that of the month stepped back to: day 0 of March 2024 becomes 29
        // February.
        day += daysInMonth(year, month);
    }
    if (!QDate(int(year), int(month), int(day)).isValid()) {
        setError(p, QStringLiteral("%1-%2-%3 is not a valid date.").arg(year).arg(month).arg(day));
        return;
    }
    setNumber(p, dateSerial(year, int(month), int(day)));
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

// The field is a template argument, so each instance is a plain function that fits the
// registration table. A serial of 0.75 gives hour 18.
template <Part What> void fnPart(TParserTree *p)
{
    if (!numbers(p, 1)) return;
    const QDateTime dt = serialDateTime(num(p, 0));
    int v = 0;
    switch (What) {
    case Part::Year:
        v = dt.date().year();
        break;
    case Part::Month:
        v = dt.date().month();
        break;
    case Part::Day:
        v = dt.date().day();
        break;
    case Part::Hour:
        v = dt.time().hour();
        break;
    case Part::Minute:
        v = dt.time().minute();
        break;
    case Part::Second:
        v = dt.time().second();
        break;
    }
    setNumber(p, v);
}

void fnEoMonth(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    // The day of the start is not used, so 31 January 2024 plus one month gives 29 February
    // without a day to carry.
    const QDate start = serialDateTime(num(p, 0)).date();
    qint64 year = start.year();
    qint64 month = start.month() + qint64(whole(num(p, 1)));
    carryMonths(year, month);
    setNumber(p, dateSerial(year, int(month), daysInMonth(year, month)));
}

void fnNow(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) setNumber(p, zolt::Clock::now());
}

void fnToday(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) setNumber(p, zolt::dateToSerial(zolt::Clock::nowDateTime().date()));
}

void fnTime(TParserTree *p)
{
    if (!numbers(p, 3)) return;
    qint64 hour = whole(num(p, 0));
    qint64 minute = whole(num(p, 1));
    qint64 second = whole(num(p, 2));
    // Seconds must carry before minutes: 23:59:60 becomes 23:60:00, then 24:00:00, and ends as 0.
    // Negative minutes or seconds do not borrow from the larger unit but are refused below.
    if (second >= 60) {
        minute += second / 60;
        second %= 60;
    }
    if (minute >= 60) {
        hour += minute / 60;
        minute %= 60;
    }
    hour %= 24;
    if (hour < 0 || minute < 0 || second < 0) {
        setError(p,
                 QStringLiteral("%1:%2:%3 is not a valid time.").arg(hour).arg(minute).arg(second));
        return;
    }
    // The floating point divisor keeps the fraction: 2:30:00 is 9000 seconds, about 0.104;
    // whole-number division would give 0.
    setNumber(p, (hour * 3600 + minute * 60 + second) / 86400.0L);
}

void fnWeekday(TParserTree *p)
{
    // Parameters after the second are ignored.
    p->CheckParamCtMin(1);
    p->CheckParamType(0, vtNumeric);
    if (p->HasParam(1)) p->CheckParamType(1, vtNumeric);
    if (!ok(p)) return;
    // A missing type counts as 1; 0 is raised to 1 and 9 lowered to 3.
    const int type = p->HasParam(1) ? std::clamp(whole(num(p, 1)), 1, 3) : 1;
    const int dow = serialDateTime(num(p, 0)).date().dayOfWeek(); // Monday 1 .. Sunday 7
    // Sunday gives 1, 7 or 6 for types 1, 2 and 3; Monday gives 2, 1 or 0.
    setNumber(p, type == 1 ? dow % 7 + 1 : (type == 2 ? dow : dow - 1));
}

} // namespace

void RegisterDateFunctions()
{
    const struct {
        const char *name;
        TBuiltinFunction fn;
    } table[] = {
        {"DATE", fnDate},
        {"DAY", fnPart<Part::Day>},
        {"EOMONTH", fnEoMonth},
        {"HOUR", fnPart<Part::Hour>},
        {"MINUTE", fnPart<Part::Minute>},
        {"MONTH", fnPart<Part::Month>},
        {"NOW", fnNow},
        {"SECOND", fnPart<Part::Second>},
        {"TIME", fnTime},
        {"TODAY", fnToday},
        {"WEEKDAY", fnWeekday},
        {"YEAR", fnPart<Part::Year>},
    };
    for (const auto &row : table)
        RegisterBuiltinFunction(QString::fromLatin1(row.name), row.fn);
}

} // namespace builtins
