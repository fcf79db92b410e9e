/*
 * Checks what formulas evaluate to. A TParserTree is built from the code, Evaluate fills its value
 * fields, and names and calls that are not built in are answered by callbacks given to Evaluate.
 * Functions receive their own node, check and convert its parameters through it, and then set the
 * result on it. Failures come in two forms: an error value that travels up through the operators,
 * or, for arithmetic out of range, a std::runtime_error that a surrounding call turns into its own
 * error value. The built-ins used here are registered by a global object, before the tests run.
 */
#include "templates/Parser.h"

#include <gtest/gtest.h>

#include <QHash>
#include <cmath>
#include <stdexcept>

// Values, conversions, operators, callbacks and the parameter checks of function calls.

namespace
{

// The text alone does not tell null from empty text, or 5 from "5"; tests that care about the kind
// read value_type from a tree of their own.
QString valueOf(const QString &code, const TGetInfoFunc &info = {},
                const TPerformFunc &perform = {})
{
    TParserTree t(code);
    t.Evaluate(info, perform);
    return t.GetValueStr();
}

// The map is captured by value, since callers pass a temporary and the callback is used later. An
// identifier not in the map yields a default QString.
TGetInfoFunc names(const QHash<QString, QString> &values)
{
    return [values](const QString &id) { return values.value(id); };
}

// Built-ins registered for the tests; the real ones use the same hooks.
void sumOfTwo(TParserTree *p)
{
    // The order matters: count first, then kinds, then the question whether all went well. The
    // kind checks also evaluate and convert the parameters, so value_numeric may be read only
    // after they succeed; "2" has become 2 by then.
    p->CheckParamCt(2);
    p->CheckParamType(0, vtNumeric);
    p->CheckParamType(1, vtNumeric);
    if (p->FunctionParametersOK())
        p->SetNumericValue(p->P0()->value_numeric + p->P1()->value_numeric);
}

// Goes on without asking FunctionParametersOK. Called with no parameter, P0() throws, which lets
// the dispatch test see how a throwing built-in is reported.
void readsMissingParameter(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParamType(0, vtNumeric); // skipped: the count check failed
    p->SetNumericValue(p->P0()->value_numeric);
}

// CheckParam evaluates the parameter without asking for a kind. The result is set as text,
// whatever kind the parameter had.
void identity(TParserTree *p)
{
    p->CheckParamCt(1);
    p->CheckParam(0);
    if (p->FunctionParametersOK()) p->SetStringValue(p->P0()->GetValueStr());
}

struct RegisterTestBuiltins {
    RegisterTestBuiltins()
    {
        RegisterBuiltinFunction(QStringLiteral("ZZSUM"), sumOfTwo);
        // Registered in lower case on purpose: the formula calls it as ZZMISSING, so the lookup
        // must not depend on case.
        RegisterBuiltinFunction(QStringLiteral("zzmissing"), readsMissingParameter);
        RegisterBuiltinFunction(QStringLiteral("ZZID"), identity);
    }
} registerTestBuiltins;

} // namespace

