/*
 * Checks the functions that decide, convert and report: logical operators, branching, tests of a
 * value's kind, and INFO. Tables compare the resulting text, and names in the formulas are looked
 * up in the shared fields. Where text cannot tell two kinds apart, as with null and an empty
 * string, a test evaluates a TParserTree itself and reads value_type. INFO is tested twice,
 * against the fixture's fixed system values and against the real machine.
 */
#include "ParserFunctionsTest.h"

// The built-in functions of logic and information.

using ParserFunctionsLogic = PinnedSystem;

namespace
{
// The three values cover the conversions: X is neither logical nor numeric, AGE is text that reads
// as a number, and FLAG is a logical word in lower case. Changing one alters the expected errors
// in several tests.
const QHash<QString, QString> fields = {
    {QStringLiteral("X"), QStringLiteral("maybe")},
    {QStringLiteral("AGE"), QStringLiteral("12")},
    {QStringLiteral("FLAG"), QStringLiteral("true")},
};
} // namespace

TEST_F(ParserFunctionsLogic, AndOrNot)
{
    // Text that spells a logical word is accepted in either case, and the numbers 0 and 1 convert
    // too. Error messages count parameters from 1, so they show which one failed to convert.
    expectValues(
        {
            {"AND(TRUE, 1)", "TRUE"},
            {"AND(TRUE, FALSE, TRUE)", "FALSE"},
            {"AND(FLAG, \"TRUE\")", "TRUE"},
            {"AND(TRUE, X)", "#ERROR AND() requires parameter 2 to be a logical value"},
            {"AND()", "#ERROR AND() requires at least one parameter"},
            {"OR(FALSE, 0)", "FALSE"},
            {"OR(FALSE, FLAG)", "TRUE"},
            // Every parameter is converted, so a faulty one wins over a TRUE anywhere.
            {"OR(TRUE, X)", "#ERROR OR() requires parameter 2 to be a logical value"},
            {"OR(X, TRUE)", "#ERROR OR() requires parameter 1 to be a logical value"},
            {"NOT(TRUE)", "FALSE"},
            {"NOT(0)", "TRUE"},
            {"NOT(X)", "#ERROR NOT() requires parameter 1 to be a logical value"},
            {"TRUE() & FALSE()", "TRUEFALSE"},
            {"TRUE(1)", "#ERROR TRUE() does not require parameters"},
        },
        names(fields));
}

TEST_F(ParserFunctionsLogic, IfAndChoose)
{
    // 1/0 yields null, not an error, so it prints as empty text where LN(0) prints its message. An
    // error in the branch not taken is dropped: IF(FALSE, LN(0), 2) gives 2. AGE holds "12", which
    // does not count as logical. CHOOSE truncates its index, so 1.9 picks the first value, and the
    // upper bound in its message is the number of values given.
    expectValues(
        {
            {"IF(1 > 2, 5)", ""},
            {"IF(TRUE, 1/0)", ""}, // a null branch gives the empty text
            {"IF(TRUE, LN(0))", "#ERROR ln() requires its parameter to be >0"},
            {"IF(FALSE, LN(0), 2)", "2"},
            {"IIF(TRUE, \"a\", \"b\")", "a"},
            {"IF(AGE, \"yes\", \"no\")", "#ERROR IF() requires parameter 1 to be a logical value"},
            {"IF(X, 1, 2)", "#ERROR IF() requires parameter 1 to be a logical value"},
            {"IF(TRUE, 1, 2, LN(0))", "1"},
            {"IF()", "#ERROR IF() requires at least one parameter"},
            {"CHOOSE(2, 10, X)", "maybe"},
            {"CHOOSE(1.9, 10, LN(0))", "10"},
            {"CHOOSE(2, 10, LN(0))", "#ERROR ln() requires its parameter to be >0"},
            {"CHOOSE(3, 10, 20)", "#ERROR first parameter of CHOOSE needs to be within 1 and 2"},
            {"CHOOSE(0, 10, 20)", "#ERROR first parameter of CHOOSE needs to be within 1 and 2"},
            {"CHOOSE(1)", "#ERROR CHOOSE() requires at least 2 parameters"},
        },
        names(fields));

    // IF evaluates both branches, CHOOSE only the chosen value; results keep their kind.
    QStringList asked;
    // Answers every name with "1" and records it, so the list shows which operands were evaluated
    // and in what order. It holds a reference to asked, which must outlive each Evaluate call.
    const TGetInfoFunc info = [&asked](const QString &id) {
        asked.append(id);
        return QStringLiteral("1");
    };
    TParserTree t(QStringLiteral("IF(TRUE, A, B)"));
    t.Evaluate(info);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The name's value looks like a number, but a looked-up name is text, and IF passes that kind
    // on unchanged.
    EXPECT_EQ(t.value_type, vtString);
    // Without this the names recorded for IF would remain and the comparison for CHOOSE would
    // fail.
    asked.clear();
    TParserTree c(QStringLiteral("CHOOSE(2, A, B, C)"));
    c.Evaluate(info);
    EXPECT_EQ(asked, QStringList{QStringLiteral("B")});
    TParserTree n(QStringLiteral("IF(FALSE, \"a\", 2)"));
    n.Evaluate();
    EXPECT_EQ(n.value_type, vtNumeric);
}

