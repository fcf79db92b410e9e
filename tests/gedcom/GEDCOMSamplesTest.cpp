// Every public sample file read whole: no crash, and the records the file holds.

#include "gedcom/GEDCOMfileRead.h"
#include "model/StringTools.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"
#include "gedcom/TreeDump.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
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
    }
    EXPECT_GT(files, 30);
}

namespace
{

class SampleTreeTest : public SamplesTest
{
public:
    // Reads a sample into a fresh current tree.
    void read(const QString &relative, TSource *merge = nullptr, bool fresh = true)
    {
        if (fresh) {
            delete tree;
            tree = new TFamTree;
            SetCurrentTree(tree);
        }
        // A copy of a name of its own, so that tests running side by side never
        // share an import log (it is named after the file).
        const QString copy = dir.filePath(QFileInfo(relative).completeBaseName() +
                                          QStringLiteral("-%1.ged").arg(QCoreApplication::applicationPid()));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(gedcomSample(relative), copy));
        QString error;
        ASSERT_TRUE(ReadGEDCOMFile(copy, nullptr, nullptr, false, merge, &error))
            << error.toStdString();
    }
    QStringList dump(const QString &relative)
    {
        read(relative);
        return TreeDump(*tree).lines();
    }
    TIndividual *personNamed(const QString &name) const
    {
        for (TIndividual *p : std::as_const(tree->INDIviduals))
            if (p->name() == name) return p;
        return nullptr;
    }
    QStringList log() const
    {
        QFile f(tree->LOGfilename);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

// The dump lines of the first n records of a kind (their lines begin with prefix).
QStringList firstRecords(const QStringList &dump, QChar prefix, int n)
{
    QStringList out;
    int seen = 0;
    bool inside = false;
    for (const QString &line : dump) {
        if (!line.startsWith(u' '))
            inside = line.startsWith(prefix) && line.size() > 1 && line.at(1).isDigit() && seen++ < n;
        if (inside) out << line;
    }
    return out;
}

} // namespace

TEST_F(SampleTreeTest, LineEndsAndEncodingsGiveTheSameTree)
{
    // CR and CR LF line ends.
    EXPECT_EQ(dump(u"torture/TGC55C.ged"_qs), dump(u"torture/TGC55CLF.ged"_qs));
    // UTF-8 and UTF-16 in both byte orders.
    const QStringList utf8 = dump(u"gedcom555/555SAMPLE.GED"_qs);
    EXPECT_EQ(dump(u"gedcom555/555SAMPLE16LE.GED"_qs), utf8);
    EXPECT_EQ(dump(u"gedcom555/555SAMPLE16BE.GED"_qs), utf8);
    EXPECT_EQ(tree->GEDSource.code, TCharacterSet::UnicodeHL);

    const struct {
        const char *file;
        TCharacterSet code;
    } encodings[] = {
        {"encoding/utf8_bom.ged", TCharacterSet::UTF8},
        {"encoding/utf8_specified.ged", TCharacterSet::UTF8},
        {"encoding/utf16le_nobom.ged", TCharacterSet::UnicodeLH},
        {"encoding/utf16be_bom.ged", TCharacterSet::UnicodeHL},
        {"encoding/ansel_specified.ged", TCharacterSet::ANSEL},
    };
    for (const auto &e : encodings) {
        read(QString::fromLatin1(e.file));
        EXPECT_EQ(tree->GEDSource.code, e.code) << e.file;
    }
    // ANSEL with a combining mark after its base letter.
    EXPECT_TRUE(log().contains(u"Line #5:unknown level 0 record: TEXT a Þo\u030Arn in my side"_qs))
        << log().join(u'\n').toStdString();
}

TEST_F(SampleTreeTest, TortureFile)
{
    read(u"torture/TGC55C.ged"_qs);
    EXPECT_EQ(tree->INDIviduals.Count(), 15);
    EXPECT_EQ(tree->FAMilies.Count(), 7);

    // Every tag of a name, and a second NAME structure.
    const TIndividual *joseph = personNamed(u"Torture, Joseph Tag"_qs);
    ASSERT_NE(joseph, nullptr);
    ASSERT_GE(joseph->NameCount(), 2);
    const TName *first = joseph->NameGet(0);
    EXPECT_EQ(first->Firstname(), u"Joseph Tag"_qs); // its GIVN is one of them
    EXPECT_EQ(first->Lastname(), u"Torture"_qs);
    EXPECT_EQ(first->NamePrefix(), u"Prof."_qs);
    EXPECT_EQ(first->SurnamePrefix(), u"Le"_qs);
    EXPECT_EQ(first->NameSuffix(), u"Jr."_qs);
    QStringList names;
    for (int i = 1; i < joseph->NameCount(); ++i)
        names << joseph->NameGet(i)->Firstname() + u'|' + joseph->NameGet(i)->Lastname();
    EXPECT_EQ(names, QStringList({u"Joe|"_qs, u"William John|Smith"_qs})); // NICK, second NAME
    EXPECT_EQ(joseph->ChildOfFamilies.Count(), 2);
    ASSERT_TRUE(joseph->FMarriages);
    EXPECT_EQ(joseph->FMarriages->Count(), 2);

    // ANSEL accents: E0 (hook above) before its letter.
    const TIndividual *charlie = personNamed(u"ANSEL, Charlie Accented"_qs);
    ASSERT_NE(charlie, nullptr);
    ASSERT_EQ(charlie->NotesCount(), 1);
    const QString text = charlie->Note(0)->Text.join(u'\n').normalized(QString::NormalizationForm_C);
    EXPECT_TRUE(text.contains(u"\u1EA2B\u0309C\u0309"_qs)) << text.toStdString();

    // What the reader could not place is in the log, line by line.
    const QStringList lines = log();
    for (const char *expected : {"Line #148:SUBN-Records not supported SUBN @SUBMISSION@",
                                 "Line #182:only one SUBMitter per file supported SUBM @SM2@"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected) + u"  "_qs) ||
                    lines.contains(QString::fromLatin1(expected)))
            << expected << "\n" << lines.join(u'\n').toStdString();
    EXPECT_EQ(tree->FileSubmitter->Name, u"John A. Nairn"_qs);
    // The person's restriction is kept, not logged.
    const TIndividual *locked = personNamed(u"Torture, Chris Locked"_qs);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->restriction, resLocked);
}

