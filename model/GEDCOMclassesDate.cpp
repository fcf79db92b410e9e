#include "model/GEDCOMclassesDate.h"

#include "model/EventCodes.h"
#include "model/GEDCOMclassesDateIntern.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <QCalendar>
#include <QDate>
#include <QTime>
#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

namespace zolt::datedetail
{

std::optional<qint64> readNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const char *first = text.data() + i;
    const char *last = text.data() + text.size();
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    qint64 n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return n;
}

std::optional<qint64> readNumber(const QString &text)
{
    // Characters beyond Latin-1 turn into '?', which is no digit.
    return readNumber(QByteArrayView(text.toLatin1()));
}

quint16 toPart(std::optional<qint64> n)
{
    return n && *n >= 0 && *n <= 0xFFFF ? quint16(*n) : 0;
}

QString uiText(int id)
{
    const QString t = GetText(id);
    return t == QLatin1String("-") ? QString() : t;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace zolt::datedetail

using namespace zolt::datedetail;

namespace
{

QByteArray upper8(const QByteArray &s)
{
    return UpperCaseLatin1(QString::fromLatin1(s)).toLatin1();
}

// The byte upper8 makes of c: Latin-1 letters, without the multiplication sign.
char upperByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7) ? char(u - 32) : c;
}

bool isTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// QByteArray::trimmed without the copy.
QByteArrayView trimmedView(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isTrimmedSpace(v[b]))
        ++b;
    while (e > b && isTrimmedSpace(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool startsWithDigit(QByteArrayView s)
{
    return !s.isEmpty() && s[0] >= '0' && s[0] <= '9';
}

// The month value of a word (MonthWordValue) after upper-casing it and dropping a
// dot after three letters; a short word needs no allocation.
int monthWordValueOf(QByteArrayView word)
{
    char buffer[32];
    if (word.size() > qsizetype(sizeof buffer)) {
        QByteArray w = upper8(word.toByteArray());
        if (w.size() > 3 && w[3] == '.') w.remove(3, 1);
        return MonthWordValue(w);
    }
    qsizetype n = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (i == 3 && word.size() > 3 && word[3] == '.') continue;
        buffer[n++] = upperByte(word[i]);
    }
    return MonthWordValue(QByteArray::fromRawData(buffer, n));
}

void monthFromWord(QByteArrayView word, int &month, TDateCalendar &calendar)
{
    const int v = monthWordValueOf(word);
    if (v >= 1 && v <= 12) {
        month = v;
        calendar = calGregorian;
    } else if (v >= 101 && v <= 113) {
        month = v - 100;
        calendar = calHebrew;
    } else if (v >= 201 && v <= 213) {
        month = v - 200;
        calendar = calFrench;
    } else {
        month = 0;
    }
}

// Whether SetGEDstr may read text with the view-based parser: letters, digits and
// blanks only, and none of the German range words. Such texts hold no calendar
// escape, date phrase, B.C. mark, dual year or numeric date, so the parser needs
// nothing but words and numbers.
bool isPlainDateText(QByteArrayView text)
{
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == ' '))
            return false;
    // The era written without its points ("44 BC") is read by SplitDateParts, and
    // so is "von 1850 bis 1860". One look at each word after a blank.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != ' ') continue;
        const QByteArrayView rest = text.sliced(i + 1);
        const bool bc = rest.startsWith("BC") || rest.startsWith("bc");
        if (bc && (rest.size() == 2 || rest[2] == ' ')) return false;
        if (rest.startsWith("bis ")) return false;
    }
    return true;
}

// Position of word (upper-case) in text compared without case, or -1.
qsizetype indexOfUpper(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < word.size() && upperByte(text[i + k]) == word[k])
            ++k;
        if (k == word.size()) return i;
    }
    return -1;
}

// SplitDateParts for a plain date text (see isPlainDateText).
void splitPlainDateParts(QByteArrayView text, int &day, int &month, TDateCalendar &calendar,
                         int &year)
{
    day = month = year = 0;
    calendar = calGregorian;
    QByteArrayView dayText, monthText, yearText;
    QByteArrayView t = trimmedView(text);
    if (t.contains(' ')) {
        auto token = [&]() {
            const qsizetype blank = t.indexOf(' ');
            const QByteArrayView tok = t.first(blank);
            t = trimmedView(t.sliced(blank + 1));
            (startsWithDigit(tok) ? dayText : monthText) = tok;
        };
        token();
        if (t.contains(' ')) {
            token();
            yearText = t;
        } else {
            (startsWithDigit(t) ? yearText : monthText) = t;
        }
    } else {
        (startsWithDigit(t) ? yearText : monthText) = t;
    }
    year = toPart(readNumber(yearText));
    if (!monthText.isEmpty()) monthFromWord(monthText, month, calendar);
    day = toPart(readNumber(dayText));
}

qsizetype indexOfDotOrDash(const QByteArray &s, qsizetype from = 0)
{
    for (qsizetype i = from; i < s.size(); ++i)
        if (s[i] == '.' || s[i] == '-') return i;
    return -1;
}

