// A save is a fixed point: a file read and saved, read again and saved again gives
// the same bytes, the second read the same tree as the first, and a read on several
// threads in small chunks saves what a read on one thread saves. Each case is a few
// lines that once grew, moved or changed meaning from one save to the next, with a
// check of what the first save must hold.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"
#include "gedcom/TreeDump.h"
#include "gedcom/UnknownDataAnswers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using namespace zolt::test;

namespace
{

// What one pass of readAndSave leaves behind. It is held as plain bytes and text and not as a
// pointer to the tree, because the next pass deletes the tree; the results of several passes can
// therefore be compared side by side.
struct TSaved {
    // The whole saved file as it stands on disk, the header's FILE line included. Two saves under
    // different names differ in that line, so compare them through fileLines, not directly.
    QByteArray bytes;
    // The tree as the reader left it: taken before readAndSave hands out its fixed UIDs and before
    // the writer runs, so a difference here comes from reading and not from saving.
    QStringList dump;
};

// The lines of a saved file without the header's FILE line, which names the file.
QStringList fileLines(const QByteArray &bytes)
{
    // Saved lines end in CR LF, and the split relies on it: with bare line feeds the whole file
    // would come back as one element and no exact line check would match. The break after the last
    // line gives an empty last element, which does no harm since both sides of a comparison have
    // it.
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_qs);
    // The header is all before the first record; a medium's FILE lines are the file's data.
    for (qsizetype i = 1; i < lines.size() && !lines.at(i).startsWith(u"0 "); ++i)
        if (lines.at(i).startsWith(u"1 FILE ")) {
            // The removal shifts the lines after it down by one, which the loop does not allow
            // for; leaving the loop at once keeps the index right.
            lines.removeAt(i);
            // One FILE line goes at most. A second one in the header would stay and take part in
            // the comparison.
            break;
        }
    // A header without a FILE line comes back unchanged, since the loop stops at the first line of
    // level 0 after the HEAD line.
    return lines;
}

::testing::AssertionResult same(const QStringList &a, const QStringList &b)
{
    // The order counts as well as the content: two lists with the same lines in another order are
    // not the same.
    if (a == b) return ::testing::AssertionSuccess();
    // Index of the first difference, counted from 0. It points into the lists as given, so for a
    // saved file it is the line number after fileLines has taken the FILE line out.
    qsizetype i = 0;
    // Where one list is only the beginning of the other, the loop ends at the length of the
    // shorter one, and the excerpt of that one in the message below is empty.
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Shows six lines from each side at the first difference and then the whole of b. The callers
    // pass the new result as a and the expected one as b, so "instead of" is followed by what was
    // expected; keep that order in new calls.
    return ::testing::AssertionFailure()
           << "differs from line " << i << ":\n"
           << a.mid(i, 6).join(u'\n').toStdString() << "\n--- instead of:\n"
           << b.mid(i, 6).join(u'\n').toStdString() << "\n--- whole:\n"
           << b.join(u'\n').toStdString();
}

