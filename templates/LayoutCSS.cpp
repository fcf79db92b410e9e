/*
 * Turns style sheet text into rules, and value tokens into lengths, angles and colours.
 * TCSSstylesheet cuts the text into selectors and bodies; each body goes to TCSSdeclarations,
 * which cuts it into names and values, and TCSSdeclaration splits a value into tokens. Quotes and
 * backslashes must survive the first two stages, because each stage scans for them again; the
 * quotes are dropped at the token stage and the backslashes stay. The ValueAs methods pass a token
 * to the free CSS functions: an unreadable length or angle throws, while an unreadable colour
 * becomes 0. The selector functions at the end match a selector against a blank-separated path of
 * elements.
 */
#include "templates/LayoutCSS.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace
{

// Control characters count as blanks too, so carriage returns and tabs separate tokens; a no-break
// space (160) does not.
bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString lineFeedsToBlanksTrimmed(QString s)
{
    s.replace(u'\n', u' ');
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString trimmed(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The leading number of a token and its unit.
std::optional<double> leadingNumber(const QString &token, QString &unit)
{
    qsizetype n = 0;
    // Collects sign, digit and point characters without checking their order; from_chars judges
    // them later. "-12.5pt" gives the digits "-12.5" and the unit "pt". An "e" ends the number, so
    // exponents are not read.
    while (n < token.size()) {
        const char16_t u = token[n].unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.')) break;
        ++n;
    }
    if (n == 0) return std::nullopt;
    QByteArray digits = token.left(n).toLatin1();
    const char *b = digits.constData(), *e = b + digits.size();
    bool negative = false;
    // from_chars accepts a minus but no plus, so the sign is taken off by hand. A second sign has
    // to be refused here, or "+-5" would pass as -5.
    if (*b == '+' || *b == '-') {
        negative = *b == '-';
        ++b;
        if (b == e || *b == '+' || *b == '-') return std::nullopt;
    }
    double v = 0;
    const auto res = std::from_chars(b, e, v, std::chars_format::fixed);
    // The whole run must be consumed: "1-2" stops at the minus and is refused instead of being
    // read as 1.
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) return std::nullopt;
    unit = trimmed(token.mid(n));
    return negative ? -v : v;
}

// A whole decimal number of an rgb() part, saturated; 0 when it is not one.
int wholeNumberClamped(const QString &text, int lo, int hi)
{
    const QString s = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    // Empty text and a lone sign both end here.
    if (i == s.size()) return 0;
    long long v = 0;
    for (; i < s.size(); ++i) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, hence the limit to ASCII. A point or percent sign makes the whole part 0.
        if (!s[i].isDigit() || s[i].unicode() > 127) return 0;
        // Capping after each digit keeps any length of input from overflowing; the cap lies far
        // above the 255 that the colour reader clamps to.
        v = std::min<long long>(v * 10 + (s[i].unicode() - u'0'), 1000000);
    }
    if (negative) v = -v;
    return int(std::clamp<long long>(v, lo, hi));
}

// The parts of "name(a,b,c)" between the opening text and the last character.
QStringList functionParts(const QString &token, qsizetype openLength)
{
    // The last character is dropped without a check that it is ")". For "rgb(1,2,3)" with
    // openLength 4 the length is 10 - 4 - 1 = 5, giving "1,2,3". A bare "rgb(" gives one empty
    // part, so callers must check the number of parts.
    const qsizetype len = token.size() - openLength - 1;
    return len > 0 ? token.mid(openLength, len).split(u',') : QStringList{QString()};
}

// Values are split at blanks and not at commas, so in "red, blue" the first token is "red," with
// its comma.
QString withoutTrailingComma(const QString &token)
{
    return token.endsWith(u',') ? token.chopped(1) : token;
}

// Folds only A to Z, so the result does not depend on the locale. The final size test refuses a
// longer text that merely starts with b.
bool equalsAsciiNoCase(const QString &a, const char *b)
{
    qsizetype i = 0;
    for (; b[i]; ++i) {
        if (i >= a.size()) return false;
        char16_t c = a[i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        char d = b[i];
        if (d >= 'A' && d <= 'Z') d = char(d + 32);
        if (c != char16_t(d)) return false;
    }
    return i == a.size();
}

// Being noreturn, it lets the ValueAs methods end without a return after the failed read. For a
// missing token the message shows empty quotes.
[[noreturn]] void conversionFailure(const QString &token)
{
    throw std::runtime_error("'" + token.toStdString() + "' is not a valid number");
}

} // namespace

// Declarations

TCSSdeclaration::TCSSdeclaration(const QString &name, const QString &value) : FpropertyName(name)
{
    SetValues(value);
}

// Every token is followed by a line end, the last one included.
QString TCSSdeclaration::Values() const
{
    QString r;
    for (const QString &v : FValues)
        r += v + QStringLiteral("\r\n");
    return r;
}

// Splits at blanks outside quotes and parentheses, so "Times New" rgb(1, 2, 3) 2pt, with the name
// in double quotes, gives three tokens. An empty pair of quotes gives no token. FRawValue keeps
// the trimmed text with its quotes.
void TCSSdeclaration::SetValues(const QString &value)
{
    FValues.clear();
    FRawValue = trimmed(value);
    QString cur;
    bool quoted = false;
    int depth = 0;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        // The escaped character is copied unseen, so an escaped quote does not toggle quoting and
        // an escaped blank does not split. The backslash stays in the token.
        if (c == u'\\' && i + 1 < n) {
            cur += c;
            cur += value[++i];
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted) {
            // A ")" without an opening one is kept as plain text and must not take the depth below
            // zero, or later blanks would stop splitting.
            if (c == u'(') ++depth;
            else if (c == u')' && depth > 0) --depth;
            else if (isBlank(c) && depth == 0) {
                if (!cur.isEmpty()) FValues.append(cur);
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    if (!cur.isEmpty()) FValues.append(cur);
}

// An index out of range gives an empty string, which the length and angle readers turn into an
// exception and the colour readers into 0.
QString TCSSdeclaration::GetValue(int index) const
{
    return index >= 0 && index < FValues.size() ? FValues[index] : QString();
}

// Throws std::runtime_error when the token is missing or has no readable leading number; so do the
// Pt and Degrees forms.
double TCSSdeclaration::ValueAsMM(int index) const
{
    const QString t = GetValue(index);
    if (auto v = CSSLengthMM(t)) return *v;
    conversionFailure(t);
}

double TCSSdeclaration::ValueAsPt(int index) const
{
    const QString t = GetValue(index);
    if (auto v = CSSLengthPt(t)) return *v;
    conversionFailure(t);
}

double TCSSdeclaration::ValueAsDegrees(int index) const
{
    const QString t = GetValue(index);
    if (auto v = CSSAngleDegrees(t)) return *v;
    conversionFailure(t);
}

// Gives 0, which is also black, for an unreadable token; ValueIsColor helps to tell the cases
// apart.
TColor TCSSdeclaration::ValueAsColor(int index) const
{
    return CSSColor(GetValue(index));
}

double TCSSdeclaration::ValueAsTransparency(int index) const
{
    return CSSTransparency(GetValue(index));
}

bool TCSSdeclaration::ValueIsColor(int index) const
{
    return CSSIsColor(GetValue(index));
}

std::unique_ptr<TCSSdeclarations> TCSSdeclarations::CreateFromString(const QString &s)
{
    auto d = std::make_unique<TCSSdeclarations>();
    d->ParseFromString(s);
    return d;
}

// Adds to the declarations already held and does not clear them first.
void TCSSdeclarations::ParseFromString(const QString &s)
{
    auto addDeclaration = [this](const QString &text) {
        // The first colon separates name and value, so a value such as url(data:...) may hold more
        // of them. Text without a colon is skipped, which also covers the empty piece in ";;".
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0) return;
        const QString name = lineFeedsToBlanksTrimmed(text.left(colon));
        Add(name, lineFeedsToBlanksTrimmed(text.mid(colon + 1)));
    };
    // A ";" ends a declaration unless it stands inside parentheses (data URIs) or
    // between double quotes.
    bool quoted = false;
    int depth = 0;
    qsizetype start = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        // Steps over the escaped character so that it cannot quote, nest or end anything; both
        // characters stay in the text, which is cut from s.
        if (c == u'\\') {
            ++i;
        } else if (quoted) {
            if (c == u'"') quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth > 0) --depth;
        } else if (c == u';' && depth == 0) {
            addDeclaration(s.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration needs no ";". After a final ";" start equals n and nothing is added.
    if (start < n) addDeclaration(s.mid(start));
}

// The first declaration with exactly this name wins, and just its first token is returned. If it
// has no tokens the result is empty, not def.
QString TCSSdeclarations::Get(const QString &key, const QString &def) const
{
    for (const auto &d : items)
        if (d->Name() == key) return d->GetValue(0);
    return def;
}

// Does not look for an existing entry of the same name. The list keeps ownership of the returned
// object.
TCSSdeclaration *TCSSdeclarations::Add(const QString &name, const QString &value)
{
    items.push_back(std::make_unique<TCSSdeclaration>(name, value));
    return items.back().get();
}

// Style sheets

std::unique_ptr<TCSSstylesheet> TCSSstylesheet::CreateFromString(const QString &s)
{
    auto sheet = std::make_unique<TCSSstylesheet>();
    sheet->ParseFromString(s);
    return sheet;
}

// buf collects the selector outside a body and the declarations inside one. A rule is stored when
// its "}" is reached, so an unfinished last rule is dropped. Braces do not nest: inside a body "{"
// is plain text and the first unquoted "}" ends it. New rules are added to those already held.
void TCSSstylesheet::ParseFromString(const QString &s)
{
    QString buf, selector;
    bool inBody = false, quoted = false;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\\') {
            buf += c;
            if (i + 1 < n) buf += s[++i];
            continue;
        }
        if (quoted) {
            if (c == u'"') quoted = false;
            buf += c;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) break; // an unterminated comment drops the rest
            // Points at the closing "/", which the loop's own increment then passes.
            i = end + 1;
            continue;
        }
        if (c == u'"') {
            quoted = true;
            buf += c;
        } else if (!inBody && c == u'{') {
            selector = lineFeedsToBlanksTrimmed(buf);
            buf.clear();
            inBody = true;
        } else if (inBody && c == u'}') {
            auto rule = std::make_unique<TCSSruleset>();
            rule->selector = selector;
            buf.replace(u'\n', u' ');
            rule->declarations.ParseFromString(buf);
            rules.push_back(std::move(rule));
            buf.clear();
            inBody = false;
        } else {
            buf += c;
        }
    }
}