bool allDigits(const QByteArray &s)
{
    if (s.isEmpty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

const char *gedMonthWord(int month, TDateCalendar calendar)
{
    switch (calendar) {
    case calGregorian:
    case calJulian:
        return month >= 1 && month <= 12 ? MonthWordsGregorian[month - 1] : nullptr;
    case calFrench:
        return month >= 1 && month <= 13 ? MonthWordsFrench[month - 1] : nullptr;
    case calHebrew:
        return month >= 1 && month <= 13 ? MonthWordsHebrew[month - 1] : nullptr;
    }
    return nullptr;
}

// GEDCOM date texts are built in place: a save formats one per event, and joined
// byte arrays would cost several allocations each.
using TDateBytes = QVarLengthArray<char, 160>;

bool isSpace8(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Bytes> void appendNumber(Bytes &out, int n)
{
    char digits[12];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, r.ptr - digits);
}

// One date part, trimmed, as FormatGEDDatePart gives it; with escape in front
// when the part is not empty.
void appendDatePart(TDateBytes &out, int day, int month, int year, bool isbc, bool isdouble,
                    TDateCalendar calendar, const char *escape = nullptr)
{
    QVarLengthArray<char, 64> p;
    if (day != 0) {
        appendNumber(p, day);
        p.append(' ');
    }
    if (const char *w = gedMonthWord(month, calendar)) {
        p.append(w, qsizetype(std::strlen(w)));
        p.append(' ');
    }
    if (year != 0) {
        appendNumber(p, year);
        if (isdouble) {
            const int next = (year + 1) % 100;
            p.append('/');
            if (next >= 0 && next < 10) p.append('0');
            appendNumber(p, next);
        }
        if (isbc) p.append(" B.C.", 5);
    }
    // No trailing blank when the year is unknown ("12 MAR").
    qsizetype begin = 0, end = p.size();
    while (begin < end && isSpace8(p[begin])) ++begin;
    while (end > begin && isSpace8(p[end - 1])) --end;
    if (begin == end) return;
    if (escape) out.append(escape, qsizetype(std::strlen(escape)));
    out.append(p.constData() + begin, end - begin);
}

QByteArray trimmedBytes(const TDateBytes &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpace8(text[begin])) ++begin;
    while (end > begin && isSpace8(text[end - 1])) --end;
    return begin == end ? QByteArray() : QByteArray(text.constData() + begin, end - begin);
}

// Removes every calendar escape ("@#DJULIAN@", "@#DFRENCH R@" ...) with the
// blanks behind it and answers the calendar of the first one recognised.
std::optional<TDateCalendar> takeCalendarEscapes(QByteArray &s)
{
    std::optional<TDateCalendar> found;
    qsizetype start;
    while ((start = s.indexOf("@#")) >= 0) {
        const qsizetype end = s.indexOf('@', start + 2);
        if (end < 0) break; // unterminated: the word rules drop it
        const QByteArray name = s.mid(start + 2, end - start - 2).trimmed().toUpper();
        if (!found) {
            if (name == "DJULIAN")
                found = calJulian;
            else if (name == "DGREGORIAN")
                found = calGregorian;
            else if (name == "DFRENCH R")
                found = calFrench;
            else if (name == "DHEBREW")
                found = calHebrew;
        }
        qsizetype stop = end + 1;
        while (stop < s.size() && s[stop] == ' ')
            ++stop;
        s.remove(start, stop - start);
    }
    return found;
}

// A year as a signed number: B.C. years negative.
int signedYear(int year, bool isbc)
{
    return isbc ? -year : year;
}

struct DatePoint {
    int y = 0, m = 0, d = 0;
};

int comparePoints(const DatePoint &a, const DatePoint &b)
{
    if (a.y == 0 || b.y == 0) return 0;
    if (a.y != b.y) return a.y < b.y ? -1 : 1;
    if (a.m == 0 || b.m == 0) return 0;
    if (a.m != b.m) return a.m < b.m ? -1 : 1;
    if (a.d == 0 || b.d == 0) return 0;
    if (a.d != b.d) return a.d < b.d ? -1 : 1;
    return 0;
}

// For the date search an unknown year sorts below every known one, also below
// B.C. years.
qint64 yearKey(int y)
{
    return y == 0 ? qint64(INT_MIN) - 1 : y;
}

bool strictlyBefore(const DatePoint &a, const DatePoint &b)
{
    if (a.y == 0 || yearKey(b.y) < a.y) return false;
    if (a.y != b.y) return true;
    if (a.m == 0 || b.m < a.m) return false;
    if (a.m != b.m) return true;
    return a.d != 0 && a.d < b.d;
}

bool strictlyAfter(const DatePoint &a, const DatePoint &b)
{
    if (a.y == 0 || a.y < yearKey(b.y)) return false;
    if (a.y != b.y) return true;
    if (a.m == 0 || a.m < b.m) return false;
    if (a.m != b.m) return true;
    return a.d != 0 && b.d < a.d;
}

bool lessOrEqual(const DatePoint &a, const DatePoint &b)
{
    return !strictlyAfter(a, b);
}
bool greaterOrEqual(const DatePoint &a, const DatePoint &b)
{
    return !strictlyBefore(a, b);
}

// Moves a signed year; there is no year 0 between 1 B.C. and A.D. 1.
DatePoint shiftYears(DatePoint p, int delta)
{
    if (p.y == 0) return p;
    const int r = p.y + delta;
    if (p.y < 0 && r >= 0)
        p.y = r + 1;
    else if (p.y > 0 && r <= 0)
        p.y = r - 1;
    else
        p.y = r;
    return p;
}

struct Parts6 {
    quint16 d, m, y, d2, m2, y2;
};

Parts6 partsOf(const TDate &t)
{
    return {t.day, t.month, t.year, t.day2, t.month2, t.year2};
}

} // namespace

// ---------------------------------------------------------------------------
// TDate

void TDate::touchIfChanged(quint16 d, quint16 m, quint16 y, quint16 d2, quint16 m2,
                           quint16 y2) const
{
    if (notreetouch) return;
    if (d != day || m != month || y != year || d2 != day2 || m2 != month2 || y2 != year2)
        MarkTreeModified();
}

void TDate::Assign(const TDate &other)
{
    const Parts6 old = partsOf(*this);
    const bool keep = notreetouch;
    *this = other;
    notreetouch = keep;
    touchIfChanged(old.d, old.m, old.y, old.d2, old.m2, old.y2);
}

void TDate::Clear()
{
    const Parts6 old = partsOf(*this);
    const bool keep = notreetouch;
    *this = TDate();
    notreetouch = keep;
    touchIfChanged(old.d, old.m, old.y, old.d2, old.m2, old.y2);
}

bool TDate::Empty() const
{
    return day == 0 && month == 0 && year == 0;
}

bool TDate::Check() const
{
    if (!HasTwoDates()) return true;
    if (year2 != year) return year2 > year;
    if (month2 != month) return month2 > month;
    return day2 > day;
}

QByteArray TDate::GetGEDstr() const
{
    if (phrase.isEmpty()) {
        if (partsWritable()) return partsGEDstr();
        // Parts GEDCOM cannot hold ("12 MAR" without a year) go as words.
        if (Empty() && day2 == 0 && month2 == 0 && year2 == 0) return {};
        return "(" + partsGEDstr() + ")";
    }
    const QByteArray words = phrase.get();
    if (relation == rel_none && !Empty() && partsWritable())
        return "INT " + partsGEDstr() + " (" + words + ")";
    return "(" + words + ")";
}

