// Built-in functions of texts (TEXT and FIXED are in ParserFunctionsFormat.cpp).

#include "templates/ParserFunctions.h"
#include "templates/ParserFunctionsIntern.h"

#include <algorithm>
#include <cmath>

namespace builtins
{

namespace
{

bool texts(TParserTree *p, int count)
{
    // Both checks run before ok() is asked, so callers may read text(p, i) only after true; on
    // false they return without setting a result.
    p->CheckParamCt(count);
    checkAll(p, vtString);
    return ok(p);
}

// A count check of at least min parameters and an own one of at most max, with the
// function's own message for too many.
bool countBetween(TParserTree *p, int min, int max, const char *tooMany)
{
    p->CheckParamCtMin(min);
    // The upper limit is tested only when the lower check has passed, so an error already set is
    // not replaced by this message.
    if (ok(p) && p->ParamCount() > max) setError(p, QString::fromLatin1(tooMany));
    return ok(p);
}

char16_t upperAscii(char16_t c)
{
    // Upper and lower case lie 32 apart in ASCII: 'a' is 97 and 'A' is 65. Anything outside a-z,
    // such as é, comes back unchanged.
    return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c;
}

char16_t lowerAscii(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
}

// Maps one UTF-16 unit to one unit in its own copy of the text, so the length and all positions
// stay the same.
template <char16_t (*Map)(char16_t)> QString mapped(QString s)
{
    for (QChar &c : s)
        c = QChar(Map(c.unicode()));
    return s;
}

void fnChar(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtNumeric);
    if (!ok(p)) return;
    // Tested before truncation, so -0.5 is an error too. fmod keeps the sign of its first operand,
    // so a negative number would otherwise give a code outside char16_t.
    if (num(p, 0) < 0) {
        setError(p, QStringLiteral("CHAR() requires its parameter to be >=0"));
        return;
    }
    // The low 16 bits of the whole number, whatever its size.
    const long double code = std::fmod(std::trunc(num(p, 0)), 65536.0L);
    // For example 65601.9 is cut to 65601, leaves 65 after division by 65536, and gives "A".
    p->SetStringValue(QString(QChar(char16_t(code))));
}

void fnClean(TParserTree *p)
{
    if (!texts(p, 1)) return;
    QString s = text(p, 0);
    // Tabs and line breaks go as well, wherever they stand; codes from 32 up stay, including 127.
    s.removeIf([](QChar c) { return c.unicode() < 32; });
    p->SetStringValue(s);
}

void fnCode(TParserTree *p)
{
    if (!texts(p, 1)) return;
    // at(0) below needs at least one character.
    if (text(p, 0).isEmpty()) {
        setError(p,
                 QStringLiteral("code() requires its parameter to be at least 1 character long"));
        return;
    }
    // This is the first UTF-16 unit, so a character beyond 65535 yields its high surrogate, not
    // its full code point.
    setNumber(p, text(p, 0).at(0).unicode());
}

void fnConcatenate(TParserTree *p)
{
    p->CheckParamCtMin(1);
    checkAll(p, vtString);
    if (!ok(p)) return;
    // The total is summed in 64 bits and checked before anything is built, then reused to reserve
    // the result in one allocation.
    qint64 length = 0;
    for (int i = 0; i < p->ParamCount(); ++i)
        length += text(p, i).size();
    if (!fitsText(p, length)) return;
    QString s;
    s.reserve(length);
    for (int i = 0; i < p->ParamCount(); ++i)
        s += text(p, i);
    p->SetStringValue(s);
}

void fnExact(TParserTree *p)
{
    // Compares unit by unit, so case counts, and an accented letter differs from the same letter
    // with a combining accent.
    if (texts(p, 2)) p->SetBooleanValue(text(p, 0) == text(p, 1));
}

// FIND and SEARCH: position from 1, 0 when not found. A start below 1 is an error, as
// for MID.
template <bool IgnoreCase> void fnFind(TParserTree *p)
{
    const char *name = IgnoreCase ? "search" : "find";
    if (!countBetween(p, 2, 3,
                      IgnoreCase ? "search() requires two or three parameters"
                                 : "find() requires two or three parameters"))
        return;
    p->CheckParamType(0, vtString);
    p->CheckParamType(1, vtString);
    if (p->HasParam(2)) p->CheckParamType(2, vtNumeric);
    if (!ok(p)) return;
    const int start = p->HasParam(2) ? whole(num(p, 2)) : 1;
    if (start < 1) {
        setError(p, QString::fromLatin1(name) +
                        QStringLiteral("() requires the third parameter to be >=1"));
        return;
    }
    QString needle = text(p, 0);
    QString haystack = text(p, 1);
    // indexOf would find an empty needle at the start position, so it is answered with 0 here. As
    // start is at least 1, the second test also covers an empty haystack.
    if (needle.isEmpty() || start > haystack.size()) {
        setNumber(p, 0);
        return;
    }
    if (IgnoreCase) {
        // Only A-Z and a-z match across case; the mapping keeps every position.
        needle = mapped<lowerAscii>(needle);
        haystack = mapped<lowerAscii>(haystack);
    }
    // indexOf counts from 0 and returns -1 for no match, so adding 1 gives both the position from
    // 1 and the 0. "b" in "abcb" from 3 searches from index 2, finds index 3 and returns 4.
    setNumber(p, haystack.indexOf(needle, start - 1, Qt::CaseSensitive) + 1);
}

// LEFT and RIGHT.
template <bool FromLeft> void fnSide(TParserTree *p)
{
    const char *name = FromLeft ? "left" : "right";
    if (!countBetween(p, 1, 2,
                      FromLeft ? "left() requires one or two parameters"
                               : "right() requires one or two parameters"))
        return;
    p->CheckParamType(0, vtString);
    if (p->HasParam(1)) p->CheckParamType(1, vtNumeric);
    if (!ok(p)) return;
    // Must be refused here: QString's left() and right() return the whole text for a negative
    // count.
    if (p->HasParam(1) && num(p, 1) < 0) {
        setError(p, QString::fromLatin1(name) +
                        QStringLiteral("() requires the second parameter to be >=0"));
        return;
    }
    const int n = p->HasParam(1) ? whole(num(p, 1)) : 1;
    // A count beyond the length returns the whole text; without a count one character is taken.
    p->SetStringValue(FromLeft ? text(p, 0).left(n) : text(p, 0).right(n));
}

void fnLen(TParserTree *p)
{
    // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
    if (texts(p, 1)) setNumber(p, text(p, 0).size());
}

void fnLower(TParserTree *p)
{
    if (texts(p, 1)) p->SetStringValue(mapped<lowerAscii>(text(p, 0)));
}

void fnUpper(TParserTree *p)
{
    if (texts(p, 1)) p->SetStringValue(mapped<upperAscii>(text(p, 0)));
}

void fnMid(TParserTree *p)
{
    p->CheckParamCt(3);
    p->CheckParamType(0, vtString);
    p->CheckParamType(1, vtNumeric);
    p->CheckParamType(2, vtNumeric);
    if (!ok(p)) return;
    if (num(p, 1) < 1) {
        setError(p, QStringLiteral("mid() requires the second parameter to be >=1"));
        return;
    }
    if (num(p, 2) < 0) {
        setError(p, QStringLiteral("mid() requires the third parameter to be >=0"));
        return;
    }
    const QString &s = text(p, 0);
    const qint64 start = whole(num(p, 1));
    // A start past the end is no error but gives an empty text; this includes every start on an
    // empty text.
    if (start > s.size()) {
        p->SetStringValue(QString());
        return;
    }
    // The start counts from 1, and mid() stops at the end of the text: "abcdef" with 2 and 3
    // becomes mid(1, 3), "bcd".
    p->SetStringValue(s.mid(start - 1, whole(num(p, 2))));
}

void fnProper(TParserTree *p)
{
    if (!texts(p, 1)) return;
    // Accented Latin-1 letters count as letters so that they do not split a word, although the
    // ASCII mappings below leave them as they are: "éCOLE" becomes "école".
    const auto isLetter = [](char16_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c <= 214) ||
               (c >= 216 && c <= 255);
    };
    QString s = text(p, 0);
    bool inWord = false;
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        // Every non-letter ends the word, digits and apostrophes too: "o'neil" becomes "O'Neil"
        // and "a1b" becomes "A1B".
        if (!isLetter(u)) {
            inWord = false;
            continue;
        }
        c = QChar(inWord ? lowerAscii(u) : upperAscii(u));
        inWord = true;
    }
    p->SetStringValue(s);
}