// Holds what the passes of one test share: the temporary directory for input and saves, and the
// settings found at the start. Threads, clock, language, the answer about unknown data and its
// handler are state of the whole process, so whatever a test changes must be put back in TearDown
// or the tests after it run under other conditions.
class SaveTwiceTest : public TreeTest
{
public:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, so its part of the fixture, tree
        // among it, exists as long as this class works with it.
        TreeTest::SetUp();
        // Taken before the first readAndSave, which overwrites both thread settings on each pass.
        // They stand before the assertion below as well, because GoogleTest calls TearDown even
        // when SetUp fails, and TearDown writes these values back.
        savedRead = GEDCOMReadThreads();
        savedWrite = GEDCOMWriteThreads();
        // Stops the clock at noon of 1 January 2026. The comparison leaves out just the FILE line
        // of the header, so any date or time a save takes from this clock has to be the same in
        // the first save and in the second, however long lies between them.
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
        // The setting a test starts from when it calls readAndSave without going through the
        // answers, as the language test does. expectFixedPoint changes it with each answer and
        // sets it to 2 again at its end.
        ExceptionsToNotes = 2;
        // A fatal check, so that the test body is skipped when there is no directory to write to,
        // and not run into a row of failures to open files.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // From here on the process-wide settings are undone, the thread settings with the values
        // found at the start.
        SetGEDCOMReadThreads(savedRead);
        SetGEDCOMWriteThreads(savedWrite);
        // An empty source takes the fixed time away. Left in place, it would give the tests that
        // follow in this process the same noon.
        zolt::Clock::setSource({});
        // UseUnknownDataAnswer may leave a handler behind when a test ends early, for instance
        // through an exception, before expectFixedPoint has cleared it; clearing it twice does no
        // harm.
        SetConfirmYesNoHandler({});
        // Done while the directory still exists: dir deletes it in its destructor, and that runs
        // after TearDown.
        UnlockGEDCOMFile();
        // A fixed 0 and not a remembered value: the tests after this one start from 0 whatever the
        // setting was before.
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Reads file into a fresh tree on threads (1: the calling thread alone, else in
    // chunks of 64 bytes, with buildAhead the workers building records too) and saves
    // it; the saved bytes and the dump of the tree read.
    TSaved readAndSave(const QString &file, int threads, const QString &savedName,
                       bool buildAhead = false)
    {
        // One settings object for both ways of reading. For a read on one thread the sizes below
        // are set too, so the passes differ in the number of threads and in who builds the
        // records, and in nothing else.
        TGEDCOMReadThreads settings;
        settings.Threads = threads;
        // The cases are a few lines long. With a lower limit on the file size they could be read
        // on one thread in spite of the four asked for, and the comparison would prove nothing;
        // the check of check.Threads further down guards the same point.
        settings.MinimumBytes = 0;
        // Small enough to cut even a short case in many places, between a record and its lines or
        // inside a CONC run. A file of 300 bytes needs at least five chunks of 64, since four hold
        // 256.
        settings.ChunkBytes = 64;
        settings.PieceBytes = 300;
        // Matters for the parallel passes, which run once without and once with it, so the two
        // ways of building records are held to the same result.
        settings.BuildRecords = buildAhead;
        SetGEDCOMReadThreads(settings);
        // The writer gets the same number of threads as the reader. A parallel pass therefore
        // tests a parallel save too, and a difference in its bytes with an equal dump points to
        // the writer.
        SetGEDCOMWriteThreads({threads, 1, 3});
        // A new tree for each pass, so nothing of the file read before can leak into the next
        // save. A pointer into the old tree is dead after this line, which is why results leave
        // this method as bytes and text.
        delete tree;
        tree = new TFamTree;
        // The process-wide current tree has to follow the member at once: reading and writing
        // below may ask for it, and the one set before has just been deleted.
        SetCurrentTree(tree);
        QString error;
        TGEDCOMReadCheck check;
        // EXPECT and not ASSERT, since GoogleTest's fatal checks need a function that returns
        // void. After a failed read the pass goes on, and its comparisons fail too; the message to
        // look at is this first one.
        EXPECT_TRUE(ReadGEDCOMFile(*tree, file, nullptr, nullptr, false, nullptr, &error, &check))
            << error.toStdString();
        // Proves that the pass ran the way it was asked to. Without it a reader that fell back to
        // one thread would let the parallel comparisons pass by comparing a read with itself.
        EXPECT_EQ(check.Threads, threads);
        TSaved out;
        // Has to stand before the loop below, which changes the tree: a dump taken later could
        // show UIDs that no read produced.
        out.dump = TreeDump(*tree).lines();
        // The writer gives persons without a UID a random one; these get fixed ones.
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            // The position in the tree decides the UID, so persons read in another order get other
            // UIDs. A parallel read that changed the order would show up in the bytes as well as
            // in the dump.
            TIndividual *person = tree->INDIviduals.at(i);
            // A person that brought a UID keeps it. In the second and third pass this is what
            // carries the UIDs of the first save on, so they are not handed out anew.
            if (person->UIDCount() > 0) continue;
            // The braces set every byte to zero, so the value is fully determined and not partly
            // left over from memory.
            TGedUID uid{};
            // Counts from 1, so the first person does not get a UID of zeros only. One byte sets
            // the persons apart: the numbers are distinct for the first 256 persons of a tree, and
            // index 256 would get 1 again.
            uid[0] = quint8(i + 1);
            person->AddUID(uid);
        }
        // The name must differ from that of the file being read. expectFixedPoint keeps to this by
        // reading first.ged into second.ged and second.ged into third.ged; the same names are used
        // again for the next answer and overwrite the older saves.
        const QString path = dir.filePath(savedName);
        // Saved as UTF-8 whatever character set the file read was in. The checks compare with
        // UTF-8 text, and a case in ANSEL, ANSI or another set thereby tests the conversion as
        // well.
        WriteGEDCOMFile(*tree, path, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile f(path);
        // Not fatal for the same reason as above; if the file cannot be opened, bytes stays empty
        // and the comparison with any other save fails.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out.bytes = f.readAll();
        return out;
    }

    // Reads file, saves it, reads and saves that once more, and reads the parallel
    // way; expects the fixed point, in every answer about unknown data. The lines of
    // the first save with unknown data kept as read.
    QStringList expectFixedPoint(const QString &file)
    {
        // One entry for each answer, under the same index as in UnknownDataAnswers, so that sameAs
        // can be used as an index here directly.
        QStringList saves[std::size(UnknownDataAnswers)];
        // The trees read: an answer reads as the setting it stands for, notes in the same
        // order among the tree's and their holders', on one thread and several.
        QStringList dumps[std::size(UnknownDataAnswers)];
        // Each answer gets five passes: three in a chain on one thread and two on four threads
        // from the original file. A new answer in the table is taken in without a change here.
        for (size_t a = 0; a < std::size(UnknownDataAnswers); ++a) {
            // By reference, as the entry is only looked at: its name, the index of an answer it
            // must equal, and what UseUnknownDataAnswer makes of it.
            const TUnknownDataAnswer &answer = UnknownDataAnswers[a];
            // Puts the answer's name into each failure message below; the case's name comes from
            // the trace that the calling test has set.
            SCOPED_TRACE(answer.name);
            // Changes process-wide state that the passes below depend on, so it has to come before
            // the first of them, and it is undone after the loop.
            UseUnknownDataAnswer(answer);
            // The reference for all that follows under this answer. It is the one pass of the
            // chain that reads the original lines; the next two read what the writer made of them.
            const TSaved first = readAndSave(file, 1, u"first.ged"_qs);
            const TSaved second = readAndSave(dir.filePath(u"first.ged"_qs), 1, u"second.ged"_qs);
            // Needed for its dump alone. It reads second.ged and is compared with the read of
            // first.ged, which shows that the two files mean the same tree as well as hold the
            // same lines.
            const TSaved third = readAndSave(dir.filePath(u"second.ged"_qs), 1, u"third.ged"_qs);
            // Kept beyond this round, because later answers may have to equal it and the first one
            // is handed to the case's own check.
            saves[a] = fileLines(first.bytes);
            dumps[a] = first.dump;
            // The fixed point itself. The first save may differ from the input, for instance where
            // "1 _GODP @I2@" becomes a "2 _ASSO @I2@" line below an event, but what it wrote must
            // come back unchanged.
            EXPECT_TRUE(same(fileLines(second.bytes), saves[a])) << "second save";
            // Compares the reads of two saves and not the read of the original with that of a
            // save: the original may hold forms the writer does not use, and its tree may differ
            // from that of the saved file.
            EXPECT_TRUE(same(third.dump, second.dump)) << "second read";
            // A negative sameAs means that the answer stands for itself. Otherwise it must be the
            // index of an earlier entry in the table: the comparison takes a save made in an
            // earlier round, and a later entry would still be empty.
            if (answer.sameAs >= 0) {
                EXPECT_TRUE(same(saves[a], saves[answer.sameAs]))
                    << "the answer saves otherwise than " << UnknownDataAnswers[answer.sameAs].name;
                EXPECT_TRUE(same(dumps[a], dumps[answer.sameAs]))
                    << "the answer reads otherwise than " << UnknownDataAnswers[answer.sameAs].name;
            }
            // The original file again and not a save, since it holds the odd lines that a chunk
            // border could tear from the line they belong to. First with the records built by the
            // calling side, then with the workers building them.
            for (const bool buildAhead : {false, true}) {
                // The number asked for here is what check.Threads is held to, so the machine's
                // number of processors does not decide how the test runs.
                const TSaved parallel = readAndSave(file, 4, u"parallel.ged"_qs, buildAhead);
                // Bytes and dump are both compared: a wrong tree can save the same lines, and a
                // right tree can be saved wrongly by several threads.
                EXPECT_TRUE(same(fileLines(parallel.bytes), saves[a]))
                    << "parallel read" << (buildAhead ? ", records built ahead" : "");
                EXPECT_TRUE(same(parallel.dump, dumps[a]))
                    << "tree of the parallel read" << (buildAhead ? ", records built ahead" : "");
            }
        }
        // Back to what SetUp chose, so that a test calling readAndSave after this method does not
        // run under the last answer of the table.
        ExceptionsToNotes = 2;
        SetConfirmYesNoHandler({});
        // The checks of the cases are written for the first answer in the table. Returned even
        // after failures above, since these do not end the method; a case's own check then still
        // reports what the first save held.
        return saves[0];
    }

    // Wraps the lines of a case into a file. The header says UTF-8 unless the case brings its own,
    // and the trailer is added in both cases.
    QString write(const QByteArray &body)
    {
        // One name for all cases, each of which replaces the file of the one before. The path
        // returned is good until the next call.
        const QString path = dir.filePath(u"in.ged"_qs);
        QFile f(path);
        // Truncate, because a shorter case after a longer one would otherwise keep the end of the
        // older file behind its trailer.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A body that starts with "0 HEAD" is taken as it is, which is how a case names another
        // character set or program. Any other gets the two header lines in front. The body is
        // written with its length, so NUL bytes inside it reach the file, and the file is closed
        // when f goes out of scope, before a pass opens it.
        f.write((body.startsWith("0 HEAD") ? body : "0 HEAD\n1 CHAR UTF-8\n" + body) + "\n0 TRLR\n");
        return path;
    }

    EnglishTexts english; // German in a test gives way to English again
    // Removed with its content when the fixture is destroyed. Each test has a fixture of its own,
    // so no saved file is left for the next test.
    QTemporaryDir dir;
    // The settings found at the start of the test, of use to TearDown alone; the passes do not
    // look at them.
    TGEDCOMReadThreads savedRead;
    TGEDCOMWriteThreads savedWrite;
};

// Counts whole lines, level included: "2 DATE 1900" does not count "3 DATE 1900". A check for 0 at
// one level therefore says nothing about the same text at another level, and the cases make use of
// this to show where a line may not stand.
qsizetype count(const QStringList &lines, const char *line)
{
    return lines.count(QString::fromUtf8(line));
}

// The lines of a note of that text, wherever it stands (a record or a line below another).
qsizetype notes(const QStringList &lines, const char *text)
{
    // The level and the id are left open, so "0 @N1@ NOTE Text" and "2 NOTE Text" both count. The
    // text must run to the end of the line: "Pic" does not find "Fam pic". A line turned into a
    // note shows its tag in the text, as in notes(out, "DATE 1900"), which finds a line ending in
    // "NOTE DATE 1900".
    const QString end = u" NOTE "_qs + QString::fromUtf8(text);
    return std::count_if(lines.cbegin(), lines.cend(), [&end](const QString &l) { return l.endsWith(end); });
}

// Whether want appears in lines in this order (other lines may come between).
::testing::AssertionResult holdsInOrder(const QStringList &lines, const QStringList &want)
{
    // The position only moves forward, and each wanted line uses up the line it was found at.
    // Taking the first match is enough, because an earlier match leaves more lines for the rest.
    qsizetype at = 0;
    for (const QString &w : want) {
        // The lines passed over are not reported. A check that a line is absent, or that it stands
        // directly below another, needs count or a look at the neighbouring element.
        while (at < lines.size() && lines[at] != w)
            ++at;
        // Names the first line that could not be found after the ones before it. It may well be in
        // the list, only further up, so a failure can mean a wrong order as well as a missing
        // line.
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing \"" << w.toStdString() << "\" in:\n"
                                                 << lines.join(u'\n').toStdString();
        // Steps past the match, so a line wanted twice must be there twice: "1 CHIL @I7@" listed
        // two times in a row asks for two such lines.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// Whether each of want stands in the record that begins with record, before the next.
::testing::AssertionResult inRecord(const QStringList &lines, const QString &record,
                                    const QStringList &want)
{
    // The record's line must match in full and the first one counts, so the id has to be that of
    // the save. Saves number their records: a file whose first source is @S4@ writes it as @S1@.
    const qsizetype from = lines.indexOf(record);
    // A missing record is a failure too. With EXPECT_FALSE around this function that would count
    // as success, so such a check has meaning where another one shows that the record exists.
    if (from < 0) return ::testing::AssertionFailure() << "no " << record.toStdString();
    // The next line of level 0 ends the record; for the last record it is the end of the list.
    qsizetype to = from + 1;
    while (to < lines.size() && !lines[to].startsWith(u"0 "))
        ++to;
    // Includes the record's own line, so the message of a failure begins with the record it speaks
    // of.
    const QStringList held = lines.mid(from, to - from);
    // Neither the order nor the number of the lines is checked, nor what they stand below: "2 DATE
    // 1901" is found under any event of the record. Where that matters the cases use holdsInOrder
    // or count.
    for (const QString &w : want)
        if (!held.contains(w))
            return ::testing::AssertionFailure() << "\"" << w.toStdString() << "\" is not in:\n"
                                                 << held.join(u'\n').toStdString();
    return ::testing::AssertionSuccess();
}

// One row of the table in the test below: a few lines of input and what their first save must
// hold. The fixed point is checked for each row in any case, so a check only has to say what could
// go wrong in the same way in every save.
struct TCase {
    const char *name;
    // Bytes and not text, because many cases hold bytes that are no UTF-8, control characters or
    // another character set.
    QByteArray body;
    // Gets the lines of the first save without the FILE line. It returns nothing, which allows the
    // fatal ASSERT checks inside: they end this one check and leave the other cases to run.
    std::function<void(const QStringList &)> check;
};

} // namespace

// Runs the table: each body is written to a file, put through expectFixedPoint, and the lines that
// come back go to the row's check. When reading a check, mind that the writer numbers the records
// of the file anew, while an id that names no record stays as read, and that media records are
// saved under ids beginning with O.
TEST_F(SaveTwiceTest, EachShapeSavesTheSameTwice)
{
    // The start of the cases that need a person but do not care about which. It ends with a line
    // break, so the lines that follow begin with their level.
    const QByteArray person = "0 @I1@ INDI\n1 NAME A /B/\n";
    // A set's no-break space in place of each blank of a line's head: after the level,
    // around a record's id, between a tag and its value or pointer.
    const auto headBlanks = [](const char *set, const QByteArray &b) {
        // Begins with "0 HEAD", so write adds no header of its own and the set named here is the
        // one that counts. The blank is given as bytes of that set: one byte for ANSI or IBMPC,
        // two for UTF-8.
        return "0 HEAD\n1 CHAR " + QByteArray(set) + "\n0" + b + "@I1@" + b + "INDI\n1 NAME" + b +
               "A /B/\n1 FAMS @F1@\n1 BIRT\n2" + b + "DATE 1901\n1 _X" + b + "Y z\n0 @F1@ FAM\n1 HUSB" + b +
               "@I1@";
    };
    // Shared by the three sets, since the save is in UTF-8 and must not show which set the file
    // was in.
    const auto headBlanksKept = [](const QStringList &out) {
        // The lines come back with plain blanks. The family link and the birth date prove that
        // level, id, tag and value were told apart, since a line misread in one of these would be
        // kept under another form.
        EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs,
                             {u"1 NAME A /B/"_qs, u"1 FAMS @F1@"_qs, u"2 DATE 1901"_qs, u"1 _X Y z"_qs}));
        // The husband's pointer had the blank in front of it. It has to be read as a link and not
        // as text for the family to name the person.
        EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 HUSB @I1@"_qs}));
    };
    // Each row stands alone: the rows share one input file name but no tree, so a new one can go
    // anywhere in the table.
    const TCase cases[] = {
        {"notes below links to nothing",
         person + "1 SOUR @S4@\n0 @S4@ SOUR\n1 TITL Short\n1 REPO @R1@\n2 NOTE Shelf 3\n"
                  "0 @S5@ SOUR\n1 TITL Other\n1 REPO @R9@\n2 NOTE @N9@\n2 NOTE Box 2\n"
                  "0 @S6@ SOUR\n1 TITL Third\n1 REPO @R8@\n2 NOTE @N7@\n0 @N7@ NOTE Seven\n"
                  "0 @S7@ SOUR\n1 TITL Fourth\n1 REPO @R7@\n2 NOTE Cited\n3 SOUR @S6@\n4 PAGE 3\n"
                  "3 SOUR @S9@",
         [](const QStringList &out) {
             // The notes stand below links whose repository is not in the file. Exactly one each:
             // 0 would mean that the note went with the link, 2 that it was saved both as data of
             // the link and as a note.
             EXPECT_EQ(notes(out, "Shelf 3"), 1);
             EXPECT_EQ(notes(out, "Box 2"), 1);
             EXPECT_EQ(notes(out, "Seven"), 1);
             // The file's sources are S4, S5, S6 and S7, saved as S1 to S4 in that order, so the
             // citation of @S6@ comes out as @S3@. @S9@ names no record and keeps its id. The
             // repository link @R7@ stays as read for the same reason, with its note and the
             // note's citations below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 REPO @R7@"_qs, u"2 NOTE Cited"_qs,
                                            u"3 SOUR @S3@"_qs, u"4 PAGE 3"_qs, u"3 SOUR @S9@"_qs}));
             EXPECT_EQ(notes(out, "Cited"), 1);
             // A note link to nothing is a line of its own and no note; it stays the pointer it
             // was.
             EXPECT_EQ(count(out, "2 NOTE @N9@"), 1);
         }},
        {"a note below a person's links to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F9@\n2 NOTE Foster home\n1 FAMS @F8@\n2 NOTE Wed\n"
         "1 ASSO @I9@\n2 RELA Friend\n2 NOTE School\n1 OBJE @M9@\n2 NOTE Photo\n"
         "1 SOUR @S9@\n2 NOTE Page gone\n1 ALIA @I8@\n2 NOTE Alias\n1 SUBM @U9@\n2 NOTE Sub",
         [](const QStringList &out) {
             // One text for each kind of link a person can have here: to families as child and as
             // spouse, association, medium, source, alias and submitter. The texts are distinct,
             // so a failure names the link that lost or doubled its note.
             for (const char *text :
                  {"Foster home", "Wed", "School", "Photo", "Page gone", "Alias", "Sub"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"a note below an event's and a family's links to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 SOUR @S9@\n3 NOTE Lost\n"
         "2 OBJE @M9@\n3 NOTE Pic\n2 ASSO @I9@\n3 NOTE Att\n0 @F1@ FAM\n1 HUSB @I1@\n"
         "1 CHIL @I9@\n2 NOTE Kid\n1 OBJE @M8@\n2 NOTE Fam pic\n1 SOUR @S8@\n2 NOTE Fam src",
         [](const QStringList &out) {
             // The same for links below an event and below a family. notes compares the end of the
             // line after the tag, so "Pic" and "Fam pic" do not count for each other.
             for (const char *text : {"Lost", "Pic", "Att", "Kid", "Fam pic", "Fam src"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"a note below further links to nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n2 NOTE @N9@\n3 NOTE Name note\n1 FAMS @F1@\n1 ANCI @U9@\n"
         "2 NOTE Anci\n1 NOTE @N4@\n2 CONT More\n2 CONC over\n1 BIRT\n2 PLAC Kiel\n3 _LOC @L9@\n4 NOTE Loc\n2 SOUR @S1@\n3 OBJE @M9@\n"
         "4 NOTE Cit pic\n3 NOTE @N8@\n4 NOTE Cit note\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I9@\n"
         "2 NOTE Wife\n1 SUBM @U8@\n2 NOTE Fam sub\n0 @S1@ SOUR\n1 TITL Book\n1 OBJE @M7@\n"
         "2 NOTE Src pic\n1 NOTE @N7@\n2 NOTE Src note\n0 @R1@ REPO\n1 NAME Lib\n1 NOTE @N6@\n"
         "2 NOTE Repo note\n0 @T1@ _TODO\n1 DESC d\n1 NOTE @N5@\n2 NOTE Task note",
         [](const QStringList &out) {
             // The note @N4@ is not in the file, so the CONT and CONC lines have no text to be
             // joined to. They stay separate lines below the link, in the order read.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NOTE @N4@"_qs, u"2 CONT More"_qs, u"2 CONC over"_qs}));
             // "Cit note", "Src note" and the like stand below note links that themselves lead
             // nowhere, which is the one place where a note hangs on a note.
             for (const char *text : {"Name note", "Anci", "Loc", "Cit pic", "Cit note", "Wife",
                                      "Fam sub", "Src pic", "Src note", "Repo note", "Task note"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"a name suffix that repeats the given name",
         "0 @I1@ INDI\n1 NAME James /Stewart/\n2 GIVN James\n2 SURN Stewart\n"
         "2 NSFX James IV of Scotland\n0 @I2@ INDI\n1 NAME Anna /Anna/ Anna\n2 GIVN Anna\n"
         "2 SURN Anna\n2 NSFX Anna\n0 @I3@ INDI\n1 NAME Maria\n2 GIVN Maria\n2 NPFX Maria\n"
         "0 @I4@ INDI\n1 NAME Taro /Yamada/\n2 ROMN Taro /Yamada/ Taro II\n3 GIVN Taro\n"
         "3 NSFX Taro II\n1 NAME Anna Maria /X/\n2 GIVN Anna Maria\n2 NSFX Maria\n"
         "0 @I5@ INDI\n1 NAME /Meier/\n2 NSFX Hans jr.\n2 GIVN Hans",
         [](const QStringList &out) {
             // The suffix begins with the given name and must not be shortened by it: "James IV of
             // Scotland" stays whole beside "James".
             EXPECT_TRUE(holdsInOrder(out, {u"2 GIVN James"_qs, u"2 SURN Stewart"_qs,
                                            u"2 NSFX James IV of Scotland"_qs}));
             // Three parts with the same word. Each wanted line uses up one saved line, so all
             // three parts must still be there.
             EXPECT_TRUE(holdsInOrder(out, {u"2 GIVN Anna"_qs, u"2 SURN Anna"_qs,
                                            u"2 NSFX Anna"_qs}));
             // In the file GIVN comes before NPFX; the save writes the prefix first. Both hold
             // "Maria", so a reader that took one for a repeat of the other would lose a line
             // here.
             EXPECT_TRUE(holdsInOrder(out, {u"2 NPFX Maria"_qs, u"2 GIVN Maria"_qs}));
             // The first pair belongs to a romanised form of the name, one level deeper than the
             // parts of a name itself; the second to a further name of the same person.
             EXPECT_TRUE(holdsInOrder(out, {u"3 GIVN Taro"_qs, u"3 NSFX Taro II"_qs,
                                            u"2 GIVN Anna Maria"_qs, u"2 NSFX Maria"_qs}));
             // The suffix held the given name, which comes after the surname.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME /Meier/Hans jr."_qs, u"2 GIVN Hans"_qs,
                                            u"2 NSFX jr."_qs}));
         }},
        {"an attendee's age below an event's attendee link",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 CHR\n2 ASSO @I2@\n3 AGE 30\n"
         "1 BAPM\n2 AGE 5\n2 ASSO @I2@\n3 AGE 31\n3 RELA Godfather\n2 ASSO @I9@\n3 AGE 20\n"
         "2 ASSO @I2@\n2 ASSO @I2@\n3 AGE 32\n"
         "0 @I2@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 ASSO @I2@\n3 AGE 40\n"
         "3 RELA Witness",
         [](const QStringList &out) {
             // The event's ASSO link comes back as _ASSO, and the age stays on level 3, below the
             // attendee and not beside it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 _ASSO @I2@"_qs, u"3 AGE 30"_qs}));
             // A person's several links each keep their own lines.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BAPM"_qs, u"2 AGE 5y"_qs, u"2 _ASSO @I2@"_qs,
                                            u"3 RELA Godfather"_qs, u"3 AGE 31"_qs,
                                            u"2 _ASSO @I2@"_qs, u"2 _ASSO @I2@"_qs,
                                            u"3 AGE 32"_qs, u"2 _ASSO @I9@"_qs, u"3 AGE 20"_qs}));
             // The four links are read as I2 with 31, I9 with 20, I2 bare, I2 with 32, and saved
             // with those to I2 together: 31, bare, 32, then I9 with 20. Counting each age once
             // shows that the regrouping neither copied an age to the bare link nor dropped one.
             for (const char *age : {"3 AGE 31", "3 AGE 32", "3 AGE 20"})
                 EXPECT_EQ(count(out, age), 1) << age;
             EXPECT_TRUE(holdsInOrder(out, {u"1 MARR"_qs, u"2 _ASSO @I2@"_qs, u"3 AGE 40"_qs}));
             // On level 2 the age would be that of the person whose event it is, not that of the
             // attendee.
             EXPECT_EQ(count(out, "2 AGE 30"), 0);
             EXPECT_EQ(count(out, "2 AGE 40"), 0);
         }},
        {"the type of a place record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Berlin\n0 @L2@ PLAC\n1 NAME Berlin\n"
         "1 TYPE DEGREE\n1 MAP 52.5N 13.4E\n0 @L3@ _LOC\n1 NAME Kiel\n1 TYPE City\n"
         "0 @L4@ _LOC\n1 NAME Bonn\n1 TYPE DEGREE",
         [](const QStringList &out) {
             // Kept as read, after the coordinates where there are some.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Berlin"_qs, u"1 MAP"_qs, u"2 LATI N52.5"_qs,
                                            u"2 LONG E13.4"_qs, u"1 TYPE DEGREE"_qs,
                                            u"1 NAME Kiel"_qs, u"1 TYPE City"_qs,
                                            u"1 NAME Bonn"_qs, u"1 TYPE DEGREE"_qs}));
             // Two of the three records have this type, Berlin and Bonn. The count ensures that
             // none is added to Kiel, whose type is City.
             EXPECT_EQ(count(out, "1 TYPE DEGREE"), 2);
         }},
        {"a child's links to families that list the child and to one that does not",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@\n1 FAMC @F3@\n0 @I2@ INDI\n1 NAME C /B/\n"
         "1 FAMS @F1@\n1 FAMS @F3@\n0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n0 @F2@ FAM\n"
         "1 CHIL @I3@\n2 _FREL Adopted\n0 @I3@ INDI\n1 NAME E /F/\n1 FAMC @F2@\n"
         "0 @F3@ FAM\n1 HUSB @I2@\n0 @F4@ FAM\n1 CHIL @I3@\n2 _FREL 0\n2 _MREL Adopted",
         [](const QStringList &out) {
             // F1 lists the child and gives no relation, so the link back from the child says
             // birth.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC @F1@"_qs, u"2 PEDI birth"_qs}));
             // At the child's own link the relation is written in capitals, while the family's
             // CHIL line in the check further down keeps "Adopted" as read.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC @F2@"_qs, u"2 _FREL ADOPTED"_qs}));
             // Added to the family with relations unknown, which its CHIL line says.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F3@ FAM"_qs, u"1 CHIL @I1@"_qs,
                                            u"2 _FREL UNKNOWN"_qs, u"2 _MREL UNKNOWN"_qs}));
             // The value 0 of _FREL stays on the CHIL line as it was; the mother's relation beside
             // it is what the child's link to F4 must show.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC @F4@"_qs, u"2 _MREL ADOPTED"_qs,
                                            u"0 @F4@ FAM"_qs, u"1 CHIL @I3@"_qs, u"2 _FREL 0"_qs,
                                            u"2 _MREL Adopted"_qs}));
         }},
        {"an empty note with a citation of nothing",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n1 SOUR @S2@\n0 @N1@ NOTE\n1 SOUR @S1@\n"
         "0 @S2@ SOUR\n1 TITL Book",
         [](const QStringList &out) {
             // The note stays with its citation; the source takes no id of a link to nothing.
             EXPECT_TRUE(holdsInOrder(out, {u"1 SOUR @S2@"_qs, u"1 NOTE @N1@"_qs, u"0 @N1@ NOTE"_qs,
                                            u"1 SOUR @S1@"_qs, u"0 @S2@ SOUR"_qs, u"1 TITL Book"_qs}));
         }},
        {"a family's events under other programs' tags",
         "0 HEAD\n1 SOUR FTW\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n"
         "1 _DEG Doctor\n0 @F1@ FAM\n1 HUSB @I1@\n1 CLAW\n2 DATE 1900\n1 _LIV\n2 DATE 1901\n"
         "1 _SEPR\n2 DATE 1902\n1 BIRT\n2 DATE 1903\n1 DEAT Y\n2 TYPE Stillborn\n"
         "0 @I2@ INDI\n1 NAME C /D/\n1 EMPL Smith\n1 MARR\n2 DATE 1904",
         [](const QStringList &out) {
             // The tags alone give the types the reader gives them; another program's
             // schema tag keeps the type it was registered with.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CLAW"_qs, u"2 DATE 1900"_qs, u"1 _LIV"_qs,
                                            u"2 DATE 1901"_qs, u"1 _SEPR"_qs,
                                            u"2 TYPE Separation"_qs, u"1 BIRT"_qs,
                                            u"2 DATE 1903"_qs, u"1 DEAT Y"_qs,
                                            u"2 TYPE Stillborn"_qs}));
             // In a person, MARR is an event of that person with its own date and not a marriage
             // of a family.
             EXPECT_TRUE(holdsInOrder(out, {u"1 EMPL Smith"_qs, u"1 MARR"_qs, u"2 DATE 1904"_qs}));
             // The events of the other tags may get no TYPE line that the file did not have, apart
             // from the three named here: the next read would take such a line for data of the
             // file.
             for (const QString &line : out)
                 EXPECT_FALSE(line.startsWith(u"2 TYPE ") && line != u"2 TYPE Separation" &&
                              line != u"2 TYPE Stillborn" && line != u"2 TYPE Degree")
                     << line.toStdString();
         }},
        {"a NUL or another control byte before or in a line's level, id or tag",
         QByteArray("0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n|2 DATE 1900\n2 PLAC Town\n"
                    "1 DEAT\n2 DATE 1950\n| 2 PLAC Bonn\n\x01|0 @I2@ INDI\n1 NAME C /D/\n"
                    "1| FAMS @F1@\n1 O\x1F" "CCU Baker\n1\t\x1E" "EDUC School\n0 @F1@ FAM\n"
                    "1 HUSB @I1@\n1 WI\x7F" "FE @I2@\n0 |@I3@ I\x1B" "NDI\n1 NAME E /F/")
             .replace('|', '\0'),
         [](const QStringList &out) {
             // The body writes a NUL as "|" and exchanges it afterwards, because a QByteArray made
             // from a literal ends at the first NUL. Here the NUL stands before a level, once
             // followed by a blank; both lines must still count as level 2 of their event.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs,
                                  {u"2 DATE 1900"_qs, u"2 PLAC Town"_qs, u"2 DATE 1950"_qs,
                                   u"2 PLAC Bonn"_qs}));
             // The control bytes stand before a record's level, after a level and inside a tag:
             // "O\x1FCCU" has to be read as OCCU. The literal in the body is split after the
             // escape because C is a hexadecimal digit and would be taken as part of it.
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs,
                                  {u"1 NAME C /D/"_qs, u"1 FAMS @F1@"_qs, u"1 OCCU Baker"_qs,
                                   u"1 EDUC School"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 WIFE @I2@"_qs}));
             // The damage is before the id and inside the tag, yet the record must begin here;
             // otherwise its lines would be added to the family before it.
             EXPECT_TRUE(inRecord(out, u"0 @I3@ INDI"_qs, {u"1 NAME E /F/"_qs}));
             // The damaged lines were understood, so nothing of them may turn up as a note as
             // well.
             for (const QString &line : out)
                 EXPECT_FALSE(line.contains(u" NOTE")) << line.toStdString();
         }},
        {"a line whose level a control byte or another byte took, with lines below it",
         QByteArray("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Aachen\n| DEAT\n"
                    "2 DATE 1 JAN 1901\n2 PLAC Bonn\n1 RESI\n2 PLAC Hof\n\x01 MAP\n4 LATI N50.1\n"
                    "4 LONG E11.9\n2 DATE 1930\nX CHR\n2 DATE 1 MAR 1899\n\x7F BURI\n"
                    "\x02 DATE 1 APR 1960\n2 PLAC Ulm\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"
                    "1 MARR\n2 DATE 1920\n2 SOUR @S1@\n3 PAGE 5\n\x1F DIV\n2 DATE 1925\n"
                    "2 PLAC Celle\n2 SOUR @S1@\n3 PAGE 6\n0 @S1@ SOUR\n1 TITL Register\n"
                    "1 REPO @R1@\n2 CALN 12\n\x03 PUBL Printed\n2 CALN 13\n0 @R1@ REPO\n"
                    "1 NAME Archive\n1 ADDR Street 1\n2 CITY Hof\n\x04 PHON 123\n2 CITY Linz\n"
                    "0 @I2@ INDI\n1 CHR\n2 TYPE Private\n2 DATE 1 MAY 1880\n\x05 NOTE Font\n"
                    "2 CONC ,\n2 CONT at home\n3 CONC  of the Kerns")
             .replace('|', '\0'),
         [](const QStringList &out) {
             // The lines below a damaged line go with it, not below the line before it:
             // no date, place, page, call number or city read before is overwritten.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 DATE 1 JAN 1900"_qs,
                                            u"2 PLAC Aachen"_qs, u"1 RESI"_qs,
                                            u"2 DATE 1930"_qs, u"2 PLAC Hof"_qs}));
             // "PAGE 6" stands below the damaged DIV line and may not replace the page of the
             // marriage's citation. That it is kept elsewhere is checked in the list below.
             EXPECT_TRUE(holdsInOrder(out, {u"1 MARR"_qs, u"2 DATE 1920"_qs, u"3 PAGE 5"_qs}));
             // The damaged PUBL line is followed by a second call number, which must not displace
             // the 12.
             EXPECT_TRUE(holdsInOrder(out, {u"1 REPO @R1@"_qs, u"2 CALN 12"_qs}));
             // Here the damaged line is a phone number with a city below it: Linz belongs to that
             // line and Hof stays the city of the address.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @R1@ REPO"_qs, u"2 CITY Hof"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 TYPE Private"_qs}));
             // Each value that stood in or below a damaged line must be somewhere in the save,
             // once. Two of them also show that continuation lines were joined: "Font" and ","
             // become "Font,", and "at home" takes " of the Kerns" from the CONC line below it.
             for (const char *value : {"1 JAN 1901", "Bonn", "N50.1", "E11.9", "1 MAR 1899",
                                       "1 APR 1960", "Ulm", "1925", "Celle", "PAGE 6", "CALN 13",
                                       "Printed", "123", "Linz", "Font,", "at home of the Kerns"})
                 EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                         [value](const QString &l) {
                                             // A search inside the line, since the form in which
                                             // such a line is kept, with its tag or within a note,
                                             // is left open here. The values are chosen so that
                                             // they occur nowhere else in the save.
                                             return l.contains(QString::fromUtf8(value));
                                         }),
                           1)
                     << value;
         }},
        {"a photo link to a missing medium",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _PHOTO @M9@\n1 OBJE @M1@\n0 @I2@ INDI\n1 NAME C /D/\n"
         "1 OBJE @M1@\n1 _PHOTO @M1@\n0 @M1@ OBJE\n1 FILE a.jpg",
         [](const QStringList &out) {
             // The photo link leads nowhere and keeps its id @M9@. The medium that exists is saved
             // as @O1@, and the link to it follows.
             EXPECT_TRUE(
                 inRecord(out, u"0 @I1@ INDI"_qs, {u"1 _PHOTO @M9@"_qs, u"1 OBJE @O1@"_qs}));
             // The same _PHOTO tag with a medium that is there: the link takes the new id, which
             // shows that the first person's was kept for lack of a record and not because of its
             // tag.
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs, {u"1 _PHOTO @O1@"_qs}));
         }},
        {"a change date with a time and no date",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 TIME 10:11:12\n0 @I2@ INDI\n1 NAME C /D/\n"
         "1 CHAN\n2 TIME 11:12:13\n2 DATE 1 JAN 2000\n0 @M1@ OBJE\n1 FILE a.jpg\n1 CHAN\n"
         "2 TIME 10:11:12",
         [](const QStringList &out) {
             // The time has no date above it and stays directly below CHAN, on level 2.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 CHAN"_qs, u"2 TIME 10:11:12"_qs}));
             // In the file TIME comes first and on the level of DATE; with both known, the save
             // puts the time below the date, on level 3.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"1 CHAN"_qs,
                                            u"2 DATE 1 JAN 2000"_qs, u"3 TIME 11:12:13"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @O1@ OBJE"_qs, {u"1 CHAN"_qs, u"2 TIME 10:11:12"_qs}));
             // 30 DEC 1899 is day 0 of the day count that Delphi and OLE use for dates. A change
             // with a time alone must not be saved as if it had happened on that day.
             EXPECT_EQ(count(out, "2 DATE 30 DEC 1899"), 0);
         }},
        {"change dates with a time before 30 DEC 1899",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 1800\n3 TIME 6:00:00\n0 @I2@ INDI\n"
         "1 NAME C /D/\n1 CHAN\n2 DATE 29 DEC 1899\n3 TIME 23:59:59\n0 @I3@ INDI\n1 NAME E /F/\n"
         "1 CHAN\n2 DATE 1 JAN 45\n3 TIME 18:30:00\n0 @S1@ SOUR\n1 TITL T\n1 CHAN\n"
         "2 DATE 31 DEC 1799\n3 TIME 0:00:01",
         [](const QStringList &out) {
             // Dates on the far side of that day 0, where a count of days turns negative while the
             // time of day still runs forward. 29 DEC 1899 at 23:59:59 is one second before it,
             // the place where a wrong sign would move the date by a day. The hour 6 also keeps
             // its single digit.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE 1 JAN 1800"_qs, u"3 TIME 6:00:00"_qs,
                                            u"2 DATE 29 DEC 1899"_qs, u"3 TIME 23:59:59"_qs,
                                            u"2 DATE 1 JAN 45"_qs, u"3 TIME 18:30:00"_qs}));
             // One second after midnight, the smallest time above zero that a change can have
             // here, on a day before the turning point.
             EXPECT_TRUE(inRecord(out, u"0 @S1@ SOUR"_qs,
                                  {u"2 DATE 31 DEC 1799"_qs, u"3 TIME 0:00:01"_qs}));
         }},
        {"continuation lines below lines read into fields or below a skipped level",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 DATE 1900\n2 RIN 7\n3 CONT more\n"
         "3 CONC text\n1 DEAT\n2 _PRI Y\n3 CONC x\n1 BURI\n2 DATE 1749\n4 CONT y\n1 CHR\n"
         "2 TEMP SLAKE\n3 CONT z\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 RELI Cath\n3 CONC olic",
         [](const QStringList &out) {
             // Never the type of the event the next read would make of them.
             for (const QString &line : out) EXPECT_FALSE(line.startsWith(u"2 TYPE")) << line.toStdString();
             // The lines that found no text to continue become notes, and the tag is part of the
             // note's text: the search is for a line that ends in "NOTE CONT more".
             for (const char *text : {"CONT more", "CONC text", "CONC x", "CONT y", "CONC olic"})
                 EXPECT_EQ(notes(out, text), 1) << text;
             // Below a value the writer writes as a line of its own, as read.
             EXPECT_TRUE(holdsInOrder(out, {u"2 TEMP SLAKE"_qs, u"3 CONT z"_qs}));
         }},
        {"dates and places below an attendee, an empty witness",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _WITN\n3 DATE 1900\n3 CONT x\n1 DEAT\n2 DATE 1950\n"
         "2 _WITN Hans\n3 DATE 1951\n1 BURI\n2 ASSO @I9@\n3 DATE 1960\n3 PLAC Kiel\n1 CHR\n"
         "2 _GODP Karl\n3 DATE 1890\n1 CREM\n2 _ASSO @#DJULIAN@\n3 AGE 30\n3 RELA Witness",
         [](const QStringList &out) {
             // No date or place of the event's own but its death's.
             EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                     [](const QString &l) { return l.startsWith(u"2 DATE") || l.startsWith(u"2 PLAC"); }),
                       1);
             // The date of the witness, 1951, must not take the place of the event's own 1950.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 DATE 1950"_qs}));
             // @#DJULIAN@ has the look of a pointer but is the form of a calendar mark, so the
             // value is kept as text and no person is linked. The role is written before the age
             // although the file has them the other way round.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CREM"_qs, u"2 _ASSO @#DJULIAN@"_qs, u"3 RELA Witness"_qs,
                                            u"3 AGE 30"_qs}));
             // The dates and places below the attendees are still in the save, each once; the
             // count above has shown that they are not the event's own.
             for (const char *value : {"1900", "1951", "1960", "Kiel", "1890", "x"})
                 EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                         [value](const QString &l) { return l.endsWith(QString::fromUtf8(value)); }),
                           1)
                     << value;
         }},
        {"lines below a place's link to a place record not in the file",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Bonn\n3 _LOC @L8@\n4 _X y\n5 _Z z",
         [](const QStringList &out) {
             // The link moves from below the place to beside it, one level up, and its lines move
             // along: "3 _LOC" becomes "2 _LOC", "4 _X y" becomes "3 _X y" and "5 _Z z" becomes "4
             // _Z z". A line left on its old level would hang on another one at the next read.
             EXPECT_TRUE(holdsInOrder(out, {u"2 PLAC Bonn"_qs, u"2 _LOC @L8@"_qs, u"3 _X y"_qs, u"4 _Z z"_qs}));
         }},
        {"a stray byte after a record's level",
         "0 @I1@ INDI\n1 NAME A /B/\n0\xC3 @I24@ INDI\n1 NAME E /F/\n2 GIVN E",
         [](const QStringList &out) {
             // Kept, or a note, as another program's record is: not the person its
             // save would make of it.
             const qsizetype at = out.indexOf(QRegularExpression(u"^0 .*@I24@ INDI$"_qs));
             // Fatal, because indexOf gives -1 when nothing matches and the next line uses the
             // result as an index.
             ASSERT_GE(at, 0);
             // The byte, no UTF-8, as Windows-1252 reads it.
             EXPECT_TRUE(out.at(at).contains(u"\u00C3 @"_qs)) << out.at(at).toStdString();
             // value gives an empty string past the end of the list, so a save that ends here
             // fails the check and does not stop the program.
             EXPECT_TRUE(out.value(at + 1).endsWith(u"NAME E /F/"));
             // The clean record line must be absent: with it, the next read would find a person
             // that the first read did not.
             EXPECT_FALSE(out.contains(u"0 @I24@ INDI"_qs));
         }},
        {"married names given as a surname or as a name",
         "0 @I1@ INDI\n1 NAME Mary /Jones/\n1 _MARNM /Smith/\n1 _MARNM Mary /Brown/\n"
         "1 NAME Ann /X/\n2 _MARNM /Y/\n2 _MARNM Z\n1 _AKAN Jo /Lee/",
         [](const QStringList &out) {
             // "/Smith/" is a surname alone and goes below the name as _MARNM without its slashes.
             // "Mary /Brown/" is a full name and becomes a NAME of its own with its parts. Both
             // forms below a name, with slashes and without, end up as the plain surname.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Mary /Jones/"_qs, u"2 _MARNM Smith"_qs,
                                            u"1 NAME Mary /Brown/"_qs, u"2 SURN Brown"_qs,
                                            u"1 NAME Ann /X/"_qs, u"2 _MARNM Y"_qs,
                                            u"2 _MARNM Z"_qs, u"1 NAME Jo /Lee/"_qs}));
         }},
        {"a medium's type below its format, a file name as a link's value",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE photos/anna.jpg\n1 OBJE\n2 FILE b.jpg\n3 FORM jpg\n"
         "4 TYPE photo\n2 TITL Bee\n0 @M1@ OBJE\n1 FILE c.png\n2 FORM png\n3 TYPE document",
         [](const QStringList &out) {
             // (The file names are checked with the other values of exports.)
             EXPECT_TRUE(holdsInOrder(out, {u"2 FORM JPG"_qs, u"3 TYPE photo"_qs,
                                            u"2 TITL Bee"_qs}));
             // In the media record the format is on level 2 and the kind on level 3, one level
             // higher than below a person's own OBJE; the kind follows the format in both places.
             EXPECT_TRUE(holdsInOrder(out, {u"2 FORM PNG"_qs, u"3 TYPE document"_qs}));
         }},
        {"characters cut in two by CONC lines",
         "0 @I1@ INDI\n1 NAME A /M\xC3\n2 CONC \xBCller/\n1 BIRT\n2 PLAC K\xC3\n3 CONC \xB6ln\n"
         "1 TITL Dr\xC3\n2 CONC \xA9\n1 NOTE \xF0\x9F\n2 CONC \x98\x80!\n"
         "0 @N1@ NOTE Z\xC3\n1 CONC \xBCrich \xE6\x9D\n1 CONC \xB1\xE4\xBA\xAC",
         [](const QStringList &out) {
             for (const char *line : {"NOTE Z\u00FCrich \u6771\u4EAC", "1 NAME A /M\u00FCller/",
                                      "2 PLAC K\u00F6ln", "1 TITL Dr\u00E9"})
                 EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                         [line](const QString &l) {
                                             // The end of the line is compared, so the note may
                                             // stand in a record or inline, while the other texts
                                             // bring their level with them.
                                             return l.endsWith(QString::fromUtf8(line));
                                         }),
                           1)
                     << line;
             // A character of four bytes, cut in the middle. In a QString it takes two code units,
             // so it also tests that the pair stays together.
             EXPECT_EQ(notes(out, "\U0001F600!"), 1);
         }},
        {"ANSEL diacritics at the end of a line before a CONC line",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Hans /M\xE8\n2 CONC uller/\n1 NOTE Z\xE8\n"
         "2 CONC urich\n0 @N1@ NOTE Br\xE8\n1 CONC uder",
         [](const QStringList &out) {
             // ANSEL puts a diacritic before its letter: \xE8 is the umlaut mark at the end of one
             // line, and its "u" begins the next. The mark has to wait for the joined text, or it
             // would be left without a letter.
             EXPECT_EQ(count(out, "1 NAME Hans /M\u00FCller/"), 1);
             EXPECT_EQ(notes(out, "Z\u00FCrich"), 1);
             EXPECT_EQ(notes(out, "Br\u00FCder"), 1);
         }},
        {"a submitter's note under a tag that runs on past NOTE",
         "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME Anna\n1 NOTES Sub one\n1 COMMENT Sub two\n"
         "1 NOTE Sub three\n1 RIN 1",
         [](const QStringList &out) {
             // The search is for the text alone, since the lines come from three different tags;
             // one line each means that none was read as both a note and an unknown line.
             for (const char *text : {"Sub one", "Sub two", "Sub three"})
                 EXPECT_EQ(out.filter(QString::fromLatin1(text)).size(), 1) << text;
         }},
        {"ANSEL marks inside tags, a record's and the trailer's too",
         // A mark goes before its letter in ANSEL, after it in a save: read by its
         // bytes, a tag would become a known one in the save ("DATE\u0301").
         QByteArray("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DAT\xE2\xE8" "E 1850\n"
                    "3 STAT c\n1 AF\xE8N RS4N\n1|SOU\xE2\xE8R Book\n2 NOTE Page 3\n0 @I2@ IND\xFEI\n"
                    "1 NAME C /D/\n0 TRL\xE8R")
             .replace('|', '\0'),
         [](const QStringList &out) {
             // The marks inside DATE and AFN are left out when the tag is read. The status c below
             // the date is taken into it as ABT, which shows that the DATE line was understood and
             // not merely kept.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"2 DATE ABT 1850"_qs, u"1 AFN RS4N"_qs}));
             // The mark stands inside INDI itself. Without the tag there would be no second
             // person, and its name would go to the record before.
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs, {u"1 NAME C /D/"_qs}));
             // SOUR with a text in place of a pointer gives a source with that title, which proves
             // that the tag was read in spite of the NUL and the marks in that line.
             EXPECT_EQ(count(out, "1 TITL Book"), 1);
         }},
        {"a Mac file's no-break space between the level, the tag and the value",
         "0 HEAD\n1 CHAR MACINTOSH\n0 @I1@ INDI\n1 NAME A /B/\n1 _X\xCAY z\n1 BIRT\n"
         "2 \xCA\x01" "DATE 1901\n2\xCAPLAC Bonn\xCA\n1 NOTE a\xCA" "b",
         [](const QStringList &out) {
             // In the Mac character set the byte \xCA is the no-break space. Between the tag and
             // the value it does the work of the blank, so the tag is _X and the value "Y z".
             EXPECT_EQ(count(out, "1 _X Y z"), 1);
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 DATE 1901"_qs, u"2 PLAC Bonn"_qs}));
             EXPECT_EQ(notes(out, "a b"), 1);
         }},
        {"an ANSI file's no-break spaces in the heads of lines", headBlanks("ANSI", "\xA0"), headBlanksKept},
        {"an IBMPC file's no-break spaces in the heads of lines", headBlanks("IBMPC", "\xFF"), headBlanksKept},
        {"a UTF-8 file's no-break spaces in the heads of lines", headBlanks("UTF-8", "\xC2\xA0"), headBlanksKept},
        {"a UTF-8 file's stray bytes 0xA0 in the heads of lines, one before the set is named",
         "0 HEAD\n1\xA0" "CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 _X\xA0" "Y z\n1 BIRT\n2 D\xA0\xA0" "ATE 1900\n"
         "1 _F\xC2\xA0" "REL x\xA0",
         [](const QStringList &out) {
             // The first no-break byte stands in the very line that names the set, so it has to be
             // understood before the set is known. One line with CHAR means that the line was read
             // and not kept as unknown data in addition to the one the writer makes.
             EXPECT_EQ(out.filter(u"CHAR"_qs).size(), 1) << out.join(u'\n').toStdString();
             // The first stray byte after a tag ends the tag, and later ones belong to the value:
             // "D\xA0\xA0ATE 1900" is the tag D with a value that begins with a no-break space. It
             // is not put together to DATE.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs,
                                  {u"1 _X Y z"_qs, u"2 D \u00A0ATE 1900"_qs, u"1 _F REL x\u00A0"_qs}));
         }},
        {"lines of other programs longer than a line, a tag longer than a line, a long postal code",
         person + "1 _XYZ " + QByteArray("word ").repeated(60) + "END\n1 _" + QByteArray(300, 'X') +
             " Fischer\n1 BIRT\n2 " + QByteArray(300, 'P') + "\n1 RESI\n2 PLAC @P3@\n2 POST 28195" +
             QByteArray("Place, ").repeated(40) + "end\n3 CONC  ",
         [](const QStringList &out) {
             // The search is case-sensitive, so "END" finds the end of the unknown line and not
             // the "end" of the postal code.
             EXPECT_EQ(out.filter(u"END"_qs).size(), 1);
             // Asks for the name without its first letter, which leaves open in which line the F
             // stands when so long a tag pushes the value beyond the length of a line.
             EXPECT_EQ(out.filter(u"ischer"_qs).size(), 1);
             // The 300 letters must stand unbroken in one line. Cut in two, the first part would
             // be read as another tag the next time.
             EXPECT_EQ(out.filter(QString(300, u'X')).size(), 1);
             EXPECT_EQ(out.filter(QString(300, u'P')).size(), 1);
             EXPECT_EQ(out.filter(u"Place, end"_qs).size(), 1);
         }},
        {"known tags lengthened past a line's end",
         person + "1 FACT" + QByteArray(300, 'T') + " Fischer\n1 OCCU" + QByteArray(300, 'U') +
             " Smith\n1 EVEN" + QByteArray(300, 'E') + "\n1 _MILT" + QByteArray(300, 'M') + " Navy\n0 @L1@ _LOC\n"
             "1 NAME Berlin\n1 ABBR" + QByteArray(300, 'A') + " Berlin",
         [](const QStringList &out) {
             // The tags begin like known ones, FACT, OCCU, EVEN, _MILT and ABBR, and go on for 300
             // letters more. The whole run must be found, so none of them was cut down to the
             // known tag at its start.
             for (const QString &end : {QString(300, u'T'), QString(300, u'U'), QString(300, u'E'), QString(300, u'M'),
                                        QString(300, u'A') + u" Berlin"_qs})
                 EXPECT_EQ(out.filter(end).size(), 1) << out.join(u'\n').toStdString();
             // As above, the first letter of the value is left out of the search.
             for (const QString &v : {u"ischer"_qs, u"mith"_qs, u"avy"_qs})
                 EXPECT_EQ(out.filter(v).size(), 1) << v.toStdString();
         }},
        {"child relations going on in CONC lines or of a tag beyond ASCII, task lines longer than a line",
         "0 @I1@ INDI\n1 FAMC @F1@\n2 _MREL " + QByteArray("word ").repeated(40) + "FIN\n3 CONC ish\n0 @F1@ FAM\n1 CHIL @I1@\n2 _FREL " + QByteArray("word ").repeated(40) + "END\n3 CONC more\n1 CHIL @I2@\n"
         "2 _MREL\xC3\xA9 5\n1 CHIL @I3@\n2 _FREL\xC2\x85 foster\n1 CHIL @I4@\n2 PEDI " + QByteArray("Biological ").repeated(30) +
             "\n3 CONC more\n0 _TASK\n1 TITL T\n1 TEXT t\n1 _AUTOTEXT " + QByteArray("Place, ").repeated(40) + "end\n1 _XYZ " +
             QByteArray("x ").repeated(140) + "y\n0 CHAR" + QByteArray("word ").repeated(60) + "LAST",
         [](const QStringList &out) {
             // "END" closes the long value and "more" stands in the CONC line after it. They must
             // meet without a blank or a line break between them, wherever the writer has wrapped
             // the line.
             EXPECT_EQ(out.filter(u"ENDmore"_qs).size(), 1);
             EXPECT_EQ(out.filter(u"FINish"_qs).size(), 1);
             // With a letter or control character beyond ASCII at its end the tag is no longer
             // _MREL, and the line is kept with that character instead of being read as a
             // relation.
             EXPECT_EQ(out.filter(u"_MREL\u00E9 5"_qs).size(), 1);
             EXPECT_EQ(out.filter(u"_FREL\u0085 foster"_qs).size(), 1);
             EXPECT_EQ(out.filter(u"Place, end"_qs).size(), 1);
             EXPECT_EQ(out.filter(u"x y"_qs).size(), 1);
             EXPECT_EQ(out.filter(u"NOTE CONC"_qs).size(), 0); // no continuation made a note
             // A record of the tag CHAR on level 0 with a value longer than a line; its last word
             // must still follow the one before it.
             EXPECT_EQ(out.filter(u"word LAST"_qs).size(), 1);
         }},
        {"a further sex line that repeats the sex a first one of a word gave",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX Male\n1 SEX M\n0 @I2@ INDI\n1 NAME C /D/\n1 SEX Female\n1 SEX f\n1 SEX M",
         [](const QStringList &out) {
             // "Male" already gave the sex, so the line "SEX M" says nothing new and is not kept a
             // second time.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 SEX M"_qs}));
             EXPECT_EQ(count(out, "1 SEX M"), 2) << "one sex each, and the other sex as read";
             // "Female" and "f" give one line in the same way; the M that follows contradicts them
             // and is the second "SEX M" counted above.
             EXPECT_EQ(count(out, "1 SEX F"), 1);
         }},
        {"associations and attendees given by name",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ASSO Karl Roth\n2 RELA Godfather\n2 NOTE Kind\n1 BIRT\n"
         "2 ASSO Karl Roth\n3 RELA Witness\n3 NOTE Seen\n2 _ASSO Eva\n1 ASSO @I2@\n2 RELA Friend\n"
         "0 @I2@ INDI\n1 NAME C /D/",
         [](const QStringList &out) {
             // There is no person to link to, so the association keeps its name as the value, with
             // the role and the note below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 ASSO Karl Roth"_qs, u"2 RELA Godfather"_qs,
                                            u"2 NOTE Kind"_qs}));
             // An event's attendee by name keeps the tag it was read with, ASSO or _ASSO, while a
             // link to a person is written as _ASSO.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 ASSO Karl Roth"_qs,
                                            u"3 RELA Witness"_qs, u"3 NOTE Seen"_qs,
                                            u"2 _ASSO Eva"_qs}));
             // The link to a person among the associations by name is still an ordinary one on
             // level 1.
             EXPECT_TRUE(holdsInOrder(out, {u"1 ASSO @I2@"_qs, u"2 RELA Friend"_qs}));
         }},
        {"a line of only a no-break space in place of its tag",
         "0 @I1@ INDI\n1 NAME A /B/\n1 \xC2\xA0\n1 BIRT\n2 \xC2\xA0\n0 @L3@ _PLAC_DEFN\n1 \xC2\xA0\n"
         "0 @L4@ _LOC\n1 NAME Bonn\n1 \xC2\xA0\n2 _X y",
         [](const QStringList &out) {
             EXPECT_EQ(count(out, "0 @N1@ NOTE"), 0); // no note without text
         }},
        {"an attendee's citation",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 ASSO @I2@\n3 RELA Witness\n3 SOUR @S5@\n4 PAGE 5\n"
         "1 _GODF @I2@\n2 SOUR @S9@\n3 CONT x\n0 @I2@ INDI\n1 NAME C /D/\n0 @S5@ SOUR\n1 TITL Book",
         [](const QStringList &out) {
             // The file's only source is @S5@ and is saved as @S1@. The citation stays on level 3,
             // below the attendee, with its page on level 4.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA Witness"_qs,
                                            u"3 SOUR @S1@"_qs, u"4 PAGE 5"_qs}));
             // On level 2 it would be a citation of the birth itself.
             EXPECT_EQ(count(out, "2 SOUR @S1@"), 0);
             // The person's godparent link becomes an attendee one level deeper, so what stood
             // below it goes down by one as well: SOUR from level 2 to 3 and CONT from 3 to 4.
             EXPECT_TRUE(holdsInOrder(out, {u"3 RELA GODPARENT"_qs, u"3 SOUR @S9@"_qs,
                                            u"4 CONT x"_qs}));
         }},
        {"godparents of other programs",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODP @I2@\n1 BAPM\n2 _GODP @I3@\n2 _GODP Uncle Tom\n"
         "0 @I2@ INDI\n1 NAME C /D/\n0 @I3@ INDI\n1 NAME E /F/\n1 BAPM\n2 DATE 1900\n"
         "1 _GODP @I1@",
         [](const QStringList &out) {
             // The baptism of one without a christening.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I3@ INDI"_qs, u"1 BAPM"_qs, u"2 DATE 1900"_qs,
                                            u"2 _ASSO @I1@"_qs, u"3 RELA GODPARENT"_qs}));
             // inRecord also fails when the record is missing, so this check has its meaning from
             // the one above, which found @I3@. With a baptism at hand no christening may be made
             // up for the godparent.
             EXPECT_FALSE(inRecord(out, u"0 @I3@ INDI"_qs, {u"1 CHR"_qs}));
             // The baptism further on takes the godparent given before it.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I1@ INDI"_qs, u"1 BAPM"_qs, u"2 _ASSO @I2@"_qs,
                                            u"3 RELA GODPARENT"_qs, u"2 _ASSO @I3@"_qs,
                                            u"3 RELA GODPARENT"_qs}));
             EXPECT_FALSE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 CHR"_qs}));
             // The godparents are linked persons; a note that holds their pointer as text would
             // lose the link when ids change.
             EXPECT_EQ(count(out, "2 NOTE @I2@"), 0);
             EXPECT_EQ(count(out, "2 NOTE @I3@"), 0);
         }},
        {"stray bytes before a record line",
         "0 @I1@ INDI\n1 NAME A /B/\n\xEF\xBB\xBF" "0 @I2@ INDI\n1 NAME C /D/\n1 BIRT\n2 DATE 1901\n"
         "\xC2\xA0" "0 @I3@ INDI\n1 NAME E /F/\nx0 @I4@ INDI\n1 NAME G /H/\n\xA0 0 @I5@ INDI\n"
         "1 NAME I /J/",
         [](const QStringList &out) {
             // From here on one check for each kind of byte before the 0 of a record: none, a byte
             // order mark as left where files were joined, a no-break space, a letter, and a lone
             // \xA0 with a blank. A record missed here would add its name to the person before it.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 NAME A /B/"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs, {u"1 NAME C /D/"_qs, u"2 DATE 1901"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @I3@ INDI"_qs, {u"1 NAME E /F/"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @I4@ INDI"_qs, {u"1 NAME G /H/"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @I5@ INDI"_qs, {u"1 NAME I /J/"_qs}));
         }},
        {"stray bytes before lines within a record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /D/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n\xEF\xBB\xBF" "1 HUSB @I1@\n\xC2\xA0 1 WIFE @I2@\n1 MARR\n\x81" "2 DATE 1901\n"
         "\xEF\xBB\xBF" "2 _X y\n1 NOTE a\nb 2 CONT c",
         [](const QStringList &out) {
             // Before a line within a record the byte order mark, the no-break space and a stray
             // byte are passed over too, with or without a blank after them.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs,
                                  {u"1 HUSB @I1@"_qs, u"1 WIFE @I2@"_qs, u"2 DATE 1901"_qs}));
             // A letter with a blank and then "2 CONT c" is taken as text of the note: the whole
             // line goes on as a continuation, on level 1 below the note's record. Compare "x0
             // @I4@ INDI" in the case above, which is a record.
             EXPECT_EQ(count(out, "1 CONT b 2 CONT c"), 1); // text that merely looks like a line
         }},
        {"ids with a blank",
         "0 @I 1@ INDI\n1 NAME A /B/\n1 FAMS @F 1@\n0 @I2@ INDI\n1 NAME C /D/\n1 FAMS @F 1@\n"
         "0 @F 1@ FAM\n1 HUSB @I 1@\n1 WIFE @I2@\n0 @N 1@ NOTE Text\n",
         [](const QStringList &out) {
             // The blank belongs to the id, in the record and in the links alike. If the two were
             // read differently, the links would name nothing and would come back as read, with
             // the blank.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 NAME A /B/"_qs, u"1 FAMS @F1@"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 HUSB @I1@"_qs, u"1 WIFE @I2@"_qs}));
         }},
        {"an address line repeated in another case",
         "0 @R1@ REPO\n1 NAME Lib\n1 ADDR Paris\n2 CONT 1 Rue X\n2 CONT PARIS\n2 CONT Paris\n"
         "2 CITY Paris\n0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 ADDR Hof\n3 CONT hof",
         [](const QStringList &out) {
             // The city is given three times in different cases and once more as CITY. A
             // comparison that ignores case would drop lines as repeats; each has to stay as
             // written.
             EXPECT_TRUE(holdsInOrder(out, {u"1 ADDR Paris"_qs, u"2 CONT 1 Rue X"_qs,
                                            u"2 CONT PARIS"_qs, u"2 CONT Paris"_qs,
                                            u"2 CITY Paris"_qs}));
             // The same for an event's address of two lines.
             EXPECT_TRUE(holdsInOrder(out, {u"2 ADDR Hof"_qs, u"3 CONT hof"_qs}));
         }},
        {"a line without a level below an unknown line",
         "0 @I1@ INDI\n1 NAME C /D/\n1 _XYZ\n2 _ABC v\nQQ junk\n3 PLAC x\n1 SEX M\n"
         "0 @X1@ _THING\n1 _A b\nQQ junk2",
         [](const QStringList &out) {
             // The line without a level must not push a later one to level 10 here; no line in
             // this file has a level of two digits.
             for (const QString &line : out)
                 EXPECT_FALSE(line.startsWith(u"10 ")) << line.toStdString();
             // A line without a level continues the line before it, one level deeper: below "2
             // _ABC v" it becomes "3 CONT QQ junk". The next line keeps its own level 3 beside it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _XYZ"_qs, u"2 _ABC v"_qs, u"3 CONT QQ junk"_qs,
                                            u"3 PLAC x"_qs}));
             // Below a line of level 1 the same rule gives level 2.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _A b"_qs, u"2 CONT QQ junk2"_qs}));
         }},
        {"an event's id of another form and the time of its date",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 _UID 1234ABCD\n2 DATE 1 JAN 1900\n"
         "3 TIME 10:00\n1 DEAT\n2 DATE\n3 TIME 11:00\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n"
         "2 DATE 1920\n3 TIME 12:00\n2 _UID {1A2B}",
         [](const QStringList &out) {
             // The time stays below its date although _UID stood before the date in the file, and
             // the id that follows keeps its form. The death has a time without a date: the empty
             // DATE line must be written, as the time would otherwise have nothing to stand below.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 DATE 1 JAN 1900"_qs,
                                            u"3 TIME 10:00"_qs, u"2 _UID 1234ABCD"_qs,
                                            u"1 DEAT"_qs, u"2 DATE"_qs, u"3 TIME 11:00"_qs}));
             // In a family's event the date and its time come first again, and the id keeps its
             // braces.
             EXPECT_TRUE(holdsInOrder(out, {u"1 MARR"_qs, u"2 DATE 1920"_qs, u"3 TIME 12:00"_qs,
                                            u"2 _UID {1A2B}"_qs}));
             EXPECT_EQ(notes(out, "TIME 10:00"), 0);
         }},
        {"unknown lines of note records, one without text, before a line of no level",
         "0 @N5@ NOTE\n1 NAME Budic /de NANTES/\n2 SURN NANTES\n0 @N6@ NOTE Text\n1 _X y\n"
         "0 @I1@ INDI\n2 TYPE x",
         [](const QStringList &out) {
             // The first note has no text but holds lines, so its record must be written; N5 and
             // N6 become N1 and N2 in the order of the file.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @N1@ NOTE"_qs, u"1 NAME Budic /de NANTES/"_qs,
                                            u"2 SURN NANTES"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"0 @N2@ NOTE Text"_qs, u"1 _X y"_qs}));
         }},
        {"places on a person's own lines: blanks around one, an empty one, another after it",
         "0 @I1@ INDI\n1 NAME A /B/\n1 PLAC   Kiel \n1 PLAC\n0 @I2@ INDI\n1 NAME C /D/\n1 RESI\n"
         "2 PLAC Ulm\n2 DATE 1900\n1 PLAC Bonn\n1 EMAIL x@y",
         [](const QStringList &out) {
             // The place on the person's own line makes a residence, and the blanks around the
             // name are gone. The empty PLAC line after it must not disturb that place.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 RESI"_qs, u"2 PLAC Kiel"_qs}));
             // Ulm and Bonn both stay, one read from the residence and one from the person's line.
             // EMAIL moves from level 1 to level 2, below an event.
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs,
                                  {u"2 PLAC Ulm"_qs, u"2 DATE 1900"_qs, u"2 PLAC Bonn"_qs,
                                   u"2 EMAIL x@y"_qs}));
         }},
        {"unknown lines below a family's line that only gives its status",
         "0 @F1@ FAM\n1 DIV Y\n2 _MARNM /Smith/\n0 @F2@ FAM\n1 MARR NOT MARRIED\n2 _X a\n3 _Y b\n"
         "0 @F3@ FAM\n1 DIV N\n2 _Z c\n0 @F4@ FAM\n1 MARR Y\n2 _W d",
         [](const QStringList &out) {
             // "DIV Y" gives the family a status and no event with data. The unknown line below it
             // still needs a holder, or it would go away together with the value.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"2 _MARNM /Smith/"_qs}));
             // Two levels of unknown lines below a status word; the deeper one must keep its place
             // under the first.
             EXPECT_TRUE(inRecord(out, u"0 @F2@ FAM"_qs, {u"2 _X a"_qs, u"3 _Y b"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F3@ FAM"_qs, {u"2 _Z c"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F4@ FAM"_qs, {u"2 _W d"_qs}));
         }},
        {"a nickname on the person's own line after an empty name",
         "0 @I1@ INDI\n1 NAME\n1 NICK Hansi G25\n0 @I2@ INDI\n1 NICK Bobby\n1 NAME Bob /Lee/",
         [](const QStringList &out) {
             // The empty name is written as "//", and the nickname becomes a name of its own with
             // the type "called". It is not put into the empty name before it.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs,
                                  {u"1 NAME //"_qs, u"1 NAME Hansi G25 //"_qs, u"2 TYPE called"_qs}));
             // The NAME line gives the primary name, saved first, though the NICK came first.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"1 NAME Bob /Lee/"_qs,
                                            u"1 NAME Bobby //"_qs, u"2 TYPE called"_qs}));
             EXPECT_FALSE(out.contains(u"2 TYPE aka"_qs));
         }},
        {"unknown lines with blanks around their values, without a value, or naming a person",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _X   padded  \n2 _Y  inner \n1 _E\n2 _F v\n"
         "1 _G @I2@\n2 _H w\n1 _K plain\n0 @I2@ INDI\n1 NAME C /D/\n1 BIRT\n2 _L  at\n3 _M x",
         [](const QStringList &out) {
             // One blank after the tag divides it from the value; the others belong to the value.
             // "1 _X   padded  " therefore keeps two blanks in front and two at the end, and a
             // reader that trimmed would change the line with the first save.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _X   padded  "_qs, u"2 _Y  inner "_qs, u"1 _E"_qs,
                                            u"2 _F v"_qs, u"1 _G @I2@"_qs, u"2 _H w"_qs,
                                            u"1 _K plain"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 _L  at"_qs, u"3 _M x"_qs}));
         }},
        {"a link to nothing with an id of 3,000 characters",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2" +
             QByteArray(2998, 'x') + "@\n1 _KIN @I3" + QByteArray(2998, 'y') + "@",
         [](const QStringList &out) {
             // "I2" and 2,998 letters make an id of 3,000 characters. A pointer cannot go on in a
             // CONC line: cut in two it would be text at the next read, so it is written whole,
             // however long the line gets.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs,
                                  {u"1 CHIL @I2"_qs + QString(2998, u'x') + u'@'}));
         }},
        {"links to nothing below change dates' times, change dates, events and sources",
         "0 HEAD\n1 CHAR UTF-8\n1 NOTE Head\n0 @F1@ FAM\n1 CHAN\n2 DATE 29 MAR 2016\n"
         "3 TIME 00:16:46\n4 NOTE @N1@\n5 CONT more\n5 CONC text\n0 @I1@ INDI\n1 NAME A /B/\n"
         "1 BIRT\n2 NOTE @N3@\n2 OBJE @M1@\n2 CHAN\n3 DATE 2 JAN 2000\n4 TIME 09:00\n"
         "5 OBJE @M2@\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 01:02:03\n4 SOUR @S8@\n2 NOTE @N2@\n"
         "1 NOTE Own\n0 @S1@ SOUR\n1 TITL T\n1 NOTE @N6@\n1 REPO @R1@\n2 NOTE @N7@\n"
         "1 CHAN\n2 DATE 3 JAN 2000\n3 TIME 02:00\n4 NOTE @N8@\n0 @N20@ NOTE Record",
         [](const QStringList &out) {
             // Below the change line, as a time the model holds leaves them.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"3 TIME 00:16:46"_qs,
                                            u"2 NOTE @N1@"_qs, u"3 CONT more"_qs,
                                            u"3 CONC text"_qs}));
             // Below an event the change date is one level deeper: OBJE goes from level 5, below
             // the time, to level 3, below CHAN. The record's own change date above moves its link
             // from level 4 to 2.
             EXPECT_TRUE(holdsInOrder(out, {u"4 TIME 09:00"_qs, u"3 OBJE @M2@"_qs}));
             // The same move for a source link; the note link of the change line itself was on
             // level 2 already.
             EXPECT_TRUE(holdsInOrder(out, {u"3 TIME 01:02:03"_qs, u"2 SOUR @S8@"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"3 TIME 02:00"_qs, u"2 NOTE @N8@"_qs}));
             // Ordinary notes beside the links to nothing must not be doubled by the move.
             for (const char *text : {"Head", "Own", "Record"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"lines below a place's link or line of an event without a place name",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 DATE 1900\n3 _LOC @L9@\n4 CONC x\n1 BIRT\n"
         "2 TYPE t\n3 _LOC @L8@\n4 _X y\n1 DEAT\n2 PLAC\n3 _LOC @L7@\n4 CONC z\n1 BURI\n2 PLAC\n"
         "3 _Q q\n3 NOTE Place note\n1 CREM\n2 PLAC Kiel\n3 _LOC\n4 CONC w\n0 @L1@ _LOC\n1 NAME Ulm",
         [](const QStringList &out) {
             // Below a date or a type a place link is theirs, no place of the event.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 DATE 1900"_qs, u"3 _LOC @L9@"_qs,
                                            u"4 CONC x"_qs}));
             // The link stood below the type and stays there, on level 3 with its line on level 4.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 TYPE t"_qs, u"3 _LOC @L8@"_qs,
                                            u"4 _X y"_qs}));
             // Here the place link is below a PLAC line without a name. That empty line has to be
             // written to carry it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 PLAC"_qs, u"3 _LOC @L7@"_qs, u"4 CONC z"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 BURI"_qs, u"2 PLAC"_qs, u"3 _Q q"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 CREM"_qs, u"2 PLAC Kiel"_qs, u"4 CONC w"_qs}));
             // A note below an empty place is kept once, wherever it is attached.
             EXPECT_EQ(notes(out, "Place note"), 1);
         }},
        {"godparents before the christening or baptism they belong to",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODP @I2@\n2 RELA Godmother\n1 _GODP Karl Roth\n2 RELA Godfather\n1 BAPM\n"
         "2 DATE 1899\n1 CHR\n2 DATE 1900\n2 _GODP @I3@\n0 @I2@ INDI\n1 NAME C /D/\n1 _GODP @I1@\n"
         "1 BAPM\n2 DATE 1901\n0 @I3@ INDI\n1 NAME E /F/\n1 _GODP @I1@\n1 CAUS Fever",
         [](const QStringList &out) {
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I1@ INDI"_qs, u"1 BAPM"_qs, u"2 DATE 1899"_qs,
                                            u"1 CHR"_qs, u"2 DATE 1900"_qs, u"2 _ASSO @I2@"_qs,
                                            u"3 RELA GODPARENT"_qs, u"2 _ASSO @I3@"_qs,
                                            u"3 RELA GODPARENT"_qs, u"0 @I2@ INDI"_qs}));
             // Only a person without either event may get a christening made for it, and the first
             // person has one from the file. Exact lines are counted, so the two baptisms do not
             // matter.
             EXPECT_EQ(count(out, "1 CHR"), 2); // the first person's and the third's
             // The second person has a baptism but no christening, so the godparent read before it
             // waits for the baptism; the person above, who has both, got it at the christening.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"1 BAPM"_qs, u"2 DATE 1901"_qs,
                                            u"2 _ASSO @I1@"_qs, u"0 @I3@ INDI"_qs}));
             EXPECT_FALSE(inRecord(out, u"0 @I2@ INDI"_qs, {u"1 CHR"_qs}));
             // One without either gets a christening for its godparent.
             EXPECT_TRUE(inRecord(out, u"0 @I3@ INDI"_qs, {u"1 CHR"_qs, u"2 _ASSO @I1@"_qs}));
             // Without a person to link, the godparent becomes a note made of a label, the name
             // and, in brackets, the role that stood below.
             EXPECT_EQ(notes(out, "Godfather/Godmother: Karl Roth (Godfather)"), 1);
             // A role below a godparent's link, which the attendee does not hold, stays
             // below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs,
                                            u"3 RELA Godmother"_qs, u"2 _ASSO @I3@"_qs}));
         }},
        {"citations below notes of names, sources, repositories and citations",
         "0 @I1@ INDI\n1 NAME A /B/\n2 NOTE Name note\n3 SOUR @S1@\n4 PAGE 5\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 SOUR @S1@\n3 NOTE Citation note\n4 SOUR @S1@\n"
         "5 PAGE 7\n0 @S1@ SOUR\n1 TITL T\n1 NOTE Source note\n2 SOUR @S1@\n3 PAGE 8\n"
         "0 @R1@ REPO\n1 NAME Lib\n1 NOTE Repository note\n2 SOUR @S1@\n3 PAGE 9",
         [](const QStringList &out) {
             // Each note's record holds its citation.
             for (const auto &[text, page] : {std::pair{"Name note", "2 PAGE 5"},
                                              {"Citation note", "2 PAGE 7"},
                                              {"Source note", "2 PAGE 8"},
                                              {"Repository note", "2 PAGE 9"}}) {
                 // The first pair of the list is written out in full because it fixes the type of
                 // the others. Each note was inline in the file and is saved as a record of its
                 // own.
                 EXPECT_EQ(notes(out, text), 1) << text;
                 // The number of the note is left open, since it follows from the order in which
                 // notes are met. The text has no characters with a meaning in a regular
                 // expression and can go into the pattern as it is.
                 const qsizetype at = out.indexOf(QRegularExpression(
                     u"^0 @N\\d+@ NOTE "_qs + QString::fromUtf8(text) + u'$'));
                 // Fatal, as the next line counts from at. It ends the check of this case and not
                 // the whole test.
                 ASSERT_GE(at, 0) << text;
                 // The two lines directly after the record's line, which holdsInOrder could not
                 // show. The levels fall with the move into a record: a citation on level 3 or 4
                 // of the file is now on level 1 and its page on level 2.
                 EXPECT_EQ(out.mid(at + 1, 2), QStringList({u"1 SOUR @S1@"_qs, QString::fromUtf8(page)}))
                     << text;
             }
         }},
        {"a time before the change date with a line without a level below it",
         "0 @F1@ FAM\n1 CHAN\n3 TIME 00:24:42\nx @I203@ INDI\n2 DATE 11 MAY 2020\n3 TIME 18:49:22",
         [](const QStringList &out) {
             // The line beginning with x has no level. It becomes a CONT line on level 2, below
             // the change, after the date that was read later.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHAN"_qs, u"2 DATE 11 MAY 2020"_qs,
                                            u"2 CONT x @I203@ INDI"_qs}));
         }},
        {"a line of a level of three digits below one of level 99",
         "0 @F1@ FAM\n1 _X a\n99 _Y b\n100 CALN 13B\n0 @I1@ INDI\n1 NAME A /B/\n1 _Z\n99 NOTE n\n"
         "100 CONT t",
         [](const QStringList &out) {
             // Levels go up to 99. A deeper line cannot be written one level down, as a number of
             // three digits is not read as a level.
             for (const QString &line : out)
                 EXPECT_FALSE(line.startsWith(u"100 ")) << line.toStdString();
             // So the whole line, its number included, becomes the text of a CONT line on level
             // 99. Read again, it is plain text and stays so.
             EXPECT_TRUE(holdsInOrder(out, {u"99 _Y b"_qs, u"99 CONT 100 CALN 13B"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"99 NOTE n"_qs, u"99 CONT 100 CONT t"_qs}));
         }},
        {"lines below a place record's postal code and map that give none",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n0 @L1@ _LOC\n1 NAME Kiel\n1 POST\n"
         "2 _X post below\n1 MAP\n2 _Y map below\n0 @L2@ _LOC\n1 NAME Ulm\n1 POST 89073\n2 _Z z\n",
         [](const QStringList &out) {
             // POST and MAP have no value to save, but each holds a line. Both must be written
             // empty, for the lines below would otherwise fall to the place's name.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Kiel"_qs, u"1 POST"_qs, u"2 _X post below"_qs,
                                            u"1 MAP"_qs, u"2 _Y map below"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Ulm"_qs, u"1 POST 89073"_qs, u"2 _Z z"_qs}));
         }},
        {"marriage witnesses before the marriage they belong to",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 _MWITN @I2@\n1 _RWITN @I2@\n1 MARR\n2 DATE 1920\n1 _RMARR\n"
         "2 DATE 1921\n0 @F2@ FAM\n1 _MWITN @I1@\n1 MARR Y\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n"
         "0 @I2@ INDI\n1 NAME C /D/",
         [](const QStringList &out) {
             // The marriage and the _RMARR of the first family. The second family's line is "1
             // MARR Y", another text, and is not counted.
             EXPECT_EQ(count(out, "1 MARR"), 2);
             // Both witness lines come before either marriage and name the same person. _MWITN
             // goes to the marriage of 1920 and _RWITN to that of 1921, so the tag decides and not
             // the position.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 MARR"_qs, u"2 DATE 1920"_qs,
                                            u"2 _ASSO @I2@"_qs, u"3 RELA WITNESS_OF_MARRIAGE"_qs,
                                            u"1 MARR"_qs, u"2 DATE 1921"_qs, u"2 _ASSO @I2@"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F2@ FAM"_qs, u"1 MARR Y"_qs, u"2 _ASSO @I1@"_qs}));
         }},
        {"pedigrees and reference numbers the model does not hold",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@\n2 PEDI sealing\n2 STAT proven\n1 RIN 5\n1 RIN 6\n"
         "1 AFN X1\n1 AFN X2\n1 PEDI step\n0 @F1@ FAM\n1 CHIL @I1@",
         [](const QStringList &out) {
             // The pedigree is a word the model has no value for; it stays below the link with the
             // status line after it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC @F1@"_qs, u"2 PEDI sealing"_qs, u"2 STAT proven"_qs}));
             // The second value of each field must neither replace the first nor vanish, and the
             // PEDI line on the person's own level is not moved to the family link.
             for (const char *line : {"1 RIN 5", "1 RIN 6", "1 AFN X1", "1 AFN X2", "1 PEDI step"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"citations below note links of sources and repositories",
         "0 @S1@ SOUR\n1 TITL T\n1 NOTE @N1@\n2 SOUR @S1@\n3 PAGE p1\n0 @R1@ REPO\n1 NAME Lib\n"
         "1 NOTE @N9@\n2 SOUR @S1@\n3 PAGE p2\n0 @N2@ NOTE two\n0 @N1@ NOTE one",
         [](const QStringList &out) {
             // The file's N2 comes first and is saved as @N1@, so the link to N1 reads @N2@. The
             // citation below the link has to follow that link and not the number.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @S1@ SOUR"_qs, u"1 NOTE @N2@"_qs, u"2 SOUR @S1@"_qs,
                                            u"3 PAGE p1"_qs}));
             // The repository's link leads nowhere: @N9@ stays, and so does the citation below it.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @R1@ REPO"_qs, u"1 NOTE @N9@"_qs, u"2 SOUR @S1@"_qs,
                                            u"3 PAGE p2"_qs}));
         }},
        {"coordinates and postal codes of events without a place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 DATE 1900\n3 MAP\n4 LATI N50.1\n4 LONG E7.2\n"
         "1 DEAT\n2 POST 999\n1 BURI\n2 PLAC\n3 MAP\n4 LONG W3\n3 NOTE Place note\n1 CHR\n"
         "2 _MAIDENHEAD JO62\n1 BIRT\n2 POST 111\n2 PLAC Kiel\n1 CREM\n2 _LOC @L9@\n2 MAP\n"
         "3 LATI N50.25\n1 EMIG\n2 PLAC @P9@\n2 POST 222",
         [](const QStringList &out) {
             // Coordinates below a date are the date's.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 DATE 1900"_qs, u"3 MAP"_qs,
                                            u"4 LATI N50.1"_qs, u"4 LONG E7.2"_qs}));
             // A postal code without a place needs an empty PLAC line to stand below, one level
             // deeper than in the file.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 PLAC"_qs, u"3 POST 999"_qs}));
             // The longitude alone, without a latitude, is kept under MAP as it is.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BURI"_qs, u"2 PLAC"_qs, u"3 MAP"_qs, u"4 LONG W3"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 PLAC"_qs, u"3 _MAIDENHEAD JO62"_qs}));
             // Their place link names no place record.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CREM"_qs, u"2 PLAC"_qs, u"3 MAP"_qs, u"4 LATI N50.25"_qs}));
             // The link @P9@ names no place, but the line is there to carry the postal code, so no
             // empty PLAC is needed.
             EXPECT_TRUE(holdsInOrder(out, {u"1 EMIG"_qs, u"2 PLAC @P9@"_qs, u"3 POST 222"_qs}));
             // A place takes its postal code, wherever the line stood.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Kiel"_qs, u"1 POST 111"_qs}));
             EXPECT_EQ(notes(out, "Place note"), 1);
         }},
        {"other programs' marks of note and media records",
         person + "1 NOTE @N1@\n1 OBJE\n2 FILE a.jpg\n2 _PHOTO_RIN MH:P5\n0 @N1@ NOTE Text\n"
                  "1 COLR red\n1 PRIN MH:1\n0 @N2@ NOTE\n1 COLR blue\n0 @M1@ OBJE\n1 FILE b.jpg\n"
                  "1 _FILESIZE 1234\n1 _SENS N\n1 _PHOTO_RIN MH:P6",
         [](const QStringList &out) {
             // Some of these stood below inline objects or in records of other kinds, with values
             // of the same form. The exact lines, each once, show that none was given to a
             // neighbour.
             for (const char *line : {"1 PRIN MH:1", "1 _FILESIZE 1234", "1 _SENS N", "1 _PHOTO_RIN MH:P6"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"records with more than one record number",
         person + "1 FAMS @F1@\n1 NOTE @N1@\n1 SOUR @S1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 RIN 17\n"
                  "1 RIN 18\n0 @N1@ NOTE Text\n1 RIN 27\n1 RIN 28\n0 @S1@ SOUR\n1 TITL T\n1 RIN 37\n"
                  "1 RIN 38\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Lib\n1 RIN 47\n1 RIN 48\n"
                  "0 @T1@ _TODO\n1 TITL Ask\n1 RIN MH:5",
         [](const QStringList &out) {
             // Two numbers for each kind of record. A field with room for one would keep the first
             // or the last, so both are asked for; the task's number has letters, which a numeric
             // field would lose.
             for (const char *line : {"1 RIN 17", "1 RIN 18", "1 RIN 27", "1 RIN 28", "1 RIN 37",
                                      "1 RIN 38", "1 RIN 47", "1 RIN 48", "1 RIN MH:5"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"grid locators of places, and texts that are none",
         person + "1 BURI\n2 PLAC Luebeck\n2 _MAIDENHEAD JO53\n1 CREM\n2 _MAIDENHEAD ZZ99\n1 DEAT\n"
                  "2 PLAC Kiel\n2 _MAIDENHEAD near the church",
         [](const QStringList &out) {
             // The letters of a Maidenhead field run from A to R, so ZZ99 is no locator, unlike
             // JO53. Text that cannot be turned into a position stays the line it was.
             EXPECT_EQ(count(out, "2 _MAIDENHEAD ZZ99"), 1);
             EXPECT_EQ(count(out, "2 _MAIDENHEAD near the church"), 1);
         }},
        {"events with more than one agency",
         person + "1 BIRT\n2 AGNC Registry office\n2 SITE St. Mary\n1 BURI\n2 _SITE Old yard\n"
                  "2 AGNC Parish",
         [](const QStringList &out) {
             // "_SITE Old yard" comes first and is read as the burial's agency, so it is saved as
             // AGNC with Parish after it. In the birth AGNC comes first, and SITE keeps its own
             // tag.
             for (const char *line : {"2 AGNC Registry office", "2 SITE St. Mary", "2 AGNC Old yard",
                                      "2 AGNC Parish"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"media kinds and types of objects",
         person + "1 OBJE\n2 FILE a.gif\n2 MEDI book\n2 TYPE photo\n2 _TYPE other\n0 @M1@ OBJE\n"
                  "1 FILE b.jpg\n1 TYPE scan",
         [](const QStringList &out) {
             // The inline object becomes a media record, so its lines rise from level 2 to level
             // 1. Three lines name some kind of medium and none may take the place of another.
             for (const char *line : {"1 MEDI book", "1 TYPE photo", "1 _TYPE other", "1 TYPE scan"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"life stories marked as such below events with a type",
         person + "1 EVEN\n2 CONT more\n2 CONC  text\n2 TYPE Lebenslauf\n1 EVEN School years\n"
                  "2 TYPE Lebenslauf",
         [](const QStringList &out) { EXPECT_EQ(count(out, "2 TYPE Lebenslauf"), 2); }},
        {"child links to nothing, one repeated with a pedigree",
         "0 @F1@ FAM\n1 CHIL @I6@\n1 CHIL @I7@\n1 CHIL @I7@\n2 PEDI adopted",
         [](const QStringList &out) {
             // As read: the pedigree is the repeat's.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I6@"_qs, u"1 CHIL @I7@"_qs, u"1 CHIL @I7@"_qs,
                                            u"2 PEDI adopted"_qs}));
         }},
        {"an event's fields below lines of one value",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ADDR 1 Main St\n2 FAX 555\n3 DATE 1 JAN 1900\n2 PHON 123\n"
         "3 CITY Kiel\n2 EMAIL a@b.de\n3 CONC .x\n1 PHON 77\n2 PLAC Ulm\n1 BIRT\n2 DATE 1850\n"
         "2 CAUS Fever\n3 DATE 2 FEB 1851\n2 AGNC Registry\n3 _X y\n3 CONC deeper\n"
         "2 FAX 777\n3 PLAC Rome\n2 ADDR Street 5\n3 PHON 9\n4 DATE 1852\n2 RELI Catholic\n"
         "3 AGE 30\n2 _UID 123\n3 TYPE Odd\n2 DATE 1850\n3 PLAC Pisa\n1 DEAT\n2 TYPE Sudden\n"
         "3 CAUS Heart\n2 AGE 80\n3 AGNC Office",
         [](const QStringList &out) {
             // An address on the person's own line becomes a residence, so its level goes from 1
             // to 2.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 ADDR 1 Main St"_qs}));
             // The date stood below the fax number and says nothing about when the person lived
             // there. The city below the phone number is no part of the address either.
             EXPECT_EQ(count(out, "2 DATE 1 JAN 1900"), 0);
             EXPECT_EQ(count(out, "3 CITY Kiel"), 0);
             EXPECT_EQ(count(out, "2 EMAIL a@b.de.x"), 1);
             // The birth keeps its own date. Several other dates stand deeper inside it, below the
             // cause and below an address.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 DATE 1850"_qs, u"1 DEAT"_qs}));
             // None of the deeper lines may appear on level 2, where the next read would take them
             // for the event's own fields.
             for (const char *line : {"2 DATE 2 FEB 1851", "2 PLAC Rome", "2 DATE 1852", "2 AGE 30",
                                      "2 TYPE Odd", "2 PLAC Pisa", "2 CAUS Heart", "2 AGNC Office"})
                 EXPECT_EQ(count(out, line), 0) << line;
             // Kept below the lines they stood below, where the writer writes those.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE 1850"_qs, u"3 PLAC Pisa"_qs, u"2 CAUS Fever"_qs,
                                            u"3 DATE 2 FEB 1851"_qs, u"2 FAX 777"_qs,
                                            u"3 PLAC Rome"_qs}));
             // A value the model holds, such as the age 80, is written in its own form as 80y and
             // still carries the line that stood below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 TYPE Sudden"_qs, u"3 CAUS Heart"_qs,
                                            u"2 AGE 80y"_qs, u"3 AGNC Office"_qs}));
             // Below a contact of an address, or a religion, they become notes.
             EXPECT_TRUE(holdsInOrder(out, {u"2 AGNC Registry"_qs, u"3 _X y"_qs}));
             // A CONC line apart from the value it stands below would go on with it.
             for (const char *text :
                  {"DATE 1 JAN 1900", "CITY Kiel", "DATE 1852", "AGE 30", "PLAC Ulm", "CONC deeper"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"attendees given by a pointer with text after it",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 _GODP @I4@x\n1 BIRT\n2 _WTN @I4@x\n3 RELA Witness\n"
         "2 ASSO @I4@ y\n2 _ASSO @I4@z\n3 RELA Friend\n2 _SHAR @I4@@\n2 _WITN @I4@x\n2 _GODP @I4@w\n"
         "0 @I4@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 _WTN @I4@v\n2 ASSO @I4@u\n"
         "1 _WITN @I4@t\n1 _MWITN @I4@s\n1 _RMARR\n1 _RWITN @I4@r",
         [](const QStringList &out) {
             // No attendee of the person: as read, or the note of a witness or godparent by name.
             EXPECT_EQ(count(out, "2 _ASSO @I2@"), 0);
             // "@I4@x" is no pointer because of the text after it. The save doubles the first @,
             // the GEDCOM form for an @ that is text, so that the next read does not take it for a
             // link either.
             EXPECT_TRUE(holdsInOrder(out, {u"2 _WTN @@I4@x"_qs, u"3 RELA Witness"_qs,
                                            u"2 _SHAR @@I4@@"_qs, u"2 _WTN @@I4@v"_qs}));
             // The tags of godparents and marriage witnesses turn a name into a labelled note,
             // here with the odd text as the name.
             for (const char *text : {"Godfather/Godmother: @I4@x", "Godfather/Godmother: @I4@w",
                                      "Marriage Witness: @I4@s", "Marriage Witness: @I4@r"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"lines below attendees' links of every tag and below their roles",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 ASSO @I2@\n3 RELA Witness\n4 DATE 1900\n"
         "2 _WITN @I2@\n3 ROLE x\n4 AGE 3\n2 _GODP @I2@\n3 DATE 1901\n1 _GODP @I2@\n2 DATE 1902\n"
         "0 @I2@ INDI\n1 NAME C /D/\n0 @F1@ FAM\n1 HUSB @I1@\n1 _MWITN @I2@\n2 DATE 1903\n1 MARR\n"
         "2 _WTN @I2@\n3 DATE 1904\n3 RELA W\n4 CAUS c\n2 _SHAR @I2@\n3 RELA V",
         [](const QStringList &out) {
             // The date below a godparent's link stays with the link on level 3 and is not the
             // date of the birth.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"3 RELA GODPARENT"_qs, u"3 DATE 1901"_qs}));
             // The person's own godparent line makes a christening, and the date moves down with
             // the link, from level 2 to level 3.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs,
                                            u"3 DATE 1902"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 MARR"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA W"_qs,
                                            u"3 DATE 1904"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA V"_qs}));
             // Lines below a role, or below a link that another tag named, are kept as notes with
             // the tag in the text.
             for (const char *text : {"DATE 1900", "AGE 3", "DATE 1903", "CAUS c"})
                 EXPECT_EQ(notes(out, text), 1) << text;
         }},
        {"values of 3,000 characters ending in a blank, in one line and in CONC lines",
         person + "1 OWNR " + QByteArray("abcd ").repeated(600) + "\n1 _X " +
             QByteArray("efgh ").repeated(40) + "\n2 CONC " + QByteArray("ijkl ").repeated(560) +
             "\n1 BIRT\n2 _Y " + QByteArray("mn  ").repeated(750) + "\n0 @S1@ SOUR\n1 TITL T\n1 OWNR " +
             QByteArray("op ").repeated(1000) + "\n1 NOTE " + QByteArray("qr ").repeated(1000),
         [](const QStringList &) {}},
        {"titled entries with a long title ending in a blank and lines of other tags",
         person + "1 _DIVERSES\n2 TITL Lehre " + QByteArray("word ").repeated(300) + "\n2 NOTE Abitur\n"
                  "2 DATE 1900\n3 NOTE deeper\n2 TITL Short\n3 CONC er \n",
         [](const QStringList &out) {
             // "Short" and "er " are joined before the blank at the end is dropped, which gives
             // "Shorter". The title of such an entry is saved as the event's type.
             EXPECT_EQ(count(out, "2 TYPE Shorter"), 1);
             // The date below a title is text of the entry, with its tag, and does not date an
             // event.
             EXPECT_EQ(notes(out, "DATE 1900"), 1);
         }},
        {"a marriage's or divorce's value beside a type that gives the status",
         "0 @F1@ FAM\n1 MARR civil\n2 TYPE NOT MARRIED\n1 MARR\n0 @F2@ FAM\n1 DIV Court\n2 TYPE N\n"
         "2 DATE 1920",
         [](const QStringList &out) {
             // The type gives the status, which goes to a line of its own. The value "civil" then
             // takes the free place of the type; both in one TYPE line would mix the two at the
             // next read.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 _STAT NOT MARRIED"_qs, u"1 MARR"_qs,
                                            u"2 TYPE civil"_qs}));
             // The divorce follows the same rule: its value becomes the type.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F2@ FAM"_qs, u"1 DIV"_qs, u"2 TYPE Court"_qs}));
         }},
        {"a bare divorce of a family never married, and a status line of no status word",
         "0 @F1@ FAM\n1 DIV\n1 MARR\n2 TYPE NOT MARRIED\n2 NOTE Banns\n0 @F2@ FAM\n1 _STAT UNCERTAIN\n"
         "1 DIV\n0 @F3@ FAM\n1 _STAT @N1@\n1 DIV N\n2 PLAC Bremen\n0 @N1@ NOTE x",
         [](const QStringList &out) {
             // The status stays where the events do not say otherwise.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs,
                                  {u"1 _STAT NOT MARRIED"_qs, u"1 MARR"_qs, u"1 DIV"_qs}));
             // A status word the model does not know stays as read, and the bare divorce beside it
             // does not replace it.
             EXPECT_TRUE(inRecord(out, u"0 @F2@ FAM"_qs, {u"1 _STAT UNCERTAIN"_qs, u"1 DIV"_qs}));
             // The file has no MARR line here. The save adds "MARR Y" to the divorce that was said
             // not to have been, which states that the family counts as married.
             EXPECT_TRUE(inRecord(out, u"0 @F3@ FAM"_qs, {u"1 DIV N"_qs, u"1 MARR Y"_qs}));
         }},
        {"citations whose data holds only blank text",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 SOUR @S1@\n3 PAGE 5\n3 _APID 1,6254::1\n3 DATA\n"
         "4 TEXT\n1 SOUR @S1@\n2 DATA\n3 TEXT \n4 CONT\n2 _APID 2\n1 DEAT\n2 SOUR @S1@\n3 DATA\n"
         "4 DATE 1900\n4 TEXT\n0 @S1@ SOUR\n1 TITL T",
         [](const QStringList &out) {
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 SOUR @S1@"_qs, u"3 PAGE 5"_qs,
                                            u"3 _APID 1,6254::1"_qs, u"1 DEAT"_qs, u"3 DATA"_qs,
                                            u"4 DATE 1900"_qs}));
             // The one that holds a date, of the death. The birth's had only blank text and is not
             // written, as an empty DATA line would be new data at each read.
             EXPECT_EQ(count(out, "3 DATA"), 1);
             // The person's own citation had a blank text of two lines, which is as empty as one.
             EXPECT_EQ(count(out, "2 DATA"), 0);
         }},
        {"further times of change dates and further dates of events",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 10:00:00\n3 TIME 10:00:00\n"
         "4 _X below\n3 TIME 11:00\n0 @I2@ INDI\n1 NAME C /D/\n1 BIRT\n2 DATE 1900\n3 TIME 08:00\n"
         "2 DATE 1901\n3 TIME 09:00\n1 RESI\n2 FROM 1900\n2 TO 1910\n2 DATE 1905\n1 CHAN\n"
         "2 TIME 07:00\n2 DATE 2 JAN 2000\n3 TIME 08:00:00",
         [](const QStringList &out) {
             // The same time given twice is not a repeat to be dropped: the line below the second
             // one needs it, and a third time follows.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I1@ INDI"_qs, u"1 CHAN"_qs, u"2 DATE 1 JAN 2000"_qs,
                                            u"3 TIME 10:00:00"_qs, u"3 TIME 10:00:00"_qs,
                                            u"4 _X below"_qs, u"3 TIME 11:00"_qs}));
             // FROM and TO lines make one date, and the DATE line after them stays as a further
             // one. In the change date the time on level 2 goes below the date and comes first,
             // before the time that was there.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE 1900"_qs, u"3 TIME 08:00"_qs, u"2 DATE 1901"_qs,
                                            u"3 TIME 09:00"_qs, u"2 DATE FROM 1900 TO 1910"_qs,
                                            u"2 DATE 1905"_qs, u"2 DATE 2 JAN 2000"_qs,
                                            u"3 TIME 07:00"_qs, u"3 TIME 08:00:00"_qs}));
         }},
        {"a further time of a change date that names a record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 29 MAR 2016\n3 TIME 13:08:18\n3 TIME @I2@\n"
         "0 @I2@ INDI\n1 NAME C /D/",
         [](const QStringList &out) {
             // Either level will do, but the link must be there exactly once. The second person
             // keeps the number 2, so the pointer reads the same as in the file.
             EXPECT_EQ(count(out, "2 TIME @I2@") + count(out, "3 TIME @I2@"), 1);
         }},
        {"a godparent by name below the link of an attendee",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODF @I2@\n2 _GODP Tante Erna\n1 NOTE n\n0 @I2@ INDI\n"
         "1 NAME C /D/\n1 CHR\n2 _ASSO @I1@\n3 RELA GODPARENT\n3 _GODP Onkel Karl",
         [](const QStringList &out) {
             // One string of the whole save, to count a text wherever in a line it stands; count
             // would need the exact line, and the form of these lines is left open.
             const QString all = out.join(u'\n');
             EXPECT_EQ(all.count(u"Tante Erna"_qs), 1) << all.toStdString();
             EXPECT_EQ(all.count(u"Onkel Karl"_qs), 1) << all.toStdString();
         }},
        {"an age that is no age, below a place or before the event's age",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Brem\n3 AGE en\n2 AGE 0y 2m\n1 DEAT\n"
         "2 AGE xx\n2 AGE 70y",
         [](const QStringList &out) {
             // As above: the place of the line may vary between a note and a kept line, but it may
             // be neither lost nor doubled.
             const QString all = out.join(u'\n');
             EXPECT_EQ(all.count(u"AGE en"_qs), 1) << all.toStdString();
             EXPECT_EQ(all.count(u"AGE xx"_qs), 1) << all.toStdString();
             // "xx" gives no age, so the field is still free when "70y" comes. That line must be
             // the event's age on level 2.
             EXPECT_EQ(count(out, "2 AGE 70y"), 1) << all.toStdString();
         }},
        {"further values of fields that hold one",
         "0 @I2@ INDI\n1 NAME C /D/\n1 SEX U\n1 _X y\n1 SEX F\n"
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n1 SEX F\n1 BIRT\n2 PLAC Kiel\n2 PLAC Bonn\n3 FORM City\n"
         "2 CAUS c1\n2 CAUS c2\n2 AGE 5\n2 AGE 6\n2 RESN privacy\n2 RESN locked\n1 SOUR @S1@\n"
         "2 PAGE p1\n2 PAGE p2\n2 QUAY 1\n2 QUAY 2\n2 EVEN BIRT\n2 EVEN DEAT\n1 OBJE\n2 FILE x.jpg\n"
         "3 FORM jpg\n3 FORM png\n3 TITL t1\n3 TITL t2\n0 @S1@ SOUR\n1 TITL T\n1 ABBR Ab1\n"
         "1 ABBR Ab2\n1 DATA\n2 AGNC Ag1\n2 AGNC Ag2\n2 EVEN BIRT\n3 DATE 1800\n3 DATE 1801\n"
         "3 PLAC P1\n3 PLAC P2\n0 @R1@ REPO\n1 NAME r1\n1 NAME r2\n0 @L1@ _LOC\n1 NAME Kiel\n"
         "1 POST 1\n1 POST 2\n1 MAP\n2 LATI N54.3\n2 LATI N54.4\n2 LONG E10.1",
         [](const QStringList &out) {
             // An unknown sex gives way to a known one.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs, {u"1 SEX F"_qs}));
             // The second value of each field is kept as a line of its own beside the first. I2
             // comes first in the file and is @I1@ in the save; the "SEX M" counted here is that
             // of the other person.
             for (const char *line : {"1 SEX M", "2 PLAC Bonn", "2 CAUS c2", "2 AGE 6",
                                      "2 RESN locked", "2 PAGE p2", "2 QUAY 2", "2 EVEN DEAT",
                                      "1 ABBR Ab2", "1 NAME r2", "1 POST 2", "2 LATI N54.4"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"media of call numbers with blanks after the word",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO @R1@\n2 CALN 12\n3 MEDI book  \n2 CALN 13\n3 MEDI Reel \n"
         "0 @R1@ REPO\n1 NAME Lib",
         [](const QStringList &out) {
             // The blanks at the end go. A word the reader knows is written in capitals as BOOK,
             // the other stays as "Reel".
             EXPECT_TRUE(holdsInOrder(out, {u"2 CALN 12"_qs, u"3 MEDI BOOK"_qs, u"2 CALN 13"_qs,
                                            u"3 MEDI Reel"_qs}));
         }},
        {"bare divorces before a divorce said not to have been",
         "0 @F1@ FAM\n1 DIV\n1 DIV N\n2 NOTE never filed\n2 DATE 1930\n0 @F2@ FAM\n1 DIV\n1 MARR\n"
         "1 DIV\n1 DIV N\n2 PLAC Kiel\n0 @F3@ FAM\n1 DIV N\n2 DATE 1931\n1 DIV N\n2 DATE 1932",
         [](const QStringList &out) {
             // The first, bare DIV line stays bare: the date of the divorce that was denied must
             // not move up to it.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 DIV"_qs, u"1 DIV N"_qs, u"2 DATE 1930"_qs,
                                            u"1 MARR Y"_qs}));
             // Here a marriage stands between the divorces. It is written before them, and the
             // place stays with the last.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F2@ FAM"_qs, u"1 MARR"_qs, u"1 DIV"_qs, u"1 DIV"_qs,
                                            u"1 DIV N"_qs, u"2 PLAC Kiel"_qs}));
             // Those that hold something keep their word.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F3@ FAM"_qs, u"1 DIV N"_qs, u"2 DATE 1931"_qs,
                                            u"1 DIV N"_qs, u"2 DATE 1932"_qs}));
         }},
        {"a source's owner and a marriage's value longer than a line, ending in a blank",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO @R1@\n1 OWNR Mr " + QByteArray("word ").repeated(300) +
             "\n0 @R1@ REPO\n1 NAME Lib\n0 @F1@ FAM\n1 MARR Place " + QByteArray("word ").repeated(40) +
             "\n2 CONC " + QByteArray("word ").repeated(260) + "\n2 TYPE NOT MARRIED",
         [](const QStringList &out) {
             // The status comes from the type, so the long value has to become the type of the
             // marriage, as in the shorter case above.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _STAT NOT MARRIED"_qs, u"1 MARR"_qs}));
             // Compares the beginning alone, since the rest of so long a value goes on in CONC
             // lines. One line means that the value was not saved a second time. That its blank at
             // the end survives is left to the fixed point.
             EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                     [](const QString &l) { return l.startsWith(u"2 TYPE Place word"); }),
                       1);
             // The owner comes out on a NAME line, as long and with the same blank at its end.
             EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                     [](const QString &l) { return l.startsWith(u"1 NAME Mr word"); }),
                       1);
         }},
        {"citations with lines below inline notes of repositories, sources and citations",
         "0 @R1@ REPO\n1 NAME Lib\n1 NOTE\n2 SOUR @S5@\n3 CHAN\n0 @S5@ SOUR\n1 TITL T\n1 NOTE\n"
         "2 SOUR @S5@\n3 CHAN\n1 NOTE Text\n2 SOUR @S5@\n3 _FOO x\n0 @I1@ INDI\n1 NAME A /B/\n"
         "1 SOUR @S5@\n2 NOTE\n3 SOUR @S5@\n4 PAGE 6\n2 NOTE Cited\n3 SOUR @S5@\n4 PAGE 7",
         [](const QStringList &out) {
             // Notes without text keep their citations too.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @N1@ NOTE"_qs, u"1 SOUR @S1@"_qs, u"2 CHAN"_qs,
                                            u"0 @N2@ NOTE"_qs, u"1 SOUR @S1@"_qs, u"2 CHAN"_qs,
                                            u"0 @N3@ NOTE Text"_qs, u"1 SOUR @S1@"_qs, u"2 _FOO x"_qs,
                                            u"0 @N4@ NOTE"_qs, u"1 SOUR @S1@"_qs, u"2 PAGE 6"_qs,
                                            u"0 @N5@ NOTE Cited"_qs, u"1 SOUR @S1@"_qs, u"2 PAGE 7"_qs}));
         }},
        {"other programs' titles with blanks or tabs around them, one of CONC lines, one given twice",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _TITL2  \t Graf\n1 _TITL3 \n2 CONC  von\n1 _TITL2 Dr\n"
         "2 CONC  med \n1 _TITL2 Prof",
         [](const QStringList &out) {
             // Blanks and tabs around a title go, those inside it stay: "Dr" and "  med " with its
             // separating blank taken off give "Dr med". The title given only in its CONC line is
             // "von", and the second _TITL2 does not overwrite the first.
             for (const char *title : {"1 TITL Graf", "1 TITL von", "1 TITL Dr med", "1 TITL Prof"})
                 EXPECT_EQ(count(out, title), 1) << title;
         }},
        {"statuses below dates that have a qualifier, a second date or words of their own",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CONF\n2 DATE Sept. 1900\n3 STAT ?\n1 RESI\n2 DATE 1850\n"
         "1 BIRT\n2 DATE BET 1840 AND 1845\n3 STAT ?\n1 DEAT\n2 DATE INT 1901 (x)\n3 STAT c\n"
         "1 BURI\n2 DATE 1902\n3 STAT ?\n3 STAT c",
         [](const QStringList &out) {
             // A status mark is put into a plain date: "1902" with "?" becomes "EST 1902", and the
             // second mark is left as a line. A date that already says BET, INT or has words of
             // its own cannot take it, so there the STAT line stays below.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE BET 1840 AND 1845"_qs, u"3 STAT ?"_qs, u"2 DATE 1850"_qs,
                                            u"2 DATE Sept. 1900"_qs, u"3 STAT ?"_qs, u"2 DATE INT 1901 (x)"_qs,
                                            u"3 STAT c"_qs, u"2 DATE EST 1902"_qs, u"3 STAT c"_qs}));
         }},
        {"times below a change date's time of a leading zero, with lines of other tags among them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 21 JUL 2008\n3 TIME 09:57:21\n4 TIME 10:11:12\n"
         "5 _X y\n4 _Y z\n4 TIME 01:00\n0 @F1@ FAM\n1 CHAN\n2 TIME 08:00\n3 TIME 1:00:00\n"
         "2 DATE 1 JAN 1850",
         [](const QStringList &out) {
             // Times below a time stay where they are, with their own lines. The line of another
             // tag goes below the change itself, from level 4 to 2, and so comes after the second
             // time.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE 21 JUL 2008"_qs, u"3 TIME 09:57:21"_qs,
                                            u"4 TIME 10:11:12"_qs, u"5 _X y"_qs, u"4 TIME 01:00"_qs,
                                            u"2 _Y z"_qs}));
             // The change time moves from level 2 to 3 when it goes below the date, and the time
             // below it moves from 3 to 4.
             EXPECT_TRUE(holdsInOrder(out, {u"2 DATE 1 JAN 1850"_qs, u"3 TIME 08:00"_qs,
                                            u"4 TIME 1:00:00"_qs}));
         }},
        {"marks of a life story and of a family never married with blanks around them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 EVEN\n2 CONC  text\n2 TYPE Lebenslauf \n1 EVEN x\n"
         "2 TYPE  Lebenslauf\n0 @F1@ FAM\n1 MARR\n2 DATE NOT MARRIED \n0 @F2@ FAM\n1 MARR\n"
         "2 DATE  NOT MARRIED",
         [](const QStringList &out) {
             // The mark counts as such only when it is exact. With a blank it is a plain type,
             // kept with the blank, and the event's text gets a TYPE line of its own before it.
             // Trimmed in the save, it would turn into the mark at the next read.
             EXPECT_TRUE(holdsInOrder(out, {u"1 EVEN"_qs, u"2 TYPE text"_qs, u"2 TYPE Lebenslauf "_qs,
                                            u"1 EVEN"_qs, u"2 TYPE x"_qs, u"2 TYPE  Lebenslauf"_qs}));
             // The status of the family is found in spite of the blanks, in front as well as at
             // the end: once for each of the two families.
             EXPECT_EQ(count(out, "1 _STAT NOT MARRIED"), 2);
         }},
        {"another program's line below which stands only the mark of a life story",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _SUB\n2 CONT more\n2 TYPE Lebenslauf\n1 BIRT\n2 DATE 1900\n"
         "0 @F1@ FAM\n1 _SEP text\n2 CONC  more\n2 TYPE Lebenslauf",
         [](const QStringList &out) {
             // Searched as one text, for the lines may stay unknown data or become part of an
             // event.
             const QString all = out.join(u'\n');
             // One for the person's line and one for the family's.
             EXPECT_EQ(all.count(u"Lebenslauf"_qs), 2) << all.toStdString();
             EXPECT_EQ(all.count(u"more"_qs), 2) << all.toStdString();
         }},
        {"a person's place after residences whose coordinates or postal code name no place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 POST 1\n1 BIRT\n2 MAP\n3 LATI N1\n1 PLAC Bremen\n"
         "0 @I2@ INDI\n1 NAME C /D/\n1 RESI\n2 MAP\n3 LATI N2\n3 LONG E2\n1 PLAC Kiel",
         [](const QStringList &out) {
             // The place is a residence of its own; the facts stay below an empty place.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 PLAC Bremen"_qs, u"1 RESI"_qs, u"2 PLAC"_qs,
                                            u"3 POST 1"_qs}));
             // Coordinates behave like the postal code in the first person: they do not make the
             // residence one at Kiel.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 PLAC Kiel"_qs, u"1 RESI"_qs, u"2 PLAC"_qs,
                                            u"3 MAP"_qs, u"4 LATI N2"_qs}));
             // On level 1 the code would belong to a place record, and no place of the file has
             // one.
             EXPECT_EQ(count(out, "1 POST 1"), 0);
         }},
        {"parent family lines that name no family, with citations, notes and a pedigree below",
         "0 @S1@ SOUR\n1 TITL T\n0 @I1@ INDI\n1 NAME A /B/\n2 SOUR @S72@\n1 FAMC\n2 SOUR @S14@\n"
         "2 NOTE Foster\n1 FAMC  \n2 PEDI adopted\n2 SOUR @S1@",
         [](const QStringList &out) {
             // FAMC without an id links to nothing but holds lines. The two stay apart, and the
             // one with blanks as its value keeps them, which tells them from each other.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC"_qs, u"2 SOUR @S14@"_qs, u"2 NOTE Foster"_qs,
                                            u"1 FAMC  "_qs, u"2 PEDI adopted"_qs, u"2 SOUR @S1@"_qs}));
         }},
        {"repositories named by a note below a source's empty repository line, with blanks around it",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO\n2 NOTE  Archiv \n0 @S2@ SOUR\n1 TITL U\n1 REPO\n2 NOTE Sta\n"
         "3 CONC te archive \n0 @S3@ SOUR\n1 REPO\n2 NOTE Kiel\n3 CONC  ",
         [](const QStringList &out) {
             // The note gives the repository its name, without the blanks around it.
             EXPECT_EQ(count(out, "1 NAME Archiv"), 1);
             // "Sta" and "te archive " are joined first and trimmed afterwards. Trimming each line
             // would do no harm here, but the name must not be taken before its CONC line has been
             // read.
             EXPECT_EQ(count(out, "1 NAME State archive"), 1);
             // A CONC line of blanks adds nothing to the name.
             EXPECT_EQ(count(out, "1 NAME Kiel"), 1);
         }},
        {"a partner's link to nothing before a child's given twice, once with a status no "
         "record defines",
         "0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I13@\n1 CHIL @I13@\n2 CSTA @C7@\n0 @F2@ FAM\n"
         "1 HUSB @I3@\n1 CHIL @I4@\n2 _MARK x\n1 WIFE @I5@\n1 CHIL @I4@",
         [](const QStringList &out) {
             // The two links to the same missing child are not merged, as the status belongs to
             // the second one.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 WIFE @I2@"_qs, u"1 CHIL @I13@"_qs,
                                            u"1 CHIL @I13@"_qs, u"2 CSTA @C7@"_qs}));
             // The wife stood between the two child links and is written before them. The _MARK
             // line must stay with the first of the links and not follow the order of the lines.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F2@ FAM"_qs, u"1 HUSB @I3@"_qs, u"1 WIFE @I5@"_qs,
                                            u"1 CHIL @I4@"_qs, u"2 _MARK x"_qs, u"1 CHIL @I4@"_qs}));
         }},
        {"types below attendees' links that name no kind of record, lines below a godparent's",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 ASSO @I2@\n3 TYPE Zeuge\n3 _X y\n1 CHR\n"
         "2 _GODP @I2@\n3 TYPE Taufpate\n3 _X z\n1 DEAT\n2 _ASSO @I9@\n3 RELA GODPARENT\n3 TYPE Nachbar\n"
         "1 BURI\n2 ASSO @I2@\n3 TYPE INDI\n0 @I2@ INDI\n1 NAME C /D/",
         [](const QStringList &out) {
             // "Zeuge" is no kind of record, so the TYPE line is data of the attendee and stays
             // below the link on level 3.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 _ASSO @I2@"_qs, u"3 TYPE Zeuge"_qs,
                                            u"3 _X y"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs,
                                            u"3 TYPE Taufpate"_qs, u"3 _X z"_qs}));
             // The link leads to no person, yet it keeps the lines below it in the same way.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 _ASSO @I9@"_qs, u"3 TYPE Nachbar"_qs}));
             // On level 2 each of these would become the type of the event. The string built for
             // the search lives until the end of the statement, so its c_str is valid during the
             // call.
             for (const char *type : {"Zeuge", "Taufpate", "Nachbar", "INDI"})
                 EXPECT_EQ(count(out, (std::string("2 TYPE ") + type).c_str()), 0) << type;
         }},
        {"a source's facts of one line continued in CONC lines",
         "0 @S1@ SOUR\n1 TITL T\n1 REPO\n2 CALN 12\n3 MEDI microfilm\n4 CONC  reel\n1 EDTN Second\n"
         "2 CONC  edition\n1 OWNR Mr\n2 CONC  Owner\n1 VOL Vol\n2 CONC ume 3\n1 REFN 12\n2 CONC 34\n"
         "1 TYPE Church\n2 CONC  book\n1 QUAY 3\n2 CONC x",
         [](const QStringList &out) { EXPECT_EQ(count(out, "3 MEDI microfilm reel"), 1); }},
        {"place links that name no place, of events of other programs' tags too",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 PLAC Kiel\n3 MAP\n4 LATI N54\n"
         "1 _MAIDENHEAD\n2 PLAC @P3@\n2 POST 28195\n1 _LOD\n2 PLAC @P4@\n1 BURI\n2 PLAC @P5@\n"
         "3 _X y\n2 MAP\n3 LATI N5\n1 PLAC @P6@\n1 CREM\n2 PLAC\n3 _LOC @L2@\n1 EVEN\n"
         "2 _LOC @L9@\n2 POST 1\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC @P7@\n0 @P1@ _LOC\n1 NAME Ulm",
         [](const QStringList &out) {
             // Each goes back as read, with what was read below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _MAIDENHEAD"_qs, u"2 PLAC @P3@"_qs, u"3 POST 28195"_qs}));
             // An event of another program's tag with nothing but a place link below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _LOD"_qs, u"2 PLAC @P4@"_qs}));
             // The MAP line stood beside the place in the file and goes below it, from level 2 to
             // 3 and its latitude from 3 to 4.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BURI"_qs, u"2 PLAC @P5@"_qs, u"3 _X y"_qs,
                                            u"3 MAP"_qs, u"4 LATI N5"_qs}));
             // A place link on the person's own line makes a residence, as a place name there
             // does.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 PLAC @P6@"_qs}));
             // The ids stay theirs: the save gives no place one of them.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CREM"_qs, u"2 PLAC"_qs, u"3 _LOC @L2@"_qs}));
             // Kiel needs a number for its new place record. With @L2@ the dangling link of the
             // cremation would suddenly name Kiel.
             EXPECT_EQ(count(out, "0 @L2@ _LOC"), 0);
             // The link stood directly below the event; the empty PLAC line takes it and the
             // postal code, each one level deeper.
             EXPECT_TRUE(holdsInOrder(out, {u"1 EVEN"_qs, u"2 PLAC"_qs, u"3 _LOC @L9@"_qs, u"3 POST 1"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 MARR"_qs, u"2 PLAC @P7@"_qs}));
         }},
        {"a child linked twice to nothing with its relation, a line between the links",
         "0 @F1@ FAM\n1 CHIL @I9@\n2 _FREL UNCERTAIN\n1 CHIL @I13@\n2 CSTA @C7@\n1 CHIL @I9@\n"
         "2 _FREL Adopted\n2 _X x\n0 @F2@ FAM\n1 CHIL @I8@\n2 _MREL foster\n1 _Y y\n1 CHIL @I8@\n"
         "2 _X z\n2 _MREL step",
         [](const QStringList &out) {
             // Each link keeps its own lines.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I9@"_qs, u"2 _FREL UNCERTAIN"_qs,
                                            u"1 CHIL @I9@"_qs, u"2 _FREL Adopted"_qs, u"2 _X x"_qs}));
             // The order of the lines below the second link is that of the file, the unknown one
             // before the relation.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I8@"_qs, u"2 _MREL foster"_qs,
                                            u"1 CHIL @I8@"_qs, u"2 _X z"_qs, u"2 _MREL step"_qs}));
         }},
        {"place links an event does not take as its place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC @P4@\n2 _LOC @L7@\n1 DEAT\n2 PLAC @L1@\n"
         "3 _LOC @P4@\n4 _X y\n1 CHR\n2 PLAC Kiel\n3 _LOC @L9@\n1 NATU\n2 PLAC Kiel\n3 _LOC @L1@\n"
         "3 MAP\n4 LATI N5\n1 EMIG\n2 PLAC @P1@\n1 IMMI\n2 _LOC @P1@\n3 _X w\n1 RESI\n2 PLAC @P" +
             QByteArray(300, 'L') + "@\n0 @P1@ INDI\n1 NAME C /D/\n0 @L1@ _LOC\n1 NAME Bonn",
         [](const QStringList &out) {
             // A second link, with the lines below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 PLAC @P4@"_qs, u"2 _LOC @L7@"_qs}));
             // The place record L1 is Bonn, so the event gets its name. The further link below it
             // names nothing and goes beside the place, from level 3 to 2, with its own line from
             // 4 to 3.
             EXPECT_TRUE(holdsInOrder(out, {u"1 DEAT"_qs, u"2 PLAC Bonn"_qs, u"2 _LOC @P4@"_qs, u"3 _X y"_qs}));
             // Beside a name: a link to nothing or to another place.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHR"_qs, u"2 PLAC Kiel"_qs, u"2 _LOC @L9@"_qs}));
             // The name says Kiel and the link says Bonn. The name is taken, and the link stays
             // beside it as read.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NATU"_qs, u"2 PLAC Kiel"_qs, u"2 _LOC @L1@"_qs}));
             // The coordinates stood below Kiel and must go to Kiel's record, not to that of Bonn,
             // which the link names.
             EXPECT_TRUE(inRecord(out, u"0 @L2@ _LOC"_qs, {u"1 NAME Kiel"_qs, u"2 LATI N5"_qs}));
             // A link to a person names the person again, under the id of the save.
             EXPECT_TRUE(holdsInOrder(out, {u"1 EMIG"_qs, u"2 PLAC @I2@"_qs, u"1 IMMI"_qs, u"2 PLAC"_qs,
                                            u"3 _LOC @I2@"_qs, u"4 _X w"_qs, u"0 @I2@ INDI"_qs,
                                            u"1 NAME C /D/"_qs}));
             // Whole, however long: cut short, it would be a place name at the next read.
             EXPECT_TRUE(holdsInOrder(out, {u"1 RESI"_qs, u"2 PLAC @P"_qs + QString(300, u'L') + u'@'}));
         }},
        {"a child linked twice, the repeat with relations of its own",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /B/\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I1@\n"
         "2 PEDI adopted\n1 CHIL @I2@\n2 _FREL B\n1 CHIL @I2@\n2 _MREL B\n2 _FREL Natural",
         [](const QStringList &out) {
             // The first link to I1 is bare and the second has the pedigree; for I2 each link has
             // relations of its own. Merged, one line of each pair would be lost or change its
             // owner.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 CHIL @I1@"_qs, u"1 CHIL @I1@"_qs,
                                            u"2 PEDI adopted"_qs, u"1 CHIL @I2@"_qs, u"2 _FREL B"_qs,
                                            u"1 CHIL @I2@"_qs, u"2 _MREL B"_qs, u"2 _FREL Natural"_qs}));
         }},
        {"names that begin with a word that marks a kind of name",
         "0 @I1@ INDI\n1 NAME Johann /Meier/\n1 NICK a.k.a. Jo\n1 _AKA VARIATION Al\n"
         "1 NAME a.k.a. Q /R/\n0 @I2@ INDI\n1 NAME\n2 GIVN marr. Jo\n2 SURN X\n0 @I3@ INDI\n"
         "1 NAME A /B/\n2 NPFX VARIATION",
         [](const QStringList &out) {
             // The word is the name's own where a part line holds it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME a.k.a. Jo //"_qs, u"2 GIVN a.k.a. Jo"_qs,
                                            u"2 TYPE called"_qs, u"1 NAME VARIATION Al //"_qs,
                                            u"2 GIVN VARIATION Al"_qs, u"2 TYPE aka"_qs}));
             // No part line holds the word here, so "a.k.a." is read as the kind of name, taken
             // off the name and saved as the type.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Q /R/"_qs, u"2 TYPE aka"_qs}));
             // The name is put together from its parts. As GIVN holds "marr. Jo", the word is part
             // of the name and gives no type.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"1 NAME marr. Jo /X/"_qs,
                                            u"2 GIVN marr. Jo"_qs}));
             // The word is held by the prefix, which counts as a part line as well.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I3@ INDI"_qs, u"1 NAME VARIATION A /B/"_qs}));
         }},
        {"creation dates of every kind of record, and records without one",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CREA\n2 DATE 1 JAN 2000\n3 TIME 10:11:12\n1 BIRT\n"
         "2 CREA\n3 DATE 2 FEB 2001\n1 NOTE @N1@\n1 SOUR @S1@\n1 OBJE @M1@\n0 @I2@ INDI\n"
         "1 _CREAT 3 MAR 2002\n0 @I3@ INDI\n1 _CREAT\n2 DATE 4 APR 2003\n3 TIME 01:02\n2 _X y\n"
         "1 NAME C /D/\n2 CREA\n3 DATE 1 JAN 1999\n0 @I4@ INDI\n1 NAME E /F/\n1 DEAT\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 CREA\n2 DATE 5 MAY 2004\n1 _CREAT 6 JUN 2005\n"
         "0 @N1@ NOTE Text\n1 CREA\n2 DATE 7 JUL 2006\n0 @S1@ SOUR\n1 TITL T\n1 _CREAT\n"
         "2 DATE 8 AUG 2007\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Lib\n1 CREA\n2 DATE 9 SEP 2008\n"
         "0 @M1@ OBJE\n1 FILE a.jpg\n1 CREA\n2 DATE 10 OCT 2009\n0 @L1@ _LOC\n1 NAME Kiel\n1 CREA\n"
         "2 DATE 11 NOV 2010\n0 @T1@ _TODO\n1 TITL Ask\n1 _CREAT 12 DEC 2011",
         [](const QStringList &out) {
             // The event's creation date stays below the event; on level 1 it would be the
             // person's.
             EXPECT_TRUE(holdsInOrder(out, {u"1 BIRT"_qs, u"2 CREA"_qs, u"3 DATE 2 FEB 2001"_qs}));
             // The person's date keeps its time. The checks below go through the other kinds of
             // records in turn.
             EXPECT_TRUE(inRecord(out, u"0 @I1@ INDI"_qs,
                                  {u"1 CREA"_qs, u"2 DATE 1 JAN 2000"_qs, u"3 TIME 10:11:12"_qs}));
             // The date stands on the line itself, and the save keeps this form and the tag
             // _CREAT.
             EXPECT_TRUE(inRecord(out, u"0 @I2@ INDI"_qs, {u"1 _CREAT 3 MAR 2002"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @I3@ INDI"_qs,
                                  {u"1 _CREAT"_qs, u"2 DATE 4 APR 2003"_qs, u"3 TIME 01:02"_qs, u"2 _X y"_qs}));
             // Below a name it is the name's line, not the person's date.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME C /D/"_qs, u"2 CREA"_qs, u"3 DATE 1 JAN 1999"_qs}));
             // A family with both tags keeps both lines, each in its own form.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs,
                                  {u"1 CREA"_qs, u"2 DATE 5 MAY 2004"_qs, u"1 _CREAT 6 JUN 2005"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @N1@ NOTE Text"_qs, {u"1 CREA"_qs, u"2 DATE 7 JUL 2006"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @S1@ SOUR"_qs, {u"1 _CREAT"_qs, u"2 DATE 8 AUG 2007"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @R1@ REPO"_qs, {u"1 CREA"_qs, u"2 DATE 9 SEP 2008"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @O1@ OBJE"_qs, {u"1 CREA"_qs, u"2 DATE 10 OCT 2009"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @L1@ _LOC"_qs, {u"1 CREA"_qs, u"2 DATE 11 NOV 2010"_qs}));
             // A task is looked for by its title, as its id is of no interest here.
             EXPECT_TRUE(holdsInOrder(out, {u"1 TITL Ask"_qs, u"1 _CREAT 12 DEC 2011"_qs}));
             // None is made for the records and events that had none.
             static const QRegularExpression creation(u"^\\d+ (CREA|_CREAT)( |$)"_qs);
             // Thirteen lines in the file: two each in I1, I3 and F1, one each in I2, the note,
             // the source, the repository, the medium, the place and the task. One more in the
             // save would be a date made up for a record without one, such as I4.
             EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                     [](const QString &l) { return creation.match(l).hasMatch(); }),
                       13);
         }},
        {"married names of families without partners or with partners that are not there",
         "0 @F1@ FAM\n1 _NAME Miller\n0 @F2@ FAM\n1 HUSB @I9@\n1 _NAME Smith\n1 NOTE n\n"
         "0 @F3@ FAM\n1 HUSB @I1@\n1 _NAME Brown\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F3@",
         [](const QStringList &out) {
             // There is nobody to give the name to, so the family keeps the line.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 _NAME Miller"_qs}));
             // The husband's link leads nowhere, which is the same as having no partner; the name
             // stays beside that link.
             EXPECT_TRUE(inRecord(out, u"0 @F2@ FAM"_qs, {u"1 _NAME Smith"_qs, u"1 HUSB @I9@"_qs}));
             // A partner takes it as a married name.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I1@ INDI"_qs, u"1 NAME /Brown/"_qs, u"2 TYPE married"_qs}));
             // Once the partner has the name, keeping the line as well would add another married
             // name with each read.
             EXPECT_EQ(count(out, "1 _NAME Brown"), 0);
         }},
        {"automatic checks of tasks whose record is not there or not named",
         "0 @T1@ _TODO\n1 TITL Ask\n1 _AUTO 7\n2 _REC @I9@\n2 _AUTOTEXT 1\n0 @T2@ _TODO\n"
         "1 TITL B\n1 _AUTO 3\n1 _AUTODELETE\n0 @T3@ _TODO\n1 TITL C\n1 _AUTO 5\n2 _REC @I1@\n"
         "2 _AUTOTEXT 1\n0 @T4@ _TODO\n1 TITL D\n1 _REC @N1@\n0 @N1@ NOTE n\n0 @I1@ INDI\n"
         "1 NAME A /B/",
         [](const QStringList &out) {
             // The first check names a record that is not there, the second none at all. Neither
             // can be resolved, so their lines stay as read, in their order.
             EXPECT_TRUE(holdsInOrder(out, {u"1 TITL Ask"_qs, u"1 _AUTO 7"_qs, u"2 _REC @I9@"_qs,
                                            u"2 _AUTOTEXT 1"_qs, u"1 TITL B"_qs, u"1 _AUTO 3"_qs,
                                            u"1 _AUTODELETE"_qs}));
             // The model's own check once, its record's id of the save; a record of
             // another kind goes as the link it is.
             EXPECT_EQ(count(out, "1 _AUTO 5"), 1);
             EXPECT_EQ(count(out, "2 _REC @I1@"), 1);
             // One for the check of the missing record and one for the check of I1. A third would
             // mean that the latter was saved both from the model and as read.
             EXPECT_EQ(count(out, "2 _AUTOTEXT 1"), 2);
             EXPECT_EQ(count(out, "1 _REC @N1@"), 1);
         }},
        {"children's relations that stand below no child's link",
         "0 @F1@ FAM\n1 _FREL ADOPTED\n1 HUSB @I1@\n2 _MREL foster\n1 CHIL @I2@\n2 _FREL adopted\n"
         "1 PEDI step\n1 _MREL natural\n0 @F2@ FAM\n1 _FREL foster\n1 WIFE @I1@\n"
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 FAMS @F2@\n0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@",
         [](const QStringList &out) {
             // The child's relations are those below its link, in the family and at the
             // child's link to it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 FAMC @F1@"_qs, u"2 _FREL ADOPTED"_qs, u"2 _MREL BIRTH"_qs}));
             // On the family's CHIL line the word keeps its small letters, while the child's link
             // has it in capitals. The mother's relation, which the file does not give, is written
             // as birth.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I2@"_qs, u"2 _FREL adopted"_qs, u"2 _MREL BIRTH"_qs}));
             // The three lines stay on level 1, where they belong to no child. The one that stood
             // before the first child must not be held back for it.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs,
                                  {u"1 _FREL ADOPTED"_qs, u"1 PEDI step"_qs, u"1 _MREL natural"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F2@ FAM"_qs, {u"1 _FREL foster"_qs}));
             // On level 2 the pedigree would belong to whatever link came before it.
             EXPECT_EQ(count(out, "2 PEDI step"), 0);
         }},
        {"a family's divorce below its events",
         "0 @F1@ FAM\n1 EVEN Separation\n2 DIV Y\n1 DIV Y\n0 @F2@ FAM\n1 MARR\n2 DATE 1900\n2 DIV Y\n"
         "2 PLAC Kiel",
         [](const QStringList &out) {
             // The divorce below an event stays there. In the second family the save also has a
             // line on level 1, though the file has the one below the marriage alone; the first
             // family had both from the start.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @F1@ FAM"_qs, u"1 EVEN"_qs, u"2 TYPE Separation"_qs,
                                            u"2 DIV Y"_qs, u"1 DIV Y"_qs, u"0 @F2@ FAM"_qs, u"1 MARR"_qs,
                                            u"2 DATE 1900"_qs, u"2 PLAC Kiel"_qs, u"2 DIV Y"_qs,
                                            u"1 DIV Y"_qs}));
             // One in each family, so the line on level 1 has not replaced the one it came from.
             EXPECT_EQ(count(out, "2 DIV Y"), 2);
         }},
        {"unknown lines going on in CONC lines, below records, events and places",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ abc\n2 CONC def\n2 CONT ghi\n2 CONC jkl\n2 _SUB x\n"
         "3 CONC y\n1 DEAT\n2 PLAC Bremen\n3 FORM City\n4 CONC deeper\n2 _Q one\n3 CONC two\n"
         "0 @F1@ FAM\n1 _XYZ mno\n2 CONC pqr\n1 _R\n2 CONC st",
         [](const QStringList &out) {
             // CONC and CONT stay lines of their own in unknown data, broken where the file broke
             // them. Joining them would change the lines with the first save.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _XYZ abc"_qs, u"2 CONC def"_qs, u"2 CONT ghi"_qs,
                                            u"2 CONC jkl"_qs, u"2 _SUB x"_qs, u"3 CONC y"_qs}));
             // The continuation stays below FORM on level 4 and is not added to the place name.
             EXPECT_TRUE(holdsInOrder(out, {u"2 PLAC Bremen"_qs, u"3 FORM City"_qs, u"4 CONC deeper"_qs}));
         }},
        {"a CONC line after a damaged line below unknown data",
         "0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 ROLE x\n100 AGNC Office\n3 CONC deeper\n2 PLAC Kiel",
         [](const QStringList &out) {
             // The line of level 100 is no proper line, so the CONC after it has no clear holder.
             // It must still be kept, and once.
             EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                     [](const QString &l) { return l.contains(u"deeper"_qs); }),
                       1);
         }},
        {"notes that hold only a citation",
         "0 @N1@ NOTE\n1 SOUR @S1@\n2 PAGE 3\n0 @S1@ SOUR\n1 TITL Book\n1 NOTE\n2 SOUR @S1@\n3 PAGE 6\n"
         "0 @R1@ REPO\n1 NAME Lib\n1 NOTE\n2 SOUR @S9@\n3 PAGE 4\n0 @I1@ INDI\n1 NAME A /B/\n2 NOTE\n"
         "3 SOUR @S1@\n4 PAGE 7\n1 NOTE @N1@\n0 @N2@ NOTE\n1 SOUR @S1@\n2 PAGE 8",
         [](const QStringList &out) {
             // Each a note of its own (no text), with its citation below it.
             for (const char *page : {"3", "4", "6", "7", "8"}) {
                 // Each page number occurs once in the file, so it leads to the note it belongs
                 // to.
                 const QString line = u"2 PAGE "_qs + QLatin1StringView(page);
                 const qsizetype at = out.indexOf(line);
                 // The line two above is looked at next, so the index must be at least 2.
                 ASSERT_GE(at, 2) << page;
                 // The three lines must follow each other directly: the note's record without a
                 // text, the citation, the page. The record being empty, the line ends in "@
                 // NOTE".
                 EXPECT_TRUE(out[at - 2].endsWith(u"@ NOTE"_qs)) << out[at - 2].toStdString();
             }
             // The repository's note cites a source that is not there. The id stays, also after
             // the citation has moved into the note's own record.
             EXPECT_EQ(count(out, "1 SOUR @S9@"), 1);
         }},
        {"child status records, used and unused, before and after the families",
         "0 @C1@ CSTA\n1 NAME Pflegekind\n1 _X y\n0 @C2@ CSTA\n1 NAME Unused status\n0 @F1@ FAM\n"
         "1 CHIL @I1@\n2 CSTA @C1@\n1 CHIL @I2@\n2 CSTA @C3@\n0 @C3@ CSTA\n1 NAME Zwilling\n0 @C4@ CSTA\n"
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@",
         [](const QStringList &out) {
             // The status the child's link takes is its relation; one read before its
             // record stays the link it is.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I1@"_qs, u"2 _FREL FOSTER"_qs, u"1 CHIL @I2@"_qs,
                                            u"2 CSTA @C3@"_qs}));
             // The status records stay in the save whether a link uses them or not, in the order
             // of the file, the last with no name at all.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @C1@ CSTA"_qs, u"1 NAME Pflegekind"_qs, u"1 _X y"_qs,
                                            u"0 @C2@ CSTA"_qs, u"1 NAME Unused status"_qs,
                                            u"0 @C3@ CSTA"_qs, u"1 NAME Zwilling"_qs, u"0 @C4@ CSTA"_qs}));
         }},
        {"unknown lines going on in CONT and CONC lines, blank ones among them and at the end",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ The word TE\n2 CONC ST is whole\n2 CONT\n"
         "2 CONT after a blank line\n2 _ABC Ham\n3 CONC burg\n3 CONT \n2 CONT\n0 @S1@ SOUR\n"
         "1 TITL T\n1 DATA\n2 NOTE A data no\n3 CONC te\n3 CONT  \n3 CONT next line  \n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC Kiel\n3 FORM Ci\n4 CONC ty",
         [](const QStringList &out) {
             // The empty CONT line between two texts is data and stays. After the check of the
             // words cut in two, "TE" and "ST", the sub-line shows the same one level deeper.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _XYZ The word TE"_qs, u"2 CONC ST is whole"_qs,
                                            u"2 CONT"_qs, u"2 CONT after a blank line"_qs,
                                            u"2 _ABC Ham"_qs, u"3 CONC burg"_qs}));
             // A note below a source's DATA line is kept as it was read and not made a note
             // record; its CONC line stays separate.
             EXPECT_TRUE(
                 holdsInOrder(out, {u"1 DATA"_qs, u"2 NOTE A data no"_qs, u"3 CONC te"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"3 FORM Ci"_qs, u"4 CONC ty"_qs}));
         }},
        {"register facts in labelled notes of persons with a name and without",
         "0 HEAD\n1 SOUR GEN-Master\n2 VERS 3.0\n1 CHAR ANSI\n0 @I1@ INDI\n"
         "1 NOTE Born there. Geburtsname: Meyer Registriernummer Geburtsurkunde: 123  in  Amt\n"
         "0 @I2@ INDI\n1 NAME Anna /Schulz/\n1 BIRT\n2 DATE 1900\n"
         "1 NOTE  Geburtsname: Berg Todesursache: Fieber Grabnr.: 17  in  Friedhof Ost",
         [](const QStringList &out) {
             EXPECT_TRUE(
                 inRecord(out, u"0 @I1@ INDI"_qs, {u"1 NAME /Meyer/"_qs, u"1 NOTE @N1@"_qs}));
             // The person has no other name, so the birth name is simply the name and not one
             // beside a married one.
             EXPECT_FALSE(inRecord(out, u"0 @I1@ INDI"_qs, {u"2 TYPE married"_qs}));
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"1 NAME Anna /Berg/"_qs,
                                            u"1 NAME /Schulz/"_qs, u"2 TYPE married"_qs,
                                            u"2 CAUS Fieber"_qs}));
         }},
        {"a person's media lines with a word for the kind and of paths with blanks",
         "0 @I1@ INDI\n1 NAME A /B/\n1 PHOTO Bild C:\\Bilder\\hans.jpeg\n2 _TITRE Hans\n"
         "1 PHOTO C:\\My Pictures\\anna.jpg\n1 DOC /home/x/letter 1.pdf\n"
         "1 AUDIO Ton: D:\\song.wav",
         [](const QStringList &out) {
             // The word before the path, such as "Bild" or "Ton:", is taken off, and the path is
             // kept to its end. The blanks in "My Pictures" and "letter 1.pdf" must not be
             // mistaken for the one after such a word.
             for (const QString &file :
                  {u"1 FILE C:\\Bilder\\hans.jpeg"_qs, u"1 FILE C:\\My Pictures\\anna.jpg"_qs,
                   u"1 FILE /home/x/letter 1.pdf"_qs, u"1 FILE D:\\song.wav"_qs})
                 EXPECT_EQ(out.count(file), 1) << file.toStdString();
         }},
        {"given names that begin with the words that give a name line its kind",
         "0 @I1@ INDI\n1 NAME Anna /Roth/\n1 _MARNM marr. Anna /Berg/\n1 _AKA a.k.a. Jo /Roth/\n"
         "1 NAME VARIATION Ann /Rot/\n2 GIVN VARIATION Ann\n1 NAME marr. /Kurz/\n2 GIVN marr.",
         [](const QStringList &out) {
             // In each of these the given name begins with a marking word and a GIVN line must say
             // so in the save, or the next read would take the word as the kind of name. The last
             // one consists of nothing but the word.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME marr. Anna /Berg/"_qs, u"2 GIVN marr. Anna"_qs,
                                            u"1 NAME a.k.a. Jo /Roth/"_qs, u"2 GIVN a.k.a. Jo"_qs,
                                            u"1 NAME VARIATION Ann /Rot/"_qs,
                                            u"2 GIVN VARIATION Ann"_qs, u"1 NAME marr. /Kurz/"_qs,
                                            u"2 GIVN marr."_qs}));
         }},
        {"name prefixes and suffixes of several parts listed with commas",
         "0 @I1@ INDI\n1 NAME Robert /Capet/ de Clermont\n2 GIVN Robert\n2 SURN Capet\n"
         "2 NSFX de, Clermont\n0 @I2@ INDI\n1 NAME Dr Med Anna /Roth/\n2 NPFX Dr, Med\n"
         "2 GIVN Anna\n2 SURN Roth",
         [](const QStringList &out) {
             // The NAME line has "de Clermont" and the part line "de, Clermont". Both forms must
             // stay, and the comma may not make the two look like different suffixes.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Robert /Capet/ de Clermont"_qs,
                                            u"2 GIVN Robert"_qs, u"2 SURN Capet"_qs,
                                            u"2 NSFX de, Clermont"_qs}));
             // The same for a prefix of two parts.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Dr Med Anna /Roth/"_qs, u"2 NPFX Dr, Med"_qs,
                                            u"2 GIVN Anna"_qs, u"2 SURN Roth"_qs}));
         }},
        {"blanks and tabs inside the numbers of a date, and dates given on FROM and TO lines",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1850\n1 RESI\n2 FROM 18 \t 50\n2 TO 1860\n"
         "1 EDUC\n2 FROM 18  50\n1 OCCU\n2 DATE 18 \t50\n1 DEAT\n2 DATE 12  MAR 1 8 5 0\n"
         "1 BURI\n2 DATE ABT 18\t50\n1 CHR\n2 DATE 1850\n2 TO 18 60\n1 NATU\n2 FROM 1850\n"
         "2 TO 1 8 6 0\n1 EMIG\n2 FROM @#DJULIAN@ 1700\n2 TO 1701\n1 IMMI\n2 DATE ABT 1870\n"
         "2 TO 1871\n1 GRAD\n2 TO 1880\n1 ORDN\n2 TO 1890\n2 FROM 1885\n1 RETI\n2 DATE 1895\n"
         "2 FROM 1894",
         [](const QStringList &out) {
             // The blanks and tabs inside a number are kept as typed. Dates on FROM and TO lines
             // are joined into one, the start before the end even where the file has them
             // reversed: TO 1890 and FROM 1885 give "FROM 1885 TO 1890". With a DATE line, the
             // other part is put after it.
             for (const char *line :
                  {"2 DATE FROM 18 \t 50 TO 1860", "2 DATE FROM 18  50", "2 DATE 18 \t50",
                   "2 DATE 12  MAR 1 8 5 0", "2 DATE ABT 18\t50", "2 DATE 1850 TO 18 60",
                   "2 DATE FROM 1850 TO 1 8 6 0", "2 DATE FROM @#DJULIAN@ 1700 TO 1701",
                   "2 DATE ABT 1870 TO 1871", "2 DATE TO 1880", "2 DATE FROM 1885 TO 1890",
                   "2 DATE 1895 FROM 1894"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
        {"an event's postal code with blanks around it",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Bremen\n2 POST 28195 \n1 DEAT\n"
         "2 PLAC Kiel\n2 POST  24103\n",
         [](const QStringList &out) {
             // The postal code goes to the place record and loses its blanks on the way; its owner
             // is recognised by the name line before it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 NAME Bremen"_qs, u"1 POST 28195"_qs,
                                            u"1 NAME Kiel"_qs, u"1 POST 24103"_qs}));
         }},
        {"further places of events, with lines below them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 PLAC Berlin\n2 PLAC Potsdam\n3 MAP\n"
         "4 LATI N52.4\n1 DEAT\n2 PLAC @P1@\n2 _LOC @P2@\n3 NOTE @N1@\n3 MAP\n4 LATI N5\n"
         "1 BURI\n2 PLAC Kiel\n2 PLAC @P2@\n3 SOUR @S1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n"
         "2 PLAC Rom\n3 _LOC @P1@\n2 PLAC Pisa\n2 _LOC @P2@\n0 @P1@ _LOC\n1 NAME Kiel\n"
         "0 @P2@ _LOC\n1 NAME Ulm\n0 @N1@ NOTE Other town\n0 @S1@ SOUR\n1 TITL Book",
         [](const QStringList &out) {
             // What stands below a link the event does not take stays below it.
             EXPECT_TRUE(holdsInOrder(out, {u"2 PLAC Berlin"_qs, u"2 PLAC Potsdam"_qs, u"3 MAP"_qs,
                                            u"4 LATI N52.4"_qs, u"1 DEAT"_qs, u"2 PLAC Kiel"_qs,
                                            u"2 _LOC @L2@"_qs, u"3 NOTE @N1@"_qs, u"3 MAP"_qs,
                                            u"4 LATI N5"_qs, u"1 BURI"_qs, u"2 PLAC Kiel"_qs,
                                            u"2 PLAC @L2@"_qs, u"3 SOUR @S1@"_qs, u"1 MARR"_qs,
                                            u"2 PLAC Rom"_qs, u"2 _LOC @L1@"_qs, u"2 PLAC Pisa"_qs,
                                            u"2 _LOC @L2@"_qs}));
             // The two place records keep their ids, so the links checked above mean Kiel and Ulm.
             EXPECT_TRUE(inRecord(out, u"0 @L1@ _LOC"_qs, {u"1 NAME Kiel"_qs}));
             // The coordinates in the file stand below places the events did not take. On level 1
             // they would be those of a place record, which they are not.
             EXPECT_EQ(count(out, "1 MAP"), 0);
         }},
        {"child status records of ids that are no small number, after and before their links",
         "0 @C12@ CSTA\n1 NAME Zwilling\n0 @C9@ CSTA\n1 NAME totgeboren\n0 @F1@ FAM\n"
         "1 CHIL @I1@\n2 CSTA @C12@\n1 CHIL @I2@\n2 CSTA @C9@\n2 CSTA @C10@\n0 @I1@ INDI\n"
         "1 NAME A /B/\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@\n0 @C10@ CSTA\n"
         "1 NAME Later",
         [](const QStringList &out) {
             // These names are saved as notes, unlike the foster child's status in the case above,
             // which became a relation.
             EXPECT_EQ(notes(out, "Zwilling"), 1);
             EXPECT_EQ(notes(out, "totgeboren"), 1);
             // The record C10 comes after the link, so the link was read before its meaning was
             // known and stays a link.
             EXPECT_TRUE(holdsInOrder(out, {u"1 CHIL @I2@"_qs, u"2 CSTA @C10@"_qs}));
         }},
        {"unknown data below a citation of an empty note that goes, before a note record",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 NOTE @N1@\n1 CONT\n2 SOUR @S1@\n3 _APID 1\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 NOTE\n2 DATE 1533\n2 SOUR @S1@\n3 _APID 2\n"
         "0 @S1@ SOUR\n1 TITL Book\n0 @N1@ NOTE Text",
         [](const QStringList &out) {
             // The notes have no text of their own and go; the citation below each moves up to the
             // holder of the note, from level 2 to 1, and takes its unknown line along.
             EXPECT_TRUE(holdsInOrder(out, {u"1 SOUR @S1@"_qs, u"2 _APID 1"_qs,
                                            u"1 SOUR @S1@"_qs, u"2 _APID 2"_qs}));
             // The note record read last must not be mixed up with the empty notes before it.
             EXPECT_EQ(notes(out, "Text"), 1);
         }},
        {"a header again further down, as where two files were joined",
         "0 HEAD\n1 SOUR GEN-Master\n2 VERS 3.0\n1 CHAR UTF-8\n" +
             QByteArray("0 @I1@ INDI\n1 NAME A /B/\n").repeated(8) +
             "0 @H1@ HEAD\n1 SOUR X\n2 VERS 1\n0 @N1@ NOTE Eine lange Zei\n1 CONT le ohne Umbruch\n"
             "1 CONC .\n0 @I2@ INDI\n1 NAME C /D/\n1 NOTE @N1@\n" +
             QByteArray("0 @I3@ INDI\n1 NAME E /F/\n").repeated(8),
         [](const QStringList &out) {
             // The second header has an id and stands amid the records. The eight persons before
             // it take 200 bytes, so in the parallel read it lies chunks away from the first one.
             EXPECT_EQ(count(out, "0 HEAD"), 1);
             // The CONT line is joined without a line break: "Zei" and "le ohne Umbruch". The
             // first header names the program whose files are read so, and the second one, naming
             // another, must not change this for the notes after it.
             EXPECT_EQ(notes(out, "Eine lange Zeile ohne Umbruch."), 1);
         }},
        {"marriage and divorce lines whose value or types give two statuses",
         "0 @F1@ FAM\n1 MARR\n2 TYPE NOT MARRIED\n2 TYPE Y\n0 @F2@ FAM\n1 MARR NOT MARRIED\n"
         "2 TYPE Y\n2 DATE 1901\n0 @F3@ FAM\n1 DIV\n2 TYPE N\n2 TYPE Y\n2 DATE 1900\n"
         "0 @F4@ FAM\n1 DIV Y\n2 TYPE N\n0 @F5@ FAM\n1 MARR civil\n2 TYPE Y\n2 TYPE NOT MARRIED",
         [](const QStringList &out) {
             // The first type gives the status, and the "Y" after it does not undo it.
             EXPECT_TRUE(inRecord(out, u"0 @F1@ FAM"_qs, {u"1 _STAT NOT MARRIED"_qs}));
             // Here the value of the line gives the status and the type contradicts it; the value
             // wins, and the date shows that the marriage is kept as an event.
             EXPECT_TRUE(inRecord(out, u"0 @F2@ FAM"_qs, {u"1 _STAT NOT MARRIED"_qs, u"2 DATE 1901"_qs}));
             EXPECT_TRUE(inRecord(out, u"0 @F3@ FAM"_qs, {u"2 DATE 1900"_qs}));
         }},
        {"married names below a name, with lines below them",
         "0 @I1@ INDI\n1 NAME Ann /X/\n2 _MARNM Y\n3 _X y\n3 DATE 1900\n2 GIVN Ann\n1 NAME Bea /Z/\n"
         "2 _MARNM /W/\n3 SOUR @S1@\n4 PAGE 5\n3 NOTE Wed\n2 _MARNM Ann V\n3 _X v\n0 @S1@ SOUR\n"
         "1 TITL B",
         [](const QStringList &out) {
             // The lines below stay with the married name. GIVN follows them in the file and must
             // not end up between.
             EXPECT_TRUE(holdsInOrder(out, {u"2 _MARNM Y"_qs, u"3 _X y"_qs, u"3 DATE 1900"_qs}));
             // The slashes around the name go, and the citation with its page and the note remain
             // in their order.
             EXPECT_TRUE(holdsInOrder(out, {u"2 _MARNM W"_qs, u"3 SOUR @S1@"_qs, u"4 PAGE 5"_qs,
                                            u"3 NOTE Wed"_qs}));
             // "Ann V" is a name without slashes; the line below it is kept once, whatever the
             // name becomes.
             EXPECT_EQ(count(out, "3 _X v"), 1);
         }},
        {"godparents by name with other programs' lines below them",
         person + "1 CHR\n2 DATE 1901\n2 _GODP Ida Roth\n3 RELA Godmother\n3 _X x\n2 _DEP Max Roth\n"
                  "3 _W w\n1 _GODP Karl Roth\n2 RELA Godfather\n2 _X y\n3 _Y z\n"
                  "1 _GODP Eva Roth\n2 RELA Godmother\n2 NOTE The aunt\n3 _Z q",
         [](const QStringList &out) {
             // The note below a godparent given by name is a note of its own and not part of the
             // one made of the name.
             EXPECT_EQ(notes(out, "The aunt"), 1);
             // The label, the name and the role make the text; the note and the unknown lines
             // below are not added to it.
             EXPECT_EQ(notes(out, "Godfather/Godmother: Eva Roth (Godmother)"), 1);
         }},
        {"marriage states with lines below them, before and after other status lines",
         "0 @F1@ FAM\n1 _STAT DIVORCED\n2 DATE 1900\n2 SOUR @S1@\n3 PAGE 4\n2 NOTE Court\n1 NOTE Own\n"
         "0 @F4@ FAM\n1 _STAT NEVER MARRIED\n9 _X x\n1 _MSTAT UNCERTAIN\n1 _MSTAT married\n2 DATE 1\n"
         "0 @F2@ FAM\n1 _MSTAT married\n2 _X y\n0 @F3@ FAM\n1 UMAR\n2 DATE 1910\n0 @S1@ SOUR\n"
         "1 TITL Book",
         [](const QStringList &out) {
             // The family's own note must not be mixed with the one below the status line. The
             // rest of this case rests on the fixed point.
             EXPECT_EQ(notes(out, "Own"), 1);
         }},
        {"child status records before and after the families whose links name them",
         "0 @C1@ CSTA\n1 NAME Im Heim\n0 @F1@ FAM\n1 CHIL @I1@\n2 CSTA @C1@\n1 CHIL @I9@\n"
         "2 CSTA @C1@\n1 CHIL @I2@\n2 CSTA @C2@\n1 CHIL @I8@\n2 CSTA @C2@\n0 @I1@ INDI\n"
         "1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /B/\n0 @C2@ CSTA\n1 NAME Bei Paten",
         [](const QStringList &out) {
             // The status was known when the link to I1 was read, so its name became a note.
             EXPECT_EQ(notes(out, "Im Heim"), 1);
             // This record comes after the family, so at the time of the link the name was unknown
             // and no note was made.
             EXPECT_EQ(notes(out, "Bei Paten"), 0);
             EXPECT_TRUE(holdsInOrder(out, {u"0 @C1@ CSTA"_qs, u"0 @F1@ FAM"_qs, u"1 CHIL @I9@"_qs,
                                            u"2 CSTA @C1@"_qs, u"0 @C2@ CSTA"_qs}));
             // Both links that came before their record stay, the one to a person and the one to
             // nobody.
             EXPECT_EQ(count(out, "2 CSTA @C2@"), 2);
         }},
        {"a citation's event lines: one of no known event before a known one, and two known ones",
         "0 @S1@ SOUR\n1 TITL T\n0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n2 EVEN Vol. 3\n"
         "2 ROLE (Godparent)\n2 EVEN BIRTH\n1 SOUR @S1@\n2 PAGE 2\n2 EVEN BIRT\n3 ROLE CHIL\n"
         "2 EVEN DEAT\n3 ROLE (Heir)",
         [](const QStringList &out) {
             // "Vol. 3" is no event, so the field is taken by the known one after it: BIRTH is
             // saved as BIRT with the role read before it. The other line is kept behind it.
             EXPECT_TRUE(holdsInOrder(out, {u"2 EVEN BIRT"_qs, u"3 ROLE (Godparent)"_qs, u"2 EVEN Vol. 3"_qs}));
             // Two known events: the first fills the field, and the second stays a line with its
             // own role below it.
             EXPECT_TRUE(holdsInOrder(out, {u"2 PAGE 2"_qs, u"2 EVEN BIRT"_qs, u"3 ROLE CHIL"_qs,
                                            u"2 EVEN DEAT"_qs, u"3 ROLE (Heir)"_qs}));
         }},
        {"links to nothing among lines kept as read, in holders that get a mark when read",
         // A family's event in a person goes back under its own tag; a citation below an
         // event's note goes back below the note.
         person + "1 MARR\n2 _A a\n2 _B b\n2 OBJE @M9@\n2 _C c\n2 STAT x\n1 BIRT\n2 NOTE Seen\n3 SOUR @S1@\n"
                  "4 _D d\n4 _E e\n4 OBJE @M8@\n4 _F f\n0 @S1@ SOUR\n1 TITL T",
         [](const QStringList &out) {
             // The link to nothing stands between unknown lines. It must come back at its old
             // place among them and not before or after the whole group.
             EXPECT_TRUE(holdsInOrder(out, {u"1 MARR"_qs, u"2 _A a"_qs, u"2 _B b"_qs, u"2 OBJE @M9@"_qs,
                                            u"2 _C c"_qs, u"2 STAT x"_qs}));
             // The same two levels deeper, below the citation of an event's note.
             EXPECT_TRUE(holdsInOrder(out, {u"3 SOUR @S1@"_qs, u"4 _D d"_qs, u"4 _E e"_qs,
                                            u"4 OBJE @M8@"_qs, u"4 _F f"_qs}));
         }},
        {"attendees' lines below a godparent's link, of the event and of the person",
         person + "1 CHR\n2 _GODP @I3@\n3 TYPE INDI\n3 _WGFM Godmother\n3 RELA Aunt\n"
                  "0 @I2@ INDI\n1 NAME C /D/\n1 _GODF @I3@\n2 ASSO @#DJULIAN@\n3 AGE 30\n2 _ASSO @I9@\n"
                  "3 RELA Friend\n0 @I3@ INDI\n1 NAME E /F/",
         [](const QStringList &out) {
             // The type INDI only says what kind of record the link names. The other lines are the
             // attendee's and stay below the role the save gives it.
             EXPECT_TRUE(holdsInOrder(out, {u"2 _ASSO @I3@"_qs, u"3 RELA GODPARENT"_qs,
                                            u"3 _WGFM Godmother"_qs, u"3 RELA Aunt"_qs}));
             // The person's godparent becomes an attendee of an event, so what stood below goes
             // down one level: ASSO from 2 to 3 and AGE from 3 to 4.
             EXPECT_TRUE(holdsInOrder(out, {u"0 @I2@ INDI"_qs, u"2 _ASSO @I3@"_qs, u"3 RELA GODPARENT"_qs,
                                            u"3 ASSO @#DJULIAN@"_qs, u"4 AGE 30"_qs, u"3 _ASSO @I9@"_qs,
                                            u"4 RELA Friend"_qs}));
         }},
        {"an event's fields below its place",
         person + "1 DEAT\n2 AGNC Office\n3 CONC deeper\n2 PLAC Bremen\n3 AGNC City\n4 CONC deeper\n"
                  "3 CAUS Fever\n3 TYPE city\n3 DATE 1900\n3 MAP\n4 LATI N53.1\n4 LONG E8.8\n4 AGE 40\n"
                  "2 CAUS Cold",
         [](const QStringList &out) {
             // The agency of the event is "Office" with "deeper" joined to it. The same tag below
             // the place is the place's line and keeps its CONC apart, so the two must not be
             // taken for each other.
             EXPECT_TRUE(holdsInOrder(out, {u"2 PLAC Bremen"_qs, u"3 AGNC City"_qs, u"4 CONC deeper"_qs,
                                            u"3 CAUS Fever"_qs, u"3 TYPE city"_qs, u"3 DATE 1900"_qs,
                                            u"2 CAUS Cold"_qs, u"2 AGNC Officedeeper"_qs}));
             // The coordinates remain those of the place in spite of the fields around them.
             EXPECT_TRUE(holdsInOrder(out, {u"3 MAP"_qs, u"4 LATI N53.1"_qs, u"4 LONG E8.8"_qs}));
             // An age below a longitude fits neither the place nor the coordinates, so it is kept
             // as a note.
             EXPECT_EQ(notes(out, "AGE 40"), 1);
         }},
        {"ids beyond ASCII in links to nothing, read from an 8-bit file",
         "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n3 _LOC @\xC2\xA0 L9@\n"
         "1 DEAT\n2 PLAC\n3 _LOC @\xE9L8@\n1 FAMS @F\xE9@\n1 ASSO @I\xE9@\n2 RELA Friend\n"
         "1 CHR\n2 PLAC @P\xE9@\n1 _X @X\xE9@\n1 NOTE @N\xE9@\n1 OBJE @M\xE9@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I\xE4@",
         [](const QStringList &out) {
             // In an ANSI file \xC2\xA0 is two characters, which take two bytes each in UTF-8. An
             // id passed on byte by byte would look like one no-break space and change its meaning
             // in the save.
             EXPECT_EQ(count(out, "2 _LOC @\xC3\x82\xC2\xA0 L9@"), 1);
             // Each id has one letter beyond ASCII: \xE9 in the file, \xC3\xA9 in the save. The
             // same rule must hold for links to places, families, persons, notes and media, and
             // for unknown tags.
             for (const char *id : {"@\xC3\xA9L8@", "@F\xC3\xA9@", "@I\xC3\xA9@",
                                    "@X\xC3\xA9@", "@I\xC3\xA4@",
                                    "@N\xC3\xA9@", "@M\xC3\xA9@", "@P\xC3\xA9@"})
                 EXPECT_EQ(std::count_if(out.cbegin(), out.cend(),
                                         [id](const QString &l) { return l.endsWith(QString::fromUtf8(id)); }),
                           1) << id;
         }},
        {"a pointer where a place name is expected, and a place name that looks like one",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _BUERGERORT @I2@\n1 _LEBENSORT @I2@\n2 DATE 1920\n"
         "1 _BUERGERORT Basel\n1 BIRT\n2 PLAC @@X1@\n1 DEAT\n2 PLAC\n3 _ZUS @X2@\n"
         "1 RESI\n2 PLAC @@X3@\n0 @I2@ INDI\n1 NAME C /D/",
         [](const QStringList &out) {
             // The text value of the same tag does become a place, which sets it apart from the
             // pointers above it.
             EXPECT_EQ(count(out, "2 PLAC Basel"), 1);
             // A pointer to a person is no place name; with its @ doubled it would have been
             // turned into text.
             EXPECT_EQ(count(out, "2 PLAC @@I2@"), 0);
             // Kept as read (the lines are those of the answer "never").
             EXPECT_EQ(count(out, "1 _BUERGERORT @I2@"), 1);
             // The second tag with its date: the link stays on the line and the date below it.
             EXPECT_TRUE(holdsInOrder(out, {u"1 _LEBENSORT @I2@"_qs, u"2 DATE 1920"_qs}));
             // The three texts begin with a doubled or single @ but name no record. As place names
             // they are written with the @ doubled, which the next read undoes again.
             for (const char *name : {"2 PLAC @@X1@", "2 PLAC @@X2@", "2 PLAC @@X3@"})
                 EXPECT_EQ(count(out, name), 1) << name;
         }},
        {"another program's time of change given again, as a link, as words or as a second time",
         "0 @R1@ INDI\n1 NAME A /B/\n0 @R2@ INDI\n1 NAME C /D/\n"
         "0 @R3@ INDI\n1 NAME E /F/\n1 _UPD 12 MAY 2009 14:05:33\n1 _UPD @I2@\n"
         "0 @F1@ FAM\n1 HUSB @R1@\n1 _UPD 1 JAN 2001 10:00:00\n1 _UPD 2 JAN 2002 11:00:00\n"
         "0 @S1@ SOUR\n1 TITL T\n1 _UPD yesterday\n0 @P1@ REPO\n1 NAME Lib\n1 _UPD @F1@",
         [](const QStringList &out) {
             // Each kept as read (the lines are those of the answer "never").
             for (const char *line : {"1 _UPD 12 MAY 2009 14:05:33", "1 _UPD @I2@",
                                      "1 _UPD 1 JAN 2001 10:00:00", "1 _UPD 2 JAN 2002 11:00:00",
                                      "1 _UPD yesterday", "1 _UPD @F1@"})
                 EXPECT_EQ(count(out, line), 1) << line;
         }},
    };
    // A failed expectation does not stop the loop, so one run shows all rows that fail.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Inside out: the file is written, the fixed point is tested under each answer, and the
        // lines of the first save go to the row's own check. A row with an empty check is tested
        // by the fixed point alone.
        c.check(expectFixedPoint(write(c.body)));
    }
}