namespace
{

// The month words GetGEDstr writes, each packed into a number of its 3 or 4 letters.
struct WrittenMonthWord {
    quint32 key;
    quint8 month;
    TDateCalendar table;
};

quint32 packedWord(QByteArrayView word)
{
    quint32 key = 0;
    for (qsizetype i = 0; i < word.size(); ++i)
        key |= quint32(quint8(word[i])) << (8 * i);
    return key;
}

const std::array<WrittenMonthWord, 38> &writtenMonthWords()
{
    static const std::array<WrittenMonthWord, 38> words = [] {
        std::array<WrittenMonthWord, 38> w{};
        int i = 0;
        for (int m = 0; m < 12; ++m)
            w[i++] = {packedWord(MonthWordsGregorian[m]), quint8(m + 1), calGregorian};
        for (int m = 0; m < 13; ++m)
            w[i++] = {packedWord(MonthWordsHebrew[m]), quint8(m + 1), calHebrew};
        for (int m = 0; m < 13; ++m)
            w[i++] = {packedWord(MonthWordsFrench[m]), quint8(m + 1), calFrench};
        return w;
    }();
    return words;
}

const WrittenMonthWord *writtenMonthWord(quint32 key)
{
    for (const WrittenMonthWord &word : writtenMonthWords())
        if (word.key == key) return &word;
    return nullptr;
}

// One date as GetGEDstr writes it, read from a text of 8-bit or 16-bit characters.
// Every check below rejects what GetGEDstr would write differently, so that a text
// read here needs no comparison with its written form.
template <class Char> class WrittenDateReader
{
public:
    WrittenDateReader(const Char *text, qsizetype size) : p(text), end(text + size)
    {
        while (p < end && isSpace(*p))
            ++p;
        while (end > p && isSpace(end[-1]))
            --end;
    }

    bool atEnd() const { return p == end; }
    Char peek() const { return p < end ? *p : Char(0); }

    // Takes word (plain ASCII) when the text goes on with it.
    bool take(std::string_view word)
    {
        if (end - p < qsizetype(word.size())) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (p[i] != Char(word[i])) return false;
        p += word.size();
        return true;
    }

    struct Part {
        int day = 0, month = 0, year = 0;
        bool isdouble = false, isbc = false;
        // The calendar of the escape in front (calGregorian without one) and of the
        // month word's table.
        TDateCalendar escape = calGregorian, table = calGregorian;
    };

    // [escape] [day] [month word] year [/yy] [ B.C.]: a day needs a month word, a
    // month word needs a year.
    bool part(Part &out)
    {
        if (p < end && *p == Char('@')) {
            if (take("@#DJULIAN@ "))
                out.escape = calJulian;
            else if (take("@#DFRENCH R@ "))
                out.escape = calFrench;
            else if (take("@#DHEBREW@ "))
                out.escape = calHebrew;
            else
                return false;
        }
        if (p < end && isDigit(*p)) {
            const int n = number();
            if (n == 0) return false;
            const Char *back = p;
            if (p < end && *p == Char(' ') && month(out)) {
                if (!take(" ")) return false;
                out.day = n;
            } else {
                // No month word behind: the number is the year (" AND", " B.C." ...).
                p = back;
                out.year = n;
            }
        } else if (p == end || *p == Char(' ') || !month(out) || !take(" ")) {
            return false;
        }
        if (out.year == 0 && (out.year = number()) == 0) return false;
        if (p < end && *p == Char('/')) {
            // Dual years are written with the two last digits of the next year; the
            // general reader takes them after two to four digits.
            const int next = (out.year + 1) % 100;
            if (out.year < 10 || out.year > 9999 || end - p < 3 || p[1] != Char('0' + next / 10) ||
                p[2] != Char('0' + next % 10))
                return false;
            p += 3;
            out.isdouble = true;
        }
        out.isbc = take(" B.C.");
        return true;
    }

private:
    static bool isDigit(Char c) { return c >= Char('0') && c <= Char('9'); }
    static bool isSpace(Char c) { return c == Char(' ') || (c >= Char('\t') && c <= Char('\r')); }

    // A number without leading zero that fits a date part; 0 for none.
    int number()
    {
        if (p == end || !isDigit(*p) || *p == Char('0')) return 0;
        int n = 0;
        int digits = 0;
        while (p < end && isDigit(*p)) {
            if (++digits > 5) return 0;
            n = n * 10 + int(*p - Char('0'));
            ++p;
        }
        return n <= 0xFFFF ? n : 0;
    }

    // A month word of a table at p (after a blank when there is one before it).
    bool month(Part &out)
    {
        const Char *q = p < end && *p == Char(' ') ? p + 1 : p;
        const Char *w = q;
        while (w < end && *w >= Char('A') && *w <= Char('Z'))
            ++w;
        const qsizetype n = w - q;
        if (n != 3 && n != 4) return false;
        quint32 key = 0;
        for (qsizetype i = 0; i < n; ++i)
            key |= quint32(q[i]) << (8 * i);
        const WrittenMonthWord *found = writtenMonthWord(key);
        if (!found) return false;
        const int m = found->month;
        out.table = found->table;
        out.month = m;
        p = w;
        return true;
    }

    const Char *p;
    const Char *end;
};

// The table a calendar writes its month words from.
TDateCalendar monthTable(TDateCalendar calendar)
{
    return calendar == calJulian ? calGregorian : calendar;
}

template <class Char> bool readWrittenDate(const Char *text, qsizetype size, TDate &date)
{
    using Reader = WrittenDateReader<Char>;
    Reader r(text, size);
    if (r.atEnd()) return false;
    TDateRelation relation = rel_none;
    // The qualifier by its first letter: most dates have none or ABT, BEF, BET.
    switch (r.peek()) {
    case Char('A'):
        if (r.take("ABT "))
            relation = rel_about;
        else if (r.take("AFT "))
            relation = rel_after;
        break;
    case Char('B'):
        if (r.take("BEF "))
            relation = rel_before;
        else if (r.take("BET "))
            relation = rel_between;
        break;
    case Char('E'):
        if (r.take("EST ")) relation = rel_estimated;
        break;
    case Char('C'):
        if (r.take("CAL ")) relation = rel_calculated;
        break;
    case Char('F'):
        if (r.take("FROM ")) relation = rel_from;
        break;
    case Char('T'):
        if (r.take("TO ")) relation = rel_to;
        break;
    default:
        break;
    }
    typename Reader::Part first, second;
    if (!r.part(first)) return false;
    bool two = false;
    if (relation == rel_between) {
        if (!r.take(" AND ") || !r.part(second)) return false;
        two = true;
    } else if (relation == rel_from && r.take(" TO ")) {
        if (!r.part(second)) return false;
        relation = rel_from_to;
        two = true;
    }
    if (!r.atEnd()) return false;
    // The calendar: French and Hebrew from the first month word; a Julian escape, or
    // any escape before a date without month word, decides otherwise.
    TDateCalendar calendar = first.month != 0 ? first.table : calGregorian;
    if (calendar == calGregorian && (first.escape == calJulian || first.month == 0))
        calendar = first.escape;
    // Written back, every part carries the escape of that calendar and month words of
    // its table.
    if (first.escape != calendar) return false;
    if (first.month != 0 && first.table != monthTable(calendar)) return false;
    if (two && (second.escape != first.escape ||
                (second.month != 0 && second.table != monthTable(calendar))))
        return false;

    date.phrase.clear();
    date.relation = relation;
    date.calendar = calendar;
    date.day = quint16(first.day);
    date.month = quint16(first.month);
    date.year = quint16(first.year);
    date.isdouble = first.isdouble;
    date.isbc = first.isbc;
    date.day2 = quint16(second.day);
    date.month2 = quint16(second.month);
    date.year2 = quint16(second.year);
    date.isdouble2 = second.isdouble;
    date.isbc2 = second.isbc;
    return true;
}

} // namespace