void fnReplace(TParserTree *p)
{
    p->CheckParamCt(4);
    p->CheckParamType(0, vtString);
    p->CheckParamType(1, vtNumeric);
    p->CheckParamType(2, vtNumeric);
    p->CheckParamType(3, vtString);
    if (!ok(p)) return;
    if (num(p, 1) < 1) {
        setError(p, QStringLiteral("replace() requires the second parameter to be >=1"));
        return;
    }
    if (num(p, 2) < 0) {
        setError(p, QStringLiteral("replace() requires the third parameter to be >=0"));
        return;
    }
    const QString &old = text(p, 0);
    // Number of characters kept in front, limited to the length; a start past the end therefore
    // appends the new text.
    const qint64 keep = std::min<qint64>(whole(num(p, 1)) - 1, old.size());
    // Index where the old text goes on after the replaced part, added in 64 bits so that two large
    // parameters cannot overflow. "abcdef" with 3, 2 and "X" has keep 2 and resume 4, giving
    // "abXef".
    const qint64 resume =
        std::min<qint64>(qint64(whole(num(p, 1))) - 1 + whole(num(p, 2)), old.size());
    const QString &inserted = text(p, 3);
    if (!fitsText(p, keep + inserted.size() + (old.size() - resume))) return;
    p->SetStringValue(old.left(keep) + inserted + old.mid(resume));
}

