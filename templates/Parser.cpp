/*
 * Turns expression text into a tree of TParserTree nodes and writes such a tree back as text.
 * SetCode goes through ParseAt, which clears the node and runs a TScanner; that collects operands
 * and operators, joins them by rank and moves the result into the node. Parentheses and call
 * arguments become subtrees through ParseSubtree and ParseFunction, which read the error sink and
 * nesting level ParseAt keeps in the node during the scan. A node owns its children. Code walks
 * them to write text, GetNode and GetPath to address one of them.
 */
#include "templates/Parser.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

// Indexed by the TParserOperator value, in the same order as the texts in OperatorText; both
// tables must follow a change of the enum. A higher number binds tighter: "^" 5, "*" and "/" 4,
// "+" and "-" 3, "&" 2, comparisons 1.
const int OperatorPriority[16] = {0, 0, 0, 0, 3, 3, 4, 4, 5, 2, 1, 1, 1, 1, 1, 1};

namespace
{

// Bounds that keep recursion (parsing, evaluation, freeing) far from the stack's end
// whatever text arrives.
constexpr int MaxNesting = 200;
// Needed besides MaxNesting because a long chain such as 1+1+1+... has no nesting at all, ys its
// tree grows one level to the left with each operator. combine checks it.
constexpr int MaxTreeDepth = 1000;

const char *const NestingError = "expression nested too deeply";

// ASCII digits alone, unlike QChar::isDigit, which also accepts digits of other scripts that
// from_chars cannot read.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isLetter(c) || isDigit(c) || u == '.' || u == '_' || u == '[' || u == ']';
}

QString upperAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return r;
}

// Index of the ")" matching the "(" at open, ignoring parentheses inside text literals;
// -1 when there is none.
int findMatchingParen(const QString &t, int open)
{
    int depth = 0;
    bool inString = false;
    for (int i = open; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (inString) {
            // A doubled quote inside a literal leaves the literal and enters it again with the
            // next character, so no parenthesis between the two can be miscounted.
            if (c == '"') inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
    }
    return -1;
}

// A missing node counts 0 and a leaf 1. Function parameters count like operands, since the
// recursive walks go down through them too.
int treeDepth(const TParserTree *n)
{
    if (!n) return 0;
    int d = std::max(treeDepth(n->left), treeDepth(n->right));
    if (n->func_parameters)
        for (const TParserTree *p : *n->func_parameters)
            d = std::max(d, treeDepth(p));
    return d + 1;
}

bool isLeafOp(TParserOperator op)
{
    return op == opNop || op == opConst || op == opIdentifier;
}

// A node whose operator text was rejected keeps its operands and the text, so that the
// code written back still shows what was typed.
bool isRejectedOperator(const TParserTree *n)
{
    return n->op == opNop && n->left && n->right && !n->fidentifier.isEmpty();
}

// A missing operand counts as a leaf, so DumpAsStrings can still put the operator and its operands
// on one line.
bool writesAsLeaf(const TParserTree *n)
{
    return !n || (isLeafOp(n->op) && !isRejectedOperator(n));
}

// An operator waiting for the build: its text, position and binding rank (twice the
// priority; a unary minus after "/" or "^" ranks above that operator so that 8/-2 is
// 8/(-1*2) and 2^-2 is 2^(-1*2)).
struct PendingOperator {
    QString text;
    int rank = 0;
    // Lets the next minus in a row such as 8/--2 take over this rank, so that the whole chain
    // binds before the "/".
    bool unary = false;
};

// For a number token that from_chars finds out of range: too large (rather than too small)?
bool overflows(const QByteArray &token)
{
    // A letter that does not occur gives -1, so the larger index is the exponent mark, or -1 when
    // there is none.
    const qsizetype e = std::max(token.indexOf('e'), token.indexOf('E'));
    const QByteArray mantissa = e < 0 ? token : token.left(e);
    long long exponent = 0;
    if (e >= 0) {
        const char *first = token.constData() + e + 1;
        const bool negative = *first == '-';
        // from_chars reads a "-" but rejects a "+", so the sign is taken off by hand and applied
        // afterwards.
        if (*first == '+' || *first == '-') ++first;
        const auto res = std::from_chars(first, token.constData() + token.size(), exponent);
        if (res.ec != std::errc()) exponent = 1'000'000'000; // beyond any range either way
        if (negative) exponent = -exponent;
    }
    // Decimal magnitude of the mantissa: digits before the point, or minus the zeros after it.
    const qsizetype point = mantissa.contains('.') ? mantissa.indexOf('.') : mantissa.size();
    qsizetype first = 0;
    while (first < mantissa.size() && (mantissa[first] == '0' || mantissa[first] == '.'))
        ++first;
    // 1E5000 has magnitude 1, and 5000 + 1 > 0 means too large. 0.001E-5000 has two zeros after
    // the point, hence magnitude -2, and the sum -5002 means too small.
    const long long magnitude = first < point ? point - first : -(first - point - 1);
    return exponent + magnitude > 0;
}

int rankOf(const QString &text)
{
    // Doubling leaves odd ranks free between two priorities: "*" and "/" get 8, "^" gets 10, and 9
    // is left for a unary minus after "/". A text that is no operator maps to opNop and so to rank
    // 0, which joins last.
    return OperatorPriority[OperatorFromText(text)] * 2;
}

// "%" is missing here because run handles it on its own, as a division by 100.
bool isOperatorChar(char16_t u)
{
    return u == '&' || u == '*' || u == '+' || u == '/' || u == '<' || u == '=' || u == '>' ||
           u == '^' || u == '-';
}

// The arguments of a call: split at commas outside text literals and nested parentheses,
// each with where it starts in args.
struct Argument {
    int start;
    QString text;
};

QList<Argument> splitArguments(const QString &args)
{
    QList<Argument> result;
    int start = 0;
    int depth = 0;
    bool inString = false;
    for (int i = 0; i < args.size(); ++i) {
        const char16_t c = args.at(i).unicode();
        if (inString) {
            if (c == '"') inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth <= 0) {
            // An empty argument between commas is kept: "a,,b" gives three, the middle one empty.
            result.append({start, args.mid(start, i - start)});
            start = i + 1;
        }
    }
    // Nothing is added when the text ends at a comma or is empty, so "a," gives one argument and a
    // call written as f() has no parameters.
    if (start < args.size()) result.append({start, args.mid(start)});
    return result;
}

} // namespace

