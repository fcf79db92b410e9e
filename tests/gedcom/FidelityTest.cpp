// What a file holds comes back when it is read and saved: each case gives a few
// lines read and the lines the save must hold for them, in that order.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/ShellServices.h"
#include "common/EnglishTexts.h"
#include "common/TestData.h"
#include "model/TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zolt::test;

namespace
{

// A case passes through one path: roundTrip wraps the records in a header and trailer and writes
// in.ged, roundTripFile reads that file, saves the result as out.ged and hands back its lines, and
// stableRoundTrip does this twice to show that the second save adds no change. The tests then look
// at the lines with holdsInOrder, or go on to the objects in tree. The file names are fixed, so
// each call overwrites what the last one left in dir.
class FidelityTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // write into a directory that could not be made.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The lock goes while the directory still exists: dir is a member, and GoogleTest destroys
        // the fixture, and with it the directory and its files, only after TearDown.
        UnlockGEDCOMFile();
        TreeTest::TearDown();
    }

    // Reads body (the records of a file, without header and trailer) as UTF-8 and
    // returns the lines of the saved file.
    QStringList roundTrip(const QByteArray &body, TCharacterSet encoding = TCharacterSet::UTF8)
    {
        const QString in = dir.filePath(u"in.ged"_qs);
        QFile f(in);
        // EXPECT and not ASSERT here and in the helpers below, because the ASSERT macros return
        // without a value and do not compile in a function that returns a list.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The body follows the two header lines directly. A body that begins with a level 1 line
        // therefore continues the header, which one case uses to pass "1 SOUR FTW". A body that
        // ends in a line break of its own leaves an empty line before the trailer, and the read
        // has to pass over it.
        f.write("0 HEAD\n1 CHAR UTF-8\n" + body + "\n0 TRLR\n");
        // Closing flushes the buffered bytes; without it the read below could find a file that is
        // cut short or empty.
        f.close();
        return roundTripFile(in, encoding);
    }
    // Reads a file that already exists into the current tree without clearing that tree first.
    // Tests that read more than one file put a new tree in place before each call, or records and
    // ids of the earlier file would mix with the new ones.
    QStringList roundTripFile(const QString &in, TCharacterSet encoding = TCharacterSet::UTF8)
    {
        QString error;
        // On failure the message carries the reader's own error text. The function still goes on
        // to save, so a failed read also shows up as missing lines in the caller's checks.
        EXPECT_TRUE(ReadGEDCOMFile(in, nullptr, nullptr, false, nullptr, &error))
            << error.toStdString();
        // The file stays in dir after the return; stableRoundTrip and the tests that read a save a
        // second time copy it from there.
        const QString out = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(out, nullptr, nullptr, true, false, false, false, false, encoding);
        QFile o(out);
        EXPECT_TRUE(o.open(QIODevice::ReadOnly));
        // The save ends its lines with CR LF. Splitting at both characters leaves no CR on a line,
        // so the lines compare equal to plain literals, and a break after the last line gives an
        // empty last entry. The bytes are decoded as UTF-8, which fits the default encoding.
        return QString::fromUtf8(o.readAll()).split(u"\r\n"_qs);
    }

    // Reads in into a new tree and saves it (with the unknown-data question answered
    // No); saves the lines read back once more and expects the same lines. Returns
    // the lines of the first save.
    QStringList stableRoundTrip(const QByteArray &in)
    {
        // The old tree is deleted and the new one made current before the read, as no tree is
        // handed to the read or the save. New ids such as @N1@ or @O1@ can then be predicted for
        // each case, whatever the case before it read.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        // The setting has three values in these tests: 0 asks, 1 turns unknown lines into notes
        // and 2 keeps them as lines. With 2 no question comes up, and the kept lines can be looked
        // for in the save.
        ExceptionsToNotes = 2;
        const QStringList out = roundTrip(in);
        const QString again = dir.filePath(u"again.ged"_qs);
        // QFile::copy does not overwrite, and a loop over cases calls this function many times in
        // one directory, so the copy of the previous case has to go first.
        QFile::remove(again);
        // The second round trip writes out.ged again, so its input must be a file of another name.
        EXPECT_TRUE(QFile::copy(dir.filePath(u"out.ged"_qs), again));
        // The second read needs an empty tree as well; otherwise the records would be there twice
        // and the comparison would fail for every case.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        // Both lists lose their first eight entries, indexes 0 to 7, where the header holds the
        // time of the save. All that follows must agree line for line, including ids and order, so
        // an id that changed with each save would be found here.
        EXPECT_EQ(roundTripFile(again).mid(8), out.mid(8)); // past the header's date
        // The setting is global and outlives the test, so it goes back to 0, the value that asks,
        // for whatever runs next.
        ExceptionsToNotes = 0;
        return out;
    }

    // Holds the files read and saved and is removed with them when the fixture is destroyed.
    QTemporaryDir dir;
};

// Whether want appears in lines in this order (other lines may come between).
::testing::AssertionResult holdsInOrder(const QStringList &lines, const QStringList &want)
{
    // The position moves only forward and is shared by all the wanted lines, so a line found above
    // an earlier match does not count. Taking the first match each time is enough: it leaves the
    // longest rest of the list for the lines still to come.
    qsizetype at = 0;
    for (const QString &w : want) {
        // Whole lines are compared, with their level number. "2 NOTE @N1@" does not satisfy a
        // wanted "3 NOTE @N1@", and so a line that moved to another level counts as missing.
        while (at < lines.size() && lines[at] != w)
            ++at;
        // The end of the list was reached without a match. The message names the first wanted line
        // that failed, which may well exist further up, in the wrong order.
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "missing \"" << w.toStdString() << "\" in:\n"
                   << lines.join(u'\n').toStdString();
        // Steps past the matched line, so that a line wanted twice must be there twice. The case
        // of repeated family links relies on this with two "1 FAMS @F1@" in a row.
        ++at;
    }
    // An empty list of wanted lines ends up here too and counts as held.
    return ::testing::AssertionSuccess();
}

// One row of a table test. The rows differ only in data, so a new case needs no code of its own.
struct TCase {
    // Put into the trace of a failure, as the rows share the same check and the failing line alone
    // would not tell which one it was.
    const char *name;
    // Records without header and trailer, in the form roundTrip takes. The bytes go into the file
    // as they are, so letters outside ASCII must be valid UTF-8 here.
    QByteArray in;
    // The order is that of the save, which can differ from that of the input: "1 IDNO 6942" is
    // read before "1 EVEN White" but wanted after it. Lines that the save adds in between need not
    // be listed.
    QStringList out;
};

} // namespace

