/*
 * Calculates an expression tree from the leaves up, each node keeping the result in its own value
 * fields. Evaluate stores the callbacks and context in the node, and the operators and parameter
 * checks hand them on to the children. Functions come from one shared registry and evaluate their
 * own parameters through the CheckParam methods. Failures travel upwards as error values; an
 * exception thrown in an operator leaves Evaluate unless an enclosing function call turns it into
 * an error value.
 */
#include "templates/Parser.h"
#include "templates/ParserFunctions.h"

#include <QHash>
#include <cmath>
#include <stdexcept>

namespace
{

// The local static is created at the first call, so registration does not depend on the order in
// which other static objects are set up.
QHash<QString, TBuiltinFunction> &builtinRegistry()
{
    static QHash<QString, TBuiltinFunction> registry;
    return registry;
}

// Changes a to z only, so the result does not depend on the locale.
QString upperAscii(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return r;
}

QString kindText(TValueType t)
{
    switch (t) {
    case vtNull:
        return QStringLiteral("null");
    case vtNumeric:
        return QStringLiteral("a numeric value");
    case vtString:
        return QStringLiteral("a text");
    case vtBoolean:
        return QStringLiteral("a logical value");
    case vtError:
        return QStringLiteral("an error value");
    case vtArray:
        return QStringLiteral("an array");
    }
    return QString();
}

// An arithmetic failure inside an operator ends the whole evaluation.
long double checked(long double v)
{
    if (std::isnan(v)) throw std::runtime_error("Invalid floating point operation");
    if (std::isinf(v)) throw std::runtime_error("Floating point overflow");
    return v;
}

// Whole exponents go to IntegerPower because the logarithm is undefined for a negative base. For
// -8 to the power of 0.5 the logarithm gives NaN, which checked() turns into an exception.
long double power(long double base, long double exponent)
{
    if (base == 0) return 0;
    if (exponent == 0) return 1;
    if (exponent == std::trunc(exponent)) return IntegerPower(base, exponent);
    return std::exp(exponent * std::log(base));
}

} // namespace

// Stored in upper case, so look-up ignores the case of ASCII letters. Registering a name again
// replaces the earlier function.
void RegisterBuiltinFunction(const QString &name, TBuiltinFunction impl)
{
    builtinRegistry().insert(upperAscii(name), impl);
}

// Returns null for an unknown name. The registering functions must not call this one, as
// re-entering the initialization of a static is undefined.
TBuiltinFunction FindBuiltinFunction(const QString &name)
{
    // Registered here rather than by static objects, which the linker would drop from a
    // static library.
    static const bool builtinsRegistered = (RegisterBuiltinFunctions(), true);
    Q_UNUSED(builtinsRegistered);
    // Parsed names are upper case already; only others need a copy.
    const QHash<QString, TBuiltinFunction> &registry = builtinRegistry();
    const auto hit = registry.constFind(name);
    if (hit != registry.cend()) return hit.value();
    const QString upper = upperAscii(name);
    return upper == name ? nullptr : registry.value(upper, nullptr);
}

void TParserTree::Evaluate(const TGetInfoFunc &info, const TPerformFunc &perform,
                           const TGetInfoXFunc &infox, void *infocontext)
{
    // Must be stored before the switch, since the methods called there read these members.
    evalinfofunc = info;
    performfunc = perform;
    evalinfofuncx = infox;
    evalinfocontext = infocontext;
    switch (op) {
    case opNop:
        // A node that failed to parse keeps its error.
        if (value_type != vtError) value_type = vtNull;
        break;
    case opConst:
        break;
    case opIdentifier:
        EvaluateIdentifier();
        break;
    case opFunction:
        CallBuiltinFunction();
        break;
    default:
        EvaluateOperator();
        break;
    }
}

// The callback with the context wins when both are set. Either way the value is a text, even for
// 42, so comparisons have to try reading it as a number.
void TParserTree::EvaluateIdentifier()
{
    if (evalinfofuncx)
        SetStringValue(evalinfofuncx(fidentifier, evalinfocontext));
    else if (evalinfofunc)
        SetStringValue(evalinfofunc(fidentifier));
    else
        SetEvalError(QStringLiteral("unknown variable: ") + fidentifier);
}

void TParserTree::CallBuiltinFunction()
{
    // A function that sets no result thus gives null and not the value of an earlier run.
    value_type = vtNull;
    func_parametersok = true;
    try {
        // Built-ins come first, so performfunc is not asked for a name that one of them has.
        if (const TBuiltinFunction impl = FindBuiltinFunction(func_name))
            impl(this);
        else if (performfunc)
            performfunc(this);
        else
            SetEvalError(QStringLiteral("function ") + func_name + QStringLiteral("() unknown"));
    } catch (...) {
        // Catches what the function or an operator in its parameters throws; the exception's own
        // text is dropped for this general message.
        SetEvalError(QStringLiteral("function ") + func_name +
                     QStringLiteral("() could not be calculated."));
    }
}

