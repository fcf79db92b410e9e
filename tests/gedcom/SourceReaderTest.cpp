/*
 * Reads GEDCOM fixtures and short texts through the record readers and compares the sources,
 * repositories, submitters and tasks that result with expected values. The lines arrive in
 * dispatch, which starts the matching reader at a level 0 line and files its result in a map under
 * the record's identifier, where the tests look it up. Links between records are checked through
 * the tree and its tables of identifiers, rejected lines through the log. The expected log texts
 * carry line numbers, so a line inserted into a fixture shifts those after it.
 */
#include "common/EnglishTexts.h"
#include "gedcom/GEDCOMfileSources.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesTask.h"
#include "model/Language.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include "ReaderTestSupport.h"

#include <QLocale>
#include <QMap>

using zolt::test::ReaderTest;

namespace
{

// Collects what the readers return. The maps hold plain pointers that this class never deletes,
// and their keys come from XrefKey without the @ signs, so the record @U1@ is found under "U1".
class SourceReaderTest : public ReaderTest
{
public:
    // Runs after a failed ASSERT as well, so a locale set by one test cannot change how the next
    // one reads dates and amounts.
    void TearDown() override
    {
        zolt::setUserLocale(std::nullopt);
        ReaderTest::TearDown();
    }

    QMap<QByteArray, TSource *> sources;
    QMap<QByteArray, TRepository *> repositories;
    QMap<QByteArray, TSubmitter *> submitters;
    QMap<QByteArray, TTask *> tasks;
    QMap<QByteArray, TIndividual *> persons;
    zolt::test::EnglishTexts english;

protected:
    // Hands the records to the readers as the reader driver does; a person takes
    // its NAME and _TODO lines.
    void dispatch(const TGEDCOMLine &line) override
    {
        if (line.level == 0) {
            const QByteArray id = XrefKey(line.value);
            // Each level 0 line ends the person before it. Without this, a NAME or _TODO line
            // arriving after another record began would still go to that person.
            person = nullptr;
            switch (line.tagCode) {
            case tagSOUR:
                sources.insert(id, ReadGEDCOMSource(context));
                break;
            case tagREPO:
                repositories.insert(id, ReadGEDCOMRepository(context));
                break;
            case tagSUBM:
                submitters.insert(id, ReadGEDCOMSubmitter(context));
                break;
            // Three spellings of the record tag lead to the same reader.
            case tagTASK:
            case tag_TASK:
            case tag_TODO:
                tasks.insert(id, ReadGEDCOMTask(context));
                break;
            case tagINDI:
                // A person has no reader call here: the object is only prepared, and its level 1
                // lines come back to dispatch one by one, to the two branches below.
                person = new TIndividual;
                person->PrepareForImport(id);
                persons.insert(id, person);
                break;
            default:
                break;
            }
        } else if (person && line.level == 1 && line.tagCode == tagNAME) {
            person->SetName(line.value.toString());
        } else if (person && line.level == 1 && line.tagCode == tag_TODO) {
            // The key is fixed because such a task has no identifier of its own. A second _TODO
            // line would replace the first in the map, so a fixture can check one person task
            // only.
            tasks.insert("person", ReadGEDCOMTask(context, person));
        }
    }

private:
    TIndividual *person = nullptr; // of the record being read
};

TEST_F(SourceReaderTest, SourceLinesLandInTheirFields)
{
    readFixture(QStringLiteral("sources-sources.ged"));
    const TSource *s = sources.value("S1");
    ASSERT_NE(s, nullptr);
    // The expected lists mix plain values with labelled ones, such as "Page: 12" here and
    // "Informant:", "Edition:" and "Detail:" below, so both the text and the order of the lines
    // are checked.
    EXPECT_EQ(s->title, QStringList({"Parish register of St. Anna", "Page: 12"}));
    EXPECT_EQ(s->Abbr, u"Parish register of St. Anna");
    EXPECT_EQ(s->Author, QStringList({"Pastor Meyer", "Pastor Schulz", "Informant: Mrs Miller"}));
    EXPECT_EQ(s->PublicationFacts, QStringList({"Bremen, 1850", "Edition: 2nd",
                                                "secured information from primary source"}));
    EXPECT_EQ(s->Text, QStringList({"Line one", "Line two", "Detail: Detailed"}));
    EXPECT_EQ(s->DataAgency, u"Church office");
    EXPECT_EQ(s->AutomatedRecordID(), u"42");
    EXPECT_EQ(s->Modification(), ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")));

    // ASSERT rather than EXPECT where a pointer or an index is used next: the test stops here
    // instead of following a null pointer.
    ASSERT_NE(s->Repository, nullptr);
    EXPECT_EQ(s->Repository->name, u"Archive");
    ASSERT_NE(s->CallNumbers, nullptr);
    ASSERT_EQ(s->CallNumbers->size(), 2);
    EXPECT_EQ(s->CallNumbers->at(0)->number, u"123/4");
    EXPECT_EQ(s->CallNumbers->at(0)->mediatype, smtBook);
    EXPECT_EQ(s->CallNumbers->at(1)->number, u"99");
    EXPECT_EQ(s->CallNumbers->at(1)->mediatype, smtUnknown);

    // "BIRT, DEAT" records two kinds of events, both with the date and place below.
    ASSERT_EQ(s->DataEvents.size(), 3);
    const TEventCode codes[] = {evBIRT, evDEAT, evMARR};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->DataEvents.at(i)->eventcode, codes[i]) << i;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s->DataEvents.at(i)->dateperiod.GEDstr(), "FROM 1850 TO 1870") << i;
        EXPECT_EQ(s->DataEvents.at(i)->place.name, u"Bremen") << i;
    }
    // The date and place belong to the first two events alone. The marriage must begin empty and
    // not inherit Bremen from them.
    EXPECT_TRUE(s->DataEvents.at(2)->place.name.isEmpty());

    ASSERT_EQ(s->NotesCount(), 2);
    EXPECT_EQ(s->Note(0)->Text, QStringList({"Italic: Y"}));
    EXPECT_EQ(s->Note(1)->Text, QStringList({"A note"}));
    EXPECT_EQ(logLines(), QStringList({"Line #31:SOUR Tag unknown: _XYZ unknown"}));
    // The counter and the log have to agree: one unknown line, one entry.
    EXPECT_EQ(context.SkippedLineCount, 1);
}