// The whole text must match; opNop stands for "no operator", which the scan and combine use to
// detect a rejected one.
TParserOperator OperatorFromText(const QString &text)
{
    static const QHash<QString, TParserOperator> table = {
        {QStringLiteral("+"), opAdd},
        {QStringLiteral("-"), opSubtract},
        {QStringLiteral("*"), opMultiply},
        {QStringLiteral("/"), opDivide},
        {QStringLiteral("^"), opExponent},
        {QStringLiteral("&"), opConcat},
        {QStringLiteral("="), opIsEqual},
        {QStringLiteral("<"), opIsLess},
        {QStringLiteral("<="), opIsLessOrEqual},
        {QStringLiteral(">"), opIsGreater},
        {QStringLiteral(">="), opIsGreaterOrEqual},
        {QStringLiteral("<>"), opIsNotEqual}};
    return table.value(text, opNop);
}

QString OperatorText(TParserOperator op)
{
    static const char *const texts[16] = {"",  "",  "",  "",  "+",  "-", "*",  "/",
                                          "^", "&", "=", "<", "<=", ">", ">=", "<>"};
    return op < 16 ? QString::fromLatin1(texts[op]) : QString();
}

// Writes 15 significant digits without trailing zeros, as a plain decimal for exponents from -5 to
// 14 and with "E" outside that range. 1234.5 has the digits 12345 and exponent 3, which gives
// "1234" and "5"; 1e20 gives "1E20".
QString GeneralNumberText(long double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Catches negative zero as well, which would otherwise be written with a sign.
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, res.ptr - buf);
    const bool negative = sci.front() == '-';
    const size_t epos = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < epos; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exponent = 0;
    // The "+" of a positive exponent is stepped over because from_chars does not accept it.
    std::from_chars(sci.data() + epos + (sci[epos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (exponent >= -5 && exponent <= 14) {
        std::string intPart, frac;
        if (exponent >= 0) {
            intPart = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
            // Restores zeros that were stripped as trailing digits: 1500 has the digits 15 and
            // exponent 3, so two zeros are appended.
            intPart.append(exponent + 1 - intPart.size(), '0');
            if (digits.size() > size_t(exponent + 1)) frac = digits.substr(exponent + 1);
        } else {
            intPart = "0";
            // For 0.00015 the digits are 15 and the exponent is -4, so three zeros go before them:
            // 0.00015.
            frac = std::string(-exponent - 1, '0') + digits;
        }
        out = frac.empty() ? intPart : intPart + "." + frac;
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Reads one complete number, with spaces and tabs allowed around it. On failure it returns false
// and leaves value untouched, so a caller may keep a default there.
bool TextToGeneralNumber(const QString &text, long double &value)
{
    qsizetype b = 0, e = text.size();
    while (b < e && (text.at(b) == u' ' || text.at(b) == u'\t'))
        ++b;
    while (e > b && (text.at(e - 1) == u' ' || text.at(e - 1) == u'\t'))
        --e;
    QByteArray s;
    s.reserve(e - b);
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 127) return false;
        s.append(char(c));
    }
    // Check the form ourselves: from_chars would also take "inf", "nan" and hex digits.
    qsizetype i = 0;
    bool negative = false;
    // The sign is kept apart from the body because from_chars would refuse a leading "+".
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const qsizetype bodyStart = i;
    int mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++mantissaDigits;
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, a lone "." does not.
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const qsizetype expStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == expStart) return false;
    }
    if (i != s.size()) return false;
    long double v = 0;
    const auto res = std::from_chars(s.constData() + bodyStart, s.constData() + s.size(), v,
                                     std::chars_format::general);
    // A well-formed number that long double cannot hold fails here, unlike in scanNumber, which
    // turns one that is too small into 0.
    if (res.ec != std::errc() || res.ptr != s.constData() + s.size()) return false;
    value = negative ? -v : v;
    return true;
}

