/*
 * Follows code texts through the parser: into a tree, through evaluation, and back into text.
 * Syntax errors are gathered through a sink that is passed to one parse, while the tree keeps its
 * own error state whether or not anyone listens. Further tests address nodes by path, edit and
 * free parts of a tree, and check that parent links, ownership and the count of live nodes stay
 * right. The last test bounds nesting, since long or deep input must end in an error and not
 * exhaust the stack.
 */
#include "templates/Parser.h"

#include <gtest/gtest.h>

#include <memory>

// Scanning, building, writing code back and walking parse trees.

namespace
{

// Collects parse messages as the condition editor does: its sink goes to each parse.
struct ErrorListener {
    TParserErrorLines lines;
    // The sink holds a pointer to this listener's list, so the listener has to stay alive and in
    // place until the parse returns. ParserLogError is the mask that lets errors through.
    TParserErrorSink sink() { return {&lines, ParserLogError}; }
};

// Evaluates without callbacks, so it suits code made of constants, operators and built-in
// functions only.
QString valueOf(const QString &code)
{
    TParserTree t(code);
    t.Evaluate();
    return t.GetValueStr();
}

} // namespace

TEST(ParserTest, PrecedenceAssociativityAndUnaryMinus)
{
    // A leading minus becomes a multiplication by -1, and a percent sign a division by 100. That
    // is why the rows mixing them with ^ and / matter: 8/-2^2 must come out as 8 / -(2^2) = -2.
    // Results are written with 15 significant digits, so 0.1+0.2 reads 0.3.
    const struct {
        const char *code;
        const char *value;
    } cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"-2^2", "-4"},  // -1 * (2^2)
        {"2^3^2", "64"}, // ^ groups from the left: (2^3)^2
        {"10-4-3", "3"},
        {"12/4/3", "1"},
        {"2*-3", "-6"},
        {"--3", "3"},
        {"-(2+3)", "-5"},
        {"8/-2", "-4"},    // the minus belongs to the divisor
        {"8/-2*3", "-12"}, // (8/-2)*3
        {"8/-2^2", "-2"},  // 8 / -(2^2)
        {"2^-2", "0.25"},  // 2^(-2), not (2^-1)*2
        {"2^-1*4", "2"},
        {"8/--2", "4"},
        {"50%", "0.5"},
        {"1+50%", "1.5"},
        {"-50%", "-0.5"},
        {"1+2&3", "33"},                // & binds looser than +
        {"\"a\"&\"b\"=\"ab\"", "TRUE"}, // comparisons bind loosest
        {"1<2=TRUE", "TRUE"},           // (1<2)=TRUE
        {"true", "TRUE"},
        {"False", "FALSE"},
        {"\"say \"\"hi\"\"\" & \"!\"", "say \"hi\"!"},
        {"\"a\nb\"", "a\nb"},
        {"1.5E-7*1E7", "1.5"},
        {"1e3+2E+1", "1020"},
        {"0.1+0.2", "0.3"},
        {"1/3", "0.333333333333333"},
        {" \t\r\n 4 ", "4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(QString::fromUtf8(c.code)), QString::fromUtf8(c.value)) << c.code;
}

TEST(ParserTest, TreeShapes)
{
    TParserTree neg(QStringLiteral("-2^2"));
    ASSERT_EQ(neg.op, opMultiply);
    EXPECT_EQ(neg.left->value_numeric, -1);
    EXPECT_EQ(neg.right->op, opExponent);

    // The shape is (2 * -1) * 3, so the right operand is a plain 3 and the sign sits in the left
    // branch.
    TParserTree times(QStringLiteral("2*-3")); // 2 * -1 * 3, grouped from the left
    ASSERT_EQ(times.op, opMultiply);
    EXPECT_EQ(times.left->op, opMultiply);
    EXPECT_EQ(times.right->value_numeric, 3);

    // Function names are stored in capitals, whatever the code used.
    TParserTree call(QStringLiteral("Now()"));
    EXPECT_EQ(call.op, opFunction);
    EXPECT_EQ(call.func_name, QStringLiteral("NOW"));
    EXPECT_EQ(call.ParamCount(), 0);

    // Parentheses make it a call, in contrast to the bare word, which is read as a constant.
    TParserTree trueCall(QStringLiteral("TRUE()"));
    EXPECT_EQ(trueCall.op, opFunction);

    TParserTree path(QStringLiteral("EVENTS[ALL].SOURCES[ALL].TEXT"));
    EXPECT_EQ(path.op, opIdentifier);
    EXPECT_EQ(path.identifier(), QStringLiteral("EVENTS[ALL].SOURCES[ALL].TEXT"));

    // A comma at the end adds no parameter, but two in a row leave an empty one between them,
    // giving 3 for F(a,,b). Commas inside quotes or inner parentheses do not separate, so the last
    // row has 2.
    const struct {
        const char *code;
        int params;
    } calls[] = {{"F()", 0}, {"F(a)", 1}, {"F(a,)", 1}, {"F(a,,b)", 3}, {"F(\"x,y\",(1,2))", 2}};
    for (const auto &c : calls) {
        TParserTree t(QString::fromUtf8(c.code));
        EXPECT_EQ(t.ParamCount(), c.params) << c.code;
    }
    // The empty parameter is a real node without operator or value, so P1() can be dereferenced.
    TParserTree gap(QStringLiteral("F(a,,b)"));
    EXPECT_EQ(gap.P1()->op, opNop);
    EXPECT_EQ(gap.P1()->value_type, vtNull);
}

