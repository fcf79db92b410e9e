#include "templates/Parser.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

// Random texts through parser, evaluator and writer: no crash, no hang, errors placed
// inside the text, and code written from a clean parse reads back to the same value.

namespace
{

QString evaluated(TParserTree &t)
{
    const TGetInfoFunc info = [](const QString &id) {
        return id.size() % 2 ? QStringLiteral("12") : QStringLiteral("abc");
    };
    const TPerformFunc perform = [](TParserTree *p) {
        p->CheckParamCtMin(1);
        p->CheckParamType(0, vtNumeric);
        if (p->FunctionParametersOK()) p->SetNumericValue(p->P0()->value_numeric + p->ParamCount());
    };
    try {
        t.Evaluate(info, perform);
        return t.GetValueStr();
    } catch (const std::runtime_error &) {
        return QStringLiteral("<arithmetic failure>");
    }
}

QString randomText(std::mt19937 &rng)
{
    static const char syntax[] = "0123456789.eE+-*/^&=<>%(),\" \r\nABCXYZabcxyz_[]TRUEFALSEIF";
    std::uniform_int_distribution<int> length(0, 48);
    std::uniform_int_distribution<int> pick(0, sizeof syntax - 2);
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution anyByte(0.15);
    QByteArray bytes;
    for (int n = length(rng); n > 0; --n)
        bytes.append(anyByte(rng) ? char(byte(rng)) : syntax[pick(rng)]);
    return QString::fromLatin1(bytes);
}

// Long digit runs are rounded to 15 digits when written; the values may then differ.
bool hasLongNumber(const QString &s)
{
    int run = 0;
    for (QChar c : s) {
        run = (c.isDigit() || c == u'.') ? run + 1 : 0;
        if (run >= 15) return true;
    }
    return false;
}

} // namespace

TEST(ParserFuzzTest, RandomTexts)
{
    std::mt19937 rng(20240611);
    int clean = 0;
    for (int round = 0; round < 4000; ++round) {
        const QString text = randomText(rng);
        TParserErrorLines errors;
        TParserTree tree(text, 0, {&errors, ParserLogError});
        for (const TParserErrorLine &e : errors) {
            ASSERT_TRUE(e.text.startsWith(QStringLiteral("ERROR: ")));
            if (e.error) {
                EXPECT_GE(e.error->pos, 1) << text.toStdString();
                EXPECT_LE(e.error->pos + e.error->len - 1, text.size()) << text.toStdString();
            }
        }

        const QString code = tree.Code(); // before evaluating: conversions change constants
        const QString value = evaluated(tree);
        TParserErrorLines again;
        TParserTree reread(code, 0, {&again, ParserLogError});
        const QString rereadValue = evaluated(reread);
        // An empty tree writes an empty line, which reads back as a missing operand.
        const bool empty = tree.op == opNop && tree.value_type == vtNull;
        if (errors.isEmpty() && !empty) {
            ++clean;
            EXPECT_TRUE(again.isEmpty())
                << text.toStdString() << " wrote " << code.toStdString() << " read back with "
                << (again.isEmpty() ? "" : again.first().text.toStdString());
            if (!hasLongNumber(text)) {
                EXPECT_EQ(rereadValue.toStdString(), value.toStdString())
                    << text.toStdString() << " -> " << code.toStdString();
            }
        }
    }
    EXPECT_GT(clean, 100); // the alphabet must give the round trip something to do
}
