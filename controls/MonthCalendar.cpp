/*
 * Shows one month as a grid and lets the user pick a day by mouse or arrow keys, for the Gregorian
 * and the Julian calendar. The shared base keeps year, month and day and derives the grid position
 * from them in UpdateCalendar, while the subclasses supply leap years, the first weekday and the
 * limits of valid dates. User input goes through UserSelects to SetDatePart, which checks the new
 * date, stores it, places the grid again and calls OnChange. Code that sets the date fields
 * directly must call UpdateCalendar afterwards.
 */
#include "controls/MonthCalendar.h"

#include "controls/DateConversion.h"
#include "model/QtTranslations.h"
#include "platform/Clock.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

TMonthCalendar::TMonthCalendar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill every pixel, including the
    // strips beside the last cells.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMonthCalendar::Init()
{
    ShowToday();
    UpdateCalendar();
}

int TMonthCalendar::GetDatePart(int index) const
{
    switch (index) {
    case PartYear: return FYear;
    case PartMonth: return FMonth;
    case PartDay: return FDay;
    default: return -1;
    }
}

// Gives 0 for a month outside 1 to 12, so no day passes the check in Holds.
int TMonthCalendar::MonthLength(int year, int month) const
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return lengths[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

bool TMonthCalendar::Holds(int year, int month, int day) const
{
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(year, month);
}

bool TMonthCalendar::SetDatePart(int index, int value)
{
    if (value < 1) return true;
    int y = FYear, m = FMonth, d = FDay;
    switch (index) {
    case PartYear: y = value; break;
    case PartMonth:
        if (value > 12) return true;
        m = value;
        break;
    case PartDay:
        // The day is measured against the month now shown, so to reach 31 March from February the
        // month must be set before the day.
        if (value > ShownMonthLength()) return true;
        d = value;
        break;
    default: return true;
    }
    // Setting the value already shown neither calls OnChange nor ends FUseCurrentDate.
    if (y == FYear && m == FMonth && d == FDay) return true;
    // 29 February in a year without it is refused, never moved to another day.
    if (!Holds(y, m, d)) return false;
    FYear = y;
    FMonth = m;
    FDay = d;
    FUseCurrentDate = false;
    UpdateCalendar();
    if (OnChange) OnChange(this);
    return true;
}

void TMonthCalendar::SetCalendarDate(QDate date)
{
    if (!date.isValid() || !Holds(date.year(), date.month(), date.day())) return;
    FYear = date.year();
    FMonth = date.month();
    FDay = date.day();
    UpdateCalendar();
    // Called even when the date is the one already shown, so an OnChange handler must not set the
    // date here unconditionally.
    if (OnChange) OnChange(this);
}

void TMonthCalendar::UpdateCalendar()
{
    FUpdating = true;
    const int w = FirstWeekday();
    // k is 1 when the month starts in the first column and 0 when it starts in the last; adding 7
    // keeps a negative remainder in range. If the 1st is a Wednesday (w = 4) and weeks start on
    // Monday (1), k is 3 and the offset is -1, which puts day 1 in column 2. Day 15 then has n =
    // 16, so column 2, row 3.
    const int k = ((w - FStartOfWeek) % 7 + 7) % 7;
    FMonthOffset = k == 0 ? -5 : 2 - k;
    const int n = FDay - FMonthOffset;
    FCol = n % 7;
    FRow = n / 7 + 1;
    update();
    FUpdating = false;
}

QString TMonthCalendar::CellText(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 6) return {};
    if (row == 0) {
        // QLocale counts 1 Monday .. 7 Sunday.
        const int weekday = (FStartOfWeek + col) % 7;
        return LanguageLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
    }
    const int d = FMonthOffset + col + (row - 1) * 7;
    // Cells before the 1st and after the last day are empty, and SelectCell relies on that to
    // refuse them.
    return d >= 1 && d <= ShownMonthLength() ? QString::number(d) : QString();
}

