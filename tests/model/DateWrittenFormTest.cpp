// The one-pass reader of dates in written form against the general date reader:
// every text it takes must give the same date, phrase and written text.

#include "model/GEDCOMclassesDate.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace
{

// The quotes make the empty text and blanks at either end visible in a failure message, as with ""
// and "   " in the list of refused texts.
std::string show(const QByteArray &s)
{
    return '"' + s.toStdString() + '"';
}

// Every field a reader sets, and what the date writes.
void expectSameDate(const TDate &a, const TDate &b, const QByteArray &text)
{
    // Thousands of texts pass through here, so each failed comparison below has to carry the text
    // it came from.
    SCOPED_TRACE(show(text));
    EXPECT_EQ(a.relation, b.relation);
    EXPECT_EQ(a.calendar, b.calendar);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.isdouble, b.isdouble);
    EXPECT_EQ(a.isbc, b.isbc);
    EXPECT_EQ(a.day2, b.day2);
    EXPECT_EQ(a.month2, b.month2);
    EXPECT_EQ(a.year2, b.year2);
    EXPECT_EQ(a.isdouble2, b.isdouble2);
    EXPECT_EQ(a.isbc2, b.isbc2);
    EXPECT_EQ(a.notreetouch, b.notreetouch);
    EXPECT_EQ(a.phrase.get(), b.phrase.get());
    EXPECT_EQ(a.GetGEDstr(), b.GetGEDstr());
    EXPECT_EQ(a.GetGEDstrAsRead(), b.GetGEDstrAsRead());
}

// A date that already holds a range, B.C. and dual years and a kept text: reading
// must replace all of it.
TDate filledDate()
{
    // The general reader is called directly because this text is not in written form: 1699/1700 is
    // among the spellings the one-pass reader must refuse.
    TDate d;
    d.ReadGEDstrGeneral("bet 1 jan 1800 B.C. AND 1699/1700");
    return d;
}

// Runs text through both readers, on a new and on a filled date. True when the
// one-pass reader took it.
bool compareReaders(const QByteArray &text)
{
    // Set anew in each round, so the value returned is the one from the filled date.
    bool taken = false;
    // A new date shows what a reader sets, a filled one what it forgets to clear. After reading
    // "1850" over the filled date, for instance, year2 and isbc2 must be as the general reader
    // leaves them, not 1700 and a stale flag.
    for (const bool filled : {false, true}) {
        // Kept unchanged for the whole round: it is the common start of the four dates below and
        // the yardstick for a refused text.
        const TDate before = filled ? filledDate() : TDate();
        TDate general = before;
        general.ReadGEDstrGeneral(text);
        TDate fast = before;
        taken = fast.ReadWrittenGEDstr(QByteArrayView(text));
        // The overload for 16-bit text gets the same characters. Latin-1 turns each byte into the
        // code point of the same number, so \xC4 arrives as U+00C4.
        TDate fast16 = before;
        // Windows-1252 bytes above 0x7F as the file's characters.
        const bool taken16 = fast16.ReadWrittenGEDstr(QStringView(QString::fromLatin1(text)));
        // Both overloads must decide alike, since the branch below looks at the first answer only.
        EXPECT_EQ(taken, taken16) << show(text);
        if (taken) {
            expectSameDate(general, fast, text);
            expectSameDate(general, fast16, text);
            // Taken only when the text is the written form.
            EXPECT_EQ(general.GetGEDstr(), text.trimmed()) << show(text);
        } else {
            // A refusal must leave the date exactly as it was, with nothing half read, so that
            // another reader can still start from it.
            expectSameDate(before, fast, text);
        }
        // ReadGEDstr has to end with the general reader's result whether the one-pass reader takes
        // the text or not.
        TDate combined = before;
        combined.ReadGEDstr(text);
        expectSameDate(general, combined, text);
    }
    return taken;
}

} // namespace

