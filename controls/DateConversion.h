#pragma once

// Day numbers of the Julian Day scheme (day 1 = 25 November 4714 B.C. Gregorian)
// and the dates of four calendars. Years count 1 for A.D. 1 and -1 for 1 B.C.
// Every routine is pure; a result of 0 (or three outputs of 0) means no valid date,
// also for inputs so far out of range that the day number would not fit 32 bits.
//
// Hebrew months: 1 Tishri, 2 Heshvan, 3 Kislev, 4 Tevet, 5 Shevat, 6 Adar I (Adar
// in a year of 12 months), 7 Adar II (only in a year of 13 months), 8 Nisan .. 13 Elul.
// French republican months: 1 Vendemiaire .. 12 Fructidor, 13 the complementary days.

#include <QtGlobal>

// 1 Sunday, 2 Monday .. 7 Saturday.
qint32 DayNumberToWeekday(qint32 n);

qint32 GregorianToDayNumber(qint32 day, qint32 month, qint32 year);
void DayNumberToGregorian(qint32 n, qint32 &day, qint32 &month, qint32 &year);

qint32 JulianToDayNumber(qint32 day, qint32 month, qint32 year);
void DayNumberToJulian(qint32 n, qint32 &day, qint32 &month, qint32 &year);

qint32 HebrewToDayNumber(qint32 day, qint32 month, qint32 year);
void DayNumberToHebrew(qint32 n, qint32 &day, qint32 &month, qint32 &year);
bool IsHebrewLeapYear(qint32 year);

qint32 FrenchToDayNumber(qint32 day, qint32 month, qint32 year);
void DayNumberToFrench(qint32 n, qint32 &day, qint32 &month, qint32 &year);
bool IsFrenchLeapYear(qint32 year);
