// TEXT and FIXED: numbers and dates as text in the user's locale.

#include "templates/ParserFunctions.h"
#include "templates/ParserFunctionsIntern.h"

#include "model/DateDisplaySettings.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace builtins
{

namespace
{

// What the user's regional settings say about numbers and times.
struct LocaleValues {
    QLocale locale;
    QString decimal;
    QString group;
    QString time;
};

LocaleValues localeValues()
{
    LocaleValues v;
    v.locale = zolt::userLocale();
    v.decimal = v.locale.decimalPoint();
    v.group = v.locale.groupSeparator();
    // Qt names no time separator: take what stands between hours and minutes.
    const QString format = v.locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = format.indexOf(u'h', 0, Qt::CaseInsensitive);
    if (i >= 0) {
        while (i < format.size() && format.at(i).toLower() == u'h')
            ++i;
        const qsizetype from = i;
        while (i < format.size() && !format.at(i).isLetter() && format.at(i) != u'\'')
            ++i;
        v.time = format.mid(from, i - from);
    }
    if (v.time.isEmpty()) v.time = QStringLiteral(":");
    return v;
}

// A finite number as decimal digits: value = digits[0].digits[1..] x 10^exponent, no
// leading or trailing zeros, digits empty for 0. The digits are the shortest that read
// back as the same number, so 1.005 rounds as the decimal 1.005 it was typed as.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
    // Rounds half away from zero to the first keep significant digits (keep may be 0 or
    // negative: the value then becomes 1 at the next power of ten or 0).
    void roundTo(int keep);
    // The digit at a power of ten, 0 outside the digits.
    char digitAt(int power) const
    {
        const int index = exponent - power;
        return index >= 0 && index < int(digits.size()) ? digits[index] : '0';
    }
};

Decimal decimalOf(long double v)
{
    if (!std::isfinite(v)) fail("value is not a finite number");
    Decimal d;
    if (v == 0) return d;
    char buf[128];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, res.ptr - buf);
    size_t i = 0;
    if (s[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t e = s.find('e');
    for (; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), d.exponent);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

void Decimal::roundTo(int keep)
{
    if (keep >= int(digits.size())) return;
    if (keep < 0) {
        digits.clear();
        exponent = 0;
        return;
    }
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) exponent = 0;
}

// The whole digits of d (empty for less than 1) and places fraction digits, rounded
// half away from zero; places may be negative (rounding to tens, hundreds ...).
void fixedDigits(Decimal &d, int places, QString &whole, QString &fraction)
{
    d.roundTo(d.exponent + 1 + places);
    whole.clear();
    fraction.clear();
    if (!d.isZero())
        for (int power = d.exponent; power >= 0; --power)
            whole += QLatin1Char(d.digitAt(power));
    for (int k = 1; k <= places; ++k)
        fraction += QLatin1Char(d.digitAt(-k));
}

// Scientific: intDigits whole digits, places fraction digits and the exponent.
void scientificDigits(Decimal &d, int intDigits, int places, QString &whole, QString &fraction,
                      int &exponent)
{
    d.roundTo(intDigits + places);
    exponent = d.isZero() ? 0 : d.exponent - (intDigits - 1);
    whole.clear();
    fraction.clear();
    for (int k = 0; k < intDigits; ++k)
        whole += QLatin1Char(d.isZero() ? '0' : d.digitAt(d.exponent - k));
    for (int k = 0; k < places; ++k)
        fraction += QLatin1Char(d.isZero() ? '0' : d.digitAt(d.exponent - intDigits - k));
}

QString groupedDigits(const QString &digits, const QString &separator)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits.at(i);
    }
    return out;
}

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

