/*
 * Tests the functions behind a file status view: the facts gathered from a tree and its GEDCOM
 * file, the submitter fields, the home person and the reading of log files. Facts are checked both
 * on trees filled in by hand and on small files written to a temporary folder and read back. Tests
 * of edits clear the tree's modified flag first, so that Touched() afterwards speaks for the call
 * under test alone.
 */
#include "gedcom/FileStatus.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesAge.h"
#include "model/StringTools.h"
#include "model/TreeFixture.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace
{

class FileStatusTest : public zolt::test::TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Comes before the base class takes the tree down, and before dir removes the folder,
        // since googletest destroys the fixture only after TearDown.
        UnlockGEDCOMFile();
        TreeTest::TearDown();
    }
    // Writes the bytes unchanged, closes the file so that they are on disk before the reader opens
    // it, then reads it into the fixture's tree. It returns void because googletest's ASSERT
    // macros require that.
    void load(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        // Set by hand after the read; the title, file name and folder expected by the tests come
        // from this path.
        tree->GEDfilename = path;
    }
    QTemporaryDir dir;
};

TEST_F(FileStatusTest, UnnamedAndNamedTrees)
{
    // With no file name the title falls back to the second argument, while the other texts become
    // "-" and the size -1.
    TFileStatusFacts f = FileStatusFacts(tree, u"new family tree"_qs);
    EXPECT_EQ(f.title, u"new family tree"_qs);
    EXPECT_EQ(f.fileName, u"-"_qs);
    EXPECT_EQ(f.folder, u"-"_qs);
    EXPECT_EQ(f.size, -1);
    EXPECT_EQ(f.created, u"-"_qs);
    EXPECT_EQ(FileStatusFacts(nullptr, {}).title, u"< no tree >"_qs);

    // The maker's name and address carry markup and the web address has a script scheme, so the
    // HTML built from them must escape the one and leave the other without a link.
    const QByteArray text = "0 HEAD\n1 SOUR PROG\n2 VERS 5.1\n2 NAME Other Program\n2 CORP <b>Maker</b>\n"
                            "3 ADDR Main St. <1>\n3 WWW javascript:alert(1)\n1 CHAR UTF-8\n0 TRLR\n";
    load(u"Family.Ged"_qs, text);
    f = FileStatusFacts(tree, {});
    EXPECT_EQ(f.title, u"Family"_qs);
    EXPECT_EQ(f.fileName, u"Family.Ged"_qs);
    EXPECT_EQ(f.folder, dir.path());
    EXPECT_TRUE(f.readOnly) << "the program does not hold the file";
    EXPECT_EQ(f.charset, u"UTF-8"_qs);
    // Only the end is compared, which leaves open the program name before it. The bare 5.1 of the
    // file gains a V here, whereas a version already written as V5.1 must not gain a second one.
    EXPECT_TRUE(f.sourceSystem.endsWith(u" V5.1"_qs)) << f.sourceSystem.toStdString();
    EXPECT_TRUE(f.producerInfo);
    EXPECT_FALSE(f.producerHtml.contains(u"<a "_qs)) << "only http and https become links";
    EXPECT_FALSE(f.producerHtml.contains(u"<1>"_qs));
    EXPECT_EQ(f.counts[0], 0);
}

TEST_F(FileStatusTest, VersionsCharsetsAndLinks)
{
    tree->GEDSource.Software = u"Prog"_qs;
    tree->GEDSource.Version = u"V5.1"_qs;
    tree->GEDSource.code = TCharacterSet::UnicodeLH;
    tree->GEDSource.Corpaddr = new TAddress;
    tree->GEDSource.Corpaddr->WebURL = {u"https://example.org/?a=1&b=\"2\""_qs};
    TFileStatusFacts f = FileStatusFacts(tree, {});
    EXPECT_EQ(f.sourceSystem, u"Prog V5.1"_qs);
    EXPECT_EQ(f.charset, u"UCS-2, LSB first"_qs);
    // The ampersand becomes &amp; and the quotes %22, so a quote in the address cannot end the
    // href attribute early.
    EXPECT_TRUE(f.producerHtml.startsWith(u"<a href=\"https://example.org/?a=1&amp;b=%222%22\">"_qs))
        << f.producerHtml.toStdString();
    tree->GEDSource.Version.clear();
    EXPECT_EQ(FileStatusFacts(tree, {}).sourceSystem, u"Prog"_qs);
    EXPECT_EQ(FileStatusFacts(tree, {}).title, QString());
}

TEST_F(FileStatusTest, Utf16FileWithLowByteFirst)
{
    const QString text = u"0 HEAD\r\n1 SOUR X\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME Jörg /Müller/\r\n0 TRLR\r\n"_qs;
    QByteArray bytes("\xFF\xFE", 2);
    // size() counts 16-bit units, hence the factor 2. utf16() gives them in the host's byte order,
    // which matches the FF FE mark on a little-endian machine.
    bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    load(u"wide.ged"_qs, bytes);
    const TFileStatusFacts f = FileStatusFacts(tree, {});
    EXPECT_EQ(f.charset, u"UCS-2, LSB first"_qs);
    EXPECT_EQ(f.counts[0], 1);
}