// Shows for many kinds of data that one read and one save keep them. Where the save writes a value
// in its own form, the wanted lines have that form: FORM jpg becomes JPG, and an OCCU with only a
// TYPE becomes "1 OCCU Baker".
TEST_F(FidelityTest, LinesReadComeBackOnSave)
{
    // The long values show where a line is cut. The path has 3 + 300 characters; the FILE line
    // takes the first 245, which are "C:/" and 242 letters, and CONC takes the other 58. The title
    // of 260 is cut into 245 and 15. At signs show another rule: the pair that begins a value
    // stays doubled, while the pair that began the CONC part ends up inside the joined value and
    // is written once.
    const TCase cases[] = {
        {"unused place record",
         "0 @P1@ _LOC\n1 NAME Nowhere\n1 NOTE about it\n0 @I1@ INDI\n1 NAME A /B/",
         {"1 NAME Nowhere"}},
        {"long media file and title",
         "0 @M1@ OBJE\n1 FILE C:/" + QByteArray(300, 'f') + "\n2 FORM jpg\n2 TITL " +
             QByteArray(260, 't') + "\n0 @I1@ INDI\n1 NAME A /B/\n1 OBJE @M1@",
         {"1 FILE C:/" + QString(242, u'f'), "2 CONC " + QString(58, u'f'), "2 FORM JPG",
          "2 TITL " + QString(245, u't'), "3 CONC " + QString(15, u't')}},
        {"events known by an age, a mark or an id only",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _UID 60A499FB88D6459EAD6D58946A0DFAC3\n"
         "1 CHR\n1 DEAT\n2 AGE 45y\n1 BURI Y\n2 DATE 1900\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR",
         {"1 BIRT", "2 _UID 60A499FB88D6459EAD6D58946A0DFAC31368", "1 CHR", "1 DEAT",
          "2 AGE 45y", "1 BURI Y", "2 DATE 1900", "0 @F1@ FAM", "1 MARR"}},
        {"value and type of an attribute and an event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 IDNO 6942\n2 TYPE type of ID number\n"
         "1 EVEN White\n2 TYPE Race\n1 OCCU\n2 TYPE Baker",
         {"1 EVEN White", "2 TYPE Race", "1 IDNO 6942", "2 TYPE type of ID number", "1 OCCU Baker"}},
        {"blanks before CONC parts",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC New \n3 CONC York\n2 SOUR link to a \n"
         "3 CONC separate record\n1 RESI\n2 ADDR 12 Main \n3 CONC Street",
         {"2 PLAC New York", "2 ADDR 12 Main Street", "1 TITL link to a separate record"}},
        {"change dates of every kind of record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE @M1@\n1 SOUR @S1@\n1 NOTE @N1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 CHAN\n2 DATE 1 JAN 2001\n"
         "0 @N1@ NOTE text\n1 CHAN\n2 DATE 2 JAN 2002\n"
         "0 @M1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n1 CHAN\n2 DATE 3 JAN 2003\n"
         "0 @S1@ SOUR\n1 TITL Book\n1 REPO @R1@\n1 CHAN\n2 DATE 4 JAN 2004\n"
         "0 @R1@ REPO\n1 NAME Library\n1 CHAN\n2 DATE 5 JAN 2005",
         {"0 @F1@ FAM", "2 DATE 1 JAN 2001", "0 @N1@ NOTE text", "2 DATE 2 JAN 2002", "0 @O1@ OBJE",
          "2 DATE 3 JAN 2003", "0 @S1@ SOUR", "2 DATE 4 JAN 2004", "0 @R1@ REPO",
          "2 DATE 5 JAN 2005"}},
        {"unreliable evidence",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n2 QUAY 0\n0 @S1@ SOUR\n1 TITL Book",
         {"1 SOUR @S1@", "2 QUAY 0"}},
        {"reference numbers of notes and sources",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n1 SOUR @S1@\n0 @N1@ NOTE text\n1 REFN 12\n"
         "2 TYPE box\n0 @S1@ SOUR\n1 TITL Book\n1 REFN 7\n2 TYPE shelf",
         {"0 @N1@ NOTE text", "1 REFN 12", "2 TYPE box", "0 @S1@ SOUR", "1 REFN 7", "2 TYPE shelf",
          "1 TITL Book"}},
        {"values that begin with @",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OCCU @@I7@ in the text\n1 NOTE @@ the start\n2 CONC @@ and on",
         {"1 OCCU @@I7@ in the text", "0 @N1@ NOTE @@ the start@ and on"}},
        {"dates not understood",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 22 AUG 1877 SG\n1 DEAT\n2 DATE INT 1890 (from census)\n"
         "1 ENDL\n2 DATE COMPLETED",
         {"2 DATE 22 AUG 1877 SG", "1 ENDL", "2 DATE COMPLETED", "2 DATE INT 1890 (from census)"}},
        {"events of other programs' tags",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _MILT Navy\n2 DATE 1940\n2 PLAC Kiel\n1 _HOBBY chess\n"
         "2 _SINCE\n3 DATE 1950\n1 OCCU Baker\n0 @F1@ FAM\n1 HUSB @I1@\n1 _SEPR\n2 PLAC Bonn",
         {"1 _MILT Navy", "2 DATE 1940", "2 PLAC Kiel", "1 OCCU Baker", "0 @F1@ FAM", "1 _SEPR",
          "2 PLAC Bonn"}},
        {"record numbers of events and citations, links of citations",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 RIN MH:IF3175\n2 SOUR @S1@\n3 PAGE 4\n3 RIN 9\n"
         "3 _LINK https://example.org/record?id=1&b=2\n0 @S1@ SOUR\n1 TITL Book",
         {"1 BIRT", "2 RIN MH:IF3175", "2 SOUR @S1@", "3 RIN 9", "3 PAGE 4",
          "3 _LINK https://example.org/record?id=1&b=2"}},
        {"married names, further names, child relations and a divorce that was none",
         "0 @I1@ INDI\n1 NAME Anna /Berg/\n2 _MARNM Schulz\n1 NAMS Bergmann\n1 FAMS @F1@\n"
         "0 @I2@ INDI\n1 NAME Kid /Berg/\n1 FAMC @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
         "2 _FREL ADOPTED\n2 _MREL BIRTH\n1 DIV N\n2 PLAC Bremen",
         {"1 NAME Anna /Berg/", "2 _MARNM Schulz", "1 NAME /Bergmann/", "2 TYPE other",
          "0 @F1@ FAM", "1 CHIL @I2@", "2 _FREL ADOPTED", "2 _MREL BIRTH", "1 DIV N",
          "2 PLAC Bremen"}},
        {"nicknames below their names",
         "0 @I1@ INDI\n1 NAME Louis /Capet/\n2 NICK le Gros\n1 NAME Ludwig /Kapet/\n2 NICK der Dicke",
         {"1 NAME Louis /Capet/", "2 NICK le Gros", "1 NAME Ludwig /Kapet/", "2 NICK der Dicke"}},
        {"a primary photo in another program's line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE @M2@\n1 _PHOTO @M1@\n1 OBJE @M1@\n"
         "0 @M1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n0 @M2@ OBJE\n1 FILE b.jpg\n2 FORM jpg",
         {"1 OBJE @O1@", "1 OBJE @O2@", "1 _PHOTO @O1@"}},
        {"number of children of a family",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 NCHI 8\n"
         "0 @F2@ FAM\n1 HUSB @I1@\n1 NCHI 42\n2 DATE 31 DEC 1997",
         {"0 @F1@ FAM", "1 NCHI 8", "0 @F2@ FAM", "1 NCHI 42", "2 DATE 31 DEC 1997"}},
        {"restrictions of persons and families",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESN locked\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"
         "1 RESN privacy",
         {"1 RESN locked", "0 @F1@ FAM", "1 RESN privacy"}},
        {"an inline object with a second file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 OBJE\n3 TITL Act\n3 FILE act.jpg\n4 FORM jpg\n"
         "3 FILE transcript.pdf\n4 FORM pdf\n3 NOTE seen",
         {"1 FILE act.jpg", "2 FORM JPG", "2 TITL Act", "1 FILE transcript.pdf", "2 FORM pdf"}},
    };
    for (const TCase &c : cases) {
        // Adds the case's name to each failure until the end of this pass of the loop.
        SCOPED_TRACE(c.name);
        // A new tree per case, because the wanted lines name ids the save hands out, such as @O1@
        // and @N1@, and these depend on what else the tree holds.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        // EXPECT lets the remaining cases run after a failure. Unlike stableRoundTrip, this loop
        // leaves ExceptionsToNotes as the test found it.
        EXPECT_TRUE(holdsInOrder(roundTrip(c.in), c.out));
    }
}

// Records and lines of other programs that nothing here holds come back with every
// line, below the record (or in the header) they came under, and structured addresses
// keep their structure.
TEST_F(FidelityTest, OtherProgramsLinesComeBackWhole)
{
    // With 2 the unknown lines stay lines; as notes they would come back in another form and the
    // search for each line would fail.
    ExceptionsToNotes = 2;
    const QStringList out = roundTripFile(fixture(u"gedcom/other-programs.ged"_qs));
    ExceptionsToNotes = 0;
    QFile in(fixture(u"gedcom/other-programs.ged"_qs));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The fixture is cut at LF alone, the save at CR LF, so the fixture has to have plain LF line
    // ends for the lines to match. Skipping empty parts drops the empty entry after the last line
    // break.
    const QStringList read = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The header, the submitter's id and the CONT lines an address text gets are the
    // save's own; every other line comes back as it was.
    const QStringList rewritten = {u"1 SOUR OTHER"_qs, u"1 SUBM @U1@"_qs, u"0 @U1@ SUBM"_qs,
                                   u"1 ADDR"_qs};
    // Goes through the input, not the output, so that lines the save adds do no harm and only lost
    // or altered ones are reported.
    for (const QString &line : read) {
        // The prefixes match anywhere in the file: a "2 FORM" line below a media file is passed
        // over just like the one in the header. The lines in rewritten are compared whole, so an
        // ADDR line that carries text is still checked.
        if (line.startsWith(u"0 HEAD") || line.startsWith(u"1 CHAR") || line.startsWith(u"1 GEDC") ||
            line.startsWith(u"2 VERS") || line.startsWith(u"2 FORM") || line == u"0 TRLR" ||
            rewritten.contains(line))
            continue;
        // This finds a line anywhere in the save and says nothing about its place or how often it
        // occurs. The order checks after the loop add that for chosen groups.
        EXPECT_TRUE(out.contains(line)) << line.toStdString() << " missing in:\n"
                                         << out.join(u'\n').toStdString();
    }
    // Lines of the header must stay together as well, the level 2 line after the level 1 line it
    // belongs to.
    EXPECT_TRUE(holdsInOrder(out, {u"1 _PROJECT Family book"_qs, u"2 _STAGE draft"_qs}));
    // Two orders are accepted, with _PRIM after the _STATUS group or before it. In both of them
    // the group itself runs down from level 1 to level 3 in the order read.
    EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 _SHOW_PLAC Y"_qs, u"1 _STATUS verified"_qs,
                                   u"2 _BY Anna"_qs, u"3 _ON 1999"_qs, u"1 _PRIM Y"_qs}) ||
                holdsInOrder(out, {u"1 _PRIM Y"_qs, u"1 _STATUS verified"_qs, u"2 _BY Anna"_qs,
                                   u"3 _ON 1999"_qs}));
    // A whole record of a kind the model lacks: its id and the text on its first line must come
    // back together with the lines below it.
    EXPECT_TRUE(holdsInOrder(out, {u"0 @E1@ _EVENT_DEFN Circumcision"_qs, u"1 _PLACE Y"_qs,
                                   u"1 _DATE_TYPE 0"_qs, u"1 _CONF_FLAG N"_qs}));
    // The parts of the address stand at level 2, below a "1 ADDR" line that the loop above passes
    // over, and the line of another program follows after the address.
    EXPECT_TRUE(holdsInOrder(out, {u"0 @R1@ REPO"_qs, u"2 ADR1 1 Archive Square"_qs,
                                   u"2 CITY Bremen"_qs, u"1 _OPEN Mondays"_qs}));
    // Levels never grow by more than one from line to line.
    for (qsizetype i = 1; i < out.size(); ++i)
        if (!out[i].isEmpty() && !out[i - 1].isEmpty())
            EXPECT_LE(out[i].section(u' ', 0, 0).toInt(), out[i - 1].section(u' ', 0, 0).toInt() + 1)
                << out[i - 1].toStdString() << " / " << out[i].toStdString();
}

