/*
 * Checks the text helpers below the template code: numbers, colours, escaping, CSS strings and
 * class names, writers to a device, and expressions evaluated for a record box. Most tests run a
 * table of inputs through one function and print the input when a case fails. Where text is
 * written and read again, the test also runs both directions. The expression test uses a fake box
 * that answers names, offers one function and remembers the list it was given.
 */
#include "templates/LayoutText.h"
#include "LayoutTestSupport.h"

#include "model/GEDCOMclassesRep.h"
#include "templates/Parser.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <limits>

// Number and colour texts, escaping, stream writers and expressions for record boxes.

namespace
{

using zolt::test::s;
using zolt::test::written;

} // namespace

TEST(LayoutTextTest, FloatToDotStr)
{
    // The first column is the least number of exponent digits: with 2, E-7 becomes E-07. Values
    // are rounded to five significant digits, so 12345.6 gives 12346. Infinity and NaN become 0,
    // as neither has a number text.
    const struct {
        int digits;
        double x;
        const char *text;
    } cases[] = {
        {0, 2.5, "2.5"},
        {0, 10, "10"},
        {0, 1.0 / 3, "0.33333"},
        {0, 1E20, "1E20"},
        {0, 1.5E-7, "1.5E-7"},
        {2, 1.5E-7, "1.5E-07"},
        {0, -0.25, "-0.25"},
        {0, 0, "0"},
        {0, 12345.6, "12346"},
        {0, 99999.7, "1E5"},     // rounding to five digits moves it to the next power
        {0, 0.00001, "0.00001"}, // the smallest fixed value
        {0, 0.2 * 3, "0.6"},     // binary noise does not show
        {0, std::numeric_limits<double>::infinity(), "0"},
        {0, std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(FloatToDotStr(c.digits, c.x)), c.text) << c.x;
}

TEST(LayoutTextTest, HexAndColourTexts)
{
    EXPECT_EQ(s(ByteToHex(0x0A)), "0A");
    // A colour value holds red in its lowest byte, while the text starts with red. So 255 | 128 <<
    // 8 is 0x0080FF as a number and FF8000 as text.
    const TColor orange = 255 | 128 << 8;
    EXPECT_EQ(HexToColor(QStringLiteral("FF8000")), orange);
    // Three digits are doubled one by one: F80 stands for FF8800.
    EXPECT_EQ(HexToColor(QStringLiteral("F80")), TColor(255 | 0x88 << 8));
    EXPECT_EQ(HexToColor(QStringLiteral("ff8000")), orange);
    // A length other than three or six digits, here four and then none, gives 0, which is also
    // black.
    EXPECT_EQ(HexToColor(QStringLiteral("FF80")), 0u);
    EXPECT_EQ(HexToColor(QString()), 0u);
    EXPECT_EQ(s(ColorToHex(orange)), "FF8000");
    EXPECT_EQ(ColorToHexKey(orange), ColorToHex(orange));
    EXPECT_EQ(HexToColor(ColorToHex(0x123456)), 0x123456u);
    EXPECT_EQ(HexToByte(QStringLiteral("1FF")), 0xFF); // kept to 8 bits
    EXPECT_EQ(HexToByte(QStringLiteral("zz")), 0);
    EXPECT_EQ(HexDigitValue(u'f'), 15);
    // A character that is no hex digit counts as 0, so callers cannot tell it from a real zero.
    EXPECT_EQ(HexDigitValue(u'g'), 0);
    // The second argument is transparency, not opacity: 0.25 is written as 1 - 0.25 = 0.75. The
    // semicolon is part of the result.
    EXPECT_EQ(s(ColorToRGBA(0, 0.25)), "rgba(0,0,0,0.75);");
    EXPECT_EQ(s(ColorToRGBA(orange, 0)), "rgba(255,128,0,1);");
    EXPECT_EQ(s(BoolToText(true)) + s(BoolToText(false)), "truefalse");
}

TEST(LayoutTextTest, EscapesAndBlankText)
{
    EXPECT_EQ(s(EscapeXMLText(QStringLiteral("a<b&c>\"d"))), "a&lt;b&amp;c&gt;&quot;d");
    // Each entity is resolved once. If the ampersand were replaced first and the result scanned
    // again, this would wrongly end as a single less-than sign.
    EXPECT_EQ(s(UnescapeXMLText(QStringLiteral("&amp;lt;"))), "&lt;");
    EXPECT_EQ(s(UnescapeXMLText(QStringLiteral("&lt;&gt;&quot;&amp;"))), "<>\"&");
    const QString odd = QStringLiteral("&lt; <\"> &amp; \u00e9");
    EXPECT_EQ(UnescapeXMLText(EscapeXMLText(odd)), odd);
    // Unlike EscapeXMLText, this one leaves quotation marks alone and returns UTF-8 bytes.
    EXPECT_EQ(EncodeXMLTextUTF8(QStringLiteral("<\u00e9&\">")), QByteArray("&lt;\xc3\xa9&amp;\"&gt;"));
    // Backslash e stands for an equals sign. An unknown pair such as backslash x stays as it is,
    // backslash included.
    EXPECT_EQ(s(UnescapeIniKeyText(QStringLiteral("a\\eb\\\"c\\x"))), "a=b\"c\\x");
    // Tabs go as well as line breaks, but spaces stay.
    EXPECT_EQ(s(RemoveLineBreaks(QStringLiteral("a\tb\r\nc "))), "abc ");

    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral("\t\n \r")));
    EXPECT_FALSE(IsBlankText(QStringLiteral(" x ")));
    EXPECT_FALSE(IsBlankText(QStringLiteral("\u00a0")));
}