void fnRept(TParserTree *p)
{
    p->CheckParamCt(2);
    p->CheckParamType(0, vtString);
    p->CheckParamType(1, vtNumeric);
    if (!ok(p)) return;
    // Checked on the number itself, before it is converted to an int.
    if (num(p, 1) >= 32768) {
        setError(p, QStringLiteral("rept() requires the second parameter to be <32768"));
        return;
    }
    const int times = whole(num(p, 1));
    // Zero and negative counts give an empty text, not an error.
    if (times < 1) {
        p->SetStringValue(QString());
        return;
    }
    // The product needs 64 bits: 100000 characters repeated 32767 times exceed an int.
    if (!fitsText(p, qint64(text(p, 0).size()) * times)) return;
    p->SetStringValue(text(p, 0).repeated(times));
}

struct RomanNumeral {
    const char *numeral;
    int value;
    // Lowest form that may use this row; 0 means every form.
    int form;
};

// Must stay sorted by falling value, since fnRoman takes the first row that fits. 499 is CDXCIX in
// form 0, LDVLIV in 1, XDIX in 2, VDIV in 3 and ID in 4.
const RomanNumeral RomanNumerals[25] = {
    {"M", 1000, 0}, {"IM", 999, 4}, {"VM", 995, 3}, {"XM", 990, 2}, {"LM", 950, 1},
    {"CM", 900, 0}, {"D", 500, 0},  {"ID", 499, 4}, {"VD", 495, 3}, {"XD", 490, 2},
    {"LD", 450, 1}, {"CD", 400, 0}, {"C", 100, 0},  {"IC", 99, 2},  {"VC", 95, 1},
    {"XC", 90, 0},  {"L", 50, 0},   {"IL", 49, 2},  {"VL", 45, 1},  {"XL", 40, 0},
    {"X", 10, 0},   {"IX", 9, 0},   {"V", 5, 0},    {"IV", 4, 0},   {"I", 1, 0},
};