TEST(ParserEvaluateTest, OperatorsAndValueKinds)
{
    // Division by zero gives null, not an error. Null then counts as empty text for & and for =,
    // yet arithmetic refuses it, whereas empty text counts as 0 in a sum. A zero base gives 0 even
    // for exponents 0 and -1. Two texts compare by character, so "10" < "9" holds while 10 < 9
    // does not. For 2^0.5, fifteen digits give 1.41421356237310, and the trailing zero is dropped.
    const struct {
        const char *code;
        const char *value;
        TValueType type;
    } cases[] = {
        {"1/0", "", vtNull},
        {"0/0", "", vtNull},
        {"0^0", "0", vtNumeric},
        {"0^-1", "0", vtNumeric},
        {"5^0", "1", vtNumeric},
        {"2^0.5", "1.4142135623731", vtNumeric},
        {"(0-2)^3", "-8", vtNumeric},
        {"2^-1", "0.5", vtNumeric},
        {"7-10", "-3", vtNumeric},
        {"\"2\"+3", "5", vtNumeric},
        {"\"\"+1", "1", vtNumeric},
        {"\" -1.5e1 \"*2", "-30", vtNumeric},
        {"TRUE+1", "2", vtNumeric},
        {"\"a\"+3", "#ERROR Cannot add non-numeric values", vtError},
        {"\"a\"-3", "#ERROR Cannot subtract non-numeric values", vtError},
        {"\"a\"*3", "#ERROR Cannot multiply non-numeric values", vtError},
        {"\"a\"/3", "#ERROR Cannot divide non-numeric values", vtError},
        {"\"a\"^3", "#ERROR Cannot calculate the exponent of non-numeric values", vtError},
        {"(1/0)+1", "#ERROR Cannot add non-numeric values", vtError},
        {"1&2", "12", vtString},
        {"TRUE&1", "TRUE1", vtString},
        {"10/4&\"\"", "2.5", vtString},
        {"(1/0)&\"x\"", "x", vtString},
        {"2=\"2\"", "TRUE", vtBoolean},
        {"\"abc\"=\"ABC\"", "FALSE", vtBoolean},
        {"\"abc\"<>\"ABC\"", "TRUE", vtBoolean},
        {"\"10\"<\"9\"", "TRUE", vtBoolean},
        {"10<9", "FALSE", vtBoolean},
        {"TRUE=\"TRUE\"", "TRUE", vtBoolean},
        {"2<=2", "TRUE", vtBoolean},
        {"2>=3", "FALSE", vtBoolean},
        {"\"b\">\"a\"", "TRUE", vtBoolean},
        {"\"B\">\"a\"", "FALSE", vtBoolean},
        {"(1/0)=\"\"", "TRUE", vtBoolean},
        {"\"x\"", "x", vtString},
        {"FALSE", "FALSE", vtBoolean},
    };
    for (const auto &c : cases) {
        TParserTree t(QString::fromUtf8(c.code));
        t.Evaluate();
        EXPECT_EQ(t.GetValueStr(), QString::fromUtf8(c.value)) << c.code;
        // Needed besides the text, because null shows as an empty string too.
        EXPECT_EQ(t.value_type, c.type) << c.code;
    }

    TParserTree empty;
    empty.Evaluate();
    EXPECT_EQ(empty.value_type, vtNull);
    EXPECT_EQ(empty.GetValueStr(), QString());
}

TEST(ParserEvaluateTest, NamesComeFromTheCallbacks)
{
    EXPECT_EQ(valueOf(QStringLiteral("AGE")), QStringLiteral("#ERROR unknown variable: AGE"));
    // With both names unknown the left one is reported. In the next line the operand's error
    // passes through the addition instead of being replaced by the message about non-numeric
    // values.
    EXPECT_EQ(valueOf(QStringLiteral("X + Y")), QStringLiteral("#ERROR unknown variable: X"));
    EXPECT_EQ(valueOf(QStringLiteral("1 + Y")), QStringLiteral("#ERROR unknown variable: Y"));

    TParserTree t(QStringLiteral("AGE"));
    t.Evaluate(names({{QStringLiteral("AGE"), QStringLiteral("42")}}));
    EXPECT_EQ(t.value_type, vtString); // a name's value is text, even when it looks like a number

    // infox wins over info and gets the context.
    int context = 0;
    void *seen = nullptr;
    TParserTree x(QStringLiteral("NAME"));
    // Both lookups are supplied, so the prefix of the result tells which one answered. The context
    // is handed through as a bare pointer and not interpreted.
    x.Evaluate([](const QString &) { return QStringLiteral("info"); }, {},
               [&seen](const QString &id, void *ctx) {
                   seen = ctx;
                   return QStringLiteral("infox:") + id;
               },
               &context);
    EXPECT_EQ(x.GetValueStr(), QStringLiteral("infox:NAME"));
    EXPECT_EQ(seen, &context);
}

