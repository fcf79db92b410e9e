/*
 * Turns ages into GEDCOM text and back, adds them to dates and measures them between two dates; it
 * also strips empty lines from addresses. Text goes through one lenient parser that fills years,
 * months, days and relation, and the writer builds its text from those same fields. Both date
 * calculations count years without a gap at the epoch and take month lengths from the same
 * Gregorian rule. Parsing can mark the tree as modified and so can adding to a date, but measuring
 * a difference does not.
 */
#include "model/GEDCOMclassesAge.h"

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesTree.h"

#include <climits>

namespace
{

// Years counted from 1 B.C. as 0, so that differences run across the epoch.
int astronomicalYear(int year, bool isbc)
{
    // 44 B.C. becomes -43, so A.D. 1 is 44 years later, which is right because no year 0 lies
    // between.
    return isbc ? 1 - year : year;
}

} // namespace

// Callers here pass the year counted with 1 B.C. as 0, which makes 1 B.C. a leap year. 1900 gives
// 28 days for February, 2000 gives 29.
int DaysInMonth(int month, int year)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
        return 0;
    }
}

QByteArray TAge::GetGEDstr() const
{
    QByteArray r;
    switch (relation) {
    case rel_exact:
        break;
    case rel_more:
        r = ">";
        break;
    case rel_less:
        r = "<";
        break;
    case rel_child:
        r = "CHILD";
        break;
    case rel_infant:
        r = "INFANT";
        break;
    case rel_stillborn:
        r = "STILLBORN";
        break;
    }
    // Each part brings its own leading blank and zero parts are left out; the final trim removes
    // the blank that an exact age would start with.
    if (years > 0) r += ' ' + QByteArray::number(years) + 'y';
    if (months > 0) r += ' ' + QByteArray::number(months) + 'm';
    if (days > 0) r += ' ' + QByteArray::number(days) + 'd';
    return r.trimmed();
}

void TAge::setGEDstr(const QByteArray &text, bool markTree)
{
    // Kept before the reset, because the modified check at the end compares against them.
    const int oldYears = years, oldMonths = months, oldDays = days;
    const QByteArray s = text.trimmed();
    years = months = days = 0;
    relation = rel_exact;

    const QByteArray caps = s.toUpper();
    // These words count only as the whole text, in any case, and leave all three numbers at 0.
    if (caps == "CHILD")
        relation = rel_child;
    else if (caps == "INFANT")
        relation = rel_infant;
    else if (caps == "STILLBORN")
        relation = rel_stillborn;
    else {
        qsizetype i = 0;
        if (s.startsWith('<') || s.startsWith('>')) {
            relation = s[0] == '<' ? rel_less : rel_more;
            i = 1;
        }
        // At most three parts are read, and a skipped sign uses up a round too. The round number
        // also gives a bare number its meaning: "12 3 5" is 12 years, 3 months, 5 days, and in "1y
        // 5" the 5 means months.
        for (int round = 0; round < 3 && i < s.size(); ++round) {
            while (i < s.size() && s[i] == ' ')
                ++i;
            qint64 n = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                n = n * 10 + (s[i] - '0');
                // Capping after each digit keeps n far below the qint64 limit however long the
                // number is, and the mark survives further digits.
                if (n > INT_MAX) n = INT_MAX + qint64(1); // marks an overflow, read as 0 below
                ++i;
            }
            const int value = n > INT_MAX ? 0 : int(n);
            // The unit may follow after blanks and be a whole word: "3 months", "12 yrs".
            qsizetype unit = i;
            while (unit < s.size() && s[unit] == ' ')
                ++unit;
            const char letter = unit < s.size() ? char(s[unit] | 0x20) : 0;
            if (letter == 'y' || letter == 'm' || letter == 'd') {
                (letter == 'y' ? years : letter == 'm' ? months : days) = value;
                i = unit + 1;
                // Skips the rest of the unit word, so that the "onths" of "3 months" is not taken
                // for signs in the next rounds.
                while (i < s.size() && ((s[i] | 0x20) >= 'a' && (s[i] | 0x20) <= 'z'))
                    ++i;
                if (i < s.size() && (s[i] == '.' || s[i] == ',')) ++i;
            } else if (unit < s.size() && s[unit] >= '0' && s[unit] <= '9') {
                // A bare number followed by another: years, months or days by its place.
                (round == 0 ? years : round == 1 ? months : days) = value;
                i = unit;
            } else if (unit >= s.size()) {
                (round == 0 ? years : round == 1 ? months : days) = value;
                i = unit;
            } else {
                i = unit + 1; // a sign the age has no use for
            }
        }
    }

    // Also CHILD and the like change the numbers when they replace an age.
    if (markTree && (years != oldYears || months != oldMonths || days != oldDays))
        MarkTreeModified();
}

