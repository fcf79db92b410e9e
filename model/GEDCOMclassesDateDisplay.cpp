// Display form of dates and the reader of typed dates.

#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesAge.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesDateIntern.h"
#include "model/GEDCOMclassesTree.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

using namespace zolt::datedetail;

namespace
{

const char *const kFrenchNames[13] = {"Vendemiaire",        "Brumaire", "Frimaire",  "Nivose",
                                      "Pluviose",           "Ventose",  "Germinal",  "Floreal",
                                      "Prairial",           "Messidor", "Thermidor", "Fructidor",
                                      "Jour_Complementairs"};
const char *const kHebrewNames[13] = {"Tishri", "Cheshvan",   "Kislev", "Tevet", "Shevat",
                                      "Adar",   "Adar Sheni", "Nisan",  "Iyar",  "Sivan",
                                      "Tammuz", "Av",         "Elul"};

constexpr int kYearNotGiven = -1;

// Everything but A-Z, a-z, 0-9 and U+00C0..U+00FF separates parts of a typed date.
bool isSepChar(QChar c)
{
    const char16_t u = c.unicode();
    return !((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
             (u >= 0xC0 && u <= 0xFF));
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Position of needle, -1 when absent; an empty needle never occurs.
qsizetype find(const QString &hay, const QString &needle, qsizetype from = 0)
{
    return needle.isEmpty() ? -1 : hay.indexOf(needle, from);
}

QString capsText(int id)
{
    return UpperCaseLatin1(uiText(id)).trimmed();
}

// A month name as ParseMonth compares it: separators as blanks, capitals, trimmed.
QString normalizedMonthText(QString t)
{
    for (QChar &c : t)
        if (isSepChar(c)) c = u' ';
    return UpperCaseLatin1(t).trimmed();
}

// The full and abbreviated month names (texts 8801.., 8821..), normalised as
// above. Typed dates try many prefixes, so the normalised forms are kept and
// made again only when a text changes (another language). UI thread only, like
// the display settings.
const QString *normalizedMonthNames()
{
    static QString raw[24];
    static QString normalized[24];
    for (int i = 0; i < 24; ++i) {
        const QString text = uiText(i < 12 ? 8801 + i : 8821 + i - 12);
        if (text != raw[i]) {
            raw[i] = text;
            normalized[i] = normalizedMonthText(text);
        }
    }
    return normalized;
}

// No text longer than this reads as a month: the names of the texts, and the
// GEDCOM and other month words ParseMonth knows, are all shorter. Lets the typed-date
// reader ask only the last characters of a long text.
qsizetype monthWordMaxLength()
{
    qsizetype longest = 32;
    const QString *names = normalizedMonthNames();
    for (int i = 0; i < 24; ++i)
        longest = std::max(longest, names[i].size());
    return longest;
}

// Start of word as a whole word (bounded by blanks or the ends), any case; -1 if none.
qsizetype findWholeWord(const QString &s, const QString &capsWord)
{
    if (capsWord.isEmpty()) return -1;
    const QString caps = UpperCaseLatin1(s);
    for (qsizetype p = caps.indexOf(capsWord); p >= 0; p = caps.indexOf(capsWord, p + 1)) {
        const qsizetype end = p + capsWord.size();
        if ((p == 0 || caps[p - 1] == u' ') && (end == caps.size() || caps[end] == u' ')) return p;
    }
    return -1;
}

// Moves the longest tail of head that reads as a month back in front of tail. Only
// a tail whose letters end within the last few characters can be one. The blanks
// before it go with it, but no sign: "<Mar 1850" stays before March 1850, and
// "1850 - Mar 1860" keeps its dash.
void giveBackMonth(QString &head, QString &tail)
{
    qsizetype end = head.size();
    while (end > 0 && isSepChar(head[end - 1]))
        --end;
    for (qsizetype p = std::max<qsizetype>(0, end - monthWordMaxLength()); p < end; ++p) {
        if (isSepChar(head[p]) || ParseMonth(head.mid(p, end - p), 0) == 0) continue;
        while (p > 0 && head[p - 1].isSpace())
            --p;
        tail = head.mid(p) + tail;
        head.truncate(p);
        return;
    }
}

// "?" followed by the first separator is an unknown leading part ("?/1850/03"),
// not the sign of an estimated date.
bool startsWithUnknownPart(const QString &s, qsizetype at)
{
    const QString &s1 = DateDisplaySettings.Seperator1;
    return at < s.size() && s[at] == u'?' && !s1.isEmpty() &&
           QStringView(s).mid(at + 1).startsWith(s1);
}

// A part of a typed date: empty or "?" means unknown and is understood.
bool isUnknownPart(const QString &t)
{
    return t.isEmpty() || t == QLatin1String("?");
}

int readDayPart(const QString &text, bool &ok)
{
    const QString t = text.trimmed();
    const auto n = readNumber(t);
    if (!n && !isUnknownPart(t)) ok = false;
    return n && *n <= 0xFFFF ? int(*n) : 0;
}

int readMonthPart(const QString &text, bool &ok)
{
    const QString t = text.trimmed();
    const int m = ParseMonth(t, 0);
    if (m == 0 && !isUnknownPart(t)) ok = false;
    return m;
}

// Reads a year part; a two-digit year is widened only when typed with at most
// two digits, so "0050" stays the year 50.
int readYearPart(const QString &text, bool &isdouble, bool &ok, bool &shortForm)
{
    const QString t = text.trimmed();
    int year = kYearNotGiven;
    ParseYear(t, kYearNotGiven, year, isdouble);
    if (year == kYearNotGiven && !isUnknownPart(t)) ok = false;
    const qsizetype slash = t.indexOf(u'/');
    shortForm = (slash < 0 ? t.size() : slash) <= 2;
    return year;
}

} // namespace

QString DayToDisplayStr(int day, bool twoDigits)
{
    if (day == 0) return QStringLiteral("?");
    return twoDigits ? TwoDigits(day) : QString::number(day);
}

QString MonthToDisplayStr(int month, int style, TDateCalendar calendar)
{
    if (month == 0) return QStringLiteral("?");
    if (calendar == calFrench || calendar == calHebrew) {
        if (month < 1 || month > 13) return {};
        return QString::fromLatin1(calendar == calFrench ? kFrenchNames[month - 1]
                                                         : kHebrewNames[month - 1]);
    }
    if (month <= 12) {
        if (style == 3) return uiText(8820 + month);
        if (style == 4) return uiText(8800 + month);
    }
    return style == 2 ? TwoDigits(month) : QString::number(month);
}

QString YearToDisplayStr(int year, bool isdouble)
{
    if (year == 0) return QStringLiteral("?");
    if (isdouble) return QString::number(year) + u'/' + TwoDigits((year + 1) % 100);
    return QString::number(year);
}

namespace
{
// The display form built in one text: lists show a date per box, and the parts joined
// by + cost a text each.
void appendNumber(QString &r, int n)
{
    if (n < 0) {
        r += QString::number(n);
        return;
    }
    char16_t digits[12];
    int k = 12;
    do {
        digits[--k] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    r.append(QStringView(digits + k, 12 - k));
}

void appendTwoDigits(QString &r, int n)
{
    if (n >= 0 && n < 10) r += u'0';
    appendNumber(r, n);
}

void appendDay(QString &r, int day, bool twoDigits)
{
    if (day == 0) r += u'?';
    else if (twoDigits) appendTwoDigits(r, day);
    else appendNumber(r, day);
}

void appendMonth(QString &r, int month, int style, TDateCalendar calendar)
{
    if (month == 0) {
        r += u'?';
    } else if (calendar == calFrench || calendar == calHebrew) {
        if (month >= 1 && month <= 13)
            r += QLatin1String(calendar == calFrench ? kFrenchNames[month - 1] : kHebrewNames[month - 1]);
    } else if (month <= 12 && style == 3) {
        r += uiText(8820 + month);
    } else if (month <= 12 && style == 4) {
        r += uiText(8800 + month);
    } else if (style == 2) {
        appendTwoDigits(r, month);
    } else {
        appendNumber(r, month);
    }
}

void appendYear(QString &r, int year, bool isdouble)
{
    if (year == 0) {
        r += u'?';
        return;
    }
    appendNumber(r, year);
    if (isdouble) {
        r += u'/';
        appendTwoDigits(r, (year + 1) % 100);
    }
}

// FormatDisplayDate appended to r; false (and nothing appended) for a date without parts.
bool appendDisplayDate(QString &r, int day, int month, int year, bool isbc, bool isdouble, TDateCalendar calendar)
{
    if (day == 0 && month == 0 && year == 0) return false;
    const TDateDisplaySettings &st = DateDisplaySettings;
    const QString &S1 = st.Seperator1, &S2 = st.Seperator2, &SX = st.Suffix;
    auto D = [&] { appendDay(r, day, st.Day2digits); };
    auto M = [&] { appendMonth(r, month, st.MonthDigits, calendar); };
    auto Y = [&] { appendYear(r, year, isdouble); };
    switch (st.order) {
    case DMY:
        if (day) {
            D(), r += S1, M(), r += S2, Y(), r += SX;
        } else if (month) {
            M(), r += S2, Y(), r += SX;
        } else {
            Y(), r += SX;
        }
        break;
    case DYM:
        D(), r += S1, Y(), r += S2, M(), r += SX;
        break;
    case MDY:
        if (day || month) M(), r += S1, D(), r += S2, Y(), r += SX;
        else Y(), r += SX;
        break;
    case MYD:
        M(), r += S1, Y(), r += S2, D(), r += SX;
        break;
    case YMD:
        if (day) Y(), r += S1, M(), r += S2, D(), r += SX;
        else if (month) Y(), r += S1, M();
        else Y();
        break;
    case YDM:
        if (day || month) Y(), r += S1, D(), r += S2, M(), r += SX;
        else Y();
        break;
    }
    if (isbc) {
        r += u' ';
        r += uiText(8096);
    }
    return true;
}
} // namespace

QString FormatDisplayDate(int day, int month, int year, bool isbc, bool isdouble,
                          TDateCalendar calendar)
{
    QString r;
    appendDisplayDate(r, day, month, year, isbc, isdouble, calendar);
    return r;
}

QString DateToDisplayStr(double dateTime)
{
    const QDate d = zolt::serialToDate(dateTime);
    if (!d.isValid()) return {};
    return FormatDisplayDate(d.day(), d.month(), std::abs(d.year()), false, false, calGregorian);
}

QString TDate::GetStr() const
{
    // A date in words only shows its words.
    if (!phrase.isEmpty() && Empty() && day2 == 0 && month2 == 0 && year2 == 0)
        return DecodeCodePage(TCodePage::Windows1252, phrase.get());
    const int b = 8000 + 10 * int(relation);
    QString r;
    r.reserve(40);
    auto add = [&r](const QString &t) {
        if (t.isEmpty()) return;
        r += t;
        r += u' ';
    };
    add(uiText(b + 1));
    // A date's form is never empty: r grows only by its parts.
    if (appendDisplayDate(r, day, month, year, isbc, isdouble, calendar)) r += u' ';
    if (HasTwoDates()) add(uiText(b + 2));
    if (appendDisplayDate(r, day2, month2, year2, isbc2, isdouble2, calendar)) r += u' ';
    add(uiText(b + 3));
    while (r.endsWith(u' '))
        r.chop(1);
    return r;
}

void TDate::SetStr(const QString &s)
{
    const quint16 oldD = day, oldM = month, oldY = year, oldD2 = day2, oldM2 = month2,
                  oldY2 = year2;
    if (!readTyped(s)) {
        // Not understood: the text as typed, not the part that was (a bare year).
        day = month = year = day2 = month2 = year2 = 0;
        isbc = isdouble = isbc2 = isdouble2 = false;
        relation = rel_none;
        phrase.set(EncodeCodePage(TCodePage::Windows1252, s.simplified()));
    }
    touchIfChanged(oldD, oldM, oldY, oldD2, oldM2, oldY2);
}

bool TDate::SetStrAndCheck(const QString &text, bool *dayMonthSwapped)
{
    const quint16 oldD = day, oldM = month, oldY = year, oldD2 = day2, oldM2 = month2,
                  oldY2 = year2;
    const bool ok = readTyped(text, dayMonthSwapped);
    touchIfChanged(oldD, oldM, oldY, oldD2, oldM2, oldY2);
    return ok;
}

namespace
{

// Qualifier and connector words typed in either language or as GEDCOM has them,
// besides the words of the display language; compared in capitals, without a
// final dot ("Abt.", "ca.", "zw.").
struct TDateWords {
    TDateRelation relation;
    const char16_t *words; // separated by blanks
};
constexpr TDateWords kQualifierWords[] = {
    {rel_about, u"ABT ABOUT CA C CIRCA APPROX UM ETWA ZIRKA UNGEF"},
    {rel_before, u"BEF BEFORE VOR"},
    {rel_after, u"AFT AFTER NACH"},
    {rel_estimated, u"EST ESTIMATED GESCH GESCHÄTZT"},
    {rel_calculated, u"CAL CALC CALCULATED ERR ERRECHNET BER BERECHNET"},
    {rel_between, u"BET BETWEEN ZW ZWISCHEN"},
    {rel_from, u"FROM AB VON"},
    {rel_to, u"TO BIS"},
};
// Words between two dates: the end of a range, or the second date of a span.
constexpr const char16_t *kRangeWords[] = {u"TO", u"BIS"};
constexpr const char16_t *kSpanWords[] = {u"AND", u"UND"};

const TDateWords *qualifierWord(const QString &capsWord)
{
    if (capsWord.isEmpty() || capsWord.contains(u' ')) return nullptr;
    for (const TDateWords &w : kQualifierWords)
        for (const QStringView word : QStringView(w.words).split(u' '))
            if (word == capsWord) return &w;
    return nullptr;
}

QString withoutFinalDot(const QString &capsWord)
{
    return capsWord.endsWith(u'.') ? capsWord.chopped(1).trimmed() : capsWord;
}

bool isOneOf(const QString &capsWord, int textId, const char16_t *const *words, size_t count)
{
    const QString w = withoutFinalDot(capsWord);
    if (capsWord == capsText(textId) || w == capsText(textId)) return true;
    for (size_t i = 0; i < count; ++i)
        if (w == QStringView(words[i])) return true;
    return false;
}

} // namespace

bool TDate::readTyped(const QString &text, bool *dayMonthSwapped)
{
    if (dayMonthSwapped) *dayMonthSwapped = false;
    bool swapped = false;
    day = month = year = day2 = month2 = year2 = 0;
    isbc2 = isdouble2 = false;
    relation = rel_none;
    phrase.clear(); // a typed date replaces the words a file gave

    // A text in parentheses is a date in words.
    QString s = text.trimmed();
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        isbc = isdouble = false;
        phrase.set(EncodeCodePage(TCodePage::Windows1252, s.mid(1, s.size() - 2).simplified()));
        return true;
    }

    bool ok = true;

    // 1. The qualifier is what precedes the first digit, less a month word at its end.
    // The prefix collected so far is asked whether it is a month only when a letter
    // joins it, and only while its letters are no longer than a month word, so that
    // the text is read once.
    const qsizetype longestMonth = monthWordMaxLength();
    qsizetype taken = 0;
    qsizetype firstLetter = -1;
    bool prefixIsMonth = false;
    while (taken < s.size() && !isAsciiDigit(s[taken]) && !startsWithUnknownPart(s, taken) &&
           !prefixIsMonth) {
        if (!isSepChar(s[taken])) {
            if (firstLetter < 0) firstLetter = taken;
            const qsizetype span = taken - firstLetter + 1;
            prefixIsMonth = span <= longestMonth && ParseMonth(s.mid(firstLetter, span), 0) != 0;
        }
        ++taken;
    }
    QString prefix = s.left(taken);
    s.remove(0, taken);
    giveBackMonth(prefix, s);
    s = s.trimmed();

    // 2. The qualifier word.
    const QString q = UpperCaseLatin1(prefix.trimmed());
    const QString word = withoutFinalDot(q);
    bool interpreted = false;
    if (q.isEmpty() || q == capsText(8001))
        relation = rel_none;
    else if (q == u"~" || q == capsText(8041) || word == capsText(8041))
        relation = rel_about;
    else if (q == "<"_L1 || q == capsText(8011) || word == capsText(8011))
        relation = rel_before;
    else if (q == ">"_L1 || q == capsText(8021) || word == capsText(8021))
        relation = rel_after;
    else if (q == capsText(8071) || word == capsText(8071))
        relation = rel_from;
    else if (q == "-"_L1 || q == capsText(8081) || word == capsText(8081))
        relation = rel_to;
    else if (q == u"?" || q == capsText(8051) || word == capsText(8051))
        relation = rel_estimated;
    else if (q == u"=" || q == capsText(8061) || word == capsText(8061))
        relation = rel_calculated;
    else if (q == capsText(8031) || word == capsText(8031))
        relation = rel_between;
    else if (q == capsText(8091) || word == capsText(8091))
        relation = rel_from_to;
    else if (word == u"INT")
        interpreted = true;
    else if (const TDateWords *w = qualifierWord(word))
        relation = w->relation;
    else
        ok = false;

    // An interpreted date carries the words it was given in: "INT 1850 (census)".
    QString words;
    if (interpreted && s.endsWith(u')')) {
        if (const qsizetype open = s.indexOf(u'('); open >= 0) {
            words = s.mid(open + 1, s.size() - open - 2).simplified();
            s = s.left(open).trimmed();
        }
    }

    // 3. Where the first date ends: at a dash set off by a blank ("1850 - 1860",
    // "1850 -"), or at the range words. Splitting at any blank would cut typed
    // dates such as "12 03.1850" or "Mai 1850" in two.
    const TDateDisplaySettings &st = DateDisplaySettings;
    qsizetype split = -1;
    if (!st.Seperator1.contains(u' ') && !st.Seperator2.contains(u' ')) {
        for (qsizetype i = 0; i < s.size() && split < 0; ++i) {
            if (s[i] != u' ') continue;
            qsizetype k = i;
            while (k < s.size() && s[k] == u' ')
                ++k;
            if (k < s.size() && s[k] == u'-') split = i;
            i = k - 1; // each run of blanks once
        }
    }
    const auto firstWord = [&s](int textId, const char16_t *const *fixed, size_t count) {
        qsizetype at = findWholeWord(s, capsText(textId));
        for (size_t i = 0; i < count; ++i) {
            const qsizetype w = findWholeWord(s, QString::fromUtf16(fixed[i]));
            if (w >= 0 && (at < 0 || w < at)) at = w;
        }
        return at;
    };
    if (const qsizetype w = firstWord(8092, kRangeWords, std::size(kRangeWords)); w >= 0) split = w;
    if (const qsizetype w = firstWord(8032, kSpanWords, std::size(kSpanWords)); w >= 0) split = w;
    const QString first = split >= 0 ? s.left(split).trimmed() : s;
    QString rest = split >= 0 ? s.mid(split).trimmed() : QString();

    // 4. The first date.
    int d = 0, m = 0, y = 0;
    ok &= ParseDateText(first, d, m, isbc, isdouble, y, swapped);
    if (dayMonthSwapped) *dayMonthSwapped = swapped;
    day = quint16(d);
    month = quint16(m);
    year = quint16(y);

    // 5. The connector and the second date.
    if (!rest.isEmpty()) {
        qsizetype k = 0;
        while (k < rest.size() && !isAsciiDigit(rest[k]) && !startsWithUnknownPart(rest, k))
            ++k;
        QString connector = rest.left(k);
        rest = rest.mid(k);
        giveBackMonth(connector, rest);
        rest = rest.trimmed();
        const QString w = UpperCaseLatin1(connector.trimmed());
        if (!rest.isEmpty() &&
            (w == "-"_L1 || isOneOf(w, 8092, kRangeWords, std::size(kRangeWords))))
            relation = rel_from_to;
        else if (!rest.isEmpty() && isOneOf(w, 8032, kSpanWords, std::size(kSpanWords)))
            relation = rel_between;
        else if (rest.isEmpty() && w.contains(u'-') && relation == rel_none)
            relation = rel_from;
        else
            ok = false;
        if (!rest.isEmpty()) {
            ok &= ParseDateText(rest, d, m, isbc2, isdouble2, y, swapped);
            if (dayMonthSwapped && swapped) *dayMonthSwapped = true;
            day2 = quint16(d);
            month2 = quint16(m);
            year2 = quint16(y);
            if (relation == rel_none) {
                relation = rel_between;
                ok = false;
            }
        }
    }
    // "von 1850" alone is where a span starts; "between 1850" lacks its end.
    if (day2 == 0 && month2 == 0 && year2 == 0) {
        if (relation == rel_from_to) relation = rel_from;
        if (relation == rel_between) ok = false;
    }
    if (interpreted) {
        if (relation != rel_none || Empty()) ok = false;
        if (!words.isEmpty()) phrase.set(EncodeCodePage(TCodePage::Windows1252, words));
    }
    return ok;
}

int ParseMonth(const QString &text, int defaultMonth)
{
    const QString t = normalizedMonthText(text);
    if (t.isEmpty()) return defaultMonth;
    if (t.size() == 1 && t[0] >= u'1' && t[0] <= u'9') return t[0].unicode() - '0';
    if (t.size() == 2 && t[0] == u'0' && t[1] >= u'1' && t[1] <= u'9') return t[1].unicode() - '0';
    if (t == "10"_L1 || t == "11"_L1 || t == "12"_L1) return t.toInt();
    // The names go through the same normalisation, so a shown "Jan." reads back.
    const QString *names = normalizedMonthNames();
    for (int mo = 1; mo <= 12; ++mo)
        if (t == names[mo - 1] || t == names[mo + 11])
            return mo;
    int mo = 0;
    TDateCalendar ignored = calGregorian;
    MonthFromWord(t, mo, ignored);
    if (mo == 0 && t.size() <= 16 && (t.contains("AE"_L1) || t.contains("OE"_L1) || t.contains("UE"_L1))) {
        // Umlauts written as two letters, as on a keyboard without them ("Maerz").
        QString u = t;
        u.replace("AE"_L1, u"\u00C4"_s).replace("OE"_L1, u"\u00D6"_s).replace("UE"_L1, u"\u00DC"_s);
        return ParseMonth(u, defaultMonth);
    }
    return mo != 0 ? mo : defaultMonth;
}

void ParseYear(const QString &text, int defaultYear, int &year, bool &isdouble)
{
    const QString t = text.trimmed();
    const qsizetype slash = t.indexOf(u'/');
    const auto n = readNumber(slash < 0 ? t : t.left(slash));
    isdouble = false;
    if (!n || *n > 2999) {
        year = defaultYear;
        return;
    }
    year = int(*n);
    isdouble = slash >= 0;
}

namespace
{

// Reads one typed date in small steps, following the date display settings: the
// B.C. mark, separators for digits typed without them, repair of other separator
// characters, the parts by the order, then checks of month, year and day.
class TTypedDateReader
{
public:
    explicit TTypedDateReader(const QString &text)
        : st(DateDisplaySettings), s1(st.Seperator1), s2(st.Seperator2), t(text.trimmed())
    {
    }

    bool read(int &outDay, int &outMonth, bool &outIsbc, bool &outIsdouble, int &outYear,
              bool *outSwapped)
    {
        takeBC();
        dropOrdinalSuffixes();
        if (!readWithMonthWord()) {
            // A dual year alone ("1699/00") would otherwise be split at its slash.
            static const QRegularExpression dualYear(QStringLiteral("^[0-9]{3,4}/[0-9]{2}$"));
            dualYearAlone = dualYear.match(t).hasMatch();
            if (!dualYearAlone) {
                separateDigits();
                repairSeparators();
            }
            readParts();
        }
        checkMonth();
        widenYear();
        swapImpossibleMonth();
        checkDay();
        // Gaps.
        if ((day != 0 && month == 0) || (month != 0 && year == 0)) ok = false;
        if (outSwapped) *outSwapped = swapped;
        outDay = day;
        outMonth = month;
        outIsbc = isbc;
        outIsdouble = isdouble;
        outYear = year;
        return ok;
    }

private:
    void takeBC()
    {
        const QString bc = capsText(8096);
        if (bc.isEmpty()) return;
        if (const qsizetype p = UpperCaseLatin1(t).indexOf(bc); p >= 0) {
            isbc = true;
            t = (t.left(p) + t.mid(p + bc.size())).trimmed();
        }
    }

    // "12th", "1st", "22nd", "3rd": the number; the German "12." is a number and a
    // separator anyway.
    // In one pass, so that a long text costs its length.
    void dropOrdinalSuffixes()
    {
        const auto isSuffix = [this](qsizetype i) {
            if (i < 1 || i + 1 >= t.size() || !isAsciiDigit(t[i - 1])) return false;
            const char16_t a = t[i].toLower().unicode(), b = t[i + 1].toLower().unicode();
            const bool ordinal = (a == u's' && b == u't') || (a == u'n' && b == u'd') ||
                                 (a == u'r' && b == u'd') || (a == u't' && b == u'h');
            return ordinal && (i + 2 == t.size() || !t[i + 2].isLetter());
        };
        QString kept;
        qsizetype from = 0;
        for (qsizetype i = 1; i + 1 < t.size(); ++i) {
            if (!isSuffix(i)) continue;
            kept += QStringView(t).mid(from, i - from);
            from = i + 2;
            ++i;
        }
        if (from == 0) return;
        kept += QStringView(t).mid(from);
        t = kept;
    }

    // A month word is the month wherever it stands ("12 Mar 1985", "March 12, 1985",
    // "12. März 1985", "1985 MAR 12"): the numbers beside it are the day and the year.
    // A number above 31, or written with three digits or more, is the year; else the
    // order of the settings says which comes first. One number alone is the year when
    // it can only be one ("Mai 1850"), else the day, and the year is missing. False,
    // with nothing read, when no part is a month word; a second month word, another
    // word or a third number leaves the result false.
    bool readWithMonthWord()
    {
        QString text = t;
        if (!st.Suffix.isEmpty() && text.endsWith(st.Suffix)) text.chop(st.Suffix.size());
        int found = 0;
        bool extra = false;
        QStringList numbers;
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] == u'?') { // an unknown part
                numbers.append(QStringLiteral("?"));
                ++i;
                continue;
            }
            if (isSepChar(text[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            bool digits = true;
            while (j < text.size() && !isSepChar(text[j]))
                digits = isAsciiDigit(text[j++]) && digits;
            // A dual year ("1699/00") is one part.
            if (digits && j - i >= 3 && j - i <= 4 && j + 2 < text.size() && text[j] == u'/' &&
                isAsciiDigit(text[j + 1]) && isAsciiDigit(text[j + 2]) &&
                (j + 3 == text.size() || isSepChar(text[j + 3])))
                j += 3;
            const QString part = text.mid(i, j - i);
            i = j;
            if (digits) {
                numbers.append(part);
                continue;
            }
            const int m = ParseMonth(part, 0);
            if (m != 0 && found == 0)
                found = m;
            else
                extra = true;
        }
        if (found == 0) return false;
        if (extra || numbers.size() > 2) ok = false;
        month = found;
        const auto isYear = [](const QString &n) {
            const qsizetype slash = n.indexOf(u'/');
            const auto v = readNumber(slash < 0 ? n : n.left(slash));
            return n != "?"_L1 && ((slash < 0 ? n.size() : slash) >= 3 || (v && *v > 31));
        };
        QString dayText, yearText;
        if (numbers.size() == 1) {
            (isYear(numbers.first()) ? yearText : dayText) = numbers.first();
        } else if (numbers.size() >= 2) {
            const bool yearFirst = isYear(numbers[0])   ? true
                                   : isYear(numbers[1]) ? false
                                                        : st.order == YMD || st.order == YDM || st.order == MYD;
            yearText = numbers[yearFirst ? 0 : 1];
            dayText = numbers[yearFirst ? 1 : 0];
        }
        day = readDayPart(dayText, ok);
        if (!yearText.isEmpty()) y = readYearPart(yearText, isdouble, ok, shortYear);
        return true;
    }

    // Digits typed without the separators: other characters become "%", or the
    // separators go in by the order.
    void separateDigits()
    {
        if (find(t, s1) >= 0 || find(t, s2) >= 0 || t.size() <= 4) return;
        bool replaced = false;
        for (QChar &c : t)
            if (isSepChar(c)) {
                c = u'%';
                replaced = true;
            }
        if (replaced) return;
        if (t.size() == 8 && allDigits(t))
            separateEightDigits();
        else if (t.size() == 6)
            separateSixDigits();
    }

    static bool allDigits(const QString &text)
    {
        return std::all_of(text.begin(), text.end(), isAsciiDigit);
    }

    void separateEightDigits()
    {
        // Year, month and day as ISO writes them ("19850312") where the order's
        // split would give no month.
        const auto n = [this](qsizetype at) { return t.mid(at, 2).toInt(); };
        const int orderMonth = st.order == DMY ? n(2) : st.order == MDY ? n(0) : st.order == DYM ? n(6) : st.order == MYD ? n(0) : 1;
        if ((orderMonth < 1 || orderMonth > 12) && n(4) >= 1 && n(4) <= 12 && n(6) >= 1 && n(6) <= 31) {
            t = t.left(4) + u'%' + t.mid(4, 2) + u'%' + t.mid(6);
            isoDigits = true;
            return;
        }
        switch (st.order) {
        case DMY:
        case MDY:
            t = t.left(2) + u'%' + t.mid(2, 2) + u'%' + t.mid(4);
            break;
        case DYM:
        case MYD:
            t = t.left(2) + u'%' + t.mid(2, 4) + u'%' + t.mid(6);
            break;
        case YMD:
        case YDM:
            t = t.left(4) + u'%' + t.mid(4, 2) + u'%' + t.mid(6);
            break;
        }
    }

    void separateSixDigits()
    {
        const QString a = t.left(2), b = t.mid(2, 2), c = t.mid(4, 2);
        switch (st.order) {
        case DMY: {
            const auto n = readNumber(b);
            t = n && *n >= 1 && *n <= 12 ? a + u'%' + b + u'%' + c : a + u'%' + b + c;
            break;
        }
        case MDY:
            t = a + u'%' + b + u'%' + c;
            break;
        case MYD:
            t = a + u'%' + b + c;
            break;
        case DYM:
        case YMD:
        case YDM:
            t = a + b + u'%' + c;
            break;
        }
    }

    // Other separator characters stand for the missing separators.
    void repairSeparators()
    {
        if (s1.isEmpty() || s2.isEmpty()) return;
        const qsizetype p1 = t.indexOf(s1);
        const qsizetype p2 =
            s1.contains(s2) && p1 >= 0 ? t.indexOf(s2, p1 + s1.size()) : t.indexOf(s2);
        if (p1 >= 0 && p2 >= 0) return;
        const qsizetype from = p1 >= 0 ? p1 + s1.size() : 0;
        const qsizetype to = p2 >= 0 ? p2 : t.size();
        QString out;
        bool any = false;
        for (qsizetype i = from; i < to;) {
            if (!isSepChar(t[i])) {
                out += t[i++];
                continue;
            }
            const qsizetype runStart = i;
            while (i < to && isSepChar(t[i]))
                ++i;
            // Blanks next to a separator that is there pad it ("12. März 1850").
            if ((runStart == from && p1 >= 0) || (i == to && p2 >= 0)) continue;
            out += (p1 < 0 && !any) ? s1 : s2;
            any = true;
        }
        if (any) {
            t = t.left(from) + out + t.mid(to);
        } else if (p1 > 0) {
            // "12 03.1850": the separator before the first one is the first.
            qsizetype k = p1 - 1;
            while (k >= 0 && !isSepChar(t[k]))
                --k;
            if (k >= 0) t = t.left(k) + s1 + t.mid(k + 1, p1 - k - 1) + s2 + t.mid(p1 + s1.size());
        }
    }

    // A year alone, or up to three parts read by the order.
    void readParts()
    {
        t = t.trimmed();
        const bool noSeparator = find(t, s1) < 0 && find(t, s2) < 0;
        if (dualYearAlone || (noSeparator && ((!s1.isEmpty() && !s2.isEmpty()) || t.size() < 5))) {
            y = readYearPart(t, isdouble, ok, shortYear);
            return;
        }
        QString rest = t, a, b, c;
        auto take = [&rest](const QString &sep, QString &part) {
            const QString use = sep.isEmpty() ? QStringLiteral("%") : sep;
            const qsizetype p = rest.indexOf(use);
            if (p < 0) return false;
            part = rest.left(p).trimmed();
            rest = rest.mid(p + use.size());
            return true;
        };
        const bool hasA = take(s1, a);
        const bool hasB = take(s2, b);
        c = rest.trimmed();
        if (const qsizetype p = find(c, st.Suffix); p >= 0) c = c.left(p).trimmed();

        if (isoDigits) {
            readAs(c, b, a);
            return;
        }
        // A part of three or four digits can only be the year, wherever it stands;
        // the two others follow the order's sequence of day and month, except that a
        // year first is followed by month and day as in ISO dates ("1985-03-12"). An
        // order that itself starts with year and day keeps that sequence.
        if (hasA && hasB) {
            const QString *parts[3] = {&a, &b, &c};
            int yearAt = -1, years = 0;
            for (int i = 0; i < 3; ++i)
                if (isLongYear(*parts[i])) {
                    yearAt = i;
                    ++years;
                }
            if (years == 1) {
                const QString &first = *parts[yearAt == 0 ? 1 : 0];
                const QString &second = *parts[yearAt == 2 ? 1 : 2];
                const bool dayFirst = yearAt == 0 ? st.order == YDM
                                                  : st.order == DMY || st.order == DYM || st.order == YDM;
                readAs(dayFirst ? first : second, dayFirst ? second : first, *parts[yearAt]);
                return;
            }
        } else if (hasA && !c.isEmpty() && isLongYear(a) != isLongYear(c)) {
            // Two parts, one of them the year: the other is the month ("1850.03").
            readAs(QString(), isLongYear(a) ? c : a, isLongYear(a) ? a : c);
            return;
        }

        // Two parts: the first (DMY, DYM) or the last (MYD, YMD) is the middle one.
        if (hasA && !hasB) {
            if (!c.isEmpty()) {
                if (st.order == DMY || st.order == DYM)
                    std::swap(a, b);
                else if (st.order == MYD || st.order == YMD)
                    std::swap(c, b);
            } else if (st.order == DMY || st.order == DYM) {
                std::swap(a, b);
            }
        }
        readByOrder(a, b, c);
    }

    void readByOrder(const QString &a, const QString &b, const QString &c)
    {
        const QString *dt = &a, *mt = &b, *yt = &c;
        switch (st.order) {
        case DMY:
            dt = &a, mt = &b, yt = &c;
            break;
        case DYM:
            dt = &a, yt = &b, mt = &c;
            break;
        case MDY:
            mt = &a, dt = &b, yt = &c;
            break;
        case MYD:
            mt = &a, yt = &b, dt = &c;
            break;
        case YMD:
            yt = &a, mt = &b, dt = &c;
            break;
        case YDM:
            yt = &a, dt = &b, mt = &c;
            break;
        }
        readAs(*dt, *mt, *yt);
    }

    // Three or four digits, or such a year with its dual part ("1699/00").
    static bool isLongYear(const QString &part)
    {
        const qsizetype slash = part.indexOf(u'/');
        const qsizetype n = slash < 0 ? part.size() : slash;
        if (n < 3 || n > 4) return false;
        for (qsizetype i = 0; i < n; ++i)
            if (!isAsciiDigit(part[i])) return false;
        return true;
    }

    static int plainNumber(const QString &text)
    {
        const auto n = readNumber(text.trimmed());
        return n && *n <= 9999 ? int(*n) : 0;
    }

    void readAs(const QString &dayText, const QString &monthText, const QString &yearText)
    {
        day = readDayPart(dayText, ok);
        month = readMonthPart(monthText, ok);
        y = readYearPart(yearText, isdouble, ok, shortYear);
        typedDay = plainNumber(dayText);
        typedMonth = plainNumber(monthText);
    }

    // A number that cannot be the month ("25/12/1985" read month first) while the
    // day can: the two swapped make a date, which is offered; the result stays
    // false, so that the user confirms it.
    void swapImpossibleMonth()
    {
        if (month != 0 || typedMonth <= 12 || typedDay < 1 || typedDay > 12) return;
        if (typedMonth > DaysInMonth(typedDay, year)) return;
        day = typedMonth;
        month = typedDay;
        swapped = true;
    }

    void checkMonth()
    {
        if (month > 12) {
            month = 0;
            ok = false;
        }
    }

    // A year typed with two digits is widened by the settings.
    void widenYear()
    {
        if (y == kYearNotGiven) {
            y = 0;
        } else if (y < 100 && st.YearConvert && !isbc && shortYear) {
            int widened = (st.YearConvertMax / 100) * 100 + y;
            if (widened > st.YearConvertMax) widened -= 100;
            if (widened >= 0) y = widened;
        }
        year = y;
    }

    // Days the month does not have.
    void checkDay()
    {
        const bool shortMonth = month == 4 || month == 6 || month == 9 || month == 11;
        if (day > 31 || (day == 31 && (month == 2 || shortMonth)) || (day == 30 && month == 2) ||
            (day == 29 && month == 2 && !isLeapYear(year))) {
            day = 0;
            ok = false;
        }
    }

    const TDateDisplaySettings &st;
    const QString &s1;
    const QString &s2;
    QString t;
    bool dualYearAlone = false;
    bool isoDigits = false;
    bool swapped = false;
    int typedDay = 0;
    int typedMonth = 0;
    int day = 0;
    int month = 0;
    int y = kYearNotGiven;
    int year = 0;
    bool isbc = false;
    bool isdouble = false;
    bool ok = true;
    bool shortYear = false;
};

} // namespace

bool ParseDateText(const QString &text, int &day, int &month, bool &isbc, bool &isdouble, int &year)
{
    return TTypedDateReader(text).read(day, month, isbc, isdouble, year, nullptr);
}

bool ParseDateText(const QString &text, int &day, int &month, bool &isbc, bool &isdouble, int &year,
                   bool &dayMonthSwapped)
{
    return TTypedDateReader(text).read(day, month, isbc, isdouble, year, &dayMonthSwapped);
}
