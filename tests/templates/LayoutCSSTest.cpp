/*
 * Checks the style sheet parser and the readers built on it, mostly with tables of input and
 * expected text. CreateFromString turns a text into rules, each with a selector and a block of
 * declarations, and a declaration splits its value into tokens that are read by index as length,
 * angle, colour or transparency. Selectors are matched against a path of nested elements written
 * as text. The last test feeds random and very long texts through the same calls.
 */
#include "templates/LayoutCSS.h"

#include <gtest/gtest.h>

#include <random>

// Style sheets, declaration blocks, value tokens and their readers, selector matching.

namespace
{

std::string s(const QString &q)
{
    return q.toStdString();
}

// The bar shows where tokens end, as in 1mm|solid|#000. No token and one empty token both give an
// empty string.
QString tokens(const TCSSdeclaration &d)
{
    QStringList t;
    for (int i = 0; i < d.ValueCount(); ++i)
        t << d.GetValue(i);
    return t.join(u'|');
}

// Rules as "selector{name=tok|tok;...}" for compact comparisons.
QString dump(const TCSSstylesheet &sheet)
{
    QString r;
    for (int i = 0; i < sheet.Count(); ++i) {
        const TCSSruleset *rule = sheet.Item(i);
        r += rule->selector + u'{';
        for (int j = 0; j < rule->declarations.Count(); ++j) {
            const TCSSdeclaration *d = rule->declarations.Item(j);
            r += d->Name() + u'=' + tokens(*d) + u';';
        }
        r += u'}';
    }
    return r;
}

} // namespace

