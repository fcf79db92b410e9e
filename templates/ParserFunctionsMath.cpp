// Built-in functions of numbers.

#include "templates/ParserFunctionsIntern.h"

#include "platform/Random.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace builtins
{

namespace
{

constexpr long double Pi = 3.1415926535897932385L;

// Zero gives 0, so formulas that round a magnitude and multiply by sign(x) yield 0 for x = 0.
long double sign(long double x)
{
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// Floor as a 32-bit count, clamped to that range.
int wholeFloor(long double v)
{
    // The floor has to come first because whole() cuts toward zero: -2.5 must become -3, while
    // whole() alone would give -2.
    return whole(std::floor(v));
}

// The count check and every parameter a number.
bool numbers(TParserTree *p, int count)
{
    p->CheckParamCt(count);
    checkAll(p, vtNumeric);
    return ok(p);
}

bool atLeastOneNumber(TParserTree *p)
{
    p->CheckParamCtMin(1);
    checkAll(p, vtNumeric);
    return ok(p);
}

// A one-parameter function without range checks.
template <long double (*F)(long double)> void unary(TParserTree *p)
{
    if (numbers(p, 1)) setNumber(p, F(num(p, 0)));
}

// This and the small functions below give unary a plain function of one fixed signature to take as
// its template argument, and pin the long double overload of the library function.
long double fabsL(long double x)
{
    return std::fabs(x);
}
long double asinhL(long double x)
{
    return std::asinh(x);
}
long double atanL(long double x)
{
    return std::atan(x);
}
long double cosL(long double x)
{
    return std::cos(x);
}
long double coshL(long double x)
{
    return std::cosh(x);
}
long double degreesL(long double x)
{
    return x * 57.295779513082320877L;
}
long double expL(long double x)
{
    return std::exp(x);
}
long double floorL(long double x)
{
    return std::floor(x);
}
long double radiansL(long double x)
{
    return x * 0.017453292519943295769L;
}
long double signL(long double x)
{
    return sign(x);
}
long double sinL(long double x)
{
    return std::sin(x);
}
long double sinhL(long double x)
{
    return std::sinh(x);
}
long double tanL(long double x)
{
    return std::tan(x);
}
long double tanhL(long double x)
{
    return std::tanh(x);
}
long double truncL(long double x)
{
    return std::trunc(x);
}

// Rounds away from zero to an even number: the magnitude is halved, rounded up and doubled. For 3
// that is 1.5, 2, 4; for -1 it is 0.5, 1, 2 and, with the sign, -2.
long double evenL(long double x)
{
    return sign(x) * 2 * std::ceil(std::fabs(x) / 2);
}

long double oddL(long double x)
{
    // c is the smallest even number not below |x|, so the odd candidates are c - 1 and c + 1. For
    // 2.5, c is 4 and 3 is large enough; for 1.5, c is 2 and 1 is too small, so the result is 3.
    const long double c = 2 * std::ceil(std::fabs(x) / 2);
    return sign(x) * (c - 1 >= std::fabs(x) ? c - 1 : c + 1);
}

// A one-parameter function whose parameter must pass a range check first.
void ranged(TParserTree *p, bool (*inRange)(long double), const char *message,
            long double (*f)(long double))
{
    if (!numbers(p, 1)) return;
    // Tested before f runs, so that the user gets the specific message and not the general
    // calculation failure that a NaN would cause in setNumber.
    if (!inRange(num(p, 0))) {
        setError(p, QString::fromLatin1(message));
        return;
    }
    setNumber(p, f(num(p, 0)));
}

void fnAcos(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x >= -1 && x <= 1; },
        "acos() is defined only between -1 and 1", [](long double x) { return std::acos(x); });
}

void fnAcosh(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x >= 1; }, "acosh() is defined only for values >=1",
        [](long double x) { return std::acosh(x); });
}

void fnAsin(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x >= -1 && x <= 1; },
        "asin() is defined only between -1 and 1", [](long double x) { return std::asin(x); });
}