void TAge::AddToDate(TDate &dat) const
{
    if (dat.year == 0) return; // nothing to count from
    int year = astronomicalYear(dat.year, dat.isbc);
    int month = dat.month;
    int day = dat.day;

    // For 5 B.C. plus 10 years, -4 becomes 6, which is A.D. 6.
    year += years;
    // Months and days are added only where the date gives them: a year alone
    // plus 3 months is no particular month.
    if (month != 0) {
        month += months;
        while (month > 12) {
            month -= 12;
            ++year;
        }
        if (day != 0) {
            day += days;
            // The length is looked up anew after each carry, since month and year have moved. 31
            // January 1900 plus 1 month starts as 31 February and ends as 3 March.
            for (int len = DaysInMonth(month, year); day > len; len = DaysInMonth(month, year)) {
                day -= len;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
    }

    const bool isbc = year <= 0;
    const int shown = isbc ? 1 - year : year;
    // Checked before the first write, so a refused result leaves no half-changed date.
    if (shown > 0xFFFF || day > 0xFFFF) return; // no representable date; leave it as it was
    const bool changed = dat.year != shown || dat.month != month || dat.day != day;
    dat.year = quint16(shown);
    dat.month = quint16(month);
    dat.day = quint16(day);
    dat.isbc = isbc;
    if (changed && !dat.notreetouch) MarkTreeModified();
}

void TAge::CalcDiff(const TDate &olderDate, const TDate &newerDate)
{
    if (!olderDate.day || !olderDate.month || !olderDate.year || !newerDate.day ||
        !newerDate.month || !newerDate.year)
        return;
    const int oy = astronomicalYear(olderDate.year, olderDate.isbc);
    const int ny = astronomicalYear(newerDate.year, newerDate.isbc);
    int y = ny - oy;
    int m = int(newerDate.month) - int(olderDate.month);
    int d = int(newerDate.day) - int(olderDate.day);
    int laterYear = ny, laterMonth = newerDate.month;
    // Dates given in the wrong order are swapped by sign, so the result is a distance either way;
    // borrowing must then start from the date that is really later.
    if (y < 0 || (y == 0 && m < 0) || (y == 0 && m <= 0 && d < 0)) {
        y = -y;
        m = -m;
        d = -d;
        laterYear = oy;
        laterMonth = olderDate.month;
    }
    if (m < 0) {
        --y;
        m += 12;
    }
    // Borrow whole months back from the later date until the days are not
    // negative: 31 January to 1 March 1900 is 29 days.
    int borrowYear = laterYear, borrowMonth = laterMonth;
    // In that example the days start at -30; February adds 28, January 31, which leaves 29 days
    // and uses up both months.
    while (d < 0 && borrowMonth >= 1 && borrowMonth <= 12) {
        if (--borrowMonth < 1) {
            borrowMonth = 12;
            --borrowYear;
        }
        d += DaysInMonth(borrowMonth, borrowYear);
        --m;
    }
    // Borrowing can take the months below 0 again: 15 March 1900 to 10 March 1901 gives 1 year, -1
    // month, 23 days, which becomes 11 months, 23 days.
    while (m < 0) {
        m += 12;
        --y;
    }
    years = y;
    months = m;
    days = d;
}

QString TAge::GetInfo(const QString &Info, const TRepList *) const
{
    if (Info == QLatin1String("<NEWLINE>")) return Info;
    // Quoted text is a literal and is answered before the empty check, so it appears even without
    // an age.
    if (Info.startsWith(u'"')) return Info.size() >= 2 ? Info.mid(1, Info.size() - 2) : QString();
    // Relation does not count here: CHILD without numbers gives no text.
    if (isempty()) return {};
    if (Info == QLatin1String("YEARS")) return QString::number(years);
    if (Info == QLatin1String("MONTHS")) return QString::number(months);
    if (Info == QLatin1String("DAYS")) return QString::number(days);
    return {};
}

int TAge::GetInfoCount(const QString &) const
{
    return isempty() ? 0 : 1;
}

bool TAddress::Empty()
{
    bool empty = true;
    for (QStringList *list : {&postal, &phones, &fax, &eMail, &WebURL}) {
        // Runs before the test and for every list, so later lists are cleaned even when an earlier
        // one has lines.
        list->removeAll(QString());
        empty = empty && list->isEmpty();
    }
    return empty;
}