void fnRoman(TParserTree *p)
{
    // Parameters after the second are ignored.
    p->CheckParamCtMin(1);
    p->CheckParamType(0, vtNumeric);
    if (p->HasParam(1)) p->CheckParamType(1, vtNumeric);
    if (!ok(p)) return;
    // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2.
    int n = whole(std::nearbyint(num(p, 0)));
    // The sign is dropped, so -2 acts as 2, and forms above 4 act like 4 because no row asks for
    // more.
    const int form = p->HasParam(1) ? whole(std::nearbyint(std::fabs(num(p, 1)))) : 0;
    // Thousands repeat M without limit, so the length is known before building.
    if (n >= 1 && !fitsText(p, n / 1000 + 16)) return;
    // The remainder below 1000 takes at most 12 letters (888 is DCCCLXXXVIII), so the 16 allowed
    // above covers it.
    QString s;
    for (const RomanNumeral &row : RomanNumerals) {
        if (row.form > form) continue;
        // The smallest value is 1, so for zero or a negative n no row fits and the text stays
        // empty.
        while (n >= row.value) {
            s += QLatin1String(row.numeral);
            n -= row.value;
        }
    }
    p->SetStringValue(s);
}

void fnSubstitute(TParserTree *p)
{
    if (!countBetween(p, 3, 4, "substitute() expects three or four parameters")) return;
    for (int i = 0; i < 3; ++i)
        p->CheckParamType(i, vtString);
    if (p->HasParam(3)) p->CheckParamType(3, vtNumeric);
    if (!ok(p)) return;
    const QString &s = text(p, 0);
    const QString &old = text(p, 1);
    const QString &by = text(p, 2);
    // An empty search text would match at every position without moving from forward, and the loop
    // would never end.
    if (old.isEmpty()) {
        p->SetStringValue(s);
        return;
    }
    // Without an instance (or below 1) every occurrence, else only the k-th one; the
    // search goes on after each occurrence, so occurrences do not overlap.
    const int instance = p->HasParam(3) ? whole(num(p, 3)) : 0;
    // out always holds the finished result for the part of s before from.
    QString out;
    qsizetype from = 0;
    int seen = 0;
    for (qsizetype at = s.indexOf(old, from); at >= 0; at = s.indexOf(old, from)) {
        ++seen;
        const bool replace = instance < 1 || seen == instance;
        if (replace) {
            // Checked before each replacement, so a growing result stops before it is appended to.
            if (!fitsText(p, qint64(out.size()) + (at - from) + by.size())) return;
            out += QStringView(s).mid(from, at - from);
            out += by;
        } else {
            // An occurrence before the wanted one is copied unchanged. No size check is needed,
            // since out is still a plain copy of the start of s.
            out += QStringView(s).mid(from, at - from + old.size());
        }
        from = at + old.size();
        // The rest is copied below: "a-a-a" with "a", "b" and 2 gives "a-b-a". With fewer
        // occurrences than asked for, the text returns unchanged.
        if (instance >= 1 && seen == instance) break;
    }
    if (!fitsText(p, qint64(out.size()) + (s.size() - from))) return;
    out += QStringView(s).mid(from);
    p->SetStringValue(out);
}

void fnTrim(TParserTree *p)
{
    if (!texts(p, 1)) return;
    const QString &s = text(p, 0);
    qsizetype b = 0, e = s.size();
    // Strips control characters as well as spaces, at the ends only; inner runs of spaces stay. A
    // blank text ends with b equal to e and gives an empty result.
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    p->SetStringValue(s.mid(b, e - b));
}

} // namespace

void RegisterTextFunctions()
{
    // Hints and completion use the separate functionRows table in ParserObjects.cpp, so a new
    // function needs a row in both.
    const struct {
        const char *name;
        TBuiltinFunction fn;
    } table[] = {
        {"CHAR", fnChar},
        {"CLEAN", fnClean},
        {"CODE", fnCode},
        {"CONCATENATE", fnConcatenate},
        {"EXACT", fnExact},
        {"FIND", fnFind<false>},
        {"LEFT", fnSide<true>},
        {"LEN", fnLen},
        {"LOWER", fnLower},
        {"MID", fnMid},
        {"PROPER", fnProper},
        {"REPLACE", fnReplace},
        {"REPT", fnRept},
        {"RIGHT", fnSide<false>},
        {"ROMAN", fnRoman},
        {"SEARCH", fnFind<true>},
        {"SUBSTITUTE", fnSubstitute},
        {"TRIM", fnTrim},
        {"UPPER", fnUpper},
    };
    for (const auto &row : table)
        RegisterBuiltinFunction(QString::fromLatin1(row.name), row.fn);
}

} // namespace builtins
