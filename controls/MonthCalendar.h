#pragma once

#include <QCalendarWidget>

// A month grid whose year (index 1), month (2) and day (3) are read and written
// as numbers. A write below 1, a month above 12 or a day beyond the month's
// length is ignored, as is a date the calendar cannot show.
class TMonthCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    enum Part { PartYear = 1, PartMonth = 2, PartDay = 3 };

    int Get(int index) const;
    void Set(int index, int value);
    int Year() const { return Get(PartYear); }
    int Month() const { return Get(PartMonth); }
    int Day() const { return Get(PartDay); }

protected:
    TMonthCalendar(QCalendar calendar, QWidget *parent);
    QCalendar::YearMonthDay parts() const;

private:
    QCalendar FCalendar;
};

// Gregorian calendar.
class TXCalendar : public TMonthCalendar
{
    Q_OBJECT
public:
    explicit TXCalendar(QWidget *parent = nullptr);
};

// The Julian calendar.
class TJulianCalendar : public TMonthCalendar
{
    Q_OBJECT
public:
    explicit TJulianCalendar(QWidget *parent = nullptr);
};
