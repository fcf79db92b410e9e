// Built-in functions of logic and information.

#include "templates/ParserFunctionsIntern.h"

#include "platform/CurrentDirectory.h"
#include "platform/MemoryStatus.h"

#include <cmath>

namespace builtins
{

namespace
{

// A check such as CheckParamCt leaves its verdict on the node, so the functions here ask ok(p)
// before they read parameters or set a result.
void fnTrue(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) p->SetBooleanValue(true);
}

void fnFalse(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) p->SetBooleanValue(false);
}

// AND and OR convert every parameter before the result is formed, so a faulty one is an
// error wherever it stands.
template <bool IsAnd> void fnAndOr(TParserTree *p)
{
    p->CheckParamCtMin(1);
    checkAll(p, vtBoolean);
    if (!ok(p)) return;
    // The result starts as the value that decides nothing, true for AND and false for OR, and one
    // parameter that differs flips it. OR(false, true) starts as false, and the second parameter
    // makes it true. The loop needs no early exit, as the parameters have been converted by then.
    bool result = IsAnd;
    for (int i = 0; i < p->ParamCount(); ++i)
        if (logical(p, i) != IsAnd) result = !IsAnd;
    p->SetBooleanValue(result);
}

void fnNot(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtBoolean);
    if (ok(p)) p->SetBooleanValue(!logical(p, 0));
}

// The selector is truncated by whole(), so 2.9 picks the second choice and 0.9 becomes 0, which is
// out of range.
void fnChoose(TParserTree *p)
{
    p->CheckParamCtMin(2);
    p->CheckParamType(0, vtNumeric);
    if (!ok(p)) return;
    const int index = whole(num(p, 0));
    const int choices = p->ParamCount() - 1;
    // This must come before CheckParam and Param below, which take index as a parameter number.
    // Parameter 0 is the selector, so choice 1 is parameter 1 and the last valid index is
    // ParamCount() - 1.
    if (index < 1 || index > choices) {
        setError(p, QStringLiteral("first parameter of CHOOSE needs to be within 1 and ") +
                        QString::number(choices));
        return;
    }
    p->CheckParam(index); // only the chosen value is evaluated
    copyValue(p, p->Param(index));
}

// IF and IIF both run this. One parameter is enough: a chosen branch that is absent or null gives
// an empty text, so IF(false, 5) yields "" and not an error.
void fnIf(TParserTree *p)
{
    p->CheckParamCtMin(1);
    p->CheckParamType(0, vtBoolean);
    // Both branches are evaluated; parameters after the third are ignored.
    for (int i = 1; i <= 2 && ok(p); ++i)
        if (p->HasParam(i)) p->CheckParam(i);
    if (!ok(p)) return;
    const int chosen = logical(p, 0) ? 1 : 2;
    if (p->HasParam(chosen) && p->Param(chosen)->value_type != vtNull)
        copyValue(p, p->Param(chosen));
    else
        p->SetStringValue(QString());
}

void fnInfo(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtString);
    if (!ok(p)) return;
    // The key is copied because folding changes it in place. Only A to Z are folded, independent
    // of the user's locale, so "TotMem" matches "totmem".
    QString key = text(p, 0);
    for (QChar &c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    if (key == u"directory") {
        p->SetStringValue(zolt::CurrentDirectory::path());
    } else if (key == u"numfile") {
        setNumber(p, 1);
    } else if (key == u"origin") {
        p->SetStringValue(QStringLiteral("$A:$A$1"));
    } else if (key == u"osversion") {
        p->SetStringValue(QStringLiteral("Windows"));
    } else if (key == u"recalc") {
        p->SetStringValue(QStringLiteral("Automatic"));
    } else if (key == u"release") {
        p->SetStringValue(QStringLiteral("11.0"));
    } else if (key == u"system") {
        p->SetStringValue(QStringLiteral("pcdos"));
    } else if (key == u"totmem" || key == u"memused" || key == u"memavail") {
        const zolt::TMemoryStatus m = zolt::MemoryStatus::current();
        // Both values are treated as unsigned, so the subtraction would wrap to a huge number if
        // available were ever the larger; such a reading counts as 0 used.
        const quint64 used = m.total > m.available ? m.total - m.available : 0;
        setNumber(p, key == u"totmem" ? m.total : (key == u"memused" ? used : m.available));
    }
}