// The question whether unknown data becomes notes comes once, after the lines were
// read, with the number of notes it is about; Yes reads as the setting "always", No
// as "never", line for line.
TEST_F(FidelityTest, TheUnknownDataQuestionCountsTheElementsAndEitherAnswerReadsAsTheSetting)
{
    // Stays alive to the end of the test, since the subject of the question is compared with an
    // English wording below.
    EnglishTexts english;
    // Counts the calls of the handler. It goes back to 0 after each file, so the numbers expected
    // inside the loop are per file.
    int questions = 0;
    int lastQuestion = 0;
    QString subject;
    // The handler holds a reference to this variable, so setting it before a read decides how the
    // question of that read is answered.
    bool answer = false;
    // The handler points into this test: it goes however the test ends, as does the
    // setting, so that a failed assertion leaves nothing behind for the next test.
    struct TRestore {
        // A failed ASSERT returns from the test at once, and only a destructor still runs then.
        // The object is declared after the variables the handler refers to and so is destroyed
        // before them: the handler is gone before its references become invalid.
        ~TRestore()
        {
            SetConfirmYesNoHandler({});
            ExceptionsToNotes = 0;
        }
    } restore;
    // Captures by reference, so the counters and the answer are those of the test itself and not
    // copies made at this point.
    SetConfirmYesNoHandler([&](int id) {
        ++questions;
        lastQuestion = id;
        // The subject is fetched while the question is being asked and kept for the comparison
        // after the read has returned.
        subject = ConfirmSubject();
        return answer;
    });
    // Without the time of the save and the ids made for persons that had none.
    const auto read = [&](const QString &path, int &notes) {
        // Every read starts from an empty tree, so the counts of notes from two runs over the same
        // file can be compared and subtracted.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QStringList out = roundTripFile(path);
        // Counted in the tree after the save. The number goes out through the reference parameter,
        // because the lines are already the return value.
        notes = tree->Notes.Count();
        // The level numbers in the prefixes matter: the header's date stands at level 1, while the
        // date of an event stands at level 2 and stays in the comparison. Without this step two
        // saves of the same data could differ in the second they were made or in a newly made id.
        out.removeIf([](const QString &l) { return l.startsWith(u"1 DATE "_qs) || l.startsWith(u"2 TIME "_qs) || l.startsWith(u"1 _UID "_qs); });
        return out;
    };
    // Records of other programs between persons with several unknown structures each,
    // some below a link: the answer No puts lines back into one list after another and
    // comes back to the file's own list of records.
    const QString interleaved = dir.filePath(u"interleaved.ged"_qs);
    {
        // The block ends the life of the file object, which closes it and flushes its bytes before
        // the loop reads the file by its path.
        QFile f(interleaved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Person @I1@ has unknown lines directly below it (_Y, _Z) and below its FAMC link (_P,
        // _R, _Q), while the family that the link names follows only near the end. Records @X1@,
        // @X2@ and @X3@ stand before, between and after the persons, so a line put back into the
        // wrong list or out of order shows in the comparison with the setting.
        f.write("0 HEAD\n1 CHAR UTF-8\n0 @X1@ _CUSTOM one\n1 _A b\n0 @I1@ INDI\n1 NAME A /B/\n"
                "1 _Y z\n2 _W v\n1 FAMC @F1@\n2 _P q\n3 _R s\n2 _Q r\n1 _Z y\n2 _V u\n"
                "0 @X2@ _CUSTOM two\n1 _A c\n0 @I2@ INDI\n1 NAME C /D/\n1 _Y z2\n2 _W v2\n"
                "0 @X3@ _CUSTOM three\n1 _A d\n2 _B e\n0 @F1@ FAM\n1 CHIL @I1@\n0 TRLR\n");
    }
    // Four files that exist already and the one just written. Each must hold unknown data, as the
    // loop asserts.
    const QStringList files = {fixture(u"gedcom/other-programs.ged"_qs), fixture(u"gedcom/events-unknown.ged"_qs), fixture(u"gedcom/indi-custom.ged"_qs),
                               gedcomSample(u"samples/allged.ged"_qs), interleaved};
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        // Four counts of notes for the same file, two with a fixed setting and two with an answer
        // to the question. Each answer must give the same count as its setting.
        int never = 0, always = 0, no = 0, yes = 0;
        ExceptionsToNotes = 2;
        // The reference for the answer No: lines and number of notes when the setting decides
        // alone.
        const QStringList asNever = read(path, never);
        ExceptionsToNotes = 1;
        const QStringList asAlways = read(path, always);
        // Neither fixed setting may ask anything.
        EXPECT_EQ(questions, 0);
        // A precondition for the rest: were the two counts equal, there would be nothing to ask
        // about, and the checks below would not test the question.
        ASSERT_GT(always, never) << "the file has unknown data";

        // From here on the question decides, as 0 is the value that asks.
        ExceptionsToNotes = 0;
        answer = false;
        // The comparison covers the whole save except the lines that read removes, so No must
        // bring each unknown line back to the place it has under the setting.
        EXPECT_EQ(read(path, no), asNever);
        EXPECT_EQ(no, never);
        EXPECT_EQ(questions, 1);
        // The handler may be called for other questions too, and the id tells that it was this
        // one.
        EXPECT_EQ(lastQuestion, 8530);
        // The number must be that of the notes the answer Yes would add. If a file gave 2 notes
        // with the setting 2 and 7 with the setting 1, the subject would have to read "Elements to
        // convert: 5".
        EXPECT_EQ(subject, u"Elements to convert: %1"_qs.arg(always - never));
        answer = true;
        EXPECT_EQ(read(path, yes), asAlways);
        EXPECT_EQ(yes, always);
        // Two in all: one from the read answered with No and one from this read, so Yes too asks
        // only once.
        EXPECT_EQ(questions, 2);
        // Lets the next file start from zero; otherwise its check that the fixed settings ask
        // nothing would fail.
        questions = 0;
    }
    // A file without unknown data asks nothing.
    ExceptionsToNotes = 0;
    // The returned lines are of no interest here, only whether the handler was called. The count
    // is 0 at this point because the loop resets it after each file.
    roundTrip("0 @I1@ INDI\n1 NAME Anna /Roth/");
    EXPECT_EQ(questions, 0);
    SetConfirmYesNoHandler({});
}

// Lines of other programs that the model holds only in part come back whole: custom
// event tags and FACT with their own tag, FAMC below events, notes below links,
// associations of free relations and citations of note records.
TEST_F(FidelityTest, OtherProgramsLinksComeBackWhole)
{
    // The test needs the lines kept as lines, for the first read and again for the second one
    // further down.
    ExceptionsToNotes = 2;
    const QString path = fixture(u"gedcom/other-programs-links.ged"_qs);
    const QStringList out = roundTripFile(path);
    ExceptionsToNotes = 0;
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList read = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Leaves out what stands before the first person, as the save writes its own header.
    const qsizetype header = read.indexOf(u"0 @I1@ INDI"_qs);
    // The save gives the media object an id of its own.
    for (const QString &line : read.mid(header)) {
        // Besides the id of the media object, the lower-case format is passed over: the save
        // writes jpg as JPG, as the first table in these tests expects.
        if (line == u"0 TRLR" || line == u"0 @M1@ OBJE" || line == u"1 OBJE @M1@" ||
            line == u"2 FORM jpg")
            continue;
        EXPECT_TRUE(out.contains(line)) << line.toStdString() << " missing in:\n"
                                         << out.join(u'\n').toStdString();
    }
    // Being present is not enough for lines such as "2 NOTE second marriage", which must stay
    // below their own link. Each list is searched from the top of the save, so the order of the
    // lists themselves means nothing. The first one is spelled out as a QStringList to give the
    // type to the braced lists after it.
    for (const QStringList &inOrder :
         {QStringList{u"1 _CIRC"_qs, u"2 DATE 8 JAN 1950"_qs, u"2 PLAC Haifa"_qs},
          {u"1 FACT Blue"_qs, u"2 TYPE Eye colour"_qs},
          {u"1 ASSO @I2@"_qs, u"2 RELA Neighbour"_qs, u"2 NOTE met at the market"_qs},
          {u"1 FAMC @F1@"_qs, u"2 NOTE raised by an aunt"_qs, u"1 FAMC @F3@"_qs,
           u"2 PEDI adopted"_qs, u"1 FAMS @F2@"_qs, u"2 NOTE second marriage"_qs},
          {u"1 OBJE @O1@"_qs, u"2 NOTE the only portrait"_qs},
          {u"1 BIRT"_qs, u"2 DATE 1 JAN 1950"_qs, u"2 FAMC @F1@"_qs},
          {u"1 ADOP"_qs, u"2 DATE 1952"_qs, u"2 FAMC @F3@"_qs, u"3 ADOP BOTH"_qs},
          {u"0 @N1@ NOTE A note with its own source"_qs, u"1 SOUR @S1@"_qs, u"2 PAGE p. 4"_qs}})
        EXPECT_TRUE(holdsInOrder(out, inOrder));
    // Read again, the saved file gives the same.
    const QString again = dir.filePath(u"again.ged"_qs);
    // QFile::copy fails if the target exists, so it is removed first; removing a file that is not
    // there does no harm.
    QFile::remove(again);
    ASSERT_TRUE(QFile::copy(dir.filePath(u"out.ged"_qs), again));
    // The saved file must be read into an empty tree, or its records would be added to those of
    // the first read.
    delete tree;
    tree = new TFamTree;
    SetCurrentTree(tree);
    // The setting was put back to 0 after the first save and has to be 2 again, or the second read
    // would treat the unknown lines in another way than the first.
    ExceptionsToNotes = 2;
    EXPECT_EQ(roundTripFile(again).mid(8), out.mid(8)); // past the header's date
    ExceptionsToNotes = 0;
}

// A link that points to nothing, or to its own record, goes to the import log; the
// event that holds it stays.
TEST_F(FidelityTest, EventsWithBadLinksStay)
{
    // Four links of events are bad: BAPM names its own person, CHR, MARR and BIRT name ids that
    // are not in the file. The link below DEAT points to @I2@, which follows later in the file,
    // and must not be reported: links can be judged only after all records were read.
    const QStringList out = roundTrip(
        "0 @I1@ INDI\n1 NAME A /B/\n1 BAPM\n2 DATE 1900\n2 ASSO @I1@\n3 RELA Godfather\n"
        "1 CHR\n2 _ASSO @I9@\n1 DEAT\n2 ASSO @I2@\n3 RELA Witness\n1 FAMS @F1@\n"
        "1 ASSO @I1@\n2 RELA Godfather\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR Y\n2 ASSO @I99@\n3 RELA Witness\n"
        "0 @I2@ INDI\n1 NAME C /D/\n1 BIRT\n2 _ASSO @I8@");
    // The events remain even where the bad link was all they had, as with CHR.
    EXPECT_TRUE(holdsInOrder(out, {u"1 BAPM"_qs, u"2 DATE 1900"_qs, u"1 CHR"_qs, u"0 @F1@ FAM"_qs,
                                   u"1 MARR Y"_qs}));
    // The tree that was read into knows the name of its import log, so the log is opened through
    // it after the read.
    QFile log(tree->LOGfilename);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // A count of exactly one also finds an entry that was written twice for the same link.
    EXPECT_EQ(text.count(u"attendee link of an event to its own person: BAPM"_qs), 1) << text.toStdString();
    EXPECT_EQ(text.count(u"attendee link of an event to no person: CHR"_qs), 1);
    EXPECT_EQ(text.count(u"attendee link of an event to no person: MARR"_qs), 1);
    // Only the bad links, the persons' before the families' whatever the file's order.
    EXPECT_EQ(text.count(u"attendee link"_qs), 4);
    // The marriage stands before the birth of @I2@ in the file, yet its entry is expected after
    // it, as the persons' links come before the families'.
    const qsizetype bapm = text.indexOf(u"own person: BAPM"_qs);
    const qsizetype chr = text.indexOf(u"no person: CHR"_qs);
    const qsizetype birt = text.indexOf(u"no person: BIRT"_qs);
    const qsizetype marr = text.indexOf(u"no person: MARR"_qs);
    // indexOf gives -1 for text that is missing. Only the first position needs the check against
    // 0; the others must be greater than it and so cannot be -1.
    EXPECT_TRUE(bapm >= 0 && bapm < chr && chr < birt && birt < marr) << text.toStdString();
}

// A line below a structure of an event (here its place) goes back below that
// structure: it does not move up to become a line of the event.
TEST_F(FidelityTest, UnknownLinesBelowAPlaceDoNotMoveUp)
{
    // The unknown lines must stay lines here; as notes they would have no level below the place to
    // compare.
    ExceptionsToNotes = 2;
    const QStringList out =
        roundTrip("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n3 _GOV x\n2 _FOO bar");
    ExceptionsToNotes = 0;
    // _GOV must follow the place directly at level 3, and _FOO, which was the event's own line,
    // stays at level 2.
    EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 PLAC Kiel"_qs, u"3 _GOV x"_qs, u"2 _FOO bar"_qs}));
    // The order check alone would not notice a second copy of the line one level up, so that copy
    // is ruled out separately.
    EXPECT_FALSE(out.contains(u"2 _GOV x"_qs)) << out.join(u'\n').toStdString();
}

// Lines for which the model has no place of its own go back where they stood, and a
// second save gives the same file.
TEST_F(FidelityTest, LinesWithoutPlaceInTheModelStayWhereTheyStood)
{
    // Some wanted lines show what the save decides for itself. In the case of partners placed by
    // sex, HUSB @I2@ is a woman and WIFE @I1@ a man, so they come back as HUSB @I1@ and WIFE @I2@,
    // and the "_MARK x" read below @I2@ moves with her. The links the family has no room for, @I9@
    // and @I3@, follow after the child.
    struct Case {
        const char *name;
        // Goes through stableRoundTrip, so a case must hold for two saves and not just for one. An
        // inline note may come back as a record of its own, which is why many wanted lines name
        // note ids that the input does not have.
        QByteArray in;
        // Record ids here are those of the save. In the case of notes below a place, the text "in
        // the place" becomes @N1@ and "of the event" @N2@, and the note record read as @N1@ comes
        // back as @N3@.
        QStringList out;
        // Lines that must not occur anywhere in the save, compared whole. "3 TIME 12:34:56" can
        // therefore be ruled out while "3 TIME 12:34:56.78" is wanted: the shorter line would mean
        // that the fraction was lost. The list is left out where a case has nothing to rule out,
        // and is then empty.
        QStringList absent;
    } const cases[] = {
        {"dates read only in part",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 935/950\n1 CHR\n2 DATE 497?\n"
         "1 DEAT\n2 DATE 1450 AND 1456\n1 BURI\n2 DATE abt 12 mar 1850",
         {"2 DATE 497?", "2 DATE 935/950", "2 DATE 1450 AND 1456", "2 DATE abt 12 mar 1850"}},
        {"lines of media records and inline media",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE @M1@\n1 BIRT\n2 OBJE\n3 FILE b.jpg\n3 _TEXT seen\n"
         "0 @M1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n2 _DATE 2001\n1 NOTE about it\n1 REFN 7\n"
         "1 RIN MH:12\n1 BLOB\n2 CONT xyz",
         {"1 FILE b.jpg", "1 _TEXT seen", "1 FILE a.jpg", "2 _DATE 2001", "1 NOTE about it",
          "1 REFN 7", "1 RIN MH:12", "1 BLOB", "2 CONT xyz"}},
        {"sealing under the family's child",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n2 SLGC\n3 DATE 1 JAN 1990\n3 TEMP SLAKE",
         {"0 @F1@ FAM", "1 CHIL @I2@", "2 SLGC", "3 DATE 1 JAN 1990", "3 TEMP SLAKE"},
         {"1 SLGC", "1 EVEN"}},
        {"change time below the second, change note",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 2001\n3 TIME 12:34:56.78\n"
         "2 NOTE changed by me",
         {"1 CHAN", "2 DATE 1 JAN 2001", "3 TIME 12:34:56.78", "2 NOTE changed by me"},
         {"3 TIME 12:34:56"}},
        {"lines below the place of an event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Bremen\n3 FORM City, Country\n"
         "3 _GOV BREMEN1",
         {"2 PLAC Bremen", "3 FORM City, Country", "3 _GOV BREMEN1"}},
        {"lines below a repository link, notes of a source's data",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL Book\n1 DATA\n"
         "2 AGNC Office\n2 NOTE data note\n1 REPO @R1@\n2 CALN 12\n2 _SHELF 4\n"
         "0 @R1@ REPO\n1 NAME Library",
         {"1 DATA", "2 AGNC Office", "2 NOTE data note", "1 REPO @R1@", "2 CALN 12",
          "2 _SHELF 4", "0 @R1@ REPO", "1 NAME Library"},
         {"1 NOTE data note"}},
        {"event and role of a citation",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 SOUR @S1@\n3 EVEN _MILT\n4 ROLE (Soldier)\n"
         "0 @S1@ SOUR\n1 TITL Book",
         {"2 SOUR @S1@", "3 EVEN _MILT", "4 ROLE (Soldier)"}},
        {"status of an ordinance",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BAPL\n2 DATE 1 JAN 1980\n2 STAT COMPLETED\n"
         "3 DATE 2 FEB 2000",
         {"1 BAPL", "2 DATE 1 JAN 1980", "2 STAT COMPLETED", "3 DATE 2 FEB 2000"},
         {"2 DATE 2 FEB 2000"}},
        {"a name type the model does not know",
         "0 @I1@ INDI\n1 NAME Anna /Berg/\n2 TYPE birth\n1 NAME Anna /Alt/\n2 TYPE maiden",
         {"1 NAME Anna /Berg/", "2 TYPE birth", "1 NAME Anna /Alt/", "2 TYPE maiden"}},
        {"an address with text and structure",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 ADDR 12 Main St\n3 CONT Boston MA\n"
         "3 ADR1 12 Main St\n3 CITY Boston\n3 POST 02101",
         {"2 ADDR 12 Main St", "3 CONT Boston MA", "3 ADR1 12 Main St", "3 CITY Boston",
          "3 POST 02101"},
         {"3 CONT Boston", "3 CONT 02101", "3 CONT 12 Main St"}},
        {"a residence whose TYPE repeats its tag",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 TYPE RESI\n2 DATE 1900",
         {"1 RESI", "2 TYPE RESI"}, {"1 RESI RESI"}},
        {"citations alike but for their web address",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 SOUR @S1@\n3 DATA\n4 TEXT Record\n"
         "3 _LINK https://example.org/1\n2 SOUR @S1@\n3 DATA\n4 TEXT Record\n"
         "3 _LINK https://example.org/2\n0 @S1@ SOUR\n1 TITL Book",
         {"2 SOUR @S1@", "3 _LINK https://example.org/1", "2 SOUR @S1@",
          "3 _LINK https://example.org/2"}},
        {"a submission and links to submitters",
         "0 @U1@ SUBM\n1 NAME Me\n0 @B1@ SUBN\n1 SUBM @U1@\n1 FAMF Family file\n"
         "0 @I1@ INDI\n1 NAME A /B/\n1 SUBM @U1@\n1 ANCI @U1@\n1 DESI @U1@\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 SUBM @U1@",
         {"0 @I1@ INDI", "1 SUBM @SUBM@", "1 ANCI @SUBM@", "1 DESI @SUBM@", "0 @F1@ FAM",
          "1 SUBM @SUBM@", "0 @B1@ SUBN", "1 SUBM @SUBM@", "1 FAMF Family file"},
         {"1 EVEN", "2 TYPE Ancestry Information"}},
        {"notes and citations below the place of an event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 PLAC Paris\n3 NOTE in the place\n"
         "3 SOUR @S1@\n4 PAGE 3\n3 NOTE @N1@\n2 NOTE of the event\n2 SOUR @S1@\n3 PAGE 3\n"
         "0 @N1@ NOTE a note record\n0 @S1@ SOUR\n1 TITL Book",
         {"1 DEAT", "2 PLAC Paris", "3 NOTE @N1@", "3 NOTE @N3@", "3 SOUR @S1@", "4 PAGE 3",
          "2 SOUR @S1@", "3 PAGE 3", "2 NOTE @N2@", "0 @N1@ NOTE in the place",
          "0 @N2@ NOTE of the event", "0 @N3@ NOTE a note record"}},
        {"notes of a repository link, a further link, a media type not known",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL Book\n1 REPO @R1@\n"
         "2 CALN 12\n3 MEDI Scroll\n2 NOTE about the link\n1 REPO @R2@\n2 CALN 7\n"
         "2 NOTE about the second\n0 @R1@ REPO\n1 NAME Library\n0 @R2@ REPO\n1 NAME Archive",
         {"0 @N1@ NOTE about the link", "0 @S1@ SOUR", "1 REPO @R1@", "2 CALN 12",
          "3 MEDI Scroll", "2 NOTE @N1@", "1 REPO @R2@", "2 CALN 7", "2 NOTE about the second"},
         {"1 NOTE @N1@"}},
        {"roles with and without parentheses",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 SOUR @S1@\n3 EVEN BIRT\n4 ROLE Godfather\n"
         "1 DEAT\n2 SOUR @S1@\n3 EVEN DEAT\n4 ROLE (Doctor)\n0 @S1@ SOUR\n1 TITL Book",
         {"4 ROLE Godfather", "4 ROLE (Doctor)"}, {"4 ROLE (Godfather)"}},
        {"a change time with a leading zero",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 2001\n3 TIME 09:48:17",
         {"1 CHAN", "2 DATE 1 JAN 2001", "3 TIME 09:48:17"}, {"3 TIME 9:48:17"}},
        {"a name's restriction",
         "0 @I1@ INDI\n1 NAME Ann /Test/\n2 RESN confidential\n2 _XNAME kept\n1 NAME Ann /Alt/",
         {"1 NAME Ann /Test/", "2 RESN confidential", "2 _XNAME kept", "1 NAME Ann /Alt/"}},
        {"witnesses given by pointers, their roles",
         "0 @I1@ INDI\n1 NAME Ann /Test/\n1 CENS\n2 DATE 1900\n2 _WITN @I2@\n3 TYPE WitnessRole\n"
         "1 BURI\n2 _WITN @I2@\n3 ROLE Bearer\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Bob /Test/\n"
         "0 @F1@ FAM\n1 WIFE @I1@\n1 MARR\n2 DATE 1920\n1 _WITN @I2@\n2 TYPE Best man",
         {"1 CENS", "2 DATE 1900", "2 _ASSO @I2@", "3 RELA WitnessRole", "1 BURI", "2 _ASSO @I2@",
          "3 RELA Bearer", "0 @F1@ FAM", "1 MARR", "2 _ASSO @I2@", "3 RELA Best man"},
         {"2 TYPE WitnessRole", "1 CENS WitnessRole", "1 NOTE @N1@"}},
        {"values of facts and attributes",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FACT Y\n2 TYPE CustomFactFlag\n1 OCCU Y\n1 FACT Blue\n"
         "2 TYPE Eyes",
         {"1 FACT Y", "2 TYPE CustomFactFlag", "1 FACT Blue", "2 TYPE Eyes", "1 OCCU Y"}},
        {"lines below partners' and children's links",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n2 _PREF Y\n0 @I2@ INDI\n1 NAME C /B/\n"
         "1 FAMS @F1@\n0 @I3@ INDI\n1 NAME D /B/\n1 FAMC @F1@\n2 _PREF N\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n2 _PREF Y\n1 WIFE @I1@\n2 _PREF Y\n3 _SINCE 1990\n"
         "1 CHIL @I3@\n2 _PREF N\n2 _FREL Natural\n1 _PREF Y",
         {"0 @I1@ INDI", "1 FAMS @F1@", "2 _PREF Y", "0 @I3@ INDI", "1 FAMC @F1@", "2 _PREF N",
          "0 @F1@ FAM", "1 HUSB @I2@", "2 _PREF Y", "1 WIFE @I1@", "2 _PREF Y", "3 _SINCE 1990",
          "1 CHIL @I3@", "2 _FREL Natural", "2 _PREF N", "1 _PREF Y"}},
        {"lines below the lines of a place record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Stockholm, Sweden\n"
         "0 _PLAC_DEFN\n1 PLAC Stockholm, Sweden\n2 ABBR Stockholm, Sweden\n2 _RESOLVED -1\n"
         "1 MAP\n2 LATI N59.33\n2 LONG E18.06\n2 _ZOOM 7",
         {"1 NAME Stockholm, Sweden", "2 ABBR Stockholm, Sweden", "2 _RESOLVED -1", "1 MAP",
          "2 LATI N59.33", "2 LONG E18.06", "2 _ZOOM 7"}},
        {"the form of the place of other programs' events",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _MILT Navy\n2 PLAC Kiel\n3 FORM City, Country\n"
         "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 _SEPR\n2 DATE 1946\n2 PLAC Bonn\n3 FORM City",
         {"1 _MILT Navy", "2 PLAC Kiel", "3 FORM City, Country", "0 @F1@ FAM", "1 _SEPR",
          "2 PLAC Bonn", "3 FORM City"}},
        {"values of a family's events of the program's own tags",
         "1 SOUR FTW\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"
         "1 _SEPR after the war\n2 DATE 1946\n1 CLAW Rathaus Nord\n2 DATE 1940",
         {"0 @F1@ FAM", "1 CLAW Rathaus Nord", "2 DATE 1940", "1 _SEPR after the war",
          "2 DATE 1946"}},
        {"a citation's role without event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 SOUR @S1@\n3 ROLE (Godparent)\n"
         "0 @S1@ SOUR\n1 TITL Book",
         {"1 BIRT", "2 SOUR @S1@", "3 ROLE (Godparent)"}},
        {"repeated links to one family",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 FAMS @F1@\n2 _PREF Y\n0 @I2@ INDI\n"
         "1 NAME C /B/\n1 FAMC @F1@\n1 FAMC @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n"
         "1 CHIL @I2@\n2 _MARK x",
         {"0 @I1@ INDI", "1 FAMS @F1@", "1 FAMS @F1@", "2 _PREF Y", "0 @I2@ INDI", "1 FAMC @F1@",
          "1 FAMC @F1@", "0 @F1@ FAM", "1 CHIL @I2@", "1 CHIL @I2@", "2 _MARK x"}},
        {"a family's RFN once",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 RFN 42",
         {"0 @F1@ FAM", "1 REFN 42", "2 TYPE RFN"}, {"1 RFN 42"}},
        {"citations below notes of persons, events and note records",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n2 SOUR @S1@\n3 PAGE 4\n1 NOTE inline text\n"
         "2 SOUR @S1@\n1 BIRT\n2 PLAC Rom\n3 NOTE in the place\n4 SOUR @S1@\n2 NOTE on the birth\n"
         "3 SOUR @S1@\n4 PAGE 5\n0 @N1@ NOTE shared\n1 SOUR @S1@\n2 PAGE 7\n"
         "0 @S1@ SOUR\n1 TITL Book",
         {"1 NAME A /B/", "2 SURN B", "1 NOTE @N1@", "2 SOUR @S1@", "1 NOTE @N4@", "2 SOUR @S1@",
          "3 PAGE 4", "1 BIRT", "2 PLAC Rom", "3 NOTE @N2@", "4 SOUR @S1@", "2 NOTE @N3@",
          "3 SOUR @S1@", "4 PAGE 5", "0 @N4@ NOTE shared", "1 SOUR @S1@", "2 PAGE 7", "0 @S1@ SOUR"}},
        {"names with several surname parts",
         "0 @I1@ INDI\n1 NAME Juan /García/ /López/\n0 @I2@ INDI\n1 NAME /van/ /Beethoven/ Ludwig\n"
         "0 @I3@ INDI\n1 NAME Juan /García López/\n2 GIVN Juan\n2 SURN García, López\n"
         "0 @I4@ INDI\n1 NAME Ludwig /van Beethoven/\n2 GIVN Ludwig\n2 SPFX van\n2 SURN Beethoven\n"
         "2 NOTE kept below",
         {"1 NAME Juan /García/ /López/", "1 NAME /van/ /Beethoven/ Ludwig",
          "1 NAME Juan /García López/", "2 GIVN Juan", "2 SURN García, López",
          "1 NAME Ludwig /van Beethoven/", "2 GIVN Ludwig", "2 SPFX van", "2 SURN Beethoven",
          "2 NOTE @N1@"}},
        {"a name whose part lines make a further name",
         "0 @I1@ INDI\n1 NAME Bertha/Bertrada of Laon /Bertrada of Laon //\n"
         "2 GIVN Bertha/Bertrada of Laon\n2 SURN Bertrada of Laon /\n1 NAME Berta /Laon/",
         {"1 NAME Bertha/Bertrada of Laon /Bertrada of Laon //", "2 GIVN Bertha/Bertrada of Laon",
          "2 SURN Bertrada of Laon /", "1 NAME Berta /Laon/"}},
        {"a role below a witness given as text",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CENS\n2 DATE 1900\n2 _WITN John Smith\n3 TYPE Neighbour\n"
         "1 BURI\n2 _WITN Mary Smith\n3 ROLE Mourner",
         {"1 CENS", "2 DATE 1900", "2 NOTE @N1@", "1 BURI", "2 NOTE @N2@",
          "0 @N1@ NOTE John Smith (Neighbour)", "0 @N2@ NOTE Mary Smith (Mourner)"},
         {"2 TYPE Neighbour"}},
        {"lines below associations the model knows",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ASSO @I2@\n2 RELA DISTINCT_FROM\n2 NOTE same name, other man\n"
         "2 SOUR @S1@\n2 _MARK x\n0 @I2@ INDI\n1 NAME A /B/\n0 @I3@ INDI\n1 NAME C /D/\n"
         "1 ASSO @I1@\n2 RELA Godfather\n2 NOTE godfather note\n2 _MARK y\n0 @S1@ SOUR\n1 TITL Book",
         {"0 @I1@ INDI", "1 ASSO @I2@", "2 RELA DISTINCT_FROM", "2 NOTE same name, other man",
          "2 SOUR @S1@", "2 _MARK x", "0 @I3@ INDI", "2 _ASSO @I1@", "3 RELA GODPARENT",
          "1 ASSO @I1@", "2 NOTE godfather note", "2 _MARK y"}},
        {"partners beyond two, lines below a partner placed by sex",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n0 @I2@ INDI\n1 NAME C /D/\n1 SEX F\n"
         "0 @I3@ INDI\n1 NAME E /F/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I9@\n1 HUSB @I2@\n"
         "2 _MARK x\n1 WIFE @I1@\n1 HUSB @I3@\n2 _MARK y\n1 CHIL @I3@",
         {"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "2 _MARK x", "1 CHIL @I3@", "1 HUSB @I9@",
          "1 HUSB @I3@", "2 _MARK y"}},
        // Partners of unknown sex take the places their links name, whatever came first.
        {"a wife of unknown sex read before the husband, beside a link to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I9@\n"
         "1 WIFE @I2@\n1 HUSB @I1@",
         {"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 HUSB @I9@"},
         {"1 HUSB @I2@", "1 WIFE @I1@"}},
        {"a wife of unknown sex read before the husband, beside a third partner",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 @I3@ INDI\n1 NAME E /F/\n"
         "0 @F1@ FAM\n1 WIFE @I2@\n1 HUSB @I1@\n1 WIFE @I3@",
         {"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 WIFE @I3@"},
         {"1 HUSB @I2@", "1 WIFE @I1@"}},
        {"partner links to nothing, the later husband's with lines below",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @F1@ FAM\n1 HUSB @I5@\n1 WIFE @I6@\n1 CHIL @I1@\n"
         "1 HUSB @I9@\n2 _FREL Natural\n2 _MARK x",
         {"0 @F1@ FAM", "1 CHIL @I1@", "1 HUSB @I5@", "1 WIFE @I6@", "1 HUSB @I9@",
          "2 _FREL Natural", "2 _MARK x"}},
        {"a person's link to a family with two other partners",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /D/\n1 SEX F\n"
         "1 FAMS @F1@\n0 @I3@ INDI\n1 NAME E /F/\n1 FAMS @F1@\n2 _MARK z\n0 @F1@ FAM\n"
         "1 HUSB @I1@\n1 WIFE @I2@",
         {"0 @I3@ INDI", "1 FAMS @F1@", "2 _MARK z", "0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}},
        {"lines kept below a name where they stood",
         "0 @I1@ INDI\n1 NAME Anna /Berg/\n2 TYPE birth\n2 GIVN Anna\n2 SURN Berg\n"
         "1 NAME Bo /Alt/\n2 GIVN Bo\n2 TYPE maiden\n2 SURN Alt",
         {"1 NAME Anna /Berg/", "2 TYPE birth", "2 GIVN Anna", "2 SURN Berg", "1 NAME Bo /Alt/",
          "2 GIVN Bo", "2 TYPE maiden", "2 SURN Alt"}},
        {"lines of an address the reader does not know",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ADDR\n2 DATE 8 Aug 1988\n1 BIRT\n2 ADDR Main St\n"
         "3 _FOO x\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 ADDR Street\n2 _BAR y",
         {"0 @N1@ NOTE DATE 8 Aug 1988", "0 @N2@ NOTE _FOO x", "0 @N3@ NOTE _BAR y"}},
        // Lines that have no place to go back to as lines become notes of their holder;
        // those below an event's date go back there.
        {"lines below an event's date and map, lines of too deep a level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1900\n3 _ACC exact\n2 PLAC Town\n3 MAP\n"
         "4 LATI N1\n4 LONG E2\n4 _ZOOM 7\n1 FAMC @F1@\n3 _DEEP one\n0 @F1@ FAM\n1 CHIL @I1@\n"
         "4 _DEEP two\n5 _DEEPER three",
         {"0 @I1@ INDI", "1 NOTE @N2@", "1 BIRT", "2 DATE 1900", "3 _ACC exact", "2 NOTE @N1@",
          "0 @F1@ FAM", "1 NOTE @N3@", "0 @N1@ NOTE _ZOOM 7", "0 @N2@ NOTE FAMC._DEEP one",
          "0 @N3@ NOTE _DEEP two", "1 CONT _DEEPER three"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the question aside by itself and puts a new tree in place, so the loop needs no
        // preparation between cases.
        const QStringList out = stableRoundTrip(c.in);
        EXPECT_TRUE(holdsInOrder(out, c.out));
        // Needed where a line could come back twice, once in its place and once in a changed form;
        // holdsInOrder would accept the additional one.
        for (const QString &line : c.absent)
            EXPECT_FALSE(out.contains(line)) << line.toStdString() << " in:\n"
                                             << out.join(u'\n').toStdString();
    }
}

// Notes and citations read below an event's place are the event's, shown with it;
// they go back below the place only while the event still has them and a place.
TEST_F(FidelityTest, NotesAndCitationsOfAPlaceStayTheEvents)
{
    const QByteArray in = "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 PLAC Paris\n3 NOTE in the place\n"
                          "3 SOUR @S1@\n4 PAGE 3\n0 @S1@ SOUR\n1 TITL Book";
    // Only the tree is used; the test makes its own saves after changing the event.
    roundTrip(in);
    // ASSERT here and for the counts below, as the next statements fetch the first person and the
    // first note and would fail without them.
    ASSERT_EQ(tree->INDIviduals.Count(), 1);
    // The death is the person's only event and so has index 0.
    TEvent *death = tree->INDIviduals.at(0)->Event(0);
    // The note was read one level further down, below the place, but belongs to the event's own
    // list, and so does the citation.
    ASSERT_EQ(death->NotesCount(), 1);
    ASSERT_EQ(death->SourceCitsCount(), 1);

    // Without a place they go back below the event.
    death->place.name.clear();
    QStringList out;
    const QString noPlace = dir.filePath(u"noplace.ged"_qs);
    WriteGEDCOMFile(noPlace, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    QFile f(noPlace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    out = QString::fromUtf8(f.readAll()).split(u"\r\n"_qs);
    // Everything moves up by one level: the citation from 3 to 2 and its PAGE line from 4 to 3.
    // Had the levels been kept, the lines would hang below a place that is no longer written.
    EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 SOUR @S1@"_qs, u"3 PAGE 3"_qs, u"2 NOTE @N1@"_qs}));

    // The place comes back by its name alone, and the citation is expected below it again: the
    // event did not forget where it was read while it had no place.
    death->place.name = u"Paris"_qs;
    // Takes the note away from the event but leaves the citation, so the two can be told apart in
    // the next save.
    death->DropNote(death->Note(0));
    WriteGEDCOMFile(noPlace, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    // f was read to its end and is still open, and opening an open QFile fails. Closing it first
    // lets the second save be read from the start.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    out = QString::fromUtf8(f.readAll()).split(u"\r\n"_qs);
    EXPECT_TRUE(holdsInOrder(out, {u"2 PLAC Paris"_qs, u"3 SOUR @S1@"_qs}));
    // The event no longer has the note, so no link to it may be written below the place from what
    // was read there.
    EXPECT_FALSE(out.contains(u"3 NOTE @N1@"_qs)) << out.join(u'\n').toStdString();
}

// A surname given again in other case, and given names separated by commas, add
// no further name.
TEST_F(FidelityTest, NamePartsAsOtherProgramsWriteThem)
{
    // GIVN has a comma where NAME has only a blank, and SURN differs from the surname in case
    // alone. Taken literally, either would look like another name.
    const QStringList out = roundTrip("0 @I1@ INDI\n1 NAME Joseph Patrick /Kennedy/\n"
                                      "2 GIVN Joseph, Patrick\n2 SURN KENNEDY");
    // The pattern picks only NAME lines with a slash, that is with a surname, so the name of some
    // other record without one would not disturb the count. Comparing with a list of one entry
    // rules out a second name and a changed first one together.
    EXPECT_EQ(out.filter(QRegularExpression(u"^1 NAME .*/"_qs)),
              QStringList{u"1 NAME Joseph Patrick /Kennedy/"_qs});
}

// A save in an 8-bit set counts the characters it could not hold.
TEST_F(FidelityTest, CharactersAnEightBitSetCannotHoldAreCounted)
{
    // The name holds ë, which both 8-bit sets have, a snowman and a Chinese character, which
    // neither has.
    roundTrip("0 @I1@ INDI\n1 NAME Zo\xC3\xAB \xE2\x98\x83 /\xE5\x8C\x97/");
    // Each pair is an encoding and the number of different characters it loses. Only the first one
    // names its type, and the braced ones after it take that type.
    for (const auto &[encoding, lost] :
         {std::pair{TCharacterSet::ANSI, 2}, {TCharacterSet::ANSEL, 2}, {TCharacterSet::UTF8, 0}}) {
        // Starts at a value no count can have, so that a save which leaves it alone fails also for
        // UTF-8, where 0 is expected.
        qsizetype count = -1;
        WriteGEDCOMFile(dir.filePath(u"8bit.ged"_qs), nullptr, nullptr, true, false, false, false,
                        false, encoding, &count);
        // Each lost character is written twice: the snowman in NAME and GIVN, the Chinese one in
        // NAME and SURN. That makes 4 for the 8-bit sets and 0 for UTF-8.
        EXPECT_EQ(count, lost * 2) << int(encoding); // the name and its GIVN and SURN lines
    }
}

// A name cut in another program's way goes back in the program's own form once its
// parts changed.
TEST_F(FidelityTest, ANameCutInAnotherWayComesBackAsReadUntilChanged)
{
    roundTrip("0 @I1@ INDI\n1 NAME Juan /García/ /López/\n0 @I2@ INDI\n1 NAME Ana /Ruiz/ /Gil/");
    ASSERT_EQ(tree->INDIviduals.Count(), 2);
    // Only the first person is changed; the second stays as read, to show that one change does not
    // affect how other names are written.
    tree->INDIviduals.at(0)->NameGet(0)->SetLastname(u"Pérez"_qs);
    const QString out = dir.filePath(u"changed.ged"_qs);
    WriteGEDCOMFile(out, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u"\r\n"_qs);
    // Picks the name lines by given name, which the change left alone, so both are found whatever
    // happened to the surname. The order is that of the persons.
    const QStringList names = lines.filter(QRegularExpression(u"^1 NAME (Juan|Ana)"_qs));
    ASSERT_EQ(names.size(), 2) << lines.join(u'\n').toStdString();
    // Neither the old surname nor the cut it was read with may come back: the line now follows the
    // parts held in the model.
    EXPECT_FALSE(names[0].contains(u"García"_qs)) << names[0].toStdString();
    EXPECT_TRUE(names[0].contains(u"/Pérez/"_qs)) << names[0].toStdString();
    // The unchanged name keeps its two pairs of slashes, exactly as it was read.
    EXPECT_EQ(names[1], u"1 NAME Ana /Ruiz/ /Gil/"_qs);
}

// Asked before a save, the writer names what an 8-bit set would lose, and writes
// nothing.
TEST_F(FidelityTest, ACheckBeforeWritingNamesWhatAnEightBitSetLoses)
{
    // The second name has Ł in the given name and two Cyrillic letters as the surname; the first
    // person is plain ASCII and loses nothing.
    roundTrip(
        "0 @I1@ INDI\n1 NAME Anna /Berg/\n0 @I2@ INDI\n1 NAME \xC5\x81ukasz /\xD0\x98\xD0\xB2/");
    // Taken after the read and its save, so that the comparison at the end sees only what the
    // check itself might have written.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const TGEDCOMWriteReport ansi =
        CheckGEDCOMWrite(*tree, true, false, false, false, TCharacterSet::ANSI);
    // Ł counts in NAME and GIVN, which makes 2, and the two Cyrillic letters count in NAME and
    // SURN, which makes 4.
    EXPECT_EQ(ansi.Unencodable, 6); // three characters in the name and in GIVN and SURN
    // The given name comes before the surname in the NAME line, so Ł is met before the Cyrillic
    // letters.
    EXPECT_EQ(ansi.FirstUnencodable, u"\u0141"_qs);
    // The record is named by the person's display name and must be the second person's, as the
    // first one loses nothing.
    EXPECT_EQ(ansi.FirstUnencodableRecord, tree->INDIviduals.at(1)->namefirstlast());
    EXPECT_EQ(ansi.Cut, 0);
    // ANSEL holds the Ł, not the Cyrillic letters.
    EXPECT_EQ(CheckGEDCOMWrite(*tree, true, false, false, false, TCharacterSet::ANSEL).Unencodable,
              4);
    EXPECT_EQ(CheckGEDCOMWrite(*tree, true, false, false, false, TCharacterSet::UTF8).Unencodable,
              0);
    // Compares the names of the files. entryList sorts them by name, so the two lists can be
    // compared directly.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
}

// Without a CHAR line, valid UTF-8 is read as UTF-8 and other bytes as ANSI.
TEST_F(FidelityTest, AFileWithoutCharLineInUtf8)
{
    // The file is written here and not by roundTrip, which would add the CHAR line that must be
    // absent.
    const QString in = dir.filePath(u"nochar.ged"_qs);
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In the first name ë is a valid pair of UTF-8 bytes; in the second, \xE9 followed by a blank
    // is not valid UTF-8 and is é as ANSI. Both stand in one file, so one choice for the whole
    // file would spoil one of the names.
    f.write("0 HEAD\n0 @I1@ INDI\n1 NAME Zo\xC3\xAB /B/\n0 @I2@ INDI\n1 NAME Ren\xE9 /C/\n0 TRLR\n");
    f.close();
    const QStringList out = roundTripFile(in);
    EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Zoë /B/"_qs, u"1 NAME René /C/"_qs}));
}

// A file that says UTF-8 but holds Windows-1252 letters in some lines loses none of
// them, NUL bytes are dropped, and the import log names the lines.
TEST_F(FidelityTest, BadBytesOfAUtf8FileAreReadAndLogged)
{
    const QString in = dir.filePath(u"bad.ged"_qs);
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the text holds a NUL in the NOTE line; without it the array
    // would end at that byte and the rest of the file would be lost. The number must follow each
    // change of the text and counts bytes, so the ë in UTF-8 is two.
    f.write(QByteArray("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME J\xFCrgen /M\xFCller/\n"
                       "1 OCCU Zo\xC3\xAB\n1 NOTE a\0b\n0 TRLR\n",
                       85));
    f.close();
    const QStringList out = roundTripFile(in);
    // Both kinds of bytes come out right side by side: the single bytes of the name read as
    // Windows-1252 and the valid pair in the next line as UTF-8.
    EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Jürgen /Müller/"_qs, u"1 OCCU Zoë"_qs}));
    // The inline note is saved as a record of its own, and its text closes up where the NUL stood.
    EXPECT_TRUE(out.contains(u"0 @N1@ NOTE ab"_qs)) << out.join(u'\n').toStdString();
    QFile log(tree->LOGfilename);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Lines are counted from 1, so the name is the fourth after HEAD, CHAR and INDI. The two
    // sequences are the ü in the given name and the one in the surname.
    EXPECT_TRUE(text.contains(
        u"Line #4:2 byte sequences not valid UTF-8, read as Windows-1252: NAME Jürgen /Müller/"_qs))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Line #6:1 NUL, control or stray bytes dropped: NOTE ab"_qs)) << text.toStdString();
    // The fifth line holds ë as valid UTF-8. Letters outside ASCII alone are no reason for an
    // entry.
    EXPECT_FALSE(text.contains(u"Line #5:"_qs)) << text.toStdString();
}

// The death has no date, no place and no Y, only the age. The event must still be kept and count
// as a death.
TEST_F(FidelityTest, ADeathKnownOnlyByAnAgeIsNoLivingPerson)
{
    roundTrip("0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 AGE 45y");
    // Must stop the test if it fails, since first() may not be called on an empty list.
    ASSERT_EQ(tree->INDIviduals.size(), 1);
    EXPECT_FALSE(tree->INDIviduals.first()->living());
}

// Another program's time of change (_UPD) and its words for child relations go back
// as they came while what they say is unchanged, and in the program's form after.
TEST_F(FidelityTest, OtherProgramsFormsComeBackUntilChanged)
{
    // The first child has "Natural" for both parents and the second has "Sealed" for the father,
    // so a later change to one child can be told from the other. Both the person and the family
    // have a _UPD line.
    const QStringList asRead =
        roundTrip("0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 _UPD 20 APR 2013 18:40:41 GMT+9.5\n"
                  "0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@\n0 @I3@ INDI\n1 NAME D /B/\n1 FAMC @F1@\n"
                  "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n2 _FREL Natural\n2 _MREL Natural\n"
                  "1 CHIL @I3@\n2 _FREL Sealed\n2 _MREL Natural\n1 _UPD 1 JAN 2000 10:00:00");
    EXPECT_TRUE(holdsInOrder(asRead, {u"0 @I1@ INDI"_qs, u"1 _UPD 20 APR 2013 18:40:41 GMT+9.5"_qs,
                                      u"0 @F1@ FAM"_qs, u"1 CHIL @I2@"_qs, u"2 _FREL Natural"_qs,
                                      u"2 _MREL Natural"_qs, u"1 CHIL @I3@"_qs, u"2 _FREL Sealed"_qs,
                                      u"2 _MREL Natural"_qs, u"1 _UPD 1 JAN 2000 10:00:00"_qs}));
    // The time of change must not be written a second time in the program's own form beside the
    // _UPD line.
    EXPECT_FALSE(asRead.contains(u"1 CHAN"_qs)) << asRead.join(u'\n').toStdString();

    ASSERT_EQ(tree->INDIviduals.Count(), 3);
    TIndividual *father = tree->INDIviduals.at(0);
    // The step is small enough to leave the date at 20 APR 2013, which the check below expects,
    // but it makes the time differ from what _UPD says. It has to be 1.0: in whole numbers 1 / 24
    // is 0 and nothing would change.
    father->SetModification(father->Modification() + 1.0 / 24);
    TIndividual *child = tree->INDIviduals.at(1);
    ASSERT_EQ(child->ChildOfFamilies.Count(), 1);
    // The 0 is the position in ChildOfFamilies, which the line above has shown to hold one family.
    // The relation to the mother is left as it was.
    child->SetFatherRel(0, csAdoptive);
    const QString saved = dir.filePath(u"changed.ged"_qs);
    WriteGEDCOMFile(saved, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList changed = QString::fromUtf8(f.readAll()).split(u"\r\n"_qs);
    // Only what was changed takes the program's form: the person's time as CHAN and the father's
    // relation as ADOPTED. The mother's "Natural", the other child's lines and the family's _UPD
    // stay as read.
    EXPECT_TRUE(holdsInOrder(changed, {u"0 @I1@ INDI"_qs, u"1 CHAN"_qs, u"2 DATE 20 APR 2013"_qs,
                                       u"0 @F1@ FAM"_qs, u"1 CHIL @I2@"_qs, u"2 _FREL ADOPTED"_qs,
                                       u"2 _MREL Natural"_qs, u"1 CHIL @I3@"_qs,
                                       u"2 _FREL Sealed"_qs, u"1 _UPD 1 JAN 2000 10:00:00"_qs}));
    // The old line must go, or the file would give two different times for the same person.
    EXPECT_FALSE(changed.contains(u"1 _UPD 20 APR 2013 18:40:41 GMT+9.5"_qs));
}

// The file's submitter goes back with every line while it holds what was read; once
// the user changed it, it is written from the model.
TEST_F(FidelityTest, TheFilesSubmitterComesBackUntilChanged)
{
    // The record has what a plain submitter lacks: address lines of two kinds, a link to a note, a
    // fraction of a second, a note below CHAN and a line of another program. All are expected
    // back, with the record's id now @SUBM@.
    const QStringList asRead = roundTrip(
        "0 @U1@ SUBM\n1 NAME Ann Lee\n1 ADDR 1 Main St\n2 CONT Springfield\n2 CITY Springfield\n"
        "1 LANG German\n1 NOTE @N1@\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 12:34:56.789\n"
        "2 NOTE changed by hand\n1 _MYOWN x\n0 @N1@ NOTE about me\n0 @I1@ INDI\n1 NAME A /B/");
    EXPECT_TRUE(holdsInOrder(asRead, {u"0 @SUBM@ SUBM"_qs, u"1 NAME Ann Lee"_qs, u"1 ADDR 1 Main St"_qs,
                                      u"2 CONT Springfield"_qs, u"2 CITY Springfield"_qs,
                                      u"1 LANG German"_qs, u"1 NOTE @N1@"_qs, u"1 CHAN"_qs,
                                      u"3 TIME 12:34:56.789"_qs, u"2 NOTE changed by hand"_qs,
                                      u"1 _MYOWN x"_qs, u"0 @N1@ NOTE about me"_qs}));

    // Stops here if the read set no submitter, as the next line goes through the pointer.
    ASSERT_TRUE(tree->FileSubmitter);
    // One changed field is enough to end the copy of the lines as read.
    tree->FileSubmitter->Name = u"Bob Lee"_qs;
    const QString saved = dir.filePath(u"changed.ged"_qs);
    WriteGEDCOMFile(saved, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList changed = QString::fromUtf8(f.readAll()).split(u"\r\n"_qs);
    // The unknown line _MYOWN survives the change, although the name is now taken from the model.
    EXPECT_TRUE(holdsInOrder(changed, {u"0 @SUBM@ SUBM"_qs, u"1 NAME Bob Lee"_qs, u"1 _MYOWN x"_qs}));
    EXPECT_FALSE(changed.contains(u"1 NAME Ann Lee"_qs));
}

// Lines of tags nothing here knows, and links to nothing or to a record of another
// kind, go back as they were read, with their ids, levels and empty values, and never
// become records of their own: a second save gives the same file.
TEST_F(FidelityTest, KeptLinesNeverBecomeOtherRecords)
{
    // The cases try the ways in which a kept line could turn into something else: an inline note
    // into a note record, a link to nothing into an empty record, a line with a skipped level into
    // a child of the line above it.
    struct Case {
        const char *name;
        // One note id holds a letter outside ASCII, written as bytes. The literal is cut after
        // \xa4 because the digit 9 that follows would otherwise be read as part of the hex escape.
        QByteArray in;
        // Ids kept from links to nothing are taken, and the save's own records have to avoid them.
        // With a link to a missing @F1@, the family read as @F7@ is saved as @F2@; with a link to
        // a missing @N1@, the note read as @N5@ becomes @N2@.
        QStringList out;
        // Mostly records that would come into being if a kept link were taken for a real one, such
        // as "0 @I2@ INDI" for a child that is not in the file.
        QStringList absent;
    } const cases[] = {
        {"a note below the submitter's address",
         "0 @U1@ SUBM\n1 NAME Me\n1 ADDR\n2 NOTE hello\n0 @I1@ INDI\n1 NAME A /B/",
         {"0 @SUBM@ SUBM", "1 NAME Me", "1 ADDR", "2 NOTE hello"},
         {"0 @N1@ NOTE hello"}},
        {"a record with a blank id",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @ @ INDI\n1 NAME C /D/",
         {"0 @I1@ INDI", "1 NAME A /B/"},
         {"0 @ INDI @@"}},
        {"attendee links to no person and to the event's own person",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BAPM\n2 DATE 1900\n2 ASSO @I1@\n"
         "3 RELA Godfather\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR Y\n2 ASSO @I7@\n3 RELA Witness",
         {"0 @I1@ INDI", "1 BAPM", "2 DATE 1900", "2 _ASSO @I1@", "3 RELA Godfather", "0 @F1@ FAM",
          "1 MARR Y", "2 _ASSO @I7@", "3 RELA Witness"}},
        {"a level skipped below another program's line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ text\n3 DATE 1979",
         {"0 @I1@ INDI", "1 _XYZ text", "3 DATE 1979"},
         {"2 DATE 1979"}},
        {"an empty line below a citation",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 SOUR @S1@\n3\n3 PAGE 4\n0 @S1@ SOUR\n1 TITL Book",
         {"1 BIRT", "2 SOUR @S1@", "3 PAGE 4", "3 "},
         {"3 CONT", "0 @S2@ SOUR"}},
        {"a medium of a divorce that is not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 DIV N\n2 OBJE @F611@",
         {"0 @F1@ FAM", "1 DIV N", "2 OBJE @F611@"}},
        {"links of an event to nothing and to a person",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1900\n2 NOTE @N9@\n2 OBJE @I1@\n3 _CROP x",
         {"1 BIRT", "2 DATE 1900", "2 NOTE @N9@", "2 OBJE @I1@", "3 _CROP x"}},
        {"note and media links to nothing written otherwise than as an id between at signs",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N\xc3\xa4" "9@\n1 OBJE @M9@\n1 OBJE @M 8@\n1 NOTE @N9@\n",
         {"0 @I1@ INDI", "1 NOTE @N\u00e49@", "1 OBJE @M9@", "1 OBJE @M 8@", "1 NOTE @N9@"}},
        {"links of a person to nothing and to a note",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE @M9@\n1 NOTE @I1@\n1 ASSO @I9@\n2 RELA Godfather\n"
         "1 ASSO @N1@\n2 RELA Friend\n0 @N1@ NOTE text",
         {"0 @I1@ INDI", "1 OBJE @M9@", "1 NOTE @I1@", "1 ASSO @I9@", "2 RELA Godfather",
          "1 ASSO @N1@", "2 RELA Friend"}},
        {"links of a family, a source, a repository and a citation to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 SOUR @S1@\n3 PAGE 4\n3 NOTE @N8@\n"
         "3 OBJE @M8@\n0 @F1@ FAM\n1 HUSB @I1@\n1 OBJE @M9@\n1 NOTE @N9@\n"
         "0 @S1@ SOUR\n1 TITL Book\n1 REPO @R9@\n2 CALN 12\n2 _SHELF 4\n1 NOTE @N7@\n1 OBJE @M7@\n"
         "0 @S2@ SOUR\n1 TITL Letters\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Library\n1 NOTE @N6@",
         {"1 BIRT", "2 SOUR @S1@", "3 PAGE 4", "3 NOTE @N8@", "3 OBJE @M8@", "0 @F1@ FAM",
          "1 OBJE @M9@", "1 NOTE @N9@", "0 @S1@ SOUR", "1 REPO @R9@", "2 CALN 12", "2 _SHELF 4",
          "1 NOTE @N7@", "1 OBJE @M7@", "0 @R1@ REPO", "1 NAME Library", "1 NOTE @N6@"},
         {"0 @R2@ REPO"}},
        {"notes below the place of an event that are not in the file or are persons",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n3 NOTE @N9@\n3 NOTE @I1@",
         {"1 BIRT", "2 PLAC Kiel", "3 NOTE @N9@", "3 NOTE @I1@"}},
        {"a source's repository link to a person",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL Book\n1 REPO @I1@",
         {"0 @S1@ SOUR", "1 REPO @I1@"},
         {"0 @R1@ REPO"}},
        {"citations of no source in a note record and below an event",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n1 BIRT\n2 SOUR @S9@\n3 PAGE 4\n"
         "0 @N1@ NOTE text\n1 SOUR @S8@\n2 PAGE 3",
         {"1 BIRT", "2 SOUR @S1@", "3 PAGE 4", "0 @N1@ NOTE text", "1 SOUR @S8@", "2 PAGE 3",
          "0 @S1@ SOUR"},
         {"0 @S2@ SOUR", "1 SOUR @S2@"}},
        {"family links of a person to nothing and to a person",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F9@\n2 PEDI adopted\n2 _X y\n1 FAMC @F9@\n"
         "1 FAMS @F8@\n1 FAMS @I1@\n2 NOTE @N9@\n1 BIRT\n2 FAMC @F7@",
         {"0 @I1@ INDI", "1 BIRT", "2 FAMC @F7@", "1 FAMC @F9@", "2 PEDI adopted", "2 _X y",
          "1 FAMC @F9@", "1 FAMS @F8@", "1 FAMS @I1@", "2 NOTE @N9@"},
         {"1 FAMC @F7@", "0 @F1@ FAM"}},
        {"member links of a family to nothing and to a family",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I8@\n"
         "2 _AGE 30\n1 CHIL @I9@\n2 _FREL Adopted\n1 CHIL @F1@\n1 CHIL @I9@",
         {"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I8@", "2 _AGE 30", "1 CHIL @I9@", "2 _FREL Adopted",
          "1 CHIL @I9@", "1 CHIL @F1@"},
         {"0 @I2@ INDI"}},
        {"a child's pedigree and status below a link to nothing",
         "0 @C3@ CSTA\n1 NAME Zwilling\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n"
         "1 HUSB @I1@\n1 CHIL @I9@\n2 PEDI BIOLOGICAL\n2 CSTA @C3@\n1 CHIL @I1@\n2 PEDI birth",
         {"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I9@", "2 PEDI BIOLOGICAL", "2 CSTA @C3@"}},
        {"links to nothing whose ids a save would give its own records",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F7@\n1 FAMS @F1@\n1 NOTE @N1@\n0 @F7@ FAM\n"
         "1 HUSB @I1@\n1 CHIL @I2@\n0 @N5@ NOTE text",
         {"0 @I1@ INDI", "1 FAMS @F2@", "1 NOTE @N1@", "1 FAMS @F1@", "0 @F2@ FAM", "1 HUSB @I1@",
          "1 CHIL @I2@", "0 @N2@ NOTE text"},
         {"0 @F1@ FAM", "0 @N1@ NOTE text", "0 @I2@ INDI"}},
        {"a note below a name that is not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n2 NOTE @N9@\n2 SURN B",
         {"0 @I1@ INDI", "1 NAME A /B/", "2 NOTE @N9@"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second save matters most here: a kept line that looked like a record of its own
        // would be read as one and change the file the next time.
        const QStringList out = stableRoundTrip(c.in);
        EXPECT_TRUE(holdsInOrder(out, c.out));
        for (const QString &line : c.absent)
            EXPECT_FALSE(out.contains(line)) << line.toStdString() << " in:\n"
                                             << out.join(u'\n').toStdString();
    }
}

// Lines of other programs below a link to a note, a medium or an attendee go back below
// the same link, wherever the link stands.
TEST_F(FidelityTest, LinesBelowLinksComeBackBelowThem)
{
    // Added after the records of each case, so that the links in the cases have notes, sources, a
    // repository, a medium and a second person to point to. As they come last, the records of a
    // case are read before them.
    const QByteArray records = "0 @N1@ NOTE text\n0 @N2@ NOTE more\n0 @S1@ SOUR\n1 TITL Book\n"
                               "0 @R1@ REPO\n1 NAME Library\n0 @M1@ OBJE\n1 FILE a.jpg\n"
                               "0 @I2@ INDI\n1 NAME C /D/\n";
    // Ids follow the save, not the input: in the case with two repositories, the one of the case
    // itself comes first, so the link to @R1@ is written as @R2@, and @M1@ comes back as @O1@. The
    // lines below a link must follow it under its new id. The case of place links also expects a
    // MAP for Bonn, whose coordinates stand only in the place record.
    const TCase cases[] = {
        {"a person's note",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n2 _X y\n2 SOUR @S1@\n3 PAGE 4",
         {"0 @I1@ INDI", "1 NOTE @N1@", "2 _X y", "2 SOUR @S1@", "3 PAGE 4"}},
        {"an event's note and the note of its citation",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 NOTE @N1@\n3 _X y\n2 SOUR @S1@\n3 NOTE @N2@\n"
         "4 _X z",
         {"1 BIRT", "2 SOUR @S1@", "3 NOTE @N2@", "4 _X z", "2 NOTE @N1@", "3 _X y"}},
        {"a person's citation's note and medium, and an event's citation's medium",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n2 NOTE @N1@\n3 _X y\n2 OBJE @M1@\n3 _X z\n"
         "1 DEAT\n2 SOUR @S1@\n3 OBJE @M1@\n4 _X w",
         {"1 SOUR @S1@", "2 OBJE @O1@", "3 _X z", "2 NOTE @N1@", "3 _X y", "1 DEAT", "2 SOUR @S1@",
          "3 OBJE @O1@", "4 _X w"}},
        {"the notes of a place, a repository link, a source and a repository",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n3 NOTE @N1@\n4 _X y\n"
         "0 @S2@ SOUR\n1 TITL T\n1 REPO @R1@\n2 NOTE @N2@\n3 _X z\n1 NOTE @N1@\n2 _X w\n"
         "0 @R2@ REPO\n1 NAME L\n1 NOTE @N1@\n2 _X v",
         {"2 PLAC Kiel", "3 NOTE @N1@", "4 _X y", "1 REPO @R2@", "2 NOTE @N2@", "3 _X z",
          "1 NOTE @N1@", "2 _X w", "1 NAME L", "1 NOTE @N1@", "2 _X v"}},
        {"attendees of an event, their ages and a family's notes",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 CHR\n2 ASSO @I2@\n3 RELA Godfather\n"
         "3 AGE 30\n3 _X y\n0 @F1@ FAM\n1 HUSB @I1@\n1 NOTE @N1@\n2 _X z\n1 MARR\n2 NOTE @N2@\n"
         "3 _X w\n2 _SHAR @I2@\n3 ROLE Witness\n3 _X v",
         {"1 CHR", "2 _ASSO @I2@", "3 RELA Godfather", "3 AGE 30", "3 _X y", "0 @F1@ FAM", "1 MARR",
          "2 _ASSO @I2@", "3 RELA Witness", "3 _X v", "2 NOTE @N2@", "3 _X w", "1 NOTE @N1@",
          "2 _X z"}},
        {"a witness given by a pointer and an attendee who is not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _WITN @I2@\n3 TYPE Witness\n3 _X y\n"
         "1 DEAT\n2 ASSO @I9@\n3 RELA Friend\n3 _X z\n1 BURI\n2 ASSO @I2@\n3 NOTE @N1@\n4 _X w",
         {"1 BIRT", "2 _ASSO @I2@", "3 RELA Witness", "3 _X y", "1 DEAT", "2 _ASSO @I9@",
          "3 RELA Friend", "3 _X z", "1 BURI", "2 _ASSO @I2@", "3 NOTE @N1@", "4 _X w"}},
        {"notes of names, one of them not in the file, with lines and citations below them",
         "0 @I1@ INDI\n1 NAME A /B/\n2 NOTE @N1@\n3 _X y\n3 SOUR @S1@\n4 PAGE 4\n2 SURN B\n"
         "1 NAME E /F/\n2 NOTE @N9@\n3 _X z\n4 _Y w\n3 SOUR @S1@\n4 PAGE 5",
         {"1 NAME A /B/", "2 NOTE @N1@", "3 _X y", "3 SOUR @S1@", "4 PAGE 4", "1 NAME E /F/",
          "2 NOTE @N9@", "3 _X z", "4 _Y w", "3 SOUR @S1@", "4 PAGE 5"}},
        {"an event's place record link, to a record with and without data",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n3 _LOC @L1@\n4 _X y\n5 _Z z\n"
         "1 DEAT\n2 PLAC Bonn\n3 _LOC @L2@\n4 _X w\n0 @L1@ _LOC\n1 NAME Kiel\n"
         "0 @L2@ _LOC\n1 NAME Bonn\n1 MAP\n2 LATI N50\n2 LONG E7",
         {"1 BIRT", "2 PLAC Kiel", "3 _LOC @L1@", "4 _X y", "5 _Z z", "1 DEAT", "2 PLAC Bonn",
          "3 MAP", "3 _LOC @L2@", "4 _X w"}},
        {"a task's note",
         "0 @T1@ _TODO\n1 DESC d\n1 NOTE @N1@\n2 _X y\n0 @I1@ INDI\n1 NAME A /B/",
         {"1 NOTE @N1@", "2 _X y"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The line break is needed because the cases end without one; without it the first shared
        // record would run into the last line of the case.
        EXPECT_TRUE(holdsInOrder(stableRoundTrip(c.in + '\n' + records), c.out));
    }
}