bool TMonthCalendar::SelectCell(int col, int row) const
{
    if (row < 1) return false;
    if (CellText(col, row).isEmpty()) return false;
    return FUpdating || !FReadOnly;
}

// Takes a delta of 1 or -1 only, as the year is carried once.
void TMonthCalendar::StepMonth(int delta)
{
    const int day = FDay;
    int y = FYear, m = FMonth + delta;
    if (m < 1) {
        m = 12;
        --y;
    } else if (m > 12) {
        m = 1;
        ++y;
    }
    const int len = MonthLength(y, m);
    // The day is cut to the new month's length, where SetDatePart would refuse the change: 31
    // January steps to 28 or 29 February. The old day is not remembered, so the next step gives 28
    // or 29 March.
    const int d = day < len ? day : len;
    if (!Holds(y, m, d)) return;
    FYear = y;
    FMonth = m;
    FDay = d;
    UpdateCalendar();
    if (OnChange) OnChange(this);
}

void TMonthCalendar::StepYear(int delta)
{
    // The years beside a leap year have no 29 February, so the year change would be refused
    // without this. OnChange is called for each of the two changes.
    if (FMonth == 2 && FDay == 29 && LeapYear(FYear)) SetDatePart(PartDay, 28);
    SetDatePart(PartYear, FYear + delta);
}

void TMonthCalendar::SetStartOfWeek(int day)
{
    if (day < 0 || day > 6 || day == FStartOfWeek) return;
    FStartOfWeek = day;
    UpdateCalendar();
}

// Only sets the fields; the caller places the grid. A date the calendar cannot hold leaves the old
// one standing.
void TMonthCalendar::ShowToday()
{
    // Today's year, month and day as numbers, in either calendar.
    const QDate today = zolt::Clock::nowDateTime().date();
    if (Holds(today.year(), today.month(), today.day())) {
        FYear = today.year();
        FMonth = today.month();
        FDay = today.day();
    }
}

void TMonthCalendar::SetUseCurrentDate(bool on)
{
    if (on == FUseCurrentDate) return;
    FUseCurrentDate = on;
    // Switching on jumps to today without calling OnChange; switching off keeps the date shown.
    if (on) {
        ShowToday();
        UpdateCalendar();
    }
}

// ------------------------------------------------------------------ the grid

int TMonthCalendar::ColWidth() const
{
    // Seven columns share the width left by six grid lines. A width of 200 gives 194 / 7 = 27,
    // which uses 195 pixels and leaves 5 for paintEvent to fill. The minimum of 1 keeps cells from
    // vanishing in a tiny widget.
    return std::max(1, (width() - 6 * FGridLineWidth) / 7);
}

int TMonthCalendar::RowHeight() const
{
    return std::max(1, (height() - 6 * FGridLineWidth) / 7);
}

QRect TMonthCalendar::CellRect(int col, int row) const
{
    const int w = ColWidth(), h = RowHeight();
    return QRect(col * (w + FGridLineWidth), row * (h + FGridLineWidth), w, h);
}

QSize TMonthCalendar::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = std::max(fm.horizontalAdvance(QStringLiteral("Wed")), fm.horizontalAdvance(QStringLiteral("88"))) + 14;
    const int h = fm.height() + 8;
    return QSize(7 * w + 6 * FGridLineWidth, 7 * h + 6 * FGridLineWidth);
}

QSize TMonthCalendar::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(7 * (fm.horizontalAdvance(QStringLiteral("88")) + 4) + 6 * FGridLineWidth,
                 7 * (fm.height() + 2) + 6 * FGridLineWidth);
}

void TMonthCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void TMonthCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // This colour stays visible between the cells and forms the grid lines.
    p.fillRect(rect(), pal.color(group, QPalette::Mid));
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            const QRect r = CellRect(col, row);
            const bool selected = row > 0 && col == FCol && row == FRow;
            QColor back = pal.color(group, row == 0 ? QPalette::Button : QPalette::Base);
            QColor text = pal.color(group, row == 0 ? QPalette::ButtonText : QPalette::Text);
            if (selected) {
                back = pal.color(group, QPalette::Highlight);
                text = pal.color(group, QPalette::HighlightedText);
            }
            p.fillRect(r, back);
            p.save();
            p.setClipRect(r);
            p.setPen(text);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, CellText(col, row));
            p.restore();
        }
    // Right and bottom of the last column and row, where the division left pixels.
    const QRect last = CellRect(6, 6);
    p.fillRect(QRect(last.right() + 1, 0, width(), height()), pal.color(group, QPalette::Base));
    p.fillRect(QRect(0, last.bottom() + 1, width(), height()), pal.color(group, QPalette::Base));
    if (hasFocus() && FRow > 0) {
        QPen pen(pal.color(group, QPalette::HighlightedText), 1, Qt::DotLine);
        p.setPen(pen);
        // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
        // so taking off 2 there leaves the frame one pixel inside the cell on all sides.
        p.drawRect(CellRect(FCol, FRow).adjusted(1, 1, -2, -2));
    }
}

void TMonthCalendar::UserSelects(int col, int row)
{
    if (!SelectCell(col, row)) return;
    FCol = col;
    FRow = row;
    update();
    // The day is taken before the owner hears of the click, so that a click
    // handler reads the day chosen.
    const QString text = CellText(col, row);
    // OnChange runs inside this call and so before Click. Choosing the day already selected emits
    // Click alone.
    if (!text.isEmpty()) SetDatePart(PartDay, text.toInt());
    emit Click();
}

void TMonthCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int col = pos.x() / (ColWidth() + FGridLineWidth);
    const int row = pos.y() / (RowHeight() + FGridLineWidth);
    // The pixels left over by the division count as column or row 7 and choose nothing.
    if (col > 6 || row > 6) return;
    UserSelects(col, row);
}

void TMonthCalendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The press before it chose the day.
    if (!FReadOnly) emit DblClick();
}

void TMonthCalendar::keyPressEvent(QKeyEvent *event)
{
    int col = FCol, row = FRow;
    switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    default: return QWidget::keyPressEvent(event);
    }
    // The arrows stop at the edge of the grid and never change the month; empty cells are refused
    // in UserSelects. The key is accepted even when nothing moved, so the parent does not get it.
    if (col >= 0 && col <= 6 && row >= 1 && row <= 6) UserSelects(col, row);
    event->accept();
}

// ------------------------------------------------------------------ the two calendars

TXCalendar::TXCalendar(QWidget *parent) : TMonthCalendar(parent)
{
    Init();
}

bool TXCalendar::LeapYear(int year) const
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int TXCalendar::FirstWeekday() const
{
    const QDate first(Year(), Month(), 1);
    // QDate counts 1 Monday .. 7 Sunday.
    return first.isValid() ? first.dayOfWeek() % 7 + 1 : 1;
}

// Also stops stepping forward from December 9999, since StepMonth and SetDatePart both ask here.
bool TXCalendar::Holds(int year, int month, int day) const
{
    return year <= 9999 && TMonthCalendar::Holds(year, month, day);
}

TJulianCalendar::TJulianCalendar(QWidget *parent) : TMonthCalendar(parent)
{
    Init();
}

bool TJulianCalendar::LeapYear(int year) const
{
    // There is no exception for centuries: 1900 has 29 February here but not in TXCalendar.
    return year % 4 == 0;
}

int TJulianCalendar::FirstWeekday() const
{
    const qint32 n = JulianToDayNumber(1, Month(), Year());
    // 0 stands for no day number, in which case the month is laid out as if it began on a Sunday.
    return n != 0 ? DayNumberToWeekday(n) : 1;
}

bool TJulianCalendar::Holds(int year, int month, int day) const
{
    // Years so far out that no day number exists are refused as well.
    return TMonthCalendar::Holds(year, month, day) && JulianToDayNumber(day, month, year) != 0;
}