// Squares the base while halving the exponent, so the number of steps grows with the exponent's
// bits and not its value. For 2^10, x runs through 2, 4, 16, 256, and the odd halves 5 and 1
// multiply in 4 and 256: 1024. The exponent must be whole and finite, since the loop ends when
// halving reaches 0.
long double IntegerPower(long double base, long double wholeExponent)
{
    const bool negative = wholeExponent < 0;
    long double n = std::fabs(wholeExponent);
    long double result = 1;
    long double x = base;
    while (n > 0) {
        if (std::fmod(n, 2.0L) == 1) result *= x;
        n = std::floor(n / 2);
        if (n > 0) x *= x;
    }
    return negative ? 1 / result : result;
}

// ---------------------------------------------------------------------------------------

TParserTree::TParserTree(const QString &s, int AErrorOffset, TParserErrorSink errors)
    : ferroroffset(AErrorOffset)
{
    // Skipped for an empty text because a scan without operands would end in build with the error
    // "operator or operand missing".
    if (!s.isEmpty()) SetCode(s, errors);
}

// Takes the node out of its parent, so deleting a subtree directly leaves no pointer to it behind.
// Clear runs first and frees the children.
TParserTree::~TParserTree()
{
    Clear();
    if (parent) {
        if (parent->left == this) parent->left = nullptr;
        if (parent->right == this) parent->right = nullptr;
        if (parent->func_parameters) parent->func_parameters->removeOne(this);
    }
}

// Like the other Create functions, returns a node without parent that belongs to the caller until
// something links it into a tree.
TParserTree *TParserTree::CreateIdentifier(const QString &name)
{
    auto *n = new TParserTree;
    n->SetIdentifier(name);
    return n;
}

TParserTree *TParserTree::CreateString(const QString &text)
{
    auto *n = new TParserTree;
    n->op = opConst;
    n->SetStringValue(text);
    return n;
}

TParserTree *TParserTree::CreateNumeric(long double value)
{
    auto *n = new TParserTree;
    n->op = opConst;
    n->SetNumericValue(value);
    return n;
}

TParserTree *TParserTree::CreateBoolean(bool value)
{
    auto *n = new TParserTree;
    n->op = opConst;
    n->SetBooleanValue(value);
    return n;
}

TParserTree *TParserTree::CreateFunction(const QString &name, int offset, const QString &args)
{
    // Outside any parse: the arguments parse without error sink, as texts of their own.
    const TParserTree outside;
    return outside.ParseFunction(name, offset, args);
}

// This node lends its error sink and nesting level; the call itself becomes a new node. offset is
// the index of the first argument character in the outermost text. In SUM(1,#) the arguments start
// at 4 and the second one at 2 within them, so its error at position 1 is reported as 4 + 2 + 1 =
// 7.
TParserTree *TParserTree::ParseFunction(const QString &name, int offset, const QString &args) const
{
    auto *f = new TParserTree;
    f->op = opFunction;
    f->func_name = upperAscii(name);
    f->func_parameters = std::make_unique<QList<TParserTree *>>();
    for (const Argument &a : splitArguments(args))
        f->AddParameter(ParseSubtree(a.text, offset + a.start));
    return f;
}

TParserTree *TParserTree::ParseSubtree(const QString &text, int offset) const
{
    // Built empty and then parsed through ParseAt: handing the text to the constructor would go
    // through SetCode, which restarts the nesting level at 1, and MaxNesting would not be reached.
    auto *sub = new TParserTree(QString(), offset);
    // An empty text stays an empty node without error, as the constructor leaves it.
    if (!text.isEmpty()) sub->ParseAt(text, errorsink, parsenesting + 1);
    return sub;
}

