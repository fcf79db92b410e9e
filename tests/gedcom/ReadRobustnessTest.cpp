// Files that once crashed the reader, or grew or changed with every save: each is
// read, saved, read and saved again; the two saves hold the same lines, and nothing
// the file did not hold was added.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zolt::test;

namespace
{

class ReadRobustnessTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ExceptionsToNotes = 2;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        UnlockGEDCOMFile();
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Reads text into a new tree and saves it; the lines saved past the header.
    QStringList readAndSave(const QByteArray &text)
    {
        const QString in = dir.filePath(u"in.ged"_qs);
        QFile f(in);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QString error;
        EXPECT_TRUE(ReadGEDCOMFile(in, nullptr, nullptr, false, nullptr, &error))
            << error.toStdString();
        const QString out = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile o(out);
        EXPECT_TRUE(o.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(o.readAll()).split(u"\r\n"_qs);
        const qsizetype records = lines.indexOf(u"0 @SUBM@ SUBM"_qs);
        return records < 0 ? lines : lines.mid(records);
    }

    // body (records without header and trailer) read and saved twice: the lines of
    // the first save, which the second must repeat.
    QStringList savedTwice(const QByteArray &body)
    {
        const QStringList first = readAndSave("0 HEAD\n1 CHAR UTF-8\n" + body + "\n0 TRLR\n");
        const QStringList second = readAndSave(("0 HEAD\n1 CHAR UTF-8\n" + first.join(u'\n')).toUtf8());
        EXPECT_EQ(first, second) << first.join(u'\n').toStdString() << "\n----\n"
                                 << second.join(u'\n').toStdString();
        return first;
    }

    QTemporaryDir dir;
};

QString joined(const QStringList &lines)
{
    return lines.join(u'\n');
}

} // namespace

// Two repositories of one name and address become one while the file is read; the
// links to the one merged away (a kept line, a source, a task) name the other.
TEST_F(ReadRobustnessTest, LinksToAMergedRepositoryNameTheKeptOne)
{
    const QStringList out =
        savedTwice("0 @R1@ REPO\n1 NAME Library\n1 ADDR Street 1\n"
                   "0 @R2@ REPO\n1 NAME Library\n1 ADDR Street 1\n1 _XYZ @R2@\n"
                   "0 @S1@ SOUR\n1 TITL Book\n1 REPO @R2@\n"
                   "0 @T1@ _TASK\n1 REPO @R2@");
    ASSERT_EQ(tree->REPOsitories.size(), 1);
    TRepository *kept = tree->REPOsitories.first();
    ASSERT_EQ(tree->SOURces.size(), 1);
    EXPECT_EQ(tree->SOURces.first()->Repository, kept);
    ASSERT_EQ(tree->TASKs.size(), 1);
    EXPECT_EQ(tree->TASKs.first()->Repository, kept);
    EXPECT_EQ(out.count(u"0 @R1@ REPO"_qs), 1) << joined(out).toStdString();
    EXPECT_TRUE(out.contains(u"1 _XYZ @R1@"_qs)) << joined(out).toStdString();
}

// A citation whose id names a note or a person stays as read, pointing there, and
// makes no source: the saves neither add one nor change.
TEST_F(ReadRobustnessTest, CitationsOfRecordsThatAreNoSourcesStay)
{
    const QStringList out = savedTwice(
        "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @N2@\n2 PAGE 5\n1 NOTE @N1@\n1 BIRT\n2 SOUR @I2@\n"
        "1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME C /D/\n"
        "0 @N1@ NOTE hello\n1 SOUR @N2@\n"
        "0 @N2@ NOTE text\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 SOUR @N2@\n"
        "0 @S1@ SOUR\n1 TITL Book\n"
        "0 @S2@ SOUR\n1 TITL Letter");
    EXPECT_EQ(tree->SOURces.size(), 2);
    EXPECT_EQ(out.filter(u" SOUR"_qs).filter(u"0 @"_qs).size(), 2) << joined(out).toStdString();
    EXPECT_EQ(out.filter(u"SOUR @N2@"_qs).size(), out.filter(u" SOUR @"_qs).size() - 1)
        << joined(out).toStdString();
    EXPECT_TRUE(out.contains(u"2 SOUR @I2@"_qs)) << joined(out).toStdString();
    EXPECT_TRUE(out.contains(u"2 PAGE 5"_qs));
}