TEST(ParserEvaluateTest, NamesThatReadAsNumbersCompareAsNumbers)
{
    // One side is a number and the other a name's text, which is compared as a number only if it
    // reads as one. As texts "9" would come after "50" and make AGE > 50 true; as numbers 9 > 50
    // is false. Spaces around the digits do not matter.
    const struct {
        const char *age;
        const char *code;
        const char *value;
    } cases[] = {
        {"63", "AGE > 50", "TRUE"},    {"9", "AGE > 50", "FALSE"}, // not text order: nine is below
                                                                   // fifty
        {"9", "50 < AGE", "FALSE"},    {"9.5", "AGE = 9.5", "TRUE"}, {" 50 ", "AGE = 50", "TRUE"},
        {"", "AGE = 0", "FALSE"},      // an unknown value is no zero
        {"", "AGE < 50", "TRUE"},      // ... and stays text: "" before "50"
        {"abc", "AGE > 50", "TRUE"},   // text order when it is no number
        {"10", "AGE < \"9\"", "TRUE"}, // two texts still compare as texts
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(QString::fromUtf8(c.code),
                          names({{QStringLiteral("AGE"), QString::fromUtf8(c.age)}})),
                  QString::fromUtf8(c.value))
            << c.code << " with AGE=" << c.age;
}

TEST(ParserEvaluateTest, WholeExponentsBySquaring)
{
    // Same values as multiplying the base again and again.
    for (long double base : {1.1L, -0.7L, 3.0L, 1.0001L})
        for (int n = 1; n <= 40; ++n) {
            long double repeated = 1;
            for (int i = 0; i < n; ++i)
                repeated *= base;
            // Squaring and repeated multiplication round differently in the last bits. Comparing
            // the texts, which keep 15 significant digits, ignores that difference.
            EXPECT_EQ(GeneralNumberText(IntegerPower(base, n)), GeneralNumberText(repeated))
                << double(base) << "^" << n;
            EXPECT_EQ(GeneralNumberText(IntegerPower(base, -n)), GeneralNumberText(1 / repeated));
        }

    // Powers by squaring: a loop of 1E14 steps would never end.
    EXPECT_EQ(valueOf(QStringLiteral("0.5^1E14")), QStringLiteral("0"));
    // The exponent is far beyond any 64-bit integer, so it must not be forced into one.
    EXPECT_EQ(valueOf(QStringLiteral("1^1E300")), QStringLiteral("1"));
    EXPECT_EQ(valueOf(QStringLiteral("(0-1)^1E15")), QStringLiteral("1"));
    // An odd exponent has to keep its last unit: 1E15+1 gives -1, where 1E15 gives 1.
    EXPECT_EQ(valueOf(QStringLiteral("(0-1)^(1E15+1)")), QStringLiteral("-1"));
    // Growth out of range throws, while the shrinking 0.5^1E14 above quietly becomes 0.
    EXPECT_THROW(valueOf(QStringLiteral("1.0001^1E14")), std::runtime_error);
}

TEST(ParserEvaluateTest, ArithmeticFailuresEndTheEvaluation)
{
    // 1E3000 fits an extended long double, whose limit is near 1E4932, but the product 1E6000 does
    // not. 1E-4000^-2 overflows as well, to 1E8000, and (0-8)^0.5 has no real result. The last
    // formula shows that a comparison around the failure does not catch it.
    for (const char *code :
         {"1E3000*1E3000", "(0-8)^0.5", "1E4000^2", "1E-4000^-2", "(1E3000*1E3000)=1"}) {
        TParserTree t(QString::fromUtf8(code));
        // These failures leave Evaluate as exceptions, unlike "a"+3, which ends as an error value.
        // Whoever evaluates a formula outside a call must be ready for both.
        EXPECT_THROW(t.Evaluate(), std::runtime_error) << code;
    }
    // Inside a call the failure becomes the call's error.
    EXPECT_EQ(valueOf(QStringLiteral("ZZID(1E3000*1E3000)")),
              QStringLiteral("#ERROR function ZZID() could not be calculated."));
    // The first parameter is still in range and the second is not. The call's error then passes
    // through the & around it.
    EXPECT_EQ(valueOf(QStringLiteral("1 & ZZSUM(1E4000, 1E4000^2)")),
              QStringLiteral("#ERROR function ZZSUM() could not be calculated."));
}