// Frees the children and makes the node empty. Each child loses its parent pointer before it is
// deleted, since its destructor would otherwise reach back into this node and its parameter list.
// The name texts stay; op and value_type are what mark the node as empty.
void TParserTree::Clear()
{
    if (TParserTree *l = left) {
        left = nullptr;
        l->parent = nullptr;
        delete l;
    }
    if (TParserTree *r = right) {
        right = nullptr;
        r->parent = nullptr;
        delete r;
    }
    if (func_parameters) {
        while (!func_parameters->isEmpty()) {
            TParserTree *p = func_parameters->takeLast();
            p->parent = nullptr;
            delete p;
        }
        func_parameters.reset();
    }
    op = opNop;
    value_type = vtNull;
}

void TParserTree::SetIdentifier(const QString &name)
{
    fidentifier = name;
    op = opIdentifier;
}

// The value setters leave op alone, so a node can carry a value and still be the operator or
// function it was. The Create functions therefore set opConst themselves.
void TParserTree::SetNumericValue(long double v)
{
    value_numeric = v;
    value_type = vtNumeric;
}

void TParserTree::SetStringValue(const QString &v)
{
    value_string = v;
    value_type = vtString;
}

void TParserTree::SetBooleanValue(bool v)
{
    value_boolean = v;
    value_type = vtBoolean;
}

void TParserTree::LogMessage(int kind, const QString &text,
                             std::optional<TParserErrorObject> error) const
{
    if (errorsink.ParserErrorList && (errorsink.ParserErrorMask & kind))
        errorsink.ParserErrorList->append({text, error});
}

// Logs the message and turns the node's value into the error. pos counts from 1 within this node's
// text, and ferroroffset shifts it to the outermost text; pos 0 means that no place can be named.
// When the build succeeds later, TakeOver replaces the node's value, and the log entry is what
// remains of the message.
void TParserTree::SetError(const QString &message, int pos, int len)
{
    if (errorsink.ParserErrorList && pos > 0)
        LogMessage(ParserLogError, QStringLiteral("ERROR: ") + message,
                   TParserErrorObject{pos + ferroroffset, len});
    else
        LogMessage(ParserLogError, QStringLiteral("ERROR: ") + message);
    value_type = vtError;
    value_string = message;
    func_parametersok = false;
}

// One parse of a text into a node: the scan turns the text into operands and the
// operators between them, the build then combines them by rank.
class TParserTree::TScanner
{
public:
    TScanner(TParserTree &target, const QString &text)
        : node(target), text(text), n(int(text.size()))
    {
    }

    // Each branch must move i past what it read, or the loop would not end. An error does not stop
    // the scan, so one parse can log several.
    void run()
    {
        while (i < n) {
            const QChar c = text.at(i);
            const char16_t u = c.unicode();
            if (u == '\t' || u == '\n' || u == '\r' || u == ' ') {
                ++i;
            } else if (u == '"') {
                scanString();
            } else if (isDigit(c)) {
                scanNumber();
            } else if (isLetter(c)) {
                scanName();
            } else if (u == '(') {
                scanParenthesis();
            } else if (u == ')') {
                node.SetError(QStringLiteral("unexpected \")\""), i + 1, 1);
                ++i;
            } else if (isOperatorChar(u)) {
                scanOperator();
            } else if (u == '%') {
                // Operand first, then operator, as if "/100" had been typed: 50% becomes 50 / 100,
                // and 1+50% becomes 1+(50/100) because "/" binds before "+".
                push(CreateNumeric(100));
                operators.push_back({QStringLiteral("/"), rankOf(QStringLiteral("/")), false});
                ++i;
            } else {
                node.SetError(QStringLiteral("unexpected character: \"") + c +
                                  QStringLiteral("\" (") + QString::number(u) + QLatin1Char(')'),
                              i + 1, 1);
                ++i;
            }
        }
        build();
    }

private:
    // An operand where an operator belongs: the scan logs it and goes on.
    bool operandMisplaced() const { return operands.size() != operators.size(); }

    void push(TParserTree *operand)
    {
        operands.push_back(operand);
        // The walk through the tree is spared for constants, identifiers and empty nodes, which
        // have no children and so depth 1.
        depths.push_back(operand->op == opFunction || operand->left ? treeDepth(operand) : 1);
    }

    TParserTree *nestedError(int pos)
    {
        // The error is logged on the scanned node, and an operand carrying it is returned, so that
        // operands and operators still pair up in build.
        node.SetError(QString::fromLatin1(NestingError), pos, 1);
        auto *e = new TParserTree;
        e->SetEvalError(QString::fromLatin1(NestingError));
        return e;
    }

    // The text between the "(" at open and its match, and where the scan goes on; without
    // a match the rest of the text, logged at errorPos.
    QString enclosed(int open, int errorPos, int &end)
    {
        const int close = findMatchingParen(text, open);
        if (close < 0) {
            node.SetError(QStringLiteral("unable to find matching parenthesis"), errorPos, 1);
            // The rest of the text counts as enclosed, so it is still parsed and its own errors
            // are logged too.
            end = n;
            return text.mid(open + 1);
        }
        end = close + 1;
        return text.mid(open + 1, close - open - 1);
    }