TEST(LayoutTextTest, InfoStrToCSSClass)
{
    // Only capital letters A to Z and digits are kept, so IF(SEX=1,x,y) becomes IFSEX1. An empty
    // path and a quoted literal get fixed names.
    const struct {
        const char *info, *cls;
    } cases[] = {
        {"", "EMPTY"},
        {"\"literal\"", "USER"},
        {"BIRT.DATE", "BIRTDATE"},
        {"EVENTS[ALL].NOTES[ALL].TEXT", "EVENTSALLNOTESALLTEXT"},
        {"=IF(SEX=1,x,y)", "IFSEX1"},
        {"=now()", "ITEM"}, // never empty: ".indi ." would style every item
        {"\u00c4RGER.x", "RGER"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(InfoStrToCSSClass(QString::fromUtf8(c.info))), c.cls) << c.info;
}

TEST(LayoutTextTest, CSSQuotedStringsReadBack)
{
    EXPECT_EQ(s(CSSQuotedString(QStringLiteral("Times New Roman"))), "\"Times New Roman\"");
    // Besides quotes and backslashes, the > after ]] is escaped. The bare sequence would end the
    // CDATA section that holds the style sheet.
    EXPECT_EQ(s(CSSQuotedString(QStringLiteral("a\\\"b]]>"))), "\"a\\\\\\\"b]]\\>\"");
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("\"; { } /* ) ]]> \\ \u00e9\u20ac"),
        QStringLiteral("ends with \\"),
        QStringLiteral("line\nbreak\r\n1\n a"),
        QString(),
    };
    for (const QString &t : texts) {
        const QString quoted = CSSQuotedString(t);
        EXPECT_FALSE(quoted.contains(QStringLiteral("]]>")));
        // The position is both input and output: it starts at the opening quote and must end just
        // behind the closing one, leaving the rest for the caller.
        qsizetype pos = 0;
        EXPECT_EQ(s(ReadCSSQuotedString(quoted + QStringLiteral(" rest"), pos)), s(t));
        EXPECT_EQ(pos, quoted.size());
    }
    qsizetype pos = 0;
    // The space after 41 only ends the escape and is dropped. Code 0 and a code above 10FFFF both
    // become the replacement character, and the missing closing quote is taken as the end of the
    // text.
    EXPECT_EQ(s(ReadCSSQuotedString(QStringLiteral("\"\\41 B\\0\\110000"), pos)), "AB\uFFFD\uFFFD");
}