TEST_F(ParserFunctionsLogic, KindsAndConversions)
{
    // The TYPE row joins five codes, 2, 0, 16, 1 and 4, for text, null, error, number and logical.
    // N and VALUE differ on text that is not a number: N gives 0, VALUE an error. The parity tests
    // drop the fraction first, so 2.9 counts as 2.
    expectValues(
        {
            {"ISERROR(LN(0))", "TRUE"},
            {"ISERROR(1/0)", "FALSE"},
            {"ISNUMBER(AGE)", "FALSE"}, // a name's value is text
            {"ISNUMBER(12)", "TRUE"},
            {"ISNUMBER(LN(0))", "FALSE"},
            {"ISTEXT(AGE)", "TRUE"},
            {"ISLOGICAL(1 > 0)", "TRUE"},
            {"ISLOGICAL(FLAG)", "FALSE"},
            {"ISEVEN(2.9) & ISEVEN(-3) & ISODD(-3) & ISODD(0)", "TRUEFALSETRUEFALSE"},
            {"ISEVEN(X)", "#ERROR ISEVEN() requires parameter 1 to be a numeric value"},
            {"TYPE(AGE) & TYPE(1/0) & TYPE(LN(0)) & TYPE(1) & TYPE(TRUE)", "201614"},
            {"N(\"12abc\")", "0"},
            {"N(\" 12.5 \")", "12.5"},
            {"N(TRUE) + N(5)", "6"},
            {"N(LN(0))", "#ERROR ln() requires its parameter to be >0"},
            {"N(1/0) & \"|\"", "|"},
            {"T(1/4)", "0.25"},
            {"T(1 > 0)", "TRUE"},
            {"T(LN(0))", "#ERROR ln() requires its parameter to be >0"},
            {"VALUE(\"12.5\") + 1", "13.5"},
            {"VALUE(AGE)", "12"},
            {"VALUE(\"abc\")", "#ERROR VALUE() requires parameter 1 to be a numeric value"},
        },
        names(fields));

    // The text 0.25 would look the same for a number, so only value_type shows that T made a
    // string.
    TParserTree t(QStringLiteral("T(1/4)"));
    t.Evaluate();
    EXPECT_EQ(t.value_type, vtString);
    TParserTree n(QStringLiteral("N(1/0)"));
    n.Evaluate();
    EXPECT_EQ(n.value_type, vtNull);
}

TEST_F(ParserFunctionsLogic, Info)
{
    // The memory figures agree with each other: 8000 in total less 3000 available leaves 5000
    // used. Keys match regardless of case, and numfile gives 1, which can be used in arithmetic.
    expectValues({
        {"INFO(\"RELEASE\")", "11.0"},
        {"INFO(\"Release\")", "11.0"},
        {"INFO(\"numfile\") + 1", "2"},
        {"INFO(\"origin\")", "$A:$A$1"},
        {"INFO(\"osversion\")", "Windows"},
        {"INFO(\"recalc\")", "Automatic"},
        {"INFO(\"system\")", "pcdos"},
        {"INFO(\"directory\")", "/home/zolt/trees"},
        {"INFO(\"totmem\") & \" \" & INFO(\"memavail\") & \" \" & INFO(\"memused\")",
         "8000 3000 5000"},
        {"INFO(\"other\") & \"|\"", "|"},
        {"INFO()", "#ERROR INFO() requires exactly one parameter"},
    });
    // An unknown key gives null instead of an error, which the empty text in the table alone could
    // not prove.
    TParserTree t(QStringLiteral("INFO(\"other\")"));
    t.Evaluate();
    EXPECT_EQ(t.value_type, vtNull);
}

// Runs without the fixture, so INFO reports the machine's own values and only relations between
// them can be tested. The suite needs its own name because GoogleTest does not allow TEST and
// TEST_F to share one.
TEST(ParserFunctionsLogicSystem, InfoReadsTheMachine)
{
    TParserTree total(QStringLiteral("INFO(\"totmem\")"));
    total.Evaluate();
    TParserTree avail(QStringLiteral("INFO(\"memavail\")"));
    avail.Evaluate();
    // Stops the test if the total is not a number, as the comparisons of value_numeric below would
    // then mean nothing.
    ASSERT_EQ(total.value_type, vtNumeric);
    EXPECT_GT(total.value_numeric, 0);
    EXPECT_LE(avail.value_numeric, total.value_numeric);
    EXPECT_EQ(valueOf(QStringLiteral("INFO(\"directory\")")), QDir::currentPath());
}