TEST(ParserEvaluateTest, FunctionDispatch)
{
    EXPECT_EQ(valueOf(QStringLiteral("zzsum(1, \"2\")")), QStringLiteral("3"));
    EXPECT_EQ(valueOf(QStringLiteral("FOO(1)")), QStringLiteral("#ERROR function FOO() unknown"));
    // The message about the parameter count is lost here: the function reads P0() after the failed
    // check, and the exception replaces it.
    EXPECT_EQ(valueOf(QStringLiteral("ZZMISSING()")),
              QStringLiteral("#ERROR function ZZMISSING() could not be calculated."));
    EXPECT_EQ(
        valueOf(QStringLiteral("ZZID(X)"), names({{QStringLiteral("X"), QStringLiteral("v")}})),
        QStringLiteral("v"));

    // Built-ins come first; other names go to perform.
    int performed = 0;
    const TPerformFunc perform = [&performed](TParserTree *p) {
        ++performed;
        p->SetStringValue(p->func_name);
    };
    // ZZSUM is found among the built-ins and never reaches perform, so the counter stands at 1
    // afterwards.
    EXPECT_EQ(valueOf(QStringLiteral("ZZSUM(1, 2) & NAMEMATCH(\"x\")"), {}, perform),
              QStringLiteral("3NAMEMATCH"));
    EXPECT_EQ(performed, 1);

    // A call that sets nothing is null, whatever an earlier evaluation left.
    TParserTree call(QStringLiteral("NAMEMATCH(1)"));
    // The same tree is evaluated repeatedly, so the 5 left here would show up in the next run if
    // the value were not reset before the call.
    call.Evaluate({}, [](TParserTree *p) { p->SetNumericValue(5); });
    EXPECT_EQ(call.GetValueStr(), QStringLiteral("5"));
    call.Evaluate({}, [](TParserTree *) {});
    EXPECT_EQ(call.value_type, vtNull);

    // Whatever perform throws is the call's failure, not the caller's.
    call.Evaluate({}, [](TParserTree *) { throw std::runtime_error("boom"); });
    EXPECT_EQ(call.GetValueStr(),
              QStringLiteral("#ERROR function NAMEMATCH() could not be calculated."));

    // Parameters are evaluated with the callbacks of the call.
    TParserTree nested(QStringLiteral("OUTER(AGE)"));
    // The function starts before its parameter has a value; CheckParamType evaluates AGE through
    // the outer info callback, turns the text "7" into 7, and doubling gives 14.
    nested.Evaluate(names({{QStringLiteral("AGE"), QStringLiteral("7")}}), [](TParserTree *p) {
        p->CheckParamType(0, vtNumeric);
        if (p->FunctionParametersOK()) p->SetNumericValue(p->P0()->value_numeric * 2);
    });
    EXPECT_EQ(nested.GetValueStr(), QStringLiteral("14"));
}

TEST(ParserEvaluateTest, ParameterCountChecks)
{
    enum Check { Exactly, AtLeast, AtMost };
    // An empty expected value means the check passed: perform sets no result then, so the call
    // stays null. The messages have separate wordings for none, one and several parameters.
    const struct {
        Check check;
        int n;
        const char *code;
        const char *value;
    } cases[] = {
        {Exactly, 0, "F(1)", "#ERROR F() does not require parameters"},
        {Exactly, 1, "F()", "#ERROR F() requires exactly one parameter"},
        {Exactly, 3, "F(1)", "#ERROR F() requires exactly 3 parameters"},
        {Exactly, 2, "F(1,2)", ""},
        {AtLeast, 1, "F()", "#ERROR F() requires at least one parameter"},
        {AtLeast, 2, "F(1)", "#ERROR F() requires at least 2 parameters"},
        {AtLeast, 2, "F(1,2,3)", ""},
        {AtMost, 1, "F(1,2)", "#ERROR F() only allows a maximum of one parameter"},
        {AtMost, 2, "F(1,2,3)", "#ERROR F() does not allow more than 2 parameters"},
        {AtMost, 2, "F()", ""},
    };
    for (const auto &c : cases) {
        bool ok = false;
        const QString value = valueOf(QString::fromUtf8(c.code), {}, [&](TParserTree *p) {
            if (c.check == Exactly)
                p->CheckParamCt(c.n);
            else if (c.check == AtLeast)
                p->CheckParamCtMin(c.n);
            else
                p->CheckParamCtMax(c.n);
            // Copied out here because the tree is local to valueOf and gone once it returns.
            ok = p->FunctionParametersOK();
        });
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.code << " " << c.n;
        // Ties the flag to the message: the check reports success exactly when it left no error
        // text.
        EXPECT_EQ(ok, value.isEmpty()) << c.code;
    }

    // Every count check starts afresh, so a second one hides the failure of the first.
    TParserTree t(QStringLiteral("F(1)"));
    t.Evaluate({}, [](TParserTree *p) {
        p->CheckParamCt(3);
        p->CheckParamCtMax(5);
    });
    // A function that needs both a lower and an upper limit therefore has to ask
    // FunctionParametersOK between the two count checks.
    EXPECT_TRUE(t.FunctionParametersOK());
}

