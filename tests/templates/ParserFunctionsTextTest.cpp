/*
 * Evaluates text functions and compares their value text: characters and case, searching, cutting
 * and replacing, Roman numerals, and the cap on the length of built texts. Most cases are table
 * rows run through expectValues, so refusals appear as #ERROR texts beside ordinary results. The
 * limit test takes MaxFunctionTextLength from the functions' header for its messages, and at the
 * end reads the tree's fields directly, because a text of full length is better judged by type and
 * size.
 */
#include "ParserFunctionsTest.h"

#include "templates/ParserFunctions.h"

// The built-in functions of texts (TEXT and FIXED have their own file).

using ParserFunctionsText = PinnedSystem;

TEST_F(ParserFunctionsText, CharactersAndCase)
{
    // CHAR(65601) is 65536 + 65, and 4295032897 is that plus 2^32, so the larger row also needs a
    // conversion that does not stop at 32 bits. PROPER starts a new word after a character that is
    // no letter, as in World2Go. The small c in the expected "école" shows that é counts as a
    // letter there, though it is not capitalized itself.
    expectValues({
        {"CHAR(65)", "A"},
        {"CHAR(65601)", "A"}, // the low 16 bits
        {"CHAR(4295032897)", "A"},
        {"CHAR(-1)", "#ERROR CHAR() requires its parameter to be >=0"},
        {"CODE(\"Abc\")", "65"},
        {"CODE(\"\")", "#ERROR code() requires its parameter to be at least 1 character long"},
        {"CLEAN(CHAR(9) & \"a\" & CHAR(31) & \"b \" & CHAR(0))", "ab "},
        {"TRIM(\"  a  b \" & CHAR(9))", "a  b"},
        {"TRIM(CHAR(1) & CHAR(32))", ""},
        {"LOWER(\"ÄBC-Xy\")", "Äbc-xy"},
        {"UPPER(\"müller\")", "MüLLER"},
        {"PROPER(\"o'neil\")", "O'Neil"},
        {"PROPER(\"hELLO wORLD2go\")", "Hello World2Go"},
        {"PROPER(\"éCOLE\")", "école"}, // only a-z become capitals
        {"EXACT(\"a\", \"A\") & EXACT(\"a\", \"a\")", "FALSETRUE"},
        {"CONCATENATE(\"a\", 1, TRUE)", "a1TRUE"},
        {"CONCATENATE(\"a\", 1/0)", "#ERROR CONCATENATE() requires parameter 2 to be a text"},
        {"CONCATENATE()", "#ERROR CONCATENATE() requires at least one parameter"},
    });
    // 16-bit code units: a character outside the basic plane counts twice.
    EXPECT_EQ(valueOf(QStringLiteral("LEN(NAME)"),
                      names({{QStringLiteral("NAME"), QStringLiteral("a\U0001F600")}})),
              QStringLiteral("3"));
}

TEST_F(ParserFunctionsText, FindAndSearch)
{
    // Positions count from 1 and from the start of the whole text, even with a start parameter:
    // searching "abcabc" from 3 finds b at 5, not at 3. No match, an empty search text and a start
    // past the end all give 0; only a start below 1 is an error.
    expectValues({
        {"FIND(\"b\", \"abcabc\", 3)", "5"},
        {"FIND(\"b\", \"abcabc\")", "2"},
        {"FIND(\"x\", \"abc\")", "0"},
        {"FIND(\"B\", \"abc\")", "0"},
        {"FIND(\"\", \"abc\")", "0"},
        {"FIND(\"c\", \"abc\", 9)", "0"},
        {"FIND(\"a\", \"abc\", 0)", "#ERROR find() requires the third parameter to be >=1"},
        {"FIND(\"a\", \"b\", 1, 2)", "#ERROR find() requires two or three parameters"},
        {"FIND(\"a\")", "#ERROR FIND() requires at least 2 parameters"},
        {"SEARCH(\"B\", \"abc\")", "2"},
        {"SEARCH(\"C\", \"abcABC\", 4)", "6"},
        {"SEARCH(\"Ü\", \"ü\")", "0"}, // only A-Z and a-z match across case
        {"SEARCH(\"a\", \"b\", 1, 2)", "#ERROR search() requires two or three parameters"},
        {"SEARCH(\"a\", \"abc\", -1)", "#ERROR search() requires the third parameter to be >=1"},
    });
}

