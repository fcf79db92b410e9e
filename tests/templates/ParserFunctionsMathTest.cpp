/*
 * Evaluates short code texts and compares the resulting value text, covering elementary functions,
 * signs, powers, lists, rounding and random numbers. Each table row goes through expectValues,
 * which parses and evaluates a tree of its own, so a row does not depend on the one before it.
 * Errors are values too: they come back as text beginning with #ERROR, which lets results and
 * refusals share a table. The fixture fixes the locale and supplies the random number; the final
 * test runs without it to reach the system generator.
 */
#include "ParserFunctionsTest.h"

// The built-in functions of numbers.

using ParserFunctionsMath = PinnedSystem;

// The wording shows which stage refused a call. The general count and type checks write the
// function name in capitals, checks made for a single function write it in small letters, and
// "could not be calculated" marks arguments that passed the checks but gave no finite result.
// ATANH(1) is such a case: 1 is let through, yet the result is infinite.
TEST_F(ParserFunctionsMath, ElementaryFunctionsAndTheirRanges)
{
    // INT rounds down and TRUNC cuts toward zero, so they part on negative numbers: INT(-2.5) is
    // -3 while TRUNC(-2.7) is -2. The SIGN row joins -1, 0 and 1 into the text -101.
    expectValues({
        {"ABS(-2.5)", "2.5"},
        {"ABS(\"-3\")", "3"},
        {"ABS()", "#ERROR ABS() requires exactly one parameter"},
        {"ABS(1, 2)", "#ERROR ABS() requires exactly one parameter"},
        {"ABS(\"x\")", "#ERROR ABS() requires parameter 1 to be a numeric value"},
        {"ACOS(1)", "0"},
        {"ACOS(-1.5)", "#ERROR acos() is defined only between -1 and 1"},
        {"ACOSH(1)", "0"},
        {"ACOSH(0.5)", "#ERROR acosh() is defined only for values >=1"},
        {"ASIN(2)", "#ERROR asin() is defined only between -1 and 1"},
        {"ASINH(0)", "0"},
        {"ATAN(1)", "0.785398163397448"},
        {"ATANH(0)", "0"},
        {"ATANH(2)", "#ERROR atanh() is defined only between -1 and 1"},
        {"ATANH(1)", "#ERROR function ATANH() could not be calculated."},
        {"COS(0) + COSH(0) + SIN(0) + SINH(0) + TAN(0) + TANH(0)", "2"},
        {"DEGREES(PI())", "180"},
        {"RADIANS(180)", "3.14159265358979"},
        {"EXP(1)", "2.71828182845905"},
        {"EXP(100000)", "#ERROR function EXP() could not be calculated."},
        {"LN(0)", "#ERROR ln() requires its parameter to be >0"},
        {"LN(0, 2)", "#ERROR LN() requires exactly one parameter"}, // the count check wins
        {"LOG10(1000)", "3"},
        {"LOG10(-1)", "#ERROR log10() requires its parameter to be >0"},
        {"LOG(100)", "2"},
        {"LOG(8, 2)", "3"},
        {"LOG()", "#ERROR LOG() requires at least one parameter"},
        {"LOG(1, 2, 3)", "#ERROR log() requires one or two parameters"},
        {"LOG(8, 0)", "#ERROR log() requires both parameters to be >0"},
        {"LOG(8, 1)", "#ERROR function LOG() could not be calculated."},
        {"PI()", "3.14159265358979"},
        {"PI(1)", "#ERROR PI() does not require parameters"},
        {"SIGN(-3) & SIGN(0) & SIGN(0.1)", "-101"},
        {"SQRT(16)", "4"},
        {"SQRT(-1)", "#ERROR sqrt() requires its parameter to be positive"},
        {"SQRTPI(1)", "1.77245385090552"},
        {"SQRTPI(-1)", "#ERROR sqrtpi() requires its parameter to be positive"},
        {"INT(-2.5) & \" \" & INT(2.5)", "-3 2"},
        {"TRUNC(-2.7)", "-2"},
        {"TRUNC(1, 2)", "#ERROR TRUNC() requires exactly one parameter"},
    });
}

