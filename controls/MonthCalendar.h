#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

// A month as a grid of seven columns (weekdays) and seven rows: a header row of
// short weekday names and six rows of day numbers, the day of the date selected.
// Year (index 1), month (2) and day (3) are read and written as numbers. A write
// below 1, a month above 12 or a day beyond the month's length is ignored; a
// combination that is no date (29 February with the year changed to one without
// it) is refused and the date stays.
class TMonthCalendar : public QWidget
{
    Q_OBJECT
public:
    enum Part { PartYear = 1, PartMonth = 2, PartDay = 3 };

    // -1 for an index that names no part.
    int GetDatePart(int index) const;
    // False when the combination is no date and was refused; true also when the
    // value was ignored or nothing had to change.
    bool SetDatePart(int index, int value);
    int Year() const { return FYear; }
    int Month() const { return FMonth; }
    int Day() const { return FDay; }

    // The date as a value with the year, month and day of the shown date (for the
    // Julian calendar the same numbers, not converted; invalid where no Gregorian
    // date has them). Setting shows the date and fires OnChange; UseCurrentDate stays.
    QDate CalendarDate() const { return QDate(FYear, FMonth, FDay); }
    void SetCalendarDate(QDate date);

    virtual int MonthLength(int year, int month) const;
    int ShownMonthLength() const { return MonthLength(FYear, FMonth); }
    virtual bool LeapYear(int year) const = 0;
    // Places the month in the grid and selects the day's cell.
    virtual void UpdateCalendar();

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
    // The date follows today; any change of the date through its parts switches it off.
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool on);

    // The grid: the day shown in column 0 of row 1 (1 or less), the text of a
    // cell, the selected cell and where a cell lies.
    int MonthOffset() const { return FMonthOffset; }
    QString CellText(int col, int row) const;
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    QRect CellRect(int col, int row) const;
    int GridLineWidth() const { return FGridLineWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::function<void(TMonthCalendar *sender)> OnChange;

signals:
    // A day chosen by the user (mouse or keys); fired after the day was taken.
    void Click();
    void DblClick();

protected:
    explicit TMonthCalendar(QWidget *parent);
    // Today's date and the grid; run by the constructors of the calendars, whose
    // own rules are not in place while the base is built.
    void Init();
    // Weekday of the first of the shown month, 1 Sunday .. 7 Saturday; 0 when
    // the date has no day number.
    virtual int FirstWeekday() const = 0;
    // Whether the calendar can hold the date at all (beyond the month lengths).
    virtual bool Holds(int year, int month, int day) const;
    // A cell may be selected when it shows a day and the user may choose one.
    bool SelectCell(int col, int row) const;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void StepMonth(int delta);
    void StepYear(int delta);
    void ShowToday();
    void UserSelects(int col, int row);
    int ColWidth() const;
    int RowHeight() const;

    int FYear = 2000;
    int FMonth = 1;
    int FDay = 1;
    int FMonthOffset = 1;
    bool FReadOnly = false;
    int FStartOfWeek = 0;
    bool FUpdating = false;
    bool FUseCurrentDate = true;
    int FCol = 0;
    int FRow = 1;
    int FGridLineWidth = 1;
};

// The Gregorian calendar; years up to 9999.
class TXCalendar : public TMonthCalendar
{
    Q_OBJECT
public:
    explicit TXCalendar(QWidget *parent = nullptr);
    bool LeapYear(int year) const override;

protected:
    int FirstWeekday() const override;
    bool Holds(int year, int month, int day) const override;
};

// The Julian calendar: every year divisible by 4 has 29 February.
class TJulianCalendar : public TMonthCalendar
{
    Q_OBJECT
public:
    explicit TJulianCalendar(QWidget *parent = nullptr);
    bool LeapYear(int year) const override;

protected:
    int FirstWeekday() const override;
    bool Holds(int year, int month, int day) const override;
};
