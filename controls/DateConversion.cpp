#include "controls/DateConversion.h"

#include <limits>

// All arithmetic runs on 64 bits, so that no input, however wild, overflows;
// results that do not fit a positive 32-bit day number count as no date.

namespace
{

constexpr qint64 kPartsPerDay = 25920;
constexpr qint64 kPartsPerMonth = 765433;
constexpr qint64 kPartsPerCycle = 179876755; // 235 months
constexpr qint64 kFirstMolad = 31524;
constexpr qint64 kHebrewEpoch = 347997;
// Far beyond any day number that fits 32 bits (about 5.8 million years).
constexpr qint64 kMaxYear = 6000000;

constexpr int kMonthsInYear[19] = {12, 12, 13, 12, 12, 13, 12, 13, 12, 12,
                                   13, 12, 12, 13, 12, 12, 13, 12, 13};
constexpr int kMonthsBefore[19] = {0,   12,  24,  37,  49,  61,  74,  86,  99, 111,
                                   123, 136, 148, 160, 173, 185, 197, 210, 222};

qint32 fit(qint64 n)
{
    return n > 0 && n <= std::numeric_limits<qint32>::max() ? qint32(n) : 0;
}

void zero(qint32 &day, qint32 &month, qint32 &year)
{
    day = month = year = 0;
}

// The month and year shift shared by the Gregorian and Julian forms.
void shiftedYearMonth(qint64 year, qint64 month, qint64 &y, qint64 &m)
{
    y = year < 0 ? year + 4801 : year + 4800;
    if (month > 2) {
        m = month - 3;
    } else {
        m = month + 9;
        --y;
    }
}

// Day of year (from March) to day and month; the year moves on for January and February.
void monthDayFromShifted(qint64 dayofyear, qint64 &year, qint32 &day, qint32 &month)
{
    const qint64 t = dayofyear * 5 - 3;
    qint64 m = t / 153;
    day = qint32((t % 153) / 5 + 1);
    if (m < 10) {
        m += 3;
    } else {
        ++year;
        m -= 9;
    }
    month = qint32(m);
    year -= 4800;
    if (year <= 0) --year;
}

struct Molad {
    qint64 day = 0;
    qint64 parts = 0;
};

Molad MoladOfCycle(qint64 cycle)
{
    const qint64 total = kFirstMolad + cycle * kPartsPerCycle;
    return {total / kPartsPerDay, total % kPartsPerDay};
}

void advance(Molad &m, qint64 months)
{
    m.parts += kPartsPerMonth * months;
    m.day += m.parts / kPartsPerDay;
    m.parts %= kPartsPerDay;
}

// The day (counted from the Hebrew epoch) of 1 Tishri of the year in metonic
// position metonic whose molad is given, after the postponement rules.
qint64 TishriOneDay(int metonic, const Molad &molad)
{
    qint64 day = molad.day;
    int weekday = int(day % 7);
    const bool leap = metonic == 2 || metonic == 5 || metonic == 7 || metonic == 10 ||
                      metonic == 13 || metonic == 16 || metonic == 18;
    const bool lastLeap = metonic == 0 || metonic == 3 || metonic == 6 || metonic == 8 ||
                          metonic == 11 || metonic == 14 || metonic == 17;
    if (molad.parts >= 19440 || (!leap && weekday == 2 && molad.parts >= 9924) ||
        (lastLeap && weekday == 1 && molad.parts >= 16789)) {
        ++day;
        weekday = weekday == 6 ? 0 : weekday + 1;
    }
    if (weekday == 0 || weekday == 3 || weekday == 5) ++day;
    return day;
}

// Days from the epoch to 1 Tishri of year (at least 1).
qint64 HebrewYearStart(qint64 year)
{
    const qint64 cycle = (year - 1) / 19;
    const int metonic = int((year - 1) % 19);
    Molad m = MoladOfCycle(cycle);
    advance(m, kMonthsBefore[metonic]);
    return TishriOneDay(metonic, m);
}

bool leapHebrew(qint64 year)
{
    return kMonthsInYear[(year - 1) % 19] == 13;
}

qint64 hebrewToDays(qint64 day, qint64 month, qint64 year)
{
    const qint64 s = HebrewYearStart(year);
    const qint64 s2 = HebrewYearStart(year + 1);
    qint64 r = 0;
    switch (month) {
    case 1: r = s + day - 1; break;
    case 2: r = s + day + 29; break;
    case 3: {
        const qint64 length = s2 - s;
        r = (length == 355 || length == 385) ? s + day + 59 : s + day + 58;
        break;
    }
    case 4:
    case 5:
    case 6: {
        const qint64 a = leapHebrew(year) ? 59 : 29;
        static constexpr qint64 back[3] = {237, 208, 178};
        r = s2 + day - a - back[month - 4];
        break;
    }
    default: {
        static constexpr qint64 back[7] = {207, 178, 148, 119, 89, 60, 30};
        r = s2 + day - back[month - 7];
        break;
    }
    }
    return r + kHebrewEpoch;
}

} // namespace