bool TDate::ReadWrittenGEDstr(QByteArrayView s)
{
    return readWrittenDate(s.data(), s.size(), *this);
}

bool TDate::ReadWrittenGEDstr(QStringView s)
{
    return readWrittenDate(s.utf16(), s.size(), *this);
}

void TDate::ReadGEDstr(const QByteArray &s)
{
    if (!ReadWrittenGEDstr(QByteArrayView(s))) ReadGEDstrGeneral(s);
}

void TDate::ReadGEDstrGeneral(const QByteArray &s)
{
    SetGEDstrQuietly(s);
    const QByteArrayView t = trimmedView(s);
    if (t.isEmpty()) return;
    const QByteArray written = GetGEDstr();
    if (written != t) phrase.keepAsRead(t, written);
}

QByteArray TDate::GetGEDstrAsRead() const
{
    const QByteArray written = GetGEDstr();
    const QByteArray asRead = phrase.asReadFor(written);
    return asRead.isEmpty() ? written : asRead;
}

bool TDate::partsWritable() const
{
    const auto writable = [](int d, int m, int y) { return (d == 0 || m != 0) && (m == 0 || y != 0); };
    if (!writable(day, month, year)) return false;
    return !HasTwoDates() || writable(day2, month2, year2);
}

QByteArray TDate::partsGEDstr() const
{
    // A qualifier without any date part is no date ("BET  AND").
    if (Empty() && day2 == 0 && month2 == 0 && year2 == 0) return {};
    // Dates of other calendars carry their escape so they read back as such.
    const char *escape = nullptr;
    switch (calendar) {
    case calJulian:
        escape = "@#DJULIAN@ ";
        break;
    case calFrench:
        escape = "@#DFRENCH R@ ";
        break;
    case calHebrew:
        escape = "@#DHEBREW@ ";
        break;
    case calGregorian:
        break;
    }
    TDateBytes r;
    auto word = [&r](const char *w) { r.append(w, qsizetype(std::strlen(w))); };
    auto first = [&] { appendDatePart(r, day, month, year, isbc, isdouble, calendar, escape); };
    auto second = [&] { appendDatePart(r, day2, month2, year2, isbc2, isdouble2, calendar, escape); };
    switch (relation) {
    case rel_none:
        first();
        break;
    case rel_before:
        word("BEF ");
        first();
        break;
    case rel_after:
        word("AFT ");
        first();
        break;
    case rel_between:
        word("BET ");
        first();
        word(" AND ");
        second();
        break;
    case rel_about:
        word("ABT ");
        first();
        break;
    case rel_estimated:
        word("EST ");
        first();
        break;
    case rel_calculated:
        word("CAL ");
        first();
        break;
    case rel_from:
        word("FROM ");
        first();
        break;
    case rel_to:
        word("TO ");
        first();
        break;
    case rel_from_to:
        word("FROM ");
        first();
        word(" TO ");
        second();
        break;
    }
    return trimmedBytes(r);
}

void TDate::setPlainGEDstr(QByteArrayView text)
{
    // The steps of SetGEDstr below, on views of the text.
    QByteArrayView s = trimmedView(text);
    auto firstWord = [&s]() -> QByteArrayView {
        const qsizetype blank = s.indexOf(' ');
        if (blank < 0 || startsWithDigit(s)) return {};
        return s.first(blank);
    };
    auto dropFirstWord = [&s]() { s = trimmedView(s.sliced(s.indexOf(' ') + 1)); };
    auto is = [](QByteArrayView word, const char *upper) {
        const QByteArrayView u(upper);
        if (word.size() != u.size()) return false;
        for (qsizetype i = 0; i < u.size(); ++i)
            if (upperByte(word[i]) != u[i]) return false;
        return true;
    };

    QByteArrayView word = firstWord();
    if (is(word, "INT")) {
        dropFirstWord();
        word = firstWord();
    }
    if (!word.isEmpty()) {
        int m = 0;
        TDateCalendar unused = calGregorian;
        monthFromWord(word, m, unused);
        if (m == 0) {
            dropFirstWord();
            if (is(word, "ABT") || is(word, "UM") || is(word, "CIRCA"))
                relation = rel_about;
            else if (is(word, "BEF") || is(word, "VOR"))
                relation = rel_before;
            else if (is(word, "AFT") || is(word, "NACH"))
                relation = rel_after;
            else if (is(word, "FROM") || is(word, "VON"))
                relation = rel_from;
            else if (is(word, "TO"))
                relation = rel_to;
            else if (is(word, "EST"))
                relation = rel_estimated;
            else if (is(word, "CAL"))
                relation = rel_calculated;
            else if (is(word, "BET"))
                relation = rel_between;
        }
    }

    enum { NoSplit, SplitTo, SplitAnd } split = NoSplit;
    QByteArrayView first = s, second;
    qsizetype p;
    if ((p = indexOfUpper(s, " TO ")) >= 0) {
        second = trimmedView(s.sliced(p + 4));
        first = trimmedView(s.first(p));
        relation = rel_from_to;
        split = SplitTo;
    } else if ((p = indexOfUpper(s, " AND ")) >= 0) {
        second = trimmedView(s.sliced(p + 5));
        first = trimmedView(s.first(p));
        split = SplitAnd;
    }

    int d = 0, m = 0, y = 0;
    TDateCalendar cal = calGregorian;
    splitPlainDateParts(first, d, m, cal, y);
    isbc = isdouble = false;
    day = quint16(d);
    month = quint16(m);
    year = quint16(y);
    calendar = cal;

    isbc2 = isdouble2 = false;
    if (split != NoSplit) {
        TDateCalendar ignored = calGregorian;
        splitPlainDateParts(second, d, m, ignored, y);
        day2 = quint16(d);
        month2 = quint16(m);
        year2 = quint16(y);
        if ((day2 || month2 || year2) && !HasTwoDates())
            relation = split == SplitAnd ? rel_between : rel_from_to;
    } else {
        day2 = month2 = year2 = 0;
    }
}

