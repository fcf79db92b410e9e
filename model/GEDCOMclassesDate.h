#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>

// GEDCOM date values: a qualifier, one or two dates whose parts may be unknown
// (0), dual years (1699/00), B.C. flags and a calendar.

enum TDateRelation : quint8 {
    rel_none, // an exact date
    rel_before,
    rel_after,
    rel_between, // uses the second date
    rel_about,
    rel_estimated,
    rel_calculated,
    rel_from,
    rel_to,
    rel_from_to // uses the second date
};

enum TDateCalendar : quint8 { calGregorian, calJulian, calFrench, calHebrew };

// The words of a date that were not understood, kept to be written back, and the
// text a file gave for a date it did not give in the program's own form. Most dates
// have neither, so the texts live on the heap only when there is one.
class TDatePhrase
{
public:
    TDatePhrase() = default;
    TDatePhrase(const TDatePhrase &o) : texts(o.texts ? std::make_unique<Texts>(*o.texts) : nullptr) {}
    TDatePhrase &operator=(const TDatePhrase &o)
    {
        if (this != &o) texts = o.texts ? std::make_unique<Texts>(*o.texts) : nullptr;
        return *this;
    }
    TDatePhrase(TDatePhrase &&) noexcept = default;
    TDatePhrase &operator=(TDatePhrase &&) noexcept = default;

    bool isEmpty() const { return !texts || texts->words.isEmpty(); }
    QByteArray get() const { return texts ? texts->words : QByteArray(); }
    void set(QByteArrayView t)
    {
        if (!t.isEmpty()) {
            if (!texts) texts = std::make_unique<Texts>();
            texts->words = t.toByteArray();
        } else if (texts) {
            texts->words.clear();
            if (texts->asRead.isEmpty()) texts.reset();
        }
    }
    // Forgets the words and the text as read.
    void clear() { texts.reset(); }

    // The text as read, and what the date wrote for it then.
    void keepAsRead(QByteArrayView asRead, const QByteArray &written)
    {
        if (!texts) texts = std::make_unique<Texts>();
        texts->asRead = asRead.toByteArray();
        texts->written = written;
    }
    // The text as read while the date still writes what it wrote then; else nothing.
    QByteArray asReadFor(const QByteArray &written) const
    {
        return texts && !texts->asRead.isEmpty() && texts->written == written ? texts->asRead
                                                                            : QByteArray();
    }

private:
    struct Texts {
        QByteArray words;
        QByteArray asRead;
        QByteArray written;
    };
    std::unique_ptr<Texts> texts;
};

class TDate
{
public:
    TDateRelation relation = rel_none;
    TDateCalendar calendar = calGregorian;
    quint16 day = 0;   // 0 = unknown
    quint16 month = 0; // 1..12, 1..13 for French and Hebrew; 0 = unknown
    quint16 year = 0;  // 0 = unknown
    bool isdouble = false;
    bool isbc = false;
    quint16 day2 = 0;
    quint16 month2 = 0;
    quint16 year2 = 0;
    bool isdouble2 = false;
    bool isbc2 = false;
    // When set, changing the value does not mark the tree modified.
    bool notreetouch = false;
    // What a file gave beyond the parts above: a date phrase ("(unknown)"), the words
    // of an interpreted date ("INT 1890 (from census age)"), or a date text that was
    // not fully understood ("22 AUG 1877 SG"). Written back with the parts.
    TDatePhrase phrase;

    TDate() = default;

    // Both mark the tree modified when a day, month or year changes (unless
    // notreetouch). Assign keeps this date's own notreetouch. A date knows no
    // owner, so it marks the current tree; records changing their own dates use
    // SetStrQuietly and mark their own tree.
    void Assign(const TDate &other);
    void Clear(); // all parts 0, rel_none, Gregorian, flags false

    bool Empty() const;
    bool Check() const;
    bool HasTwoDates() const { return relation == rel_between || relation == rel_from_to; }

    // GEDCOM text form (8-bit, Windows-1252). A date with a phrase is written
    // "INT date (phrase)", or "(phrase)" when its parts make no plain date.
    QByteArray GetGEDstr() const;
    void SetGEDstr(const QByteArray &s);
    QByteArray GEDstr() const { return GetGEDstr(); }

    // Display form and typed text, following the date display settings.
    QString GetStr() const;
    QString Str() const { return GetStr(); }
    // A typed date as the user gave it: read by SetStrAndCheck, and a text that is not
    // understood kept whole as the date's phrase ("(text)"), never partly.
    void SetStr(const QString &s);
    // SetStr that leaves the modified flag to the caller: a record marks its own tree.
    void SetStrQuietly(const QString &s)
    {
        const bool keep = notreetouch;
        notreetouch = true;
        SetStr(s);
        notreetouch = keep;
    }
    // A date of a file: SetGEDstrQuietly, and a text not in the form GetGEDstr gives
    // ("935/950", "497?", "1450 AND 1456", "abt 1850") is kept as it came, for
    // GetGEDstrAsRead.
    void ReadGEDstr(const QByteArray &s);
    // ReadGEDstr of a text in exactly the form GetGEDstr writes ("ABT 12 MAR 1850",
    // "BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1701", "1699/00 B.C."), read in one pass
    // without copies: most dates of a file come so. False, with the date unchanged,
    // for any other text.
    bool ReadWrittenGEDstr(QByteArrayView s);
    bool ReadWrittenGEDstr(QStringView s);
    // ReadGEDstr without the one-pass reading above; both give the same date.
    void ReadGEDstrGeneral(const QByteArray &s);
    // GetGEDstr, or the text read by ReadGEDstr while the date is unchanged since.
    QByteArray GetGEDstrAsRead() const;
    // SetGEDstr that leaves the modified flag to the caller, as SetStrQuietly.
    void SetGEDstrQuietly(const QByteArray &s)
    {
        const bool keep = notreetouch;
        notreetouch = true;
        SetGEDstr(s);
        notreetouch = keep;
    }
    // Reads typed text into the parts, also when only a part is understood (for
    // checks and the date dialog); true when all of it was understood. Besides the
    // words of the display language it knows the GEDCOM keywords and their usual
    // English and German forms (ABT, Abt., ca., bef, vor, aft, nach, est, cal, bet ..
    // and, from .. to, von .. bis, INT date (phrase)); a text in parentheses is a
    // date phrase.
    bool SetStrAndCheck(const QString &s) { return SetStrAndCheck(s, nullptr); }
    // The same, telling whether a date was read with day and month swapped because
    // the number in the month's place cannot be a month ("25/12/1985" month first):
    // the result is then false, and the date dialog asks the user to confirm.
    bool SetStrAndCheck(const QString &s, bool *dayMonthSwapped);