TEST(LayoutTextTest, StreamWriters)
{
    EXPECT_EQ(written([](QIODevice &d) { WriteLine(d, "ab"); }), QByteArray("ab\r\n"));
    EXPECT_EQ(written([](QIODevice &d) { WriteLine(d, {}); }), QByteArray("\r\n"));
    // The euro sign has byte 80 in the Windows code page 1252. The last letter has no place there
    // and becomes a question mark.
    EXPECT_EQ(written([](QIODevice &d) { WriteAnsiText(d, QStringLiteral("\u00e9\u20ac\u0141")); }),
              QByteArray("\xe9\x80?"));
    EXPECT_EQ(written([](QIODevice &d) { WriteUTF8Text(d, QStringLiteral("\u00e9")); }),
              QByteArray("\xc3\xa9"));
    EXPECT_TRUE(written([](QIODevice &d) { WriteAnsiText(d, {}); }).isEmpty());

    // RTF takes character codes as signed 16-bit numbers: FFFD is 65533 - 65536 = -3. The question
    // mark is what a program without Unicode support shows instead.
    const struct {
        const char16_t *text;
        const char *rtf;
    } cases[] = {
        {u"a\u20acb", "a\\u8364?b"},
        {u"\u00e9", "\xe9"},
        {u"\\{x}", "\\\\\\{x\\}"},
        {u"\uFFFD", "\\u-3?"},
        {u"\U0001F600", "\\u-10179?\\u-8704?"}, // beyond the BMP: both surrogates
        {u"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written([&](QIODevice &d) { WriteRTFText(d, QString::fromUtf16(c.text)); }),
                  QByteArray(c.rtf));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // A failed write throws, so a file cannot be left incomplete without notice.
    EXPECT_THROW(WriteLine(readOnly, "x"), std::runtime_error);
}

namespace
{

class FakeRep : public TRep
{
public:
    FakeRep(TRepList *list) : TRep(nullptr, nullptr, list, nullptr) {}
    QString GetInfo(const QString &Info, TRepList *list) override
    {
        // Kept so that the test can check that evaluation passes on the box's own list.
        seenList = list;
        if (Info == u"NAME") return QStringLiteral("Smith");
        if (Info == u"AGE") return QStringLiteral("42");
        return QString();
    }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *p) override
    {
        if (p->FunctionName() != u"TWICE") return;
        // The checks record errors in the parse tree, and the value is set only if none was found.
        // That is how TWICE of a text ends as an error result.
        p->CheckParamCt(1);
        p->CheckParamType(0, vtNumeric);
        if (p->FunctionParametersOK()) p->SetNumericValue(p->P0()->NumericValue() * 2);
    }
    TRepList *seenList = nullptr;
};

} // namespace

TEST(LayoutTextTest, EvaluateForRep)
{
    TRepList list;
    FakeRep rep(&list);
    const struct {
        const char *expression, *value;
    } cases[] = {
        {"NAME&\"!\"", "Smith!"},
        {"AGE+1", "43"},
        {"TWICE(AGE)", "84"},
        {"IF(AGE>40,\"old\",\"young\")", "old"},
        {"UNKNOWN=\"\"", "TRUE"},
        {"TWICE(\"x\")", "#ERROR"},
        {"1+", "#ERROR"},
        {"10^4000*10^4000", "#ERROR"}, // an operator failure ends the evaluation
    };
    for (const auto &c : cases) {
        const QString v = EvaluateForRep(&rep, QString::fromUtf8(c.expression));
        // The message behind the #ERROR prefix is not fixed here; only the prefix is compared.
        if (QByteArray(c.value) == "#ERROR")
            EXPECT_TRUE(v.startsWith(QStringLiteral("#ERROR "))) << c.expression << " " << s(v);
        else
            EXPECT_EQ(s(v), c.value) << c.expression;
    }
    EXPECT_EQ(rep.seenList, &list);
    // Without a box no name is known.
    EXPECT_TRUE(EvaluateForRep(nullptr, QStringLiteral("NAME&\"x\"")).startsWith(u"#ERROR "));
    // An expression that uses no names needs no box.
    EXPECT_EQ(s(EvaluateForRep(nullptr, QStringLiteral("2*3"))), "6");
}