// The whole part of a number pattern: digits fill the placeholders from the right, the
// leftmost placeholder takes every digit left over, other characters keep their places.
QString formatWholePart(const QString &pattern, const QString &digits, bool grouping,
                        const QString &separator)
{
    int placeholders = 0, firstZero = -1;
    for (QChar c : pattern)
        if (isPlaceholder(c)) {
            if (c == u'0' && firstZero < 0) firstZero = placeholders;
            ++placeholders;
        }
    QString s = digits;
    const int minDigits = firstZero < 0 ? 0 : placeholders - firstZero;
    if (s.size() < minDigits) s.prepend(QString(minDigits - s.size(), u'0'));

    // Built backwards, then turned round.
    QString reversed;
    qsizetype left = s.size();
    int emitted = 0;
    const auto emitDigit = [&] {
        if (grouping && emitted > 0 && emitted % 3 == 0)
            for (qsizetype k = separator.size() - 1; k >= 0; --k)
                reversed += separator.at(k);
        reversed += s.at(--left);
        ++emitted;
    };
    if (placeholders == 0)
        while (left > 0)
            emitDigit();
    int seen = 0;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern.at(i);
        if (c == u',') continue;
        if (!isPlaceholder(c)) {
            reversed += c;
            continue;
        }
        if (++seen == placeholders)
            while (left > 0)
                emitDigit();
        else if (left > 0)
            emitDigit();
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

// The fraction part: placeholders take the digits in order; trailing zeros on "#" go.
QString formatFractionPart(const QString &pattern, const QString &digits)
{
    QString kinds;
    for (QChar c : pattern)
        if (isPlaceholder(c)) kinds += c;
    qsizetype keep = digits.size();
    while (keep > 0 && kinds.at(keep - 1) == u'#' && digits.at(keep - 1) == u'0')
        --keep;
    QString out;
    qsizetype index = 0;
    for (QChar c : pattern) {
        if (c == u',') continue;
        if (isPlaceholder(c)) {
            if (index < keep) out += digits.at(index);
            ++index;
        } else {
            out += c;
        }
    }
    return out;
}

// One number run of a TEXT format: 0 # . , and E+ E- e+ e-; other characters print.
QString formatNumberRun(const QString &run, long double v, const LocaleValues &loc)
{
    qsizetype ePos = -1;
    for (qsizetype i = 0; i + 1 < run.size(); ++i)
        if ((run.at(i) == u'E' || run.at(i) == u'e') &&
            (run.at(i + 1) == u'+' || run.at(i + 1) == u'-')) {
            ePos = i;
            break;
        }
    const QString mantissa = ePos < 0 ? run : run.left(ePos);
    const bool grouping = run.contains(u',');
    const qsizetype point = mantissa.indexOf(u'.');
    const QString wholePattern = point < 0 ? mantissa : mantissa.left(point);
    const QString fractionPattern = point < 0 ? QString() : mantissa.mid(point + 1);
    const int places = int(std::count_if(fractionPattern.begin(), fractionPattern.end(),
                                         [](QChar c) { return isPlaceholder(c); }));

    Decimal d = decimalOf(v);
    QString whole, fraction, exponentText;
    if (ePos >= 0) {
        const int wholePlaces = int(std::count_if(wholePattern.begin(), wholePattern.end(),
                                                  [](QChar c) { return isPlaceholder(c); }));
        int exponent = 0;
        scientificDigits(d, std::max(1, wholePlaces), places, whole, fraction, exponent);
        qsizetype j = ePos + 2;
        int zeros = 0;
        while (j < run.size() && run.at(j) == u'0')
            ++j, ++zeros;
        QString digits = QString::number(std::abs(exponent));
        const int minDigits = std::min(zeros, 4);
        if (digits.size() < minDigits) digits.prepend(QString(minDigits - digits.size(), u'0'));
        exponentText = run.at(ePos);
        if (exponent < 0)
            exponentText += u'-';
        else if (run.at(ePos + 1) == u'+')
            exponentText += u'+';
        exponentText += digits + run.mid(j);
    } else {
        fixedDigits(d, places, whole, fraction);
    }
    // A value that rounds to zero gets no minus sign.
    QString out = d.negative && !d.isZero() ? QStringLiteral("-") : QString();
    out += formatWholePart(wholePattern, whole, grouping, loc.group);
    if (point >= 0) out += loc.decimal + formatFractionPart(fractionPattern, fraction);
    return out + exponentText;
}

bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd':
    case 'h':
    case 'm':
    case 's':
    case 'y':
        return true;
    default:
        return false;
    }
}

bool isLiteral(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 128 && u <= 255) return true;
    switch (u) {
    case ' ':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '+':
    case '-':
    case '/':
    case ':':
    case '<':
    case '=':
    case '>':
    case '^':
    case '{':
    case '}':
    case '~':
        return true;
    default:
        return false;
    }
}

bool startsNumberRun(QChar c)
{
    return c == u'#' || c == u',' || c == u'.' || c == u'0' || c == u'?';
}

