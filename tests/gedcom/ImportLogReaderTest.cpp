/*
 * Checks how lines that the import cannot use are logged and kept, and the helpers around an
 * import: pointer ids, the hold on the GEDCOM file and the log file itself. WriteImportLog writes
 * the message and, given a line, passes over the lines below it, so that reading goes on with the
 * next structure. ExceptionsToNotes decides about the content: 1 makes notes at once, 2 drops it,
 * and 0 lets it wait until SettleUnknownDataQuestion asks the user. The hold is state of the whole
 * program, so its tests release it at the end.
 */
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "platform/FileLock.h"
#include "platform/TempFiles.h"

#include "ReaderTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include <cerrno>

using zolt::test::ReaderTest;

namespace
{

class ImportLogTest : public ReaderTest
{
};

// An unknown structure with two lines below it, followed by a line of the same level that must
// survive the skipping.
const QByteArray kUnknownWithSubLines = "1 _XYZ abc\n"
                                        "2 DATE 1900\n"
                                        "3 _SUB x\n"
                                        "1 NAME next\n";

TEST_F(ImportLogTest, LogLinesCarryTheLineNumberAndKeepBlanks)
{
    open("0 @I1@ INDI\n");
    // Set by hand to show both forms: 17 gives the prefix "Line #17:", while 0 gives no prefix.
    context.GEDCOMLineNumber = 17;
    WriteImportLog(2, QStringLiteral("unknown tag in EVENT: "), QStringLiteral("_XYZ"),
                   QStringLiteral("abc"), context, nullptr, false);
    context.GEDCOMLineNumber = 0;
    WriteImportLog(0, QStringLiteral("skipped#lines"), QString(), QString(), context, nullptr,
                   false);
    // Message, tag and value are joined by one blank each, even when empty. The message's own
    // final blank therefore makes two before _XYZ, and two empty parts leave two blanks at the
    // end.
    EXPECT_EQ(logLines(),
              QStringList({"Line #17:unknown tag in EVENT:  _XYZ abc", "skipped#lines  "}));
    EXPECT_TRUE(logBuffer.data().endsWith("\r\n"));
}

TEST_F(ImportLogTest, KeptAsNotesWithoutAskingWhenTheSettingSaysSo)
{
    ExceptionsToNotes = 1;
    auto *person = new TIndividual;
    const TGEDCOMLine &line = open(kUnknownWithSubLines);
    WriteImportLog(2, QStringLiteral("unknown tag in INDI:"), line, context, person, true);

    ASSERT_EQ(person->NotesCount(), 1);
    // One entry for each line, with tag and value but without the level number.
    EXPECT_EQ(person->Note(0)->Text, QStringList({"_XYZ abc", "DATE 1900", "_SUB x"}));
    EXPECT_EQ(person->Note(0)->data.usage, 1);
    EXPECT_EQ(logLines(), QStringList({"Line #1:unknown tag in INDI: _XYZ abc"}));
    // Counts the lines passed over below the unknown one, not the unknown line itself.
    EXPECT_EQ(context.SkippedLineCount, 2);
    EXPECT_EQ(questions, 0);
    // The line after the structure is the next one read.
    const TGEDCOMLine &after = next();
    EXPECT_EQ(after.tagCode, tagNAME);
    EXPECT_EQ(after.value, u"next");
}

TEST_F(ImportLogTest, AskedOnceAndTheAnswerHoldsForTheRead)
{
    ExceptionsToNotes = 0;
    auto *person = new TIndividual;
    const TGEDCOMLine &first = open("1 _ONE a\n1 _TWO b\n2 CONT c\n1 NAME x\n");
    WriteImportLog(2, QStringLiteral("unknown:"), first, context, person, true);
    WriteImportLog(2, QStringLiteral("unknown:"), next(), context, person, true);
    // Asked after the last line, once.
    EXPECT_EQ(questions, 0);
    // The single question covers both structures, and the answer yes turns each into a note.
    SettleUnknownDataQuestion(context);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(lastQuestion, 8530);
    // Nothing waits any more, so a second call must not ask again.
    SettleUnknownDataQuestion(context);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(person->NotesCount(), 2);
    // A CONT line gives just its text, where other tags are kept in front of their values.
    EXPECT_EQ(person->Note(1)->Text, QStringList({"_TWO b", "c"}));
}

// A holder freed while the question waits takes its unknown data along; a record made
// later at the same address keeps its own, and the answer Yes puts each note where the
// setting "always" does: before the notes its holder got after the data.
TEST_F(ImportLogTest, TheAnswerYesMakesNotesOnlyForHoldersThatStillExist)
{
    ExceptionsToNotes = 0;
    auto *gone = new TIndividual;
    const TGEDCOMLine &first = open("1 _ONE a\n1 _TWO b\n2 CONT c\n1 NAME x\n");
    WriteImportLog(2, QStringLiteral("unknown:"), first, context, gone, true);
    // While the question waits, the lines hang on the person itself, which is why they vanish with
    // it.
    ASSERT_EQ(gone->KeptLines()->size(), 1);
    EXPECT_EQ(gone->NotesCount(), 0); // no note while the question waits
    delete gone;
    auto *person = new TIndividual;
    WriteImportLog(2, QStringLiteral("unknown:"), next(), context, person, true);
    auto *later = new TNote({}, tree);
    person->AddNote(later);
    SettleUnknownDataQuestion(context);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(person->NotesCount(), 2);
    EXPECT_EQ(person->Note(0)->Text, QStringList({"_TWO b", "c"}));
    EXPECT_EQ(person->Note(1), later);
    // The note for _TWO and the later one; the deleted person leaves none behind.
    EXPECT_EQ(tree->Notes.Count(), 2);
    EXPECT_EQ(tree->Notes.GetItem(0), person->Note(0));
    // Once settled, the person may have an empty list or no list at all; both mean that nothing
    // waits.
    EXPECT_TRUE(!person->KeptLines() || person->KeptLines()->isEmpty());
}

TEST_F(ImportLogTest, AnswerNoAndSettingNeverKeepNothing)
{
    // Answering no to the question and the setting 2 must have the same effect; they differ in
    // whether the user is asked.
    for (const int setting : {0, 2}) {
        SCOPED_TRACE(setting);
        ExceptionsToNotes = quint8(setting);
        // An answer holds for the whole read, so each setting needs a new one.
        newRead();
        answerYes = false;
        questions = 0;
        auto *person = new TIndividual;
        const TGEDCOMLine &line = open(kUnknownWithSubLines);
        WriteImportLog(2, QStringLiteral("x"), line, context, person, true);
        SettleUnknownDataQuestion(context);
        EXPECT_EQ(person->NotesCount(), 0);
        EXPECT_EQ(tree->Notes.Count(), 0);
        // The lines count as skipped although nothing of them is kept.
        EXPECT_EQ(context.SkippedLineCount, 2);
        EXPECT_EQ(questions, setting == 0 ? 1 : 0);
        EXPECT_EQ(next().tagCode, tagNAME);
    }
}

TEST_F(ImportLogTest, SeverityZeroAsksOnlyForSubLines)
{
    ExceptionsToNotes = 0;
    auto *person = new TIndividual;
    const TGEDCOMLine &line = open("1 _A x\n1 _B y\n2 _C z\n");
    // With severity 0 a line that has nothing below it is logged and then forgotten: no question,
    // no note. The next structure has a line below it, and that is enough to ask.
    WriteImportLog(0, QStringLiteral("x"), line, context, person, true);
    SettleUnknownDataQuestion(context);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(person->NotesCount(), 0);
    WriteImportLog(0, QStringLiteral("x"), next(), context, person, true);
    SettleUnknownDataQuestion(context);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(person->NotesCount(), 1);
    EXPECT_EQ(person->Note(0)->Text, QStringList({"_B y", "_C z"}));
}

TEST_F(ImportLogTest, SkippedStructureWithoutRecordBecomesAFreeNote)
{
    ExceptionsToNotes = 1;
    const TGEDCOMLine &line = open("0 @X1@ _REC value\n1 _SUB one\n0 TRLR\n");
    WriteImportLog(2, QStringLiteral("unknown level 0 record:"), line, context, nullptr, true);
    ASSERT_EQ(tree->Notes.Count(), 1);
    // The record's own id is put after the value, so that the note still tells which record it
    // came from.
    EXPECT_EQ(tree->Notes.at(0)->Text, QStringList({"_REC value @X1@", "_SUB one"}));
    EXPECT_EQ(tree->Notes.at(0)->data.usage, 0);
}

TEST_F(ImportLogTest, LogWriteFailureIsReported)
{
    open("1 _X y\n");
    // Writing to a buffer opened for reading fails, which stands for a full or unwritable disk.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    context.importLog = &readOnly;
    EXPECT_THROW(
        WriteImportLog(1, QStringLiteral("x"), QString(), QString(), context, nullptr, false),
        std::runtime_error);
}

TEST(StripXref, Forms)
{
    // Blanks and @ signs go from both ends. A lone sign and an empty pair both leave an empty
    // string.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{" @I12@ ", "I12"}, {"I12", "I12"}, {"@", ""}, {"", ""}, {"@@", ""}};
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.in);
        StripXref(s);
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
    QByteArray b = " @I1@";
    StripXrefInPlace(b);
    // This variant does not trim: behind the leading blank the first sign stays, and just the last
    // one goes.
    EXPECT_EQ(b, " @I1");
    QByteArray empty;
    StripXrefInPlace(empty);
    EXPECT_TRUE(empty.isEmpty());
    // XrefKey also drops the blanks between the signs and the id.
    EXPECT_EQ(XrefKey(u" @ I5 @ "), "I5");
}