TEST_F(ParserFunctionsMath, ArgumentOrderAndSigns)
{
    // MOD takes the sign of the divisor: -7 lies 2 above -9, the next lower multiple of 3, and 7
    // lies 2 below 9, which gives -2 for the divisor -3. EVEN and ODD move away from zero, so
    // EVEN(-1) is -2 and ODD(-2) is -3, but 0 stays 0 in both.
    expectValues({
        // ATAN2 takes x first, then y.
        {"ATAN2(1, 0)", "0"},
        {"ATAN2(0, 1)", "1.5707963267949"},
        {"ATAN2(-1, 0)", "3.14159265358979"},
        {"ATAN2(0, -1)", "-1.5707963267949"},
        {"ATAN2(0, 0)", "#ERROR atan2() needs at least one parameter <>0"},
        {"QUOTIENT(7, 2)", "3"},
        {"QUOTIENT(7, -2)", "-4"},
        {"QUOTIENT(-7, 2)", "-3"},
        {"QUOTIENT(1, 0)", "#ERROR quotient() requires the second parameter to be <>0"},
        {"MOD(-7, 3)", "2"},
        {"MOD(7, -3)", "-2"},
        {"MOD(7.5, 2)", "1.5"},
        {"MOD(1, 0)", "#ERROR mod() requires the second parameter to be <>0"},
        {"CEILING(2.1, 1)", "3"},
        {"CEILING(-2.5, 2)", "-4"},
        {"CEILING(1, 0)", "#ERROR function CEILING() could not be calculated."},
        {"FLOOR(2.9, 1)", "2"},
        {"FLOOR(-2.5, -2)", "-4"},
        {"FLOOR(0, 5)", "0"},
        {"FLOOR(2.5, -1)", "#ERROR floor() requires both parameters to have the same sign"},
        {"FLOOR(1, 0)", "#ERROR floor() requires both parameters to have the same sign"},
        {"EVEN(1.5) & \" \" & EVEN(3) & \" \" & EVEN(-1) & \" \" & EVEN(0)", "2 4 -2 0"},
        {"ODD(1.5) & \" \" & ODD(2) & \" \" & ODD(1) & \" \" & ODD(-2) & \" \" & ODD(0)",
         "3 3 1 -3 0"},
    });
}

TEST_F(ParserFunctionsMath, PowersFactorialsAndCombinations)
{
    // Fractions are cut off before counting: FACT(3.7) is 3! = 6 and COMBIN(5.9, 2.9) is COMBIN(5,
    // 2) = 10. FACTDOUBLE steps by two, 7*5*3*1 = 105 and 6*4*2 = 48. The result near 2E600 lies
    // far beyond the 1.8E308 a 64-bit double can hold, so that row needs numbers kept in a wider
    // type.
    expectValues({
        {"POWER(0, 0)", "1"}, // the operator ^ gives 0
        {"0^0", "0"},
        {"POWER(0, 2)", "0"},
        {"POWER(2, 10)", "1024"},
        {"POWER(2, -1)", "0.5"},
        {"POWER(-2, 3)", "-8"},
        {"POWER(4, 0.5)", "2"},
        {"POWER(0, -1)", "#ERROR function POWER() could not be calculated."},
        {"POWER(-8, 1/3)", "#ERROR function POWER() could not be calculated."},
        {"POWER(10, 5000)", "#ERROR function POWER() could not be calculated."},
        {"FACT(3.7)", "6"},
        {"FACT(0)", "1"},
        {"FACT(170)", "7.257415615308E306"},
        {"FACT(-1)", "#ERROR fact() requires its parameter to be >= 0"},
        // The product stops at the overflow instead of counting to a billion.
        {"FACT(1000000000)", "#ERROR function FACT() could not be calculated."},
        {"FACTDOUBLE(7)", "105"},
        {"FACTDOUBLE(6)", "48"},
        {"FACTDOUBLE(0)", "1"},
        {"FACTDOUBLE(1000000000)", "#ERROR function FACTDOUBLE() could not be calculated."},
        {"FACTDOUBLE(-1)", "#ERROR factdouble() requires its parameter to be >= 0"},
        {"COMBIN(5, 2)", "10"},
        {"COMBIN(5.9, 2.9)", "10"},
        {"COMBIN(60, 30)", "1.18264581564861E17"},
        {"COMBIN(2000, 1000)", "2.04815162698949E600"}, // the factorials alone overflow
        {"COMBIN(2000000000, 1000000000)", "#ERROR function COMBIN() could not be calculated."},
        {"COMBIN(-1, 0)", "#ERROR combin() requires the first parameter to be >=0"},
        {"COMBIN(1, -1)", "#ERROR combin() requires the second parameter to be >=0"},
        {"COMBIN(2, 3)", "#ERROR combin() requires the first parameter to be >= the second"},
    });
}

TEST_F(ParserFunctionsMath, ListsGcdAndLcm)
{
    // Parameters are examined from left to right, and an error already inside one is handed on:
    // LN(0) in second place hides the complaint about "x" in third. GCD(7.9, 2.1) shows that
    // fractions are cut, not rounded, since 7 and 2 give 1 while 8 and 2 would give 2. The gcd()
    // and lcm() messages count parameters from 0, the SUM() message from 1.
    expectValues({
        {"SUM(1, \"2\", TRUE)", "4"},
        {"SUM(1, \"x\")", "#ERROR SUM() requires parameter 2 to be a numeric value"},
        {"SUM(1, LN(0), \"x\")", "#ERROR ln() requires its parameter to be >0"},
        {"SUM()", "#ERROR SUM() requires at least one parameter"},
        {"PRODUCT(2, 3, 4)", "24"},
        {"MAX(1, 3, 2) & \" \" & MIN(1, -3, 2)", "3 -3"},
        {"MAX()", "#ERROR MAX() requires at least one parameter"},
        {"GCD(12, 18)", "6"},
        {"GCD(7.9, 2.1)", "1"},
        {"GCD(0, 0)", "0"},
        {"GCD(12, -4)", "#ERROR gcd() requires parameter 1 to be >=0"},
        {"GCD(-12, 4)", "#ERROR gcd() requires parameter 0 to be >=0"},
        {"LCM(4, 6)", "12"},
        {"LCM(4, 6, 10)", "60"},
        {"LCM(0, 0)", "#ERROR function LCM() could not be calculated."},
        {"LCM(0)", "#ERROR function LCM() could not be calculated."},
        {"LCM(3, -1)", "#ERROR lcm() requires parameter 1 to be >=0"},
    });
}

