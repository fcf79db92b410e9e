/*
 * Checks how a parsed condition is shown, once as HTML lines from DumpAsHTML and once as model
 * items from DumpAsTree. The tests parse a formula in the TParserTree constructor, dump it, and
 * compare the text and the node pointer of the resulting rows. Link targets are paths from the
 * root, with /L and /R for operands and /P0, /P1 for parameters, followed by # and the kind of the
 * part. The rows point back into the tree, so the tree has to stay alive while they are used.
 */
#include "templates/Parser.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

// The condition rows of the condition editor, as HTML lines and as tree items.

namespace
{

// Stands in as the localizer. The braces show which texts went through it: {AGE} did, while the
// literal 50 and a string value did not.
QString braced(const QString &key)
{
    return u'{' + key + u'}';
}

// The text is inserted as it is, so expected values have to be passed already escaped, such as
// {&gt;} for the operator.
QString a(const QString &target, const QString &text)
{
    return QStringLiteral("<a href=\"") + target + QStringLiteral("\">") + text +
           QStringLiteral("</a>");
}

const QString gap = QStringLiteral("   ");

// Takes the tree by reference because the rows carry pointers to its nodes; a temporary would
// leave them dangling. The 0 and the two empty strings start the dump at the top level with an
// empty path.
TParserRows rowsOf(TParserTree &t, const TLocalizerFunc &loc = braced)
{
    TParserRows rows;
    t.DumpAsHTML(rows, loc, 0, QString(), QString());
    return rows;
}

} // namespace

TEST(ParserDumpTest, TopLevelAndGivesOneRowPerCondition)
{
    TParserTree t(QStringLiteral("AND(AGE > 50, SEX = \"M\")"));
    const TParserRows rows = rowsOf(t);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text, QStringLiteral("<b>{AND}</b>"));
    EXPECT_EQ(rows[0].node, &t);
    // The operator link carries the path of the comparison itself, /P0, while the operands add /L
    // or /R to it.
    EXPECT_EQ(rows[1].text, QStringLiteral("{AND[0]}  ") + a("/P0/L#ident", "{AGE}") + gap +
                                a("/P0#simpleop", "{&gt;}") + gap + a("/P0/R#numeric", "50"));
    EXPECT_EQ(rows[1].node, t.P0());
    EXPECT_EQ(rows[2].text, QStringLiteral("{AND[1]}  ") + a("/P1/L#ident", "{SEX}") + gap +
                                a("/P1#simpleop", "{=}") + gap + a("/P1/R#string", "M"));

    // Without a title text the title row is left out.
    const TParserRows untitled =
        rowsOf(t, [](const QString &key) { return key == u"AND" ? QString() : braced(key); });
    // Only the key AND is blanked. The prefix comes from the separate key AND[0], so it survives
    // and the first condition moves up to row 0.
    ASSERT_EQ(untitled.size(), 2);
    EXPECT_TRUE(untitled[0].text.startsWith(QStringLiteral("{AND[0]}  ")));
}

TEST(ParserDumpTest, ContainsFormsAndEmptyTests)
{
    // The condition is the root here, so its own path is empty and the operator link starts at #.
    // The contains form shows the searched name, /L/P1, before the text looked for, /L/P0,
    // although FIND takes them the other way round. A comparison with "" folds the right operand
    // into the operator, so it gets no /R link.
    const struct {
        const char *code;
        QString row;
    } cases[] = {
        {"FIND(\"x\", NAME) > 0", a("/L/P1#ident", "{NAME}") + gap +
                                      a("#simpleop", "{&lt;SIMPLECONTAINS&gt;}") + gap +
                                      a("/L/P0#string", "x")},
        {"FIND(\"x\", NAME) = 0", a("/L/P1#ident", "{NAME}") + gap +
                                      a("#simpleop", "{&lt;SIMPLEDOESNOTCONTAIN&gt;}") + gap +
                                      a("/L/P0#string", "x")},
        {"NAME = \"\"", a("/L#ident", "{NAME}") + gap + a("#simpleop", "{=&quot;&quot;}")},
        {"NAME <> \"\"", a("/L#ident", "{NAME}") + gap + a("#simpleop", "{&lt;&gt;&quot;&quot;}")},
        {"A & B", a("#simpleop", "concatenate") + gap + a("/L#ident", "{A}") + gap +
                      QStringLiteral(" and ") + gap + a("/R#ident", "{B}")},
        {"A + 1", a("/L#ident", "{A}") + gap + u'+' + gap + a("/R#numeric", "1")},
        {"TRUE", a("#boolean", "TRUE")},
        {"NOW()", QStringLiteral("<b>{NOW}()</b>")},
    };
    for (const auto &c : cases) {
        TParserTree t(QString::fromUtf8(c.code));
        const TParserRows rows = rowsOf(t);
        // The assertion leaves the test on a wrong count, so rows[0] below is not read from an
        // empty list.
        ASSERT_EQ(rows.size(), 1) << c.code;
        EXPECT_EQ(rows[0].text, c.row) << c.code;
        EXPECT_EQ(rows[0].node, &t);
    }
}