// Value readers

std::optional<double> CSSLengthMM(const QString &token)
{
    QString unit;
    const auto v = leadingNumber(token, unit);
    if (!v) return std::nullopt;
    // Any unit but a lower-case "pt", or none, leaves the number as it is: "72pt" gives 25.4 and
    // "10" gives 10.
    return unit == u"pt" ? *v * 25.4 / 72 : *v;
}

std::optional<double> CSSLengthPt(const QString &token)
{
    QString unit;
    const auto v = leadingNumber(token, unit);
    if (!v) return std::nullopt;
    // The mirror of CSSLengthMM: "25.4mm" gives 72, and a number without a unit is taken as
    // points.
    return unit == u"mm" ? *v * 72 / 25.4 : *v;
}

std::optional<double> CSSAngleDegrees(const QString &token)
{
    QString unit;
    const auto v = leadingNumber(token, unit);
    if (!v) return std::nullopt;
    // Without a matching unit the number is taken as degrees. "0.5turn" gives 180 and "100grad"
    // gives 90.
    if (unit == u"rad") return *v * 360 / 2 / std::numbers::pi;
    if (unit == u"turn") return *v * 360;
    if (unit == u"grad") return *v / 400 * 360;
    return *v;
}

TColor CSSColor(const QString &tokenIn)
{
    const QString token = withoutTrailingComma(tokenIn);
    // A "#" token of another length falls through to the name lookup, finds nothing there and
    // gives 0.
    if (token.startsWith(u'#') && (token.size() == 4 || token.size() == 7))
        return HexToColor(token.mid(1));
    // TColor holds red in the lowest byte: rgb(255,128,0) gives 0x0080FF. A fourth part, the
    // alpha, is ignored here and read by CSSTransparency.
    auto rgb = [](const QStringList &parts) -> TColor {
        if (parts.size() < 3) return 0;
        return TColor(wholeNumberClamped(parts[0], 0, 255)) |
               TColor(wholeNumberClamped(parts[1], 0, 255)) << 8 |
               TColor(wholeNumberClamped(parts[2], 0, 255)) << 16;
    };
    if (token.startsWith(QStringLiteral("rgb("))) return rgb(functionParts(token, 4));
    if (token.startsWith(QStringLiteral("rgba("))) return rgb(functionParts(token, 5));
    return CSSColorByName(token).value_or(0);
}

