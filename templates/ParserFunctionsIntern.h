#pragma once

// Helpers shared by the families of built-in functions; not for other units.

#include "templates/Parser.h"

#include <QDateTime>

namespace builtins
{

void RegisterMathFunctions();
void RegisterLogicFunctions();
void RegisterTextFunctions();
void RegisterFormatFunctions();
void RegisterDateFunctions();

// A calculation failure: the evaluator turns it into "function NAME() could not be
// calculated.".
[[noreturn]] void fail(const char *what);

// A number truncated toward zero to a 32-bit integer; beyond that range it is clamped.
int whole(long double v);

inline bool ok(const TParserTree *p)
{
    return p->FunctionParametersOK();
}
inline long double num(const TParserTree *p, int i)
{
    return p->Param(i)->value_numeric;
}
inline const QString &text(const TParserTree *p, int i)
{
    return p->Param(i)->value_string;
}
inline bool logical(const TParserTree *p, int i)
{
    return p->Param(i)->value_boolean;
}

// Checks parameters from..count-1 to the kind, in order.
void checkAll(TParserTree *p, TValueType kind, int from = 0);
// An error with the node's own message (range checks and the like).
void setError(TParserTree *p, const QString &message);
// A number result; a value that is not finite is a calculation failure.
void setNumber(TParserTree *p, long double v);
// False, with the length error set, when a text of this length would be too long.
bool fitsText(TParserTree *p, qint64 length);
// A text result within the length limit; false (error set) otherwise.
bool setText(TParserTree *p, const QString &s);
// The value of another node, kind and all (errors included).
void copyValue(TParserTree *to, const TParserTree *from);

// A serial date (days since 1899-12-30, the time as fraction) as date and time, for
// years 1 to 9999; other values are a calculation failure. Before the epoch the date is
// the truncated value and the time the absolute fraction.
QDateTime serialDateTime(long double v);
// The date as a serial number; a year outside 1 to 9999 is a calculation failure.
long double dateSerial(qint64 year, int month, int day);

} // namespace builtins