namespace
{

bool isAllDigits(QByteArrayView s)
{
    if (s.isEmpty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "1701/02", "1701/1702" or "1701-1702": two years, the second the one after the
// first in as many last digits as it has. True with the first year in year.
bool readDualYear(QByteArrayView text, int &year)
{
    qsizetype sep = text.indexOf('/');
    if (sep < 0) sep = text.indexOf('-');
    if (sep <= 0) return false;
    const QByteArrayView a = text.first(sep), b = text.sliced(sep + 1);
    if (!isAllDigits(a) || !isAllDigits(b) || b.size() > a.size() || a.size() > 4) return false;
    const int first = int(*readNumber(a));
    int modulus = 1;
    for (qsizetype i = 0; i < b.size(); ++i)
        modulus *= 10;
    if ((first + 1) % modulus != int(*readNumber(b)) % modulus) return false;
    year = first;
    return true;
}

// Whether every word of a date text is one the date reader understands: numbers,
// month words, qualifiers in front, range words between dates and the era behind.
// A text that fails keeps its words as the date's phrase. Read in place: a file
// has a date on most events.
bool dateWordsUnderstood(QByteArrayView text)
{
    QByteArray unescaped;
    if (text.contains('@')) {
        // Calendar escapes are understood.
        unescaped = text.toByteArray();
        while (true) {
            const qsizetype start = unescaped.indexOf("@#");
            if (start < 0) break;
            const qsizetype end = unescaped.indexOf('@', start + 2);
            if (end < 0) return false;
            unescaped.remove(start, end - start + 1);
        }
        if (unescaped.contains('@')) return false;
        text = unescaped;
    }
    // Views with their lengths: no strlen for each word and candidate.
    static constexpr std::string_view qualifiers[] = {
        "INT",  "ABT",  "ABT.", "UM", "CIRCA", "CA.",  "BEF", "BEF.", "VOR",  "AFT", "AFT.",
        "NACH", "FROM", "VON",  "TO", "EST",   "EST.", "CAL", "CAL.", "ERR.", "BET", "BET."};
    static constexpr std::string_view separators[] = {"AND", "TO", "-",    "BIS",
                                                      "/",   "B",  "B.C.", "BC"};
    const auto in = [](QByteArrayView w, const auto &list) {
        for (const std::string_view u : list) {
            if (w.size() != qsizetype(u.size())) continue;
            size_t i = 0;
            while (i < u.size() && upperByte(w[qsizetype(i)]) == u[i])
                ++i;
            if (i == u.size()) return true;
        }
        return false;
    };
    // The "?" of an approximate date and commas between parts are understood.
    const auto isGap = [](char c) { return isTrimmedSpace(c) || c == '?' || c == ','; };
    int partWords = 0; // words of the current date (day, month, year)
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isGap(text[i]))
            ++i;
        qsizetype j = i;
        while (j < text.size() && !isGap(text[j]))
            ++j;
        if (j == i) break;
        const QByteArrayView w = text.sliced(i, j - i);
        i = j;
        if (partWords == 0 && in(w, qualifiers)) continue;
        if (in(w, separators)) {
            partWords = 0;
            continue;
        }
        if (++partWords > 3) return false;
        if (isAllDigits(w)) continue;
        if (int year = 0; readDualYear(w, year)) continue;
        int month = 0;
        TDateCalendar cal = calGregorian;
        monthFromWord(w, month, cal);
        if (month != 0) continue;
        // Numeric dates (12.03.1850, 1850-03-12, 03.1850) with one year among them;
        // "1850-1860" is no such date.
        int groups = 0, years = 0, digits = 0;
        bool numeric = true;
        for (qsizetype k = 0; k <= w.size(); ++k) {
            if (k == w.size() || w[k] == '.' || w[k] == '-') {
                if (digits == 0) numeric = false;
                ++groups;
                if (digits >= 3) ++years;
                digits = 0;
            } else if (w[k] >= '0' && w[k] <= '9') {
                ++digits;
            } else {
                numeric = false;
            }
        }
        if (numeric && groups > 1 && years <= 1) continue;
        return false;
    }
    return true;
}

} // namespace

void TDate::SetGEDstr(const QByteArray &text)
{
    phrase.clear();
    const QByteArrayView t = trimmedView(text);
    // "(phrase)": a date in words only.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        const Parts6 old = partsOf(*this);
        relation = rel_none;
        calendar = calGregorian;
        day = month = year = day2 = month2 = year2 = 0;
        isbc = isdouble = isbc2 = isdouble2 = false;
        phrase.set(trimmedView(t.sliced(1, t.size() - 2)));
        touchIfChanged(old.d, old.m, old.y, old.d2, old.m2, old.y2);
        return;
    }
    // "INT date (phrase)": the date as understood and the words it was given in.
    if (t.size() > 4 && upperByte(t[0]) == 'I' && upperByte(t[1]) == 'N' &&
        upperByte(t[2]) == 'T' && t[3] == ' ' && t.back() == ')') {
        if (const qsizetype open = t.indexOf('('); open > 0) {
            parseGEDstr(t.first(open).toByteArray());
            phrase.set(trimmedView(t.sliced(open + 1, t.size() - open - 2)));
            return;
        }
    }
    parseGEDstr(text);
    if (!t.isEmpty() && (!dateWordsUnderstood(t) || !partsWritable() ||
                         (Empty() && day2 == 0 && month2 == 0 && year2 == 0)))
        phrase.set(t);
}

