/*
 * Converts text between the forms that records store and the forms that editors, lists and outputs
 * show. Call names are kept as paired "_" marks: an edit shows the stripped text with the ranges
 * from CallNameUnderlines, and CallNameFromUnderlines turns its ranges back into marks.
 * Coordinates go from text to float degrees and back, with LatLonNotSet as the answer for both an
 * empty and an unreadable text. The functions keep no state between calls; what readDecimal
 * accepts also depends on the user's locale.
 */
#include "model/GEDCOMclassesText.h"

#include <algorithm>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <vector>

namespace
{
constexpr QChar Mark = QLatin1Char('_');
constexpr QChar DegreeSign = QChar(0x00B0);
} // namespace

// ---- call-name marks

QString StripCallNameMarks(const QString &s)
{
    QString r = s;
    r.remove(Mark);
    return r;
}

QString EscapeHTML(const QString &s)
{
    return s.toHtmlEscaped(); // also escapes '"', which is harmless in text and attributes
}

QString CallNameMarksToHTML(const QString &s)
{
    // Escaping comes first, or the <u> tags added below would be escaped too. The entities it
    // inserts hold no "_", so the marks are still found.
    const QString escaped = EscapeHTML(s);
    QString r;
    r.reserve(escaped.size() + 16);
    bool open = false;
    for (const QChar c : escaped) {
        if (c == Mark) {
            r += open ? QLatin1String("</u>") : QLatin1String("<u>");
            open = !open;
        } else {
            r += c;
        }
    }
    return r;
}

QString UnderscoresToBlanks(const QString &s)
{
    QString r = s;
    r.replace(Mark, QLatin1Char(' '));
    return r.trimmed();
}

QString BlankUnpairedCallNameMark(const QString &s)
{
    if (s.count(Mark) % 2 == 0) return s;
    // Marks pair up from the start, so the last one is the unmatched one.
    QString r = s;
    // Overwriting instead of removing keeps the length: "Johann _Georg" gets two blanks between
    // the names.
    r[r.lastIndexOf(Mark)] = QLatin1Char(' ');
    return r;
}

QList<TCallNameRange> CallNameUnderlines(const QString &s)
{
    QList<TCallNameRange> ranges;
    const int n = int(s.size());
    int marks = 0;
    int openAt = 0;
    for (int i = 0; i < n; ++i) {
        if (s.at(i) != Mark) continue;
        if (i == n - 1) break; // a mark as the very last character is ignored
        // Position in the stripped text: the marks passed so far are not in it. In "Johann _Georg_
        // Friedrich" the marks at 7 and 13 give 7 and 12, hence the range {7, 5}.
        const int pos = i - marks;
        // Even marks open and odd ones close; a pair with nothing between, as in "a__b", adds no
        // range.
        if (marks % 2 == 0)
            openAt = pos;
        else if (pos > openAt)
            ranges.append({openAt, pos - openAt});
        ++marks;
    }
    // A range is still open when its closing mark was the ignored last character or is missing, so
    // it runs to the end of the stripped text. "_Georg_" has 7 - 2 = 5 characters left and gives
    // {0, 5}.
    if (marks % 2 == 1) {
        const int strippedLength = n - int(s.count(Mark));
        if (strippedLength > openAt) ranges.append({openAt, strippedLength - openAt});
    }
    return ranges;
}

QString CallNameFromUnderlines(const QString &text, const QList<TCallNameRange> &underlined)
{
    const int n = int(text.size());
    // One flag per character lets ranges overlap, touch or come in any order; they merge into one
    // marked run.
    std::vector<char> ul(size_t(n), 0);
    for (const TCallNameRange &r : underlined) {
        // Clamped to the text: start -2 with length 5 flags the characters 0 to 2.
        const int from = std::max(r.start, 0);
        const int to = std::min(r.start + std::max(r.length, 0), n);
        for (int i = from; i < to; ++i)
            ul[size_t(i)] = 1;
    }
    QString r;
    r.reserve(n + 4);
    bool state = false;
    for (int i = 0; i < n; ++i) {
        if (bool(ul[size_t(i)]) != state) {
            r += Mark;
            state = !state;
        }
        r += text.at(i);
    }
    if (state) r += Mark;
    return r;
}

