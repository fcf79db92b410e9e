/*
 * Checks the model's text helpers against tables of input and expected output: call-name
 * underscores, HTML to plain text, number padding, and coordinates as degrees or Maidenhead
 * locators. Some tests feed one function's result into its inverse, so a change of format on one
 * side alone breaks the round trip. Reading coordinates depends on the default QLocale, a
 * process-wide setting that its test switches and sets to the system locale at the end.
 */
#include "model/GEDCOMclassesText.h"

#include <QLocale>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CallNameMarks, PlainAndHTMLForms)
{
    struct Case {
        QString in, stripped, html, blanked;
    };
    // Marks pair up from the left. One left over is dropped by stripping, opens an underline in
    // HTML that is never closed, and is replaced by a space when blanked, so the text keeps its
    // length.
    const Case cases[] = {
        {u"Johann _Georg_"_s, u"Johann Georg"_s, u"Johann <u>Georg</u>"_s, u"Johann _Georg_"_s},
        {u"_Hans"_s, u"Hans"_s, u"<u>Hans"_s, u" Hans"_s},
        {u"Anna _Maria_ _Luise"_s, u"Anna Maria Luise"_s, u"Anna <u>Maria</u> <u>Luise"_s,
         u"Anna _Maria_  Luise"_s},
        {u"_A_ _B_"_s, u"A B"_s, u"<u>A</u> <u>B</u>"_s, u"_A_ _B_"_s},
        {u"Tom & <Jerry> _Bob_"_s, u"Tom & <Jerry> Bob"_s, u"Tom &amp; &lt;Jerry&gt; <u>Bob</u>"_s,
         u"Tom & <Jerry> _Bob_"_s},
        {u""_s, u""_s, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StripCallNameMarks(c.in), c.stripped) << c.in.toStdString();
        EXPECT_EQ(CallNameMarksToHTML(c.in), c.html) << c.in.toStdString();
        EXPECT_EQ(BlankUnpairedCallNameMark(c.in), c.blanked) << c.in.toStdString();
    }
    EXPECT_EQ(UnderscoresToBlanks(u"_van_der_Berg_"_s), u"van der Berg"_s);
    EXPECT_EQ(EscapeHTML(u"a<b>&c"_s), u"a&lt;b&gt;&amp;c"_s);
}

TEST(CallNameMarks, UnderlineRangesRoundTrip)
{
    struct Case {
        QString in;
        QList<TCallNameRange> ranges;
        QString back;
    };
    // A range is start and length in the text without marks: in the third row B starts at 2, not
    // 5, since three marks before it are gone. An open mark runs to the end and so comes back
    // closed.
    const Case cases[] = {
        {u"Johann _Georg_"_s, {{7, 5}}, u"Johann _Georg_"_s},
        {u"Johann _Georg_ Friedrich"_s, {{7, 5}}, u"Johann _Georg_ Friedrich"_s},
        {u"_A_ _B_ C"_s, {{0, 1}, {2, 1}}, u"_A_ _B_ C"_s},
        {u"Hans_"_s, {}, u"Hans"_s}, // a single last mark is lost
        {u"Anna _Maria"_s, {{5, 5}}, u"Anna _Maria_"_s},
        {u"__Hans"_s, {}, u"Hans"_s},
        {u"_AB_C_"_s, {{0, 2}}, u"_AB_C"_s},
        {u""_s, {}, u""_s},
    };
    for (const Case &c : cases) {
        const QList<TCallNameRange> ranges = CallNameUnderlines(c.in);
        EXPECT_EQ(ranges, c.ranges) << c.in.toStdString();
        EXPECT_EQ(CallNameFromUnderlines(StripCallNameMarks(c.in), ranges), c.back)
            << c.in.toStdString();
    }
    // Adjacent and overlapping ranges from an edit read as one underline; ranges
    // outside the text are clipped.
    EXPECT_EQ(CallNameFromUnderlines(u"abcdef"_s, {{1, 2}, {3, 1}, {2, 1}, {5, 10}, {-3, 2}}),
              u"a_bcd_e_f_"_s);
}