void fnAtanh(TParserTree *p)
{
    // At -1 and 1 the result is infinite: a calculation failure.
    ranged(
        p, [](long double x) { return x >= -1 && x <= 1; },
        "atanh() is defined only between -1 and 1", [](long double x) { return std::atanh(x); });
}

void fnLn(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x > 0; }, "ln() requires its parameter to be >0",
        [](long double x) { return std::log(x); });
}

void fnLog10(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x > 0; }, "log10() requires its parameter to be >0",
        [](long double x) { return std::log10(x); });
}

void fnSqrt(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x >= 0; }, "sqrt() requires its parameter to be positive",
        [](long double x) { return std::sqrt(x); });
}

void fnSqrtPi(TParserTree *p)
{
    ranged(
        p, [](long double x) { return x >= 0; }, "sqrtpi() requires its parameter to be positive",
        [](long double x) { return std::sqrt(x * Pi); });
}

// n! by multiplication; the loop ends as soon as the product overflows.
long double stepProduct(long double first, long double step, long double last)
{
    // An empty range leaves 1, which is how the factorials of 0 and 1 come out right when first is
    // 2. last may have a fraction: up to 4.7 the factors are 2, 3 and 4, giving 24.
    long double r = 1;
    for (long double i = first; i <= last; i += step) {
        r *= i;
        if (std::isinf(r)) fail("product overflow");
    }
    return r;
}

void fnFact(TParserTree *p)
{
    if (!numbers(p, 1)) return;
    const long double n = num(p, 0);
    if (n < 0) {
        setError(p, QStringLiteral("fact() requires its parameter to be >= 0"));
        return;
    }
    setNumber(p, stepProduct(2, 1, n));
}

void fnFactDouble(TParserTree *p)
{
    if (!numbers(p, 1)) return;
    const long double n = num(p, 0);
    if (n < 0) {
        setError(p, QStringLiteral("factdouble() requires its parameter to be >= 0"));
        return;
    }
    // The factors must have the parity of n cut to a whole number: 7 starts at 1 and gives 1 * 3 *
    // 5 * 7 = 105, 6 starts at 2 and gives 48.
    const long double start = std::fmod(std::floor(n), 2.0L) == 1 ? 1 : 2;
    setNumber(p, stepProduct(start, 2, n));
}

void fnCombin(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const int n = whole(num(p, 0));
    const int k = whole(num(p, 1));
    if (n < 0) {
        setError(p, QStringLiteral("combin() requires the first parameter to be >=0"));
        return;
    }
    if (k < 0) {
        setError(p, QStringLiteral("combin() requires the second parameter to be >=0"));
        return;
    }
    if (n < k) {
        setError(p, QStringLiteral("combin() requires the first parameter to be >= the second"));
        return;
    }
    // n! / (k! (n-k)!) as a running product, so that no factorial on the way overflows
    // where the result does not; each step stays a whole number.
    const int m = std::min(k, n - k);
    // Multiplying before dividing matters: after step i, c is the number of ways to choose i from
    // n - m + i, so the division leaves no remainder. For 5 and 2 the steps are 1 * 4 / 1 = 4 and
    // 4 * 5 / 2 = 10. Taking the smaller of k and n - k as m keeps the loop short: 50 over 48
    // needs two steps.
    long double c = 1;
    for (int i = 1; i <= m; ++i) {
        c = c * (n - m + i) / i;
        if (std::isinf(c)) fail("combin overflow");
    }
    setNumber(p, c);
}

void fnAtan2(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double x = num(p, 0), y = num(p, 1);
    if (x == 0 && y == 0) {
        setError(p, QStringLiteral("atan2() needs at least one parameter <>0"));
        return;
    }
    // The template function takes x first, std::atan2 takes y first, so the arguments are swapped
    // on purpose. Parameters 0 and 1 give half of Pi.
    setNumber(p, std::atan2(y, x));
}

void fnCeiling(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double x = num(p, 0), s = num(p, 1);
    // Rounds the magnitude and puts the sign back, so with a step of 2 the value 2.5 gives 4 and
    // -2.5 gives -4. A step of 0 ends as NaN, which setNumber reports as a calculation failure.
    setNumber(p, sign(x) * std::ceil(std::fabs(x) / s) * s);
}

