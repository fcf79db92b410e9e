/*
 * Turns a compact table of function names, result kinds and parameter lists into a TParserObjects,
 * and implements a list of text lines that owns one object per line. ParserFunctions() parses the
 * table on its first call and returns the same object from then on. The table only describes
 * functions; their parameter checks are coded with the functions themselves, so a change to a row
 * does not alter how a call is evaluated. In the string list, adding a line hands its object over,
 * and deleting the line, clearing or destroying the list frees it.
 */
#include "templates/ParserObjects.h"

#include <memory>

namespace
{

// The built-in functions for hints and completion: name, result kind and parameters as
// "name:kind" with kind n (number), t (text) or l (logical), then "?" for optional and
// "*" for repeatable.
struct FunctionRow {
    const char *name;
    // One of the kind letters n, t or l, read by kindOf().
    char result;
    // Parameters are separated by ";"; an empty string means the function takes none.
    const char *parameters;
};

const FunctionRow functionRows[] = {
    {"ABS", 'n', "number:n"},
    {"ACOS", 'n', "number:n"},
    {"ACOSH", 'n', "number:n"},
    {"AND", 'l', "logical:l*"},
    {"ASIN", 'n', "number:n"},
    {"ASINH", 'n', "number:n"},
    {"ATAN", 'n', "number:n"},
    {"ATAN2", 'n', "x_num:n;y_num:n"},
    {"ATANH", 'n', "number:n"},
    {"CEILING", 'n', "number:n;significance:n"},
    {"CHAR", 't', "number:n"},
    {"CHOOSE", 'n', "number:n;value:n*"},
    {"CLEAN", 't', "text:t"},
    {"CODE", 'n', "text:t"},
    {"COMBIN", 'n', "number:n;number_chosen:n"},
    {"CONCATENATE", 't', "text:t*"},
    {"COS", 'n', "number:n"},
    {"COSH", 'n', "number:n"},
    {"DATE", 'n', "year:n;month:n;day:n"},
    {"DAY", 'n', "serial_number:n"},
    {"DEGREES", 'n', "angle:n"},
    {"EOMONTH", 'n', "year:n;month:n"},
    {"EVEN", 'n', "number:n"},
    {"EXACT", 'l', "text1:t;text2:t"},
    {"EXP", 'n', "number:n"},
    {"FALSE", 'l', ""},
    {"FACT", 'n', "number:n"},
    {"FACTDOUBLE", 'n', "number:n"},
    {"FIND", 'n', "find_text:t;within_text:t;start_num:n?"},
    {"FIXED", 't', "number:n;decimals:n?;no_commas:l?"},
    {"FLOOR", 'n', "number:n;significance:n"},
    {"GCD", 'n', "number:n*"},
    {"HOUR", 'n', "serial_number:n*"},
    {"IF", 'n', "logical_test:l;value_if_true:l?;value_if_false:l?"},
    {"INFO", 't', "type_text:t"},
    {"INT", 'n', "number:n"},
    {"ISERROR", 'l', "value:l"},
    {"ISEVEN", 'l', "number:n"},
    {"ISLOGICAL", 'l', "value:l"},
    {"ISNUMBER", 'l', "value:l"},
    {"ISODD", 'l', "number:n"},
    {"ISTEXT", 'l', "value:l"},
    {"LCM", 'n', "number:n*"},
    {"LEFT", 't', "text:t;num_chars:n?"},
    {"LEN", 'n', "text:t"},
    {"LN", 'n', "number:n"},
    {"LOG", 'n', "number:n;base:n?"},
    {"LOG10", 'n', "number:n"},
    {"LOWER", 't', "text:t"},
    {"MAX", 'n', "number:n*"},
    {"MID", 't', "text:t;start_num:n?;num_chars:n?"},
    {"MIN", 'n', "number:n*"},
    {"MINUTE", 'n', "serial_number:n*"},
    {"MONTH", 'n', "serial_number:n*"},
    {"MOD", 'n', "number:n;divisor:n"},
    {"N", 'n', "value:n*"},
    {"NOT", 'l', "logical:l*"},
    {"NOW", 'n', ""},
    {"ODD", 'n', "number:n"},
    {"OR", 'l', "logical:l*"},
    {"PI", 'n', ""},
    {"POWER", 'n', "number:n;power:n"},
    {"PRODUCT", 'n', "number:n*"},
    {"PROPER", 't', "text:t"},
    {"QUOTIENT", 'n', "numerator:n;denominator:n"},
    {"RADIANS", 'n', "angle:n"},
    {"RAND", 'n', ""},
    {"RANDBETWEEN", 'n', "bottom:n;top:n"},
    {"REPLACE", 't', "old_text:t;start_num:n;num_chars:n;new_text:t"},
    {"REPT", 't', "text:t;number_times:n"},
    {"RIGHT", 't', "text:t;num_chars:n?"},
    {"ROMAN", 't', "number:n;form:n?"},
    {"ROUND", 'n', "number:n;num_digits:n"},
    {"ROUNDDOWN", 'n', "number:n;num_digits:n"},
    {"ROUNDUP", 'n', "number:n;num_digits:n"},
    {"SEARCH", 'n', "find_text:t;within_text:t;start_num:n?"},
    {"SECOND", 'n', "serial_number:n*"},
    {"SIGN", 'n', "number:n"},
    {"SIN", 'n', "number:n"},
    {"SINH", 'n', "number:n"},
    {"SQRT", 'n', "number:n"},
    {"SQRTPI", 'n', "number:n"},
    {"SUBSTITUTE", 't', "text:t;old_text:t;new_text:t;instance_num:n?"},
    {"SUM", 'n', "number:n*"},
    {"T", 't', "value:t*"},
    {"TAN", 'n', "number:n"},
    {"TANH", 'n', "number:n"},
    {"TIME", 'n', "hour:n;minute:n;second:n"},
    {"TEXT", 't', "number:n;format:t"},
    {"TODAY", 'n', ""},
    {"TRIM", 't', "text:t"},
    {"TRUE", 'l', ""},
    {"TRUNC", 'n', "number:n"},
    {"TYPE", 'n', "value:n"},
    {"UPPER", 't', "text:t"},
    {"VALUE", 'n', "number:t"},
    {"WEEKDAY", 'n', "serial_number:n"},
    {"WEEKNUM", 'n', "serial_number:n;return_type:n?"},
    {"YEAR", 'n', "serial_number:n"},
};

TValueType kindOf(QChar k)
{
    switch (k.unicode()) {
    case 'n':
        return vtNumeric;
    case 't':
        return vtString;
    case 'l':
        return vtBoolean;
    // An unknown letter is not reported; it becomes vtNull, so a typing slip in the table shows up
    // only as a wrong kind.
    default:
        return vtNull;
    }
}

} // namespace