// Gives each test a small file in a temporary folder of its own.
class HeldFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running without a usable folder.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("family.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 HEAD\n0 TRLR\n");
    }
    // Runs even when a test stops at an ASSERT, and before the temporary folder is removed, so no
    // hold reaches the next test.
    void TearDown() override { UnlockGEDCOMFile(); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(HeldFileTest, HeldFileKeepsOtherWritersOut)
{
    ASSERT_TRUE(HoldGEDCOMFile(path));
    EXPECT_TRUE(IsGEDCOMFileLocked());
    EXPECT_EQ(HeldGEDCOMFileName, path);

    // A second holder and the program's own write stream are both refused, and
    // the contents stay as they were.
    int err = 0;
    // The hold also works within one process: a second attempt from here is refused. Which of the
    // three error codes comes back depends on the platform.
    EXPECT_FALSE(zolt::fileHold(path, &err).isValid());
    EXPECT_TRUE(err == EWOULDBLOCK || err == EAGAIN || err == EACCES) << err;
    // The refusal has to come before the file is emptied, which the read below confirms.
    EXPECT_FALSE(zolt::fileCreate(path).isValid());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "0 HEAD\n0 TRLR\n");

    UnlockGEDCOMFile();
    EXPECT_FALSE(IsGEDCOMFileLocked());
    EXPECT_TRUE(HeldGEDCOMFileName.isEmpty());
    UnlockGEDCOMFile(); // a second release does nothing
    // The file can be held again after the release. This handle is separate from the program's own
    // hold and has to be closed here.
    const zolt::FileHandle h = zolt::fileHold(path);
    EXPECT_TRUE(h.isValid());
    zolt::fileClose(h);
}