void TDate::parseGEDstr(const QByteArray &text)
{
    const Parts6 old = partsOf(*this);
    relation = rel_none;

    // Most dates of a file are plain words and numbers ("ABT 12 MAR 1850"): those
    // are read without copying the text.
    if (isPlainDateText(text)) {
        setPlainGEDstr(text);
        touchIfChanged(old.d, old.m, old.y, old.d2, old.m2, old.y2);
        return;
    }

    QByteArray s = text;
    const std::optional<TDateCalendar> escape = takeCalendarEscapes(s);
    s = s.trimmed();
    // A date phrase "(...)" at the end (INT 1850 (about then)) is no date part.
    if (s.endsWith(')')) {
        const qsizetype open = s.indexOf('(');
        if (open >= 0) s = s.left(open).trimmed();
    }

    qsizetype p;
    if ((p = s.indexOf(" / B ")) >= 0) s = ("FROM " + s.left(p) + " TO " + s.mid(p + 5)).trimmed();
    if ((p = s.indexOf(" bis ")) >= 0) {
        if (s.startsWith("von"))
            s = "FROM" + s.mid(3);
        else
            s.prepend("FROM ");
        s.replace(s.indexOf(" bis "), 5, " TO ");
    }
    if ((p = s.indexOf('?')) >= 0) {
        s.remove(p, 1);
        s = s.trimmed();
        relation = rel_about;
    }
    s.replace(',', '.');

    auto firstWord = [&s]() -> QByteArray {
        const qsizetype blank = s.indexOf(' ');
        if (blank < 0 || startsWithDigit(s)) return {};
        return upper8(s.left(blank));
    };
    auto dropFirstWord = [&s]() { s = s.mid(s.indexOf(' ') + 1).trimmed(); };

    QByteArray word = firstWord();
    if (word == "INT") {
        dropFirstWord();
        word = firstWord();
    }
    if (!word.isEmpty()) {
        int m = 0;
        TDateCalendar unused = calGregorian;
        MonthFromWord(word, m, unused);
        if (m == 0) {
            dropFirstWord();
            if (word == "ABT" || word == "ABT." || word == "UM" || word == "CIRCA" ||
                word == "CA.")
                relation = rel_about;
            else if (word == "BEF" || word == "BEF." || word == "VOR")
                relation = rel_before;
            else if (word == "AFT" || word == "AFT." || word == "NACH")
                relation = rel_after;
            else if (word == "FROM" || word == "VON")
                relation = rel_from;
            else if (word == "TO")
                relation = rel_to;
            else if (word == "EST" || word == "EST.")
                relation = rel_estimated;
            else if (word == "CAL" || word == "CAL." || word == "ERR.")
                relation = rel_calculated;
            else if (word == "BET" || word == "BET.")
                relation = rel_between;
        }
    }

    enum { NoSplit, SplitTo, SplitAnd, SplitDash } split = NoSplit;
    QByteArray first = s, second;
    const QByteArray up = s.toUpper();
    auto cut = [&](qsizetype at, int len) {
        second = s.mid(at + len).trimmed();
        first = s.left(at).trimmed();
    };
    if ((p = up.indexOf(" TO ")) >= 0) {
        cut(p, 4);
        relation = rel_from_to;
        split = SplitTo;
    } else if ((p = up.indexOf(" AND ")) >= 0) {
        cut(p, 5);
        split = SplitAnd;
    } else if ((p = up.indexOf(" - ")) >= 0) {
        cut(p, 3);
        split = SplitDash;
    }

    int d = 0, m = 0, y = 0;
    TDateCalendar cal = calGregorian;
    SplitDateParts(first, d, m, cal, isbc, isdouble, y);
    // The month word decides French and Hebrew; an escape tells Julian from
    // Gregorian and gives the calendar of a date without month word.
    if (escape && cal == calGregorian && (*escape == calJulian || m == 0)) cal = *escape;
    day = quint16(d);
    month = quint16(m);
    year = quint16(y);
    calendar = cal;

    if (split != NoSplit) {
        TDateCalendar ignored = calGregorian;
        SplitDateParts(second, d, m, ignored, isbc2, isdouble2, y);
        day2 = quint16(d);
        month2 = quint16(m);
        year2 = quint16(y);
        // "1850 AND 1860" or "1850 - 1860" without a range word still names a
        // range; keeping a one-date relation would lose the second date on writing.
        if ((day2 || month2 || year2) && !HasTwoDates())
            relation = split == SplitAnd ? rel_between : rel_from_to;
    } else {
        day2 = month2 = year2 = 0;
        isbc2 = isdouble2 = false;
    }

    touchIfChanged(old.d, old.m, old.y, old.d2, old.m2, old.y2);
}

QString TDate::GetRelationStr() const
{
    static const char *const names[] = {"",      "BEFORE",    "AFTER",      "BETWEEN_AND",
                                        "ABOUT", "ESTIMATED", "CALCULATED", "FROM",
                                        "TO",    "FROM_TO"};
    return relation <= rel_from_to ? QString::fromLatin1(names[relation]) : QString();
}

QString TDate::GetSerialDateString() const
{
    // Only Gregorian and Julian days can be counted here; a French or Hebrew
    // date read as Gregorian numbers would give a wrong day.
    if (day == 0 || month == 0 || year == 0 || isbc || year > 9999) return {};
    if (calendar != calGregorian && calendar != calJulian) return {};
    const QCalendar cal(calendar == calJulian ? QCalendar::System::Julian
                                              : QCalendar::System::Gregorian);
    const QDate d(year, month, day, cal);
    if (!d.isValid()) return {};
    return QString::number(qint64(zolt::dateToSerial(d)));
}