TEST_F(FileStatusTest, SubmitterRoundTripAndModifiedFlag)
{
    EXPECT_TRUE(SubmitterFields(nullptr).name.isEmpty());
    tree->ClearModified();
    // OK in the status window of a file without a submitter: the record is made,
    // but with nothing in it the tree is not changed.
    EXPECT_FALSE(StoreSubmitterFields(*tree, {}));
    ASSERT_NE(tree->FileSubmitter, nullptr);
    EXPECT_EQ(tree->FileSubmitter->xref_id, "SUBM1");
    EXPECT_FALSE(tree->Touched());

    TSubmitterFields in;
    in.name = u"Anna \"A\" Ström"_qs;
    in.postal = {u"Street 1"_qs, u"Town"_qs};
    // The empty middle entry is lost on the round trip: three phones go in, "1" and "3" come out.
    in.phones = {u"1"_qs, u""_qs, u"3"_qs};
    EXPECT_TRUE(StoreSubmitterFields(*tree, in));
    EXPECT_TRUE(tree->Touched());
    const TSubmitterFields out = SubmitterFields(tree->FileSubmitter);
    EXPECT_EQ(out.name, in.name);
    EXPECT_EQ(out.postal, in.postal);
    EXPECT_EQ(out.phones, (QStringList{"1", "3"}));
    tree->ClearModified();
    // Storing back exactly what was read must count as no change.
    EXPECT_FALSE(StoreSubmitterFields(*tree, out));
    EXPECT_FALSE(tree->Touched());

    // The window shows three entries of a list: fields left as shown keep the
    // ones beyond and any empty one; an edit keeps those beyond too.
    tree->FileSubmitter->address->eMail = {u"a@x"_qs, u""_qs, u"c@x"_qs, u"d@x"_qs};
    TSubmitterFields shown = SubmitterFields(tree->FileSubmitter);
    EXPECT_FALSE(StoreSubmitterFields(*tree, shown));
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(tree->FileSubmitter->address->eMail.size(), 4);
    shown.eMail[0] = u"b@x"_qs;
    EXPECT_TRUE(StoreSubmitterFields(*tree, shown));
    // The edit rewrites the list, so the empty entry goes and four entries become three.
    EXPECT_EQ(tree->FileSubmitter->address->eMail, (QStringList{"b@x", "c@x", "d@x"}));
}

TEST_F(FileStatusTest, HomePersonChangesMarkTheTree)
{
    auto *a = new TIndividual(tree);
    // Cleared after the person is created, so that creation cannot account for the flag.
    tree->ClearModified();
    EXPECT_TRUE(ChangeHomePerson(*tree, a));
    EXPECT_TRUE(tree->Touched());
    tree->ClearModified();
    EXPECT_FALSE(ChangeHomePerson(*tree, a));
    EXPECT_FALSE(tree->Touched());
    EXPECT_TRUE(ChangeHomePerson(*tree, nullptr));
    EXPECT_EQ(tree->HomeIndividual, nullptr);
}

TEST_F(FileStatusTest, LongLogsAreCut)
{
    const QString path = dir.filePath(u"big.log"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five lines more than the limit used below, so the list is full and the rest is reported as
    // cut.
    for (int i = 0; i < 100005; ++i) f.write("line\r\n");
    f.close();
    bool truncated = false;
    const QStringList lines = ReadLogLines(path, 100000, &truncated);
    EXPECT_EQ(lines.size(), 100000);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(lines.first(), u"line"_qs);
    EXPECT_TRUE(ReadLogLines(dir.filePath(u"missing.log"_qs), 10, &truncated).isEmpty());
    // The flag was still true from the call before, so a missing file must reset it as well as
    // give an empty list.
    EXPECT_FALSE(truncated);
}

// A line is cut at 64 KiB, the rest coming as lines of its own; the lines around it,
// an empty one and a last one without an end of line keep their texts.
TEST_F(FileStatusTest, LongLogLinesAreCut)
{
    const QString path = dir.filePath(u"wide.log"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("first\n" + QByteArray(65536 + 10, 'a') + "\r\n\nÄnde");
    f.close();
    // Starts as true to show that the call itself writes false.
    bool truncated = true;
    const QStringList lines = ReadLogLines(path, 10, &truncated);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_FALSE(truncated);
    EXPECT_EQ(lines[0], u"first"_qs);
    // The run of 65546 letters splits into 65535 and 11. Comparing inside EXPECT_TRUE keeps a
    // failure from printing the whole long line.
    EXPECT_TRUE(lines[1] == QString(65535, u'a'));
    EXPECT_EQ(lines[2], QString(11, u'a'));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], u"Ände"_qs);
}

} // namespace