void TParserTree::EvaluateOperator()
{
    if (!left || !right) {
        SetEvalError(QStringLiteral("Parser tree damaged!"));
        return;
    }
    // Both sides are evaluated, without a shortcut. If both fail, the left error is passed on.
    left->Evaluate(evalinfofunc, performfunc, evalinfofuncx, evalinfocontext);
    right->Evaluate(evalinfofunc, performfunc, evalinfofuncx, evalinfocontext);
    if (left->value_type == vtError) {
        CopyValue(left);
        return;
    }
    if (right->value_type == vtError) {
        CopyValue(right);
        return;
    }

    switch (op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide:
    case opExponent: {
        // Empty text becomes 0 and TRUE becomes 1, but null stays null and leads to the error
        // below. So 1/0 gives null, and (1/0)+2 gives "Cannot add non-numeric values".
        ConvertValue(left, vtNumeric);
        ConvertValue(right, vtNumeric);
        if (left->value_type != vtNumeric || right->value_type != vtNumeric) {
            // Indexed by the distance from opAdd, so the enumeration must keep these five
            // operators together and in this order.
            static const char *const messages[] = {
                "Cannot add non-numeric values", "Cannot subtract non-numeric values",
                "Cannot multiply non-numeric values", "Cannot divide non-numeric values",
                "Cannot calculate the exponent of non-numeric values"};
            SetEvalError(QString::fromLatin1(messages[op - opAdd]));
            return;
        }
        const long double a = left->value_numeric;
        const long double b = right->value_numeric;
        switch (op) {
        case opAdd:
            SetNumericValue(checked(a + b));
            break;
        case opSubtract:
            SetNumericValue(checked(a - b));
            break;
        case opMultiply:
            SetNumericValue(checked(a * b));
            break;
        case opDivide:
            if (b == 0)
                value_type = vtNull;
            else
                SetNumericValue(checked(a / b));
            break;
        default:
            SetNumericValue(checked(power(a, b)));
            break;
        }
        return;
    }
    case opConcat:
        // Null is not converted but reads as empty text, so "a" joined with null is "a".
        ConvertValue(left, vtString);
        ConvertValue(right, vtString);
        SetStringValue(left->GetValueStr() + right->GetValueStr());
        return;
    default:
        break;
    }

    // Comparisons. A text that reads as a number (a name's value such as an age) meets a
    // number as a number: nine is less than fifty. Empty texts stay texts, so an unknown
    // value does not equal 0.
    long double a = 0, b = 0;
    // Needs a real number on at least one side. Two texts compare as texts even if both look like
    // numbers: "9" is less than the number 50 but greater than the text "50".
    bool numeric = left->value_type == vtNumeric && right->value_type == vtNumeric;
    if (numeric) {
        a = left->value_numeric;
        b = right->value_numeric;
    } else if (left->value_type == vtNumeric && right->value_type == vtString &&
               TextToGeneralNumber(right->value_string, b)) {
        a = left->value_numeric;
        numeric = true;
    } else if (right->value_type == vtNumeric && left->value_type == vtString &&
               TextToGeneralNumber(left->value_string, a)) {
        b = right->value_numeric;
        numeric = true;
    }
    int order;
    bool equal;
    if (numeric) {
        equal = a == b;
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        const QString sa = left->GetValueStr();
        const QString sb = right->GetValueStr();
        equal = sa == sb;
        // Compares code units, not language rules: "Z" sorts before "a".
        order = QString::compare(sa, sb, Qt::CaseSensitive);
    }
    bool result = false;
    switch (op) {
    case opIsEqual:
        result = equal;
        break;
    case opIsNotEqual:
        result = !equal;
        break;
    case opIsLess:
        result = order < 0;
        break;
    case opIsLessOrEqual:
        result = order <= 0;
        break;
    case opIsGreater:
        result = order > 0;
        break;
    case opIsGreaterOrEqual:
        result = order >= 0;
        break;
    default:
        break;
    }
    SetBooleanValue(result);
}

// Null and arrays read as empty text. The error prefix is added here; value_string holds the bare
// message.
QString TParserTree::GetValueStr() const
{
    switch (value_type) {
    case vtNumeric:
        return GeneralNumberText(value_numeric);
    case vtString:
        return value_string;
    case vtBoolean:
        return value_boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case vtError:
        return QStringLiteral("#ERROR ") + value_string;
    default:
        return QString();
    }
}