TEST(ParserDumpTest, NestedConditions)
{
    // A NOT as the second condition of a top-level AND: one row, object the NOT node.
    TParserTree t(QStringLiteral("AND(A = 1, NOT(B = 2))"));
    const TParserRows rows = rowsOf(t);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].text, QStringLiteral("{AND[1]}  <b>{NOT}</b>   ") +
                                a("/P1/P0/L#ident", "{B}") + gap + a("/P1/P0#simpleop", "{=}") +
                                gap + a("/P1/P0/R#numeric", "2"));
    // The row belongs to the NOT node although its links lead one level deeper, to the comparison
    // at /P1/P0.
    EXPECT_EQ(rows[2].node, t.P1());

    // An operand that is no leaf: a leading row, the operands indented by two.
    TParserTree sum(QStringLiteral("AGE + 1 > 50"));
    const TParserRows sumRows = rowsOf(sum);
    ASSERT_EQ(sumRows.size(), 4);
    EXPECT_EQ(sumRows[0].text, QString());
    // This row stands for no node, so a user of the rows must test the pointer before following
    // it.
    EXPECT_EQ(sumRows[0].node, nullptr);
    EXPECT_EQ(sumRows[1].text, QStringLiteral("  ") + a("/L/L#ident", "{AGE}") + gap + u'+' + gap +
                                   a("/L/R#numeric", "1"));
    EXPECT_EQ(sumRows[1].node, sum.left);
    // An operator on a row of its own is linked as #op; between two leaves on one row it is
    // #simpleop.
    EXPECT_EQ(sumRows[2].text, a("#op", "{&gt;}"));
    EXPECT_EQ(sumRows[3].text, QStringLiteral("  ") + a("/R#numeric", "50"));

    // Below the top level the parameters of AND are indented.
    TParserTree inner(QStringLiteral("NOT(OR(A = 1, B = 2))"));
    // With an empty localizer the names appear unchanged, hence no braces in the expected rows.
    const TParserRows innerRows = rowsOf(inner, {});
    ASSERT_EQ(innerRows.size(), 3);
    // NOT and its only parameter share a row. The conditions of the nested OR get an indent in
    // place of the numbered prefix used at the top level.
    EXPECT_EQ(innerRows[0].text, QStringLiteral("<b>NOT</b>   <b>OR</b>"));
    EXPECT_EQ(innerRows[0].node, &inner);
    EXPECT_EQ(innerRows[1].text, QStringLiteral("  ") + a("/P0/P0/L#ident", "A") + gap +
                                     a("/P0/P0#simpleop", "=") + gap + a("/P0/P0/R#numeric", "1"));

    TParserTree empty;
    EXPECT_TRUE(rowsOf(empty).isEmpty());
}

TEST(ParserDumpTest, ValuesAndTextsAreEscaped)
{
    // The doubled quote inside the literal stands for one quote, so the value is <i>&" and comes
    // out as &lt;i&gt;&amp;&quot;. The localizer's answer is escaped as well, as the name shows.
    TParserTree t(QStringLiteral("NAME = \"<i>&\"\"\""));
    const TParserRows rows = rowsOf(
        t, [](const QString &key) { return key == u"NAME" ? QStringLiteral("<script>") : key; });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text, a("/L#ident", "&lt;script&gt;") + gap + a("#simpleop", "=") + gap +
                                a("/R#string", "&lt;i&gt;&amp;&quot;"));
}

TEST(ParserDumpTest, SimpleFindRecognition)
{
    // The refused formulas differ from the first accepted one in a single point: operator,
    // parameter order, number compared with, parameter count, function name, or a text "0" in
    // place of the number.
    const struct {
        const char *code;
        bool simple;
    } cases[] = {
        {"FIND(\"x\", N) > 0", true},    {"FIND(\"x\", N) = 0", true},
        {"FIND(\"x\", N) >= 0", false},  {"FIND(N, \"x\") > 0", false},
        {"FIND(\"x\", N) > 1", false},   {"FIND(\"x\", N, 2) > 0", false},
        {"SEARCH(\"x\", N) > 0", false}, {"FIND(\"x\", N) > \"0\"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TParserTree(QString::fromUtf8(c.code)).IsSimpleFind(), c.simple) << c.code;
}

TEST(ParserDumpTest, TreeItems)
{
    TParserTree t(QStringLiteral("AND(AGE + 1 > 50, FIND(\"x\", NAME) > 0, NOW())"));
    QStandardItemModel model;
    t.DumpAsTree(model.invisibleRootItem(), QString(), QString(), braced);
    // The parameters of a top-level AND stand directly at the top.
    ASSERT_EQ(model.rowCount(), 3);

    QStandardItem *first = model.item(0);
    EXPECT_EQ(first->text(), QStringLiteral("{AND[0]}  ") + a("/P0#op", "{&gt;}"));
    // The item keeps the node as a void pointer, so it has to be read back with exactly that type.
    EXPECT_EQ(first->data(ParserNodeRole).value<void *>(), t.P0());
    ASSERT_EQ(first->rowCount(), 2);
    // An operation on two leaves still fits one item; only the comparison above it, with an
    // operand that is no leaf, is split into children.
    EXPECT_EQ(first->child(0)->text(),
              a("/P0/L/L#ident", "{AGE}") + gap + u'+' + gap + a("/P0/L/R#numeric", "1"));
    EXPECT_EQ(first->child(1)->text(), a("/P0/R#numeric", "50"));

    // The tree knows no contains form: FIND stays a call with its parameters.
    QStandardItem *second = model.item(1);
    EXPECT_EQ(second->text(), QStringLiteral("{AND[1]}  ") + a("/P1#op", "{&gt;}"));
    ASSERT_EQ(second->rowCount(), 2);
    QStandardItem *find = second->child(0);
    EXPECT_EQ(find->text(), QStringLiteral("<b>{FIND}</b>"));
    ASSERT_EQ(find->rowCount(), 2);
    EXPECT_EQ(find->child(1)->text(),
              QStringLiteral("{FIND[1]}  ") + a("/P1/L/P1#ident", "{NAME}"));

    // A call without parameters stays plain here, neither bold nor localized, unlike its HTML row.
    EXPECT_EQ(model.item(2)->text(), QStringLiteral("{AND[2]}  NOW()"));
}