TEST_F(ParserFunctionsText, PiecesOfTexts)
{
    // Lengths past the end are clipped, and REPLACE with a start past the end appends. The fourth
    // parameter of SUBSTITUTE picks one occurrence, 0 meaning all of them. Occurrences do not
    // overlap: in "aaaa" the second "aa" begins at the third letter, giving "aax"; overlapping
    // matches would give "axa".
    expectValues({
        {"LEFT(\"abc\")", "a"},
        {"LEFT(\"abc\", 2)", "ab"},
        {"LEFT(\"abc\", 10)", "abc"},
        {"LEFT(\"abc\", 0)", ""},
        {"LEFT(\"abc\", -1)", "#ERROR left() requires the second parameter to be >=0"},
        {"LEFT(\"a\", 1, 2)", "#ERROR left() requires one or two parameters"},
        {"RIGHT(\"abc\")", "c"},
        {"RIGHT(\"abc\", 5)", "abc"},
        {"RIGHT(\"abc\", -1)", "#ERROR right() requires the second parameter to be >=0"},
        {"RIGHT(\"a\", 1, 2)", "#ERROR right() requires one or two parameters"},
        {"MID(\"abcdef\", 2, 3)", "bcd"},
        {"MID(\"abc\", 2, 10)", "bc"},
        {"MID(\"abc\", 5, 2)", ""},
        {"MID(\"abc\", 0, 1)", "#ERROR mid() requires the second parameter to be >=1"},
        {"MID(\"abc\", 1, -1)", "#ERROR mid() requires the third parameter to be >=0"},
        {"MID(\"abc\", 1)", "#ERROR MID() requires exactly 3 parameters"},
        {"REPLACE(\"abcdef\", 2, 3, \"X\")", "aXef"},
        {"REPLACE(\"abc\", 5, 1, \"X\")", "abcX"},
        {"REPLACE(\"abc\", 1, 0, \"X\")", "Xabc"},
        {"REPLACE(\"abc\", 0, 1, \"X\")",
         "#ERROR replace() requires the second parameter to be >=1"},
        {"REPLACE(\"abc\", 1, -1, \"X\")",
         "#ERROR replace() requires the third parameter to be >=0"},
        {"SUBSTITUTE(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
        {"SUBSTITUTE(\"a-b-c\", \"-\", \"+\", 2)", "a-b+c"},
        {"SUBSTITUTE(\"a-b-c\", \"-\", \"+\", 3)", "a-b-c"},
        {"SUBSTITUTE(\"a-b-c\", \"-\", \"+\", 0)", "a+b+c"},
        {"SUBSTITUTE(\"aaa\", \"a\", \"aa\")", "aaaaaa"}, // the search goes on after each
        {"SUBSTITUTE(\"aaaa\", \"aa\", \"x\", 2)", "aax"},
        {"SUBSTITUTE(\"abc\", \"\", \"x\")", "abc"},
        {"SUBSTITUTE(\"a\", \"b\", \"c\", 1, 2)", "#ERROR substitute() expects three or four "
                                                  "parameters"},
        {"SUBSTITUTE(\"a\", \"b\", \"c\", \"x\")",
         "#ERROR SUBSTITUTE() requires parameter 4 to be a numeric value"},
    });
}

TEST_F(ParserFunctionsText, RomanNumerals)
{
    // The second parameter selects shorter forms by its size without the sign, and values above 4
    // act like 4. MLMVLIV reads 1000 + 950 + 45 + 4, MXMIX reads 1000 + 990 + 9, and MIM reads
    // 1000 + 999. Zero and negative numbers give an empty text, not an error.
    expectValues({
        {"ROMAN(1999)", "MCMXCIX"},
        {"ROMAN(1999, 1)", "MLMVLIV"},
        {"ROMAN(1999, -2)", "MXMIX"},
        {"ROMAN(1999, 4)", "MIM"},
        {"ROMAN(1999, 9)", "MIM"},
        {"ROMAN(2.5)", "II"}, // halves to even
        {"ROMAN(3.5)", "IV"},
        {"ROMAN(4000)", "MMMM"},
        {"ROMAN(0)", ""},
        {"ROMAN(-5)", ""},
        {"ROMAN(4, 0, \"ignored\")", "IV"},
    });
}

// Texts are built only up to a limit: nested repetition would ask for gigabytes.
TEST_F(ParserFunctionsText, RepetitionAndTheLengthLimit)
{
    const std::string tooLong = "() cannot make a text longer than " +
                                std::to_string(MaxFunctionTextLength) + " characters";
    // The count is cut to a whole number, so 0.9 repeats nothing, and a negative count gives an
    // empty text. The bound on the count is separate from the length limit: 32768 is refused
    // however short the text is.
    expectValues({
        {"REPT(\"ab\", 3)", "ababab"},
        {"REPT(\"ab\", 0.9)", ""},
        {"REPT(\"ab\", -4)", ""},
        {"REPT(\"ab\", 32768)", "#ERROR rept() requires the second parameter to be <32768"},
    });
    // The sizes are fixed and assume a limit they exceed: CONCATENATE joins 9 * 120,000 =
    // 1,080,000 characters and REPLACE builds 1,080,001. The inner REPT of 960,000 characters must
    // still be allowed, or the message would name rept instead of replace. Changing the limit may
    // therefore call for new sizes here.
    const struct {
        const char *code;
        const char *name;
    } cases[] = {
        {"REPT(REPT(\"x\", 32767), 32767)", "rept"},
        {"REPT(REPT(REPT(\"x\", 32767), 32767), 32767)", "rept"},
        {"SUBSTITUTE(REPT(\"a\", 30000), \"a\", REPT(\"b\", 100))", "substitute"},
        {"CONCATENATE(REPT(\"abcd\", 30000), REPT(\"abcd\", 30000), REPT(\"abcd\", 30000), "
         "REPT(\"abcd\", 30000), REPT(\"abcd\", 30000), REPT(\"abcd\", 30000), REPT(\"abcd\", "
         "30000), REPT(\"abcd\", 30000), REPT(\"abcd\", 30000))",
         "concatenate"},
        {"REPLACE(REPT(\"abcd\", 30000), 1, 0, REPT(REPT(\"abcd\", 30000), 8) & \"x\")", "replace"},
        {"ROMAN(2000000000)", "roman"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(QString::fromLatin1(c.code)).toStdString(),
                  "#ERROR " + std::string(c.name) + tooLong)
            << c.code;
    // Right at the limit is still a text.
    TParserTree t(QStringLiteral("REPT(REPT(\"abcd\", 16), %1)").arg(MaxFunctionTextLength / 64));
    // The inner REPT makes 4 * 16 = 64 characters, so the full length is met exactly only if the
    // limit is a multiple of 64. The quotient must also stay below the 32768 repetitions REPT
    // accepts.
    t.Evaluate();
    EXPECT_EQ(t.value_type, vtString);
    EXPECT_EQ(t.value_string.size(), MaxFunctionTextLength);
}