// The reverse of alpha: rgba(0,0,0,0.25) gives 0.75. Anything without a readable alpha gives 0,
// which means opaque.
double CSSTransparency(const QString &tokenIn)
{
    const QString token = withoutTrailingComma(tokenIn);
    if (!token.startsWith(QStringLiteral("rgba("))) return 0;
    const QStringList parts = functionParts(token, 5);
    if (parts.size() < 4) return 0;
    QString unit;
    const auto alpha = leadingNumber(trimmed(parts[3]), unit);
    // A unit is refused, so an alpha written as a percentage counts as opaque.
    if (!alpha || !unit.isEmpty()) return 0;
    return 1 - std::clamp(*alpha, 0.0, 1.0);
}

// Checks just the opening characters of "#" and rgb forms, so a token can pass here and still be
// read as 0 by CSSColor.
bool CSSIsColor(const QString &token)
{
    return token.startsWith(u'#') || token.startsWith(QStringLiteral("rgb(")) ||
           token.startsWith(QStringLiteral("rgba(")) || CSSColorByName(token).has_value();
}

// Values are 0xRRGGBB, the reverse byte order of TColor. The search is linear, so the order of
// entries is free, but the bound has to follow the number of entries, and names must fit the
// length test in CSSColorByName.
const TCSSColorName CSSColorNames[147] = {
    {"AliceBlue", 0xF0F8FF},        {"AntiqueWhite", 0xFAEBD7},
    {"Aqua", 0x00FFFF},             {"Aquamarine", 0x7FFFD4},
    {"Azure", 0xF0FFFF},            {"Beige", 0xF5F5DC},
    {"Bisque", 0xFFE4C4},           {"Black", 0x000000},
    {"BlanchedAlmond", 0xFFEBCD},   {"Blue", 0x0000FF},
    {"BlueViolet", 0x8A2BE2},       {"Brown", 0xA52A2A},
    {"BurlyWood", 0xDEB887},        {"CadetBlue", 0x5F9EA0},
    {"Chartreuse", 0x7FFF00},       {"Chocolate", 0xD2691E},
    {"Coral", 0xFF7F50},            {"CornflowerBlue", 0x6495ED},
    {"Cornsilk", 0xFFF8DC},         {"Crimson", 0xDC143C},
    {"Cyan", 0x00FFFF},             {"DarkBlue", 0x00008B},
    {"DarkCyan", 0x008B8B},         {"DarkGoldenRod", 0xB8860B},
    {"DarkGray", 0xA9A9A9},         {"DarkGrey", 0xA9A9A9},
    {"DarkGreen", 0x006400},        {"DarkKhaki", 0xBDB76B},
    {"DarkMagenta", 0x8B008B},      {"DarkOliveGreen", 0x556B2F},
    {"DarkOrange", 0xFF8C00},       {"DarkOrchid", 0x9932CC},
    {"DarkRed", 0x8B0000},          {"DarkSalmon", 0xE9967A},
    {"DarkSeaGreen", 0x8FBC8F},     {"DarkSlateBlue", 0x483D8B},
    {"DarkSlateGray", 0x2F4F4F},    {"DarkSlateGrey", 0x2F4F4F},
    {"DarkTurquoise", 0x00CED1},    {"DarkViolet", 0x9400D3},
    {"DeepPink", 0xFF1493},         {"DeepSkyBlue", 0x00BFFF},
    {"DimGray", 0x696969},          {"DimGrey", 0x696969},
    {"DodgerBlue", 0x1E90FF},       {"FireBrick", 0xB22222},
    {"FloralWhite", 0xFFFAF0},      {"ForestGreen", 0x228B22},
    {"Fuchsia", 0xFF00FF},          {"Gainsboro", 0xDCDCDC},
    {"GhostWhite", 0xF8F8FF},       {"Gold", 0xFFD700},
    {"GoldenRod", 0xDAA520},        {"Gray", 0x808080},
    {"Grey", 0x808080},             {"Green", 0x008000},
    {"GreenYellow", 0xADFF2F},      {"HoneyDew", 0xF0FFF0},
    {"HotPink", 0xFF69B4},          {"IndianRed", 0xCD5C5C},
    {"Indigo", 0x4B0082},           {"Ivory", 0xFFFFF0},
    {"Khaki", 0xF0E68C},            {"Lavender", 0xE6E6FA},
    {"LavenderBlush", 0xFFF0F5},    {"LawnGreen", 0x7CFC00},
    {"LemonChiffon", 0xFFFACD},     {"LightBlue", 0xADD8E6},
    {"LightCoral", 0xF08080},       {"LightCyan", 0xE0FFFF},
    {"LightGoldenRodYellow", 0xFAFAD2}, {"LightGray", 0xD3D3D3},
    {"LightGrey", 0xD3D3D3},        {"LightGreen", 0x90EE90},
    {"LightPink", 0xFFB6C1},        {"LightSalmon", 0xFFA07A},
    {"LightSeaGreen", 0x20B2AA},    {"LightSkyBlue", 0x87CEFA},
    {"LightSlateGray", 0x778899},   {"LightSlateGrey", 0x778899},
    {"LightSteelBlue", 0xB0C4DE},   {"LightYellow", 0xFFFFE0},
    {"Lime", 0x00FF00},             {"LimeGreen", 0x32CD32},
    {"Linen", 0xFAF0E6},            {"Magenta", 0xFF00FF},
    {"Maroon", 0x800000},           {"MediumAquaMarine", 0x66CDAA},
    {"MediumBlue", 0x0000CD},       {"MediumOrchid", 0xBA55D3},
    {"MediumPurple", 0x9370D8},     {"MediumSeaGreen", 0x3CB371},
    {"MediumSlateBlue", 0x7B68EE},  {"MediumSpringGreen", 0x00FA9A},
    {"MediumTurquoise", 0x48D1CC},  {"MediumVioletRed", 0xC71585},
    {"MidnightBlue", 0x191970},     {"MintCream", 0xF5FFFA},
    {"MistyRose", 0xFFE4E1},        {"Moccasin", 0xFFE4B5},
    {"NavajoWhite", 0xFFDEAD},      {"Navy", 0x000080},
    {"OldLace", 0xFDF5E6},          {"Olive", 0x808000},
    {"OliveDrab", 0x6B8E23},        {"Orange", 0xFFA500},
    {"OrangeRed", 0xFF4500},        {"Orchid", 0xDA70D6},
    {"PaleGoldenRod", 0xEEE8AA},    {"PaleGreen", 0x98FB98},
    {"PaleTurquoise", 0xAFEEEE},    {"PaleVioletRed", 0xD87093},
    {"PapayaWhip", 0xFFEFD5},       {"PeachPuff", 0xFFDAB9},
    {"Peru", 0xCD853F},             {"Pink", 0xFFC0CB},
    {"Plum", 0xDDA0DD},             {"PowderBlue", 0xB0E0E6},
    {"Purple", 0x800080},           {"Red", 0xFF0000},
    {"RosyBrown", 0xBC8F8F},        {"RoyalBlue", 0x4169E1},
    {"SaddleBrown", 0x8B4513},      {"Salmon", 0xFA8072},
    {"SandyBrown", 0xF4A460},       {"SeaGreen", 0x2E8B57},
    {"SeaShell", 0xFFF5EE},         {"Sienna", 0xA0522D},
    {"Silver", 0xC0C0C0},           {"SkyBlue", 0x87CEEB},
    {"SlateBlue", 0x6A5ACD},        {"SlateGray", 0x708090},
    {"SlateGrey", 0x708090},        {"Snow", 0xFFFAFA},
    {"SpringGreen", 0x00FF7F},      {"SteelBlue", 0x4682B4},
    {"Tan", 0xD2B48C},              {"Teal", 0x008080},
    {"Thistle", 0xD8BFD8},          {"Tomato", 0xFF6347},
    {"Turquoise", 0x40E0D0},        {"Violet", 0xEE82EE},
    {"Wheat", 0xF5DEB3},            {"White", 0xFFFFFF},
    {"WhiteSmoke", 0xF5F5F5},       {"Yellow", 0xFFFF00},
    {"YellowGreen", 0x9ACD32},
};