    QString GetRelationStr() const;
    QString GetSerialDateString() const;
    QString SerialDateString() const { return GetSerialDateString(); }
    QString GetSortStr() const;
    QString SortStr() const { return GetSortStr(); }

    void ForcePeriod();
    bool Matches(const TDate &matchdate) const;

private:
    // SetGEDstr of a text of letters, digits and blanks, read in place.
    void setPlainGEDstr(QByteArrayView text);
    // The parts of text; the phrase is left to SetGEDstr.
    void parseGEDstr(const QByteArray &text);
    // Whether the parts can be written as a GEDCOM date: a day has a month, a
    // month has a year.
    bool partsWritable() const;
    // The parts in GEDCOM form, without phrase.
    QByteArray partsGEDstr() const;
    void touchIfChanged(quint16 d, quint16 m, quint16 y, quint16 d2, quint16 m2, quint16 y2) const;
    // SetStrAndCheck without marking the tree.
    bool readTyped(const QString &text, bool *dayMonthSwapped = nullptr);
};

// -1, 0 or 1 by the first dates (B.C. years negative); 0 whenever a part needed
// is unknown on either side. Not a strict weak ordering: never hand it to std::sort.
int CompareDates(const TDate *date1, const TDate *date2);
// -1, 0 or 1 by the first dates, a strict weak ordering for dates with a year: an
// unknown month or day comes before the known ones of its year or month. Dates
// without a year (or none) compare equal to one another and before all others.
int CompareDatesStrictly(const TDate *date1, const TDate *date2);
// True when d1 may come before d2 (true when either is missing or has no year).
bool DatesInOrder(const TDate *d1, const TDate *d2);

// One date in GEDCOM form, e.g. "12 MAR 1850", "1699/00", "44 B.C.".
QByteArray FormatGEDDatePart(int day, int month, int year, bool isbc, bool isdouble,
                             TDateCalendar calendar);
// Reads one date in GEDCOM, German or loose form.
void SplitDateParts(const QByteArray &text, int &day, int &month, TDateCalendar &calendar,
                    bool &isbc, bool &isdouble, int &year);
// Month word of any calendar ("MAR", "MAR.", "MÄR", "VEND", "TSH") to month and calendar;
// an unknown word gives month 0 and leaves the calendar unchanged.
void MonthFromWord(const QByteArray &word, int &month, TDateCalendar &calendar);
void MonthFromWord(const QString &word, int &month, TDateCalendar &calendar);
// Smallest position (from 1) of any of the characters in text; 0 when none occurs.
int IndexOfAnyChar(const QString &chars, const QString &text);

// Date-time values (days since 1899-12-30) and GEDCOM day-month-year texts.
QByteArray DateToGEDStr(double dateTime);
double GEDStrToDate(QByteArrayView text); // 0 when no valid date
QString TimeToStr(double dateTime);
double StrToTimeValue(const QString &text); // 0 when no valid time
// The date-time value of a day (a whole date-time value) at a time of day (a fraction
// of a day from midnight, as StrToTimeValue gives): before 30 DEC 1899 the value is
// negative and its fraction still counts forward from midnight, so the time is taken
// off, not added. The time of day of a date-time value, whole ones before the epoch too.
double DateAtTime(double date, double timeOfDay);
double TimeOfDay(double dateTime);
QString TwoDigits(int n);

// Display of one date and its parts.
QString FormatDisplayDate(int day, int month, int year, bool isbc, bool isdouble,
                          TDateCalendar calendar);
QString DayToDisplayStr(int day, bool twoDigits);
QString MonthToDisplayStr(int month, int style, TDateCalendar calendar);
QString YearToDisplayStr(int year, bool isdouble);
QString DateToDisplayStr(double dateTime);

// Free-text reading of one typed date; false when something was not understood.
bool ParseDateText(const QString &text, int &day, int &month, bool &isbc, bool &isdouble,
                   int &year);
// The same, telling whether day and month were swapped (see TDate::SetStrAndCheck).
bool ParseDateText(const QString &text, int &day, int &month, bool &isbc, bool &isdouble,
                   int &year, bool &dayMonthSwapped);
int ParseMonth(const QString &text, int defaultMonth);
// A text that is no number, or a year above 2999, gives defaultYear.
void ParseYear(const QString &text, int defaultYear, int &year, bool &isdouble);

// Orders of a source's recorded events: negative, 0 or positive. Events of one
// code go by year; different codes by their UI names and never compare equal.
int CompareSourceEventsByEvent(int code1, const TDate *date1, int code2, const TDate *date2);
int CompareSourceEventsByLocationEventDate(const QString &place1, int code1, const TDate *date1,
                                           const QString &place2, int code2, const TDate *date2);