// Besides the comparison in compareReaders, these texts must really be taken. Without that check a
// one-pass reader that refused everything would still pass.
TEST(DateWrittenForm, CommonFormsAreReadInOnePass)
{
    // Some edges: blanks at the ends are allowed, 65535 is the largest year a quint16 holds, and
    // 1699/00 is a dual year because 1699 + 1 ends in 00. A day is not checked against its month,
    // so 45 FEB 1850 is taken and written back unchanged.
    for (const char *text :
         {"12 MAR 1850", "MAR 1850", "1850", "ABT 1850", "BEF 12 MAR 1850", "AFT MAR 1850",
          "EST 1850", "CAL 1850", "TO 1850", "FROM 1850", "BET 1850 AND 1860",
          "BET 1 JAN 1850 AND 31 DEC 1855", "FROM 1 JAN 1850 TO DEC 1860", "1699/00",
          "12 MAR 1699/00", "44 B.C.", "EST 1699/00 B.C.", "BET 100 B.C. AND 50 B.C.",
          "@#DJULIAN@ 1 JAN 1700", "ABT @#DJULIAN@ 1700", "@#DFRENCH R@ 1 VEND 10",
          "@#DHEBREW@ 1 TSH 5700", "@#DHEBREW@ 5700",
          "BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1 FEB 1701", " 12 MAR 1850\t", "45 FEB 1850",
          "65535"})
        EXPECT_TRUE(compareReaders(text)) << text;
}

// A text refused here is no error: compareReaders still checks that ReadGEDstr gives the general
// reader's result for it.
TEST(DateWrittenForm, OtherFormsGoToTheGeneralReader)
{
    // Many of these would be written differently from how they were read: 012 MAR 1850 has a
    // leading zero, 12  MAR 1850 a second blank. Others break a rule of the form: 65536 does not
    // fit the year, 1699/01 does not name the following year, French month words need their
    // calendar escape, and both halves of a Julian range need one.
    for (const char *text :
         {"", "   ", "abt 1850", "Abt. 1850", "12 Mar 1850", "12  MAR 1850", "ABT  1850",
          "012 MAR 1850", "0 MAR 1850", "0", "65536", "100000", "12 MAR", "MAR", "12 1850",
          "1699/01", "1699/1700", "12345/46", "1699/0", "1/02", "9/10", "44 BC", "44 B.C", "1850?",
          "INT 1850 (from census)", "(unknown)", "von 1850 bis 1860", "1850 / B 1860",
          "1850 - 1860", "1850 AND 1860", "1850 TO 1860", "ABT 1850 AND 1860", "BET 1850",
          "BET 1850 AND", "BET 1850 TO 1860", "FROM 1850 TO", "TO 1850 TO 1860",
          "1 VEND 10", "@#DGREGORIAN@ 1850", "@#DROMAN@ 1850", "@#DJULIAN@1850",
          "@#DJULIAN@ 1 VEND 10", "@#DFRENCH R@ 1 JAN 1850", "@#DHEBREW@ 1 JAN 1850",
          "BET @#DJULIAN@ 1700 AND 1701", "BET 1700 AND @#DJULIAN@ 1701",
          "BET 1 VEND 10 AND 1 JAN 1850", "BET 1850 AND 1 VEND 10", "FEBR 1850", "SEPT 1850",
          "M\xC4R 1850", "12.03.1850", "1850-03-12", "ABC 1850", "ABT ABT 1850", "1850 1860", "BET 1850 AND  1860",
          "12 MAR 1850 SG", "1850,"})
        EXPECT_FALSE(compareReaders(text)) << text;
}

