/*
 * Reads filter text such as "(&(a=1)(b~=x))" into a tree of TFilter nodes, prints the tree back as
 * text and renders it as an SQL condition. Parsing alternates between two classes: a node strips
 * its own brackets and either splits a simple comparison or hands the rest to its TFilterList,
 * which cuts it into groups and gives each one to a new child node. The depth passed along this
 * recursion limits the nesting. Attributes and values are held unescaped in the tree, so printing
 * escapes them again and the SQL side quotes them instead.
 */
#include "controls/LDAPfilter.h"

#include <optional>

namespace
{
// Deeper nesting than this is refused, so a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 64;

void fail(QString *error, const char *text)
{
    // The first message stays: a nested failure reports its cause before the outer levels do. A
    // caller must therefore pass an empty string to get the reason.
    if (error && error->isEmpty()) *error = QString::fromLatin1(text);
}

// The end of the group that starts at from (a "("), or -1 when it never closes.
qsizetype groupEnd(const QString &text, qsizetype from)
{
    // Escaped brackets do not count here, because "\28" and "\29" contain no bracket characters.
    int level = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'(') ++level;
        else if (text[i] == u')' && --level == 0) return i;
    }
    return -1;
}

bool safeName(QStringView name)
{
    if (name.isEmpty()) return false;
    // The limit of 128 is needed because isLetterOrNumber also accepts letters and digits outside
    // ASCII.
    for (QChar c : name)
        if (!(c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber()))) return false;
    return true;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// "\" and two hex digits stand for one character (as in directory search
// filters); a backslash without them is itself.
bool isEscape(const QString &s, qsizetype i)
{
    // Both digits must lie within the text, so a backslash among the last two characters stands
    // for itself.
    return s[i] == u'\\' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0;
}

