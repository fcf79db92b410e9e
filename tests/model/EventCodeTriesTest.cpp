/*
 * Checks the lookups that turn an event tag or a month word into its number. Fixed examples cover
 * hits and near misses, then the tables used for writing are run back through the lookups, and the
 * word counts catch entries added or lost. A month value carries its calendar: 1 to 12 are
 * Gregorian, 101 to 113 Hebrew and 201 to 213 French, with 0 for no match.
 */
#include "model/EventCodes.h"
#include "model/StringHashTable.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

TEST(EventCodeTries, EventCodeFromTag)
{
    struct Case {
        const char16_t *tag;
        TEventCode code;
    };
    // A match needs the whole tag in its exact case: CHR and CHRA differ, while CH, BIRTH and birt
    // find nothing.
    const Case cases[] = {
        {u"BIRT", evBIRT},  {u"MARR", evMARR}, {u"---2", evWITN},      {u"SLGS", evSLGS},
        {u"EVEN", evEVEN},  {u"CHR", evCHR},   {u"CHRA", evCHRA},      {u"DIV", evDIV},
        {u"DIVF", evDIVF},  {u"NMR", evNMR},   {u"SSN", evSSN},        {u"birt", evNONE},
        {u"BIRTH", evNONE}, {u"BIR", evNONE},  {u"CH", evNONE},        {u"", evNONE},
        {u"----", evNONE},  {u"---", evNONE},  {u"B\u00C4RT", evNONE}, {u"B\u0130RT", evNONE},
    };
    for (const Case &c : cases) {
        const QString tag = QString::fromUtf16(c.tag);
        EXPECT_EQ(EventCodeFromTag(tag), c.code) << tag.toStdString();
    }
    // Every tag finds its own code.
    for (int code = 1; code < EventCodeCount; ++code)
        EXPECT_EQ(EventCodeFromTag(QByteArray(EventTags[code])), TEventCode(code)) << code;
    // One less than the codes, because code 0 has no entry; the loop above starts at 1 for the
    // same reason.
    EXPECT_EQ(EventTagTrie().Count(), EventCodeCount - 1);
}

TEST(EventCodeTries, MonthWords)
{
    struct Case {
        QByteArray word;
        int value;
    };
    const Case cases[] = {
        {"JAN", 1},    {"MAR", 3},    {"M\xC4R", 3}, {"MAI", 5},    {"MAY", 5},   {"OKT", 10},
        {"DEZ", 12},   {"DEC", 12},   {"FEB", 2},    {"FEBR", 2},   {"MARCH", 3}, {"MA", 0},
        {"mar", 0},    {"", 0},       {"TSH", 101},  {"ADS", 107},  {"ELL", 113}, {"VEND", 201},
        {"COMP", 213}, {"THER", 211}, {"VEN", 0},    {"M\xE4R", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MonthWordValue(c.word), c.value) << c.word.toStdString();

    // Text forms go through Windows-1252 whatever the system's code page is.
    EXPECT_EQ(MonthWordValue(QStringLiteral(u"M\u00C4R")), 3);
    EXPECT_EQ(MonthWordValue(QStringLiteral("MAR")), 3);
    EXPECT_EQ(MonthWordValue(QStringLiteral(u"M\u0100R")), 0); // not in Windows-1252

    // The output tables agree with the trie.
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(MonthWordValue(QByteArray(MonthWordsGregorian[m])), m + 1);
    for (int m = 0; m < 13; ++m) {
        EXPECT_EQ(MonthWordValue(QByteArray(MonthWordsHebrew[m])), 101 + m);
        EXPECT_EQ(MonthWordValue(QByteArray(MonthWordsFrench[m])), 201 + m);
    }
    // These are 62 words, more than the 12 + 13 + 13 written ones, since several spellings share a
    // value, as MAR and MARCH do.
    EXPECT_EQ(MonthWordTrie().Count(), 12 + 5 + 13 + 13 + 19);
}