QString TDate::GetSortStr() const
{
    auto f = [](int v, int width) {
        return v == 0 ? QString(width, u' ') : QStringLiteral("%1").arg(v, width);
    };
    return f(year, 4) + f(month, 2) + f(day, 2) + f(year2, 4) + f(month2, 2) + f(day2, 2);
}

void TDate::ForcePeriod()
{
    switch (relation) {
    case rel_before:
        relation = rel_to;
        break;
    case rel_after:
        relation = rel_from;
        break;
    case rel_between:
        relation = rel_from_to;
        break;
    case rel_about:
    case rel_estimated:
    case rel_calculated:
        relation = rel_none;
        break;
    default:
        break;
    }
}

bool TDate::Matches(const TDate &matchdate) const
{
    // The working copy is this date widened to a range. Years are signed so that
    // B.C. dates order correctly.
    const DatePoint own{signedYear(year, isbc), month, day};
    DatePoint start = own, end = own;
    bool range = true;
    switch (relation) {
    case rel_before:
    case rel_to:
        start = shiftYears(own, -100);
        break;
    case rel_after:
    case rel_from:
        end = shiftYears(own, 100);
        break;
    case rel_about:
    case rel_estimated:
        start = shiftYears(own, -3);
        end = shiftYears(own, 3);
        break;
    case rel_between:
    case rel_from_to:
        end = DatePoint{signedYear(year2, isbc2), month2, day2};
        break;
    default:
        range = false;
        break;
    }

    const DatePoint x{signedYear(matchdate.year, matchdate.isbc), matchdate.month, matchdate.day};
    auto within = [&](const DatePoint &lo, const DatePoint &hi) {
        if (!range) return lessOrEqual(lo, start) && greaterOrEqual(hi, start);
        return greaterOrEqual(hi, start) && lessOrEqual(lo, end);
    };

    switch (matchdate.relation) {
    case rel_before:
    case rel_to:
        return lessOrEqual(start, x);
    case rel_after:
    case rel_from:
        return lessOrEqual(x, end);
    case rel_between:
    case rel_from_to:
        return within(x, DatePoint{signedYear(matchdate.year2, matchdate.isbc2), matchdate.month2,
                                   matchdate.day2});
    case rel_about:
    case rel_estimated:
        return within(shiftYears(x, -3), shiftYears(x, 3));
    default:
        if (!range)
            return (x.y == 0 || x.y == start.y) && (x.m == 0 || x.m == start.m) &&
                   (x.d == 0 || x.d == start.d);
        return lessOrEqual(start, x) && greaterOrEqual(end, x);
    }
}

// ---------------------------------------------------------------------------
// Plain routines

int CompareDates(const TDate *date1, const TDate *date2)
{
    if (!date1 || !date2) return 0;
    return comparePoints({signedYear(date1->year, date1->isbc), date1->month, date1->day},
                         {signedYear(date2->year, date2->isbc), date2->month, date2->day});
}