// The project's fixtures that other programs wrote, read the same ways.
TEST_F(SaveTwiceTest, ProjectFixtures)
{
    // real-export.ged: what exports of other programs carry in most persons (note records,
    // pictures, godparents, other programs' tags), which the workers build ahead.
    for (const char *name :
         {"sources-sources.ged", "fam-fields.ged", "fam-marriage.ged", "other-programs-links.ged",
          "events-attendees.ged", "indi-names.ged", "indi-notes.ged", "labelled-notes.ged",
          "events-unknown.ged", "real-export.ged"}) {
        // Names the fixture in the messages; the trace with the answer is added inside
        // expectFixedPoint.
        SCOPED_TRACE(name);
        // The lines returned are not looked at. These files are too long to state what a save must
        // hold, so they are tested for stability and for equal results of the parallel read.
        expectFixedPoint(fixture(u"gedcom/"_qs + QString::fromLatin1(name)));
    }
}

// Types the reader gives events from their tags, some in the UI's language: a file
// saved with German texts is the file saved with English ones, and either reads back
// under the other language to the same save.
TEST_F(SaveTwiceTest, WhatIsSavedDoesNotDependOnTheLanguage)
{
    // The header names a program and the body has events whose tags alone give their type, the
    // place where a text of the user interface could get into the file.
    const QString in = write(
        "0 HEAD\n1 SOUR FTW\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n"
        "1 EMPL Smith\n1 HONO\n2 DATE 1890\n1 MARR\n2 TYPE Church\n0 @F1@ FAM\n1 HUSB @I1@\n"
        "1 CLAW\n2 DATE 1900\n1 _LIV\n1 _SEPR\n2 DATE 1902\n1 BIRT\n1 DEAT Y\n2 TYPE Stillborn");
    // The reference, made before the language changes. The local name hides the fixture's member
    // of the same name, which goes on doing its work.
    const TSaved english = readAndSave(in, 1, u"english.ged"_qs);
    // Acts on the whole process, so each pass below runs under the language loaded last. The order
    // of the passes and the changes between them is the test.
    LoadLanguageFile(lngGERMAN, {});
    // The original file, read and saved entirely under German texts.
    const TSaved german = readAndSave(in, 1, u"german.ged"_qs);
    // A German word in a TYPE line, or a line missing because a type was compared with the wrong
    // language, shows here.
    EXPECT_TRUE(same(fileLines(german.bytes), fileLines(english.bytes)));
    // Now across the languages: the save made under English is read under German.
    const TSaved again = readAndSave(dir.filePath(u"english.ged"_qs), 1, u"again.ged"_qs);
    EXPECT_TRUE(same(fileLines(again.bytes), fileLines(english.bytes)));
    // English again for the way back, which also leaves the texts as the fixture had set them.
    LoadLanguageFile(lngENGLISH, {});
    // Uses german.ged, still in the directory since each pass of this test saves under a name of
    // its own.
    const TSaved back = readAndSave(dir.filePath(u"german.ged"_qs), 1, u"back.ged"_qs);
    // Held against the first English save and not against the German one, so that all four saves
    // are tied to the same reference.
    EXPECT_TRUE(same(fileLines(back.bytes), fileLines(english.bytes)));
}