TEST(ParserEvaluateTest, ParameterKindChecks)
{
    // The index is zero-based, but the messages count from 1, so index 1 is reported as parameter
    // 2. Null is not accepted as text, and a parameter that is itself an error passes on its own
    // message instead of the one about the kind.
    const struct {
        const char *code;
        int param;
        TValueType wanted;
        const char *value; // of the call after the check
    } cases[] = {
        {"F(\"x\")", 0, vtNumeric, "#ERROR F() requires parameter 1 to be a numeric value"},
        {"F(1, \"maybe\")", 1, vtBoolean, "#ERROR F() requires parameter 2 to be a logical value"},
        {"F(1/0)", 0, vtString, "#ERROR F() requires parameter 1 to be a text"},
        {"F(1)", 0, vtError, "#ERROR F() requires parameter 1 to be an error value"},
        {"F(1)", 0, vtNull, "#ERROR F() requires parameter 1 to be null"},
        {"F(X)", 0, vtNumeric, "#ERROR unknown variable: X"}, // the parameter's error
        {"F(\"12\")", 0, vtNumeric, ""},
        {"F(\"true\")", 0, vtBoolean, ""},
        {"F(2)", 0, vtString, ""},
    };
    for (const auto &c : cases) {
        TParserTree t(QString::fromUtf8(c.code));
        t.Evaluate({}, [&](TParserTree *p) { p->CheckParamType(c.param, c.wanted); });
        EXPECT_EQ(t.GetValueStr(), QString::fromUtf8(c.value)) << c.code;
        if (t.value_type != vtError) {
            // A successful check converts the parameter node itself, so "12" is vtNumeric
            // afterwards and the function can read the matching field directly.
            EXPECT_EQ(t.Param(c.param)->value_type, c.wanted) << c.code;
        }
    }

    // After a failed check later parameters are not evaluated.
    int asked = 0;
    // "x" fails the first check, so neither the second kind check nor CheckParam may look up Y.
    // The counter in the info callback would reveal it.
    TParserTree t(QStringLiteral("F(\"x\", Y)"));
    t.Evaluate(
        [&asked](const QString &) {
            ++asked;
            return QStringLiteral("1");
        },
        [](TParserTree *p) {
            p->CheckParamType(0, vtNumeric);
            p->CheckParamType(1, vtNumeric);
            p->CheckParam(1);
        });
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(t.HasParam(2));
    EXPECT_TRUE(t.HasParam(1));
    // HasParam counts from zero, so with two parameters index 2 is absent and P2() throws rather
    // than returning null.
    EXPECT_THROW(t.P2(), std::runtime_error);
}