    void scanString()
    {
        const int pos = i + 1;
        QString value;
        int j = i + 1;
        bool closed = false;
        while (j < n) {
            if (text.at(j) == u'"') {
                // A doubled quote stands for one quote in the value: "a""b" reads as a"b.
                // StringConstantCode does the reverse.
                if (j + 1 < n && text.at(j + 1) == u'"') {
                    value += u'"';
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            value += text.at(j++);
        }
        if (!closed) node.SetError(QStringLiteral("unterminated string, missing \""), pos, 1);
        // The operand is pushed even when misplaced. For "1 2" that leaves two operands without an
        // operator, which build then refuses.
        if (operandMisplaced())
            node.SetError(QStringLiteral("unexpected string value: ") + value, pos, j - i);
        push(CreateString(value));
        i = j;
    }

    void scanNumber()
    {
        const int pos = i + 1;
        int j = i;
        while (j < n && (isDigit(text.at(j)) || text.at(j) == u'.'))
            ++j;
        // An exponent as the writer produces it for large and small numbers (1E20, 1.5E-7).
        if (j + 1 < n && (text.at(j) == u'E' || text.at(j) == u'e')) {
            int k = j + 1;
            if (text.at(k) == u'+' || text.at(k) == u'-') ++k;
            // The "E" belongs to the number if a digit follows, directly or after a sign.
            // Otherwise the number ends before it and the letter starts a name.
            if (k < n && isDigit(text.at(k))) {
                while (k < n && isDigit(text.at(k)))
                    ++k;
                j = k;
            }
        }
        const QByteArray token = text.mid(i, j - i).toLatin1();
        long double value = 0;
        const auto res = std::from_chars(token.constData(), token.constData() + token.size(), value,
                                         std::chars_format::general);
        TParserTree *operand;
        // from_chars reports the same error for too large and too small. Too large becomes a
        // constant holding an error, too small falls through to 0.
        if (res.ec == std::errc::result_out_of_range && overflows(token)) {
            const QString message =
                QStringLiteral("numeric value out of range: ") + QString::fromLatin1(token);
            node.SetError(message, pos, j - i);
            operand = new TParserTree;
            operand->op = opConst;
            operand->SetEvalError(message);
        } else {
            // A malformed number such as 1.2.3 is 0; an underflow is 0 as well.
            if (res.ec != std::errc() || res.ptr != token.constData() + token.size()) value = 0;
            operand = CreateNumeric(value);
        }
        if (operandMisplaced())
            node.SetError(QStringLiteral("unexpected numeric value: ") + GeneralNumberText(value),
                          pos, j - i);
        push(operand);
        i = j;
    }

    // An identifier, TRUE, FALSE or a function call.
    void scanName()
    {
        int j = i;
        while (j < n && isNameChar(text.at(j)))
            ++j;
        const QString name = text.mid(i, j - i);
        int end = j;
        TParserTree *operand;
        // The "(" must follow the name directly. In "SUM (1)" the name is read as an identifier
        // and the parenthesis as a second operand. This test comes before TRUE and FALSE, so
        // TRUE(1) is a call.
        if (j < n && text.at(j) == u'(') {
            const QString args = enclosed(j, j + 1, end);
            // Checked before going down, as each level of parsing runs another scanner on the
            // stack.
            if (node.parsenesting >= MaxNesting)
                operand = nestedError(j + 1);
            else
                operand = node.ParseFunction(name, j + 1 + node.ferroroffset, args);
        } else if (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
            operand = CreateBoolean(true);
        } else if (name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            operand = CreateBoolean(false);
        } else {
            operand = CreateIdentifier(name);
        }
        if (operandMisplaced())
            node.SetError(QStringLiteral("unexpected identifier: ") + name, i + 1, end - i);
        push(operand);
        i = end;
    }

    // Parses the enclosed text as an operand. The parentheses leave no node of their own, and
    // DumpAsStrings writes them again where the grouping needs them. pos is both the position of
    // "(" counted from 1 and the index of the character after it, so it also serves as the
    // subtree's offset.
    void scanParenthesis()
    {
        const int pos = i + 1;
        int end;
        const QString sub = enclosed(i, pos, end);
        push(node.parsenesting >= MaxNesting ? nestedError(pos)
                                             : node.ParseSubtree(sub, pos + node.ferroroffset));
        i = end;
    }

    void scanOperator()
    {
        const int pos = i + 1;
        const char16_t u = text.at(i).unicode();
        int j = i + 1;
        // Collects "<=", ">=" and "<>", but also longer runs, which are then reported as one
        // unknown operator.
        while (j < n && (text.at(j) == u'=' || text.at(j) == u'>'))
            ++j;
        const QString optext = text.mid(i, j - i);
        const QString unknown = QStringLiteral("unexpected operator: ") + optext;
        // "==", "=>", "<>=" and the like are no operators; without this they would
        // become a node without operation that silently evaluates to nothing.
        const bool known = OperatorFromText(optext) != opNop;
        // As many operators as operands means that an operand is due, so this minus is a sign.
        // -2^2 becomes -1*(2^2), since "^" ranks above the usual unary minus.
        if (u == '-' && operands.size() == operators.size()) {
            // Unary minus: -1 times the operand, binding like "*" except right after
            // "/" or "^", where it must bind before that operator.
            int rank = rankOf(QStringLiteral("*"));
            if (!operators.empty()) {
                const PendingOperator &prev = operators.back();
                if (prev.unary)
                    rank = prev.rank;
                else if (prev.text == u"/")
                    rank = rank + 1;
                else if (prev.text == u"^")
                    rank = rankOf(QStringLiteral("^")) + 2;
            }
            if (optext.size() > 1) node.SetError(unknown, pos, int(optext.size()));
            push(CreateNumeric(-1));
            operators.push_back({QStringLiteral("*"), rank, true});
        } else if (u == '-' && operands.size() != operators.size() + 1) {
            // An operand or operator was misplaced earlier and the counts are already off, so the
            // minus is logged but not added.
            node.SetError(unknown, pos, 1);
        } else {
            // Added even when unknown: with rank 0 it joins last, and combine keeps its text in
            // the node.
            operators.push_back({optext, rankOf(optext), false});
            // With the new operator counted, both lists must be equally long; in "1+*2" the "*"
            // finds one operand for two operators.
            if (operators.size() != operands.size())
                node.SetError(unknown, pos, u == '-' ? 1 : int(optext.size()));
            else if (!known)
                node.SetError(unknown, pos, int(optext.size()));
        }
        i = j;
    }

    // Combines by rank, highest first; within one rank from the left, so that all operators
    // group from the left (2^3^2 is (2^3)^2). One pass per rank keeps long texts linear.
    void build()
    {
        // On a mismatch the operands are freed here, as nothing else owns them yet, and the node
        // stays empty with an error value.
        if (operands.size() != operators.size() + 1) {
            node.SetError(QStringLiteral("operator or operand missing"), 0, 0);
            for (TParserTree *operand : operands)
                delete operand;
            return;
        }
        // Covers the whole range from 12, a unary minus after "^", down to 0, an unknown operator.
        // Each operator is joined in one of the passes, so a single operand remains for TakeOver.
        for (int rank = rankOf(QStringLiteral("^")) + 2; rank >= 0; --rank)
            if (!combine(rank)) return;
        node.TakeOver(operands.front());
        node.LinkParents();
    }

    // One pass joining the operators of one rank with their operands; false (everything
    // freed) when the tree would grow too deep.
    bool combine(int rank)
    {
        // Starts with the first operand; each operator then either joins the last entry with the
        // operand to its right or is carried over with that operand. In 1+2*3 the pass for rank 8
        // carries "+" over and joins 2 and 3, leaving 1 and (2*3) for the pass of rank 6.
        std::vector<TParserTree *> nextOperands{operands.front()};
        std::vector<int> nextDepths{depths.front()};
        std::vector<PendingOperator> nextOperators;
        for (size_t k = 0; k < operators.size(); ++k) {
            if (operators[k].rank != rank) {
                nextOperators.push_back(std::move(operators[k]));
                nextOperands.push_back(operands[k + 1]);
                nextDepths.push_back(depths[k + 1]);
                continue;
            }
            const int depth = 1 + std::max(nextDepths.back(), depths[k + 1]);
            if (depth > MaxTreeDepth) {
                node.SetError(QString::fromLatin1(NestingError), 0, 0);
                // nextOperands holds everything up to operand k, and operands from k + 1 on are
                // still untouched, so the two loops free each tree once.
                for (TParserTree *operand : nextOperands)
                    delete operand;
                for (size_t rest = k + 1; rest < operands.size(); ++rest)
                    delete operands[rest];
                return false;
            }
            auto *joined = new TParserTree;
            joined->op = OperatorFromText(operators[k].text);
            // This may be a node joined just before in the same pass, which is what groups 8-3-2
            // as (8-3)-2.
            joined->left = nextOperands.back();
            joined->right = operands[k + 1];
            joined->left->parent = joined;
            joined->right->parent = joined;
            if (joined->op == opNop) {
                joined->fidentifier = operators[k].text;
                joined->SetEvalError(QStringLiteral("unexpected operator: ") + operators[k].text);
            }
            nextOperands.back() = joined;
            nextDepths.back() = depth;
        }
        operands = std::move(nextOperands);
        depths = std::move(nextDepths);
        operators = std::move(nextOperators);
        return true;
    }

    TParserTree &node;
    // A reference, so the text must stay alive and unchanged until run returns.
    const QString &text;
    const int n;
    // Index from 0 of the next character to read; reported positions count from 1, hence the i + 1
    // in the error calls.
    int i = 0;
    std::vector<TParserTree *> operands;
    // Tree depth of the operand at the same index, carried along so that combine need not walk the
    // trees for each join.
    std::vector<int> depths;
    std::vector<PendingOperator> operators;
};

void TParserTree::SetCode(const QString &text, TParserErrorSink errors)
{
    ParseAt(text, errors, 1);
}

// The sink and nesting level are valid for the length of the scan, where ParseFunction and
// ParseSubtree pick them up. They are reset afterwards so that the node does not hold on to the
// caller's error list.
void TParserTree::ParseAt(const QString &text, TParserErrorSink errors, int nesting)
{
    Clear();
    errorsink = errors;
    parsenesting = nesting;
    TScanner(*this, text).run();
    errorsink = {};
    parsenesting = 0;
}

// Moves the finished root into this node, whose address callers and a parent may already hold, and
// deletes the emptied operand. The children are detached from it first, or its destructor would
// free them. Their parent pointers still name the deleted node until LinkParents has run, so the
// two calls belong together.
void TParserTree::TakeOver(TParserTree *operand)
{
    op = operand->op;
    left = operand->left;
    right = operand->right;
    operand->left = nullptr;
    operand->right = nullptr;
    func_parameters = std::move(operand->func_parameters);
    CopyValue(operand);
    fidentifier = operand->fidentifier;
    func_name = operand->func_name;
    delete operand;
}

void TParserTree::CopyValue(const TParserTree *from)
{
    value_type = from->value_type;
    value_numeric = from->value_numeric;
    value_string = from->value_string;
    value_boolean = from->value_boolean;
}

// Sets the same error state as SetError without logging, for nodes whose message has already been
// logged by the scan.
void TParserTree::SetEvalError(const QString &message)
{
    value_type = vtError;
    value_string = message;
    func_parametersok = false;
}

void TParserTree::LinkParents()
{
    for (TParserTree *child : {left, right})
        if (child) {
            child->parent = this;
            child->LinkParents();
        }
    if (func_parameters)
        for (TParserTree *p : *func_parameters) {
            p->parent = this;
            p->LinkParents();
        }
}

QString StringConstantCode(const QString &text)
{
    QString s = text;
    s.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Starts with priority 0, so a known operator at the root gets no parentheses. The scan skips line
// breaks and indentation as blanks, which lets the result be parsed again.
QString TParserTree::Code() const
{
    QStringList lines;
    DumpAsStrings(lines, 0, 0);
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TParserTree::LeafCode() const
{
    if (op == opIdentifier) return fidentifier;
    // An empty operand or parameter is written as "()", which reads back as the same empty
    // node; a blank line would read back as a missing operand.
    if (op == opNop && parent && value_type != vtError) return QStringLiteral("()");
    if (op != opConst) return QString();
    switch (value_type) {
    case vtNumeric:
        return GeneralNumberText(value_numeric);
    case vtString:
        return StringConstantCode(value_string);
    case vtBoolean:
        return value_boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return QString();
    }
}

// Writes the subtree one part per line, with priority as the binding strength of the surroundings:
// an operator that does not bind tighter is put in parentheses.
void TParserTree::DumpAsStrings(QStringList &s, int indent, int priority) const
{
    // The cap keeps lines short in deep trees, where the indentation would otherwise grow by two
    // with each level.
    const QString ind(std::min(indent, 40), u' ');
    if (writesAsLeaf(this)) {
        s.append(ind + LeafCode());
        return;
    }
    if (op == opFunction) {
        if (ParamCount() == 0) {
            s.append(ind + func_name + QStringLiteral("()"));
            return;
        }
        s.append(ind + func_name + QLatin1Char('('));
        for (int k = 0; k < ParamCount(); ++k) {
            // Priority 0, because the commas and the closing parenthesis already delimit a
            // parameter.
            func_parameters->at(k)->DumpAsStrings(s, indent + 2, 0);
            if (k < ParamCount() - 1) s.last() += QLatin1Char(',');
        }
        s.append(ind + QLatin1Char(')'));
        return;
    }
    const bool rejected = isRejectedOperator(this);
    // Priority 0 matches the rank the scan gives an unknown operator. Even at the root such a node
    // is put in parentheses, as 0 >= 0.
    const int own = rejected ? 0 : OperatorPriority[op];
    const QString text = rejected ? fidentifier : OperatorText(op);
    const bool paren = priority >= own;
    auto code = [](const TParserTree *n) { return n ? n->LeafCode() : QString(); };
    if (writesAsLeaf(left) && writesAsLeaf(right)) {
        s.append(ind + (paren ? QStringLiteral("(") : QString()) + code(left) + u' ' + text + u' ' +
                 code(right) + (paren ? QStringLiteral(")") : QString()));
        return;
    }
    if (paren) s.append(ind + QLatin1Char('('));
    // The left operand gets one less than the right, so equal priority needs parentheses on the
    // right side alone: (8-3)-2 is written without them, 8-(3-2) keeps them.
    if (left)
        left->DumpAsStrings(s, indent + 2, own - 1);
    else
        s.append(QString(std::min(indent + 2, 40), u' '));
    s.append(ind + text);
    if (right)
        right->DumpAsStrings(s, indent + 2, own);
    else
        s.append(QString(std::min(indent + 2, 40), u' '));
    if (paren) s.append(ind + QLatin1Char(')'));
}

void TParserTree::AddParameter(TParserTree *subtree)
{
    // On this early return the subtree is not taken over and still belongs to the caller.
    if (!func_parameters || !subtree || subtree == this) return;
    if (subtree->parent) {
        // Moving a subtree from elsewhere: it must have one owner only.
        TParserTree *old = subtree->parent;
        if (old->left == subtree) old->left = nullptr;
        if (old->right == subtree) old->right = nullptr;
        if (old->func_parameters) old->func_parameters->removeOne(subtree);
    }
    func_parameters->append(subtree);
    subtree->parent = this;
    subtree->LinkParents();
}

bool TParserTree::IsParameter() const
{
    return parent && parent->op == opFunction;
}

QString TParserTree::ParentFunction() const
{
    return IsParameter() ? parent->func_name : QString();
}

// Index among the parent's parameters, from 0, or -1 for a node that is not in such a list.
int TParserTree::ParameterNo() const
{
    if (!parent || !parent->func_parameters) return -1;
    return int(parent->func_parameters->indexOf(const_cast<TParserTree *>(this)));
}

// Counts the parameters of the enclosing call, this node included, and not the node's own.
int TParserTree::ParameterCount() const
{
    return IsParameter() ? parent->ParamCount() : -1;
}

// Follows a path of steps /L, /R and /P with an index, and returns null when a step is malformed
// or leads nowhere. In A+SUM(1,2) the path /R/P1 goes to SUM and then to the 2; an empty path is
// this node.
TParserTree *TParserTree::GetNode(const QString &path)
{
    TParserTree *n = this;
    qsizetype i = 0;
    while (i < path.size()) {
        if (path.at(i) != u'/' || i + 1 >= path.size()) return nullptr;
        const QChar step = path.at(i + 1);
        i += 2;
        if (step == u'L') {
            n = n->left;
        } else if (step == u'R') {
            n = n->right;
        } else if (step == u'P') {
            qsizetype j = i;
            while (j < path.size() && isDigit(path.at(j)))
                ++j;
            bool ok = false;
            const int index = path.mid(i, j - i).toInt(&ok);
            // Just digits were collected, so index cannot be negative; "/P" without digits makes
            // ok false.
            if (!ok || !n->func_parameters || index >= n->func_parameters->size()) return nullptr;
            n = n->func_parameters->at(index);
            i = j;
        } else {
            return nullptr;
        }
        if (!n) return nullptr;
    }
    return n;
}

// The reverse of GetNode: the path from this node down to the given one, empty for this node
// itself and "-" when it is not found below. Direct children are compared first, then each branch
// is searched in turn.
QString TParserTree::GetPath(const TParserTree *node) const
{
    if (node == this) return QString();
    if (!node) return QStringLiteral("-");
    if (left && left == node) return QStringLiteral("/L");
    if (right && right == node) return QStringLiteral("/R");
    if (func_parameters)
        for (int k = 0; k < func_parameters->size(); ++k)
            if (func_parameters->at(k) == node) return QStringLiteral("/P") + QString::number(k);
    if (left) {
        const QString p = left->GetPath(node);
        // "-" cannot be mistaken for a path, since a path that is not empty starts with "/".
        if (p != u"-") return QStringLiteral("/L") + p;
    }
    if (right) {
        const QString p = right->GetPath(node);
        if (p != u"-") return QStringLiteral("/R") + p;
    }
    if (func_parameters)
        for (int k = 0; k < func_parameters->size(); ++k) {
            const QString p = func_parameters->at(k)->GetPath(node);
            if (p != u"-") return QStringLiteral("/P") + QString::number(k) + p;
        }
    return QStringLiteral("-");
}