TEST(RecordText, HTMLToPlainTextAndPadLeft)
{
    EXPECT_EQ(HTMLToPlainText(u"a<br>b<b>c</b>"_s), u"a\r\nbc"_s);
    EXPECT_EQ(HTMLToPlainText(u"x<b>"_s), u"x"_s);
    EXPECT_EQ(HTMLToPlainText(u"a < b"_s), u"a < b"_s);
    // Only the exact lower-case br tag gives a line break. A tag runs from its < to the next >, so
    // the br inside the unclosed a is swallowed with it.
    EXPECT_EQ(HTMLToPlainText(u"<br/>x<BR>y<a<br>z"_s), u"xyz"_s);
    EXPECT_EQ(HTMLToPlainText(u"1 <br> 2 < 3"_s), u"1 \r\n 2 < 3"_s);

    EXPECT_EQ(PadLeft(5, 3), u"  5"_s);
    // Zero yields blanks instead of a digit.
    EXPECT_EQ(PadLeft(0, 2), u"  "_s);
    EXPECT_EQ(PadLeft(12345, 3), u"12345"_s);
    EXPECT_EQ(PadLeft(-7, 3), u" -7"_s);
    EXPECT_EQ(PadLeft(2024, 4), u"2024"_s);
    EXPECT_EQ(PadLeft(0, 0), QString());
    // The width is a minimum and cuts nothing. INT_MIN has no positive counterpart in int, so
    // negating it first would overflow.
    EXPECT_EQ(PadLeft(INT_MIN, 2), u"-2147483648"_s);
    EXPECT_EQ(PadLeft(INT_MAX, 12), u" 2147483647"_s.prepend(u' '));
}

