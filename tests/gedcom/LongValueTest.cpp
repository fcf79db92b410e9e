// Long values survive a save, an open and a second save: every value the writer
// writes from user text comes back whole, or is cut by a save that says so, and the
// second save writes the same bytes as the first, in every output encoding.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace zolt::test;

namespace
{

// 300 characters with blanks and letters beyond ASCII that ANSI and ANSEL both hold.
QString longValue()
{
    const QString words = u"Grüße aus Köln née Dupré und Åsa Östlund über Straße Nr. 7; "_qs;
    QString v;
    while (v.size() < 300)
        v += words;
    v.truncate(300);
    if (v.endsWith(u' ')) v[299] = u'x';
    return v;
}

struct TLongValueCase {
    const char *name;
    const char *records; // %V is the long value
    const char *record;  // the record of the saved file that holds the lines
    // Lines the record must hold with CONC lines joined, without their levels; a
    // line that ends in "..." is a value cut to a single line.
    QStringList lines;
};

// Records that carry the long value in each tag the writer writes from user text.
const TLongValueCase LongValueCases[] = {
    {"given names",
     "0 @I1@ INDI\n1 NAME %V /Berg/\n1 OBJE @M1@",
     "@I1@ INDI",
     {"NAME %V /Berg/", "GIVN %V"}},
    {"surname", "0 @I2@ INDI\n1 NAME Anna /%V/", "@I2@ INDI", {"NAME Anna /%V/", "SURN %V"}},
    {"name prefix and suffix, surname prefix",
     "0 @I3@ INDI\n1 NAME Anna /Berg/\n2 NPFX %V\n2 SPFX %V\n2 NSFX %V",
     "@I3@ INDI",
     {"NPFX %V", "SPFX %V", "NSFX %V"}},
    {"call name",
     "0 @I4@ INDI\n1 NAME Hans %V /Berg/\n2 GIVN Hans %V\n2 _RUFNAME %V",
     "@I4@ INDI",
     {"NAME Hans %V /Berg/", "GIVN Hans %V", "_RUFNAME %V"}},
    {"married name",
     "0 @I5@ INDI\n1 NAME Anna /Berg/\n1 NAME /%V/\n2 TYPE married\n2 _MARNM %V",
     "@I5@ INDI",
     {"_MARNM %V"}},
    {"romanized and phonetic names, further name",
     "0 @I6@ INDI\n1 NAME Anna /Berg/\n2 ROMN %V /Berg/\n2 FONE %V /Berg/\n1 NAME %V /Other/",
     "@I6@ INDI",
     {"ROMN %V /Berg/", "FONE %V /Berg/", "NAME %V /Other/"}},
    {"reference numbers of a person",
     "0 @I7@ INDI\n1 NAME Anna /Berg/\n1 AFN %V\n1 RIN %V\n1 RFN %V\n1 REFN %V\n2 TYPE %V",
     "@I7@ INDI",
     {"AFN ...", "RIN ...", "RFN ...", "REFN ...", "TYPE ..."}},
    {"attributes and events",
     "0 @I8@ INDI\n1 NAME Anna /Berg/\n1 OCCU %V\n1 IDNO 42\n2 TYPE %V\n1 EVEN %V\n2 TYPE Race\n"
     "1 BIRT\n2 TYPE %V\n2 DATE (%V)\n2 PLAC At %V\n3 MAP\n4 LATI N50.5\n4 LONG E7.25\n"
     "2 AGNC %V\n2 RIN %V\n2 REFN %V\n2 _ASSO @I1@\n3 RELA %V\n1 DEAT\n2 CAUS %V\n"
     "1 BAPL\n2 TEMP %V",
     "@I8@ INDI",
     {"OCCU %V", "TYPE %V", "EVEN %V", "DATE (%V)", "PLAC At %V", "LATI N50.5", "LONG E7.25",
      "AGNC %V", "RIN ...", "REFN ...", "RELA ...", "CAUS %V", "TEMP ..."}},
    {"address of a residence",
     "0 @I9@ INDI\n1 NAME Anna /Berg/\n1 RESI\n2 ADDR %V\n3 CONT 2. %V\n2 PHON %V\n2 EMAIL %V\n"
     "2 FAX %V\n2 WWW %V",
     "@I9@ INDI",
     {"ADDR %V", "CONT 2. %V", "PHON %V", "EMAIL %V", "FAX %V", "WWW %V"}},
    {"citation",
     "0 @I10@ INDI\n1 NAME Anna /Berg/\n1 SOUR @S1@\n2 PAGE %V\n2 EVEN BIRT\n3 ROLE (%V)\n"
     "2 DATA\n3 DATE (%V)\n3 TEXT %V\n2 _LINK %V\n2 RIN %V",
     "@I10@ INDI",
     {"PAGE %V", "ROLE (%V)", "DATE (%V)", "TEXT %V", "_LINK %V", "RIN ..."}},
    {"family",
     "0 @F1@ FAM\n1 HUSB @I1@\n1 RIN %V\n1 REFN %V\n1 MARR\n2 PLAC %V\n2 TYPE %V",
     "@F1@ FAM",
     {"RIN ...", "REFN ...", "PLAC %V", "TYPE %V"}},
    {"note",
     "0 @N1@ NOTE %V\n1 CONT %V\n1 RIN %V\n1 REFN %V\n2 TYPE %V",
     "@N1@ NOTE",
     {"NOTE %V", "CONT %V", "RIN ...", "REFN ...", "TYPE ..."}},
    {"medium",
     "0 @M1@ OBJE\n1 FILE %V\n2 FORM jpg\n2 TITL %V",
     "@O1@ OBJE",
     {"FILE %V", "TITL %V"}},
    {"source",
     "0 @S1@ SOUR\n1 ABBR %V\n1 AUTH %V\n1 DATA\n2 EVEN BIRT\n3 DATE (%V)\n3 PLAC %V\n"
     "2 AGNC %V\n1 PUBL %V\n1 TITL %V\n1 TEXT %V\n1 REPO @R1@\n2 CALN %V\n1 RIN %V\n"
     "1 REFN %V\n2 TYPE %V",
     "@S1@ SOUR",
     {"ABBR %V", "AUTH %V", "DATE (%V)", "PLAC %V", "AGNC %V", "PUBL %V", "TITL %V", "TEXT %V",
      "CALN ...", "RIN ...", "REFN ...", "TYPE ..."}},
    {"repository",
     "0 @R1@ REPO\n1 NAME %V\n1 ADDR %V\n1 PHON %V\n1 RIN %V",
     "@R1@ REPO",
     {"NAME %V", "ADDR %V", "PHON %V", "RIN ..."}},
    {"place",
     "0 @P1@ _LOC\n1 NAME %V\n1 POST %V\n1 MAP\n2 LATI N1.5\n2 LONG W2.5",
     "@L1@ _LOC",
     {"NAME %V", "POST ...", "LATI N1.5", "LONG W2.5"}},
    {"task", "0 _TASK\n1 TITL %V\n1 TEXT %V", "_TASK", {"TITL %V", "TEXT %V"}},
    {"submitter",
     "0 @U1@ SUBM\n1 NAME %V\n1 ADDR %V\n1 RIN %V\n1 RFN %V",
     "@SUBM@ SUBM",
     {"NAME %V", "ADDR %V", "RIN ...", "RFN ..."}},
};

// The records of a UTF-8 GEDCOM file by their first two words ("@I1@ INDI",
// "_TASK"): their lines without levels, CONC lines joined to the line they continue.
QMap<QString, QStringList> joinedRecords(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QMap<QString, QStringList> records;
    QStringList *record = nullptr;
    for (const QString &line : QString::fromUtf8(bytes).split(u"\r\n"_qs, Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(u' ');
        const QString text = line.mid(blank + 1);
        if (line.startsWith(u"0 ")) {
            record = &records[text.section(u' ', 0, 1)];
            record->append(text.startsWith(u'@') ? text.section(u' ', 1) : text);
        } else if (record && text.startsWith(u"CONC ") && !record->isEmpty()) {
            record->last() += text.mid(5);
        } else if (record) {
            record->append(text);
        }
    }
    return records;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class LongValueTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(u"1"_qs);
        QDir(dir.path()).mkpath(u"2"_qs);
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }
    void TearDown() override
    {
        UnlockGEDCOMFile();
        TreeTest::TearDown();
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    void read(const QString &file)
    {
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QString error;
        ASSERT_TRUE(ReadGEDCOMFile(file, nullptr, nullptr, false, nullptr, &error))
            << error.toStdString();
    }
    void write(const QString &file, TCharacterSet encoding)
    {
        WriteGEDCOMFile(file, nullptr, nullptr, true, false, false, false, false, encoding);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(LongValueTest, ASecondSaveWritesTheSameBytesAndKeepsEveryValue)
{
    const QString v = longValue();
    QByteArray body = "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n";
    int cut = 0;
    for (const TLongValueCase &c : LongValueCases) {
        body += QString::fromUtf8(c.records).replace(u"%V"_qs, v).toUtf8() + '\n';
        for (const QString &l : c.lines)
            if (l.endsWith(u"...")) ++cut;
    }
    body += "0 TRLR\n";
    {
        QFile f(path("in.ged"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }

    for (const TCharacterSet encoding :
         {TCharacterSet::UTF8, TCharacterSet::ANSI, TCharacterSet::ANSEL}) {
        SCOPED_TRACE(int(encoding));
        read(path("in.ged"));
        const TGEDCOMWriteReport before =
            CheckGEDCOMWrite(*tree, true, false, false, false, encoding);
        EXPECT_EQ(before.Cut, cut);
        EXPECT_EQ(before.FirstCutTag, u"RIN"_qs); // the submitter's, in the header
        EXPECT_EQ(before.FirstCutRecord, v);
        // "1 RIN " and the value: 250 characters hold the tag, its blank and 246 of the
        // value, less the blanks a reader would drop at the cut.
        EXPECT_EQ(before.FirstCutKept, v.left(246).trimmed().size());
        EXPECT_EQ(before.Unencodable, 0);
        // Both saves under one name: the header names the file.
        write(path("1/out.ged"), encoding);
        read(path("1/out.ged"));
        EXPECT_EQ(CheckGEDCOMWrite(*tree, true, false, false, false, encoding).Cut, 0);
        write(path("2/out.ged"), encoding);
        EXPECT_EQ(bytesOf(path("1/out.ged")), bytesOf(path("2/out.ged")));

        // What the 8-bit file kept, in UTF-8 to compare.
        write(path("check.ged"), TCharacterSet::UTF8);
        const QMap<QString, QStringList> records = joinedRecords(path("check.ged"));
        for (const TLongValueCase &c : LongValueCases) {
            SCOPED_TRACE(c.name);
            const QStringList lines = records.value(QString::fromLatin1(c.record));
            EXPECT_FALSE(lines.isEmpty()) << c.record;
            for (QString want : c.lines) {
                if (want.endsWith(u"...")) {
                    // A value GEDCOM does not continue: the first 250 characters of the
                    // line, less the blanks a reader trims at its end.
                    want.chop(3);
                    want = (want + v.left(250 - want.size())).trimmed();
                } else {
                    want.replace(u"%V"_qs, v);
                }
                EXPECT_TRUE(lines.contains(want))
                    << want.left(40).toStdString() << "... (" << want.size() << " characters)";
            }
        }
    }
}

// The call name is found among the given names however long they are, and a task's
// title and description stay apart.
TEST_F(LongValueTest, CallNameAndTaskTitleRead)
{
    const QString v = longValue();
    const QString file = path("in.ged");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString(u"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Hans %V /Berg/\n"
                        "2 _RUFNAME %V\n0 _TASK\n1 TITL %V\n1 TEXT short\n0 TRLR\n"_qs)
                    .replace(u"%V"_qs, v)
                    .toUtf8());
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        read(pass == 0 ? file : path("out.ged"));
        ASSERT_EQ(tree->INDIviduals.size(), 1);
        const TIndividual *p = tree->INDIviduals.first();
        EXPECT_EQ(p->NameCount(), 1);
        EXPECT_EQ(p->NameGet(0)->FirstNamePlain(), u"Hans "_qs + v);
        EXPECT_EQ(p->NameGet(0)->Rufname(), v);
        ASSERT_EQ(tree->TASKs.size(), 1);
        EXPECT_EQ(tree->TASKs.first()->title, v);
        EXPECT_EQ(tree->TASKs.first()->Description, QStringList{u"short"_qs});
        write(path("out.ged"), TCharacterSet::UTF8);
    }
}
