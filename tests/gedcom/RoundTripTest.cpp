// Every public sample read, written and read again gives the same tree: the same
// records of every kind with the same names, dates, places, notes, citations,
// media links and family links.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"
#include "gedcom/TreeDump.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace zolt::test;

namespace
{

class RoundTripTest : public TreeTest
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
        delete second;
        second = nullptr;
        SetCurrentTree(tree);
        UnlockGEDCOMFile();
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Reads path into the test's tree, writes it in encoding and reads that into a
    // second tree; the dumps of both.
    std::pair<QStringList, QStringList> roundTrip(const QString &path, TCharacterSet encoding)
    {
        delete second;
        second = nullptr;
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QString error;
        EXPECT_TRUE(ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        const QString out = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(out, nullptr, nullptr, true, false, false, false, false, encoding);
        const QStringList before = TreeDump(*tree).lines();

        second = new TFamTree;
        SetCurrentTree(second);
        EXPECT_TRUE(ReadGEDCOMFile(out, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        const QStringList after = TreeDump(*second).lines();
        SetCurrentTree(tree);
        return {before, after};
    }

    static void expectSame(const QStringList &a, const QStringList &b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at line " << i << ":\n  "
                              << a[i].toStdString() << "\n  " << b[i].toStdString();
                return;
            }
        EXPECT_EQ(a.size(), b.size());
    }

    QTemporaryDir dir;
    TFamTree *second = nullptr;
};

} // namespace

TEST_F(RoundTripTest, EverySampleInUtf8)
{
    QDirIterator it(QStringLiteral(ZOLT_TESTDATA_DIR), {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        const auto [before, after] = roundTrip(path, TCharacterSet::UTF8);
        expectSame(before, after);
    }
}

TEST_F(RoundTripTest, TortureFilesInAnsel)
{
    for (const char *name : {"torture/TGC55C.ged", "torture/TGC55CLF.ged"}) {
        SCOPED_TRACE(name);
        const auto [before, after] = roundTrip(gedcomSample(QString::fromLatin1(name)), TCharacterSet::ANSEL);
        expectSame(before, after);
    }
}