qint32 DayNumberToWeekday(qint32 n)
{
    return qint32((qint64(n) + 1) % 7 + 1);
}

qint32 GregorianToDayNumber(qint32 day, qint32 month, qint32 year)
{
    if (year == 0 || year < -4714 || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return 0;
    if (year == -4714 && (month < 11 || (month == 11 && day < 25))) return 0;
    qint64 y, m;
    shiftedYearMonth(year, month, y, m);
    return fit((y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (m * 153 + 2) / 5 + day - 32045);
}

void DayNumberToGregorian(qint32 n, qint32 &day, qint32 &month, qint32 &year)
{
    if (n <= 0) return zero(day, month, year);
    qint64 t = 4 * qint64(n) + 128179;
    const qint64 century = t / 146097;
    t = (t % 146097) / 4 * 4 + 3;
    qint64 y = century * 100 + t / 1461;
    monthDayFromShifted((t % 1461) / 4 + 1, y, day, month);
    year = qint32(y);
}

qint32 JulianToDayNumber(qint32 day, qint32 month, qint32 year)
{
    if (year == 0 || year < -4713 || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return 0;
    if (year == -4713 && month == 1 && day == 1) return 0;
    qint64 y, m;
    shiftedYearMonth(year, month, y, m);
    return fit(y * 1461 / 4 + (m * 153 + 2) / 5 + day - 32083);
}

void DayNumberToJulian(qint32 n, qint32 &day, qint32 &month, qint32 &year)
{
    if (n <= 0) return zero(day, month, year);
    const qint64 t = 4 * qint64(n) + 128331;
    qint64 y = t / 1461;
    monthDayFromShifted((t % 1461) / 4 + 1, y, day, month);
    year = qint32(y);
}

bool IsHebrewLeapYear(qint32 year)
{
    return year >= 1 && leapHebrew(year);
}

qint32 HebrewToDayNumber(qint32 day, qint32 month, qint32 year)
{
    if (year < 1 || year > kMaxYear || day < 1 || day > 30 || month < 1 || month > 13) return 0;
    return fit(hebrewToDays(day, month, year));
}

// The year is found from its start (1 Tishri), the month by the starts of the
// months of that year, so every day maps to exactly one date that converts back.
void DayNumberToHebrew(qint32 n, qint32 &day, qint32 &month, qint32 &year)
{
    if (n <= kHebrewEpoch) return zero(day, month, year);
    const qint64 d = qint64(n) - kHebrewEpoch;
    // A mean year is 6939.69 / 19 days; the estimate is off by at most one year.
    qint64 y = d * 19 * kPartsPerDay / (kPartsPerCycle) + 1;
    if (y < 1) y = 1;
    while (y > 1 && HebrewYearStart(y) > d)
        --y;
    while (HebrewYearStart(y + 1) <= d)
        ++y;
    const bool leap = leapHebrew(y);
    qint64 found = 1, start = hebrewToDays(1, 1, y);
    for (qint64 m = 2; m <= 13; ++m) {
        if (m == 7 && !leap) continue;
        const qint64 s = hebrewToDays(1, m, y);
        if (s > n) break;
        found = m;
        start = s;
    }
    year = qint32(y);
    month = qint32(found);
    day = qint32(n - start + 1);
}

bool IsFrenchLeapYear(qint32 year)
{
    if (year == 3 || year == 7 || year == 11 || year == 15) return true;
    if (year < 20 || year % 4 != 0) return false;
    if (year >= 100 && year % 100 == 0) return year >= 400 && year % 400 == 0;
    return true;
}

qint32 FrenchToDayNumber(qint32 day, qint32 month, qint32 year)
{
    if (year == 1) return fit(qint64(month) * 30 + day + 2375809);
    if (year < 2 || year > 14) return 0;
    qint64 r = 2375840;
    for (qint32 y = 1; y <= year - 2; ++y)
        r += IsFrenchLeapYear(y) ? 366 : 365;
    r += qint64(month) * 30 + day + 335;
    if (!IsFrenchLeapYear(year - 1)) --r;
    return fit(r);
}

void DayNumberToFrench(qint32 n, qint32 &day, qint32 &month, qint32 &year)
{
    if (n < 2375840 || n > 2380587) return zero(day, month, year);
    qint32 rest = n - 2375840; // days after 1 Vendemiaire I
    qint32 y = 1;
    for (;;) {
        const qint32 len = IsFrenchLeapYear(y) ? 366 : 365;
        if (rest < len) break;
        rest -= len;
        ++y;
    }
    year = y;
    month = rest / 30 + 1;
    day = rest % 30 + 1;
}