TEST_F(SourceReaderTest, SharedRepositoriesAndFormatNotes)
{
    readFixture(QStringLiteral("sources-sources.ged"));
    const TSource *s1 = sources.value("S1");
    const TSource *s2 = sources.value("S2");
    // Pointers are compared, not names: both sources must hold the same object, where two equal
    // copies would fail.
    EXPECT_EQ(s2->Repository, s1->Repository);
    EXPECT_EQ(s2->Note(0), s1->Note(0));
    // The note counts its holders, and S1 and S2 make two.
    EXPECT_EQ(s1->Note(0)->data.usage, 2);
    // A TYPE names a source without title.
    EXPECT_EQ(s2->title, QStringList({"Church book"}));
    EXPECT_EQ(s2->PublicationFacts, QStringList({"Church book"}));
    EXPECT_EQ(s2->Abbr, u"Church book");
}

TEST_F(SourceReaderTest, LocationsOwnersAndRepositoryNotes)
{
    readFixture(QStringLiteral("sources-sources.ged"));
    // A location without repository becomes the repository.
    const TSource *s3 = sources.value("S3");
    ASSERT_NE(s3->Repository, nullptr);
    EXPECT_EQ(s3->Repository->name, u"Town hall");
    // The repository made from the location is registered under an identifier of its own. The cast
    // makes both sides pointers to the base class of the records.
    EXPECT_EQ(tree->REPOsitories.IDhashTable->GetPointer("GENREPOSITORY"),
              static_cast<TRecord *>(s3->Repository));
    EXPECT_EQ(s3->Abbr, u"Town records");

    // With a repository link the owner becomes a repository and the location text.
    const TSource *s4 = sources.value("S4");
    // Add returns the entry that the reader already made for R1, so equal pointers prove that the
    // link goes to that identifier.
    EXPECT_EQ(s4->xrec->HASHrepository, tree->REPOsitories.IDhashTable->Add("R1", 0));
    ASSERT_NE(s4->Repository, nullptr);
    EXPECT_EQ(s4->Repository->name, u"Mr Owner");
    EXPECT_EQ(s4->Text, QStringList({"Location of Source :Cellar"}));
    EXPECT_EQ(s4->Abbr, u"Short");
    ASSERT_EQ(s4->NotesCount(), 1); // the note below a linked repository
    EXPECT_EQ(s4->Note(0)->Text, QStringList({"Shelf 3"}));

    // A note below an unnamed repository describes it.
    const TSource *s5 = sources.value("S5");
    TRepository *unnamed = s5->Repository;
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->name.isEmpty());
    ASSERT_NE(unnamed->xrec, nullptr);
    EXPECT_TRUE(unnamed->xrec->import_FTWflag);
    ASSERT_EQ(unnamed->NotesCount(), 1);
    EXPECT_EQ(unnamed->Note(0)->Text, QStringList({"State archive"}));
    // The note went to the repository, so it must not appear at the source a second time.
    EXPECT_EQ(s5->NotesCount(), 0);
    ASSERT_NE(s5->xrec->HASHmultimedias, nullptr);
    EXPECT_EQ(s5->xrec->HASHmultimedias->size(), 1);
    EXPECT_EQ(s5->Modification(), GEDStrToDate("1 JAN 2010"));
    // Five sources give four repositories because S1 and S2 share the archive.
    EXPECT_EQ(tree->REPOsitories.size(), 4); // Archive, Town hall, Mr Owner, unnamed
}