TEST_F(HeldFileTest, FilesThatCannotBeWrittenAreNotHeld)
{
    EXPECT_FALSE(HoldGEDCOMFile(dir.filePath(QStringLiteral("missing.ged"))));
    // Trying to hold a file that does not exist must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.ged"))));
    EXPECT_FALSE(HoldGEDCOMFile(dir.path()));
    EXPECT_FALSE(IsGEDCOMFileLocked());
    QFile::setPermissions(path, QFile::ReadOwner);
    // A user such as root can write in spite of the mode, so the last two checks would prove
    // nothing there.
    if (QFileInfo(path).isWritable()) GTEST_SKIP() << "running with rights that ignore modes";
    EXPECT_FALSE(HoldGEDCOMFile(path));
    EXPECT_FALSE(IsGEDCOMFileLocked());
}

TEST_F(HeldFileTest, HoldingAnotherFileReleasesTheFirst)
{
    const QString other = dir.filePath(QStringLiteral("other.ged"));
    QFile(path).copy(other);
    ASSERT_TRUE(HoldGEDCOMFile(path));
    ASSERT_TRUE(HoldGEDCOMFile(other));
    EXPECT_EQ(HeldGEDCOMFileName, other);
    // Taking the hold on the first file from outside succeeds only if the second HoldGEDCOMFile
    // let go of it.
    const zolt::FileHandle h = zolt::fileHold(path);
    EXPECT_TRUE(h.isValid());
    zolt::fileClose(h);
}

TEST(ImportLogFile, NamedAfterTheFileInThePrivateTempFolder)
{
    // Just the last suffix is replaced, so Smith.family.ged becomes Smith.family-import.log, and
    // the folder of the GEDCOM file plays no part.
    const QString name = ImportLogFileName(QStringLiteral("/some/where/Smith.family.ged"));
    EXPECT_EQ(name, GetTempDir() + QStringLiteral("Smith.family-import.log"));
    // None of the read and write bits for group and others may be set.
    EXPECT_EQ(QFileInfo(GetTempDir()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
}

TEST(ImportLogFile, CreatedFreshEvenOverALinkOrAnOldLog)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    // The process id in the name keeps test runs at the same time from using the same log.
    const QString logName = ImportLogFileName(
        QStringLiteral("LinkTest-%1.ged").arg(QCoreApplication::applicationPid()));
    // A leftover of an earlier run would make the creation of the link fail.
    QFile::remove(logName);
    ASSERT_TRUE(QFile::link(victim, logName));

    QString error;
    std::unique_ptr<QFile> log = CreateImportLog(logName, &error);
    ASSERT_TRUE(log) << error.toStdString();
    log->write("line\r\n");
    log->close();
    // The link itself must have been replaced by a real file; writing through it would have
    // changed the victim.
    EXPECT_FALSE(QFileInfo(logName).isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep me");

    // An old log is replaced by an empty one.
    log = CreateImportLog(logName, &error);
    // The log still held the line written above, so a size of 0 proves that it was started anew.
    ASSERT_TRUE(log);
    log->close();
    EXPECT_EQ(QFileInfo(logName).size(), 0);
    // The log lies outside the temporary folder of this test and is not removed with it.
    QFile::remove(logName);
}

} // namespace
