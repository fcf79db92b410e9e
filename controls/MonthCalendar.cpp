#include "controls/MonthCalendar.h"

TMonthCalendar::TMonthCalendar(QCalendar calendar, QWidget *parent)
    : QCalendarWidget(parent), FCalendar(calendar)
{
    setCalendar(calendar);
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The grid can show far more than genealogy needs; day 1 of year 1 to 9999.
    setDateRange(QDate(1, 1, 1, FCalendar), QDate(9999, 12, 31, FCalendar));
}

QCalendar::YearMonthDay TMonthCalendar::parts() const
{
    return FCalendar.partsFromDate(selectedDate());
}

int TMonthCalendar::Get(int index) const
{
    const QCalendar::YearMonthDay p = parts();
    switch (index) {
    case PartYear: return p.year;
    case PartMonth: return p.month;
    case PartDay: return p.day;
    default: return 0;
    }
}

void TMonthCalendar::Set(int index, int value)
{
    if (value < 1) return;
    QCalendar::YearMonthDay p = parts();
    switch (index) {
    case PartYear:
        if (value > 9999) return;
        p.year = value;
        // 29 February of a year that has none keeps its month.
        p.day = qMin(p.day, FCalendar.daysInMonth(p.month, p.year));
        break;
    case PartMonth:
        if (value > 12) return;
        p.month = value;
        p.day = qMin(p.day, FCalendar.daysInMonth(p.month, p.year));
        break;
    case PartDay:
        if (value > FCalendar.daysInMonth(p.month, p.year)) return;
        p.day = value;
        break;
    default: return;
    }
    const QDate d = FCalendar.dateFromParts(p);
    if (!d.isValid()) return;
    setSelectedDate(d);
    setCurrentPage(p.year, p.month);
}

TXCalendar::TXCalendar(QWidget *parent) : TMonthCalendar(QCalendar(QCalendar::System::Gregorian), parent) {}

TJulianCalendar::TJulianCalendar(QWidget *parent) : TMonthCalendar(QCalendar(QCalendar::System::Julian), parent) {}
