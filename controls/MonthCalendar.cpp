#include "controls/MonthCalendar.h"

#include <QAbstractItemView>
#include <QKeyEvent>

TMonthCalendar::TMonthCalendar(QCalendar calendar, QWidget *parent)
    : QCalendarWidget(parent), FCalendar(calendar)
{
    setCalendar(calendar);
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Sunday);
    // The grid can show far more than genealogy needs; day 1 of year 1 to 9999.
    setDateRange(QDate(1, 1, 1, FCalendar), QDate(9999, 12, 31, FCalendar));
    ShowToday();
    // A day chosen by the user is a change like any other.
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        if (FUpdating) return;
        FUseCurrentDate = false;
        if (OnChange) OnChange(this);
    });
    if (auto *view = findChild<QAbstractItemView *>()) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
}

bool TMonthCalendar::eventFilter(QObject *watched, QEvent *e)
{
    if (FReadOnly) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::Wheel: return true;
        default: break;
        }
    }
    return QCalendarWidget::eventFilter(watched, e);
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
    default: return -1;
    }
}

int TMonthCalendar::MonthLength(int year, int month) const
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return lengths[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

bool TMonthCalendar::LeapYear(int year) const
{
    return FCalendar.isLeapYear(year);
}

void TMonthCalendar::Show(QDate date)
{
    FUpdating = true;
    setSelectedDate(date);
    const QCalendar::YearMonthDay p = FCalendar.partsFromDate(date);
    setCurrentPage(p.year, p.month);
    FUpdating = false;
}

bool TMonthCalendar::Set(int index, int value)
{
    if (value < 1) return true;
    QCalendar::YearMonthDay p = parts();
    switch (index) {
    case PartYear: p.year = value; break;
    case PartMonth:
        if (value > 12) return true;
        p.month = value;
        break;
    case PartDay:
        if (value > ShownMonthLength()) return true;
        p.day = value;
        break;
    default: return true;
    }
    if (p.year == Year() && p.month == Month() && p.day == Day()) return true;
    // 29 February in a year without it is refused, never moved to another day.
    if (p.year > 9999 || p.day > MonthLength(p.year, p.month)) return false;
    const QDate d = FCalendar.dateFromParts(p);
    if (!d.isValid()) return false;
    Show(d);
    FUseCurrentDate = false;
    if (OnChange) OnChange(this);
    return true;
}

void TMonthCalendar::SetCalendarDate(QDate date)
{
    if (!date.isValid() || date < minimumDate() || date > maximumDate()) return;
    Show(date);
    if (OnChange) OnChange(this);
}

void TMonthCalendar::StepMonth(int delta)
{
    const QCalendar::YearMonthDay p = parts();
    const int day = p.day;
    // From the first day back one, or from the last day on one: the neighbouring month.
    const QDate edge = delta < 0 ? FCalendar.dateFromParts(p.year, p.month, 1)
                                 : FCalendar.dateFromParts(p.year, p.month, MonthLength(p.year, p.month));
    const QDate next = edge.addDays(delta);
    if (!next.isValid() || next < minimumDate() || next > maximumDate()) return;
    QCalendar::YearMonthDay q = FCalendar.partsFromDate(next);
    const int len = MonthLength(q.year, q.month);
    q.day = day < len ? day : len;
    SetCalendarDate(FCalendar.dateFromParts(q));
}

void TMonthCalendar::StepYear(int delta)
{
    if (Month() == 2 && Day() == 29 && LeapYear(Year())) Set(PartDay, 28);
    Set(PartYear, Year() + delta);
}

void TMonthCalendar::SetStartOfWeek(int day)
{
    if (day < 0 || day > 6 || day == FStartOfWeek) return;
    FStartOfWeek = day;
    setFirstDayOfWeek(day == 0 ? Qt::Sunday : Qt::DayOfWeek(day));
}

void TMonthCalendar::ShowToday()
{
    // Today's year, month and day as numbers, in either calendar.
    const QDate today = QDate::currentDate();
    const QDate d = FCalendar.dateFromParts(today.year(), today.month(), today.day());
    if (d.isValid()) Show(d);
}

void TMonthCalendar::SetUseCurrentDate(bool on)
{
    if (on == FUseCurrentDate) return;
    FUseCurrentDate = on;
    if (on) ShowToday();
}

TXCalendar::TXCalendar(QWidget *parent) : TMonthCalendar(QCalendar(QCalendar::System::Gregorian), parent) {}

TJulianCalendar::TJulianCalendar(QWidget *parent) : TMonthCalendar(QCalendar(QCalendar::System::Julian), parent) {}
