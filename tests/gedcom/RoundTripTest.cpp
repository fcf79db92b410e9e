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
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        const auto [before, after] = roundTrip(path, TCharacterSet::UTF8);
        expectSame(before, after);
        ++files;
    }
    EXPECT_GE(files, 30) << "the public test files were not found in " << ZOLT_TESTDATA_DIR;
}

// The project's own fixtures, among them place records that no event names.
TEST_F(RoundTripTest, ProjectFixturesInUtf8)
{
    // Changed by a save on purpose: a source without title is written with its
    // abbreviation as title, so that other programs show a name for it, and reads
    // back with that title. (The labelled notes also give a last name alone, which
    // reads back in last-first order: there are no first names to order.)
    const QStringList changed = {u"sources-sources.ged"_qs, u"labelled-notes.ged"_qs};
    QDirIterator it(fixture(u"gedcom"_qs), {u"*.ged"_qs}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (changed.contains(it.fileName())) continue;
        SCOPED_TRACE(path.toStdString());
        const auto [before, after] = roundTrip(path, TCharacterSet::UTF8);
        expectSame(before, after);
        ++files;
    }
    EXPECT_GE(files, 20) << "the project's fixtures were not found";
}

TEST_F(RoundTripTest, TortureFilesInAnsel)
{
    for (const char *name : {"torture/TGC55C.ged", "torture/TGC55CLF.ged"}) {
        SCOPED_TRACE(name);
        const auto [before, after] = roundTrip(gedcomSample(QString::fromLatin1(name)), TCharacterSet::ANSEL);
        expectSame(before, after);
    }
}

// Long link lists, each with a repeated line: a person in many families as partner
// and as child, a large family, many notes. The read keeps the order of the lines
// without the repeat, and the written file reads back the same.
TEST_F(RoundTripTest, LongLinkListsKeepTheirOrder)
{
    const int n = 40;
    const auto scrambled = [n](int i) { return QByteArray::number(i * 7 % n + 1); };
    QByteArray g = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n";
    QStringList children, notes;
    for (int i = 0; i < n; ++i) {
        g += "1 FAMS @F" + scrambled(i) + "@\n1 FAMC @C" + scrambled(i) + "@\n1 NOTE @N" +
             scrambled(i) + "@\n";
        notes << u"Note "_qs + QString::fromLatin1(scrambled(i));
    }
    g += "1 FAMS @F8@\n1 FAMC @C8@\n1 NOTE @N8@\n0 @B@ FAM\n";
    for (int i = 0; i < n; ++i) {
        g += "1 CHIL @K" + scrambled(i) + "@\n";
        children << u"K"_qs + QString::fromLatin1(scrambled(i));
    }
    g += "1 CHIL @K8@\n";
    for (int i = 1; i <= n; ++i) {
        const QByteArray k = QByteArray::number(i);
        g += "0 @F" + k + "@ FAM\n1 HUSB @I1@\n0 @C" + k + "@ FAM\n1 CHIL @I1@\n";
        g += "0 @K" + k + "@ INDI\n1 NAME K" + k + " /B/\n1 FAMC @B@\n";
        g += "0 @N" + k + "@ NOTE Note " + k + "\n";
    }
    g += "0 TRLR\n";
    const QString path = dir.filePath(u"links.ged"_qs);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(g);
    }
    const auto [before, after] = roundTrip(path, TCharacterSet::UTF8);
    expectSame(before, after);

    const TIndividual *person = nullptr;
    const TFamily *big = nullptr;
    for (const TIndividual *p : std::as_const(tree->INDIviduals))
        if (p->MarriageCount() > 0) person = p;
    for (const TFamily *f : std::as_const(tree->FAMilies))
        if (f->Children->count() > 1) big = f;
    ASSERT_TRUE(person && big);
    const auto famIndex = [this](const TFamily *f) { return tree->FAMilies.indexOf(f); };
    ASSERT_EQ(person->MarriageCount(), n);
    ASSERT_EQ(person->ChildOfFamilies.Count(), n);
    for (int i = 0; i < n; ++i) {
        // Families stand in the tree in the order of their records: B, F1, C1, F2 ...
        // Marriages without dates go by that order, parent families by the lines.
        const int k = int(scrambled(i).toInt());
        EXPECT_EQ(famIndex(person->GetMarriage(i)), 1 + 2 * i) << i;
        EXPECT_EQ(famIndex(person->ChildOfFamilies.at(i)), 2 + 2 * (k - 1)) << i;
        EXPECT_EQ(big->Children->GetIndi(i)->GetFirstName(), children.at(i));
        EXPECT_EQ(person->Note(i)->Text.join(u' '), notes.at(i));
    }
    EXPECT_EQ(big->Children->count(), n);
    EXPECT_EQ(person->NotesCount(), n);
}

// Two files read into two trees side by side, neither of them current, changed and
// written: each gives what it gives read and written alone as the current tree, and
// the current tree is left as it was.
TEST_F(RoundTripTest, TwoTreesSideBySide)
{
    const QString files[2] = {gedcomSample(u"samples/bach.ged"_qs),
                              gedcomSample(u"gedcom555/555SAMPLE.GED"_qs)};
    const QString outs[2] = {dir.filePath(u"a.ged"_qs), dir.filePath(u"b.ged"_qs)};
    zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
    // The lines past the header's date, without the UIDs the writer makes at random.
    const auto body = [](const QString &file) {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n').mid(8);
        lines.removeIf([](const QString &l) { return l.contains(u"_UID "); });
        return lines;
    };

    // Alone, as the current tree.
    QStringList alone[2];
    for (int i = 0; i < 2; ++i) {
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        ASSERT_TRUE(ReadGEDCOMFile(files[i], nullptr, nullptr, false, nullptr));
        auto *added = new TIndividual;
        added->NameAdd(namUnspecified, u"Added /Person/"_qs);
        WriteGEDCOMFile(outs[i], nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        alone[i] = body(outs[i]);
    }

    // Side by side, while an empty tree is current.
    delete tree;
    tree = new TFamTree;
    SetCurrentTree(tree);
    std::unique_ptr<TFamTree> trees[2] = {std::make_unique<TFamTree>(), std::make_unique<TFamTree>()};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ReadGEDCOMFile(*trees[i], files[i], nullptr, nullptr, false, nullptr));
    for (int i = 0; i < 2; ++i) {
        auto *added = new TIndividual(trees[i].get());
        added->NameAdd(namUnspecified, u"Added /Person/"_qs);
        EXPECT_TRUE(trees[i]->Touched());
    }
    for (int i = 0; i < 2; ++i) {
        WriteGEDCOMFile(*trees[i], outs[i], nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        expectSame(body(outs[i]), alone[i]);
    }
    EXPECT_EQ(tree->INDIviduals.Count(), 0);
    EXPECT_FALSE(tree->Touched());

    // A tree freed beside the current one takes only its own records.
    const int before = trees[1]->INDIviduals.Count();
    trees[0].reset();
    EXPECT_EQ(trees[1]->INDIviduals.Count(), before);
    EXPECT_EQ(CurrentTree(), tree);
}