TEST(ParserEvaluateTest, Conversions)
{
    // Only the field that belongs to the type carries meaning; the others are fillers, and the
    // loop compares just the matching one.
    struct Value {
        TValueType type;
        long double number;
        const char *text;
        bool logical;
    };
    // A conversion that cannot be done leaves both kind and value as they were: "12abc" stays
    // text. Empty text becomes 0, any case of "true" is accepted, and a nonzero number such as -3
    // becomes true. Null and error keep their kind when text is wanted.
    const struct {
        Value from;
        TValueType wanted;
        Value to;
    } cases[] = {
        {{vtNumeric, 2.5L, "", false}, vtString, {vtString, 0, "2.5", false}},
        {{vtNumeric, 0, "", false}, vtBoolean, {vtBoolean, 0, "", false}},
        {{vtNumeric, -3, "", false}, vtBoolean, {vtBoolean, 0, "", true}},
        {{vtString, 0, "", false}, vtNumeric, {vtNumeric, 0, "", false}},
        {{vtString, 0, " -1.5e1 ", false}, vtNumeric, {vtNumeric, -15, "", false}},
        {{vtString, 0, "12abc", false}, vtNumeric, {vtString, 0, "12abc", false}},
        {{vtString, 0, "tRuE", false}, vtBoolean, {vtBoolean, 0, "", true}},
        {{vtString, 0, "no", false}, vtBoolean, {vtString, 0, "no", false}},
        {{vtBoolean, 0, "", true}, vtNumeric, {vtNumeric, 1, "", false}},
        {{vtBoolean, 0, "", false}, vtString, {vtString, 0, "FALSE", false}},
        {{vtNull, 0, "", false}, vtString, {vtNull, 0, "", false}},
        {{vtError, 0, "bad", false}, vtString, {vtError, 0, "bad", false}},
    };
    for (const auto &c : cases) {
        TParserTree n;
        n.value_type = c.from.type;
        n.value_numeric = c.from.number;
        n.value_string = QString::fromUtf8(c.from.text);
        n.value_boolean = c.from.logical;
        // Works in place on a node filled by hand, so no formula has to be parsed or evaluated
        // first.
        TParserTree::ConvertValue(&n, c.wanted);
        EXPECT_EQ(n.value_type, c.to.type) << c.from.text << " -> " << int(c.wanted);
        if (c.to.type == vtNumeric) {
            EXPECT_EQ(n.value_numeric, c.to.number);
        } else if (c.to.type == vtString || c.to.type == vtError) {
            EXPECT_EQ(n.value_string, QString::fromUtf8(c.to.text));
        } else if (c.to.type == vtBoolean) {
            EXPECT_EQ(n.value_boolean, c.to.logical);
        }
    }
}

TEST(ParserEvaluateTest, GeneralNumberFormat)
{
    // Numbers keep at most 15 significant digits. 999999999999999.9 would need 16, rounds up to
    // 1E15, and so crosses into exponent form, which starts there; 123456789012345 is still
    // written out. On the small side 0.00001 is plain and 0.000001 becomes 1E-6. Negative zero
    // loses its sign.
    const struct {
        long double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {100, "100"},
        {-2.5L, "-2.5"},
        {1234.5L, "1234.5"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {123456789012345.0L, "123456789012345"},
        {999999999999999.9L, "1E15"},
        {1E15L, "1E15"},
        {1E20L, "1E20"},
        {-1.5E-7L, "-1.5E-7"},
        {0.00001L, "0.00001"},
        {0.000001L, "1E-6"},
        {1.25E300L, "1.25E300"},
        {1E-300L, "1E-300"},
        {INFINITY, "INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeneralNumberText(c.value), QString::fromLatin1(c.text)) << c.text;

    // Spaces are allowed around the number but not inside it, and only a point separates decimals.
    // Empty text is refused here, although ConvertValue turns it into 0. INF can be written by
    // GeneralNumberText, but "inf" is not read back.
    const struct {
        const char *text;
        bool ok;
        double value;
    } reads[] = {
        {"12", true, 12},    {" 12 ", true, 12},  {"+3", true, 3},      {"-.5", true, -0.5},
        {"5.", true, 5},     {"1e3", true, 1000}, {"1E+3", true, 1000}, {"2.5E-1", true, 0.25},
        {"", false, 0},      {" ", false, 0},     {"abc", false, 0},    {"1.2.3", false, 0},
        {"inf", false, 0},   {"nan", false, 0},   {"0x10", false, 0},   {"1e", false, 0},
        {"12abc", false, 0}, {"1 2", false, 0},   {"--1", false, 0},    {"1,5", false, 0},
    };
    for (const auto &r : reads) {
        // The odd starting value shows that a failed read leaves the output untouched.
        long double v = -99;
        EXPECT_EQ(TextToGeneralNumber(QString::fromLatin1(r.text), v), r.ok) << r.text;
        EXPECT_EQ(double(v), r.ok ? r.value : -99) << r.text;
    }
}