TEST(ParserTest, EmptyTexts)
{
    // Braces are needed: with round brackets this line would declare a function. Constructing from
    // an empty text gives an empty tree and no error, unlike SetCode below.
    TParserTree empty{QString()};
    EXPECT_EQ(empty.op, opNop);
    EXPECT_EQ(empty.value_type, vtNull);

    for (const QString &blank : {QString(), QStringLiteral("  \r\n")}) {
        ErrorListener listener;
        TParserTree t;
        t.SetCode(blank, listener.sink());
        EXPECT_EQ(t.value_type, vtError);
        EXPECT_EQ(t.value_string, QStringLiteral("operator or operand missing"));
        // Exactly one message is expected, and it carries no position because blank code has no
        // character to point at.
        ASSERT_EQ(listener.lines.size(), 1);
        EXPECT_FALSE(listener.lines[0].error.has_value());
    }
}

TEST(ParserTest, ErrorMessagesAndPositions)
{
    struct Expected {
        const char *text;
        int pos; // 0: logged without position
        int len;
    };
    // Positions count characters from 1, and an unclosed quote or parenthesis is reported where it
    // opens. treeIsError describes the top node only: in the last row the broken part is a
    // parameter, so the call around it stays intact. A space before the parenthesis, as in "NOW
    // ()", means it is not read as a call.
    const struct {
        const char *code;
        std::vector<Expected> errors;
        bool treeIsError;
    } cases[] = {
        {"\"abc", {{"ERROR: unterminated string, missing \"", 1, 1}}, false},
        {"(1", {{"ERROR: unable to find matching parenthesis", 1, 1}}, false},
        {"F(1", {{"ERROR: unable to find matching parenthesis", 2, 1}}, false},
        {"1)", {{"ERROR: unexpected \")\"", 2, 1}}, false},
        {"1 # ", {{"ERROR: unexpected character: \"#\" (35)", 3, 1}}, false},
        {".5", {{"ERROR: unexpected character: \".\" (46)", 1, 1}}, false},
        {"1 2",
         {{"ERROR: unexpected numeric value: 2", 3, 1},
          {"ERROR: operator or operand missing", 0, 0}},
         true},
        {"a \"s\"",
         {{"ERROR: unexpected string value: s", 3, 3},
          {"ERROR: operator or operand missing", 0, 0}},
         true},
        {"1 abc",
         {{"ERROR: unexpected identifier: abc", 3, 3},
          {"ERROR: operator or operand missing", 0, 0}},
         true},
        {"1 + * 2",
         {{"ERROR: unexpected operator: *", 5, 1},
          {"ERROR: unexpected numeric value: 2", 7, 1},
          {"ERROR: operator or operand missing", 0, 0}},
         true},
        {"NOW ()", {{"ERROR: operator or operand missing", 0, 0}}, true},
        // Not operators: reported, and the tree is an error instead of silently nothing.
        {"a == b", {{"ERROR: unexpected operator: ==", 3, 2}}, true},
        {"a => b", {{"ERROR: unexpected operator: =>", 3, 2}}, true},
        {"a -> b", {{"ERROR: unexpected operator: ->", 3, 2}}, true},
        // Positions inside a call nested in parentheses count in the whole text.
        {"(1 + F(2, 3 $))", {{"ERROR: unexpected character: \"$\" (36)", 13, 1}}, false},
        {"F(1, (2 \"x\"))",
         {{"ERROR: unexpected string value: x", 9, 3},
          {"ERROR: operator or operand missing", 0, 0}},
         false},
    };
    for (const auto &c : cases) {
        ErrorListener listener;
        TParserTree t(QString::fromUtf8(c.code), 0, listener.sink());
        // The inner loop indexes the logged lines by the expected ones, so a different count has
        // to end the test here.
        ASSERT_EQ(listener.lines.size(), qsizetype(c.errors.size())) << c.code;
        for (size_t k = 0; k < c.errors.size(); ++k) {
            const TParserErrorLine &line = listener.lines[qsizetype(k)];
            EXPECT_EQ(line.text, QString::fromUtf8(c.errors[k].text)) << c.code;
            if (c.errors[k].pos == 0) {
                EXPECT_FALSE(line.error.has_value()) << c.code;
            } else {
                ASSERT_TRUE(line.error.has_value()) << c.code;
                EXPECT_EQ(line.error->pos, c.errors[k].pos) << c.code;
                EXPECT_EQ(line.error->len, c.errors[k].len) << c.code;
            }
        }
        // This looks at the node before evaluation: the error state is set by parsing, and
        // Evaluate then turns it into an #ERROR text.
        EXPECT_EQ(t.value_type == vtError, c.treeIsError) << c.code;
        if (c.treeIsError) {
            t.Evaluate();
            EXPECT_TRUE(t.GetValueStr().startsWith(QStringLiteral("#ERROR "))) << c.code;
        }
    }
}