TEST_F(SourceReaderTest, RepositoryRecord)
{
    readFixture(QStringLiteral("sources-repositories.ged"));
    const TRepository *r = repositories.value("R1");
    ASSERT_NE(r, nullptr);
    // The record must be reachable by its identifier as well, since links from other records are
    // resolved through this table.
    EXPECT_EQ(tree->REPOsitories.IDhashTable->GetPointer("R1"), static_cast<const TRecord *>(r));
    EXPECT_EQ(r->name, u"State archive");
    ASSERT_NE(r->address, nullptr);
    // The phone line before ADDR is kept; a blank FAX adds nothing.
    EXPECT_EQ(r->address->phones, QStringList({"0421 361"}));
    EXPECT_EQ(r->address->postal, QStringList({"Am Staatsarchiv 1", "Bremen"}));
    EXPECT_EQ(r->address->eMail, QStringList({"info@archive.test"}));
    EXPECT_TRUE(r->address->fax.isEmpty());
    EXPECT_EQ(r->address->WebURL, QStringList({"https://archive.test"}));
    ASSERT_EQ(r->NotesCount(), 1);
    EXPECT_EQ(r->Note(0)->Text, QStringList({"the web site"}));
    ASSERT_EQ(r->GetUserReferenceCount(), 1);
    EXPECT_EQ(r->UserReferenceNumber(0), u"A-1");
    EXPECT_EQ(r->UserReferenceType(0), u"archive number");
    EXPECT_EQ(r->AutomatedRecordID(), u"7");
    EXPECT_EQ(r->Modification(), GEDStrToDate("1 JAN 2010"));
    EXPECT_EQ(logLines(), QStringList({"Line #18:REPO Tag unknown: _XYZ y"}));
}

TEST_F(SourceReaderTest, SubmitterRecord)
{
    readFixture(QStringLiteral("sources-submitters.ged"));
    const TSubmitter *u = submitters.value("U1");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->xref_id, "@U1@");
    EXPECT_TRUE(u->Name.isEmpty());
    EXPECT_EQ(u->address->postal,
              QStringList({"Main Street 5", "Apt 3", "Bremen", "Other Street 9"}));
    EXPECT_EQ(u->address->phones, QStringList({"0421 1"}));
    EXPECT_EQ(u->address->eMail, QStringList({"me@example.test"}));
    // _URL is read trimmed, as the WWW line a save writes of it reads back.
    EXPECT_EQ(u->address->WebURL, QStringList({"http://a.test/path", "http://b.test"}));
    ASSERT_NE(u->Languages, nullptr);
    EXPECT_EQ(*u->Languages, QStringList({"German"}));
    // The first RIN stays. The later RIN 2 is logged and does not overwrite the 1.
    EXPECT_EQ(u->AutomatedRecordID(), u"1");
    EXPECT_EQ(u->RecordFileNumber(), u"99");
    EXPECT_EQ(u->UIDCount(), 1);
    ASSERT_EQ(u->NotesCount(), 1);
    EXPECT_EQ(u->Note(0)->Text, QStringList({"submitter note"}));
    EXPECT_EQ(submitters.value("U2")->Name, u"Anna Meyer");
    EXPECT_EQ(logLines(), QStringList({"Line #16:more than one RIN in submitter (SUBM):  RIN 2",
                                       "Line #21:unknown tag in submitter (SUBM):  FOO bar"}));
    // Unknown data of a submitter is never kept as a note.
    EXPECT_EQ(questions, 0);
}

