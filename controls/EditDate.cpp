/*
 * Runs a modal date editor around one scratch date, d. Fill parses the incoming text into d and
 * sets the fields and calendar pages from it; after that, leaving a field, clicking the Gregorian
 * calendar or choosing on the French page writes text into a field, and ParseField carries it back
 * into d. Dates move between calendars through a day number, with 0 meaning that no such date
 * exists. The flag setup keeps handlers from writing back while Fill works. Finish turns d into
 * the result text, and mymodal tells how the dialog ended.
 */
#include "controls/EditDate.h"

#include "controls/DateConversion.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/MonthCalendar.h"
#include "controls/PlainText.h"
#include "model/Language.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Set after each run, a cancelled one included, so callers look at the returned 1 before using it.
QString EditDateResult;
std::function<int(TEditDateForm *)> EditDateRunHook;

namespace
{
// Indexed by month number less one. Entry 6, Adar II, is in the list only for a year of 13 months,
// which shifts the rows after it.
const char *const kHebrewMonths[13] = {"Tishri", "Heshvan", "Kislev", "Tevet", "Shevat",
                                       "Adar I", "Adar II", "Nisan", "Iyyar", "Sivan",
                                       "Tammuz", "Av",      "Elul"};
const char *const kFrenchMonths[13] = {"Vend\u00e9miaire", "Brumaire", "Frimaire", "Niv\u00f4se",
                                       "Pluvi\u00f4se",    "Vent\u00f4se", "Germinal", "Flor\u00e9al",
                                       "Prairial",         "Messidor", "Thermidor", "Fructidor",
                                       "Sans-culottide"};
// The 14 years match the span that the French day number routines accept.
const char *const kRoman[14] = {"I",   "II",   "III", "IV", "V",   "VI",   "VII",
                                "VIII", "IX", "X",   "XI", "XII", "XIII", "XIV"};

bool twoDates(TDateRelation r)
{
    return r == rel_between || r == rel_from_to;
}

// Each relation owns ten text numbers: relation 9 starts at 8090, with 8091 before the first date,
// 8092 between the dates and 8093 after the last.
int baseOf(TDateRelation r)
{
    return 8000 + 10 * int(r);
}

QSpinBox *spin(int lo, int hi, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

// The emptied text clears the date the field stood for.
QString oneDate(int day, int month, int year, bool isbc, bool isdouble, TDateCalendar cal)
{
    return FormatDisplayDate(day, month, year, isbc, isdouble, cal);
}

// The command that opens the dialog; its text names the dialog too.
constexpr int kDateEditorText = 1921;

// Emptied pages keep the application from beeping on programmatic row changes.
void selectRow(QComboBox *box, int row)
{
    // The blocker keeps signals for a changed row from reaching handlers, so a caller that depends
    // on their work must call them itself. A row outside the list, such as -1 for an unknown
    // month, clears the selection.
    const QSignalBlocker b(box);
    box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
}
} // namespace

TEditDateForm::TEditDateForm(TEditDateMode mode, QWidget *parent) : QDialog(parent), mymode(mode)
{
    setObjectName(QStringLiteral("EditDateForm"));
    // Finish reads d after the dialog has closed, and runDialog holds the form on the stack, so
    // closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *top = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    Typ = new QComboBox(this);
    Typ->setObjectName(QStringLiteral("Typ"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2Label = NewPlainLabel(this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3Label = NewPlainLabel(this);
    row->addWidget(Typ);
    row->addWidget(Edit1, 1);
    row->addWidget(Edit2Label);
    row->addWidget(Edit2, 1);
    row->addWidget(Edit3Label);
    top->addLayout(row);
    SwapNote = NewPlainLabel(this);
    SwapNote->setObjectName(QStringLiteral("SwapNote"));
    SwapNote->setProperty("Tag", 5936);
    SwapNote->setWordWrap(true);
    SwapNote->hide();
    top->addWidget(SwapNote);

    Pages = new QTabWidget(this);
    // Gregorian
    auto *greg = new QWidget;
    greg->setProperty("Tag", 5930);
    auto *gl = new QGridLayout(greg);
    GregYear = spin(1, 3000, greg);
    GregMonth = spin(1, 12, greg);
    GregCalendar = new TXCalendar(greg);
    auto *gnote = NewPlainLabel(greg);
    gnote->setProperty("Tag", 5931);
    gnote->setWordWrap(true);
    // The filter sees the label's Resize events, on which its minimum height is worked out again.
    gnote->installEventFilter(this);
    gl->addWidget(GregYear, 0, 0);
    gl->addWidget(GregMonth, 0, 1);
    gl->addWidget(GregCalendar, 1, 0, 1, 2);
    gl->addWidget(gnote, 2, 0, 1, 2);
    Pages->addTab(greg, QString());
    // Julian
    auto *jul = new QWidget;
    jul->setProperty("Tag", 5932);
    auto *jl = new QGridLayout(jul);
    JulYear = spin(0, 3000, jul);
    JulMonth = spin(1, 12, jul);
    JulCalendar = new TJulianCalendar(jul);
    auto *jnote = NewPlainLabel(jul);
    jnote->setProperty("Tag", 5933);
    jnote->setWordWrap(true);
    jnote->installEventFilter(this);
    jl->addWidget(JulYear, 0, 0);
    jl->addWidget(JulMonth, 0, 1);
    jl->addWidget(JulCalendar, 1, 0, 1, 2);
    jl->addWidget(jnote, 2, 0, 1, 2);
    Pages->addTab(jul, QString());
    // Hebrew
    auto *heb = new QWidget;
    heb->setProperty("Tag", 5934);
    auto *hl = new QGridLayout(heb);
    HebDay = spin(1, 30, heb);
    HebMonth = new QComboBox(heb);
    // Starts with the 12 rows of a common year, which agrees with the year box starting at 0;
    // HebrewChange adds the thirteenth row when the year needs it.
    for (int m = 0; m < 13; ++m)
        if (m != 6) HebMonth->addItem(QString::fromLatin1(kHebrewMonths[m]));
    HebYear = spin(0, 7000, heb);
    HebResult = NewPlainLabel(heb);
    hl->addWidget(HebDay, 0, 0);
    hl->addWidget(HebMonth, 0, 1);
    hl->addWidget(HebYear, 0, 2);
    hl->addWidget(HebResult, 1, 0, 1, 3);
    hl->setRowStretch(2, 1);
    Pages->addTab(heb, QString());
    // French republican
    auto *fr = new QWidget;
    fr->setProperty("Tag", 5935);
    auto *fl = new QGridLayout(fr);
    FrDay = spin(1, 30, fr);
    FrMonth = new QComboBox(fr);
    for (const char *m : kFrenchMonths) FrMonth->addItem(QString::fromUtf8(m));
    FrYear = new QComboBox(fr);
    for (const char *y : kRoman) FrYear->addItem(QString::fromLatin1(y));
    fl->addWidget(FrDay, 0, 0);
    fl->addWidget(FrMonth, 0, 1);
    fl->addWidget(FrYear, 0, 2);
    fl->setRowStretch(1, 1);
    Pages->addTab(fr, QString());
    top->addWidget(Pages, 1);

    auto *buttons = new QHBoxLayout;
    OKButton = new QPushButton(this);
    OKButton->setProperty("Tag", 3000);
    OKButton->setText(GetText(3000));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setProperty("Tag", 3001);
    CancelButton->setText(GetText(3001));
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    top->addLayout(buttons);

    // The combo boxes use activated, which only a user's choice emits. The spin boxes use
    // valueChanged, which setValue emits too when the value changes, so their handlers also run
    // while Fill sets the pages.
    connect(Typ, &QComboBox::activated, this, &TEditDateForm::TypChange);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    // Typ is watched only for its focus: entering it makes the first field the target of the next
    // calendar click.
    Typ->installEventFilter(this);
    // The calendars start on day 1, so that a month change never runs past a month's end.
    connect(GregYear, &QSpinBox::valueChanged, this, [this](int v) {
        GregCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        GregCalendar->SetDatePart(TMonthCalendar::PartYear, v);
    });
    connect(GregMonth, &QSpinBox::valueChanged, this, [this](int v) {
        GregCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        GregCalendar->SetDatePart(TMonthCalendar::PartMonth, v);
    });
    connect(JulYear, &QSpinBox::valueChanged, this, [this](int v) {
        JulCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        JulCalendar->SetDatePart(TMonthCalendar::PartYear, v);
    });
    connect(JulMonth, &QSpinBox::valueChanged, this, [this](int v) {
        JulCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        JulCalendar->SetDatePart(TMonthCalendar::PartMonth, v);
    });
    connect(GregCalendar, &TMonthCalendar::Click, this, &TEditDateForm::CalendarClick);
    // A double click does the same as a click and leaves the dialog open.
    connect(GregCalendar, &TMonthCalendar::DblClick, this, &TEditDateForm::CalendarClick);
    connect(HebYear, &QSpinBox::valueChanged, this, &TEditDateForm::HebrewChange);
    connect(HebDay, &QSpinBox::valueChanged, this, &TEditDateForm::HebrewChange);
    connect(HebMonth, &QComboBox::activated, this, &TEditDateForm::HebrewChange);
    connect(FrDay, &QSpinBox::valueChanged, this, &TEditDateForm::FrenchChange);
    connect(FrMonth, &QComboBox::activated, this, &TEditDateForm::FrenchChange);
    connect(FrYear, &QComboBox::activated, this, &TEditDateForm::FrenchChange);
    connect(OKButton, &QPushButton::clicked, this, &TEditDateForm::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &TEditDateForm::CancelClick);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
}

// A tab page does not pass the height a wrapped note needs at its width on to the
// dialog: each note asks for it itself, whenever its width or text changes.
static void fitWrappedHeight(QLabel *note)
{
    // heightForWidth gives a negative number when height does not depend on width. Setting the
    // minimum only when it differs keeps a resize from asking for yet another layout.
    const int need = note->heightForWidth(note->width());
    if (need > 0 && note->minimumHeight() != need) note->setMinimumHeight(need);
}

// Handles two kinds of watched widget. Wrapped notes are refitted on a resize; for the others,
// gaining focus records the target field for CalendarClick, and losing it commits the typed text.
// Events are passed on in each case, so the widgets still react as usual.
bool TEditDateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *note = qobject_cast<QLabel *>(watched); note && note->wordWrap()) {
        if (event->type() == QEvent::Resize) fitWrappedHeight(note);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        lastcursorfield = watched == Edit2 ? 2 : 1;
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == Edit1) Edit1Exit();
        else if (watched == Edit2) Edit2Exit();
    }
    return QDialog::eventFilter(watched, event);
}

void TEditDateForm::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject by itself on Escape, leaving mymodal untouched; going through
    // CancelClick records the 2.
    if (event->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// In range mode BuildRelationList puts only relations 7 to 9 after the first row, so rows 1 to 3
// must name them in that order. In date mode the row is the relation's number. A row of -1 counts
// as no relation.
TDateRelation TEditDateForm::RelationOfRow(int row) const
{
    if (mymode == mmDate) return row >= 0 && row <= 9 ? TDateRelation(row) : rel_none;
    switch (row) {
    case 1: return rel_from;
    case 2: return rel_to;
    case 3: return rel_from_to;
    default: return rel_none;
    }
}

// Converts parts of the first date only, since it reads d.isbc and not d.isbc2. The converters
// count B.C. years as negative, so 44 B.C. goes in as -44. Hebrew and French years must be
// positive; a B.C. mark there yields 0.
qint32 TEditDateForm::OwnDayNumber(int day, int month, int year) const
{
    if (d.isbc) year = -year;
    switch (d.calendar) {
    case calJulian: return JulianToDayNumber(day, month, year);
    case calHebrew: return HebrewToDayNumber(day, month, year);
    case calFrench: return FrenchToDayNumber(day, month, year);
    default: return GregorianToDayNumber(day, month, year);
    }
}

void TEditDateForm::FromDayNumber(qint32 n, int &day, int &month, int &year) const
{
    qint32 dd = 0, mm = 0, yy = 0;
    switch (d.calendar) {
    case calJulian: DayNumberToJulian(n, dd, mm, yy); break;
    case calHebrew: DayNumberToHebrew(n, dd, mm, yy); break;
    case calFrench: DayNumberToFrench(n, dd, mm, yy); break;
    default: DayNumberToGregorian(n, dd, mm, yy); break;
    }
    day = dd;
    month = mm;
    year = yy;
}

void TEditDateForm::SetGregorianPage(int day, int month, int year)
{
    GregYear->setValue(year);
    GregMonth->setValue(month != 0 ? month : 1);
    // Day 1 goes in before the year and month because a day such as 31 may not exist in the month
    // being passed through; the real day follows last.
    GregCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
    GregCalendar->SetDatePart(TMonthCalendar::PartYear, year);
    GregCalendar->SetDatePart(TMonthCalendar::PartMonth, month != 0 ? month : 1);
    GregCalendar->SetDatePart(TMonthCalendar::PartDay, day != 0 ? day : 1);
}

// Called by Fill with setup raised, so that the changes to the French page do not overwrite Edit1.
void TEditDateForm::ShowPagesFromDayNumber(qint32 n)
{
    qint32 dd, mm, yy;
    DayNumberToJulian(n, dd, mm, yy);
    JulYear->setValue(yy);
    JulMonth->setValue(mm);
    // The handlers of the year and month boxes put the calendar on day 1, so the day has to come
    // after them.
    JulCalendar->SetDatePart(TMonthCalendar::PartDay, dd);

    DayNumberToHebrew(n, dd, mm, yy);
    // Days up to the Hebrew epoch have no Hebrew date and leave this page as it was.
    if (yy > 0) {
        HebYear->setValue(yy); // adapts the month list to the year
        HebrewChange();
        int row = mm - 1;
        // Without Adar II the later months sit one row higher: Nisan, month 8, is row 6 in a
        // common year and row 7 in a leap year.
        if (!IsHebrewLeapYear(yy) && mm > 6) --row;
        selectRow(HebMonth, row);
        HebDay->setValue(dd);
        // selectRow is silent and an unchanged day emits nothing, so the result label is brought
        // up to date here.
        HebrewChange();
    }

    DayNumberToFrench(n, dd, mm, yy);
    // Outside the French years the parts are 0, which makes both rows -1 and clears the choice.
    selectRow(FrYear, yy - 1);
    selectRow(FrMonth, mm - 1);
    if (dd > 0) FrDay->setValue(dd);
}

// Loads the form in a fixed order: parse into d, set the pages, write the fields, then choose the
// relation. The fields show d formatted anew, not the text passed in. The row is chosen without
// running TypChange; showEvent does that later.
void TEditDateForm::Fill(const QString &s, TDateCalendar calendar)
{
    setup = true;
    d.notreetouch = true; // a scratch date: nothing of the tree changes here
    d.Clear();
    d.calendar = calendar;
    bool swapped = false;
    d.SetStrAndCheck(s, &swapped); // what was understood of the text, also of one not understood whole
    // A day without its month cannot be shown in the calendar: the fields and the
    // calendar show the month and year alone.
    if (d.month == 0) d.day = 0;
    if (d.month2 == 0) d.day2 = 0;
    // The parser reports one flag for the whole text, so both fields carry it until each is parsed
    // on its own.
    swapped1 = swapped2 = swapped;
    SwapNote->setVisible(swapped);
    const int day = d.day, month = d.month, year = d.year;

    // The pages show the Gregorian calendar: a date of another calendar is
    // converted through its day number first.
    qint32 n = 0;
    // Only a complete first date has a day number. The second date is never shown on the pages.
    if (day != 0 && month != 0 && year != 0) n = OwnDayNumber(day, month, year);
    // Parts that need no conversion, or cannot be converted, are shown as they stand. Otherwise
    // the Gregorian page takes the converted date: Julian 4 October 1582 has day number 2299160
    // and appears as 14 October 1582.
    if (d.calendar == calGregorian || n == 0) {
        // A date without a year (an empty one) opens on today's month, not in the year 1.
        const QDate today = QDate::currentDate();
        const int shownYear = year != 0 ? year : today.year();
        // A year alone opens in January, a month alone opens in this year, and nothing at all
        // opens on today's month.
        const int shownMonth = month != 0 ? month : year != 0 ? 1 : today.month();
        GregYear->setValue(shownYear);
        JulYear->setValue(shownYear);
        GregMonth->setValue(shownMonth);
        JulMonth->setValue(shownMonth);
        // The spin edits may already hold these values, so the calendars are set directly.
        GregCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        JulCalendar->SetDatePart(TMonthCalendar::PartDay, 1);
        for (TMonthCalendar *cal : {static_cast<TMonthCalendar *>(GregCalendar), static_cast<TMonthCalendar *>(JulCalendar)}) {
            cal->SetDatePart(TMonthCalendar::PartYear, shownYear);
            cal->SetDatePart(TMonthCalendar::PartMonth, shownMonth);
        }
        if (day != 0) GregCalendar->SetDatePart(TMonthCalendar::PartDay, day);
    } else {
        qint32 gd, gm, gy;
        DayNumberToGregorian(n, gd, gm, gy);
        SetGregorianPage(gd, gm, gy);
    }
    // For a complete Gregorian date this replaces the year and month copied to the Julian page
    // above with converted ones.
    if (n != 0) ShowPagesFromDayNumber(n);

    Edit1->setText(oneDate(d.day, d.month, d.year, d.isbc, d.isdouble, d.calendar));
    Edit2->setText(oneDate(d.day2, d.month2, d.year2, d.isbc2, d.isdouble2, d.calendar));

    int row = 0;
    if (mymode == mmDate) {
        row = int(d.relation);
    } else {
        // A relation that range mode does not offer falls back to the first row.
        row = d.relation == rel_from ? 1 : d.relation == rel_to ? 2 : d.relation == rel_from_to ? 3 : 0;
    }
    // The list must be filled first, because selectRow turns a row beyond its end into no
    // selection.
    BuildRelationList();
    selectRow(Typ, row);
    setup = false;
}

// Builds the text from d however the dialog ended. Fields left before a cancel have already
// changed d, so only a return of 1 marks the text as accepted.
int TEditDateForm::Finish()
{
    DateStr = d.GetStr();
    return mymodal;
}

int TEditDateForm::EditDate(const QString &s, TDateCalendar calendar)
{
    Fill(s, calendar);
    if (EditDateRunHook) {
        // show returns at once, so the hook can drive the handlers on a visible form; exec waits
        // until the dialog closes.
        show();
        EditDateRunHook(this);
    } else {
        exec();
    }
    return Finish();
}

// With the texts A, B and C, a relation of two dates reads "A ... B ... C" and one of a single
// date "A ... C"; an empty A leaves just the dots. The chosen row survives the rebuild, and no
// selection becomes row 0.
void TEditDateForm::BuildRelationList()
{
    const int keep = Typ->currentIndex();
    const QSignalBlocker b(Typ);
    Typ->clear();
    Typ->addItem(GetText(8000));
    for (int r = 1; r <= 9; ++r) {
        if (mymode == mmTimeRange && r < 7) continue;
        const int base = 8000 + 10 * r;
        QString t = GetText(base + 1);
        t = t.isEmpty() ? QStringLiteral("...") : t + QStringLiteral(" ...");
        if (twoDates(TDateRelation(r))) t += u' ' + GetText(base + 2) + QStringLiteral(" ...");
        if (!GetText(base + 3).isEmpty()) t += u' ' + GetText(base + 3);
        Typ->addItem(t.trimmed());
    }
    Typ->setCurrentIndex(keep >= 0 && keep < Typ->count() ? keep : 0);
}

void TEditDateForm::showEvent(QShowEvent *event)
{
    // Comes first, so that the title and the relation rows set below are not overwritten by it.
    TranslateForm(this);
    // The text may be new at the width a layout gave the note before.
    for (QLabel *note : Pages->findChildren<QLabel *>())
        if (note->wordWrap() && note->testAttribute(Qt::WA_Resized)) fitWrappedHeight(note);
    // Named as the command that opens it ("Date Editor..."), without its marks.
    setWindowTitle(PlainWindowTitle(StripEllipsis(StripAmpersand(GetText(kDateEditorText)))));
    setFont(DialogFont());
    BuildRelationList();
    // Fill chose the row silently; this call sets the labels, shows or hides the second field and
    // checks the date.
    TypChange(Typ->currentIndex());
    QDialog::showEvent(event);
}

// Stores the relation in d and arranges the row of fields around it.
void TEditDateForm::TypChange(int row)
{
    const TDateRelation r = RelationOfRow(row);
    d.relation = r;
    const int base = baseOf(r);
    if (twoDates(r)) {
        Edit2Label->setText(GetText(base + 2));
        Edit3Label->setText(GetText(base + 3));
        Edit2->show();
    } else {
        // With Edit2 hidden, its label stands directly after the first field and so takes the
        // closing text that Edit3Label holds for two dates.
        Edit2Label->setText(GetText(base + 3));
        Edit3Label->clear();
        Edit2->hide();
    }
    // isVisibleTo answers for the time when the dialog is shown, so it already works during
    // showEvent. With the second date still empty the check is left until that field is done, and
    // the fields do not turn red at once.
    if (Edit2->isVisibleTo(this) && Edit2->text().isEmpty())
        Edit2->setFocus();
    else
        DateCheck();
}

// The check judges the date as a whole, relation included, so both fields get the same colour. The
// dateError property repeats the verdict in a form that can be read without comparing colours.
void TEditDateForm::DateCheck()
{
    const bool bad = !d.Check();
    for (QLineEdit *e : {Edit1, Edit2}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, bad ? QColor(Qt::red) : palette().color(QPalette::Base));
        e->setPalette(p);
        e->setProperty("dateError", bad);
    }
}

// The way from a field into d, shared by typed text, calendar clicks, French choices and OK. It
// may rewrite the field, but it neither checks the date nor moves the pages; callers do that.
void TEditDateForm::ParseField(QLineEdit *edit, bool second)
{
    int day = 0, month = 0, year = 0;
    bool isbc = false, isdouble = false, swapped = false;
    ParseDateText(edit->text(), day, month, isbc, isdouble, year, swapped);
    // A day without its month cannot be shown in the calendar.
    const bool dayDropped = day != 0 && month == 0;
    if (dayDropped) day = 0;
    // The field shows what the date now is when that differs from what was typed.
    if (swapped || dayDropped)
        edit->setText(oneDate(day, month, year, isbc, isdouble, d.calendar));
    (second ? swapped2 : swapped1) = swapped;
    // The note stays as long as either field was read with day and month swapped, so correcting
    // one does not hide it for the other.
    SwapNote->setVisible(swapped1 || swapped2);
    // A part that does not fit the date stays unknown rather than wrapping.
    auto part = [](int v) { return quint16(v >= 0 && v <= 65535 ? v : 0); };
    if (second) {
        d.day2 = part(day);
        d.month2 = part(month);
        d.year2 = part(year);
        d.isbc2 = isbc;
        d.isdouble2 = isdouble;
    } else {
        d.day = part(day);
        d.month = part(month);
        d.year = part(year);
        d.isbc = isbc;
        d.isdouble = isdouble;
    }
}

void TEditDateForm::Edit1Exit()
{
    if (setup) return;
    ParseField(Edit1, false);
    // Only a complete date of another calendar is converted. An incomplete Julian one is shown
    // with its own numbers, while an incomplete Hebrew or French one leaves the page alone, as a
    // year like 5700 means nothing there.
    const qint32 n = d.day != 0 && d.month != 0 && d.year != 0 && d.calendar != calGregorian
                         ? OwnDayNumber(d.day, d.month, d.year)
                         : 0;
    if (n != 0) {
        qint32 gd, gm, gy;
        DayNumberToGregorian(n, gd, gm, gy);
        SetGregorianPage(gd, gm, gy);
    } else if (d.calendar == calGregorian || d.calendar == calJulian) {
        SetGregorianPage(d.day, d.month, d.year);
    }
    DateCheck();
}

void TEditDateForm::Edit2Exit()
{
    if (setup) return;
    ParseField(Edit2, true);
    DateCheck();
}

// Takes the clicked Gregorian day into the date's own calendar and writes it to the field that
// last had the focus.
void TEditDateForm::CalendarClick()
{
    const qint32 n = GregorianToDayNumber(GregCalendar->Day(), GregCalendar->Month(), GregCalendar->Year());
    if (n == 0) return;
    int day, month, year;
    FromDayNumber(n, day, month, year);
    if (day == 0) return; // no day of the date's own calendar
    // lastcursorfield can still be 2 after a change to a relation of one date; the hidden field
    // must not receive the click.
    const bool second = lastcursorfield == 2 && Edit2->isVisibleTo(this);
    QLineEdit *edit = second ? Edit2 : Edit1;
    edit->setText(oneDate(day, month, year, false, false, d.calendar));
    // setText causes no focus change, so the exit handler does not run and the new text is parsed
    // here.
    ParseField(edit, second);
    DateCheck();
}

// Works as a converter only: it keeps the month list in step with the year and shows the Gregorian
// date in HebResult, without touching d or the fields.
void TEditDateForm::HebrewChange()
{
    const int y = HebYear->value();
    const bool leap = IsHebrewLeapYear(y);
    // The month list follows the year first, so the row read below means the
    // month the list shows.
    {
        const QSignalBlocker b(HebMonth);
        const int row = HebMonth->currentIndex();
        if (leap && HebMonth->count() == 12) {
            HebMonth->insertItem(6, QStringLiteral("Adar II"));
            // row was read before the insertion, so Nisan, then at row 6, is now at row 7.
            if (row >= 6) HebMonth->setCurrentIndex(row + 1);
        } else if (!leap && HebMonth->count() == 13) {
            HebMonth->removeItem(6);
            // Rows after Adar II move back by one. If Adar II itself was chosen, row 6 now holds
            // Nisan.
            HebMonth->setCurrentIndex(row > 6 ? row - 1 : row);
        }
    }
    const int r = HebMonth->currentIndex();
    int month = r + 1;
    // Reverses the row mapping of ShowPagesFromDayNumber: row 6 of a common year gives 7, which
    // becomes month 8, Nisan.
    if (!leap && month > 6) ++month;
    const qint32 n = r >= 0 ? HebrewToDayNumber(HebDay->value(), month, y) : 0;
    if (n == 0) {
        HebResult->clear();
        return;
    }
    qint32 gd, gm, gy;
    DayNumberToGregorian(n, gd, gm, gy);
    HebResult->setText(QStringLiteral("%1.%2.%3").arg(gd).arg(gm).arg(gy));
}

// Writes to the first field whichever had the focus last. The date is stored in its own calendar,
// so in a Gregorian date 1 Vendémiaire I (day number 2375840) arrives as 22 September 1792.
void TEditDateForm::FrenchChange()
{
    if (setup) return;
    // With no year chosen the index is -1, which asks for year 0 and gets no day number.
    const qint32 n = FrenchToDayNumber(FrDay->value(), FrMonth->currentIndex() + 1, FrYear->currentIndex() + 1);
    if (n <= 0) return;
    int day, month, year;
    FromDayNumber(n, day, month, year);
    if (day == 0) return;
    Edit1->setText(oneDate(day, month, year, false, false, d.calendar));
    ParseField(Edit1, false);
    DateCheck();
}

void TEditDateForm::OKClick()
{
    // Enter presses the default button without taking the focus from the field, so its exit
    // handler may not have run; the fields are read again here.
    ParseField(Edit1, false);
    if (twoDates(d.relation)) {
        ParseField(Edit2, true);
    } else {
        // A second date left over from a range would otherwise show up in the text.
        d.day2 = d.month2 = d.year2 = 0;
        d.isbc2 = d.isdouble2 = false;
    }
    mymodal = 1;
    accept();
}

// Does not restore d, so the caller has to go by the 2.
void TEditDateForm::CancelClick()
{
    mymodal = 2;
    reject();
}

namespace
{
int runDialog(TEditDateMode mode, const QString &text, TDateCalendar calendar)
{
    TEditDateForm form(mode);
    const int r = form.EditDate(text, calendar);
    EditDateResult = form.DateStr;
    return r;
}
} // namespace

int EditDateDialog(const QString &text, TDateCalendar calendar)
{
    return runDialog(mmDate, text, calendar);
}

int EditTimeRangeDialog(const QString &text)
{
    // A time range is always read and written as Gregorian.
    return runDialog(mmTimeRange, text, calGregorian);
}