void fnFloor(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double x = num(p, 0), s = num(p, 1);
    // An x of 0 passes with a step of either sign. A step of 0 with any other x is stopped here
    // too, because sign(0) differs from 1 and -1.
    if (x != 0 && sign(x) != sign(s)) {
        setError(p, QStringLiteral("floor() requires both parameters to have the same sign"));
        return;
    }
    setNumber(p, sign(x) * std::floor(std::fabs(x) / s) * s);
}

// Euclid's algorithm on whole, non-negative values. If one argument is 0 the other is returned,
// which fnGcd and fnLcm rely on. For 12 and 18 the pairs run (18, 12), (12, 6), (6, 0), giving 6.
long double gcdOf(long double a, long double b)
{
    while (b != 0) {
        const long double t = std::fmod(a, b);
        a = b;
        b = t;
    }
    return a;
}

// The whole values of GCD and LCM, or false with the error of the first negative one.
bool wholeNonNegatives(TParserTree *p, const char *name, QList<long double> &values)
{
    if (!atLeastOneNumber(p)) return false;
    for (int i = 0; i < p->ParamCount(); ++i) {
        // Tested before the fraction is cut, so -0.5 is an error and does not slip through as 0.
        if (num(p, i) < 0) {
            setError(p, QString::fromLatin1(name) + QStringLiteral("() requires parameter ") +
                            QString::number(i) + QStringLiteral(" to be >=0"));
            return false;
        }
        values.append(std::trunc(num(p, i)));
    }
    return true;
}

void fnGcd(TParserTree *p)
{
    QList<long double> values;
    if (!wholeNonNegatives(p, "gcd", values)) return;
    // 0 is the neutral start, as gcdOf(v, 0) is v. If all values are 0, the result is 0.
    long double g = 0;
    for (long double v : values)
        g = gcdOf(v, g);
    setNumber(p, g);
}

void fnLcm(TParserTree *p)
{
    QList<long double> values;
    if (!wholeNonNegatives(p, "lcm", values)) return;
    // Only zeros have no common multiple: a calculation failure, for one zero as for
    // two (two in a row would divide 0 by 0).
    if (std::all_of(values.cbegin(), values.cend(), [](long double d) { return d == 0; }))
        fail("lcm of zeros");
    // Folds the values in one by one: for 4 and 6, c becomes 4 and then 4 * 6 / 2 = 12. A single 0
    // among other values makes the result 0. The isfinite test in the loop catches overflow as
    // well as the NaN from dividing 0 by 0.
    long double c = 1;
    for (long double d : values) {
        c = c * d / gcdOf(d, c);
        if (!std::isfinite(c)) fail("lcm overflow");
    }
    setNumber(p, c);
}

void fnLog(TParserTree *p)
{
    p->CheckParamCtMin(1);
    if (ok(p) && p->ParamCount() > 2) {
        setError(p, QStringLiteral("log() requires one or two parameters"));
        return;
    }
    checkAll(p, vtNumeric);
    if (!ok(p)) return;
    const long double x = num(p, 0);
    const long double base = p->HasParam(1) ? num(p, 1) : 10;
    if (x <= 0 || base <= 0) {
        setError(p, QStringLiteral("log() requires both parameters to be >0"));
        return;
    }
    // A base of 1 has the logarithm 0, so the division gives an infinite value or NaN and
    // setNumber reports a calculation failure.
    setNumber(p, std::log(x) / std::log(base));
}

void fnMax(TParserTree *p)
{
    if (!atLeastOneNumber(p)) return;
    // Starts from the first parameter and not from 0, so that a list of negative numbers works: -3
    // and -5 give -3. The count check above guarantees that parameter 0 exists.
    long double m = num(p, 0);
    for (int i = 1; i < p->ParamCount(); ++i)
        m = std::max(m, num(p, i));
    setNumber(p, m);
}

void fnMin(TParserTree *p)
{
    if (!atLeastOneNumber(p)) return;
    long double m = num(p, 0);
    for (int i = 1; i < p->ParamCount(); ++i)
        m = std::min(m, num(p, i));
    setNumber(p, m);
}