std::optional<TColor> CSSColorByName(const QString &name)
{
    // The shortest names, such as "Red", have 3 characters and the longest,
    // "LightGoldenRodYellow", has 20; other lengths skip the search.
    if (name.size() < 3 || name.size() > 20) return std::nullopt;
    for (const TCSSColorName &c : CSSColorNames)
        if (equalsAsciiNoCase(name, c.name))
            return TColor(c.rgb >> 16 & 0xFF) | TColor(c.rgb & 0xFF00) | TColor(c.rgb & 0xFF) << 16;
    return std::nullopt;
}

// Selectors

namespace
{

// Cuts from the end of the part: pseudo, attribute, id, then class, each search seeing just what
// the one before left. "p.note#x[lang]:first" gives "first", "lang", "x", "note" and "p". The
// written order matters: "p#x.note" has the id "x.note" and no class.
void splitPart(const QString &partIn, QString &element, QString &cls, QString &pseudo,
               QString &attribute, QString &id, bool &hasClass)
{
    QString part = partIn;
    pseudo.clear();
    attribute.clear();
    id.clear();
    cls.clear();
    qsizetype p = part.indexOf(u':');
    if (p >= 0) {
        pseudo = part.mid(p + 1);
        part.truncate(p);
    }
    p = part.indexOf(u'[');
    if (p >= 0) {
        const qsizetype close = part.indexOf(u']', p + 1);
        attribute = close < 0 ? part.mid(p + 1) : part.mid(p + 1, close - p - 1);
        part.truncate(p);
    }
    p = part.indexOf(u'#');
    if (p >= 0) {
        id = part.mid(p + 1);
        part.truncate(p);
    }
    p = part.indexOf(u'.');
    // Keeps "p." with an empty class apart from "p" without one, which cls alone cannot show.
    hasClass = p >= 0;
    if (hasClass) {
        cls = part.mid(p + 1);
        part.truncate(p);
    }
    element = part.isEmpty() ? QStringLiteral("*") : part;
}

QStringList splitAtBlanks(const QString &s)
{
    QStringList r;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && isBlank(s[i]))
            ++i;
        const qsizetype b = i;
        while (i < n && !isBlank(s[i]))
            ++i;
        if (i > b) r.append(s.mid(b, i - b));
    }
    return r;
}

} // namespace

