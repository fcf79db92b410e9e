/*
 * Tests the date type from reading to writing: GEDCOM text and text typed by a user are parsed
 * into relation, calendar and day, month and year parts, and these are written back as GEDCOM text
 * or shown in the user's format and language. Most tests are tables of input and expected result,
 * many followed by a second read to prove that the output is stable. Others cover comparison and
 * matching, serial day values with times, and the marking of a tree as changed. Reading typed text
 * and showing dates depend on global settings, so those tests first pin language and format with a
 * guard object.
 */
#include "model/DateDisplaySettings.h"
#include "model/EventCodes.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include "common/TypedDateCases.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cctype>
#include <ostream>
#include <string>

namespace
{

// Parses GEDCOM text into a date for a test. notreetouch is set before the parsing, because
// setting the text of an ordinary date marks the current tree as changed.
TDate ged(const char *s)
{
    TDate d;
    d.notreetouch = true;
    d.SetGEDstr(QByteArray(s));
    return d;
}

// Pins language and date display settings for one test and restores them.
class DateSettings
{
public:
    // The old values are saved in the initializer list, before the body changes the globals. The
    // language is loaded before the format is set, as the format is shown in the letters of the
    // language. The year window is fixed at 2029, so that two-digit years read the same on any
    // system.
    DateSettings(TLanguages lang, const QString &format)
        : savedSettings(DateDisplaySettings), savedLanguage(CurrentLanguage)
    {
        LoadLanguageFile(lang, QString());
        SetDateFormat(format);
        DateDisplaySettings.YearConvert = true;
        DateDisplaySettings.YearConvertMax = 2029;
    }
    ~DateSettings()
    {
        // An external language cannot be loaded again without its file, so English takes its
        // place. The settings are put back last, because loading a language derives parts of them
        // anew and would overwrite a restored copy.
        LoadLanguageFile(savedLanguage == lngEXTERNAL ? lngENGLISH : savedLanguage, QString());
        DateDisplaySettings = savedSettings;
    }

private:
    TDateDisplaySettings savedSettings;
    TLanguages savedLanguage;
};

// ---------------------------------------------------------------------------
// GEDCOM form

struct GedCase {
    const char *in;
    TDateRelation rel;
    TDateCalendar cal;
    // A part that is absent or not understood is 0. Months run to 13, which the Hebrew and French
    // calendars use.
    int d, m, y;
    bool dbl, bc;
    // The second date of a range; all three stay 0 for a single date.
    int d2, m2, y2;
    const char *out; // written form
};

// GoogleTest finds this overload by the argument type and prints the input text in its messages
// instead of the raw bytes of the struct.
void PrintTo(const GedCase &c, std::ostream *os)
{
    *os << '"' << c.in << '"';
}

// Test names from the input: letters and digits only.
std::string caseName(const testing::TestParamInfo<GedCase> &info)
{
    // The index keeps the names unique, since "12.03.1850" and "12-03-1850" both shrink to
    // 12031850. It also gives the empty input a name.
    std::string name = std::to_string(info.index) + "_";
    // The cast is needed because isalnum is undefined for negative values, and a byte such as 0xC4
    // is negative where char is signed.
    for (const char *p = info.param.in; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

class GedcomForm : public testing::TestWithParam<GedCase>
{
};

// Checks the parsed parts and the written text separately, so that a part read wrongly shows even
// if the output happens to look right. The written text is the normal form, not an echo: "von 1850
// bis 1860" comes out as "FROM 1850 TO 1860".
TEST_P(GedcomForm, ReadsAndWrites)
{
    const GedCase &c = GetParam();
    const TDate t = ged(c.in);
    EXPECT_EQ(t.relation, c.rel);
    EXPECT_EQ(t.calendar, c.cal);
    EXPECT_EQ(t.day, c.d);
    EXPECT_EQ(t.month, c.m);
    EXPECT_EQ(t.year, c.y);
    EXPECT_EQ(t.isdouble, c.dbl);
    EXPECT_EQ(t.isbc, c.bc);
    EXPECT_EQ(t.day2, c.d2);
    EXPECT_EQ(t.month2, c.m2);
    EXPECT_EQ(t.year2, c.y2);
    EXPECT_EQ(t.GetGEDstr(), QByteArray(c.out));
    // What was written reads back to the same value.
    EXPECT_EQ(ged(c.out).GetGEDstr(), QByteArray(c.out));
}

// Shortens the table rows below.
constexpr auto G = calGregorian;

// The written text takes one of three shapes. A date understood in full is written in normal form.
// If a usable date remains beside words that were not understood, it is written as INT with the
// whole input in brackets: "Mitte 1850" gives "INT 1850 (Mitte 1850)". Otherwise the input is kept
// as a phrase alone, as with "12.13.1850", where month 13 is refused and read as 0 although day 12
// and year 1850 are stored.
INSTANTIATE_TEST_SUITE_P(
    Date, GedcomForm,
    testing::Values(
        // every relation
        GedCase{"12 MAR 1850", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"BEF 12 MAR 1850", rel_before, G, 12, 3, 1850, false, false, 0, 0, 0,
                "BEF 12 MAR 1850"},
        GedCase{"AFT MAR 1850", rel_after, G, 0, 3, 1850, false, false, 0, 0, 0, "AFT MAR 1850"},
        GedCase{"BET 1 JAN 1850 AND 31 DEC 1855", rel_between, G, 1, 1, 1850, false, false, 31, 12,
                1855, "BET 1 JAN 1850 AND 31 DEC 1855"},
        GedCase{"ABT 1850", rel_about, G, 0, 0, 1850, false, false, 0, 0, 0, "ABT 1850"},
        GedCase{"EST 1850", rel_estimated, G, 0, 0, 1850, false, false, 0, 0, 0, "EST 1850"},
        GedCase{"CAL 1850", rel_calculated, G, 0, 0, 1850, false, false, 0, 0, 0, "CAL 1850"},
        GedCase{"FROM 1850", rel_from, G, 0, 0, 1850, false, false, 0, 0, 0, "FROM 1850"},
        GedCase{"TO 1860", rel_to, G, 0, 0, 1860, false, false, 0, 0, 0, "TO 1860"},
        GedCase{"FROM 1850 TO 1860", rel_from_to, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "FROM 1850 TO 1860"},
        GedCase{"int 1850", rel_none, G, 0, 0, 1850, false, false, 0, 0, 0, "1850"},
        GedCase{"INT 1850 (about then)", rel_none, G, 0, 0, 1850, false, false, 0, 0, 0,
                "INT 1850 (about then)"},
        // German and loose forms
        GedCase{"von 1850 bis 1860", rel_from_to, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "FROM 1850 TO 1860"},
        GedCase{"1850 bis 1860", rel_from_to, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "FROM 1850 TO 1860"},
        GedCase{"1850 / B 1860", rel_from_to, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "FROM 1850 TO 1860"},
        GedCase{"ca. 1850", rel_about, G, 0, 0, 1850, false, false, 0, 0, 0, "ABT 1850"},
        GedCase{"CIRCA 1850", rel_about, G, 0, 0, 1850, false, false, 0, 0, 0, "ABT 1850"},
        GedCase{"1850?", rel_about, G, 0, 0, 1850, false, false, 0, 0, 0, "ABT 1850"},
        GedCase{"vor 1850", rel_before, G, 0, 0, 1850, false, false, 0, 0, 0, "BEF 1850"},
        GedCase{"nach 1850", rel_after, G, 0, 0, 1850, false, false, 0, 0, 0, "AFT 1850"},
        GedCase{"err. 1850", rel_calculated, G, 0, 0, 1850, false, false, 0, 0, 0, "CAL 1850"},
        GedCase{"12.03.1850", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"12-03-1850", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"MAR 12 1850", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"03.1850", rel_none, G, 0, 3, 1850, false, false, 0, 0, 0, "MAR 1850"},
        GedCase{"1,3,1850", rel_none, G, 1, 3, 1850, false, false, 0, 0, 0, "1 MAR 1850"},
        GedCase{"12 M\xC4R 1850", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"Mar. 1850", rel_none, G, 0, 3, 1850, false, false, 0, 0, 0, "MAR 1850"},
        GedCase{"12 MAR", rel_none, G, 12, 3, 0, false, false, 0, 0, 0, "(12 MAR)"},
        // words in any case, runs of blanks, an unknown leading word
        GedCase{"abt 12 mar 1850", rel_about, G, 12, 3, 1850, false, false, 0, 0, 0,
                "ABT 12 MAR 1850"},
        GedCase{"bet  1850  and 1860 ", rel_between, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "BET 1850 AND 1860"},
        GedCase{"from 1 may 1850 To 1860", rel_from_to, G, 1, 5, 1850, false, false, 0, 0, 1860,
                "FROM 1 MAY 1850 TO 1860"},
        GedCase{"Mitte 1850", rel_none, G, 0, 0, 1850, false, false, 0, 0, 0,
                "INT 1850 (Mitte 1850)"},
        // a year must be one whole number that fits
        GedCase{"12 MAR 1850 1851", rel_none, G, 12, 3, 0, false, false, 0, 0, 0,
                "(12 MAR 1850 1851)"},
        GedCase{"1 JAN 70000", rel_none, G, 1, 1, 0, false, false, 0, 0, 0, "(1 JAN 70000)"},
        // ISO order
        GedCase{"1850-03-12", rel_none, G, 12, 3, 1850, false, false, 0, 0, 0, "12 MAR 1850"},
        GedCase{"1850-03", rel_none, G, 0, 3, 1850, false, false, 0, 0, 0, "MAR 1850"},
        // ranges without a range word keep their second date
        GedCase{"1850 - 1860", rel_from_to, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "FROM 1850 TO 1860"},
        GedCase{"1850 AND 1860", rel_between, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "BET 1850 AND 1860"},
        GedCase{"BET 1850 - 1860", rel_between, G, 0, 0, 1850, false, false, 0, 0, 1860,
                "BET 1850 AND 1860"},
        // dual years and B.C.
        GedCase{"1699/00", rel_none, G, 0, 0, 1699, true, false, 0, 0, 0, "1699/00"},
        GedCase{"11 FEB 1731/32", rel_none, G, 11, 2, 1731, true, false, 0, 0, 0, "11 FEB 1731/32"},
        GedCase{"44 B.C.", rel_none, G, 0, 0, 44, false, true, 0, 0, 0, "44 B.C."},
        GedCase{"BET 100 B.C. AND 44 B.C.", rel_between, G, 0, 0, 100, false, true, 0, 0, 44,
                "BET 100 B.C. AND 44 B.C."},
        // the era without its points keeps the date before our era
        GedCase{"ABT 1751 BC", rel_about, G, 0, 0, 1751, false, true, 0, 0, 0, "ABT 1751 B.C."},
        // calendars
        GedCase{"1 VEND 10", rel_none, calFrench, 1, 1, 10, false, false, 0, 0, 0,
                "@#DFRENCH R@ 1 VEND 10"},
        GedCase{"@#DFRENCH R@ 3 COMP 11", rel_none, calFrench, 3, 13, 11, false, false, 0, 0, 0,
                "@#DFRENCH R@ 3 COMP 11"},
        GedCase{"@#DHEBREW@ 1 TSH 5600", rel_none, calHebrew, 1, 1, 5600, false, false, 0, 0, 0,
                "@#DHEBREW@ 1 TSH 5600"},
        GedCase{"ABT ELL 5600", rel_about, calHebrew, 0, 13, 5600, false, false, 0, 0, 0,
                "ABT @#DHEBREW@ ELL 5600"},
        GedCase{"@#DJULIAN@ 1 JAN 1700", rel_none, calJulian, 1, 1, 1700, false, false, 0, 0, 0,
                "@#DJULIAN@ 1 JAN 1700"},
        GedCase{"ABT @#DJULIAN@ 1700", rel_about, calJulian, 0, 0, 1700, false, false, 0, 0, 0,
                "ABT @#DJULIAN@ 1700"},
        GedCase{"@#DJULIAN@ BEF 1700", rel_before, calJulian, 0, 0, 1700, false, false, 0, 0, 0,
                "BEF @#DJULIAN@ 1700"},
        GedCase{"BET @#DJULIAN@ 1 MAR 1699/00 AND @#DJULIAN@ 1710", rel_between, calJulian, 1, 3,
                1699, true, false, 0, 0, 1710, "BET @#DJULIAN@ 1 MAR 1699/00 AND @#DJULIAN@ 1710"},
        GedCase{"@#DGREGORIAN@ 1 JAN 1700", rel_none, G, 1, 1, 1700, false, false, 0, 0, 0,
                "1 JAN 1700"},
        GedCase{"@#DUNKNOWN@ 1850", rel_none, G, 0, 0, 1850, false, false, 0, 0, 0, "1850"},
        // malformed input gives zero parts and keeps its words
        GedCase{"", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, ""},
        GedCase{"xyz", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, "(xyz)"},
        GedCase{"ABT", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, "(ABT)"},
        GedCase{"(unknown)", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, "(unknown)"},
        GedCase{"99999", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, "(99999)"},
        GedCase{"-5 FOO 1850x", rel_none, G, 0, 0, 0, false, false, 0, 0, 0, "(-5 FOO 1850x)"},
        GedCase{"12.13.1850", rel_none, G, 12, 0, 1850, false, false, 0, 0, 0, "(12.13.1850)"},
        GedCase{"@#DJULIAN 1850", rel_none, G, 0, 0, 1850, false, false, 0, 0, 0,
                "INT 1850 (@#DJULIAN 1850)"},
        GedCase{"BET AND", rel_between, G, 0, 0, 0, false, false, 0, 0, 0, "(BET AND)"}),
    caseName);

TEST(Date, ReadingOneDateClearsTheRange)
{
    TDate t = ged("BET 1850 B.C. AND 1699/00 B.C.");
    // Makes sure that the flags of the second date were set at all; without this the checks for
    // their clearing would prove nothing.
    ASSERT_TRUE(t.isbc2 && t.isdouble2);
    // The same object is read again on purpose: relation, second date and both B.C. flags must not
    // survive from the range.
    t.SetGEDstr("1850");
    EXPECT_EQ(t.relation, rel_none);
    EXPECT_EQ(t.day2 + t.month2 + t.year2, 0);
    EXPECT_FALSE(t.isbc2 || t.isdouble2 || t.isbc);
    EXPECT_EQ(t.GetGEDstr(), "1850");
}

// A date text is written back as read, or in GEDCOM form with the same meaning; what
// the reader does not understand stays as the date's phrase.
TEST(Date, WordsNotUnderstoodStayAsPhrase)
{
    // Small differences decide how years are joined. "1701-1702" are neighbouring years and become
    // the dual year 1701/02, while "1699/1702" are not, so only 1699 is kept, with the text as
    // phrase. "1850-1860" without blanks is no range here and keeps 1860 with its phrase, whereas
    // "1850 - 1860" in the table further up is read as a range.
    struct {
        const char *read, *written;
    } cases[] = {
        {"3 MAR 1701-1702", "3 MAR 1701/02"},
        {"1699/1702", "INT 1699 (1699/1702)"},
        {"1699/00", "1699/00"},
        {"22 AUG 1877 SG", "(22 AUG 1877 SG)"},
        {"12 December 1850", "12 DEC 1850"},
        {"3. Oktober 1850", "INT OCT 1850 (3. Oktober 1850)"},
        {"(unknown)", "(unknown)"},
        {"<none>", "(<none>)"},
        {"COMPLETED", "(COMPLETED)"},
        {"INT 1890 (from census age)", "INT 1890 (from census age)"},
        {"abt. 1650", "ABT 1650"},
        {"bef. 3 mar 1700", "BEF 3 MAR 1700"},
        {"ABT 1850 or so", "(ABT 1850 or so)"},
        {"1850-1860", "INT 1860 (1850-1860)"},
        {"12.03.1850", "12 MAR 1850"},
        {"12 1850", "(12 1850)"},
        {"@#DFRENCH R@ 1 VEND 10", "@#DFRENCH R@ 1 VEND 10"},
        {"@#DHEBREW@ 1 TSH 5500", "@#DHEBREW@ 1 TSH 5500"},
        {"", ""},
    };
    for (const auto &c : cases) {
        TDate d;
        d.SetGEDstrQuietly(QByteArray(c.read));
        EXPECT_EQ(d.GetGEDstr(), QByteArray(c.written)) << c.read;
        // The written form must be a fixed point: reading it and writing it again changes nothing,
        // also for phrases, which must not collect a second pair of brackets.
        TDate again;
        again.SetGEDstrQuietly(d.GetGEDstr());
        EXPECT_EQ(again.GetGEDstr(), QByteArray(c.written)) << c.read << " read back";
    }
    // A date in words shows its words; a typed date drops them.
    TDate d;
    // The brackets belong to the GEDCOM form and are not shown. Setting a new date must remove the
    // phrase, or it would be written beside the new year.
    d.SetGEDstrQuietly("(unknown)");
    EXPECT_EQ(d.GetStr(), u"unknown"_qs);
    d.SetStrQuietly(u"1850"_qs);
    EXPECT_EQ(d.GetGEDstr(), "1850");
}

// A date of a file goes back in the words it came in while it is unchanged; a change
// writes the program's own form.
TEST(Date, ADateReadKeepsItsTextUntilItChanges)
{
    for (const char *text : {"935/950", "497?", "1450 AND 1456", "abt 12 mar 1850", "22 AUG 1877 SG",
                             "12 MAR 1850", "(unknown)"}) {
        TDate d;
        d.notreetouch = true;
        // ReadGEDstr keeps the words it was given next to the parsed parts; GetGEDstrAsRead
        // returns them and GetGEDstr still gives the normal form.
        d.ReadGEDstr(QByteArray(text));
        EXPECT_EQ(d.GetGEDstrAsRead(), QByteArray(text)) << text;
        // A copy must carry the kept text too, since dates are copied around as values.
        const TDate copy = d;
        EXPECT_EQ(copy.GetGEDstrAsRead(), QByteArray(text)) << text << " copied";
    }
    TDate d;
    d.notreetouch = true;
    d.ReadGEDstr("497?");
    EXPECT_EQ(d.GetGEDstr(), "ABT 497");
    // The part is assigned directly, without a setter. The kept text is used again once the parts
    // equal those read, so what counts is the present value and not whether there was a change in
    // between.
    d.year = 500;
    EXPECT_EQ(d.GetGEDstrAsRead(), "ABT 500");
    d.year = 497; // back to what was read: the text as read again
    EXPECT_EQ(d.GetGEDstrAsRead(), "497?");
    // Setting a new text drops the kept one for good. The parts are then put back to those of
    // "497?" by hand, and still the normal form is written.
    d.SetStrQuietly(u"1850"_qs);
    d.year = 497;
    d.relation = rel_about;
    EXPECT_EQ(d.GetGEDstrAsRead(), "ABT 497"); // a new value forgets the text read
}

TEST(Date, MonthWords)
{
    // A word must match as a whole: "MARCH" is month 3, but "MARCHE" is unknown. The word also
    // decides the calendar, as TSH sets Hebrew and VEND sets French. Bytes such as \xC4 and \xE4
    // are the single-byte forms of the umlaut in either case.
    struct {
        const char *word;
        int month;
        TDateCalendar cal;
    } cases[] = {
        {"MAR", 3, calGregorian},    {"mar.", 3, calGregorian}, {"M\xC4R", 3, calGregorian},
        {"m\xE4r", 3, calGregorian}, {"FEBR", 2, calGregorian}, {"DEZ", 12, calGregorian},
        {"TSH", 1, calHebrew},       {"ELL", 13, calHebrew},    {"VEND", 1, calFrench},
        {"COMP", 13, calFrench},     {"MARCH", 3, calGregorian}, {"Dezember", 12, calGregorian},
        {"M\xC4RZ", 3, calGregorian}, {"MARCHE", 0, calJulian},  {"", 0, calJulian}};
    for (const auto &c : cases) {
        // The start value -1 shows that an unknown word sets the month to 0 and does not merely
        // leave it alone, while the calendar keeps the value it came in with.
        int m = -1;
        TDateCalendar cal = calJulian; // stays when the word is unknown
        MonthFromWord(QByteArray(c.word), m, cal);
        EXPECT_EQ(m, c.month) << c.word;
        EXPECT_EQ(cal, c.cal) << c.word;
    }
    int m = 0;
    TDateCalendar cal = calGregorian;
    // The same lookup for a Unicode text, where the umlaut is a character and not a single byte of
    // a code page.
    MonthFromWord(QStringLiteral("Mär"), m, cal);
    EXPECT_EQ(m, 3);
}

TEST(Date, MarksTheTreeOnlyWhenANumberChanges)
{
    TFamTree tree;
    // Dates mark whatever tree is current, so the test installs one of its own to watch.
    SetCurrentTree(&tree);
    TDate d;
    d.SetGEDstr("ABT 1850");
    EXPECT_TRUE(tree.Touched());

    ClearTreeModified();
    d.SetGEDstr("BEF 1850"); // the qualifier alone
    EXPECT_FALSE(tree.Touched());
    // The relation goes from before to none, but the year stays 1850, so the tree counts as
    // unchanged.
    d.SetStr(QStringLiteral("1850"));
    EXPECT_FALSE(tree.Touched());
    d.SetGEDstr("1851");
    EXPECT_TRUE(tree.Touched());

    ClearTreeModified();
    // This date is cut off from the tree, so neither of its setters may mark it.
    TDate detached;
    detached.notreetouch = true;
    detached.SetGEDstr("1 JAN 1900");
    detached.SetStr(QStringLiteral("1901"));
    d.notreetouch = true;
    // The numbers change here, yet d has just been cut off itself, and the flag of the target is
    // the one that counts.
    d.Assign(detached);
    EXPECT_TRUE(d.notreetouch);
    EXPECT_FALSE(tree.Touched());

    TDate other;
    // The counterpart: an ordinary date takes its numbers from a detached one. The tree is marked,
    // and the flag is not copied from the source.
    other.Assign(detached);
    EXPECT_TRUE(tree.Touched());
    EXPECT_FALSE(other.notreetouch);
    // The tree is a local variable, so the global pointer has to be cleared before it goes out of
    // scope.
    SetCurrentTree(nullptr);
}

// ---------------------------------------------------------------------------
// Small properties

TEST(Date, RelationSortAndSerialTexts)
{
    EXPECT_EQ(ged("1850").GetRelationStr(), "");
    EXPECT_EQ(ged("BET 1850 AND 1860").GetRelationStr(), "BETWEEN_AND");
    EXPECT_EQ(ged("FROM 1850 TO 1860").GetRelationStr(), "FROM_TO");
    EXPECT_EQ(ged("EST 1850").GetRelationStr(), "ESTIMATED");

    // The sort text has fixed columns: four for the year and two each for month and day, padded
    // with blanks on the left, then the same for the second date. 12 MAR 1850 gives "1850", " 3",
    // "12" and eight blanks for the absent second date. As a blank sorts before a digit, a date
    // with fewer parts comes before a fuller one of the same year.
    EXPECT_EQ(ged("12 MAR 1850").GetSortStr(), QStringLiteral("1850 312") + QString(8, u' '));
    EXPECT_EQ(ged("BET 1850 AND 2 JAN 1860").GetSortStr(), "1850    1860 1 2");

    // The serial value counts days from 30 DEC 1899, which is 0, and earlier days are negative.
    // The Julian 1 JAN 1700 is first converted to 11 JAN 1700 in the Gregorian calendar, which
    // gives -73036. Incomplete or impossible dates, B.C. dates and the French date give an empty
    // text, and a range uses its first date.
    struct {
        const char *date;
        const char *serial;
    } serials[] = {{"30 DEC 1899", "0"},
                   {"1 JAN 1900", "2"},
                   {"5 MAR 2011", "40607"},
                   {"12 MAR 1850", "-18190"},
                   {"1 JAN 1", "-693593"},
                   {"@#DJULIAN@ 1 JAN 1700", "-73036"},
                   {"MAR 1850", ""},
                   {"31 FEB 1850", ""},
                   {"1 JAN 44 B.C.", ""},
                   {"1 VEND 10", ""},
                   {"BET 1 JAN 1900 AND 1910", "2"}};
    for (const auto &s : serials)
        EXPECT_EQ(ged(s.date).GetSerialDateString(), QString::fromLatin1(s.serial)) << s.date;
}

TEST(Date, EmptyCheckAndForcePeriod)
{
    EXPECT_TRUE(ged("").Empty());
    // A month alone is already enough for a date not to count as empty.
    EXPECT_FALSE(ged("MAR").Empty());

    // Check demands that the second date of a range lies after the first; the same year twice
    // fails. A date without a range passes.
    EXPECT_FALSE(ged("BET 1850 AND 1850").Check());
    EXPECT_TRUE(ged("BET 1850 AND 1851").Check());
    EXPECT_FALSE(ged("FROM 2 MAR 1850 TO 1 MAR 1850").Check());
    EXPECT_TRUE(ged("FROM 1 MAR 1850 TO 2 MAR 1850").Check());
    EXPECT_TRUE(ged("ABT 1850").Check());

    // ForcePeriod turns point relations into their period forms: before becomes to, after becomes
    // from, between becomes from-to. About, estimated and calculated have no period form and lose
    // their relation, while periods stay as they are.
    const std::pair<const char *, TDateRelation> periods[] = {
        {"BEF 1850", rel_to},    {"AFT 1850", rel_from}, {"BET 1850 AND 1860", rel_from_to},
        {"ABT 1850", rel_none},  {"EST 1850", rel_none}, {"CAL 1850", rel_none},
        {"FROM 1850", rel_from}, {"TO 1850", rel_to}};
    for (const auto &[in, rel] : periods) {
        TDate t = ged(in);
        t.ForcePeriod();
        EXPECT_EQ(t.relation, rel) << in;
    }
}

// ---------------------------------------------------------------------------
// Comparisons

TEST(Date, CompareDates)
{
    // Dates are compared only as far as both have the part, so "1850" and "MAR 1850" give 0. The
    // result 0 therefore means "not distinguishable" and cannot be chained: MAR 1850 and APR 1850
    // both equal 1850 but differ from each other. B.C. years count backwards, which puts 100 B.C.
    // before 44 B.C.
    struct {
        const char *a, *b;
        int result;
    } cases[] = {{"1850", "MAR 1850", 0},
                 {"1850", "1851", -1},
                 {"1851", "1850", 1},
                 {"44 B.C.", "10", -1},
                 {"100 B.C.", "44 B.C.", -1},
                 {"MAR 1850", "APR 1850", -1},
                 {"2 MAR 1850", "1 MAR 1850", 1},
                 {"MAR 1850", "1 MAR 1850", 0},
                 {"", "1850", 0},
                 {"12 MAR 1850", "12 MAR 1850", 0}};
    for (const auto &c : cases) {
        const TDate a = ged(c.a), b = ged(c.b);
        EXPECT_EQ(CompareDates(&a, &b), c.result) << c.a << " / " << c.b;
    }
    const TDate a = ged("1850");
    // A missing date has nothing to compare and gives 0, just like an empty one.
    EXPECT_EQ(CompareDates(&a, nullptr), 0);
}

TEST(Date, DatesInOrder)
{
    // The answer is false only if the first date must lie after the second. "1854" against "BET
    // 1850 AND 1855" may still be in order, while "1860" is later than the last possible year,
    // 1855. "BEF 1900" has no lower end and so fits before 1850, and empty dates do not contradict
    // anything.
    struct {
        const char *a, *b;
        bool inOrder;
    } cases[] = {{"BEF 1900", "1850", true},
                 {"1850", "AFT 1800", true},
                 {"1860", "BET 1850 AND 1855", false},
                 {"1854", "BET 1850 AND 1855", true},
                 {"1860", "1850", false},
                 {"1850", "", true},
                 {"TO 1900", "44 B.C.", true},
                 {"10", "44 B.C.", false},
                 {"1850", "FROM 1800 TO 100 B.C.", false}};
    for (const auto &c : cases) {
        const TDate a = ged(c.a), b = ged(c.b);
        EXPECT_EQ(DatesInOrder(&a, &b), c.inOrder) << c.a << " / " << c.b;
    }
    const TDate a = ged("1850");
    // A null pointer is treated like an unknown date: no objection to the order.
    EXPECT_TRUE(DatesInOrder(nullptr, &a));
}

TEST(Date, Matches)
{
    // A match means that the two dates can overlap. About reaches a few years to both sides: 1852
    // matches "ABT 1850" but 1854 does not. An open date that is being searched has a limited
    // reach, so "BEF 1850" matches 1800 but not 1700. Parts missing in the pattern are ignored,
    // which lets "MAR 1850" match 12 MAR 1850 and not the other way round by assumption.
    struct {
        const char *date, *match;
        bool result;
    } cases[] = {
        {"1850", "1850", true},
        {"12 MAR 1850", "MAR 1850", true},
        {"12 MAR 1850", "13 MAR 1850", false},
        {"1851", "1850", false},
        {"1850", "BEF 1900", true},
        {"1950", "BEF 1900", false},
        {"1850", "AFT 1800", true},
        {"1750", "AFT 1800", false},
        {"1855", "BET 1850 AND 1860", true},
        {"1865", "BET 1850 AND 1860", false},
        {"1852", "ABT 1850", true},
        {"1854", "ABT 1850", false},
        {"ABT 1850", "1852", true},
        {"ABT 1850", "1855", false},
        {"BEF 1850", "1800", true},
        {"BEF 1850", "1700", false},
        {"AFT 1850", "1940", true},
        {"AFT 1850", "TO 1849", false},
        {"BET 1850 AND 1860", "BET 1855 AND 1870", true},
        {"BET 1850 AND 1860", "BET 1861 AND 1870", false},
        {"BET 1850 AND 1860", "1855", true},
        {"44 B.C.", "BEF 10", true},
        {"44 B.C.", "AFT 10", false},
        {"50", "50", true},
        {"", "1850", false},
    };
    // The guard lives until the end of the test, so the whole table runs under the same settings.
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    for (const auto &c : cases)
        EXPECT_EQ(ged(c.date).Matches(ged(c.match)), c.result) << c.date << " ~ " << c.match;
}

// ---------------------------------------------------------------------------
// Date-time values

TEST(Date, DateTimeValues)
{
    // A date-time value is a double whose whole part counts days from 30 DEC 1899 and whose
    // fraction is the time of day.
    EXPECT_EQ(GEDStrToDate("12 MAR 1850"), -18190.0);
    EXPECT_EQ(GEDStrToDate("5 MAR 2011"), 40607.0);
    // Unreadable text gives 0.0, the same value as 30 DEC 1899, so a caller cannot tell the two
    // apart from the result. This reader is stricter than the date class: a second blank between
    // the parts is already refused.
    for (const char *bad : {"MAR 1850", "31 FEB 1850", "12 MARS 1850", "1 VEND 10", "",
                            "12  MAR 1850", "x MAR 1850", "1 TSH 1850", "1 MA 1850"})
        EXPECT_EQ(GEDStrToDate(bad), 0.0) << bad;
    // Every month word, and the other forms of the month-word table.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(GEDStrToDate(QByteArray("1 ") + MonthWordsGregorian[m - 1] + " 2000"),
                  double(QDate(1899, 12, 30).daysTo(QDate(2000, m, 1))))
            << m;
    for (const char *march : {"12 mar 1850", "12 M\xC4R 1850", "12 MAR. 1850", "12 MARCH 1850"})
        EXPECT_EQ(GEDStrToDate(march), -18190.0) << march;

    // The fraction is cut off towards zero, also below zero: -18190.5 belongs to day -18190, which
    // is 12 MAR 1850, and not to the day before.
    EXPECT_EQ(DateToGEDStr(40607.75), "5 MAR 2011");
    EXPECT_EQ(DateToGEDStr(-18190.5), "12 MAR 1850");
    EXPECT_EQ(DateToGEDStr(0), "30 DEC 1899");

    // 30 * 60 + 5 seconds after noon give 12:30:05. In the next check 3723 seconds are 3600 + 120
    // + 3, so 1:02:03, with no leading zero on the hour.
    EXPECT_EQ(TimeToStr(0.5 + (30 * 60 + 5) / 86400.0), "12:30:05");
    EXPECT_EQ(TimeToStr(40607 + 3723 / 86400.0), "1:02:03");
    // Before 1899 the fraction still counts from midnight; the last millisecond of a
    // day stays in it; two-digit hours.
    EXPECT_EQ(TimeToStr(-18190 - (23 * 3600 + 59 * 60 + 58) / 86400.0), "23:59:58");
    EXPECT_EQ(TimeToStr(40607.9999999999), "23:59:59");
    EXPECT_EQ(TimeToStr(40607 + 36000 / 86400.0), "10:00:00");
    // Fractions of a second are accepted but dropped, so the result is that of 12:30:05.
    EXPECT_DOUBLE_EQ(StrToTimeValue(QStringLiteral("12:30:05.25")),
                     (12 * 3600 + 30 * 60 + 5) / 86400.0);
    EXPECT_DOUBLE_EQ(StrToTimeValue(QStringLiteral("7:05")), (7 * 3600 + 5 * 60) / 86400.0);
    // Hours, minutes and the number of parts are all checked. The failure value 0.0 is also the
    // value of midnight.
    for (const char *bad : {"25:00:00", "12:60:00", "12", "ab:cd:ef", "1:2:3:4", ""})
        EXPECT_EQ(StrToTimeValue(QString::fromLatin1(bad)), 0.0) << bad;

    EXPECT_EQ(TwoDigits(3), "03");
    EXPECT_EQ(TwoDigits(12), "12");
    // Positions count from 1 and 0 means not found. The first argument is the set of characters
    // searched for, and in "12-3.4" the '-' in third place comes first.
    EXPECT_EQ(IndexOfAnyChar(QStringLiteral(".-"), QStringLiteral("12-3.4")), 3);
    EXPECT_EQ(IndexOfAnyChar(QStringLiteral(".-"), QStringLiteral("1234")), 0);
}


// A date and a time made one value give the same date and time back, before the
// epoch as after it: the fraction of a negative value counts from midnight too.
TEST(Date, DateAtTimeGivesDateAndTimeBack)
{
    // The dates lie on both sides of day 0, where the sign of the value changes. For a negative
    // day the time has to be subtracted: 29 DEC 1899 is -1, and 6:00 makes it -1.25. Adding would
    // give -0.75, which reads as 18:00 on 30 DEC 1899.
    const char *dates[] = {"1 JAN 1800", "29 DEC 1899", "30 DEC 1899", "31 DEC 1899",
                           "1 JAN 45",   "28 FEB 1",    "5 MAR 2011",  "31 DEC 9999"};
    const char *times[] = {"0:00:00", "0:00:01", "6:00:00", "12:00:00", "18:00:00", "23:59:59"};
    for (const char *date : dates)
        for (const char *time : times) {
            const double value = DateAtTime(GEDStrToDate(date), StrToTimeValue(QString::fromLatin1(time)));
            EXPECT_EQ(DateToGEDStr(value), date) << date << ' ' << time;
            EXPECT_EQ(TimeToStr(value), QString::fromLatin1(time)) << date << ' ' << time;
            // Again from the value, as a second read of a save has it.
            const double again = DateAtTime(GEDStrToDate(DateToGEDStr(value)), StrToTimeValue(TimeToStr(value)));
            // The doubles are compared exactly, so that repeated reading and saving cannot make
            // the value drift.
            EXPECT_EQ(again, value) << date << ' ' << time;
        }
    // Times added up past midnight move the day on, before the epoch too.
    const double late = DateAtTime(GEDStrToDate("1 JAN 1800"), 0.75 + 0.5);
    // The time part adds up to 1.25 days, so one whole day moves to the date and 0.25, or 6:00,
    // remains.
    EXPECT_EQ(DateToGEDStr(late), "2 JAN 1800");
    EXPECT_EQ(TimeToStr(late), "6:00:00");
    EXPECT_EQ(TimeOfDay(late), 0.25);
}
TEST(Date, SourceEventOrders)
{
    const TDate y1850 = ged("1850"), y1860 = ged("1860");
    // Only the sign of these results has a meaning. With equal events the date decides.
    EXPECT_LT(CompareSourceEventsByEvent(4, &y1850, 4, &y1860), 0);
    EXPECT_EQ(CompareSourceEventsByEvent(4, &y1850, 4, &y1850), 0);
    // Which of the two events comes first is left open. The test only demands that they differ and
    // that swapping the arguments swaps the sign, which sorting needs.
    EXPECT_NE(CompareSourceEventsByEvent(4, &y1850, 14, &y1850), 0);
    EXPECT_EQ(CompareSourceEventsByEvent(4, &y1850, 14, &y1850) < 0,
              CompareSourceEventsByEvent(14, &y1850, 4, &y1850) > 0);
    // The place is compared first: Aachen precedes Berlin although its date is the later one.
    EXPECT_LT(CompareSourceEventsByLocationEventDate(QStringLiteral("Aachen"), 14, &y1860,
                                                     QStringLiteral("Berlin"), 4, &y1850),
              0);
}

// ---------------------------------------------------------------------------
// Display

TEST(DateDisplay, EnglishDayMonthYear)
{
    // Under this order a missing day is left out, but a missing year after day and month is shown
    // as "?". French and Hebrew months appear by name, as a number would be taken for a Gregorian
    // month. A part that is absent from the whole date, as in the empty one, leaves no separators
    // behind.
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    struct {
        const char *date, *shown;
    } cases[] = {{"12 MAR 1850", "12.03.1850"},
                 {"MAR 1850", "03.1850"},
                 {"1850", "1850"},
                 {"12 MAR", "12.03.?"},
                 {"ABT 1850", "about 1850"},
                 {"BEF 12 MAR 1850", "before 12.03.1850"},
                 {"BET 1850 AND 1860", "between 1850 and 1860"},
                 {"FROM 1850 TO 1860", "from 1850 to 1860"},
                 {"TO 1860", "to 1860"},
                 {"44 B.C.", "44 B.C."},
                 {"1699/00", "1699/00"},
                 {"1 VEND 10", "01.Vendemiaire.10"},
                 {"3 ADS 5600", "03.Adar Sheni.5600"},
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ged(c.date).GetStr(), QString::fromUtf8(c.shown)) << c.date;
}

TEST(DateDisplay, GermanWords)
{
    // The relation words and the B.C. mark come from the language; the numbers are laid out as in
    // the English case.
    DateSettings pinned(lngGERMAN, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(ged("BEF 12 MAR 1850").GetStr(), "vor 12.03.1850");
    EXPECT_EQ(ged("FROM 1850 TO 1860").GetStr(), "von 1850 bis 1860");
    EXPECT_EQ(ged("44 B.C.").GetStr(), "44 v.Chr.");
}

TEST(DateDisplay, OrdersAndForms)
{
    // A "?" holds the place of a missing part where dropping it would leave the others unclear:
    // "3/?/1850" keeps the month apart from the day. A bare year is shown alone if the year stands
    // at either end, but with the year in the middle both neighbours are marked, "?/1850/?".
    // "1850-03" needs no mark, since only the end is missing.
    struct {
        const char *format;
        const char *full, *monthYear, *yearOnly;
    } cases[] = {
        {"M/d/yyyy", "3/12/1850", "3/?/1850", "1850"},
        {"yyyy-MM-dd", "1850-03-12", "1850-03", "1850"},
        {"dd MMMM yyyy", "12 March 1850", "March 1850", "1850"},
        {"d. MMM yyyy", "12. Mar 1850", "Mar 1850", "1850"},
        {"yyyy.dd.MM", "1850.12.03", "1850.?.03", "1850"},
        {"dd/yyyy/MM", "12/1850/03", "?/1850/03", "?/1850/?"},
        {"MM.yyyy.dd", "03.1850.12", "03.1850.?", "?.1850.?"},
    };
    for (const auto &c : cases) {
        // Built anew in each round, so the previous format is undone before the next one is set.
        DateSettings pinned(lngENGLISH, QString::fromLatin1(c.format));
        EXPECT_EQ(ged("12 MAR 1850").GetStr(), c.full) << c.format;
        EXPECT_EQ(ged("MAR 1850").GetStr(), c.monthYear) << c.format;
        EXPECT_EQ(ged("1850").GetStr(), c.yearOnly) << c.format;
    }
}

// ---------------------------------------------------------------------------
// Typed text

struct TypedCase {
    const char *in;
    // The expected return value: false if something could not be read or the result needs
    // confirmation. The parts that follow are checked in that case as well.
    bool ok;
    TDateRelation rel;
    int d, m, y;
    int d2, m2, y2;
    // Defaults to false, so only the rows with a B.C. date have to name it.
    bool bc = false;
};

// Runs one typed text under whatever settings the caller has pinned.
void expectTyped(const TypedCase &c)
{
    TDate t;
    t.notreetouch = true;
    // The date starts as a range with values in both halves, so that a part the parser fails to
    // reset shows up in the checks below.
    t.SetGEDstr("BET 1 JAN 1700 AND 1800"); // every part is overwritten
    const QString in = QString::fromUtf8(c.in);
    EXPECT_EQ(t.SetStrAndCheck(in), c.ok) << c.in;
    EXPECT_EQ(t.relation, c.rel) << c.in;
    EXPECT_EQ(t.day, c.d) << c.in;
    EXPECT_EQ(t.month, c.m) << c.in;
    EXPECT_EQ(t.year, c.y) << c.in;
    EXPECT_EQ(t.day2, c.d2) << c.in;
    EXPECT_EQ(t.month2, c.m2) << c.in;
    EXPECT_EQ(t.year2, c.y2) << c.in;
    EXPECT_EQ(t.isbc, c.bc) << c.in;
}

TEST(TypedDate, EnglishDayMonthYear)
{
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    // Digits without separators are split by what makes sense: "120350" is day, month and
    // two-digit year, but "121850" cannot be, as 18 is no month, so it becomes month 12 and year
    // 1850. The year window ends at 2029, which makes 29 into 2029 and 30 into 1930; "0050" has
    // four digits and stays 50. Input that fails still keeps the parts that were read, so
    // "31.04.1850" loses its day but not April 1850.
    const TypedCase cases[] = {
        {"12.03.1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"~1850", true, rel_about, 0, 0, 1850, 0, 0, 0},
        {"ca 1850", true, rel_about, 0, 0, 1850, 0, 0, 0},
        {"ca. 1850", true, rel_about, 0, 0, 1850, 0, 0, 0},
        {"about 1850", true, rel_about, 0, 0, 1850, 0, 0, 0},
        {"<1850", true, rel_before, 0, 0, 1850, 0, 0, 0},
        {"before 12.03.1850", true, rel_before, 12, 3, 1850, 0, 0, 0},
        {">1850", true, rel_after, 0, 0, 1850, 0, 0, 0},
        {"-1850", true, rel_to, 0, 0, 1850, 0, 0, 0},
        {"?1850", true, rel_estimated, 0, 0, 1850, 0, 0, 0},
        {"=1850", true, rel_calculated, 0, 0, 1850, 0, 0, 0},
        {"1850 - 1860", true, rel_from_to, 0, 0, 1850, 0, 0, 1860},
        {"12.03.1850 -01.1860", true, rel_from_to, 12, 3, 1850, 0, 1, 1860},
        {"1850 -", true, rel_from, 0, 0, 1850, 0, 0, 0},
        {"between 1850 and 1860", true, rel_between, 0, 0, 1850, 0, 0, 1860},
        {"from 1850 to 1860", true, rel_from_to, 0, 0, 1850, 0, 0, 1860},
        {"from 1850", true, rel_from, 0, 0, 1850, 0, 0, 0},
        {"to 1860", true, rel_to, 0, 0, 1860, 0, 0, 0},
        {"1850 to 1860", true, rel_from_to, 0, 0, 1850, 0, 0, 1860},
        // digits without separators
        {"12031850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"120350", true, rel_none, 12, 3, 1950, 0, 0, 0},
        {"121850", true, rel_none, 0, 12, 1850, 0, 0, 0},
        // repaired separators
        {"12 03.1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"12 03 1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"12/03/1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"12 March 1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"March 1850", true, rel_none, 0, 3, 1850, 0, 0, 0},
        {"Mai 1850", true, rel_none, 0, 5, 1850, 0, 0, 0},
        {"12.Oct.1850", true, rel_none, 12, 10, 1850, 0, 0, 0},
        // impossible days
        {"31.04.1850", false, rel_none, 0, 4, 1850, 0, 0, 0},
        {"29.02.1900", false, rel_none, 0, 2, 1900, 0, 0, 0},
        {"29.02.2000", true, rel_none, 29, 2, 2000, 0, 0, 0},
        {"32.01.1850", false, rel_none, 0, 1, 1850, 0, 0, 0},
        // parts
        {"03.1850", true, rel_none, 0, 3, 1850, 0, 0, 0},
        {"1850", true, rel_none, 0, 0, 1850, 0, 0, 0},
        {"12.13.1850", false, rel_none, 13, 12, 1850, 0, 0, 0}, // swapped, to be confirmed
        {"12.03.", false, rel_none, 12, 3, 0, 0, 0, 0},
        {"xyz 1850", false, rel_none, 0, 0, 1850, 0, 0, 0},
        {"12.xx.1850", false, rel_none, 12, 0, 1850, 0, 0, 0},
        {"abc", false, rel_none, 0, 0, 0, 0, 0, 0},
        {"3500", false, rel_none, 0, 0, 0, 0, 0, 0},
        {"1850 1860", false, rel_none, 0, 0, 1860, 0, 0, 0},
        {"", true, rel_none, 0, 0, 0, 0, 0, 0},
        // two-digit years under the window up to 2029
        {"12.03.29", true, rel_none, 12, 3, 2029, 0, 0, 0},
        {"12.03.30", true, rel_none, 12, 3, 1930, 0, 0, 0},
        {"12.03.00", true, rel_none, 12, 3, 2000, 0, 0, 0},
        {"12.03.0050", true, rel_none, 12, 3, 50, 0, 0, 0},
        // B.C. years are never widened
        {"44 B.C.", true, rel_none, 0, 0, 44, 0, 0, 0, true},
        {"15.03.44 B.C.", true, rel_none, 15, 3, 44, 0, 0, 0, true},
        {"1850 B.C. - 1860", true, rel_from_to, 0, 0, 1850, 0, 0, 1860, true},
        {"12.03.1699/00", true, rel_none, 12, 3, 1699, 0, 0, 0},
    };
    for (const TypedCase &c : cases)
        expectTyped(c);

    TDate t;
    t.notreetouch = true;
    // The rows above have no field for the dual year, so its flag is checked here.
    t.SetStr(QStringLiteral("1699/00"));
    EXPECT_TRUE(t.isdouble);
}

TEST(TypedDate, WindowFollowsTheSetting)
{
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    // The window covers the hundred years up to this one, 1851 to 1950: 50 becomes 1950 and 51
    // becomes 1851. The guard puts the settings back afterwards.
    DateDisplaySettings.YearConvertMax = 1950;
    expectTyped({"12.03.50", true, rel_none, 12, 3, 1950, 0, 0, 0});
    expectTyped({"12.03.51", true, rel_none, 12, 3, 1851, 0, 0, 0});
    // With the conversion off, the year is taken as typed, so 51 is the year 51.
    DateDisplaySettings.YearConvert = false;
    expectTyped({"12.03.51", true, rel_none, 12, 3, 51, 0, 0, 0});
}

TEST(TypedDate, German)
{
    DateSettings pinned(lngGERMAN, QStringLiteral("dd.MM.yyyy"));
    // "bis" has two roles: after a first date it makes a range, and alone at the start it means up
    // to that date.
    const TypedCase cases[] = {
        {"vor Mai 1850", true, rel_before, 0, 5, 1850, 0, 0, 0},
        {"um 1850", true, rel_about, 0, 0, 1850, 0, 0, 0},
        {"von 1850 bis 1860", true, rel_from_to, 0, 0, 1850, 0, 0, 1860},
        {"zwischen 1850 und 1860", true, rel_between, 0, 0, 1850, 0, 0, 1860},
        {"bis 1860", true, rel_to, 0, 0, 1860, 0, 0, 0},
        {"12. März 1850", true, rel_none, 12, 3, 1850, 0, 0, 0},
        {"44 v.Chr.", true, rel_none, 0, 0, 44, 0, 0, 0, true},
    };
    for (const TypedCase &c : cases)
        expectTyped(c);
}

// The GEDCOM keywords and their English and German forms whatever the language
// shown; SetStr keeps a text it cannot read whole, as a date phrase.
TEST(TypedDate, KeywordsOfBothLanguagesAndPhrases)
{
    for (const TLanguages lang : {lngENGLISH, lngGERMAN}) {
        for (const char *format : {"dd.MM.yyyy", "d MMM yyyy"}) {
            DateSettings pinned(lang, QString::fromLatin1(format));
            for (const zolt::test::TTypedDateCase &c : zolt::test::TypedDateCases) {
                SCOPED_TRACE(std::string(c.typed) + " / " + format + " / " + std::to_string(lang));
                // Only the return value is of interest for this object; SetStrAndCheck reports
                // whether the text was understood in full.
                TDate checked;
                checked.notreetouch = true;
                EXPECT_EQ(checked.SetStrAndCheck(QString::fromUtf8(c.typed)), c.understood);
                TDate typed;
                typed.notreetouch = true;
                // Gives the date old contents, so that parts surviving from them would appear in
                // the GEDCOM text.
                typed.SetGEDstr("12 MAR 1850"); // replaced whole
                typed.SetStr(QString::fromUtf8(c.typed));
                EXPECT_EQ(typed.GetGEDstr(), c.gedcom);
                // What is shown reads back as the same date.
                TDate shown;
                shown.notreetouch = true;
                shown.SetStr(typed.GetStr());
                // Rows written with INT are left out here; they hold a phrase beside the date.
                if (!c.gedcom.startsWith("INT")) EXPECT_EQ(shown.GetGEDstr(), c.gedcom);
            }
        }
    }
}

TEST(TypedDate, OtherOrders)
{
    {
        DateSettings pinned(lngENGLISH, QStringLiteral("yyyy.dd.MM"));
        expectTyped({"1850.12.03", true, rel_none, 12, 3, 1850, 0, 0, 0});
        // Eight digits are split in the order of the format: 1850, then 12 as the day and 03 as
        // the month.
        expectTyped({"18501203", true, rel_none, 12, 3, 1850, 0, 0, 0});
    }
    {
        DateSettings pinned(lngENGLISH, QStringLiteral("M/d/yyyy"));
        expectTyped({"3/12/1850", true, rel_none, 12, 3, 1850, 0, 0, 0});
        // A "?" stands for an unknown part and does not make the input fail.
        expectTyped({"3/?/1850", true, rel_none, 0, 3, 1850, 0, 0, 0});
        expectTyped({"03121850", true, rel_none, 12, 3, 1850, 0, 0, 0});
    }
    {
        DateSettings pinned(lngENGLISH, QStringLiteral("ddMMyyyy"));
        expectTyped({"12031850", true, rel_none, 12, 3, 1850, 0, 0, 0});
        // Four digits are a year even if the format has no separators.
        expectTyped({"1850", true, rel_none, 0, 0, 1850, 0, 0, 0});
    }
}

// A month word is the month wherever it stands; of two numbers one above 31 (or of
// three digits or more) is the year, else the order decides which is first.
TEST(TypedDate, MonthWordIsTheMonthWhereverItStands)
{
    // The month word leaves at most two numbers to assign. "12 Mar 10" is the 12th in a format
    // with the day before the year, while "10 Mar 12" with the year first is the 12th of March
    // 2010. "0010" has more than two digits and is the year 10. Without a year the result is
    // false, though day and month are kept, and so is "12th of Mar 1985", where a word is left
    // over. %BC% stands for the era mark of the current language.
    struct Case {
        const char *format;
        TypedCase typed;
    } const cases[] = {
        {"M/d/yyyy", {"12 Mar 1985", true, rel_none, 12, 3, 1985, 0, 0, 0}},
        {"M/d/yyyy", {"March 12, 1985", true, rel_none, 12, 3, 1985, 0, 0, 0}},
        {"M/d/yyyy", {"Mar 12, 10", true, rel_none, 12, 3, 2010, 0, 0, 0}},
        {"M/d/yyyy", {"?/Mar/1985", true, rel_none, 0, 3, 1985, 0, 0, 0}},
        {"M/d/yyyy", {"<Mar 1985", true, rel_before, 0, 3, 1985, 0, 0, 0}},
        {"M/d/yyyy", {"~ Mar 12, 1985", true, rel_about, 12, 3, 1985, 0, 0, 0}},
        {"dd.MM.yyyy", {"1850 - Mar 1860", true, rel_from_to, 0, 0, 1850, 0, 3, 1860}},
        {"M/d/yyyy", {"between 12 Mar 1985 and Apr 3, 1986", true, rel_between, 12, 3, 1985, 3, 4, 1986}},
        {"dd.MM.yyyy", {"12 Mar 10", true, rel_none, 12, 3, 2010, 0, 0, 0}},
        {"dd.MM.yyyy", {"12 Mar 0010", true, rel_none, 12, 3, 10, 0, 0, 0}},
        {"dd.MM.yyyy", {"12 Mar 1699/00", true, rel_none, 12, 3, 1699, 0, 0, 0}},
        {"dd.MM.yyyy", {"15 Mar 44 %BC%", true, rel_none, 15, 3, 44, 0, 0, 0, true}},
        {"dd.MM.yyyy", {"31 Apr 1985", false, rel_none, 0, 4, 1985, 0, 0, 0}},
        {"dd.MM.yyyy", {"12 Mar", false, rel_none, 12, 3, 0, 0, 0, 0}},
        {"M/d/yyyy", {"Mar 12", false, rel_none, 12, 3, 0, 0, 0, 0}},
        {"dd.MM.yyyy", {"Mar 85", true, rel_none, 0, 3, 1985, 0, 0, 0}},
        {"dd.MM.yyyy", {"Mar", false, rel_none, 0, 3, 0, 0, 0, 0}},
        {"dd.MM.yyyy", {"12th Mar 1985", true, rel_none, 12, 3, 1985, 0, 0, 0}},
        {"dd.MM.yyyy", {"12th of Mar 1985", false, rel_none, 12, 3, 1985, 0, 0, 0}},
        {"dd.MM.yyyy", {"40 Mar 50", false, rel_none, 0, 3, 1940, 0, 0, 0}},
        {"yyyy-MM-dd", {"10 Mar 12", true, rel_none, 12, 3, 2010, 0, 0, 0}},
        {"yyyy-MM-dd", {"12. MÄRZ 1985", true, rel_none, 12, 3, 1985, 0, 0, 0}},
        {"yyyy-MM-dd", {"from 1 jan. 1850 to 2 FEB 1860", true, rel_from_to, 1, 1, 1850, 2, 2, 1860}},
        {"yyyy.dd.MM", {"10 Mar 12", true, rel_none, 12, 3, 2010, 0, 0, 0}},
    };
    for (const TLanguages lang : {lngENGLISH, lngGERMAN})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(lang));
            DateSettings pinned(lang, QString::fromLatin1(c.format));
            // The B.C. word of the language.
            const std::string typed = QString::fromUtf8(c.typed.in).replace(QStringLiteral("%BC%"), GetText(8096)).toStdString();
            // The table is constant, so a copy gets the finished text. The copy only points into
            // the string typed, which therefore has to stay alive until the check is done.
            TypedCase withWord = c.typed;
            withWord.in = typed.c_str();
            expectTyped(withWord);
        }
}

// Numeric dates in every order: a part of three or four digits is the year wherever
// it stands, a year first is followed by month and day, the two others follow the
// order; a number that cannot be the month swaps with the day when that makes a
// date, which is then offered for confirmation (false, swapped). Ordinals and
// umlauts written as two letters are read.
TEST(TypedDate, NumericDatesInEveryOrder)
{
    // "03/25/1985" under day-month order has no month 25, but swapped it is 25 March, so it is
    // offered with swapped set and ok false. "02.30.1985" gives no date either way, since 30
    // February does not exist; it stays unswapped, and only the part that cannot be a month is
    // dropped. With the year first in the format, "12/03/1985" is read month before day, so it is
    // 3 December.
    struct Case {
        const char *format;
        const char *in;
        bool ok, swapped;
        int d, m, y;
    } const cases[] = {
        {"dd.MM.yyyy", "1985-03-12", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "1985/03/12", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "1985.03.12", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12.03.1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12/03/1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12.1985.03", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "1985.03", true, false, 0, 3, 1985},
        {"dd.MM.yyyy", "19850312", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12031985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "03/25/1985", false, true, 25, 3, 1985},
        {"dd.MM.yyyy", "03/25/85", false, true, 25, 3, 1985},
        {"dd.MM.yyyy", "12.13.1850", false, true, 13, 12, 1850},
        {"dd.MM.yyyy", "31.04.1985", false, false, 0, 4, 1985},
        {"dd.MM.yyyy", "02.30.1985", false, false, 2, 0, 1985},
        {"dd.MM.yyyy", "32.13.1985", false, false, 0, 0, 1985},
        {"dd.MM.yyyy", "12th March 1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "March 12th, 1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "1st Mar 1985", true, false, 1, 3, 1985},
        {"dd.MM.yyyy", "22nd Mar 1985", true, false, 22, 3, 1985},
        {"dd.MM.yyyy", "3rd Mar 1985", true, false, 3, 3, 1985},
        {"dd.MM.yyyy", "12. 03. 1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12 Maerz 1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "12. maerz 1985", true, false, 12, 3, 1985},
        {"dd.MM.yyyy", "Maerz 1985", true, false, 0, 3, 1985},
        {"M/d/yyyy", "1985-03-12", true, false, 12, 3, 1985},
        {"M/d/yyyy", "1985.03.12", true, false, 12, 3, 1985},
        {"M/d/yyyy", "3/12/1985", true, false, 12, 3, 1985},
        {"M/d/yyyy", "12.03.1985", true, false, 3, 12, 1985},
        {"M/d/yyyy", "25/12/1985", false, true, 25, 12, 1985},
        {"M/d/yyyy", "25.12.1985", false, true, 25, 12, 1985},
        {"M/d/yyyy", "19851225", true, false, 25, 12, 1985},
        {"M/d/yyyy", "2/30/1985", false, false, 0, 2, 1985},
        {"M/d/yyyy", "13/2/1985", false, true, 13, 2, 1985},
        {"M/d/yyyy", "30/2/1985", false, false, 2, 0, 1985},
        {"M/d/yyyy", "March 12th, 1985", true, false, 12, 3, 1985},
        {"M/d/yyyy", "Maerz 12, 1985", true, false, 12, 3, 1985},
        {"yyyy-MM-dd", "1985-03-12", true, false, 12, 3, 1985},
        {"yyyy-MM-dd", "12/03/1985", true, false, 3, 12, 1985},
        {"yyyy-MM-dd", "12.03.1985", true, false, 3, 12, 1985},
        {"yyyy-MM-dd", "3/12/1985", true, false, 12, 3, 1985},
        {"yyyy-MM-dd", "25/12/1985", false, true, 25, 12, 1985},
        {"yyyy-MM-dd", "1985-25-12", false, true, 25, 12, 1985},
        {"yyyy-MM-dd", "1985-13-12", false, true, 13, 12, 1985},
        {"yyyy-MM-dd", "12th March 1985", true, false, 12, 3, 1985},
        {"yyyy-MM-dd", "1985 Maerz 12", true, false, 12, 3, 1985},
        // An order that starts with year and day keeps its own sequence.
        {"yyyy.dd.MM", "1850.12.03", true, false, 12, 3, 1850},
        {"yyyy.dd.MM", "12.03.1850", true, false, 12, 3, 1850},
        {"dd-yyyy-MM", "1985-03-12", true, false, 12, 3, 1985},
        {"dd-yyyy-MM", "12-1985-03", true, false, 12, 3, 1985},
        {"MM.yyyy.dd", "1985.03.12", true, false, 12, 3, 1985},
        {"MM.yyyy.dd", "03.1985.12", true, false, 12, 3, 1985},
    };
    for (const TLanguages lang : {lngENGLISH, lngGERMAN})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.format) + " / " + c.in + " / " + std::to_string(lang));
            DateSettings pinned(lang, QString::fromLatin1(c.format));
            TDate t;
            t.notreetouch = true;
            // Starts with the opposite of the expected value, so the check fails if the call
            // leaves the variable untouched.
            bool swapped = !c.swapped;
            EXPECT_EQ(t.SetStrAndCheck(QString::fromUtf8(c.in), &swapped), c.ok);
            EXPECT_EQ(swapped, c.swapped);
            EXPECT_EQ(t.relation, rel_none);
            EXPECT_EQ(t.day, c.d);
            EXPECT_EQ(t.month, c.m);
            EXPECT_EQ(t.year, c.y);
        }
    // Both dates of a range, and a swap in the second.
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    // The hyphens inside the ISO dates must not be taken for the range mark, which here has blanks
    // around it.
    expectTyped({"1985-03-12 - 1986-04-01", true, rel_from_to, 12, 3, 1985, 1, 4, 1986});
    TDate range;
    range.notreetouch = true;
    bool swapped = false;
    // The first date is in order and only the second had to be swapped. The flag and the false
    // result cover the range as a whole, yet the date is already filled with the swapped reading,
    // 25 DEC 1986.
    EXPECT_FALSE(range.SetStrAndCheck(QStringLiteral("between 1985 and 12/25/1986"), &swapped));
    EXPECT_TRUE(swapped);
    EXPECT_EQ(range.GetGEDstr(), QByteArray("BET 1985 AND 25 DEC 1986"));
}

// Whatever is shown reads back as the same date, in every order and form.
TEST(TypedDate, DisplayReadsBack)
{
    // The formats put the year first, in the middle and last, and the month as number, short name
    // and full name, because each of these leaves out or marks missing parts in its own way.
    const char *formats[] = {"dd.MM.yyyy", "d.M.yyyy",     "M/d/yyyy",
                             "yyyy-MM-dd", "dd MMMM yyyy", "d. MMM yyyy",
                             "yyyy.dd.MM", "dd-yyyy-MM",   "MM.yyyy.dd"};
    const char *dates[] = {"12 MAR 1850",
                           "MAR 1850",
                           "1850",
                           "ABT 1850",
                           "BEF 1 OCT 1850",
                           "AFT 1850",
                           "EST DEC 1850",
                           "CAL 1850",
                           "FROM 1850",
                           "TO 1860",
                           "BET 1850 AND 1860",
                           "FROM 3 MAY 1850 TO 1860",
                           "44 B.C.",
                           "2 FEB 1699/00",
                           "9 SEP 2009",
                           "1699/00",
                           "FROM 1699/00 TO 1710"};
    for (TLanguages lang : {lngENGLISH, lngGERMAN})
        for (const char *format : formats) {
            DateSettings pinned(lang, QString::fromLatin1(format));
            for (const char *date : dates) {
                // Parsed from GEDCOM text, which does not depend on the format, and shown by
                // GetStr under the settings pinned for this round.
                const TDate shown = ged(date);
                TDate back;
                back.notreetouch = true;
                // The shown text must be understood without reservations, so a date that is
                // displayed and confirmed unchanged by a user keeps its value. The comparison then
                // uses the GEDCOM form, which covers relation, both dates, B.C. and dual year at
                // once.
                EXPECT_TRUE(back.SetStrAndCheck(shown.GetStr()))
                    << format << " " << date << " shown as " << shown.GetStr().toStdString();
                EXPECT_EQ(back.GetGEDstr(), QByteArray(date))
                    << format << " " << date << " shown as " << shown.GetStr().toStdString();
            }
        }
}

TEST(TypedDate, PartReaders)
{
    DateSettings pinned(lngENGLISH, QStringLiteral("dd.MM.yyyy"));
    // The second argument is what comes back when the text is no month. It varies between 0 and -1
    // here to show that it is passed through and is not a fixed value.
    EXPECT_EQ(ParseMonth(QStringLiteral("3"), 0), 3);
    EXPECT_EQ(ParseMonth(QStringLiteral("03"), 0), 3);
    EXPECT_EQ(ParseMonth(QStringLiteral("12"), 0), 12);
    EXPECT_EQ(ParseMonth(QStringLiteral("13"), -1), -1);
    EXPECT_EQ(ParseMonth(QStringLiteral("0"), -1), -1);
    EXPECT_EQ(ParseMonth(QStringLiteral("october"), 0), 10);
    EXPECT_EQ(ParseMonth(QStringLiteral("Oct."), 0), 10);
    EXPECT_EQ(ParseMonth(QStringLiteral("VEND"), 0), 1);
    // The text has to be a month and nothing else; a relation word in front must have been removed
    // by the caller.
    EXPECT_EQ(ParseMonth(QStringLiteral("vor Mai"), 0), 0);

    int y = 0;
    // Starts as true, so the first check proves that a plain year clears the flag.
    bool dbl = true;
    ParseYear(QStringLiteral("1850"), -1, y, dbl);
    EXPECT_EQ(y, 1850);
    EXPECT_FALSE(dbl);
    ParseYear(QStringLiteral("1699/00"), -1, y, dbl);
    EXPECT_EQ(y, 1699);
    EXPECT_TRUE(dbl);
    // 3000 is too late to be accepted as a year, so the fallback -1 is stored, just as for text
    // with a letter among its digits.
    ParseYear(QStringLiteral("3000"), -1, y, dbl);
    EXPECT_EQ(y, -1);
    ParseYear(QStringLiteral("18x0"), -1, y, dbl);
    EXPECT_EQ(y, -1);
}

} // namespace