bool continuesNumberRun(QChar c)
{
    return startsNumberRun(c) || c == u'%' || c == u'+' || c == u'-' || c == u'E' || c == u'e';
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// One date run of a TEXT format. afterHour tells whether the nearest letter code before
// was h or hh, which makes m and mm minutes; it carries over from run to run.
QString formatDateRun(const QString &run, long double v, const LocaleValues &loc, bool &afterHour)
{
    const QDateTime dt = serialDateTime(v);
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    qsizetype i = 0;
    while (i < run.size()) {
        const QChar c = run.at(i);
        if (!isDateLetter(c)) {
            out += c == u':' ? loc.time : QString(c);
            ++i;
            continue;
        }
        const QChar letter = c.toLower();
        int n = 0;
        while (i < run.size() && run.at(i).toLower() == letter)
            ++i, ++n;
        switch (letter.unicode()) {
        case 'd':
            if (n <= 2)
                out += padded(date.day(), n);
            else if (n == 3)
                out += loc.locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += loc.locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += loc.locale.toString(date, QLocale::ShortFormat);
            else
                out += loc.locale.toString(date, QLocale::LongFormat);
            break;
        case 'm':
            if (afterHour && n <= 2)
                out += padded(time.minute(), n);
            else if (n <= 2)
                out += padded(date.month(), n);
            else if (n == 3)
                out += loc.locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += loc.locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'y':
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'h':
            out += padded(time.hour(), std::min(n, 2));
            break;
        default: // 's'
            out += padded(time.second(), std::min(n, 2));
            break;
        }
        afterHour = letter == u'h';
    }
    return out;
}

// One section of a TEXT format applied to v; false with the length error set on p when
// the text grows too long.
bool formatTextSection(TParserTree *p, QString section, long double v, const LocaleValues &loc,
                       QString &out)
{
    bool afterHour = false;
    qsizetype i = 0;
    while (i < section.size()) {
        const QChar c = section.at(i);
        if (isLiteral(c)) {
            out += c;
            ++i;
        } else if (c == u'_') {
            i += 2; // the underscore and the character it pads for
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i);
            i = close < 0 ? section.size() : close + 1;
        } else if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            out += QStringView(section).mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? section.size() : close + 1;
        } else if (startsNumberRun(c)) {
            qsizetype j = i + 1;
            while (j < section.size() && continuesNumberRun(section.at(j)))
                ++j;
            for (qsizetype k = i + 1; k < j; ++k)
                if (section.at(k) == u'%') v *= 100;
            // Trailing commas of the section scale by thousands.
            while (section.endsWith(u',')) {
                v /= 1000;
                section.chop(1);
            }
            j = std::min(j, section.size());
            QString run = section.mid(i, j - i);
            run.replace(u'?', u'#');
            out += formatNumberRun(run, v, loc);
            i = j;
        } else if (isDateLetter(c)) {
            qsizetype j = i + 1;
            while (j < section.size() && (isLiteral(section.at(j)) || isDateLetter(section.at(j)) ||
                                          section.at(j) == u'.'))
                ++j;
            out += formatDateRun(section.mid(i, j - i), v, loc, afterHour);
            i = j;
        } else {
            out += u'x';
            ++i;
        }
        if (!fitsText(p, out.size())) return false;
    }
    return true;
}

void fnText(TParserTree *p)
{
    p->CheckParamCt(2);
    p->CheckParamType(0, vtNumeric);
    p->CheckParamType(1, vtString);
    if (!ok(p)) return;
    const long double v = num(p, 0);
    const QString &format = text(p, 1);

    // Sections end at ";" outside quotes; a ";" at the very end opens none.
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"') quoted = !quoted;
        if (c == u';' && !quoted) {
            if (i == format.size() - 1) break;
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    if (sections.size() > 4) {
        setError(p, QStringLiteral("text() cannot handle more than four sections in its format "
                                   "string"));
        return;
    }

    const auto section = [&](int n) {
        return n <= sections.size() ? sections.at(n - 1) : QString();
    };
    QString chosen;
    if (v == 0 && !section(3).isEmpty())
        chosen = section(3);
    else if (v >= 0 || section(2).isEmpty())
        chosen = section(1);
    else
        chosen = section(2);

    QString out;
    if (formatTextSection(p, chosen, v, localeValues(), out)) p->SetStringValue(out);
}

void fnFixed(TParserTree *p)
{
    p->CheckParamCtMin(1);
    if (ok(p) && p->ParamCount() > 3) {
        setError(p, QStringLiteral("fixed() requires between one and three parameters"));
        return;
    }
    p->CheckParamType(0, vtNumeric);
    if (p->HasParam(1)) p->CheckParamType(1, vtNumeric);
    if (p->HasParam(2)) p->CheckParamType(2, vtBoolean);
    if (!ok(p)) return;
    // Negative decimals round to tens, hundreds and so on.
    const int decimals = p->HasParam(1) ? std::max(whole(num(p, 1)), -10000) : 2;
    const bool noCommas = p->HasParam(2) && logical(p, 2);
    Decimal d = decimalOf(num(p, 0));
    if (!fitsText(p, qint64(std::max(decimals, 0)) + std::max(d.exponent, 0) * 2 + 3)) return;
    QString whole, fraction;
    fixedDigits(d, decimals, whole, fraction);
    const LocaleValues loc = localeValues();
    if (whole.isEmpty()) whole = QStringLiteral("0");
    QString out = d.negative && !d.isZero() ? QStringLiteral("-") : QString();
    out += noCommas ? whole : groupedDigits(whole, loc.group);
    if (decimals > 0) out += loc.decimal + fraction;
    setText(p, out);
}

} // namespace

void RegisterFormatFunctions()
{
    RegisterBuiltinFunction(QStringLiteral("TEXT"), fnText);
    RegisterBuiltinFunction(QStringLiteral("FIXED"), fnFixed);
}

} // namespace builtins
