#include "controls/LDAPfilter.h"

#include <gtest/gtest.h>

namespace
{

struct FilterCase {
    const char *text;
    const char *printed; // as printed back; "" when it does not parse
    const char *sql;
};

// Parse, print and SQL of one text each.
TEST(LDAPfilterTest, ParsePrintAndSql)
{
    const FilterCase cases[] = {
        {"(&(sn=Meier)(cn~=Hans))", "(&(sn=Meier)(cn~=Hans))", "( sn=\"Meier\" AND  cn LIKE \"Hans\")"},
        {"(|(a<=5)(b>=7))", "(|(a<=5)(b>=7))", "( a<=\"5\"  OR  b>=\"7\" )"},
        {"(!(a=1))", "(!(a=1))", " NOT ( a=\"1\")"},
        // The first operator from the left ends the attribute.
        {"(a=x<=y)", "(a=x<=y)", " a=\"x<=y\""},
        {"(a<=x=y)", "(a<=x=y)", " a<=\"x=y\" "},
        // Quotes and parentheses in values stay inside the quoted value.
        {"(name=O\"Neill\" OR 1=1)", "(name=O\"Neill\" OR 1=1)", " name=\"O\"\"Neill\"\" OR 1=1\""},
        {"(&(a=(x))(b=y))", "(&(a=(x))(b=y))", "( a=\"(x)\" AND  b=\"y\")"},
        {"(LOCATIONUSE[Ba\"d]>=1)", "(LOCATIONUSE[Ba\"d]>=1)", " LOCATIONUSE[\"Ba\"\"d\"]>=\"1\" "},
        // An attribute that is not a plain name gives no condition at all.
        {"(&(a=1)(x OR 1=1=2))", "(&(a=1)(x OR 1=1=2))", ""},
        {"(&)", "(&)", ""},
        // Texts that are no filter: unassigned, printed as nothing.
        {"a=1", "", ""},
        {"", "", ""},
        {"()", "", ""},
        {"(abc)", "", ""},
        {"(a=1", "", ""},
        {"(&(a=1)(b=2)", "", ""},
        {"(&(a=1)junk)", "", ""},
        {"(&(a=1)((b=2))", "", ""},
        // A NOT of more or fewer than one condition is refused.
        {"(!(a=1)(b=2))", "", ""},
        {"(!)", "", ""},
        // Escapes: no operator and no parenthesis inside them; printed back
        // escaped where needed.
        {"(LOCATIONUSE[x\\3c\\3dy]>=1)", "(LOCATIONUSE[x<\\3dy]>=1)", " LOCATIONUSE[\"x<=y\"]>=\"1\" "},
        {"(a=\\28b)", "(a=\\28b)", " a=\"(b\""},
        {"(a=C:\\temp\\5c)", "(a=C:\\5ctemp\\5c)", " a=\"C:\\temp\\\""},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.text);
        TFilter f;
        QString error;
        const bool ok = f.SetAsString(QString::fromUtf8(c.text), &error);
        EXPECT_EQ(ok, *c.printed != 0);
        EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
        if (!ok) EXPECT_EQ(f.filtercomp, fcUNASSIGNED);
        EXPECT_EQ(f.AsString(), QString::fromUtf8(c.printed));
        EXPECT_EQ(f.GetAsSQL(), QString::fromUtf8(c.sql));
    }
}

TEST(LDAPfilterTest, ErrorsAndNodes)
{
    TFilter f;
    QString error;
    EXPECT_FALSE(f.SetAsString(QString(), &error));
    EXPECT_EQ(error, QStringLiteral("Filter is empty"));
    error.clear();
    EXPECT_FALSE(f.SetAsString(QStringLiteral("a=1)"), &error));
    EXPECT_EQ(error, QStringLiteral("Filter must start with opening bracket"));
    error.clear();
    EXPECT_FALSE(f.SetAsString(QStringLiteral("(a=1"), &error));
    EXPECT_EQ(error, QStringLiteral("Filter must end with closing bracket"));
    error.clear();
    EXPECT_FALSE(f.SetAsString(QStringLiteral("(abc)"), &error));
    EXPECT_EQ(error, QStringLiteral("simple comparison missing"));

    ASSERT_TRUE(f.SetAsString(QStringLiteral("(&(sn=Meier)(!(cn~=Hans)))")));
    EXPECT_EQ(f.filtercomp, fcAND);
    ASSERT_EQ(f.filterlist.Count(), 2);
    EXPECT_EQ(f.filterlist.Item(0)->simple_attributetype, QStringLiteral("sn"));
    EXPECT_EQ(f.filterlist.Item(0)->simple_attributevalue, QStringLiteral("Meier"));
    EXPECT_EQ(f.filterlist.Item(1)->filtercomp, fcNOT);
    EXPECT_EQ(f.filterlist.Item(1)->filterlist.Item(0)->filtercomp, fcAPPROXIMATE);

    error.clear();
    EXPECT_FALSE(f.SetAsString(QStringLiteral("(!(a=1)(b=2))"), &error));
    EXPECT_EQ(error, QStringLiteral("NOT needs exactly one condition"));

    // Any text escaped reads back as itself, in the attribute's argument and as a value.
    for (const char *text : {"A=B", "x<=y", "a>=b", "c~=d", "(", ")", "\\", "\\28", "a]b[", "\xc3\xa4 ~"}) {
        SCOPED_TRACE(text);
        const QString t = QString::fromUtf8(text);
        ASSERT_TRUE(f.SetAsString(QStringLiteral("(LOCATIONUSE[") + FilterEscape(t) + QStringLiteral("]>=") +
                                  FilterEscape(t) + u')'));
        EXPECT_EQ(f.filtercomp, fcGREATEROREQUAL);
        EXPECT_EQ(f.simple_attributetype, QStringLiteral("LOCATIONUSE[") + t + u']');
        EXPECT_EQ(f.simple_attributevalue, t);
        // And its printed form reads back the same.
        TFilter again;
        ASSERT_TRUE(again.SetAsString(f.AsString()));
        EXPECT_EQ(again.simple_attributetype, f.simple_attributetype);
        EXPECT_EQ(again.simple_attributevalue, f.simple_attributevalue);
    }

    // Deep nesting ends with an error, never with the stack.
    QString deep;
    for (int i = 0; i < 5000; ++i) deep += QStringLiteral("(!");
    deep += QStringLiteral("(a=1)");
    for (int i = 0; i < 5000; ++i) deep += u')';
    EXPECT_FALSE(f.SetAsString(deep));
    EXPECT_TRUE(f.AsString().isEmpty());
}

} // namespace
