// A read whose lines are split and whose persons and families are built on worker
// threads gives
// the tree, the import log and the questions of a read on one thread: every public
// sample and a few files made for the cut points and for the records the reading
// thread reads itself are read both ways, saved, and compared byte for byte. The
// parallel read is saved by a write that formats its records on worker threads, in
// pieces of a few records, the other by a write on one thread.

#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/StringTools.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include "common/TestData.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <iterator>
#include <limits>

using namespace zolt::test;

namespace
{

// What becomes of data the reader does not know: the question answered at the end of
// the read, or the setting that settles it without a question.
enum class TUnknownData { AskedYes, AskedNo, Always, Never };

constexpr std::initializer_list<TUnknownData> allAnswers = {
    TUnknownData::AskedYes, TUnknownData::AskedNo, TUnknownData::Always, TUnknownData::Never};

std::string unknownDataName(TUnknownData answer)
{
    switch (answer) {
    case TUnknownData::AskedYes:
        return "asked, yes";
    case TUnknownData::AskedNo:
        return "asked, no";
    case TUnknownData::Always:
        return "always notes";
    case TUnknownData::Never:
        return "never notes";
    }
    return {};
}

// What one read of a file gives: its result, the saved file and the import log.
struct TReadOutcome {
    bool ok = false;
    QString error;
    TGEDCOMReadCheck check;
    int questions = 0;
    QByteArray saved;
    QByteArray log;
    // What the saved file does not show: the place of every citation in its source's
    // list of citations and how many holders each note has.
    QString links;
};

class ParallelReadTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        saved = GEDCOMReadThreads();
        savedWrite = GEDCOMWriteThreads();
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        SetGEDCOMReadThreads(saved);
        SetGEDCOMWriteThreads(savedWrite);
        SetConfirmYesNoHandler({});
        zolt::Clock::setSource({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // Reads file into a fresh current tree with the given threads and chunk size
    // (threads 1: the calling thread alone), unknown data as answer says (every
    // question answered alike); with buildAhead the workers build records too. With
    // threads the file comes into memory in pieces of a few hundred bytes.
    TReadOutcome read(const QString &file, int threads, qint64 chunkBytes = 256,
                      bool buildAhead = false, TUnknownData answer = TUnknownData::AskedYes)
    {
        TGEDCOMReadThreads settings;
        settings.Threads = threads;
        settings.MinimumBytes = 0;
        settings.ChunkBytes = chunkBytes;
        settings.PieceBytes = 300;
        settings.BuildRecords = buildAhead;
        SetGEDCOMReadThreads(settings);
        SetGEDCOMWriteThreads({threads, 1, 3});
        ExceptionsToNotes = answer == TUnknownData::Always  ? 1
                            : answer == TUnknownData::Never ? 2
                                                            : 0;
        TReadOutcome out;
        SetConfirmYesNoHandler([&out, answer](int) {
            ++out.questions;
            return answer != TUnknownData::AskedNo;
        });
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        out.ok = ReadGEDCOMFile(*tree, file, nullptr, nullptr, false, nullptr, &out.error, &out.check);
        // The read ends without a walk over persons and families for import records
        // left behind: linking them has let go of every one.
        EXPECT_EQ(importLinksLeft(*tree), QStringList());
        QFile log(tree->LOGfilename);
        if (log.open(QIODevice::ReadOnly)) out.log = log.readAll();
        out.links = linksOf(*tree);

        // The writer gives persons without a UID a random one; these get fixed ones.
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            TIndividual *person = tree->INDIviduals.at(i);
            if (person->UIDCount() > 0) continue;
            TGedUID uid{};
            uid[0] = quint8(i);
            uid[1] = quint8(i >> 8);
            uid[2] = quint8(i >> 16);
            person->AddUID(uid);
        }
        const QString savedName = dir.filePath(QStringLiteral("saved.ged"));
        WriteGEDCOMFile(*tree, savedName, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile result(savedName);
        if (result.open(QIODevice::ReadOnly)) out.saved = result.readAll();
        return out;
    }

    static QString linksOf(const TFamTree &t)
    {
        QString out;
        const auto citations = [&](const TRecordWithMMandNotesAndSources *holder) {
            for (int c = 0; c < holder->SourceCitsCount(); ++c) {
                const TSourceCit *cit = holder->SourceCit(c);
                const TSource *source = cit->source();
                out += u" s"_qs + QString::number(source ? t.SOURces.indexOf(source) : -2) + u'@' +
                       QString::number(source ? source->CitedBy().indexOf(cit) : -2);
            }
            for (int n = 0; n < holder->NotesCount(); ++n)
                out += u" n"_qs + QString::number(holder->Note(n)->data.usage);
        };
        const auto record = [&](const TRecordWithEvents *rec) {
            citations(rec);
            // Events in their order, also those linking adds to other records (with
            // the record whose event the witness event is of).
            for (int e = 0; e < rec->EventCount(); ++e) {
                out += u" e"_qs + QString::number(rec->Event(e)->code);
                if (const TWitnessRecord *w = rec->Event(e)->FindWitnessRec())
                    out += u'<' + QString::number(t.INDIviduals.indexOf(w->witnessedrec)) + u'/' +
                           QString::number(t.FAMilies.indexOf(w->witnessedrec));
                citations(rec->Event(e));
            }
            out += u'\n';
        };
        for (int i = 0; i < t.INDIviduals.Count(); ++i)
            record(t.INDIviduals.at(i));
        for (int i = 0; i < t.FAMilies.Count(); ++i)
            record(t.FAMilies.at(i));
        for (int i = 0; i < t.SOURces.Count(); ++i)
            out += QString::number(t.SOURces.at(i)->CitedBy().size()) + u' ';
        return out;
    }

    // Records of persons and families (with their names, events and citations) that
    // still hold import links.
    static QStringList importLinksLeft(const TFamTree &t)
    {
        QStringList left;
        const auto citations = [&left](const TRecordWithMMandNotesAndSources *holder,
                                       const QString &what) {
            for (int c = 0; c < holder->SourceCitsCount(); ++c)
                if (holder->SourceCit(c)->xrec) left << what + u" citation"_qs;
        };
        const auto events = [&](const TRecordWithEvents *rec, const QString &what) {
            citations(rec, what);
            for (int e = 0; e < rec->EventCount(); ++e) {
                if (rec->Event(e)->xrec()) left << what + u" event"_qs;
                citations(rec->Event(e), what + u" event"_qs);
            }
        };
        const std::function<void(const TName *, const QString &)> name =
            [&](const TName *n, const QString &what) {
                if (!n->extension) return;
                if (n->extension->FIDhashNotes) left << what + u" name notes"_qs;
                for (const TSourceCit *c : std::as_const(n->extension->FSourceCits))
                    if (c->xrec) left << what + u" name citation"_qs;
                for (const TName *v : std::as_const(n->extension->FRomanized))
                    name(v, what);
                for (const TName *v : std::as_const(n->extension->FPhonetic))
                    name(v, what);
            };
        for (int i = 0; i < t.INDIviduals.Count(); ++i) {
            const TIndividual *p = t.INDIviduals.at(i);
            const QString what = u"person "_qs + QString::number(i);
            if (p->TempImport()) left << what;
            for (int n = 0; n < p->NameCount(); ++n)
                name(p->NameGet(n), what);
            events(p, what);
        }
        for (int i = 0; i < t.FAMilies.Count(); ++i) {
            const TFamily *f = t.FAMilies.at(i);
            const QString what = u"family "_qs + QString::number(i);
            if (f->xrec) left << what;
            events(f, what);
        }
        return left;
    }

    // The file read on one thread and on several, with each chunk size, and with
    // unknown data as each answer says. expectWorkers: the file is one the workers read
    // (8-bit, more than a header). Answers the records the workers built, the fewest
    // of any chunk size and answer; persons and families: those of the file.
    int expectSameReads(const QString &file, std::initializer_list<qint64> chunkSizes,
                        bool expectWorkers,
                        std::initializer_list<TUnknownData> answers = {TUnknownData::AskedYes},
                        int *persons = nullptr, int *families = nullptr)
    {
        int built = std::numeric_limits<int>::max();
        for (const TUnknownData answer : answers) {
            SCOPED_TRACE(unknownDataName(answer));
            const TReadOutcome alone = read(file, 1, 256, false, answer);
            if (persons) *persons = tree->INDIviduals.Count();
            if (families) *families = tree->FAMilies.Count();
            EXPECT_FALSE(alone.saved.isEmpty());
            for (const qint64 chunkBytes : chunkSizes)
                for (const bool buildAhead : {false, true}) {
                    SCOPED_TRACE("chunk bytes " + std::to_string(chunkBytes) +
                                 (buildAhead ? ", records built ahead" : ""));
                    const TReadOutcome parallel = read(file, 4, chunkBytes, buildAhead, answer);
                    EXPECT_EQ(parallel.ok, alone.ok);
                    EXPECT_EQ(parallel.error, alone.error);
                    EXPECT_EQ(parallel.check.HeaderFound, alone.check.HeaderFound);
                    EXPECT_EQ(parallel.check.TrailerFound, alone.check.TrailerFound);
                    EXPECT_EQ(parallel.check.Records, alone.check.Records);
                    EXPECT_EQ(alone.check.Threads, 1);
                    if (expectWorkers) EXPECT_EQ(parallel.check.Threads, 4);
                    EXPECT_EQ(alone.check.RecordsBuiltAhead, 0);
                    EXPECT_LE(parallel.check.RecordsBuiltAhead, alone.check.Records);
                    if (buildAhead)
                        built = std::min(built, parallel.check.RecordsBuiltAhead);
                    else
                        EXPECT_EQ(parallel.check.RecordsBuiltAhead, 0);
                    EXPECT_EQ(parallel.questions, alone.questions);
                    EXPECT_TRUE(parallel.saved == alone.saved) << "saved files differ";
                    EXPECT_EQ(parallel.links.toStdString(), alone.links.toStdString());
                    EXPECT_TRUE(parallel.log == alone.log)
                        << "import logs differ:\n"
                        << parallel.log.left(2000).toStdString() << "\n---\n"
                        << alone.log.left(2000).toStdString();
                }
        }
        return built;
    }

    // A file of the given bytes under a name of its own (the import log is named
    // after the file, and test programs run side by side).
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path =
            dir.filePath(name + QStringLiteral("-%1.ged").arg(QCoreApplication::applicationPid()));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    TGEDCOMReadThreads saved;
    TGEDCOMWriteThreads savedWrite;
};

// Persons and a family whose dates and UIDs take every path of their readers; umlaut
// is an "A" with diaeresis in the file's encoding.
QByteArray values(const QByteArray &umlaut)
{
    const QByteArray dates[] = {
        "12 MAR 1850", "ABT 1850", "BET 1800 AND 1810", "FROM 1 JAN 1800 TO 1801", "(unknown)",
        "INT 1850 (from census age)", "935/950", "1699/00", "@#DJULIAN@ 1 JAN 1700", "497?",
        "22 AUG 1877 SG", "abt 1850", "5 M" + umlaut + "R 1850", "@@(at sign)", "", "  1900  ",
        "NOT MARRIED", "44 B.C.", "12 MAR",
    };
    const QByteArray uids[] = {
        "0123456789ABCDEF0123456789ABCDEF",      // valid, no sums
        "0123456789ABCDEF0123456789ABCDEF0000",  // "0000": no sums
        "D621ED2C81AF7C266D17CF58296259AFD2A4",  // wrong sums
        "01234567-89AB-CDEF-0123-456789ABCDEF",  // separators
        "0123456789ABCDEFG123456789ABCDEF",      // a letter that is no hex digit
        "0123456789ABCDEF",                      // too short
        "",
    };
    QByteArray out;
    int n = 0;
    for (const QByteArray &date : dates) {
        const QByteArray id = QByteArray::number(++n);
        out += "0 @I" + id + "@ INDI\r\n1 NAME A" + id + " /B/\r\n1 BIRT\r\n2 DATE " + date +
               "\r\n1 DEAT\r\n2 DATE " + date + "\r\n2 DATE 1 JAN 1900\r\n1 BURI\r\n2 DATE " +
               date + "\r\n3 CONC  1901\r\n1 _UID " + uids[n % std::size(uids)] +
               "\r\n1 CHAN\r\n2 DATE " + date + "\r\n3 TIME 10:11:12\r\n";
    }
    out += "0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 MARR\r\n2 DATE 3 MAY 1875\r\n1 _UID " + uids[2] +
           "\r\n1 CHAN\r\n2 DATE 18 JUL 2011\r\n";
    return out;
}

// Persons whose NAME lines take every path of the name reader, and names of other
// records; umlaut as in values.
QByteArray names(const QByteArray &umlaut)
{
    const QByteArray forms[] = {
        "Hans /Meier/ jr.", "/Meier/ Hans", "Johann _Georg_", "_Hans Peter", "/von_Meier/",
        "Anna _Maria /Schulz/", "Hans /Meier", "Hans /Meier/ Sr/II", "/Meier/ _Hans", "//",
        "", "  Hans  /  Meier  /  ", "J" + umlaut + "rg /M" + umlaut + "ller/", "@@Hans /At/",
        "a.k.a. Hansi /Meier/", "marr. Anna /Schulz/", "VARIATION Hanns /Maier/",
        "Hans Meier", "Hans /Me/ier/",
    };
    QByteArray out;
    int n = 0;
    for (const QByteArray &form : forms) {
        const QByteArray id = QByteArray::number(++n);
        out += "0 @I" + id + "@ INDI\r\n1 NAME " + form + "\r\n";
        switch (n % 4) {
        case 1: // a second name, read once the first has its parts
            out += "1 NAME Zweit /Name/\r\n";
            break;
        case 2: // continued in a CONC line
            out += "2 CONC " + form + "\r\n";
            break;
        case 3: // with parts of its own
            out += "2 GIVN Karl\r\n2 SURN Koch\r\n";
            break;
        default:
            break;
        }
    }
    out += "0 @S1@ SOUR\r\n1 NAME Kirchenbuch /X/\r\n0 @R1@ REPO\r\n1 NAME Archiv /Y/\r\n";
    return out;
}

} // namespace

TEST_F(ParallelReadTest, EverySampleGivesTheSameTreeLogAndQuestions)
{
    QDirIterator it(QStringLiteral(ZOLT_TESTDATA_DIR), {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    int filesBuilt = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString copy = write(QFileInfo(path).completeBaseName(), source.readAll());
        // Small chunks cut the file at nearly every record, larger ones as a large file is.
        QFile bytes(copy);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray start = bytes.read(2);
        const bool utf16 = start.size() == 2 && (start[0] == 0 || start[1] == 0 ||
                                                 quint8(start[0]) >= 0xFE);
        if (expectSameReads(copy, {40, 64 * 1024}, !utf16 && bytes.size() > 2000) > 0)
            ++filesBuilt;
        ++files;
    }
    EXPECT_GT(files, 30);
    // The samples of real trees: most of their persons need nothing but their lines.
    EXPECT_GE(filesBuilt, 8);
}

// Files made for the places where the lines are cut and handed over.
TEST_F(ParallelReadTest, ShapesAroundTheCuts)
{
    const QByteArray head = "0 HEAD\r\n1 SOUR T\r\n1 CHAR ANSI\r\n";
    QByteArray many = head;
    for (int i = 1; i <= 300; ++i)
        many += "0 @I" + QByteArray::number(i) + "@ INDI\r\n1 NAME A" + QByteArray::number(i) +
                " /B/\r\n1 NOTE a long note \r\n2 CONC continued\r\n2 CONT next line\r\n"
                "1 BIRT\r\n2 DATE 1 JAN 1900\r\n2 PLAC Town" + QByteArray::number(i % 7) +
                "\r\n1 _ODD unknown\r\n2 _ODDER deeper\r\n";
    many += "0 TRLR\r\n";
    QByteArray persons;
    for (int i = 1; i <= 20; ++i)
        persons += "0 @I" + QByteArray::number(i) + "@ INDI\r\n1 NAME A /B/\r\n1 NOTE @N1@\r\n";
    QByteArray crOnly = many;
    crOnly.replace("\r\n", "\r");
    QByteArray blankLines = many;
    blankLines.replace("\r\n", "\n\n\r\n");
    QByteArray noTrailer = many;
    noTrailer.chop(8); // ends inside a record, without a line end
    noTrailer.chop(2);
    // Records the workers build between ones the reading thread reads itself: a skipped
    // level, an inline source, a note record made for an EARL line, a
    // home person; a repeated id (the later person takes it), citations of sources
    // read before and after them, of none and of a note, a note record named, repeated links,
    // notes without text, and a person longer than the chunks.
    QByteArray mixed = head + "0 @S1@ SOUR\r\n1 TITL Early\r\n";
    const QByteArray plain = "1 SEX M\r\n1 BIRT\r\n2 DATE 1 JAN 1900\r\n2 PLAC Town\r\n"
                             "2 SOUR @S1@\r\n3 PAGE p. 1\r\n3 QUAY 3\r\n1 FAMS @F1@\r\n"
                             "1 NOTE inline note\r\n2 CONT second line\r\n";
    mixed += "0 @I1@ INDI\r\n1 NAME Plain /One/\r\n" + plain;
    mixed += "0 @I2@ INDI\r\n1 NAME Odd /Two/\r\n1 _ODD unknown\r\n" + plain;
    mixed += "0 @I3@ INDI\r\n1 NAME Skip /Three/\r\n1 BIRT\r\n3 DATE 1900\r\n" + plain;
    mixed += "0 @I1@ INDI\r\n1 NAME Again /One/\r\n" + plain;
    mixed += "0 @I4@ INDI\r\n1 NAME Inline /Four/\r\n1 SOUR an inline source\r\n" + plain;
    mixed += "0 @I5@ INDI\r\n1 NAME Pointer /Five/\r\n1 NOTE @N1@\r\n1 FAMC @F1@\r\n"
             "1 SOUR @S2@\r\n1 ASSO @I1@\r\n2 RELA Godfather\r\n";
    mixed += "0 @I6@ INDI\r\n1 NAME Root /Six/\r\n1 _ROOT\r\n" + plain;
    mixed += "0 @I7@ INDI\r\n1 NAME Earliest /Seven/\r\n1 EARL Y\r\n" + plain;
    mixed += "0 @I8@ INDI\r\n1 NAME Child /Eight/\r\n1 FAMC @F1@\r\n1 FAMC @F1@\r\n" + plain;
    mixed += "0 @I13@ INDI\r\n1 NAME Blank /Notes/\r\n1 NOTE\r\n" + plain +
             "1 NOTE \r\n2 CONT \r\n0 @I14@ INDI\r\n1 NOTE\r\n";
    mixed += "0 @N1@ NOTE a note record\r\n0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 CHIL @I5@\r\n"
             "1 CHIL @I8@\r\n0 @S2@ SOUR\r\n1 TITL Late\r\n";
    // Families: a repeated child, a child's relations, a child status.
    mixed += "0 @F2@ FAM\r\n1 WIFE @I2@\r\n1 CHIL @I3@\r\n1 CHIL @I3@\r\n1 MARR\r\n"
             "2 DATE 1900\r\n2 SOUR @S1@\r\n3 QUAY 1\r\n";
    mixed += "0 @F3@ FAM\r\n1 HUSB @I4@\r\n1 CHIL @I7@\r\n2 _FREL adopted\r\n"
             "2 _MREL birth\r\n1 DIV\r\n1 NOTE family note\r\n";
    mixed += "0 @F4@ FAM\r\n1 HUSB @I6@\r\n1 CHIL @I9@\r\n2 CSTA 1\r\n";
    mixed += "0 @I9@ INDI\r\n1 NAME Last /Nine/\r\n1 SOUR @S2@\r\n1 SOUR @S3@\r\n"
             "1 SOUR @N1@\r\n2 PAGE a note cited as a source\r\n";
    mixed += "0 @I10@ INDI\r\n0 @I11@ INDI\r\n1 NAME Long /Eleven/\r\n";
    for (int i = 0; i < 200; ++i)
        mixed += "1 RESI\r\n2 DATE " + QByteArray::number(1800 + i) + "\r\n2 PLAC Place " +
                 QByteArray::number(i % 5) + "\r\n";
    mixed += "0 @I12@ INDI\r\n1 NAME After /Twelve/\r\n" + plain + "0 TRLR\r\n";
    // Other programs' tags with nothing below them, before a line of the same level, a
    // deeper one (an event of such a tag), a line with a fault to log, and the next record.
    QByteArray otherTags = "0 HEAD\r\n1 CHAR UTF-8\r\n";
    for (int i = 1; i <= 100; ++i)
        otherTags += "0 @I" + QByteArray::number(i) + "@ INDI\r\n1 NAME A /B/\r\n1 _FSFTID K" +
                     QByteArray::number(i) + "\r\n1 _MILT\r\n2 DATE 1900\r\n2 PLAC Town\r\n"
                     "1 _ID X\r\n" + (i % 2 ? "1 NOTE bad \xC3\r\n" : "") + "1 _LAST at end\r\n";
    otherTags += "0 TRLR\r\n";
    // Note and media records among persons that name them before and after. Notes with
    // a citation, other programs' lines, a change, reference numbers, a confidential
    // mark; one without id, ids given twice, empty ones with and without id. Media with
    // a format and title, a change and a second file, other programs' lines; one
    // without id, ids given twice. "#" stands for the person's number.
    const char *const noteTails[] = {
        "",
        "1 SOUR @S1@\r\n2 PAGE p. #\r\n",
        "1 _OWN x\r\n2 _BELOW @I1@\r\n1 CHAN\r\n2 DATE 1 JAN 2020\r\n",
        "1 REFN R#\r\n2 TYPE kind\r\n1 RIN #\r\n",
        "0 @N#@ NOTE again #\r\n",
        "0 @E#@ NOTE\r\n0 NOTE without id #\r\n",
        "0 @F#@ NOTE ~confidential\r\n1 _UID X#\r\n",
        "0 @G#@ NOTE\r\n1 CONT\r\n1 _KEPT y\r\n",
    };
    const char *const mediaTails[] = {
        "",
        "2 FORM jpeg\r\n2 TITL Picture #\r\n3 _ODD x\r\n",
        "1 CHAN\r\n2 DATE 1 JAN 2020\r\n1 _PRIM Y\r\n1 FILE second.png\r\n",
        "0 @O#@ OBJE\r\n1 FILE again#.gif\r\n",
        "0 OBJE\r\n1 FILE noid#.jpg\r\n",
        "1 RIN #\r\n2 TYPE photo\r\n1 MEDI book\r\n",
    };
    QByteArray records = head;
    for (int i = 1; i <= 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray back = QByteArray::number(41 - i);
        records += "0 @I" + n + "@ INDI\r\n1 NAME A /B" + n + "/\r\n1 NOTE @N" + n +
                   "@\r\n1 NOTE @N" + back + "@\r\n1 NOTE @E" + QByteArray::number(43 - i) +
                   "@\r\n1 OBJE @O" + n + "@\r\n1 OBJE @O" + back + "@\r\n1 OBJE\r\n2 FILE own" +
                   n + ".jpg\r\n";
        records += "0 @N" + n + "@ NOTE text " + n + "\r\n1 CONC  goes on\r\n1 CONT next\r\n" +
                   QByteArray(noteTails[i % 8]).replace('#', n);
        records += "0 @O" + n + "@ OBJE\r\n1 FILE media/m" + n + ".jpg\r\n" +
                   QByteArray(mediaTails[i % 6]).replace('#', n);
    }
    records += "0 @S1@ SOUR\r\n1 TITL Book\r\n0 TRLR\r\n";

    const struct {
        const char *name;
        QByteArray bytes;
        bool built; // the workers build records of the file
    } cases[] = {
        // Unknown data in every person.
        {"many", many, true},
        {"cronly", crOnly, true},
        {"blanklines", blankLines, true},
        {"notrailer", noTrailer, true},
        {"mixed", mixed, true},
        {"othertags", otherTags, true},
        {"noteandmediarecords", records, true},
        // A second header changes the encoding midway: the lines after it are decoded
        // in the new one, as a read on one thread does.
        {"encodingchange",
         head + "0 @I1@ INDI\r\n1 NAME Ren\xe9 /M\xfcller/\r\n0 HEAD\r\n1 CHAR UTF-8\r\n"
                "0 @I2@ INDI\r\n1 NAME Ren\xc3\xa9 /M\xc3\xbcller/\r\n0 @I3@ INDI\r\n"
                "1 NAME Zo\xc3\xab /X/\r\n0 TRLR\r\n",
         false},
        // Dates and UIDs the workers read ahead: in their usual forms, the ones read
        // otherwise (a second date of an event, a date continued in a CONC line, a
        // change date), and every kind of refused UID with its log line.
        {"values", head + values("\xc4") + "0 TRLR\r\n", true},
        {"valuesutf8", "0 HEAD\r\n1 CHAR UTF-8\r\n" + values("\xc3\x84") + "0 TRLR\r\n", true},
        // Names the workers split ahead, in every form the name reader takes.
        {"names", head + names("\xfc") + "0 TRLR\r\n", true},
        {"namesutf8", "0 HEAD\r\n1 CHAR UTF-8\r\n" + names("\xc3\xbc") + "0 TRLR\r\n", true},
        // The line read just before the workers start ends in a character its CONC
        // line ends (a note record's text, in UTF-8 and in ANSEL).
        {"cutbeforeworkers",
         "0 HEAD\r\n1 CHAR UTF-8\r\n0 @N1@ NOTE Z\xC3\r\n1 CONC \xBCrich \xE6\x9D\r\n"
         "1 CONC \xB1\xE4\xBA\xAC\r\n" + persons + "0 TRLR\r\n",
         true},
        {"cutbeforeworkersansel",
         "0 HEAD\r\n1 CHAR ANSEL\r\n0 @N1@ NOTE Z\xE8\r\n1 CONC urich\r\n" + persons + "0 TRLR\r\n",
         true},
        // Lines without a level and a level-0 line without a blank before its tag.
        {"oddlines",
         head + "0 @I1@INDI\r\n1 NAME A /B/\r\ntext without level\r\n"
                "   1 NOTE indented\r\n0 @F1@ FAM\r\n1 HUSB @I1@\r\n0 TRLR\r\n",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every answer about unknown data: records built before the read's answer is
        // set are taken over or read again as that answer has it.
        const int built = expectSameReads(write(QString::fromLatin1(c.name), c.bytes),
                                          {1, 50, 4096}, true, allAnswers);
        if (c.built) EXPECT_GT(built, 0);
    }
}

// What exports of other programs carry in nearly every person and family: note records
// and notes of their own (with citations inside), pictures of their own and media
// records, godparents, citations with data and other programs' tags below them,
// residences with addresses, other programs' tags on records, with lines below them
// and with pointers, and links to records that come later. The workers build every
// such record, and the read gives what the one-thread read gives, whatever becomes of
// the unknown data.
TEST_F(ParallelReadTest, RecordsShapedLikeExportsAreAllBuiltAhead)
{
    const auto n = [](int i) { return QByteArray::number(i); };
    QByteArray bytes = "0 HEAD\r\n1 SOUR OTHER\r\n1 CHAR UTF-8\r\n0 @S1@ SOUR\r\n1 TITL Book\r\n";
    const int count = 40;
    for (int i = 1; i <= count; ++i) {
        bytes += "0 @I" + n(i) + "@ INDI\r\n1 NAME A" + n(i) + " /B/\r\n1 SEX " +
                 (i % 2 ? "M" : "F") + "\r\n1 BIRT\r\n2 DATE " + n(1800 + i) +
                 "\r\n2 PLAC Town\r\n2 SOUR @S1@\r\n3 PAGE p. " + n(i) +
                 "\r\n3 _APID 1,7::" + n(i) + "\r\n3 DATA\r\n4 TEXT entry " + n(i) +
                 "\r\n1 _FSFTID K" + n(i) + "-X\r\n";
        switch (i % 5) {
        case 0:
            bytes += "1 NOTE @N" + n(i % 3 + 1) + "@\r\n1 OBJE @O1@\r\n";
            break;
        case 1:
            bytes += "1 OBJE\r\n2 FILE media/p" + n(i) +
                     ".jpg\r\n3 FORM jpg\r\n"
                     "3 TITL Portrait\r\n1 NOTE of its own\r\n2 CONT second line\r\n"
                     "2 SOUR @S1@\r\n3 PAGE inside\r\n";
            break;
        case 2:
            bytes += "1 ASSO @I" + n(i + 1) +
                     "@\r\n2 RELA Godfather\r\n1 RESI\r\n"
                     "2 DATE 1900\r\n2 ADDR 1 Main Street\r\n3 CITY Boston\r\n";
            break;
        case 3:
            bytes += "1 _CUSTOM value\r\n2 _BELOW deeper\r\n3 _DEEPER still\r\n"
                     "1 _LINK @I" +
                     n(i - 1) +
                     "@\r\n1 EVEN\r\n2 TYPE Census\r\n"
                     "2 _ODD @I1@\r\n3 _ODDER x\r\n";
            break;
        default:
            bytes += "1 _MARNM Married\r\n1 OBJE @O9@\r\n2 NOTE below a link to nothing\r\n";
            break;
        }
        bytes += i % 4 == 1 ? "1 FAMS @F" + n(i / 4 + 1) + "@\r\n"
                            : "1 FAMC @F" + n(i / 4 + 1) + "@\r\n";
        bytes +=
            "1 _UID " + QByteArray(32, char('A' + i % 6)) + "\r\n1 CHAN\r\n2 DATE 1 JAN 2020\r\n";
    }
    for (int f = 1; f <= count / 4; ++f) {
        bytes += "0 @F" + n(f) + "@ FAM\r\n1 HUSB @I" + n(4 * f - 3) + "@\r\n";
        for (int c = 4 * f - 2; c <= 4 * f && c <= count; ++c)
            bytes += "1 CHIL @I" + n(c) + "@\r\n";
        bytes += "1 MARR\r\n2 DATE 1830\r\n2 SOUR @S1@\r\n3 _APID 1,9::" + n(f) + "\r\n1 _FID F" +
                 n(f) + "\r\n2 _SUB below\r\n1 OBJE\r\n2 FILE media/f" + n(f) +
                 ".jpg\r\n1 NOTE @N1@\r\n";
    }
    for (int r = 1; r <= 3; ++r)
        bytes += "0 @N" + n(r) + "@ NOTE shared note " + n(r) + "\r\n1 CONT more\r\n";
    bytes += "0 @O1@ OBJE\r\n1 FILE media/m1.jpg\r\n2 FORM jpg\r\n0 TRLR\r\n";

    int persons = 0, families = 0;
    const int built = expectSameReads(write(u"exports"_qs, bytes), {256, 4096}, true, allAnswers,
                                      &persons, &families);
    EXPECT_EQ(persons, count);
    EXPECT_EQ(families, count / 4);
    // The three note records and the media record too.
    EXPECT_EQ(built, persons + families + 4);
}

// Persons and families linked on several threads, in shares of a few records: links
// before and after the records they name, to nothing, repeated ids, a child of two
// families, links a family does not return, citations of sources read later and of
// none, repeated citations, a note record many persons name, married names and
// child statuses, associations with persons before and after and with families.
// Linked as on one thread, also where the sources' lists of citations and the notes'
// holders are concerned.
TEST_F(ParallelReadTest, LinksMadeOnSeveralThreadsAreThoseOfOneThread)
{
    // Without repeated citations the sources' lists are filled on several threads too.
    for (const bool repeats : {true, false}) {
        SCOPED_TRACE(repeats ? "repeated citations" : "no repeated citations");
        QByteArray bytes = "0 HEAD\r\n1 SOUR T\r\n1 CHAR ANSI\r\n0 @S1@ SOUR\r\n1 TITL Early\r\n";
        const auto n = [](int i) { return QByteArray::number(i); };
        // Families first: each names the persons before they are read.
        for (int f = 1; f <= 40; ++f) {
            bytes += "0 @F" + n(f) + "@ FAM\r\n1 HUSB @I" + n(2 * f) + "@\r\n1 WIFE @I" +
                     n(2 * f + 1) + "@\r\n";
            // Children named in the reverse order of their births; the last names nobody.
            for (int c = 3; c >= 1; --c)
                bytes += "1 CHIL @I" + n(100 + 3 * f + c) + "@\r\n";
            bytes += "1 CHIL @I999@\r\n1 MARR\r\n2 DATE " + n(1800 + f % 7) +
                     "\r\n2 SOUR @S2@\r\n3 PAGE p. " + n(f % 3) + "\r\n";
            if (f % 5 == 0) bytes += "1 _NAME Married" + n(f) + "\r\n";
            if (f % 6 == 0) bytes += "1 CHIL @I" + n(100 + 3 * f + 1) + "@\r\n2 CSTA Stiefkind\r\n";
            if (f % 9 == 0) bytes += "1 NOTE @N1@\r\n1 NOTE @N99@\r\n";
        }
        for (int i = 2; i <= 230; ++i) {
            const int f = i < 100 ? i / 2 : (i - 101) / 3;
            bytes += "0 @I" + n(i) + "@ INDI\r\n1 NAME A" + n(i) + " /B" + n(i % 4) + "/\r\n";
            bytes += "1 SEX " + QByteArray(i % 2 ? "F" : "M") + "\r\n1 BIRT\r\n2 DATE " +
                     n(1850 - i % 3) + "\r\n2 SOUR @S" + n(1 + i % 3) + "@\r\n3 PAGE p. " +
                     n(i % 2) + "\r\n";
            if (i < 100)
                bytes += "1 FAMS @F" + n(f) + "@\r\n";
            else
                bytes += "1 FAMC @F" + n(f) + "@\r\n";
            switch (i % 11) {
            case 0: // a family that does not return the link
                bytes +=
                    "1 FAMC @F" + n(1 + i % 40) + "@\r\n1 FAMS @F" + n(1 + (i + 3) % 40) + "@\r\n";
                break;
            case 1: // links to nothing
                bytes += "1 FAMC @F77@\r\n1 FAMS @F78@\r\n1 NOTE @N98@\r\n";
                break;
            case 2: // a repeated citation, one of no source and one of an empty id
                if (repeats)
                    bytes += "1 SOUR @S1@\r\n2 PAGE same\r\n1 SOUR @S1@\r\n2 PAGE same\r\n";
                bytes += "1 SOUR @S97@\r\n1 SOUR\r\n2 PAGE nothing named\r\n";
                break;
            case 3:
                bytes += "1 NOTE @N1@\r\n1 NOTE inline\r\n";
                break;
            case 4: // a child of a second family
                bytes += "1 FAMC @F" + n(1 + (i * 7) % 40) + "@\r\n";
                break;
            case 5: // godparent of its own christening to an earlier and a later person
                bytes += "1 CHR\r\n2 DATE 1790\r\n1 ASSO @I" + n(i < 10 ? 998 : i - 7) +
                         "@\r\n2 RELA Pate\r\n1 ASSO @I" + n(i + 9) +
                         "@\r\n2 RELA Godfather\r\n1 SOUR @S96@\r\n2 PAGE made\r\n";
                break;
            case 6: // associations with families, stated and implied by an adoption
                bytes += "1 ASSO @F" + n(1 + i % 40) + "@\r\n2 RELA ADOPTED\r\n1 ASSO @F" +
                         n(1 + (i + 1) % 40) + "@\r\n2 RELA Neighbours\r\n1 ADOP\r\n2 FAMC @F" +
                         n(1 + (i + 2) % 40) + "@\r\n";
                break;
            case 7:
                bytes += "1 ASSO @I" + n(i + 1) + "@\r\n2 RELA DISTINCT_FROM\r\n1 ASSO @I" +
                         n(i - 2) + "@\r\n2 RELA Friend\r\n";
                break;
            default:
                break;
            }
            if (i == 150) // the same id again: the later person takes the links
                bytes += "0 @I" + n(120) + "@ INDI\r\n1 NAME Again /C/\r\n1 FAMC @F5@\r\n";
        }
        bytes += "0 @S2@ SOUR\r\n1 TITL Late\r\n0 @S3@ SOUR\r\n1 TITL Later\r\n"
                 "0 @N1@ NOTE shared\r\n0 TRLR\r\n";
        expectSameReads(write(u"links"_qs, bytes), {256, 64 * 1024}, true);
    }
}

// Enough links of every kind the passes after the read settle on several threads: note
// and media links to records and to nothing, kept lines that point at records of
// every kind and at nothing, persons in associations with persons before and after
// them, inline media numbered in file order, and import log lines of most records.
// Settled on several threads, they come out as on one, in every answer.
TEST_F(ParallelReadTest, ManyLinksSettledAfterTheReadAsOnOneThread)
{
    const auto n = [](int i) { return QByteArray::number(i); };
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Parish\n";
    constexpr int count = 2500;
    for (int i = 1; i <= count; ++i) {
        bytes += "0 @I" + n(i) + "@ INDI\n1 NAME A" + n(i) + " /B/\n1 _FSFTID X" + n(i) +
                 "\n1 NOTE @N" + n(i % 7 ? i / 7 : 90000 + i) + "@\n1 OBJE @M" +
                 n(i % 5 ? i / 5 : 90000 + i) + "@\n";
        // Kept lines pointing at a person, a source, a note, a media record, nothing.
        const QByteArray targets[] = {"@I" + n(count + 1 - i) + "@", "@S1@", "@N" + n(i / 9) + "@",
                                      "@M" + n(i / 11) + "@", "@X" + n(i) + "@"};
        bytes += "1 _LINK " + targets[i % 5] + "\n";
        if (i % 3 == 0)
            bytes += "1 ASSO @I" + n(i % 6 ? i + 3 : i - 5) + "@\n2 RELA Godfather\n";
        if (i % 4 == 0) bytes += "1 OBJE\n2 FILE p" + n(i) + ".jpg\n3 FORM jpg\n";
    }
    for (int i = 1; i < count / 7; ++i)
        bytes += "0 @N" + n(i) + "@ NOTE Text " + n(i) + "\n";
    for (int i = 1; i < count / 5; ++i)
        bytes += "0 @M" + n(i) + "@ OBJE\n1 FILE m" + n(i) + ".jpg\n2 FORM jpg\n";
    bytes += "0 TRLR\n";
    int persons = 0;
    expectSameReads(write(u"settled"_qs, bytes), {16 * 1024}, true, allAnswers, &persons);
    EXPECT_EQ(persons, count);
}

// What linking gives records other than its own comes out as on one thread: the
// witness events of attendees named before and after the event, by several persons
// and families, by pointer and by name, to nobody and to the event's own person; the
// coordinates and postal codes of places named by record and by name (new names
// among them) that records of many shares give in turn, also persons in associations.
TEST_F(ParallelReadTest, AttendeesAndPlacesLinkedOnSeveralThreadsAsOnOne)
{
    const auto n = [](int i) { return QByteArray::number(i); };
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @P1@ _LOC\n1 NAME Bonn\n0 @P2@ _LOC\n1 NAME Kiel\n"
                       "1 MAP\n2 LATI N54\n2 LONG E10\n0 @P3@ _LOC\n1 NAME Bonn\n";
    for (int i = 1; i <= 200; ++i) {
        bytes += "0 @I" + n(i) + "@ INDI\n1 NAME A" + n(i) + " /B/\n1 BIRT\n2 DATE " +
                 n(1800 + i % 40) + "\n";
        switch (i % 9) {
        case 0: // attendees read before and after the event
            bytes += "2 ASSO @I" + n(i > 20 ? i - 17 : 7) + "@\n3 RELA Witness\n2 _SHAR @I" +
                     n(i + 13) + "@\n";
            break;
        case 1: // godparents by pointer and by name
            bytes += "1 CHR\n2 DATE " + n(1801 + i % 40) + "\n2 _GODP @I" + n(i + 31) +
                     "@\n2 _GODP Hans Meier\n1 _GODP @I" + n(i > 50 ? i - 45 : i + 45) + "@\n";
            break;
        case 2: // attendees that are nobody and the event's own person
            bytes += "2 ASSO @I999@\n2 _SHAR @I" + n(i) + "@\n";
            break;
        case 3: // a place record's coordinates, given again and again
            bytes += "2 PLAC @P" + n(1 + i % 2) + "@\n2 MAP\n3 LATI N" + n(i % 80) +
                     "\n3 LONG E" + n(i % 70) + "\n";
            break;
        case 4: // places by name, new names among them, given facts in turn
            bytes += "2 PLAC Ort" + n(i / 9 % 4) + "\n3 POST " + n(10000 + i) + "\n";
            break;
        case 5: // the same by a person in an association, which links on the reading thread
            bytes += "2 PLAC Ort" + n(i / 9 % 4) + "\n3 MAP\n4 LATI S" + n(i % 60) +
                     "\n1 ASSO @I" + n(i + 2) + "@\n2 RELA Friend\n";
            break;
        case 6:
            bytes += "2 PLAC Ort" + n(i / 9 % 4) + "\n3 MAP\n4 LATI N" + n(i % 60) + "\n";
            break;
        case 7: // a place record by its name
            bytes += "2 PLAC Bonn\n3 POST " + n(53000 + i) + "\n";
            break;
        default:
            break;
        }
    }
    for (int f = 1; f <= 60; ++f) {
        bytes += "0 @F" + n(f) + "@ FAM\n1 HUSB @I" + n(2 * f) + "@\n1 WIFE @I" + n(2 * f + 1) +
                 "@\n1 MARR\n2 DATE " + n(1820 + f % 9) + "\n";
        if (f % 2) bytes += "2 _WITN @I" + n(3 * f) + "@\n2 _WITN Karl Witness\n";
        if (f % 3 == 0) bytes += "2 ASSO @I" + n(150 + f % 4) + "@\n2 ASSO @I998@\n";
        if (f % 4 == 0) bytes += "2 PLAC Kiel\n3 _LOC @P2@\n2 MAP\n3 LONG W" + n(f) + "\n";
        if (f % 5 == 0) bytes += "2 PLAC Ort" + n(f % 11) + "\n3 POST F" + n(f) + "\n";
    }
    bytes += "0 TRLR\n";
    const QString file = write(u"attendees"_qs, bytes);
    expectSameReads(file, {256, 64 * 1024}, false);
    // The fixture gives what it is meant to give.
    const TReadOutcome one = read(file, 1);
    EXPECT_TRUE(one.log.contains("attendee link of an event to no person"));
    EXPECT_TRUE(one.log.contains("attendee link of an event to its own person"));
    EXPECT_TRUE(one.links.contains(u" e"_qs + QString::number(evWITN)));
    EXPECT_TRUE(one.saved.contains("POST 53196")) << one.saved.toStdString();
    EXPECT_TRUE(one.saved.contains("Ort10")) << one.saved.toStdString();
}

// The lines are handed out as the file has them also when reading stops on a line
// the reader refuses.
TEST_F(ParallelReadTest, AnOverlongLineStopsBothReadsAlike)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n1 NOTE ";
    bytes += QByteArray(TLineReader::MaxLineLength + 1, 'x');
    bytes += "\n0 @I2@ INDI\n1 NAME C /D/\n0 TRLR\n";
    const QString file = write(u"overlong"_qs, bytes);
    bytes = QByteArray();
    const TReadOutcome alone = read(file, 1);
    EXPECT_FALSE(alone.ok);
    for (const bool buildAhead : {false, true}) {
        const TReadOutcome parallel = read(file, 4, 1024, buildAhead);
        EXPECT_EQ(parallel.check.Threads, 4);
        EXPECT_EQ(parallel.ok, alone.ok);
        EXPECT_EQ(parallel.error, alone.error);
        EXPECT_EQ(parallel.saved.toStdString(), alone.saved.toStdString());
        EXPECT_EQ(parallel.log.toStdString(), alone.log.toStdString());
    }
}

// The bytes the reader has passed go back to the system while it reads on: a change
// of encoding after several megabytes is still read from where the lines stand.
TEST_F(ParallelReadTest, AnEncodingChangeAfterMegabytesReadsAlike)
{
    QByteArray bytes = "0 HEAD\r\n1 SOUR T\r\n1 CHAR ANSI\r\n";
    for (int i = 1; bytes.size() < (qint64(9) << 19); ++i)
        bytes += "0 @I" + QByteArray::number(i) + "@ INDI\r\n1 NAME A" + QByteArray::number(i) +
                 " /B/\r\n1 BIRT\r\n2 DATE 1 JAN 1900\r\n2 PLAC Town\xe9\r\n"
                 "1 NOTE a note that makes the record longer\r\n";
    bytes += "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I0@ INDI\r\n1 NAME Ren\xc3\xa9 /M\xc3\xbcller/\r\n"
             "0 TRLR\r\n";
    expectSameReads(write(u"latechange"_qs, bytes), {64 * 1024}, true);
}

// Control bytes dropped from a line's head (before its level, in its tag) are counted
// in the import log as those of a value are: read on one thread, in 8 bits and in
// UTF-16, and with the lines split on workers.
TEST_F(ParallelReadTest, ControlBytesDroppedFromALineHeadAreCountedInTheLog)
{
    const QByteArray body =
        "0 @I1@ INDI\n1 NAME A /B/\n\0011 OCCU Baker\n1 RE\002SI\n2 PLAC Celle\n1 NO\003\004TE ab\n"
        "0 TRLR\n";
    const QString utf8 = write(u"head8"_qs, "0 HEAD\n1 CHAR UTF-8\n" + body);
    const QString text = QString::fromLatin1("0 HEAD\n1 CHAR UNICODE\n" + body);
    const QString utf16 =
        write(u"head16"_qs, "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                    text.size() * 2));
    for (const auto &[file, threads] :
         {std::pair(utf8, 1), std::pair(utf8, 4), std::pair(utf16, 1)}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + ", threads " +
                     std::to_string(threads));
        const QString log = QString::fromUtf8(read(file, threads).log);
        for (const QString &line : {u"Line #5:1 NUL, control or stray bytes dropped: OCCU Baker"_qs,
                                    u"Line #6:1 NUL, control or stray bytes dropped: RESI"_qs,
                                    u"Line #8:2 NUL, control or stray bytes dropped: NOTE ab"_qs})
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << " in\n" << log.toStdString();
    }
}

// A CONC line with a control byte in its head is still a CONC line: the look-ahead
// that tells whether one follows does not pass over it, and a medium's file name (of a
// record, and of a person's medium built ahead) stays whole before its title.
TEST_F(ParallelReadTest, ACONCLineWithAControlByteInItsHeadContinuesTheValue)
{
    // The CONC line's head, its level as "#".
    for (const QByteArray head : {"\001# CONC", "# \001CONC", "# CO\001NC", "#\001 CONC"}) {
        SCOPED_TRACE(head.toPercentEncoding().toStdString());
        const auto medium = [&head](char level) {
            const QByteArray below(1, char(level + 1));
            return QByteArray(1, level) + " FILE C:/pics/long\n" +
                   QByteArray(head).replace('#', below) + " name.jpg\n" + below + " FORM jpg\n" +
                   below + " TITL Portrait\n";
        };
        QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @M1@ OBJE\n" + medium('1');
        for (int i = 1; i <= 20; ++i)
            bytes +=
                "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME A /B/\n1 OBJE\n" + medium('2');
        bytes += "0 TRLR\n";
        const QString file = write(u"concahead"_qs, bytes);
        expectSameReads(file, {64}, true);
        const QString saved = QString::fromUtf8(read(file, 1).saved);
        EXPECT_EQ(saved.count(u"FILE C:/pics/longname.jpg"_qs), 21) << saved.toStdString();
        EXPECT_FALSE(saved.contains(u"Portraitname"_qs)) << saved.toStdString();
    }
}

// What a record built ahead defers reaches the reading thread whole: the notes made of
// unknown lines below an association's relation that names nobody go with the link
// when it goes back as read, and records built while the answer about unknown data was
// unset are taken after the reading thread has set it (by a person it reads itself,
// one with a skipped level, before them).
TEST_F(ParallelReadTest, WhatARecordBuiltAheadDefersIsTakenWhole)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I0@ INDI\n1 NAME Skip /Zero/\n1 BIRT\n"
                       "3 DATE 1900\n1 _FIRST unknown\n2 _BELOW deeper\n";
    for (int i = 1; i <= 40; ++i) {
        const QByteArray id = QByteArray::number(i);
        bytes += "0 @I" + id + "@ INDI\n1 NAME A" + id + " /B/\n1 ASSO @I" +
                 (i % 3 ? "999" : QByteArray::number(i - 1)) +
                 "@\n2 RELA Godfather\n3 _XYZ unknown " + id + "\n4 _ABC deeper\n1 _ODD odd " + id +
                 "\n2 _ODDER deeper\n";
    }
    bytes += "0 TRLR\n";
    int persons = 0;
    EXPECT_GT(expectSameReads(write(u"deferred"_qs, bytes), {64, 256}, true, allAnswers, &persons),
              0);
    EXPECT_EQ(persons, 41);
}

// Records whose reading touches what lies in the tree or the read in file order: home
// person marks (the last one counts), the note that EARL lines share, notes that end up
// empty, tasks, inline
// sources with lines of their own
// (numbered in file order, also between records the reading thread reads itself, one
// with a skipped level), child statuses whose texts CSTA records define before and
// between the families, and notes of places that go to the place records. Built ahead, the records give what the one-thread read
// gives: every list in the same order, the same ids and numbers, the same log.
TEST_F(ParallelReadTest, RecordsThatNeedTheFileOrderAreBuiltAheadAndTakenInIt)
{
    const auto n = [](int i) { return QByteArray::number(i); };
    QByteArray people = "0 HEAD\n1 SOUR OTHER\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Book\n";
    const int count = 36;
    for (int i = 1; i <= count; ++i) {
        people += "0 @I" + n(i) + "@ INDI\n1 NAME A" + n(i) + " /B/\n";
        if (i % 9 == 4) people += "1 BIRT\n3 DATE 1900\n1 SOUR read alone " + n(i) + "\n";
        if (i % 7 == 2) people += "1 _ROOT\n";
        // The note the EARL lines share, made at the first, between unknown data.
        if (i % 5 == 3) people += "1 _ODD before\n1 NOTE own\n1 EARL Y\n1 _ODD after\n1 EARL Y\n";
        // Notes that end up empty go, also one that held unknown data.
        if (i % 6 == 1) people += "1 NOTE\n2 _ODD below an empty note\n1 NOTE kept\n1 NOTE \n2 CONT \n";
        if (i % 3 == 0)
            // A task names its person by UID: one given, not a random one.
            people += "1 _UID " + QByteArray(32, char('A' + i % 6)) + "\n1 _TODO\n2 TITL Task " +
                      n(i) + "\n2 DESC look for " + n(i) +
                      "\n2 PRIO 7\n2 NOTE about the task\n";
        if (i % 4 != 3)
            people += "1 BIRT\n2 DATE " + n(1800 + i) + "\n2 SOUR inline " + n(i) +
                      "\n3 CONC  continued\n3 CONT second line\n3 PAGE p. " + n(i) +
                      "\n3 NOTE a note of the citation\n1 SOUR @S1@\n1 SOUR another " + n(i) + "\n";
        people += "1 FAMC @F" + n(i / 4 + 1) + "@\n";
    }
    QByteArray families;
    for (int f = 1; f <= count / 4; ++f) {
        // A status defined before the families, one defined between them, one never.
        if (f == count / 8) families += "0 @C3@ CSTA\n1 NAME Zwilling\n0 @C1@ CSTA\n1 NAME Pflegekind\n";
        families += "0 @F" + n(f) + "@ FAM\n1 HUSB @I" + n(4 * f - 3) + "@\n";
        for (int c = 4 * f - 2; c <= 4 * f && c <= count; ++c)
            families += "1 CHIL @I" + n(c) + "@\n2 CSTA @C" + n(c % 4 + 1) + "@\n";
        if (f % 2) families += "1 MARR\n2 SOUR inline of family " + n(f) + "\n";
    }
    const QByteArray bytes = people + "0 @C2@ CSTA\n1 NAME Adoptiert\n" + families + "0 TRLR\n";
    int persons = 0, read = 0;
    const int built = expectSameReads(write(u"fileorder"_qs, bytes), {64, 512}, true,
                                      allAnswers, &persons, &read);
    EXPECT_EQ(persons, count);
    // All but the persons with a skipped level, and families whose statuses changed
    // after they were built.
    EXPECT_GE(built, persons - count / 9 - 1);

    // A program whose place notes go to the place record: a note equal to one the
    // record has already goes (citations inside it then cite with the record's note),
    // among notes made of unknown data before and after it.
    QByteArray places = "0 HEAD\n1 SOUR GESW2010\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Book\n";
    for (int i = 1; i <= count; ++i) {
        places += "0 @I" + n(i) + "@ INDI\n1 NAME A" + n(i) + " /B/\n1 _ODD before\n1 BIRT\n2 PLAC Town" +
                  n(i % 3) + "\n3 NOTE about town " + n(i % 5) + "\n4 SOUR @S1@\n5 PAGE p. " + n(i) +
                  "\n1 _ODD after\n1 DEAT\n2 PLAC Town" + n(i % 2) + "\n3 NOTE about town " +
                  n(i % 3) + "\n4 _ODD inside\n";
    }
    const int placesBuilt = expectSameReads(write(u"placenotes"_qs, places + "0 TRLR\n"),
                                            {64, 512}, true, allAnswers, &persons);
    EXPECT_EQ(placesBuilt, persons);
}