TEST_F(SampleTreeTest, RealTrees)
{
    const struct {
        const char *file;
        int persons, families;
    } trees[] = {
        {"samples/royal92.ged", 3010, 1422},
        {"samples/pres2020.ged", 2322, 1115},
        {"samples/Queen.ged", 4683, 2863},
    };
    for (const auto &t : trees) {
        read(QString::fromLatin1(t.file));
        EXPECT_EQ(tree->INDIviduals.Count(), t.persons) << t.file;
        EXPECT_EQ(tree->FAMilies.Count(), t.families) << t.file;
        // Links agree from both sides.
        for (TFamily *f : std::as_const(tree->FAMilies)) {
            for (int i = 0; f->Children && i < f->Children->count(); ++i)
                ASSERT_TRUE(f->Children->GetIndi(i)->ChildOfFamilies.contains(f)) << t.file;
            for (TIndividual *partner : {f->Husband, f->wife})
                if (partner) {
                    ASSERT_TRUE(partner->FMarriages && partner->FMarriages->contains(f)) << t.file;
                }
        }
    }
    // Queen Victoria of the royal tree with her nine children.
    read(u"samples/royal92.ged"_qs);
    const TIndividual *victoria = tree->INDIviduals.first();
    EXPECT_EQ(victoria->name(), u"Hanover, Victoria"_qs);
    ASSERT_TRUE(victoria->FMarriages);
    ASSERT_EQ(victoria->FMarriages->Count(), 1);
    EXPECT_EQ(victoria->FMarriages->first()->Children->count(), 9);
}

TEST_F(SampleTreeTest, MergingASecondFileKeepsBoth)
{
    read(u"samples/bach.ged"_qs);
    const QStringList bach = TreeDump(*tree).lines();
    const int persons = tree->INDIviduals.Count();
    const int families = tree->FAMilies.Count();

    auto *merge = new TSource;
    merge->title = QStringList{u"kennedy.ged"_qs};
    read(u"samples/kennedy.ged"_qs, merge, false);
    const int added = tree->INDIviduals.Count() - persons;
    EXPECT_GT(added, 0);
    EXPECT_GT(tree->FAMilies.Count(), families);
    // The first file's persons and families are as they were.
    const QStringList merged = TreeDump(*tree).lines();
    ASSERT_GT(firstRecords(bach, u'I', persons).size(), persons); // records and their lines
    EXPECT_EQ(firstRecords(merged, u'I', persons), firstRecords(bach, u'I', persons));
    EXPECT_EQ(firstRecords(merged, u'F', families), firstRecords(bach, u'F', families));
    // Every person read cites the merge source.
    for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
        const TIndividual *p = tree->INDIviduals.at(i);
        bool cites = false;
        for (int c = 0; c < p->SourceCitsCount(); ++c)
            cites = cites || p->SourceCit(c)->source() == merge;
        EXPECT_EQ(cites, i >= persons) << i;
    }
    // The ids of the second file resolved among its own records only.
    for (int i = persons; i < tree->INDIviduals.Count(); ++i)
        for (TFamily *f : std::as_const(tree->INDIviduals.at(i)->ChildOfFamilies))
            EXPECT_GE(tree->FAMilies.indexOf(f), families);
}