TEST(LayoutCSSTest, StyleSheets)
{
    const struct {
        const char *css, *rules;
    } cases[] = {
        {"/*x*/body{color:red}", "body{color=red;}"},
        {"body { font-size:9pt; padding:1mm; }", "body{font-size=9pt;padding=1mm;}"},
        {"a\n.b {x:1}\n\nc{y:2}", "a .b{x=1;}c{y=2;}"},
        {"no braces at all", ""},
        {"a{x:1} b{y:2", "a{x=1;}"}, // a rule without closing brace is dropped
        {"a{x:1} /* never closed b{y:2}", "a{x=1;}"},
        {"a/**/{x:/* c */1}", "a{x=1;}"},
        {"/*/ a{x:1} */b{y:2}", "b{y=2;}"},
        {"@media print { a{x:1} } b{y:2}", "@media print{a{x=1;}} b{y=2;}"},
        // Braces, semicolons and comment marks between quotes are text.
        {"a{-zolt-define:flag0 \"A}{B;/*C*/\"; x:1}", "a{-zolt-define=flag0|A}{B;/*C*/;x=1;}"},
        {"a{content:\"x\\\"}\"} b{y:2}", "a{content=x\\\"};}b{y=2;}"},
        {"a{x:1;;:2;novalue;y : 3 ;}", "a{x=1;=2;y=3;}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(dump(*TCSSstylesheet::CreateFromString(QString::fromUtf8(c.css)))), c.rules)
            << c.css;
}

TEST(LayoutCSSTest, LiveCounts)
{
    const char *const names[] = {"TCSSStyleSheet", "TCSSRuleset", "TCSSDeclarations", "TCSSDeclaration"};
    auto counts = [&] {
        std::vector<int> c;
        for (const char *n : names)
            c.push_back(zolt::InstanceCounts::count(QString::fromLatin1(n)));
        return c;
    };
    // Counts are compared with a baseline, since other objects of these classes may be alive
    // already.
    const std::vector<int> before = counts();
    {
        auto sheet = TCSSstylesheet::CreateFromString(QStringLiteral("a{x:1;y:2} b{z:3}"));
        const std::vector<int> during = counts();
        // One sheet, two rules with one block each, and the three declarations x, y and z.
        EXPECT_EQ(during, std::vector<int>({before[0] + 1, before[1] + 2, before[2] + 2, before[3] + 3}));
    }
    EXPECT_EQ(counts(), before);
}

TEST(LayoutCSSTest, DeclarationBlocksAndTokens)
{
    // The semicolon inside url(...) does not end the declaration, which makes five of them and not
    // six.
    auto d = TCSSdeclarations::CreateFromString(QStringLiteral(
        "background-image:url(data:image/png;base64,AAAA);color:red;font-family:\"Times New "
        "Roman\", serif; empty: ;padding:1mm 2mm"));
    ASSERT_EQ(d->Count(), 5);
    EXPECT_EQ(s(tokens(*d->Item(0))), "url(data:image/png;base64,AAAA)");
    EXPECT_EQ(s(d->Get(QStringLiteral("color"), QStringLiteral("none"))), "red");
    EXPECT_EQ(s(tokens(*d->Item(2))), "Times New Roman,|serif");
    // A declared but empty value counts as present; the default is for a missing name, and names
    // are case-sensitive, as Color shows.
    EXPECT_EQ(s(d->Get(QStringLiteral("empty"), QStringLiteral("none"))), "");
    EXPECT_EQ(s(d->Get(QStringLiteral("Color"), QStringLiteral("none"))), "none");
    EXPECT_EQ(s(d->Item(4)->Values()), "1mm\r\n2mm\r\n");
    EXPECT_EQ(s(d->Item(4)->GetValue(2)), "");

    // Spaces split only outside quotes and parentheses, nested ones included. Quotes are removed,
    // yet backslashes stay in the token.
    const struct {
        const char *value, *tokens;
    } cases[] = {
        {"1mm solid #000", "1mm|solid|#000"},
        {"\"in\" x", "in|x"},
        {"linear-gradient(90deg, red, blue)", "linear-gradient(90deg, red, blue)"},
        {"linear-gradient(90deg, rgb(1, 2, 3), blue) x", "linear-gradient(90deg, rgb(1, 2, 3), blue)|x"},
        {"\"a\\\"b\" c", "a\\\"b|c"},
        {"\"a\\\\\" c", "a\\\\|c"}, // an escaped backslash does not hide the closing quote
        {"url(\"a) b\")", "url(a) b)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(tokens(TCSSdeclaration(QStringLiteral("p"), QString::fromUtf8(c.value)))), c.tokens)
            << c.value;

    TCSSdeclaration twice(QStringLiteral("p"), QStringLiteral("a b c"));
    twice.SetValues(QStringLiteral("d"));
    EXPECT_EQ(s(tokens(twice)), "d");
}

TEST(LayoutCSSTest, NumberReaders)
{
    // A point is 1/72 inch, so 12pt is 12 * 25.4 / 72 = 4.2333 mm. A unit that the reader does not
    // convert leaves the plain number, so 12pt read as an angle is 12. Half a turn is 180 degrees,
    // and 100 grad are 90.
    const struct {
        const char *token;
        double mm, pt, deg;
    } cases[] = {
        {"12pt", 12 * 25.4 / 72, 12, 12},
        {"12", 12, 12, 12},
        {"4.2333mm", 4.2333, 4.2333 * 72 / 25.4, 4.2333},
        {"2", 2, 2, 2},
        {"-1.5px", -1.5, -1.5, -1.5},
        {"+.5 deg", 0.5, 0.5, 0.5},
        {"0.5turn", 0.5, 0.5, 180},
        {"100grad", 100, 100, 90},
        {"3.14159265358979rad", 3.14159265358979, 3.14159265358979, 180},
    };
    for (const auto &c : cases) {
        const TCSSdeclaration d(QStringLiteral("p"), QString::fromUtf8(c.token));
        EXPECT_NEAR(d.ValueAsMM(0), c.mm, 1e-9) << c.token;
        EXPECT_NEAR(d.ValueAsPt(0), c.pt, 1e-9) << c.token;
        EXPECT_NEAR(d.ValueAsDegrees(0), c.deg, 1e-9) << c.token;
    }
    for (const char *bad : {"mm", "1.2.3mm", "--1", ".", "auto", "", "1e5"}) {
        const TCSSdeclaration d(QStringLiteral("p"), QString::fromUtf8(bad));
        // Exponents are not read: 1 is the number and e5 an unknown unit, so nothing is thrown.
        if (QByteArray(bad) == "1e5") {
            EXPECT_EQ(d.ValueAsMM(0), 1) << "the unit of 1e5 is e5";
            continue;
        }
        // The declaration's method throws on a bad number, while the free function returns a
        // result that tests false.
        EXPECT_THROW(d.ValueAsMM(0), std::runtime_error) << bad;
        EXPECT_FALSE(CSSAngleDegrees(QString::fromUtf8(bad))) << bad;
    }
    // A huge digit run is no number rather than infinity.
    EXPECT_FALSE(CSSLengthMM(QString(400, u'9')));
}

TEST(LayoutCSSTest, Colours)
{
    // A TColor holds red in the lowest byte and blue in the third, so LightCyan, E0FFFF in RGB,
    // appears as 0xFFFFE0.
    const TColor red = 255;
    // Transparency is 1 minus alpha, with alpha held between 0 and 1: 0.75 gives 0.25, -1 gives 1
    // and 7 gives 0. Each channel is clamped to 0 to 255 by itself, and an unreadable one is 0.
    // ValueIsColor is true even for #12345, whose colour falls back to 0. U+212A is the Kelvin
    // sign, which full Unicode folding would turn into k.
    const struct {
        const char *token;
        TColor color;
        double transparency;
        bool isColor;
    } cases[] = {
        {"#F00", red, 0, true},
        {"#FF0000", red, 0, true},
        {"#ff0000,", red, 0, true},
        {"rgb(255,0,0)", red, 0, true},
        {"rgba(255, 0, 0, 0.5)", red, 0.5, true},
        {"rgba(0,0,0,0.75)", 0, 0.25, true},
        {"rgba(0,0,0)", 0, 0, true},
        {"red", red, 0, true},
        {"RED", red, 0, true},
        {"LightCyan", 0xFFFFE0, 0, true},
        {"MediumPurple", 0xD87093, 0, true},
        {"transparent", 0, 0, false},
        {"#000", 0, 0, true},
        {"#12345", 0, 0, true}, // a wrong length is no hex colour and no name
        {"rgb(300,0,0)", red, 0, true}, // clamped, never bleeding into green
        {"rgb(-5,99999999999999,x)", 0x00FF00, 0, true},
        {"rgb(1,2)", 0, 0, true},
        {"rgba(0,0,0,-1)", 0, 1, true},
        {"rgba(0,0,0,7)", 0, 0, true},
        {"rgba(0,0,0,x)", 0, 0, true},
        {"bl\u212Ack", 0, 0, false}, // letters outside A to Z do not fold
    };
    for (const auto &c : cases) {
        const TCSSdeclaration d(QStringLiteral("p"), QString::fromUtf8(c.token));
        EXPECT_EQ(d.ValueAsColor(0), c.color) << c.token;
        EXPECT_DOUBLE_EQ(d.ValueAsTransparency(0), c.transparency) << c.token;
        EXPECT_EQ(d.ValueIsColor(0), c.isColor) << c.token;
    }
    int count = 0;
    for (const TCSSColorName &c : CSSColorNames) {
        ++count;
        ASSERT_NE(c.name, nullptr);
        // Table entries are 0xRRGGBB, so red and blue change places: F0F8FF becomes FFF8F0. The
        // upper-case name shows that the lookup ignores case.
        EXPECT_EQ(CSSColorByName(QString::fromLatin1(c.name).toUpper()),
                  TColor(c.rgb >> 16 | (c.rgb & 0xFF00) | (c.rgb & 0xFF) << 16));
    }
    EXPECT_EQ(count, 147);
    EXPECT_EQ(CSSColorByName(QStringLiteral("AliceBlue")), TColor(0xFFF8F0));
    EXPECT_EQ(CSSColorByName(QStringLiteral("yellowgreen")), TColor(0x32CD9A));
}

TEST(LayoutCSSTest, SelectorParts)
{
    // A part without element name gets "*". Several classes or pseudos stay joined in one string,
    // and an unclosed bracket takes the rest of the part.
    const struct {
        const char *part, *element, *cls, *pseudo, *attribute, *id;
    } cases[] = {
        {".indi[flag1]", "*", "indi", "", "flag1", ""},
        {"indi[flag1]", "indi", "", "", "flag1", ""},
        {"span.LASTNAME:before", "span", "LASTNAME", "before", "", ""},
        {"div.a.b#x", "div", "a.b", "", "", "x"},
        {".x:first-child:before", "*", "x", "first-child:before", "", ""},
        {"", "*", "", "", "", ""},
        {"a[unclosed", "a", "", "", "unclosed", ""},
    };
    for (const auto &c : cases) {
        QString e, cl, p, a, i;
        SplitSelectorPart(QString::fromUtf8(c.part), e, cl, p, a, i);
        EXPECT_EQ(s(e + u'|' + cl + u'|' + p + u'|' + a + u'|' + i),
                  std::string(c.element) + '|' + c.cls + '|' + c.pseudo + '|' + c.attribute + '|' +
                      c.id)
            << c.part;
    }
}

TEST(LayoutCSSTest, SelectorMatching)
{
    // Selector parts must be found in path order, but path items may be left over, so "body"
    // matches "body div.indi" while ".indi body" does not. Attributes are not compared with the
    // path: .indi[flag2] matches and hands flag2 back to the caller. With ">" there is no match,
    // although .indi directly follows body.
    const struct {
        const char *path, *selector;
        bool matches;
        const char *attributes, *pseudos;
    } cases[] = {
        {"body div.indi", "body", true, "", ""},
        {"body div.indi", ".indi", true, "", ""},
        {"body div.indi", "div.indi", true, "", ""},
        {"body div.indi", "body .indi", true, "", ""},
        {"body div.indi", ".indi[flag2]", true, "flag2", ""},
        {"body div.indi", "*", true, "", ""},
        {"body div.indi", ".event", false, "", ""},
        {"body div.indi", "span.indi", false, "", ""},
        {"body div.indi", ".indi body", false, "", ""},
        {"body div.indi", "body > .indi", false, "", ""},
        {"body div.event span.NOTESALLTEXT", ".event .NOTESALLTEXT", true, "", ""},
        {"body div.event", ".event .NOTESALLTEXT", false, "", ""},
        {"body div.indi span.NAME", ".indi[flag0] .NAME:before", true, "flag0", "before"},
        // "." with nothing behind it matches only items without class.
        {"body div.indi span", ".indi .", true, "", ""},
        {"body div.indi span.NAME", ".indi .", false, "", ""},
        {"body .lines", ".lines[partnership-married]", true, "partnership-married", ""},
    };
    for (const auto &c : cases) {
        QString attributes, pseudos;
        EXPECT_EQ(SelectorMatchesPath(QString::fromUtf8(c.path), QString::fromUtf8(c.selector),
                                      attributes, pseudos),
                  c.matches)
            << c.path << " / " << c.selector;
        if (c.matches) EXPECT_EQ(s(attributes + u'/' + pseudos), std::string(c.attributes) + '/' + c.pseudos);
    }
}

TEST(LayoutCSSTest, SplitAtDelimiter)
{
    // Repeated spaces leave no empty items, spaces around an item are trimmed, and a doubled quote
    // inside quotes stands for one.
    const struct {
        char delimiter;
        const char *text, *items;
    } cases[] = {
        {' ', "body  div.indi   span", "body|div.indi|span"},
        {',', "a, b ,c", "a|b|c"},
        {',', "\"x, y\",z", "x, y|z"},
        {' ', "\"say \"\"hi\"\"\" x", "say \"hi\"|x"},
        {' ', "  ", ""},
    };
    for (const auto &c : cases) {
        // The old entry shows that the list is replaced, not extended.
        QStringList list{QStringLiteral("old")};
        SplitAtDelimiter(QChar(c.delimiter), QString::fromUtf8(c.text), list);
        EXPECT_EQ(s(list.join(u'|')), c.items) << c.text;
    }
}

// Style sheets come from shared files: random texts and bytes, and long texts of the
// worst shapes, parse safely.
TEST(LayoutCSSTest, RandomTextsAndLongWorstShapesParseSafely)
{
    // The fixed seed repeats the same texts on each run, so a failing round can be reached again.
    std::mt19937 rng(5310);
    static const char syntax[] = "{};:\"\\()/*, .#[]-mmptdeg0123456789abcdrgbrgba(url \n\t";
    // Both bounds are inclusive and sizeof counts the closing zero, so the last usable index is
    // sizeof - 2.
    std::uniform_int_distribution<int> pick(0, sizeof syntax - 2), byte(0, 255), length(0, 400);
    // About one byte in five is fully random; the rest are syntax characters, which lead deeper
    // into the parser.
    std::bernoulli_distribution anyByte(0.2);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        for (int n = length(rng); n > 0; --n)
            bytes.append(anyByte(rng) ? char(byte(rng)) : syntax[pick(rng)]);
        const QString text = QString::fromLatin1(bytes);
        auto sheet = TCSSstylesheet::CreateFromString(text);
        for (int i = 0; i < sheet->Count(); ++i) {
            QString a, p;
            SelectorMatchesPath(QStringLiteral("body div.indi span.NAME"), sheet->Item(i)->selector, a, p);
            const TCSSdeclarations &d = sheet->Item(i)->declarations;
            // The token index k runs one past the end to cover reads beyond the last token.
            // Results are ignored: a round passes if nothing crashes or throws, which is why the
            // free functions read the numbers and not the throwing ValueAsMM.
            for (int j = 0; j < d.Count(); ++j)
                for (int k = 0; k <= d.Item(j)->ValueCount(); ++k) {
                    CSSLengthMM(d.Item(j)->GetValue(k));
                    CSSAngleDegrees(d.Item(j)->GetValue(k));
                    d.Item(j)->ValueAsColor(k);
                    d.Item(j)->ValueAsTransparency(k);
                }
        }
    }
    // Long inputs of the worst shapes: many comment openers, quotes, parentheses.
    for (const char *unit : {"/*", "\"", "(", "a{", "a{b:(", "{;", "\\"}) {
        // These texts reach a million characters, where recursion for each opener could exhaust
        // the stack and rescanning from each one would take quadratic time.
        const QString big = QString::fromLatin1(unit).repeated(200000);
        auto sheet = TCSSstylesheet::CreateFromString(big);
        auto decls = TCSSdeclarations::CreateFromString(big);
        TCSSdeclaration d(QStringLiteral("p"), big);
        EXPECT_LE(sheet->Count(), 200000);
    }
}