int CompareDatesStrictly(const TDate *date1, const TDate *date2)
{
    const bool known1 = date1 && date1->year != 0;
    const bool known2 = date2 && date2->year != 0;
    if (!known1 || !known2) return known1 == known2 ? 0 : (known1 ? 1 : -1);
    const auto key = [](const TDate *d) {
        return std::tuple(signedYear(d->year, d->isbc), int(d->month), int(d->day));
    };
    const auto a = key(date1);
    const auto b = key(date2);
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool DatesInOrder(const TDate *d1, const TDate *d2)
{
    if (!d1 || !d2 || d1->year == 0 || d2->year == 0) return true;
    DatePoint p1{signedYear(d1->year, d1->isbc), d1->month, d1->day};
    if (d1->relation == rel_before || d1->relation == rel_to) p1.y = -9999;
    DatePoint p2{signedYear(d2->year, d2->isbc), d2->month, d2->day};
    if (d2->relation == rel_after || d2->relation == rel_from)
        p2.y = 9999;
    else if (d2->HasTwoDates())
        p2 = {signedYear(d2->year2, d2->isbc2), d2->month2, d2->day2};
    return comparePoints(p1, p2) <= 0;
}

QByteArray FormatGEDDatePart(int day, int month, int year, bool isbc, bool isdouble,
                             TDateCalendar calendar)
{
    TDateBytes r;
    appendDatePart(r, day, month, year, isbc, isdouble, calendar);
    return r.isEmpty() ? QByteArray() : QByteArray(r.constData(), r.size());
}

void SplitDateParts(const QByteArray &text, int &day, int &month, TDateCalendar &calendar,
                    bool &isbc, bool &isdouble, int &year)
{
    day = month = year = 0;
    calendar = calGregorian;
    isbc = isdouble = false;
    QByteArray dayText, monthText, yearText;

    QByteArray t = text.trimmed();
    const qsizetype bc = t.indexOf("B.C.");
    if (bc >= 0) {
        isbc = true;
        t = t.left(bc).trimmed();
    } else if (t.size() > 3 && (t.endsWith(" BC") || t.endsWith(" bc"))) {
        // Many files write the era without its points; read as a year it would
        // silently move the date to our era.
        isbc = true;
        t.chop(3);
        t = t.trimmed();
    }

    if (int dual = 0; !t.contains(' ') && readDualYear(t, dual)) {
        year = dual;
        isdouble = true;
        return;
    }
    if (t.contains(' ')) {
        auto token = [&]() {
            const qsizetype blank = t.indexOf(' ');
            const QByteArray tok = t.left(blank);
            t = t.mid(blank + 1).trimmed();
            (startsWithDigit(tok) ? dayText : monthText) = tok;
        };
        token();
        if (t.contains(' ')) {
            token();
            yearText = t;
        } else {
            (startsWithDigit(t) ? yearText : monthText) = t;
        }
    } else if (const qsizetype sep = indexOfDotOrDash(t); sep >= 0) {
        const QByteArray a = t.left(sep);
        const QByteArray rest = t.mid(sep + 1);
        const qsizetype sep2 = indexOfDotOrDash(rest);
        // A leading number of three or more digits is a year: 1850-03-12, 1850-03.
        const bool yearFirst = a.size() >= 3 && allDigits(a);
        if (sep2 >= 0) {
            if (yearFirst) {
                yearText = a;
                monthText = rest.left(sep2);
                dayText = rest.mid(sep2 + 1);
            } else {
                dayText = a;
                monthText = rest.left(sep2);
                yearText = rest.mid(sep2 + 1);
            }
        } else if (yearFirst && rest.size() <= 2 && allDigits(rest)) {
            yearText = a;
            monthText = rest;
        } else {
            monthText = a;
            yearText = rest;
        }
        if (const auto n = readNumber(QByteArrayView(monthText)); n && *n != 0) {
            // Month numbers outside 1..12 are no month.
            month = *n <= 12 ? int(*n) : 0;
            monthText.clear();
        }
    } else {
        (startsWithDigit(t) ? yearText : monthText) = t;
    }

    const qsizetype slash = yearText.indexOf('/');
    if (int dual = 0; readDualYear(yearText, dual)) {
        isdouble = true;
        year = dual;
    } else if (slash >= 0 && !yearText.contains(' ')) {
        // Not the year after ("1699/1702"): the first year, the text goes to the phrase.
        year = toPart(readNumber(QByteArrayView(yearText.left(slash))));
    } else {
        year = toPart(readNumber(QByteArrayView(yearText)));
    }
    if (!monthText.isEmpty()) MonthFromWord(monthText, month, calendar);
    day = toPart(readNumber(QByteArrayView(dayText)));
}

void MonthFromWord(const QByteArray &word, int &month, TDateCalendar &calendar)
{
    monthFromWord(word, month, calendar);
}

void MonthFromWord(const QString &word, int &month, TDateCalendar &calendar)
{
    MonthFromWord(word.toLatin1(), month, calendar);
}

int IndexOfAnyChar(const QString &chars, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (chars.contains(text[i])) return int(i + 1);
    return 0;
}

QByteArray DateToGEDStr(double dateTime)
{
    const QDate d = zolt::serialToDate(dateTime);
    if (!d.isValid()) return {};
    const int y = d.year(); // Qt counts 1 B.C. as -1
    return FormatGEDDatePart(d.day(), d.month(), std::abs(y), y < 0, false, calGregorian);
}

double GEDStrToDate(QByteArrayView text)
{
    // Exactly three parts between single blanks: day, month word, year.
    const QByteArrayView t = trimmedView(text);
    const qsizetype blank1 = t.indexOf(' ');
    if (blank1 < 0) return 0;
    const qsizetype blank2 = t.indexOf(' ', blank1 + 1);
    if (blank2 < 0 || t.indexOf(' ', blank2 + 1) >= 0) return 0;
    int month = 0;
    TDateCalendar cal = calGregorian;
    const QByteArrayView word = t.sliced(blank1 + 1, blank2 - blank1 - 1);
    // A month word as the program writes it is found without the general lookup.
    const WrittenMonthWord *written = nullptr;
    if (word.size() == 3 && word[0] >= 'A' && word[0] <= 'Z' && word[1] >= 'A' && word[1] <= 'Z' &&
        word[2] >= 'A' && word[2] <= 'Z')
        written = writtenMonthWord(packedWord(word));
    if (written) {
        month = written->month;
        cal = written->table;
    } else {
        monthFromWord(word, month, cal);
    }
    if (cal != calGregorian) return 0;
    const int day = toPart(readNumber(t.first(blank1)));
    const int year = toPart(readNumber(t.sliced(blank2 + 1)));
    const QDate d(year, month, day);
    if (year == 0 || !d.isValid()) return 0;
    return zolt::dateToSerial(d);
}

QString TimeToStr(double dateTime)
{
    if (!zolt::serialToDate(dateTime).isValid()) {
        const QTime t = zolt::serialToDateTime(dateTime).time();
        return QString::number(t.hour()) + u':' + TwoDigits(t.minute()) + u':' +
               TwoDigits(t.second());
    }
    // The time of day straight from the fraction: a save writes one per record, and a
    // local QDateTime asks the time zone each time.
    const double frac = std::fabs(dateTime - std::trunc(dateTime));
    const int ms = std::min(int(std::nearbyint(frac * 86400000.0)), 86399999);
    const int s = ms / 1000;
    char text[8];
    char *p = text;
    if (s >= 36000) *p++ = char('0' + s / 36000);
    *p++ = char('0' + s / 3600 % 10);
    *p++ = ':';
    *p++ = char('0' + s / 600 % 6);
    *p++ = char('0' + s / 60 % 10);
    *p++ = ':';
    *p++ = char('0' + s % 60 / 10);
    *p++ = char('0' + s % 10);
    return QString::fromLatin1(text, p - text);
}

double StrToTimeValue(const QString &text)
{
    // GEDCOM times are hh:mm with optional :ss and fraction.
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3) return 0;
    const auto h = readNumber(parts[0]);
    const auto m = readNumber(parts[1]);
    const auto s = parts.size() == 3 ? readNumber(parts[2].left(2)) : std::optional<qint64>(0);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return 0;
    return double(*h * 3600 + *m * 60 + *s) / 86400.0;
}

double DateAtTime(double date, double timeOfDay)
{
    // A time of a day or more (times added up) moves the day on.
    const double whole = std::floor(timeOfDay);
    const double day = std::trunc(date) + whole;
    const double time = timeOfDay - whole;
    return day < 0 ? day - time : day + time;
}

double TimeOfDay(double dateTime)
{
    return std::fabs(dateTime - std::trunc(dateTime));
}

QString TwoDigits(int n)
{
    return n >= 0 && n < 10 ? u'0' + QString::number(n) : QString::number(n);
}

int CompareSourceEventsByEvent(int code1, const TDate *date1, int code2, const TDate *date2)
{
    if (code1 == code2) {
        const int y1 = date1 ? date1->year : 0;
        const int y2 = date2 ? date2->year : 0;
        return y1 - y2;
    }
    const int c = QString::compare(GetText(9100 + code1), GetText(9100 + code2));
    if (c != 0) return c;
    return code1 < code2 ? -1 : 1;
}

int CompareSourceEventsByLocationEventDate(const QString &place1, int code1, const TDate *date1,
                                           const QString &place2, int code2, const TDate *date2)
{
    const int c = QString::compare(place1, place2);
    if (c != 0) return c;
    return CompareSourceEventsByEvent(code1, date1, code2, date2);
}