void SplitSelectorPart(const QString &part, QString &element, QString &cls, QString &pseudo,
                       QString &attribute, QString &id)
{
    bool hasClass = false;
    splitPart(part, element, cls, pseudo, attribute, id, hasClass);
}

// The selector part decides what is compared; whatever it leaves out matches anything. Its
// attribute and pseudo are not compared but handed to the caller, and are set even when the result
// is false.
bool SelectorPartMatches(const QString &descriptor, const QString &part, QString &attribute,
                         QString &pseudo)
{
    QString dElement, dClass, dPseudo, dAttribute, dId;
    QString pElement, pClass, pId;
    bool dHasClass = false, pHasClass = false;
    splitPart(descriptor, dElement, dClass, dPseudo, dAttribute, dId, dHasClass);
    splitPart(part, pElement, pClass, pseudo, attribute, pId, pHasClass);
    if (pElement != u"*" && pElement != dElement) return false;
    // A part such as "p." demands an element without a class, while "p" accepts any class. Classes
    // are compared as one string, so ".b" does not match "p.a.b".
    if ((!pClass.isEmpty() || pHasClass) && pClass != dClass) return false;
    if (!pId.isEmpty() && pId != dId) return false;
    return true;
}

// The parts must appear in the path in order, with gaps allowed: "div span" matches "div.a p span"
// by skipping "p". The last part need not match the last path item, and an empty selector matches
// every path. attributes and pseudos are appended to, even when the match fails, so callers should
// pass empty strings.
bool SelectorMatchesPath(const QString &path, const QString &selector, QString &attributes,
                         QString &pseudos)
{
    const QStringList items = splitAtBlanks(path);
    const QStringList parts = splitAtBlanks(selector);
    qsizetype j = 0;
    for (qsizetype i = 0; i < items.size() && j < parts.size(); ++i) {
        QString attribute, pseudo;
        // Taking the earliest match is enough, since it leaves the most path items for the
        // remaining parts.
        if (SelectorPartMatches(items[i], parts[j], attribute, pseudo)) {
            attributes += attribute;
            pseudos += pseudo;
            ++j;
        }
    }
    return j == parts.size();
}

// Blanks separate items as well as the delimiter does. With a comma, a, "b ""c""", d gives a, then
// b "c", then d. A quote opens a quoted item just at its start; an unclosed one runs to the end of
// the text.
void SplitAtDelimiter(QChar delimiter, const QString &text, QStringList &list)
{
    list.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote stands for one quote character; a single one closes the
                    // item.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != delimiter && !isBlank(text[i]))
                item += text[i++];
        }
        list.append(item);
        skipBlanks();
        // Takes one delimiter per item, so "a,,b" has an empty middle item, while the end of "a,"
        // adds none. This step also moves the loop on when the item was empty because it began at
        // a delimiter.
        if (i < n && text[i] == delimiter) {
            ++i;
            skipBlanks();
        }
    }
}