TEST(Coordinates, DMSText)
{
    const QString dq = u"\""_s;
    struct Case {
        float value;
        QString text;
    };
    // Rounding to whole seconds must carry: 10.508333 * 3600 is 37829.9988, taken as 37830, which
    // splits into 10, 30 and 30. The sign depends on the rounded value: -0.0002 is -0.72 seconds
    // and keeps its minus, -0.00001 is -0.036 and loses it.
    const Case cases[] = {
        {LatLonNotSet, u""_s},
        {52.5f, u"52° 30' 0"_s + dq},
        {-13.25f, u"-13° 15' 0"_s + dq},
        {-0.5f, u"-0° 30' 0"_s + dq},
        {0.0f, u"0° 0' 0"_s + dq},
        {-0.0f, u"0° 0' 0"_s + dq},
        {-0.00001f, u"0° 0' 0"_s + dq}, // rounds to zero: no hemisphere sign
        {-0.0002f, u"-0° 0' 1"_s + dq},
        {179.99999f, u"180° 0' 0"_s + dq}, // seconds and minutes carry
        {10.508333f, u"10° 30' 30"_s + dq},
        {std::nanf(""), u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LatLonToDMS(c.value), c.text) << c.value;
}

TEST(Coordinates, ReadingAndRoundTrips)
{
    QLocale::setDefault(QLocale::c());
    struct Case {
        QString text;
        float value;
    };
    // Degrees before the degree sign must be a whole number, or the text is refused. Minutes
    // without their mark or not numeric count as zero, but seconds count even without the closing
    // mark: 36 / 3600 is 0.01.
    const Case cases[] = {
        {u""_s, LatLonNotSet},
        {u"   "_s, LatLonNotSet},
        {u"abc"_s, LatLonNotSet},
        {u"abc° 10'"_s, LatLonNotSet},
        {u"1.5° 10'"_s, LatLonNotSet},
        {u"52° 30' 0\""_s, 52.5f},
        {u"-13° 15'"_s, -13.25f},
        {u" -0° 30' 0\" "_s, -0.5f},
        {u"52°"_s, 52.0f},
        {u"52° 30"_s, 52.0f},
        {u"52° x' y\""_s, 52.0f},
        {u"52° 0' 36"_s, 52.01f},
        {u"52.5"_s, 52.5f},
        {u"-7.123456"_s, -7.123456f},
        {u"48,137"_s, LatLonNotSet}, // never a thousands separator
        {u"nan"_s, LatLonNotSet},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(StrToLatLon(c.text), c.value) << c.text.toStdString();

    // Zero never comes back negative.
    EXPECT_FALSE(std::signbit(StrToLatLon(u"-0° 0' 0\""_s)));
    // A comparison would not notice a negative zero, since -0.0 == 0.0 holds; signbit does.
    EXPECT_FALSE(std::signbit(StrToLatLon(LatLonToDMS(-0.0f))));

    // Whole seconds survive the trip through text, both ways.
    for (const float v : {52.5f, -13.25f, -0.5f, 0.0f, 48.13722f, -122.41944f, 0.00028f, -0.00028f,
                          89.99972f, -179.5f}) {
        const QString text = LatLonToDMS(v);
        // 1/7200 degree is half a second, the most that rounding to whole seconds can shift a
        // value.
        EXPECT_NEAR(StrToLatLon(text), v, 1.0 / 7200) << text.toStdString();
        EXPECT_EQ(LatLonToDMS(StrToLatLon(text)), text) << text.toStdString();
    }

    // The user's decimal separator, and "." besides.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_FLOAT_EQ(StrToLatLon(u"52,5"_s), 52.5f);
    EXPECT_FLOAT_EQ(StrToLatLon(u"48.137"_s), 48.137f);
    EXPECT_FLOAT_EQ(StrToLatLon(u"1.234,5"_s), LatLonNotSet);
    EXPECT_FLOAT_EQ(StrToLatLon(u"52° 30' 1,5\""_s), 52.50042f);
    QLocale::setDefault(QLocale::system());
}

TEST(Coordinates, MaidenheadLocator)
{
    struct Case {
        const char *loc;
        bool ok;
        double lon, lat;
    };
    // The result is the centre of the square. In JO62, J counts 9 and O 14: 9 * 20 - 180 + 6 * 2 +
    // 1 is 13, and 14 * 10 - 90 + 2 + 0.5 is 52.5.
    const Case cases[] = {
        {"JO62", true, 13.0, 52.5},
        {"jo62", true, 13.0, 52.5},
        {"JO62QM", true, 12.0 + 16.0 / 12 + 1.0 / 24, 52.5 + 1.0 / 48},
        {"jo62qm", true, 12.0 + 16.0 / 12 + 1.0 / 24, 52.5 + 1.0 / 48},
        {"AA00AA", true, -180.0 + 1.0 / 24, -90.0 + 1.0 / 48},
        {"RR99XX", true, 180.0 - 1.0 / 24, 90.0 - 1.0 / 48},
        {" FN31pr ", true, -74.0 + 15.0 / 12 + 1.0 / 24, 41.0 + 17.0 / 24 + 1.0 / 48},
        {"JS62", false, 0, 0},
        {"JO6A", false, 0, 0},
        {"JO62QY", false, 0, 0},
        {"JO6", false, 0, 0},
        {"JO62Q", false, 0, 0},
        {"JO62QM1", false, 0, 0},
        {"", false, 0, 0},
        {"J O62", false, 0, 0},
        {"\xC3\x84O62", false, 0, 0},
    };
    for (const Case &c : cases) {
        // Neither value is a possible coordinate, so finding both unchanged shows that a refused
        // locator leaves the outputs alone.
        double lon = 777, lat = 888;
        EXPECT_EQ(LocatorToLatLon(QString::fromUtf8(c.loc), lon, lat), c.ok) << c.loc;
        if (c.ok) {
            EXPECT_NEAR(lon, c.lon, 1e-9) << c.loc;
            EXPECT_NEAR(lat, c.lat, 1e-9) << c.loc;
        } else {
            EXPECT_EQ(lon, 777) << c.loc;
            EXPECT_EQ(lat, 888) << c.loc;
        }
    }
}
