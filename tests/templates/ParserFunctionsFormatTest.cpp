/*
 * Checks how TEXT and FIXED turn numbers and serial dates into text, covering digit patterns,
 * sections, literals, date codes, rounding, locale and the length limit. Most tests are tables of
 * formula and expected text run under an English locale. Two of them then switch to German, so the
 * order of the statements matters: whatever follows useLocale is formatted the German way.
 */
#include "ParserFunctionsTest.h"

#include "templates/ParserFunctions.h"

// TEXT and FIXED: numbers and dates formatted with the user's locale.

using ParserFunctionsFormat = PinnedSystem;

TEST_F(ParserFunctionsFormat, TextNumberPatterns)
{
    // Each comma after the last digit place divides by 1000, so 1234567 with one comma is 1234.567
    // and prints 1,235. The double nearest 1.005 lies slightly below it, yet 1.01 is expected, so
    // rounding must work on the decimal digits. Rounding can also change the exponent: 99999 is
    // 9.9999E+4, which becomes 10.0 and must be shown as 1.0E+5. A value rounded to zero loses its
    // minus sign.
    expectValues({
        {"TEXT(1234.5, \"#,##0.00\")", "1,234.50"},
        {"TEXT(1234.5, \"0.00\")", "1234.50"},
        {"TEXT(0.256, \"0.0%\")", "25.6%"},
        {"TEXT(1234567, \"#,##0,\")", "1,235"},
        {"TEXT(1234567, \"0.0,,\")", "1.2"},
        {"TEXT(1234567.891, \"#,##0.00\")", "1,234,567.89"},
        {"TEXT(3.14159, \"0.00\")", "3.14"},
        {"TEXT(2.5, \"0\")", "3"}, // halves away from zero
        {"TEXT(-2.5, \"0\")", "-3"},
        {"TEXT(1.005, \"0.00\")", "1.01"},
        {"TEXT(9.999, \"0.00\")", "10.00"},
        {"TEXT(-0.001, \"0.00\")", "0.00"},
        {"TEXT(5, \"000\")", "005"},
        {"TEXT(5, \"#0#\")", "05"},
        {"TEXT(12345, \"0\")", "12345"}, // the whole part shows all its digits
        {"TEXT(1234, \"00-00\")", "12-34"},
        {"TEXT(0.5, \"#.##\")", ".5"},
        {"TEXT(1, \"#.##\")", "1."},
        {"TEXT(1.5, \"0.0#\")", "1.5"},
        {"TEXT(1.25, \"0.0#\")", "1.25"},
        {"TEXT(1.5, \"??.??\")", "1.5"},
        {"TEXT(0, \"#\") & \"|\"", "|"},
        {"TEXT(12345, \"0.00E+00\")", "1.23E+04"},
        {"TEXT(12345, \"0.0E-00\")", "1.2E04"},
        {"TEXT(0.00012, \"0.0E-0\")", "1.2E-4"},
        {"TEXT(0.00012, \"0.0e+0000\")", "1.2e-0004"},
        {"TEXT(99999, \"0.0E+0\")", "1.0E+5"},
        {"TEXT(12345, \"00.0E+0\")", "12.3E+3"},
        {"TEXT(0, \"0.0E+0\")", "0.0E+0"},
        {"TEXT(1E20, \"0\")", "100000000000000000000"}, // "1E20" reads as 1 then name E20
    });
}

TEST_F(ParserFunctionsFormat, TextSectionsAndLiterals)
{
    // Sections serve positive, negative and zero values in that order, and a missing or empty one
    // falls back to the first. A semicolon within quotes does not divide sections. Characters that
    // are neither format codes nor accepted literals print as x, one for each, while [Red] and the
    // pair _) print nothing.
    expectValues({
        {"TEXT(-5, \"0;(0)\")", "(-5)"}, // the second section formats the signed value
        {"TEXT(5, \"0;(0)\")", "5"},
        {"TEXT(0, \"0;(0);\"\"zero\"\"\")", "zero"},
        {"TEXT(0, \"0;(0);\")", "0"},
        {"TEXT(-1, \"0;\")", "-1"},
        {"TEXT(1, \"0;0;0;0;\")", "1"}, // a closing ";" opens no fifth section
        {"TEXT(1, \"a;b;c;d;e\")",
         "#ERROR text() cannot handle more than four sections in its format string"},
        {"TEXT(1, \"\"\"a;b;c;d;e\"\"\")", "a;b;c;d;e"},
        {"TEXT(5, \"1\")", "x"},
        {"TEXT(5, \"abc\")", "xxx"},
        {"TEXT(5, \"\"\"abc\"\"\")", "abc"},
        {"TEXT(5, \"0 \"\"units\"\"\")", "5 units"},
        {"TEXT(5, \"$0.00 (+)\")", "$5.00 (+)"},
        {"TEXT(5, \"*@\\\")", "xxx"},
        {"TEXT(1234, \"[Red]0_)\")", "1234"},
        {"TEXT(5, \"\")", ""},
        {"TEXT(\"x\", \"0\")", "#ERROR TEXT() requires parameter 1 to be a numeric value"},
        {"TEXT(1)", "#ERROR TEXT() requires exactly 2 parameters"},
    });
}