QString unescaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (isEscape(s, i)) {
            // "\28" gives 2 * 16 + 8 = 40, which is "(".
            out += QChar(char16_t(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            // Skips the two digits; the loop's own step passes the backslash.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// True when the parentheses of s pair up, so that s can stand in a group as it is.
bool balanced(const QString &s)
{
    // The level may not drop below zero on the way, so ")(" is refused although its counts match.
    int level = 0;
    for (QChar c : s) {
        if (c == u'(') ++level;
        else if (c == u')' && --level < 0) return false;
    }
    return level == 0;
}

QString escaped(const QString &s, const QString &special)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // The backslash is escaped whatever special holds, otherwise a literal "\28" in the text
        // would be read back as "(". NUL becomes "\00" through the padding to two digits.
        if (c == u'\\' || special.contains(c) || c.unicode() == 0)
            out += u'\\' + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

// As printed: a backslash always escaped, "=" in an attribute (where it would
// end it), and parentheses that do not pair up.
QString printed(const QString &s, bool attribute)
{
    QString special = attribute ? QStringLiteral("=") : QString();
    // groupEnd counts raw brackets, so "a(b)" can stay as it is, while "a)b" would close the group
    // early and is written "a\29b".
    if (!balanced(s)) special += QStringLiteral("()");
    return escaped(s, special);
}

QString quoted(QString value)
{
    // Doubling keeps a quote inside the literal: a"b becomes "a""b".
    value.replace(u'"', QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

// The attribute as condition text: a name of letters, digits and "_", and an
// argument in brackets ("LOCATIONUSE[Berlin]") written as a quoted text.
std::optional<QString> attribute(const QString &a)
{
    const qsizetype open = a.indexOf(u'[');
    if (open < 0) return safeName(a) ? std::optional<QString>(a) : std::nullopt;
    if (!a.endsWith(u']') || !safeName(QStringView(a).left(open))) return std::nullopt;
    // For "LOCATIONUSE[Berlin]", open is 11 and the size 19, so 19 - 11 - 2 = 6 characters are
    // taken from position 12. The argument may hold any characters, since it is quoted.
    return a.left(open) + u'[' + quoted(a.mid(open + 1, a.size() - open - 2)) + u']';
}

const char *opText(TFilterComp c)
{
    switch (c) {
    case fcEQUALS: return "=";
    case fcAPPROXIMATE: return "~=";
    case fcLESSOREQUAL: return "<=";
    case fcGREATEROREQUAL: return ">=";
    default: return "";
    }
}

// Builds the condition recursively. One part that cannot be written makes the whole result
// nullopt, because leaving it out would change what the condition selects. "(&(a=1)(b~=x))" gives
// ( a="1" AND  b LIKE "x").
std::optional<QString> sql(const TFilter &f)
{
    switch (f.filtercomp) {
    case fcAND:
    case fcOR: {
        if (f.filterlist.Count() == 0) return std::nullopt;
        QStringList parts;
        for (int i = 0; i < f.filterlist.Count(); ++i) {
            const auto part = sql(*f.filterlist.Item(i));
            if (!part) return std::nullopt;
            parts.append(*part);
        }
        return u'(' + parts.join(f.filtercomp == fcAND ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + u')';
    }
    case fcNOT: {
        if (f.filterlist.Count() == 0) return std::nullopt;
        const auto part = sql(*f.filterlist.Item(0));
        if (!part) return std::nullopt;
        return QStringLiteral(" NOT (") + *part + u')';
    }
    case fcEQUALS:
    case fcAPPROXIMATE:
    case fcLESSOREQUAL:
    case fcGREATEROREQUAL: {
        const auto name = attribute(f.simple_attributetype);
        if (!name) return std::nullopt;
        QString s = u' ' + *name;
        s += f.filtercomp == fcAPPROXIMATE ? QStringLiteral(" LIKE ") : QString::fromLatin1(opText(f.filtercomp));
        s += quoted(f.simple_attributevalue);
        if (f.filtercomp == fcLESSOREQUAL || f.filtercomp == fcGREATEROREQUAL) s += u' ';
        return s;
    }
    default: return std::nullopt;
    }
}
} // namespace

TFilter *TFilterList::Add()
{
    // The vector holds pointers, so the returned node stays at its address while the list grows;
    // it lives until the list is cleared or destroyed.
    FItems.push_back(std::make_unique<TFilter>());
    return FItems.back().get();
}

QString TFilterList::AsString() const
{
    QString s;
    for (const auto &f : FItems) s += f->AsString();
    return s;
}

bool TFilterList::SetAsString(const QString &text, QString *error, int depth)
{
    // Groups are appended to the items already there, and an empty text succeeds without adding
    // any.
    QString rest = text;
    bool ok = true;
    while (rest.startsWith(u'(')) {
        const qsizetype end = groupEnd(rest, 0);
        if (end < 0) {
            // The group never closes: parsing ends here.
            fail(error, "Filter must end with closing bracket");
            return false;
        }
        // The parse stands left of && so that later groups are still read after one has failed.
        ok = Add()->SetAsString(rest.left(end + 1), error, depth + 1) && ok;
        rest = rest.mid(end + 1);
    }
    if (!rest.isEmpty()) {
        fail(error, "Filter must start with opening bracket");
        ok = false;
    }
    return ok;
}

bool TFilter::SetAsString(const QString &text, QString *error)
{
    // The inner overload may fail with the operator and some children already set, hence the reset
    // below.
    if (SetAsString(text, error, 0)) return true;
    // A filter read in part would select more than the text asks for.
    filtercomp = fcUNASSIGNED;
    filterlist.Clear();
    simple_attributetype.clear();
    simple_attributevalue.clear();
    return false;
}

bool TFilter::SetAsString(const QString &text, QString *error, int depth)
{
    filtercomp = fcUNASSIGNED;
    filterlist.Clear();
    simple_attributetype.clear();
    simple_attributevalue.clear();
    // The root has depth 0, so a node 64 levels down is still read and one at 65 is refused.
    if (depth > kMaxDepth) {
        fail(error, "Filter is nested too deeply");
        return false;
    }
    if (text.isEmpty()) {
        fail(error, "Filter is empty");
        return false;
    }
    if (!text.startsWith(u'(')) {
        fail(error, "Filter must start with opening bracket");
        return false;
    }
    if (!text.endsWith(u')') || text.size() < 2) {
        fail(error, "Filter must end with closing bracket");
        return false;
    }
    const QString inside = text.mid(1, text.size() - 2);
    if (inside.isEmpty()) {
        fail(error, "Filter is empty");
        return false;
    }
    const QChar first = inside[0];
    if (first == u'&' || first == u'|' || first == u'!') {
        filtercomp = first == u'&' ? fcAND : first == u'|' ? fcOR : fcNOT;
        // "(&)" and "(|)" are accepted here with no children, but sql() refuses them.
        if (!filterlist.SetAsString(inside.mid(1), error, depth)) return false;
        // A NOT negates one condition; more would silently drop all but the first.
        if (filtercomp == fcNOT && filterlist.Count() != 1) {
            fail(error, "NOT needs exactly one condition");
            return false;
        }
        return true;
    }
    // The first operator from the left splits the text, so "a=b=c" has the value "b=c". In "a<=5"
    // the "<" at index 1 is met before the "=", which makes it one operator of length 2.
    for (qsizetype i = 0; i + 1 < inside.size(); ++i) {
        if (isEscape(inside, i)) {
            i += 2;
            continue;
        }
        TFilterComp comp = fcUNASSIGNED;
        int len = 1;
        if (inside[i] == u'=') comp = fcEQUALS;
        else if (inside[i + 1] == u'=') {
            len = 2;
            if (inside[i] == u'~') comp = fcAPPROXIMATE;
            else if (inside[i] == u'<') comp = fcLESSOREQUAL;
            else if (inside[i] == u'>') comp = fcGREATEROREQUAL;
        }
        if (comp == fcUNASSIGNED) continue;
        filtercomp = comp;
        // Unescaping waits until after the split, so an "=" written as "\3d" is never taken for
        // the operator.
        simple_attributetype = unescaped(inside.left(i));
        simple_attributevalue = unescaped(inside.mid(i + len));
        return true;
    }
    fail(error, "simple comparison missing");
    return false;
}

QString TFilter::AsString() const
{
    switch (filtercomp) {
    case fcAND: return QStringLiteral("(&") + filterlist.AsString() + u')';
    case fcOR: return QStringLiteral("(|") + filterlist.AsString() + u')';
    case fcNOT:
        return QStringLiteral("(!") + (filterlist.Count() > 0 ? filterlist.Item(0)->AsString() : QString()) + u')';
    case fcEQUALS:
    case fcAPPROXIMATE:
    case fcLESSOREQUAL:
    case fcGREATEROREQUAL:
        return u'(' + printed(simple_attributetype, true) + QString::fromLatin1(opText(filtercomp)) +
               printed(simple_attributevalue, false) + u')';
    default: return {};
    }
}

QString FilterEscape(const QString &text)
{
    // Stricter than printed(): brackets are escaped even when they pair up, so "a(b)" becomes
    // "a\28b\29".
    return escaped(text, QStringLiteral("()=<>~"));
}

QString TFilter::GetAsSQL() const
{
    // A condition that can be written is never empty, so an empty result means failure, not a
    // filter that matches everything.
    return sql(*this).value_or(QString());
}