// ISERROR and its kin look at the value only: an error parameter is no error of theirs.
template <TValueType Kind> void fnIsKind(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParam(0);
    if (ok(p)) p->SetBooleanValue(p->Param(0)->value_type == Kind);
}

// The fraction is cut first, so 2.9 counts as 2 and is even. The remainder is compared with 0 and
// not with 1 because fmod keeps the sign of its first argument: for -3 it is -1, which still has
// to count as odd.
template <bool Odd> void fnIsOddEven(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtNumeric);
    if (ok(p)) p->SetBooleanValue((std::fmod(std::trunc(num(p, 0)), 2.0L) != 0) == Odd);
}

// Turns a value of any kind into a number without raising an error for text: text that does not
// read as a number counts as 0, and booleans become 1 or 0.
void fnN(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParam(0);
    if (!ok(p)) return;
    const TParserTree *v = p->Param(0);
    switch (v->value_type) {
    case vtNumeric:
        setNumber(p, v->value_numeric);
        break;
    case vtString: {
        long double n = 0;
        // n is put back to 0 on failure, so the result does not depend on what the conversion left
        // in it.
        if (!TextToGeneralNumber(v->value_string, n)) n = 0;
        setNumber(p, n);
        break;
    }
    case vtBoolean:
        setNumber(p, v->value_boolean ? 1 : 0);
        break;
    // CheckParam lets an error value through, as ISERROR relies on too, so it is handed on here as
    // the result.
    case vtError:
        copyValue(p, v);
        break;
    default:
        break;
    }
}

// The text counterpart of fnN: numbers and booleans are also turned into text, by GetValueStr, and
// an error value is passed on unchanged.
void fnT(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParam(0);
    if (!ok(p)) return;
    const TParserTree *v = p->Param(0);
    switch (v->value_type) {
    case vtNumeric:
    case vtString:
    case vtBoolean:
        p->SetStringValue(v->GetValueStr());
        break;
    case vtError:
        copyValue(p, v);
        break;
    default:
        break;
    }
}

void fnType(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParam(0);
    if (!ok(p)) return;
    // Indexed directly by value_type, so the order and number of entries must follow the
    // TValueType enumeration. A kind added or moved there needs the same change here, or the
    // lookup returns a wrong code or reads past the end.
    static const int codes[] = {0, 1, 2, 4, 16, 64};
    setNumber(p, codes[p->Param(0)->value_type]);
}

// There is no parsing here: asking CheckParamType for vtNumeric does the conversion, and num()
// reads its outcome.
void fnValue(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtNumeric);
    if (ok(p)) setNumber(p, num(p, 0));
}

} // namespace

void RegisterLogicFunctions()
{
    // Each row binds a template name to its handler. The handlers share one signature, so variants
    // of a template function, such as AND and OR, are separate rows with different arguments.
    const struct {
        const char *name;
        TBuiltinFunction fn;
    } table[] = {
        {"AND", fnAndOr<true>},
        {"CHOOSE", fnChoose},
        {"FALSE", fnFalse},
        {"IF", fnIf},
        {"IIF", fnIf},
        {"INFO", fnInfo},
        {"ISERROR", fnIsKind<vtError>},
        {"ISEVEN", fnIsOddEven<false>},
        {"ISLOGICAL", fnIsKind<vtBoolean>},
        {"ISNUMBER", fnIsKind<vtNumeric>},
        {"ISODD", fnIsOddEven<true>},
        {"ISTEXT", fnIsKind<vtString>},
        {"N", fnN},
        {"NOT", fnNot},
        {"OR", fnAndOr<false>},
        {"T", fnT},
        {"TRUE", fnTrue},
        {"TYPE", fnType},
        {"VALUE", fnValue},
    };
    for (const auto &row : table)
        RegisterBuiltinFunction(QString::fromLatin1(row.name), row.fn);
}

} // namespace builtins