void fnProduct(TParserTree *p)
{
    if (!atLeastOneNumber(p)) return;
    long double r = 1;
    for (int i = 0; i < p->ParamCount(); ++i)
        r *= num(p, i);
    setNumber(p, r);
}

void fnSum(TParserTree *p)
{
    if (!atLeastOneNumber(p)) return;
    long double r = 0;
    for (int i = 0; i < p->ParamCount(); ++i)
        r += num(p, i);
    setNumber(p, r);
}

void fnMod(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double a = num(p, 0), b = num(p, 1);
    if (b == 0) {
        setError(p, QStringLiteral("mod() requires the second parameter to be <>0"));
        return;
    }
    // Using the floor of the quotient gives the result the sign of b, unlike std::fmod: -7 and 3
    // give -7 + 9 = 2, and 7 and -3 give 7 - 9 = -2.
    setNumber(p, a - std::floor(a / b) * b);
}

void fnQuotient(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double a = num(p, 0), b = num(p, 1);
    if (b == 0) {
        setError(p, QStringLiteral("quotient() requires the second parameter to be <>0"));
        return;
    }
    setNumber(p, sign(a) * std::floor(std::fabs(a) / b));
}

void fnPi(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) setNumber(p, Pi);
}

void fnPower(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double a = num(p, 0), b = num(p, 1);
    long double r;
    // The order of the cases matters. b == 0 comes first, so 0 to the power 0 is 1. Whole
    // exponents go to IntegerPower, which lets negative bases work, and what remains for the
    // logarithm is a fractional exponent.
    if (b == 0)
        r = 1;
    else if (a == 0 && b > 0)
        r = 0;
    else if (b == std::trunc(b))
        r = IntegerPower(a, b); // 0 to a negative power is infinite: a failure
    else
        r = std::exp(b * std::log(a)); // a negative base gives NaN: a failure
    setNumber(p, r);
}

void fnRand(TParserTree *p)
{
    p->CheckParamCt(0);
    if (ok(p)) setNumber(p, zolt::Random::next());
}

void fnRandBetween(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    // Both bounds fit 32 bits, but their difference may not: the full range spans 4294967295.
    // Hence the 64-bit variables.
    const qint64 bottom = wholeFloor(num(p, 0));
    const qint64 top = wholeFloor(num(p, 1));
    if (top < bottom) {
        setError(p, QStringLiteral("randbetween() requires the second parameter to be >= the "
                                   "first"));
        return;
    }
    const qint64 span = top - bottom;
    // There are span + 1 possible results. For 1 to 6 the span is 5, and a random value of 0.5
    // gives floor(3.0) = 3, so the result is 4. The std::min below keeps the result at or below
    // top even if the product should reach span + 1.
    const qint64 offset = qint64(std::floor(zolt::Random::next() * double(span + 1)));
    setNumber(p, bottom + std::min(offset, span));
}

// Directions refer to the magnitude: Down goes toward zero, Up away from zero, and Nearest sends
// halves away from zero. So Down turns -2.7 into -2, and Up turns -2.1 into -3.
enum class Rounding { Nearest, Down, Up };

// A value a hair off a multiple of 0.5, as binary fractions leave 0.3 * 100, counts as
// that multiple: otherwise ROUNDUP(0.3, 2) would give 0.31.
long double snapToHalf(long double y)
{
    // z is the multiple of 0.5 closest to y. Halves count as well as whole numbers because Nearest
    // decides at them. The tolerance is relative to y, and the isfinite test covers a y so large
    // that doubling it overflows.
    const long double z = std::nearbyint(y * 2) / 2;
    if (std::isfinite(z) && std::fabs(y - z) <= std::fabs(y) * 1e-17L) return z;
    return y;
}