// Qualifiers x parts (day, month, year present or not; calendars and escapes; dual
// years; B.C.; bad days, months and numbers; case and spacing) x range words x
// second parts, each also with blanks around.
TEST(DateWrittenForm, GeneratedTextsReadAlike)
{
    // The last entries are near misses: other case, added dots, a word that belongs between two
    // dates, and TO with two blanks.
    const QByteArrayList qualifiers = {"",     "ABT ",  "BEF ", "AFT ", "EST ", "CAL ",
                                       "FROM ", "TO ",  "BET ", "INT ", "abt ", "Bef. ",
                                       "CA. ",  "vor ", "AND ", "TO  "};
    const QByteArrayList parts = {"1850",
                                  "MAR 1850",
                                  "12 MAR 1850",
                                  "31 DEC 99",
                                  "1 JAN 1",
                                  "0 MAR 1850",
                                  "32 FEB 1850",
                                  "99999 MAR 1850",
                                  "12 MAR",
                                  "MAR",
                                  "12 1850",
                                  "1699/00",
                                  "1699/01",
                                  "1999/00",
                                  "9999/00",
                                  "12 MAR 1699/00",
                                  "44 B.C.",
                                  "12 MAR 44 B.C.",
                                  "1699/00 B.C.",
                                  "mar 1850",
                                  "12 Mar 1850",
                                  "12  MAR 1850",
                                  "012 MAR 1850",
                                  "65535",
                                  "65536",
                                  "1 VEND 10",
                                  "13 COMP 10",
                                  "@#DFRENCH R@ 1 VEND 10",
                                  "@#DFRENCH R@ COMP 10",
                                  "@#DHEBREW@ 1 TSH 5700",
                                  "@#DHEBREW@ ELL 5700",
                                  "@#DJULIAN@ 1 JAN 1700",
                                  "@#DJULIAN@ 1700",
                                  "@#DHEBREW@ 5700",
                                  "@#DJULIAN@ 1 VEND 10",
                                  "@#DFRENCH R@ 1 JAN 1850",
                                  "@#DGREGORIAN@ 1850",
                                  "@#DJULIAN@  1700",
                                  "FEBR 1850",
                                  "M\xC4R 1850",
                                  "12.03.1850",
                                  "03.1850",
                                  "1850-03-12",
                                  "13 XYZ 1850",
                                  "1850 AUG 12",
                                  "JAN 1850 B.C.",
                                  "1850?",
                                  "(phrase)"};
    // Only the first two can join the halves of a written range, AND after BET and TO after FROM.
    // The rest must lead to a refusal, even where just one blank is too many.
    const QByteArrayList connectors = {" AND ", " TO ", " - ", " and ", " AND  ", " B.C. "};
    const QByteArrayList seconds = {"1860",
                                    "DEC 1860",
                                    "31 DEC 1860",
                                    "DEC",
                                    "1699/00",
                                    "50 B.C.",
                                    "@#DJULIAN@ 1860",
                                    "@#DFRENCH R@ 2 BRUM 11",
                                    "@#DHEBREW@ 5701",
                                    "2 BRUM 11",
                                    "0 DEC 1860",
                                    "dec 1860"};
    int taken = 0, total = 0;
    // The grid has 16 qualifiers and 48 parts, each pair giving 1 single date and 6 x 12 ranges.
    // With and without blanks around, that is 16 x 48 x 73 x 2 = 112128 texts.
    for (const QByteArray &q : qualifiers) {
        for (const QByteArray &p : parts) {
            QByteArrayList texts = {q + p};
            for (const QByteArray &c : connectors)
                for (const QByteArray &s : seconds)
                    texts.append(q + p + c + s);
            for (const QByteArray &t : texts)
                for (const QByteArray &text : {t, " " + t + "\t"}) {
                    ++total;
                    if (compareReaders(text)) ++taken;
                    // The expectations do not end the test by themselves, so it stops at the first
                    // text that differs instead of flooding the output.
                    if (testing::Test::HasFailure()) return;
                }
        }
    }
    // The grid holds written forms as well as others: both readers must be used.
    EXPECT_GT(taken, 500);
    // If all were taken, the refusing branch of compareReaders would have gone untested.
    EXPECT_LT(taken, total);
}

// Dates made from parts (every month word of every calendar) and written: what the one-pass reader takes of these reads
// as the general reader reads it.
TEST(DateWrittenForm, WrittenDatesReadBackInOnePass)
{
    // Zero is the value of a part that is not set, and months 13 and 14 go past the end of the
    // shorter month lists. Such dates need not be taken, but the readers must agree on what is
    // written for them.
    const int days[] = {0, 1, 31};
    const int months[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const int years[] = {0, 1, 1699, 65535};
    int taken = 0;
    // One relation with one calendar makes 3 x 15 x 4 x 4 = 720 dates.
    for (int rel = rel_none; rel <= rel_from_to; ++rel)
        for (int cal = calGregorian; cal <= calHebrew; ++cal)
            for (const int d : days)
                for (const int m : months)
                    for (const int y : years)
                        for (int flags = 0; flags < 4; ++flags) {
                            TDate date;
                            date.relation = TDateRelation(rel);
                            date.calendar = TDateCalendar(cal);
                            date.day = quint16(d);
                            date.month = quint16(m);
                            date.year = quint16(y);
                            date.isdouble = flags & 1;
                            date.isbc = flags & 2;
                            // Asked only after the relation is set, because the relation decides
                            // whether there is a second date.
                            if (date.HasTwoDates()) {
                                date.month2 = 2;
                                date.year2 = 1701;
                                // Tied to the bit of isdouble, not to that of isbc, so that the
                                // two halves of a range also differ: flags 2 gives B.C. in the
                                // first half only, flags 1 in the second only.
                                date.isbc2 = flags & 1;
                            }
                            const QByteArray text = date.GetGEDstr();
                            if (compareReaders(text)) ++taken;
                            if (testing::Test::HasFailure()) return;
                        }
    // More than the 720 dates of a single relation and calendar, so the one-pass reader must have
    // taken dates from several of these groups.
    EXPECT_GT(taken, 1000);
}