// Overwrites the node's own value. One that cannot be converted stays as it is and sets no error,
// so callers must look at value_type afterwards. Null, errors and arrays are left alone.
void TParserTree::ConvertValue(TParserTree *node, TValueType wanted)
{
    if (!node || node->value_type == wanted || node->value_type == vtNull ||
        node->value_type == vtError || node->value_type == vtArray)
        return;
    switch (wanted) {
    case vtNumeric:
        if (node->value_type == vtString) {
            long double v = 0;
            // Empty text is accepted separately and gives 0, the starting value of v.
            if (node->value_string.isEmpty() || TextToGeneralNumber(node->value_string, v))
                node->SetNumericValue(v);
        } else if (node->value_type == vtBoolean) {
            node->SetNumericValue(node->value_boolean ? 1 : 0);
        }
        break;
    case vtString:
        if (node->value_type == vtNumeric || node->value_type == vtBoolean)
            node->SetStringValue(node->GetValueStr());
        break;
    case vtBoolean:
        if (node->value_type == vtNumeric) {
            node->SetBooleanValue(node->value_numeric != 0);
        } else if (node->value_type == vtString) {
            // Only these two words convert; a text such as "1" stays a text.
            if (node->value_string.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                node->SetBooleanValue(true);
            else if (node->value_string.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                node->SetBooleanValue(false);
        }
        break;
    default:
        break;
    }
}

// Throws for a missing parameter, which CallBuiltinFunction catches. The index starts at 0, while
// the message counts from 1.
TParserTree *TParserTree::Param(int i) const
{
    if (!HasParam(i))
        throw std::runtime_error("parameter " + std::to_string(i + 1) + " of " +
                                 func_name.toStdString() + "() does not exist");
    return func_parameters->at(i);
}

// Belongs before the parameter checks: it sets func_parametersok to true, which would wipe out a
// failure already recorded there. The minimum and maximum variants do the same.
void TParserTree::CheckParamCt(int numwantedparameters)
{
    func_parametersok = true;
    if (ParamCount() == numwantedparameters) return;
    if (numwantedparameters == 0)
        SetEvalError(func_name + QStringLiteral("() does not require parameters"));
    else if (numwantedparameters == 1)
        SetEvalError(func_name + QStringLiteral("() requires exactly one parameter"));
    else
        SetEvalError(func_name + QStringLiteral("() requires exactly ") +
                     QString::number(numwantedparameters) + QStringLiteral(" parameters"));
}

void TParserTree::CheckParamCtMin(int minwantedparameters)
{
    func_parametersok = true;
    if (ParamCount() >= minwantedparameters) return;
    if (minwantedparameters == 1)
        SetEvalError(func_name + QStringLiteral("() requires at least one parameter"));
    else
        SetEvalError(func_name + QStringLiteral("() requires at least ") +
                     QString::number(minwantedparameters) + QStringLiteral(" parameters"));
}

void TParserTree::CheckParamCtMax(int maxwantedparameters)
{
    func_parametersok = true;
    if (ParamCount() <= maxwantedparameters) return;
    if (maxwantedparameters == 1)
        SetEvalError(func_name + QStringLiteral("() only allows a maximum of one parameter"));
    else
        SetEvalError(func_name + QStringLiteral("() does not allow more than ") +
                     QString::number(maxwantedparameters) + QStringLiteral(" parameters"));
}

// Does nothing once the flag is off, so the parameter may then hold an older value.
void TParserTree::CheckParam(int paramno)
{
    if (func_parametersok)
        Param(paramno)->Evaluate(evalinfofunc, performfunc, evalinfofuncx, evalinfocontext);
}

// Evaluates the parameter and insists on its type. Null is not converted, so it fails where a
// number is wanted: paramno 0 gives "requires parameter 1 to be a numeric value".
void TParserTree::CheckParamType(int paramno, TValueType wantedtype)
{
    if (!func_parametersok) return;
    TParserTree *p = Param(paramno);
    p->Evaluate(evalinfofunc, performfunc, evalinfofuncx, evalinfocontext);
    if (p->value_type == vtError) {
        // Takes the bare message, so prefixes do not pile up through nested calls.
        SetEvalError(p->value_string);
        return;
    }
    if (p->value_type != wantedtype) ConvertValue(p, wantedtype);
    if (p->value_type != wantedtype)
        SetEvalError(func_name + QStringLiteral("() requires parameter ") +
                     QString::number(paramno + 1) + QStringLiteral(" to be ") +
                     kindText(wantedtype));
}