TEST(ParserTest, SingleOperandSurvivesLoggedErrors)
{
    ErrorListener listener;
    // The missing parenthesis is logged, but one complete operand remains, so the node becomes the
    // constant 1 and has its value without Evaluate.
    TParserTree t(QStringLiteral("(1"), 0, listener.sink());
    EXPECT_EQ(t.op, opConst);
    EXPECT_EQ(t.GetValueStr(), QStringLiteral("1"));
}

TEST(ParserTest, LoggingNeedsListAndMask)
{
    TParserErrorLines lines;
    // A mask of 0 lets nothing through to the list, even though a list is given.
    TParserTree masked(QStringLiteral("1 2"), 0, {&lines, 0});
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(masked.value_type, vtError); // the node is an error all the same

    TParserTree unheard(QStringLiteral("1 2")); // nobody listens: nothing to crash on
    EXPECT_EQ(unheard.value_type, vtError);
}

// The sink hears the parse it was given to, with all its nested parts, and nothing after:
// neither evaluation errors nor a later parse of a subtree.
TEST(ParserTest, SinkServesOneParseOnly)
{
    auto first = std::make_unique<ErrorListener>();
    // The $ is the 14th character of the whole text, although it is found while the third
    // parameter is parsed.
    TParserTree t(QStringLiteral("DATE(0, 1, 1 $)"), 0, first->sink());
    ASSERT_EQ(first->lines.size(), 1);
    EXPECT_EQ(first->lines[0].error->pos, 14);

    // The year 0 now causes an evaluation error. The size check after the next parse shows that
    // neither this error nor that parse reached the first list.
    t.Evaluate();
    EXPECT_EQ(t.GetValueStr(),
              QStringLiteral("#ERROR DATE() requires the year to be a positive number"));
    // Parsed without a sink, this leaves an error node and reports to nobody.
    t.P2()->SetCode(QStringLiteral("1 2"));
    EXPECT_EQ(first->lines.size(), 1);

    first.reset(); // a tree that kept the sink would now write into freed memory
    ErrorListener second;
    t.P2()->SetCode(QStringLiteral("1 $"), second.sink());
    // Evaluation must add nothing to the second list either, so its one line is the $ reported by
    // the parse.
    t.Evaluate();
    EXPECT_EQ(second.lines.size(), 1);
}