TEST_F(SourceReaderTest, TaskRecords)
{
    readFixture(QStringLiteral("sources-tasks.ged"));
    const TTask *t = tasks.value("T1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->title, u"Find baptism");
    EXPECT_EQ(t->Description,
              QStringList({"Check the parish", "second line", "third", "Location: Archive"}));
    EXPECT_EQ(t->priority, 2);
    EXPECT_EQ(t->progress, 30);
    EXPECT_EQ(t->date, GEDStrToDate("12 MAY 2020"));
    EXPECT_DOUBLE_EQ(t->expenses, 12.5);
    EXPECT_TRUE(t->automatic);
    EXPECT_EQ(t->autochecknum, 7);
    EXPECT_TRUE(t->autotext);
    EXPECT_TRUE(t->autodelete);
    // The task keeps its links as table entries, so repository and person are compared by entry,
    // as for the sources.
    EXPECT_EQ(t->xrec->HASHrepository, tree->REPOsitories.IDhashTable->Add("R1", 0));
    ASSERT_NE(t->xrec->HASHreferencedIndividuals, nullptr);
    EXPECT_EQ(t->xrec->HASHreferencedIndividuals->at(0),
              tree->INDIviduals.IDhashTable->Add("I1", 0));
    EXPECT_EQ(t->xrec->IDAutocheckRec, "I2");
    ASSERT_EQ(t->NotesCount(), 1);
    EXPECT_EQ(t->Note(0)->Text, QStringList({"task note"}));
    // T1 to T4 and the task below the person make five.
    EXPECT_EQ(tree->TASKs.size(), 5);

    // The stored priority is not the number in the file: PRIORITY 3 gives 2 and PRTY 8 gives 0.
    // Values out of range must not show up as they stand, and the log below names both of them.
    struct Case {
        const char *id;
        int priority;
        int progress;
    } const cases[] = {
        {"T2", 0, 50},  // STAT IN_PROGRESS, PRIO LOW
        {"T3", 2, 100}, // COMPLETE Yes, PRIORITY 3
        {"T4", 0, 100}, // PRTY 8; _PRIO 9 and PROGRESS 250 are out of range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tasks.value(c.id)->priority, c.priority);
        EXPECT_EQ(tasks.value(c.id)->progress, c.progress);
    }
    EXPECT_EQ(tasks.value("T4")->title, u"Category title");
    EXPECT_EQ(logLines(), QStringList({
                              "Line #21:Task Tag unknown: RIN MH:5",
                              "Line #22:Task Tag unknown: _XYZ x",
                              "Line #27:Task priority unknown: PRIO urgent",
                              "Line #28:Task Tag unknown: STAT DONE",
                              "Line #33:Task priority unknown: _PRIO 9",
                              "Line #34:Task progress out of range: PROGRESS 250",
                          }));
}

TEST_F(SourceReaderTest, PersonTaskEndsWithAnEscapedLinkToThePerson)
{
    readFixture(QStringLiteral("sources-tasks.ged"));
    const TTask *t = tasks.value("person");
    ASSERT_NE(t, nullptr);
    TIndividual *anna = persons.value("I1");
    // The link in the text is built on the UID of the person, so there must be exactly one before
    // it is asked for by index.
    ASSERT_EQ(anna->UIDCount(), 1);
    EXPECT_EQ(t->title, u"Ask aunt");
    // The name is Anna Meyer & Co. Its & is stored as &amp; because the line is markup, and a bare
    // & could be taken for the start of an entity.
    EXPECT_EQ(t->Description,
              QStringList({"about Anna", QStringLiteral("<A HREF=\"UID") +
                                             QString::fromLatin1(anna->GetUIDHex(0)) +
                                             QStringLiteral("\">Anna Meyer &amp; Co</A>")}));
    // As plain text the link loses its tags, &amp; turns back into &, and each line ends with
    // \r\n. The cast is needed because GetInfo is not a const method.
    EXPECT_EQ(const_cast<TTask *>(t)->GetInfo(QStringLiteral("TEXT")),
              QStringLiteral("about Anna\r\nAnna Meyer & Co\r\n"));
}

TEST_F(SourceReaderTest, TaskDatesAndAmountsInTheUsersFormat)
{
    // Must come before readText, since the values are converted while the lines are read.
    zolt::setUserLocale(QLocale(QLocale::German, QLocale::Germany));
    readText("0 @T1@ TASK\n"
             "1 DUE_DATE 31.12.2020\n"
             "1 EXPENSES 3,5\n"
             "0 @T2@ TASK\n"
             "1 DUE_DATE someday\n"
             "1 EXPENSES lots\n"
             "1 _EXP 1,5\n"
             "0 TRLR\n");
    // Day, month and year in the German order, and a comma as decimal sign: 3,5 becomes 3.5.
    EXPECT_EQ(tasks.value("T1")->date, zolt::dateToSerial(QDate(2020, 12, 31)));
    EXPECT_DOUBLE_EQ(tasks.value("T1")->expenses, 3.5);
    // A date that cannot be read leaves 0, and the reader goes on with the lines after it.
    EXPECT_EQ(tasks.value("T2")->date, 0);
    // _EXP always writes "." whatever the locale.
    EXPECT_EQ(tasks.value("T2")->expenses, 0);
}

} // namespace
