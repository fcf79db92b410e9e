// Every public sample file read whole: no crash, and the records the file holds.

#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"
#include "gedcom/TreeDump.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace zolt::test;

namespace
{

// The level-0 records of a file by kind, counted without the reader.
QHash<QString, int> countRecords(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QString text;
    const bool le = bytes.startsWith("\xFF\xFE") || (bytes.size() > 1 && bytes[0] == '0' && bytes[1] == 0);
    const bool be = bytes.startsWith("\xFE\xFF") || (bytes.size() > 1 && bytes[0] == 0 && bytes[1] == '0');
    if (le || be) {
        QStringDecoder d(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = d(bytes);
    } else {
        text = QString::fromLatin1(bytes);
    }
    text.replace(u'\r', u'\n'); // files with CR line ends only
    static const QRegularExpression record(QStringLiteral("^\\s*0\\s+@[^@]+@\\s*(INDI|FAM|SOUR|NOTE|OBJE|REPO)\\b"),
                                           QRegularExpression::MultilineOption);
    QHash<QString, int> counts;
    auto it = record.globalMatch(text);
    while (it.hasNext())
        ++counts[it.next().captured(1)];
    return counts;
}

class SamplesTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ExceptionsToNotes = 2;
    }
    void TearDown() override
    {
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }
};

} // namespace

TEST_F(SamplesTest, EveryFileReadsWithItsRecords)
{
    QDirIterator it(QStringLiteral(ZOLT_TESTDATA_DIR), {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QString error;
        ASSERT_TRUE(ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr, &error)) << error.toStdString();
        const QHash<QString, int> counts = countRecords(path);
        EXPECT_EQ(tree->INDIviduals.Count(), counts.value(u"INDI"_qs));
        EXPECT_EQ(tree->FAMilies.Count(), counts.value(u"FAM"_qs));
        // Citations and links may bring sources, notes and media of their own.
        EXPECT_GE(tree->SOURces.Count(), counts.value(u"SOUR"_qs));
        EXPECT_GE(tree->Notes.Count(), counts.value(u"NOTE"_qs));
        EXPECT_GE(tree->Multimedias.Count(), counts.value(u"OBJE"_qs));
        EXPECT_FALSE(TreeDump(*tree).lines().isEmpty() && counts.value(u"INDI"_qs) > 0);
    }
    EXPECT_GT(files, 30);
}