TEST_F(ParserFunctionsFormat, TextDatePatterns)
{
    // D's fraction times 86400 is about 54244.999996 seconds, just short of 15:04:05, so the
    // expected second 05 needs the fraction rounded and not simply cut off.
    const QHash<QString, QString> moment = {
        // Monday 2 January 2006, 15:04:05
        {QStringLiteral("D"), QStringLiteral("38719.6278356481")},
        // Friday 29 December 1899, 06:00: before the epoch the time still counts forward
        {QStringLiteral("OLD"), QStringLiteral("-1.25")},
    };
    // Only rows without month or day names belong here, because the list runs under both locales.
    // The code m means minutes after h and months elsewhere, and the year is padded to four
    // digits, so 812 gives 0812. Serial 10000000 lies past the year 9999 and fails.
    const std::initializer_list<FunctionCase> anyLocale = {
        {"TEXT(D, \"dd/mm/yyyy\")", "02/01/2006"},
        {"TEXT(D, \"d.m.yy\")", "2.1.06"},
        {"TEXT(D, \"yyyy-mm-dd hh:mm:ss\")", "2006-01-02 15:04:05"},
        {"TEXT(D, \"h:m:s\")", "15:4:5"},
        {"TEXT(D, \"HH:MM\")", "15:04"},
        {"TEXT(D, \"h \"\"h\"\" mm\")", "15 h 04"}, // m after h is minutes across runs
        {"TEXT(D, \"y\")", "06"},
        {"TEXT(D, \"yyy\")", "2006"},
        {"TEXT(OLD, \"yyyy-mm-dd hh:mm\")", "1899-12-29 06:00"},
        {"TEXT(DATE(812, 12, 25), \"yyyy\")", "0812"},
        {"TEXT(10000000, \"yyyy\")", "#ERROR function TEXT() could not be calculated."},
    };
    expectValues(anyLocale, names(moment));
    expectValues({{"TEXT(D, \"ddd dddd mmm mmmm\")", "Mon Monday Jan January"}}, names(moment));
    // ddddd and dddddd stand for the locale's short and long date. The expected text is taken from
    // QLocale because its wording comes from the locale data and may differ between Qt releases.
    EXPECT_EQ(
        valueOf(QStringLiteral("TEXT(D, \"ddddd dddddd\")"), names(moment)),
        QLocale(QStringLiteral("en_US")).toString(QDate(2006, 1, 2), QLocale::ShortFormat) + u' ' +
            QLocale(QStringLiteral("en_US")).toString(QDate(2006, 1, 2), QLocale::LongFormat));

    useLocale("de_DE");
    expectValues(anyLocale, names(moment)); // "/" and "." print as themselves
    expectValues({{"TEXT(D, \"dddd d. mmmm\")", "Montag 2. Januar"}}, names(moment));
}

TEST_F(ParserFunctionsFormat, TextAndFixedFollowTheLocale)
{
    const std::initializer_list<FunctionCase> english = {
        {"TEXT(1234.5, \"#,##0.00\")", "1,234.50"},
        {"FIXED(-123456.789)", "-123,456.79"},
        {"FIXED(1234.5678, 3)", "1,234.568"},
        {"FIXED(1234.5678)", "1,234.57"},
    };
    expectValues(english);
    // A pattern keeps "," for grouping and "." for the decimal point in both locales; only the
    // printed signs change. Rows expecting English output must therefore run before this call.
    useLocale("de_DE");
    expectValues({
        {"TEXT(1234.5, \"#,##0.00\")", "1.234,50"},
        {"TEXT(0.5, \"0.0%\")", "50,0%"},
        {"FIXED(-123456.789)", "-123.456,79"},
        {"FIXED(1234.5678, 3)", "1.234,568"},
        {"FIXED(1234.5678, 1, TRUE)", "1234,6"},
    });
}

TEST_F(ParserFunctionsFormat, Fixed)
{
    // A negative count of decimals rounds to the left of the point: with -2, 1234.5 goes to the
    // nearest hundred, 1,200, and 49 to 0. Halves move away from zero, so -0.5 gives -1. A TRUE
    // third parameter leaves out the grouping.
    expectValues({
        {"FIXED(1234, 0, TRUE)", "1234"},
        {"FIXED(1234, 0)", "1,234"},
        {"FIXED(123, 0)", "123"},
        {"FIXED(-123, 0)", "-123"}, // no separator after the minus sign
        {"FIXED(0.5, 0)", "1"},
        {"FIXED(-0.5, 0)", "-1"},
        {"FIXED(-0.001)", "0.00"},
        {"FIXED(1.005)", "1.01"},
        {"FIXED(0.125, 2)", "0.13"},
        {"FIXED(1234.5, -2)", "1,200"},
        {"FIXED(49, -2)", "0"},
        {"FIXED(1, 20)", "1.00000000000000000000"},
        {"FIXED(1, 2, 3, 4)", "#ERROR fixed() requires between one and three parameters"},
        {"FIXED()", "#ERROR FIXED() requires at least one parameter"},
        {"FIXED(1, 2, \"x\")", "#ERROR FIXED() requires parameter 3 to be a logical value"},
        {"FIXED(1, 2000000)", "#ERROR fixed() cannot make a text longer than 1048576 characters"},
    });
    // Ties the number written in the expected messages to the constant, so changing the limit
    // stops the build here until the texts are adapted.
    static_assert(MaxFunctionTextLength == 1048576);
}

// The format is only 20000 characters, 10000 runs of "0 ", but 10^300 has 301 digits. The output
// would reach about three million characters, so the limit has to be applied to the result and not
// just to the format.
TEST_F(ParserFunctionsFormat, LongFormatsStopAtTheLengthLimit)
{
    // Every run of a format prints the whole number again.
    TParserTree t(QStringLiteral("TEXT(10^300, REPT(REPT(\"0 \", 1000), 10))"));
    t.Evaluate();
    EXPECT_EQ(t.GetValueStr(),
              QStringLiteral("#ERROR text() cannot make a text longer than 1048576 characters"));
}