long double roundTo(long double x, int digits, Rounding mode)
{
    // The scale is a power of ten with a non-negative exponent; for negative digits the value is
    // divided by it, which avoids inexact factors such as 0.01. 1234 with -2 digits becomes 12.34,
    // then 12, then 1200. The cast to qint64 is needed because whole() may return the smallest
    // int, whose absolute value does not fit an int.
    const long double scale = IntegerPower(10, std::abs(qint64(digits)));
    long double y = snapToHalf(digits >= 0 ? x * scale : x / scale);
    switch (mode) {
    case Rounding::Nearest:
        // From 2^63 on every value is whole, and adding 0.5 would round to even.
        if (std::fabs(y) < 9223372036854775808.0L) y = std::trunc(y + (y >= 0 ? 0.5L : -0.5L));
        break;
    case Rounding::Down:
        y = sign(y) * std::floor(std::fabs(y));
        break;
    case Rounding::Up:
        y = sign(y) * std::ceil(std::fabs(y));
        break;
    }
    return digits >= 0 ? y / scale : y * scale;
}

template <Rounding Mode> void fnRound(TParserTree *p)
{
    if (!numbers(p, 2)) return;
    const long double d = num(p, 1);
    int digits;
    // A fractional digit count is itself rounded in the direction of the function: 1.5 means 1
    // digit for ROUNDDOWN and 2 for ROUNDUP.
    switch (Mode) {
    case Rounding::Nearest:
        digits = whole(std::nearbyint(d));
        break;
    case Rounding::Down:
        digits = whole(std::floor(d));
        break;
    default:
        digits = whole(std::ceil(d));
        break;
    }
    // The limit of 20 digits either way applies to ROUNDDOWN and ROUNDUP. ROUND has no limit here,
    // and a result that is not finite is caught by setNumber.
    if (Mode != Rounding::Nearest && (digits < -20 || digits > 20)) fail("digits out of range");
    setNumber(p, roundTo(num(p, 0), digits, Mode));
}

} // namespace

void RegisterMathFunctions()
{
    // Functions of one number without a range check are bound through unary; the others have a
    // handler of their own. INT is the floor and TRUNC cuts toward zero, so for -2.5 they give -3
    // and -2.
    const struct {
        const char *name;
        TBuiltinFunction fn;
    } table[] = {
        {"ABS", unary<fabsL>},
        {"ACOS", fnAcos},
        {"ACOSH", fnAcosh},
        {"ASIN", fnAsin},
        {"ASINH", unary<asinhL>},
        {"ATAN", unary<atanL>},
        {"ATAN2", fnAtan2},
        {"ATANH", fnAtanh},
        {"CEILING", fnCeiling},
        {"COMBIN", fnCombin},
        {"COS", unary<cosL>},
        {"COSH", unary<coshL>},
        {"DEGREES", unary<degreesL>},
        {"EVEN", unary<evenL>},
        {"EXP", unary<expL>},
        {"FACT", fnFact},
        {"FACTDOUBLE", fnFactDouble},
        {"FLOOR", fnFloor},
        {"GCD", fnGcd},
        {"INT", unary<floorL>},
        {"LCM", fnLcm},
        {"LN", fnLn},
        {"LOG", fnLog},
        {"LOG10", fnLog10},
        {"MAX", fnMax},
        {"MIN", fnMin},
        {"MOD", fnMod},
        {"ODD", unary<oddL>},
        {"PI", fnPi},
        {"POWER", fnPower},
        {"PRODUCT", fnProduct},
        {"QUOTIENT", fnQuotient},
        {"RADIANS", unary<radiansL>},
        {"RAND", fnRand},
        {"RANDBETWEEN", fnRandBetween},
        {"ROUND", fnRound<Rounding::Nearest>},
        {"ROUNDDOWN", fnRound<Rounding::Down>},
        {"ROUNDUP", fnRound<Rounding::Up>},
        {"SIGN", unary<signL>},
        {"SIN", unary<sinL>},
        {"SINH", unary<sinhL>},
        {"SQRT", fnSqrt},
        {"SQRTPI", fnSqrtPi},
        {"SUM", fnSum},
        {"TAN", unary<tanL>},
        {"TANH", unary<tanhL>},
        {"TRUNC", unary<truncL>},
    };
    for (const auto &row : table)
        RegisterBuiltinFunction(QString::fromLatin1(row.name), row.fn);
}

} // namespace builtins
