#pragma once

#include <QCalendarWidget>

#include <functional>

// A month grid whose year (index 1), month (2) and day (3) are read and written
// as numbers. A write below 1, a month above 12 or a day beyond the month's
// length is ignored; a combination that is no date (29 February with the year
// changed to one without it, a year beyond 9999) is refused and the date stays.
class TMonthCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    enum Part { PartYear = 1, PartMonth = 2, PartDay = 3 };

    // -1 for an index that names no part.
    int Get(int index) const;
    // False when the change was refused; true also when nothing had to change.
    bool Set(int index, int value);
    int Year() const { return Get(PartYear); }
    int Month() const { return Get(PartMonth); }
    int Day() const { return Get(PartDay); }

    // Shows the date (of this calendar) and fires OnChange; UseCurrentDate stays.
    void SetCalendarDate(QDate date);
    QDate CalendarDate() const { return selectedDate(); }

    int MonthLength(int year, int month) const;
    int ShownMonthLength() const { return MonthLength(Year(), Month()); }
    bool LeapYear(int year) const;

    void NextMonth() { StepMonth(1); }
    void PrevMonth() { StepMonth(-1); }
    void NextYear() { StepYear(1); }
    void PrevYear() { StepYear(-1); }

    // The user cannot select days; the program still can.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on) { FReadOnly = on; }
    // Weekday of the first column, 0 Sunday .. 6 Saturday.
    int StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(int day);
    // The date follows today; any change of the date switches it off.
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool on);

    std::function<void(TMonthCalendar *sender)> OnChange;

protected:
    TMonthCalendar(QCalendar calendar, QWidget *parent);
    QCalendar::YearMonthDay parts() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Show(QDate date);
    void StepMonth(int delta);
    void StepYear(int delta);
    void ShowToday();

    QCalendar FCalendar;
    bool FReadOnly = false;
    int FStartOfWeek = 0;
    bool FUseCurrentDate = true;
    bool FUpdating = false;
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