TEST_F(ParserFunctionsMath, Rounding)
{
    // ROUND takes halves away from zero, hence 3 and -3 for 2.5 and -2.5, and a negative digit
    // count rounds left of the decimal point. Numbers such as 1.005 have no exact binary form, so
    // plain scaling and cutting could miss the expected 1.01. A fractional digit count is itself
    // rounded in the manner of the function called.
    expectValues({
        {"ROUND(2.5, 0)", "3"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(1234.5, -2)", "1200"},
        {"ROUND(1.25, 1)", "1.3"},
        {"ROUND(1.005, 2)", "1.01"},
        {"ROUND(2.345, 2.5)", "2.35"}, // the digit count rounds halves to even: 2
        {"ROUND(2.345, 3.5)", "2.345"},
        {"ROUND(1, 30)", "1"},
        {"ROUNDDOWN(-2.7, 0)", "-2"},
        {"ROUNDDOWN(1.99, 1.9)", "1.9"}, // digit count rounded down: 1
        {"ROUNDDOWN(1234, -2)", "1200"},
        {"ROUNDUP(-2.1, 0)", "-3"},
        {"ROUNDUP(1.11, 0.1)", "1.2"}, // digit count rounded up: 1
        {"ROUNDUP(0.3, 2)", "0.3"},    // 0.3 * 100 is a hair above 30 in binary
        {"ROUNDUP(1.1, 1)", "1.1"},
        {"ROUNDDOWN(1, 21)", "#ERROR function ROUNDDOWN() could not be calculated."},
        {"ROUNDUP(1, -21)", "#ERROR function ROUNDUP() could not be calculated."},
        {"ROUND(1)", "#ERROR ROUND() requires exactly 2 parameters"},
    });
    // Rounding changes nothing that outlives the call.
    EXPECT_EQ(valueOf(QStringLiteral("ROUNDDOWN(2.5, 0) & \" \" & 1/3")),
              QStringLiteral("2 0.333333333333333"));
}

TEST_F(ParserFunctionsMath, RandomNumbersFromTheReplaceableGenerator)
{
    // The source installed by the fixture reads this member at each call, so assigning it between
    // tables is enough. With 0.5, RANDBETWEEN(1, 6) is 1 plus the whole part of 0.5 * 6, that is
    // 4.
    random = 0.5;
    expectValues({{"RAND()", "0.5"}, {"RANDBETWEEN(1, 6)", "4"}, {"RANDBETWEEN(1.7, 3.2)", "2"}});
    // Just below 1 the upper bound must be reached but not passed: 0.999999 * 6 is 5.999994, its
    // whole part 5, and 1 + 5 gives 6.
    random = 0.999999;
    expectValues({{"RANDBETWEEN(1, 6)", "6"}, {"RANDBETWEEN(-3, -3)", "-3"}});
    // Zero must give the lower bound itself, here -5. Reversed bounds are refused and not swapped.
    random = 0;
    expectValues({
        {"RANDBETWEEN(-5, 5)", "-5"},
        {"RANDBETWEEN(5, 1)", "#ERROR randbetween() requires the second parameter to be >= the "
                              "first"},
        {"RAND(1)", "#ERROR RAND() does not require parameters"},
    });
}

TEST(ParserFunctionsMathSystem, SystemGeneratorStaysWithinItsRange)
{
    // The values differ from run to run, so only their range can be checked. Many rounds make it
    // likely that each of the three whole numbers turns up.
    for (int i = 0; i < 200; ++i) {
        TParserTree t(QStringLiteral("RAND() & \" \" & RANDBETWEEN(1, 3)"));
        t.Evaluate();
        const QStringList parts = t.GetValueStr().split(u' ');
        // This must be an ASSERT: it leaves the test before parts[0] and parts[1] are read from a
        // list that is too short.
        ASSERT_EQ(parts.size(), 2);
        const double r = parts[0].toDouble();
        EXPECT_TRUE(r >= 0 && r < 1) << r;
        EXPECT_TRUE(parts[1] == u"1" || parts[1] == u"2" || parts[1] == u"3");
    }
}