TParserObjects *ParserFunctions()
{
    // Initialisation of a local static runs once, even when several threads make the first call
    // together. The unique_ptr keeps ownership, so callers must not delete the pointer they get.
    static const std::unique_ptr<TParserObjects> functions = [] {
        auto v = std::make_unique<TParserObjects>();
        for (const FunctionRow &row : functionRows) {
            TParserObjects *f =
                v->AddFunction(QString::fromLatin1(row.name), kindOf(QLatin1Char(row.result)), 0);
            const QString parameters = QString::fromLatin1(row.parameters);
            // Splitting an empty string still yields one empty part, and reading its kind letter
            // would run past its end.
            if (parameters.isEmpty()) continue;
            for (const QString &p : parameters.split(u';')) {
                const qsizetype colon = p.indexOf(u':');
                // Skips the colon and the one-letter kind. "base:n?" has its colon at 4, so the
                // name is "base", the kind is the letter at 5 and the flags are "?". Every part
                // therefore needs a colon and a kind letter.
                const QString flags = p.mid(colon + 2);
                f->AddParameter(p.left(colon), kindOf(p.at(colon + 1)), 0, flags.contains(u'?'),
                                flags.contains(u'*'));
            }
        }
        return v;
    }();
    return functions.get();
}

TStringObjectList::~TStringObjectList()
{
    // Copying is disabled for the class, so no second list can free the same objects.
    Clear();
}

int TStringObjectList::AddObject(const QString &text, TStringObject *object)
{
    // Equal texts are not refused; IndexOf() then finds the earliest of them.
    lines.append({text, object});
    return int(lines.size()) - 1;
}

int TStringObjectList::IndexOf(const QString &text) const
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).text == text) return i;
    return -1;
}

void TStringObjectList::Delete(int index)
{
    // An index out of range is ignored, so the -1 of an unsuccessful IndexOf() may be passed
    // straight in. Strings() and Objects() have no such check.
    if (index < 0 || index >= lines.size()) return;
    // A line without an object is fine, as deleting nullptr does nothing. Pointers obtained
    // earlier from Objects() for this line become invalid, and the lines after it move down by one
    // index.
    delete lines.at(index).object;
    lines.removeAt(index);
}

void TStringObjectList::Clear()
{
    // Each line leaves the list before its object is freed, so no remaining line points to a freed
    // object. Taking from the end avoids shifting the others.
    while (!lines.isEmpty())
        delete lines.takeLast().object;
}