// ---- task text

QString HTMLToPlainText(const QString &s)
{
    QString r;
    r.reserve(s.size());
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        if (s.at(i) != QLatin1Char('<')) {
            r += s.at(i++);
            continue;
        }
        const qsizetype close = s.indexOf(QLatin1Char('>'), i + 1);
        // A "<" that no ">" follows is not a tag, so the rest is copied as it stands.
        if (close < 0) {
            r += QStringView(s).mid(i);
            break;
        }
        if (QStringView(s).mid(i, close - i) == QLatin1String("<br")) r += QLatin1String("\r\n");
        i = close + 1;
    }
    return r;
}

// ---- numbers

QString PadLeft(int n, int width)
{
    // Asked for the date parts of every sort key: one allocation, no number formatting.
    char16_t digits[12];
    int len = 0;
    if (n != 0) {
        // Negating as unsigned also holds for the smallest int, whose positive value does not fit
        // an int. Digits are written from the end of the buffer; ten of them and a sign fit its 12
        // places.
        unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
        for (; u; u /= 10) digits[11 - len++] = char16_t(u'0' + u % 10);
        if (n < 0) digits[11 - len++] = u'-';
    }
    // A number wider than width is not cut: 1850 in width 2 stays "1850".
    const int pad = std::max(0, width - len);
    QString s(pad + len, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    std::fill(out, out + pad, u' ');
    std::copy(digits + 12 - len, digits + 12, out + pad);
    return s;
}

// ---- coordinates

namespace
{

// A decimal number in the user's notation, else with "."; group separators are
// refused, since "48.137" must never read as 48137 where "." groups thousands.
bool readDecimal(const QString &t, double &v)
{
    bool ok = false;
    QLocale user;
    user.setNumberOptions(QLocale::RejectGroupSeparator);
    v = user.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    return ok && std::isfinite(v);
}

bool isAsciiDigits(QStringView t)
{
    // Stricter than toInt, which would take a sign or blanks: after the first "-" is removed,
    // "--5" must not pass.
    if (t.isEmpty()) return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

QString LatLonToDMS(float value)
{
    if (value == LatLonNotSet || !std::isfinite(value)) return QString();
    const float a = std::fabs(value);
    float d = std::trunc(a);
    const float f = (a - d) * 60.0f;
    float m = std::trunc(f);
    float sec = std::nearbyint((f - m) * 60.0f);
    // Rounding can reach 60, so it carries upwards: 9.99999 first gives 9° 59' 60" and ends as 10°
    // 0' 0".
    if (sec >= 60.0f) {
        sec -= 60.0f;
        m += 1.0f;
    }
    if (m >= 60.0f) {
        m -= 60.0f;
        d += 1.0f;
    }
    // A value that prints as zero gets no sign: "-0° 0' 0"" would claim a hemisphere.
    const bool negative = value < 0.0f && (d != 0.0f || m != 0.0f || sec != 0.0f);
    QString r;
    if (negative) r += QLatin1Char('-');
    r += QString::number(double(d), 'f', 0) + DegreeSign + QLatin1Char(' ');
    r += QString::number(int(m)) + QLatin1String("' ");
    r += QString::number(int(sec)) + QLatin1Char('"');
    return r;
}

float StrToLatLon(const QString &s)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return LatLonNotSet;
    const qsizetype degreePos = t.indexOf(DegreeSign);
    if (degreePos < 0) {
        double v = 0;
        return readDecimal(t, v) ? float(v) : LatLonNotSet;
    }

    QStringView degText = QStringView(t).left(degreePos).trimmed();
    // The sign is read from the text because the number 0 cannot carry it: "-0° 30'" must give
    // -0.5.
    const bool negative = degText.startsWith(QLatin1Char('-'));
    if (negative) degText = degText.mid(1);
    bool ok = false;
    const int degrees = isAsciiDigits(degText) ? degText.toInt(&ok) : 0;
    if (!ok) return LatLonNotSet;

    double minutes = 0, seconds = 0;
    const QStringView after = QStringView(t).mid(degreePos + 1);
    const qsizetype quote = after.indexOf(QLatin1Char('\''));
    if (quote >= 0) {
        const int mi = after.left(quote).trimmed().toInt(&ok);
        // Unreadable minutes or seconds count as 0; unreadable degrees make the whole text
        // unreadable.
        minutes = ok ? mi : 0;
        QStringView secText = after.mid(quote + 1);
        const qsizetype dq = secText.indexOf(QLatin1Char('"'));
        if (dq >= 0) secText = secText.left(dq);
        secText = secText.trimmed();
        if (!secText.isEmpty() && !readDecimal(secText.toString(), seconds)) seconds = 0;
    }
    double v = degrees + minutes / 60.0 + seconds / 3600.0;
    if (negative) v = -v;
    // Five decimals are kept: 48° 8' 14" is 48.137222... and becomes 48.13722.
    v = std::nearbyint(v * 100000.0) / 100000.0;
    if (v == 0) v = 0; // no negative zero
    return float(v);
}

bool LocatorToLatLon(const QString &locator, double &lon, double &lat)
{
    const QString t = locator.trimmed().toUpper();
    if (t.size() != 4 && t.size() != 6) return false;
    auto inRange = [](QChar c, char lo, char hi) {
        return c >= QLatin1Char(lo) && c <= QLatin1Char(hi);
    };
    if (!inRange(t[0], 'A', 'R') || !inRange(t[1], 'A', 'R') || !inRange(t[2], '0', '9') ||
        !inRange(t[3], '0', '9'))
        return false;
    // A 4-character locator stands for the middle sub-square "MM" of its square.
    double subLon = 12.0 / 24.0, subLat = 12.0 / 24.0;
    if (t.size() == 6) {
        if (!inRange(t[4], 'A', 'X') || !inRange(t[5], 'A', 'X')) return false;
        subLon = (t[4].unicode() - 'A') / 24.0 + 1.0 / 48.0;
        subLat = (t[5].unicode() - 'A') / 24.0 + 1.0 / 48.0;
    }
    // Letters count 20° by 10° fields and digits 2° by 1° squares. "JO62" gives (90 + 6 + 0.5) * 2
    // - 180 = 13 east and 140 + 2 + 0.5 - 90 = 52.5 north.
    lon = ((t[0].unicode() - 'A') * 10 + (t[2].unicode() - '0') + subLon) * 2.0 - 180.0;
    lat = (t[1].unicode() - 'A') * 10 + (t[3].unicode() - '0') + subLat - 90.0;
    return true;
}

QString PlaceDisplayText(const QString &name)
{
    // Most names have no empty part: they are answered without splitting them.
    bool emptyPart = false;
    qsizetype start = 0;
    const qsizetype n = name.size();
    // Running up to n itself also tests the part after the last comma.
    for (qsizetype i = 0; i <= n && !emptyPart; ++i)
        if (i == n || name[i] == u',') {
            emptyPart = QStringView(name).mid(start, i - start).trimmed().isEmpty();
            start = i + 1;
        }
    if (!emptyPart || !name.contains(u',')) return name;
    const QStringList parts = name.split(u',');
    QStringList shown;
    for (const QString &p : parts)
        if (const QString t = p.trimmed(); !t.isEmpty()) shown.append(t);
    return shown.join(QStringLiteral(", "));
}

QString PlaceFromDisplayText(const QString &shown, const QString &stored)
{
    // With ", , , , Ireland" stored, an untouched field reads "Ireland" and gives back the stored
    // name, empty levels included.
    return shown == PlaceDisplayText(stored) ? stored : shown;
}