TEST(ParserTest, CodeWrittenBack)
{
    // Operators on plain operands stay on one line; deeper ones are spread over several with
    // indents of two spaces. Parentheses are written only where the grouping needs them, so
    // a-(b-c) keeps its pair and (a*b)+c loses it. An empty parameter is written as (), and the
    // unknown operator in a == b is kept as the text that was read.
    const struct {
        const char *code;
        const char *written;
    } cases[] = {
        {"IF(AGE > 50, 1, 2)", "IF(\r\n  AGE > 50,\r\n  1,\r\n  2\r\n)\r\n"},
        {"a-b-c", "  a - b\r\n-\r\n  c\r\n"},
        {"a-(b-c)", "  a\r\n-\r\n  (b - c)\r\n"},
        {"(a*b)+c", "  a * b\r\n+\r\n  c\r\n"},
        {"\"x\"\"y\"", "\"x\"\"y\"\r\n"},
        {"now()", "NOW()\r\n"},
        {"-x", "-1 * x\r\n"},
        {"50%", "50 / 100\r\n"},
        {"TRUE = false", "TRUE = FALSE\r\n"},
        {"1E20+1.5E-7", "1E20 + 1.5E-7\r\n"},
        {"123456789012345 & 0.00001", "123456789012345 & 0.00001\r\n"},
        {"F(a,,b)", "F(\r\n  a,\r\n  (),\r\n  b\r\n)\r\n"},
        {"a == b", "(a == b)\r\n"},
    };
    for (const auto &c : cases) {
        TParserTree t(QString::fromUtf8(c.code));
        EXPECT_EQ(t.Code(), QString::fromUtf8(c.written)) << c.code;
    }
    TParserTree empty;
    EXPECT_EQ(empty.Code(), QStringLiteral("\r\n"));
}

TEST(ParserTest, CodeParsesAgainWithTheSameValue)
{
    const char *const cases[] = {
        "1E20 * 3",    "1.5E-7 + 1",         "2.5E-300 * 1E300", "1E15 / 7",
        "-2^2 + 2*-3", "8/-2 & 2^-2",        "IF(1, 2, 3)",      "\"a\"\"b\" & TRUE",
        "F(1,,2)",     "1 + (2 - (3 - 4))",  "10 / (4 / 2)",     "1 < 2 = (3 > 4)",
        "x ^ 2 ^ 3",   "0.000001234 * 1E10", "50% * -50%",
    };
    for (const char *code : cases) {
        TParserTree first(QString::fromUtf8(code));
        // Error trees are kept out, because two equal error texts would say nothing about the
        // round trip.
        ASSERT_NE(first.value_type, vtError) << code;
        // The code is written before evaluation, since evaluating can convert constants in the
        // tree.
        const QString written = first.Code();
        ErrorListener listener;
        TParserTree again(written, 0, listener.sink());
        EXPECT_TRUE(listener.lines.isEmpty()) << code << " -> " << written.toStdString();
        // Gives 1.5 for x, while the next callback answers a call with its number of parameters.
        // An empty parameter lost in writing F(1,,2) would thus change 3 into 2.
        const TGetInfoFunc info = [](const QString &) { return QStringLiteral("1.5"); };
        const TPerformFunc perform = [](TParserTree *p) { p->SetNumericValue(p->ParamCount()); };
        first.Evaluate(info, perform);
        again.Evaluate(info, perform);
        EXPECT_EQ(again.GetValueStr(), first.GetValueStr()) << code;
    }

    // Negative values set by an editor land after "^", "/" and "-" and still read back.
    const struct {
        const char *code;
        double right;
        const char *value;
    } edited[] = {{"2 ^ 1", -2, "0.25"},
                  {"10 / 1", -4, "-2.5"},
                  {"1 - 1", -1E-20, "1"},
                  {"3 * 1", -1E20, "-3E20"}};
    for (const auto &e : edited) {
        TParserTree t(QString::fromUtf8(e.code));
        // Replaces the constant on the right with a negative one, a tree the parser itself would
        // not build. The written text must keep the sign with its operand: 2 ^ -2 has to read back
        // as 0.25.
        t.right->SetNumericValue(e.right);
        TParserTree again(t.Code());
        again.Evaluate();
        EXPECT_EQ(again.GetValueStr(), QString::fromUtf8(e.value)) << t.Code().toStdString();
    }
}

