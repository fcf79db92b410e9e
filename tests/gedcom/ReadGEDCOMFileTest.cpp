// The reader driver: opening and encodings, the level-0 dispatch, the log, the
// resolution steps that belong to the driver, and reading that fails midway.

#include "common/FailingDevice.h"
#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace zolt::test;

using zolt::test::FailingDevice;

namespace
{


class ReadFileTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ExceptionsToNotes = 2; // unknown data is dropped without asking
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        UnlockGEDCOMFile();
        SetGEDCOMReadOpener({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // The import log is named after the file: a name of this process's own keeps
    // tests running side by side apart.
    QString write(const QByteArray &bytes, const QString &name = {})
    {
        const QString path = dir.filePath(
            name.isEmpty() ? QStringLiteral("tree-%1.ged").arg(QCoreApplication::applicationPid()) : name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    bool read(const QString &path, TSource *merge = nullptr, bool keepLocked = false)
    {
        error.clear();
        return ReadGEDCOMFile(path, nullptr, nullptr, keepLocked, merge, &error);
    }
    QStringList log() const
    {
        QFile f(tree->LOGfilename);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList sourceTitles() const
    {
        QStringList titles;
        for (TSource *s : std::as_const(tree->SOURces))
            titles << s->title.join(u'|');
        return titles;
    }

    QTemporaryDir dir;
    QString error;
};

const QByteArray kSources = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Kirchenbuch Müller\n"
                            "0 @S2@ SOUR\n1 TITL Zweite\n0 TRLR\n";

} // namespace

TEST_F(ReadFileTest, EncodingsByTheFirstBytes)
{
    const QString text = QString::fromUtf8(kSources);
    const struct {
        const char *name;
        QByteArray bytes;
        TCharacterSet code;
    } cases[] = {
        {"utf8-bom", "\xEF\xBB\xBF" + kSources, TCharacterSet::UTF8},
        {"utf16le-bom", "\xFF\xFE" + UnicodeToUTF16(text, false), TCharacterSet::UnicodeLH},
        {"utf16be-bom", "\xFE\xFF" + UnicodeToUTF16(text, true), TCharacterSet::UnicodeHL},
        {"utf16le", UnicodeToUTF16(text, false), TCharacterSet::UnicodeLH},
        {"utf16be", UnicodeToUTF16(text, true), TCharacterSet::UnicodeHL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read(write(c.bytes, QString::fromLatin1(c.name) + u".ged"_qs))) << error.toStdString();
        EXPECT_EQ(sourceTitles(), QStringList({u"Kirchenbuch Müller"_qs, u"Zweite"_qs}));
        EXPECT_EQ(tree->GEDSource.code, c.code);
        qDeleteAll(tree->SOURces);
        tree->SOURces.clear();
    }
}

TEST_F(ReadFileTest, OpeningAndFileFacts)
{
    EXPECT_FALSE(read(dir.filePath(u"missing.ged"_qs)));
    EXPECT_TRUE(error.startsWith(u"Could not open "_qs)) << error.toStdString();
    EXPECT_FALSE(tree->isloading);

    const QString empty = write({}, u"empty.ged"_qs);
    EXPECT_TRUE(read(empty));
    EXPECT_EQ(tree->SOURces.Count(), 0);
    EXPECT_TRUE(tree->LOGfilename.endsWith(u"/empty-import.log"_qs)) << tree->LOGfilename.toStdString();

    const QString path = write(kSources);
    ASSERT_TRUE(read(path, nullptr, true));
    EXPECT_EQ(tree->GEDfilesize, kSources.size());
    EXPECT_GT(tree->FileCreationDate, 0);
    EXPECT_FALSE(tree->isloading);
    EXPECT_TRUE(IsGEDCOMFileLocked());
    EXPECT_EQ(HeldGEDCOMFileName, path);
}

TEST_F(ReadFileTest, LevelZeroDispatchAndLog)
{
    const QString path = write("0 HEAD\n1 CHAR ANSI\n"
                               "0 @U1@ SUBM\n1 NAME First\n"
                               "0 @U2@ SUBM\n1 NAME Second\n"
                               "0 @X1@ SUBN\n1 FAMF x\n"
                               "0 @Q1@ WHATEVER text\n1 DEEP line\n"
                               "0 @C12@ CSTA\n1 NAME Pflegekind\n1 STRAY line\n"
                               "0 @S1@ SOUR\n1 TITL Before\n"
                               "0 TRLR\n"
                               "0 @S2@ SOUR\n1 TITL After the trailer\n");
    ASSERT_TRUE(read(path)) << error.toStdString();
    EXPECT_EQ(sourceTitles(), QStringList{u"Before"_qs});
    ASSERT_EQ(tree->SUBMitters.Count(), 1);
    EXPECT_EQ(tree->FileSubmitter, tree->SUBMitters.first());
    EXPECT_EQ(tree->FileSubmitter->Name, u"First"_qs);
    EXPECT_EQ(tree->GEDSource.code, TCharacterSet::ANSI);

    const QStringList lines = log();
    const QStringList expected = {
        u"Line #5:only one SUBMitter per file supported SUBM @U2@"_qs,
        u"Line #7:SUBN-Records not supported SUBN @X1@"_qs,
        u"Line #9:unknown level 0 record: WHATEVER text @Q1@"_qs,
        u"------------------  "_qs,
        u"total # lines17  "_qs,
        u"skipped#lines3  "_qs,
        u"done.  "_qs,
    };
    EXPECT_EQ(lines, expected);
    // The child-status record goes back whole, its further line too.
    EXPECT_TRUE(std::any_of(tree->KeptRecords.cbegin(), tree->KeptRecords.cend(), [](const TKeptLine &l) {
        return l.level == 1 && l.tag == u"STRAY" && l.value == u"line";
    }));
}

TEST_F(ReadFileTest, ChildStatesBelongToTheFileThatDefinesThem)
{
    // A status without text is logged as an unknown line.
    const QByteArray family = "0 @F1@ FAM\n1 CHIL @I1@\n2 CSTA @C12@\n0 @I1@ INDI\n";
    ASSERT_TRUE(read(write("0 @C12@ CSTA\n1 NAME Pflegekind\n" + family + "0 TRLR\n")));
    EXPECT_EQ(log(), QStringList());
    ASSERT_TRUE(read(write(family + "0 TRLR\n", u"plain.ged"_qs)));
    EXPECT_EQ(log(), QStringList{u"Line #3:FAM Tag unknown: CSTA @C12@"_qs});
}

TEST_F(ReadFileTest, CstaReadsOnlyItsOwnLines)
{
    // The definition is missing: the next record is not eaten.
    ASSERT_TRUE(read(write("0 @C3@ CSTA\n0 @S1@ SOUR\n1 TITL Kept\n"
                           "0 @F1@ FAM\n1 CHIL @I1@\n2 CSTA @C3@\n0 @I1@ INDI\n0 TRLR\n")));
    EXPECT_EQ(sourceTitles(), QStringList{u"Kept"_qs});
    EXPECT_EQ(log(), QStringList{u"Line #6:FAM Tag unknown: CSTA @C3@"_qs});
}

TEST_F(ReadFileTest, LinksToNoRecordAreLogged)
{
    // A link to a record of another kind names no record of its own kind either; a
    // FAMC below an event goes back with the event and is not told.
    ASSERT_TRUE(read(write("0 @I1@ INDI\n1 NAME A /B/\n2 NOTE @N9@\n1 FAMC @F9@\n1 FAMS @I1@\n"
                           "1 BIRT\n2 FAMC @F7@\n0 @F1@ FAM\n1 HUSB @F1@\n1 CHIL @I1@\n"
                           "1 CHIL @I9@\n0 TRLR\n")));
    QStringList logged = log();
    logged.sort();
    EXPECT_EQ(logged, (QStringList{u"link to no record kept as read CHIL @I9@"_qs,
                                   u"link to no record kept as read FAMC @F9@"_qs,
                                   u"link to no record kept as read FAMS @I1@"_qs,
                                   u"link to no record kept as read HUSB @F1@"_qs,
                                   u"link to no record kept as read NOTE @N9@"_qs}));
}

TEST_F(ReadFileTest, LinksBeyondTwoPartnersAreLogged)
{
    // The family takes two partners: a third one's link on either side goes back.
    ASSERT_TRUE(read(write("0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n"
                           "0 @I3@ INDI\n1 NAME E /F/\n0 @I4@ INDI\n1 NAME G /H/\n1 FAMS @F1@\n"
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 HUSB @I3@\n0 TRLR\n")));
    QStringList logged = log();
    logged.sort();
    EXPECT_EQ(logged, (QStringList{u"link to a family with two other partners kept as read FAMS @F1@"_qs,
                                   u"link to a third partner kept as read HUSB @I3@"_qs}));
}

TEST_F(ReadFileTest, RepositoriesOfOneName)
{
    // The tree holds an Archive (2) already, so the renamed one skips that number.
    auto *old = new TRepository;
    old->name = u"Archive (2)"_qs;
    const QString path = write("0 @R1@ REPO\n1 NAME Archive\n1 ADDR Main Street 1\n"
                               "0 @R2@ REPO\n1 NAME Archive\n1 ADDR Main Street 1\n"
                               "0 @R3@ REPO\n1 NAME Archive\n1 ADDR Other Road 5\n"
                               "0 @R4@ REPO\n1 NAME Archive\n"
                               "0 @S1@ SOUR\n1 REPO @R2@\n0 TRLR\n");
    ASSERT_TRUE(read(path)) << error.toStdString();
    QStringList names;
    for (TRepository *r : std::as_const(tree->REPOsitories))
        names << r->name;
    EXPECT_EQ(names, QStringList({u"Archive (2)"_qs, u"Archive"_qs, u"Archive (3)"_qs,
                                  u"Archive (4)"_qs}));
    // The source named the repository that was merged away: it follows the merge.
    ASSERT_EQ(tree->SOURces.Count(), 1);
    EXPECT_EQ(tree->SOURces.first()->Repository, tree->REPOsitories.at(1));
}

// A note record's citation stays the note's, used or not: nothing to resolve.
TEST_F(ReadFileTest, UnusedNoteKeepsItsCitation)
{
    const QString path = write("0 @N1@ NOTE Lonely note\n1 SOUR @S1@\n"
                               "0 @S1@ SOUR\n1 TITL T\n0 TRLR\n");
    ASSERT_TRUE(read(path));
    ASSERT_EQ(tree->Notes.size(), 1);
    ASSERT_TRUE(tree->Notes.at(0)->KeptLines());
    EXPECT_EQ(tree->Notes.at(0)->KeptLines()->size(), 1);
    const QStringList lines = log();
    EXPECT_FALSE(lines.join(u'\n').contains(u"Could not resolve"_qs)) << lines.join(u'\n').toStdString();
}

TEST_F(ReadFileTest, FailureMidwayIsReported)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Read\n";
    const qint64 failAt = bytes.size();
    // Enough lines that the failure falls behind the first 64 KB block.
    for (int i = 0; i < 4000; ++i)
        bytes += "0 @X" + QByteArray::number(i) + "@ SOUR\n1 TITL Source number " +
                 QByteArray::number(i) + "\n";
    bytes += "0 TRLR\n";
    const QString path = write(bytes);
    SetGEDCOMReadOpener([&](const QString &) -> std::unique_ptr<QIODevice> {
        return std::make_unique<FailingDevice>(bytes, failAt + 70000);
    });
    EXPECT_FALSE(read(path));
    EXPECT_TRUE(error.contains(u"Input/output error"_qs)) << error.toStdString();
    EXPECT_FALSE(tree->isloading);
    // What was read before the failure stays, fully linked.
    EXPECT_GT(tree->SOURces.Count(), 1);
    EXPECT_LT(tree->SOURces.Count(), 4001);
    for (TSource *s : std::as_const(tree->SOURces))
        EXPECT_EQ(s->xrec, nullptr);
}

TEST_F(ReadFileTest, DoubledAtSignsAreTextNotPointers)
{
    const QString path = write("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 NOTE mail anna@@example.org\n"
                               "0 TRLR\n");
    ASSERT_TRUE(read(path));
    ASSERT_EQ(tree->INDIviduals.Count(), 1);
    const TIndividual *anna = tree->INDIviduals.first();
    ASSERT_EQ(anna->NotesCount(), 1);
    EXPECT_EQ(anna->Note(0)->Text, QStringList{u"mail anna@@example.org"_qs});
    EXPECT_TRUE(log().isEmpty()) << log().join(u'\n').toStdString();
}

// What a read says about the file's shape: a header first, a trailer last, and the
// records between; a file that is no GEDCOM file is refused before anything changes.
TEST_F(ReadFileTest, TheShapeOfTheFileIsReported)
{
    QByteArray random(200 * 1024, '\0');
    quint32 seed = 12345;
    for (char &b : random) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 23);
    }
    const QByteArray full = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Eva /Brandt/\n0 @I2@ INDI\n"
                            "1 NAME Paul /Brandt/\n0 @I3@ INDI\n1 NAME Max /Brandt/\n0 TRLR\n";
    const qsizetype third = full.indexOf("0 @I3@");
    const struct {
        const char *name;
        QByteArray bytes;
        bool ok, header, trailer;
        int records;
    } cases[] = {
        {"complete", full, true, true, true, 3},
        {"cut after two records", full.left(third), true, true, false, 2},
        {"cut inside a line", full.left(third + 20), true, true, false, 3},
        {"no trailer line break", full.left(full.size() - 1), true, true, true, 3},
        {"records without header", full.mid(full.indexOf("0 @I1@")), false, false, false, 0},
        {"empty", QByteArray(), false, false, false, 0},
        {"random bytes", random, false, false, false, 0},
        {"text", "Hello, world\n", false, false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes, QStringLiteral("shape.ged"));
        // What the tree held before a refused read stays, header facts included.
        tree->GEDSource.Software = QStringLiteral("BEFORE");
        tree->LOGfilename = QStringLiteral("before.log");
        TGEDCOMReadCheck check;
        check.RequireHeader = true;
        error.clear();
        EXPECT_EQ(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error, &check), c.ok)
            << error.toStdString();
        EXPECT_EQ(check.HeaderFound, c.header);
        EXPECT_EQ(check.NotGEDCOM, !c.ok);
        EXPECT_EQ(check.TrailerFound, c.trailer);
        EXPECT_EQ(check.Records, c.records);
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(tree->INDIviduals.Count(), 0);
            EXPECT_EQ(tree->GEDSource.Software, QStringLiteral("BEFORE"));
            EXPECT_EQ(tree->LOGfilename, QStringLiteral("before.log"));
        } else {
            EXPECT_EQ(tree->INDIviduals.Count(), c.records);
        }
        qDeleteAll(tree->INDIviduals);
        tree->INDIviduals.clear();
    }
}

TEST_F(ReadFileTest, TheFirstBytesOfARealFileAreAHeadWithoutATrailer)
{
    QFile sample(gedcomSample(QStringLiteral("samples/royal92.ged")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QString path = write(sample.read(3000), QStringLiteral("royal-cut.ged"));
    TGEDCOMReadCheck check;
    check.RequireHeader = true;
    ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error, &check));
    EXPECT_TRUE(check.HeaderFound);
    EXPECT_FALSE(check.TrailerFound);
    EXPECT_GT(check.Records, 0);
    EXPECT_GT(tree->INDIviduals.Count(), 0);

    // The whole sample, in UTF-16 as well, has both ends.
    for (const char *name : {"samples/royal92.ged", "gedcom555/555SAMPLE16LE.GED"}) {
        SCOPED_TRACE(name);
        TFamTree other;
        TGEDCOMReadCheck whole;
        whole.RequireHeader = true;
        ASSERT_TRUE(ReadGEDCOMFile(other, gedcomSample(QLatin1String(name)), nullptr, nullptr, false, nullptr,
                                   &error, &whole));
        EXPECT_TRUE(whole.HeaderFound);
        EXPECT_TRUE(whole.TrailerFound);
        EXPECT_GT(whole.Records, 0);
    }
}

// One person as husband and wife: logged, and the family is kept as the file has it
// so that the user can mend it.
TEST_F(ReadFileTest, AFamilyWithOnePersonOnBothSidesIsLoggedAndKept)
{
    ASSERT_TRUE(read(write("0 HEAD\n1 CHAR UTF-8\n0 @I5@ INDI\n1 NAME Ann /Rhode/\n1 FAMS @F1@\n"
                           "0 @I6@ INDI\n1 NAME Kid /Rhode/\n1 FAMC @F1@\n"
                           "0 @F1@ FAM\n1 HUSB @I5@\n1 WIFE @I5@\n1 CHIL @I6@\n0 TRLR\n")))
        << error.toStdString();
    EXPECT_TRUE(log().contains(u"Line #11:FAM with one person as husband and wife: WIFE @I5@"_qs))
        << log().join(u'\n').toStdString();
    ASSERT_EQ(tree->FAMilies.size(), 1);
    const TFamily *fam = tree->FAMilies.first();
    ASSERT_EQ(tree->INDIviduals.size(), 2);
    TIndividual *ann = tree->INDIviduals.first();
    EXPECT_EQ(fam->Husband, ann);
    EXPECT_EQ(fam->wife, ann);
    EXPECT_EQ(ann->MarriageCount(), 1);
    EXPECT_EQ(fam->Children->count(), 1);
}

// A place record's citations name their sources once the read is done, as those of
// every other kind do; a citation of an id no source has gets an empty source.
TEST_F(ReadFileTest, PlaceCitationsNameTheirSources)
{
    ASSERT_TRUE(read(write("0 @P1@ _LOC\n1 NAME Berlin\n1 SOUR @S1@\n2 PAGE 12\n1 SOUR @S9@\n"
                           "0 @S1@ SOUR\n1 TITL Adressbuch\n0 TRLR\n")));
    ASSERT_EQ(tree->Locations.size(), 1);
    const TLocation *place = tree->Locations.at(0);
    ASSERT_EQ(place->SourceCitsCount(), 2);
    ASSERT_NE(place->SourceCit(0)->source(), nullptr);
    EXPECT_EQ(place->SourceCit(0)->source()->title, QStringList{u"Adressbuch"_qs});
    EXPECT_EQ(place->SourceCit(0)->page, u"12"_qs);
    ASSERT_NE(place->SourceCit(1)->source(), nullptr);
    EXPECT_TRUE(place->SourceCit(1)->source()->title.isEmpty());
    EXPECT_EQ(place->SourceCit(0)->xrec, nullptr);
}

// The kept lines of one tag share one string, whichever reader kept them: lines of
// unknown data, lines below a link and the lines taken in for a place. An anchor has a
// tag of its own.
TEST_F(ReadFileTest, KeptLinesOfOneTagShareTheirTag)
{
    QByteArray file = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 3; ++i)
        file += QStringLiteral("0 @I%1@ INDI\n1 FAMS @F1@\n2 _STAT Living\n1 FAMC @F2@\n"
                               "1 FAMC @F2@\n2 _NOTE twice\n1 _FSFTID K%1\n"
                               "1 BIRT\n2 PLAC\n3 MAP\n4 LATI N1\n")
                    .arg(i)
                    .toUtf8();
    file += "0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n0 TRLR\n";
    ASSERT_TRUE(read(write(file))) << error.toStdString();
    ASSERT_EQ(tree->INDIviduals.size(), 3);
    // A line that points to a record has a tag of its own: the number of its guard.
    QHash<QString, QList<const QChar *>> byTag;
    const auto collect = [&](const TKeptLines *lines) {
        if (!lines) return;
        for (const TKeptLine &l : *lines)
            if (KeptTargetNumber(l) < 0 && !IsKeptAnchor(l)) byTag[l.tag].append(l.tag.constData());
    };
    for (const TIndividual *p : std::as_const(tree->INDIviduals)) {
        collect(p->KeptLines());
        for (int e = 0; e < p->EventCount(); ++e)
            collect(p->Event(e)->KeptLines());
    }
    QStringList tags = byTag.keys();
    tags.sort();
    EXPECT_EQ(tags, (QStringList{u"LATI"_qs, u"MAP"_qs, u"_FSFTID"_qs, u"_NOTE"_qs, u"_STAT"_qs}));
    for (auto it = byTag.cbegin(); it != byTag.cend(); ++it) {
        EXPECT_EQ(it.value().size(), 3) << it.key().toStdString();
        EXPECT_EQ(QSet<const QChar *>(it.value().cbegin(), it.value().cend()).size(), 1)
            << it.key().toStdString();
    }
}
