/*
 * Registers the groups of built-in functions and supplies their shared helpers. Trouble is
 * reported in two ways: setError puts a specific message into the node, while fail throws, which
 * the evaluator turns into its general message. setNumber and setText check a result before
 * storing it.
 */
#include "templates/ParserFunctions.h"
#include "templates/ParserFunctionsIntern.h"

#include "platform/Clock.h"

#include <climits>
#include <cmath>
#include <stdexcept>

void RegisterBuiltinFunctions()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    builtins::RegisterMathFunctions();
    builtins::RegisterLogicFunctions();
    builtins::RegisterTextFunctions();
    builtins::RegisterFormatFunctions();
    builtins::RegisterDateFunctions();
}

namespace builtins
{

void fail(const char *what)
{
    throw std::runtime_error(what);
}

// Cuts towards zero and clamps to the int range: -2.9 gives -2, 1e12 gives INT_MAX. NaN is refused
// first, as its conversion to int is undefined.
int whole(long double v)
{
    if (std::isnan(v)) fail("not a number");
    const long double t = std::trunc(v);
    if (t <= INT_MIN) return INT_MIN;
    if (t >= INT_MAX) return INT_MAX;
    return int(t);
}

void checkAll(TParserTree *p, TValueType kind, int from)
{
    for (int i = from; i < p->ParamCount() && ok(p); ++i)
        p->CheckParamType(i, kind);
}

void setError(TParserTree *p, const QString &message)
{
    p->SetError(message, 0, 0);
}

void setNumber(TParserTree *p, long double v)
{
    if (!std::isfinite(v)) fail("result is not a finite number");
    p->SetNumericValue(v);
}

// Takes a length and not a text, so it can be asked before a long text is built.
bool fitsText(TParserTree *p, qint64 length)
{
    if (length <= MaxFunctionTextLength) return true;
    setError(p, p->func_name.toLower() + QStringLiteral("() cannot make a text longer than ") +
                    QString::number(MaxFunctionTextLength) + QStringLiteral(" characters"));
    return false;
}

bool setText(TParserTree *p, const QString &s)
{
    if (!fitsText(p, s.size())) return false;
    p->SetStringValue(s);
    return true;
}

void copyValue(TParserTree *to, const TParserTree *from)
{
    to->value_type = from->value_type;
    to->value_numeric = from->value_numeric;
    to->value_string = from->value_string;
    to->value_boolean = from->value_boolean;
}

namespace
{
// Serial numbers of 0001-01-01 and of the day after 9999-12-31.
constexpr long double FirstSerial = -693593;
constexpr long double EndSerial = 2958466;
} // namespace

// The negated range also refuses NaN, for which both comparisons are false. 2958465.9 still
// passes, 2958466 does not.
QDateTime serialDateTime(long double v)
{
    // The day is the truncated value, so -693593.5 is still 1 January of year 1.
    if (!(v > FirstSerial - 1 && v < EndSerial)) fail("date out of range");
    return zolt::serialToDateTime(double(v));
}

long double dateSerial(qint64 year, int month, int day)
{
    if (year < 1 || year > 9999) fail("year out of range");
    const QDate d(int(year), month, day);
    if (!d.isValid()) fail("invalid date");
    return zolt::dateToSerial(d);
}

} // namespace builtins