TEST(ParserTest, NumbersOutOfRange)
{
    ErrorListener listener;
    // The sum is parsed to the end, with the number reported at its own position, 5. The
    // evaluation then ends in an error, so the overflow cannot pass as a usable number.
    TParserTree big(QStringLiteral("1 + 1E99999"), 0, listener.sink());
    ASSERT_EQ(listener.lines.size(), 1);
    EXPECT_EQ(listener.lines[0].text, QStringLiteral("ERROR: numeric value out of range: 1E99999"));
    EXPECT_EQ(listener.lines[0].error->pos, 5);
    big.Evaluate();
    EXPECT_EQ(big.value_type, vtError);

    // A number too small to hold is no error: it adds nothing to 1.
    TParserTree tiny(QStringLiteral("1 + 1E-99999"));
    tiny.Evaluate();
    EXPECT_EQ(tiny.GetValueStr(), QStringLiteral("1"));

    TParserTree malformed(QStringLiteral("1.2.3"));
    EXPECT_EQ(malformed.GetValueStr(), QStringLiteral("0"));
}

TEST(ParserTest, NodePathsAndParameterQueries)
{
    TParserTree t(QStringLiteral("F(a, b) + G(c, H(d))"));
    // A path descends from the root, with L and R for the operands and P plus a number from 0 for
    // a parameter. Here /L is F(a, b) and its P1 is b.
    TParserTree *b = t.GetNode(QStringLiteral("/L/P1"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->identifier(), QStringLiteral("b"));
    TParserTree *d = t.GetNode(QStringLiteral("/R/P1/P0"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->identifier(), QStringLiteral("d"));
    EXPECT_EQ(t.GetNode(QString()), &t);

    // In turn: an unknown step, a parameter of an operator, a number past the last parameter, a
    // missing number, a missing slash, a step below a leaf, and a letter for a number. Each gives
    // null, so callers have to test the result.
    for (const char *bad : {"/X", "/P0", "/L/P2", "/L/P", "L", "/R/P1/P0/L", "/L/Pz"})
        EXPECT_EQ(t.GetNode(QString::fromLatin1(bad)), nullptr) << bad;

    EXPECT_EQ(t.GetPath(b), QStringLiteral("/L/P1"));
    EXPECT_EQ(t.GetPath(d), QStringLiteral("/R/P1/P0"));
    EXPECT_EQ(t.GetPath(t.right), QStringLiteral("/R"));
    EXPECT_EQ(t.GetPath(&t), QString());
    TParserTree outside(QStringLiteral("x"));
    // A node of another tree gives "-", because the empty path already stands for the root.
    EXPECT_EQ(t.GetPath(&outside), QStringLiteral("-"));

    EXPECT_TRUE(b->IsParameter());
    EXPECT_EQ(b->ParentFunction(), QStringLiteral("F"));
    EXPECT_EQ(b->ParameterNo(), 1);
    EXPECT_EQ(b->ParameterCount(), 2);
    EXPECT_FALSE(t.left->IsParameter());
    // The left operand is not a parameter, so its number and count are -1; a number of 0 would
    // mean the first parameter.
    EXPECT_EQ(t.left->ParameterNo(), -1);
    EXPECT_EQ(t.left->ParameterCount(), -1);
    EXPECT_EQ(t.left->ParentFunction(), QString());
}

TEST(ParserTest, FreeingAndEditingSubtrees)
{
    // Taken before the inner block and compared after it, when the tree is destroyed. A node that
    // was lost would leave the count higher.
    const int before = zolt::TInstanceCounter<zolt::counted_name::TParserTree>::live();
    {
        TParserTree t(QStringLiteral("F(a, b, c) + x"));
        // Deleting a node also unlinks it from its parent, so the parameters close up and c moves
        // from index 2 to 1. Pointers to the deleted node are invalid, but the tree stays usable.
        delete t.GetNode(QStringLiteral("/L/P1")); // a parameter leaves its list
        ASSERT_EQ(t.left->ParamCount(), 2);
        EXPECT_EQ(t.left->P1()->identifier(), QStringLiteral("c"));
        delete t.right; // an operand leaves its parent
        EXPECT_EQ(t.right, nullptr);
        // An operator whose operand was removed evaluates to an error and does not follow the null
        // pointer.
        t.Evaluate();
        EXPECT_EQ(t.GetValueStr(), QStringLiteral("#ERROR Parser tree damaged!"));

        // Re-parsing a subtree in place keeps its place in the tree.
        TParserTree *p0 = t.left->P0();
        // The node object is reused, so p0 and its parent link stay valid; only what lies beneath
        // it is replaced.
        p0->SetCode(QStringLiteral("1 + 2"));
        EXPECT_EQ(t.left->P0(), p0);
        EXPECT_EQ(p0->parent, t.left);
        EXPECT_EQ(p0->left->parent, p0);

        // AddParameter only on calls; a moved subtree has one owner.
        TParserTree *extra = TParserTree::CreateNumeric(7);
        // The call now owns the new node, which must not be deleted separately.
        t.left->AddParameter(extra);
        EXPECT_EQ(t.left->ParamCount(), 3);
        EXPECT_EQ(extra->parent, t.left);
        // Adding a node that already has a parent takes it out of its old place first. Otherwise
        // both parents would free it.
        t.left->AddParameter(p0->right);
        EXPECT_EQ(p0->right, nullptr);
        EXPECT_EQ(t.left->ParamCount(), 4);
        // p0 is a sum, not a call, so it declines the node. Its null parent shows that orphan
        // still belongs to the unique_ptr here.
        auto orphan = std::make_unique<TParserTree>(QStringLiteral("y"));
        p0->AddParameter(orphan.get());
        EXPECT_EQ(orphan->parent, nullptr);

        // Properties change what they name and nothing else.
        p0->SetOperator(opMultiply);
        EXPECT_EQ(p0->left->GetValueStr(), QStringLiteral("1"));
        TParserTree *c = t.left->P1();
        // Setting a value does not turn an identifier into a constant, and the name can still be
        // changed afterwards.
        c->SetNumericValue(5);
        EXPECT_EQ(c->op, opIdentifier);
        c->SetIdentifier(QStringLiteral("AGE"));
        EXPECT_EQ(c->Code(), QStringLiteral("AGE\r\n"));
        t.left->SetFunctionName(QStringLiteral("G"));
        EXPECT_EQ(t.left->FunctionName(), QStringLiteral("G"));
    }
    EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TParserTree>::live(), before);
}

TEST(ParserTest, OperatorTexts)
{
    const char *const texts[] = {"+", "-", "*", "/", "^", "&", "=", "<", "<=", ">", ">=", "<>"};
    // The loop counts up from opAdd, so the enumerators from there on must be consecutive and in
    // the order of the texts above. An operator inserted among them needs its text at the same
    // place.
    int op = opAdd;
    for (const char *text : texts) {
        EXPECT_EQ(OperatorFromText(QString::fromLatin1(text)), TParserOperator(op)) << text;
        EXPECT_EQ(OperatorText(TParserOperator(op)), QString::fromLatin1(text));
        ++op;
    }
    // Texts that are no operator give opNop, even when they look close to one, as => does to >=.
    // The percent sign has no operator of its own.
    for (const char *text : {"==", "=>", "", "%", "><"})
        EXPECT_EQ(OperatorFromText(QString::fromLatin1(text)), opNop) << text;
    for (TParserOperator o : {opNop, opConst, opIdentifier, opFunction})
        EXPECT_EQ(OperatorText(o), QString());
}

TEST(ParserTest, NestingIsBoundedNotFatal)
{
    // Deep but reasonable expressions still work.
    QString deep = QString(150, u'(') + QStringLiteral("1") + QString(150, u')');
    EXPECT_EQ(valueOf(deep), QStringLiteral("1"));
    QString chain = QStringLiteral("0");
    // Since + groups from the left, 900 additions make a tree 900 levels deep without a single
    // parenthesis. The nesting bound must leave room for that.
    for (int i = 0; i < 900; ++i)
        chain += QStringLiteral("+1");
    EXPECT_EQ(valueOf(chain), QStringLiteral("900"));

    // Hostile ones end in an error instead of exhausting the stack.
    for (const QString &hostile :
         {QString(5000, u'(') + QStringLiteral("1") + QString(5000, u')'),
          QStringLiteral("F(").repeated(5000), QStringLiteral("1+").repeated(5000) + u'1',
          QStringLiteral("-").repeated(5000) + u'1',
          QStringLiteral("1*1+").repeated(5000) + u'1'}) {
        ErrorListener listener;
        TParserTree t(hostile, 0, listener.sink());
        t.Evaluate();
        EXPECT_EQ(t.value_type, vtError);
        // Has to stop the test when nothing was logged, because first() and last() need a line.
        // The nesting message may come with others, so either end of the list will do.
        ASSERT_FALSE(listener.lines.isEmpty());
        EXPECT_TRUE(listener.lines.last().text.contains(QStringLiteral("nested too deeply")) ||
                    listener.lines.first().text.contains(QStringLiteral("nested too deeply")));
    }
}
