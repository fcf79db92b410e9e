/*
 * Checks tasks from creation to lookup: the titles and linked descriptions made for persons and
 * families, the search for automatic tasks, the values read through info paths, and the links
 * resolved after an import. The Create functions append the new task to the tree's list, which the
 * lookup then searches. TaskImportTest adds the id tables of an import around each test. There the
 * ids are queued first, XRef turns them into pointers, and XREFdone drops the queue.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesTask.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "platform/Clock.h"

#include <QLocale>
#include <memory>

using zolt::test::TreeTest;

namespace
{

class TaskTest : public TreeTest
{
protected:
    void TearDown() override
    {
        // The user locale is global, so the German one set in InfoPaths would otherwise carry over
        // into later tests. TearDown also runs after a failed ASSERT.
        zolt::setUserLocale(std::nullopt);
        TreeTest::TearDown();
    }

    static TIndividual *person(const QString &first, const QString &last)
    {
        auto *p = new TIndividual;
        p->SetFirstName(first);
        p->SetLastName(last);
        return p;
    }
    // Builds the expected markup from the person's first UID. A person may get that UID only when
    // a link is made, so call this after the code under test. The text in shown is inserted as
    // given and must already be escaped.
    static QString link(TIndividual *p, const QString &shown)
    {
        return QStringLiteral("<A HREF=\"UID%1\">%2</A>")
            .arg(QString::fromLatin1(p->GetUIDHex(0)), shown);
    }

    zolt::test::EnglishTexts english;
};

TEST_F(TaskTest, IndividualTasksNameThePersonAndLinkIt)
{
    // The underscores belong to the stored first name only; titles and links show it without them.
    TIndividual *john = person(QStringLiteral("_John_ Henry"), QStringLiteral("Smith"));
    ASSERT_EQ(john->UIDCount(), 0);

    TTask *birth = CreateIndiTask(john, evBIRT);
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(john->UIDCount(), 1); // the link gave the person a UID
    EXPECT_EQ(birth->title, "Birth of John Henry Smith");
    EXPECT_EQ(birth->Description,
              QStringList{"Birth of " + link(john, QStringLiteral("John Henry Smith"))});

    TTask *plain = CreateIndiTask(john, evNONE);
    EXPECT_EQ(plain->title, "John Henry Smith");
    EXPECT_EQ(plain->Description, QStringList{link(john, QStringLiteral("John Henry Smith"))});
    EXPECT_EQ(john->UIDCount(), 1); // the same UID again

    // Both calls entered their task in the list, in the order of creation.
    EXPECT_EQ(tree->TASKs, TTasks({birth, plain}));
    EXPECT_EQ(birth->priority, 1);
    EXPECT_EQ(birth->progress, 0);
    EXPECT_EQ(birth->date, 0);
    EXPECT_FALSE(birth->Done());
    birth->progress = 100;
    EXPECT_TRUE(birth->Done());

    // The language is looked up when a task is created, so the next task gets a German title.
    CurrentLanguage = lngGERMAN;
    EXPECT_EQ(CreateIndiTask(john, evBIRT)->title, "Geburt von John Henry Smith");
    EXPECT_EQ(CreateIndiTask(nullptr, evBIRT), nullptr);
    // Two English tasks and one German one: the call with a null person added nothing.
    EXPECT_EQ(tree->TASKs.size(), 3);
}

// Names go into the description as HTML, so <, >, quotes and & must become entities, and reading
// TEXT has to turn them back. A null person gives an empty string instead of a link.
TEST_F(TaskTest, PersonLinksEscapeTheName)
{
    TIndividual *odd = person(QStringLiteral("Tom <b>"), QStringLiteral("\"Jerry\" & Co"));
    const QString l = TaskPersonLink(odd);
    EXPECT_EQ(l, link(odd, QStringLiteral("Tom &lt;b&gt; &quot;Jerry&quot; &amp; Co")));
    EXPECT_EQ(TaskPersonLink(nullptr), QString());

    // The plain text gives the names back as they are.
    TIndividual *ann = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
    auto *task = new TTask;
    tree->TASKs.append(task);
    // Line by line: the stray "<" keeps its line and does not reach into the next.
    task->Description = {l + QStringLiteral(" and ") + TaskPersonLink(ann), QStringLiteral("x < y"),
                         QStringLiteral("a<br>b")};
    // Tags have to be removed before entities are decoded; the other way round, the "<b>" in Tom's
    // name would be taken for a tag and lost. Three description lines give four text lines because
    // <br> becomes a break, and each line ends with CR LF.
    EXPECT_EQ(task->GetInfo(QStringLiteral("TEXT")).toStdString(),
              "Tom <b> \"Jerry\" & Co and Ann Lee\r\nx < y\r\na\r\nb\r\n");
}

// Titles list the partners as "Last, First", while the links show the first name first. A missing
// partner is called "unknown" in the title but is left out of the description together with the
// plus sign.
TEST_F(TaskTest, FamilyTasksLinkBothPartners)
{
    TIndividual *john = person(QStringLiteral("John"), QStringLiteral("Smith"));
    TIndividual *jane = person(QStringLiteral("Jane"), QStringLiteral("Doe"));
    TFamily *couple = addFamily(john, jane);
    TFamily *widow = addFamily(nullptr, jane);

    TTask *both = CreateFamilyTask(couple, evNONE);
    EXPECT_EQ(both->title, "Smith, John & Doe, Jane");
    EXPECT_EQ(both->Description,
              QStringList{u' ' + link(john, QStringLiteral("John Smith")) + QStringLiteral(" + ") +
                          link(jane, QStringLiteral("Jane Doe")) + u' '});

    TTask *marriage = CreateFamilyTask(widow, evMARR);
    EXPECT_EQ(marriage->title, "Wedding of unknown & Doe, Jane");
    EXPECT_EQ(marriage->Description,
              QStringList{"Wedding of " + link(jane, QStringLiteral("Jane Doe")) + u' '});
    EXPECT_EQ(tree->TASKs, TTasks({both, marriage}));
    EXPECT_EQ(CreateFamilyTask(nullptr, evMARR), nullptr);
}

TEST_F(TaskTest, AutomaticTasksAreFoundAgain)
{
    TIndividual *john = person(QStringLiteral("John"), QStringLiteral("Smith"));
    TIndividual *jane = person(QStringLiteral("Jane"), QStringLiteral("Doe"));
    TFamily *couple = addFamily(john, jane);

    // Sets the three fields that FindAutoTask compares: the flag, the check number and the record.
    const auto raise = [](TTask *t, int check, TRecord *rec) {
        t->automatic = true;
        t->autochecknum = check;
        t->autocheckrec = rec;
        return t;
    };
    TTask *manual = CreateIndiTask(john, evDEAT); // same person, not automatic
    TTask *onJohn = raise(CreateIndiTask(john, evDEAT), 7, john);
    TTask *onJane = raise(CreateIndiTask(jane, evDEAT), 7, jane);
    TTask *onFamily = raise(CreateFamilyTask(couple, evMARR), 3, couple);
    // Number and record now fit a search for 9 and jane, so the null result below can only come
    // from the automatic flag being off.
    manual->autochecknum = 9;
    manual->autocheckrec = jane;

    EXPECT_EQ(FindAutoTask(tree->TASKs, 7, john), onJohn);
    EXPECT_EQ(FindAutoTask(tree->TASKs, 7, jane), onJane);
    EXPECT_EQ(FindAutoTask(tree->TASKs, 3, couple), onFamily);
    // The number alone is not enough: check 3 was raised on the couple, not on John.
    EXPECT_EQ(FindAutoTask(tree->TASKs, 3, john), nullptr);
    EXPECT_EQ(FindAutoTask(tree->TASKs, 9, jane), nullptr);
    EXPECT_EQ(FindAutoTask(TTasks(), 7, john), nullptr);

    // A person's tasks go with the person.
    delete john;
    EXPECT_EQ(FindAutoTask(tree->TASKs, 7, john), nullptr);
    // Tasks are removed by person, not by check number, so Jane's task with the same number 7
    // stays.
    EXPECT_EQ(FindAutoTask(tree->TASKs, 7, jane), onJane);
}

TEST_F(TaskTest, InfoPaths)
{
    // The expected date and amount depend on this locale: day first with dots, and a decimal
    // comma.
    zolt::setUserLocale(QLocale(QLocale::German, QLocale::Germany));
    auto *repo = new TRepository;
    repo->name = QStringLiteral("State archive");
    auto *note1 = new TNote;
    note1->Text = QStringList{QStringLiteral("first")};
    auto *note2 = new TNote;
    note2->Text = QStringList{QStringLiteral("second")};

    auto *task = new TTask;
    tree->TASKs.append(task);
    task->title = QStringLiteral("Find the will");
    task->Description = {QStringLiteral("Ask <i>them</i>")};
    // Before anything is set, a date of 0 and a missing repository read as empty text, but the
    // expenses read as a formatted zero.
    EXPECT_EQ(task->GetInfo(QStringLiteral("DATE")), QString()); // no due date
    EXPECT_EQ(task->GetInfo(QStringLiteral("REPOSITORY.NAME")), QString());
    EXPECT_EQ(task->GetInfo(QStringLiteral("EXPENSES")), "0,00");

    task->priority = 2;
    task->progress = 40;
    task->date = zolt::dateToSerial(QDate(2024, 3, 5));
    task->expenses = 1234567.891;
    task->Repository = repo;
    task->AddNote(note1);
    task->AddNote(note2);

    struct Case {
        const char *path;
        const char *value;
        int count;
    };
    // Plain values have count 0, a text counts its lines, and a list counts its entries. Indexes
    // start at 1, so NOTES[2] is note2 and NOTES[3] is past the end, giving empty text and count
    // 0. Without an index, NOTES.TEXT reads the first note but still counts both. A quoted path is
    // a literal, so the dot in "a.b" does not split it. The amount 1234567.891 is cut to two
    // decimals without thousands separators.
    const Case cases[] = {
        {"TITLE", "Find the will", 0},
        {"TEXT", "Ask them\r\n", 1},
        {"PRIORITY", "2", 0},
        {"PROGRESS", "40", 0},
        {"DATE", "05.03.24", 0},
        {"EXPENSES", "1234567,89", 0},
        {"REPOSITORY.NAME", "State archive", 0},
        {"NOTES", "", 2},
        {"NOTES[ALL]", "", 2},
        {"NOTES[2].TEXT", "second\r\n", 1},
        {"NOTES.TEXT", "first\r\n", 2},
        {"NOTES[3].TEXT", "", 0},
        {"<NEWLINE>", "<NEWLINE>", 1},
        {"\"a.b\"", "a.b", 0},
        {"\"=1+2\"", "=1+2", 0}, // tasks evaluate no expressions
        {"UNKNOWN", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(task->GetInfo(QString::fromUtf8(c.path)).toStdString(), c.value);
        EXPECT_EQ(task->GetInfoCount(QString::fromUtf8(c.path)), c.count);
    }

    // The caller owns the returned schema, so the unique_ptr frees it.
    std::unique_ptr<TParserObjects> schema(TTask::getProperties());
    QStringList names;
    for (int i = 0; i < schema->Count(); ++i)
        names << schema->GetItem(i)->name;
    // The order counts as well: the checks below reach REPOSITORY at index 6 and NOTES at index 7.
    EXPECT_EQ(names, QStringList({"TITLE", "TEXT", "PRIORITY", "PROGRESS", "DATE", "EXPENSES",
                                  "REPOSITORY", "NOTES"}));
    EXPECT_EQ(schema->GetItem(7)->propertytype, vtArray);
    EXPECT_EQ(schema->GetItem(6)->Count(), 3); // the repository's own names

    delete task;
    // Deleting the task gives back its use of the note but must leave the note itself alive, as it
    // is read here.
    EXPECT_EQ(note1->data.usage, 0);
}

// Surrounds each test with the id tables that references are registered in. They hang on the tree,
// so they are prepared after the base SetUp and freed before the base TearDown.
class TaskImportTest : public TaskTest
{
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        PrepareImportTries(*tree);
    }
    void TearDown() override
    {
        FreeImportTries(*tree);
        TaskTest::TearDown();
    }

    // A task read from a file, with its links queued and a readiness for XRef.
    TTask *readTask(const QByteArray &autoRec = {})
    {
        auto *t = new TTask;
        // Keep this ahead of the write to xrec, the import data that holds the queued ids and is
        // null again after XREFdone.
        t->XREFprepare({});
        t->automatic = true;
        t->xrec->IDAutocheckRec = autoRec;
        tree->TASKs.append(t);
        return t;
    }
};

TEST_F(TaskImportTest, ResolvesLinksAfterTheRead)
{
    auto *john = new TIndividual;
    john->SetFirstName(QStringLiteral("John"));
    john->PrepareForImport("@I1@");
    auto *fam = new TFamily;
    fam->XREFprepare("@F1@");
    auto *repo = new TRepository;
    repo->XREFprepare("@R1@");
    auto *note = new TNote("@N1@");

    TTask *onPerson = readTask("@I1@");
    onPerson->xrec->HASHrepository =
        RegisterImportReference(tree->REPOsitories.IDhashTable, "@R1@");
    // An id can be queued whether or not a record has it. Nothing defines @N9@, so XRef must drop
    // it and leave one note, not a null entry.
    AddImportReference(onPerson->xrec->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    AddImportReference(onPerson->xrec->HASHnotes, tree->Notes.IDhashTable, "@N9@");
    // Only @I1@ leads to a person, so a single link to John is added as a new line behind the
    // existing description.
    for (const char *id : {"@I2@", "@I1@", "@F1@"}) // undefined, a person, not a person
        AddImportReference(onPerson->xrec->HASHreferencedIndividuals, tree->INDIviduals.IDhashTable,
                           id);
    onPerson->Description = {QStringLiteral("Check the census")};

    TTask *onFamily = readTask("@F1@");
    TTask *onNothing = readTask("@X7@");
    onNothing->xrec->HASHrepository =
        RegisterImportReference(tree->REPOsitories.IDhashTable, "@R9@");
    TTask *withoutRecord = readTask();

    // XRef reads the queued ids from xrec and XREFdone discards them, so the order within the loop
    // is fixed. All records the ids name must have been registered before it starts.
    for (TTask *t : std::as_const(tree->TASKs)) {
        t->XRef();
        t->XREFdone();
    }
    repo->XREFdone();

    EXPECT_TRUE(onPerson->automatic);
    EXPECT_EQ(onPerson->autocheckrec, john);
    EXPECT_EQ(onPerson->Repository, repo);
    EXPECT_EQ(onPerson->NotesCount(), 1);
    EXPECT_EQ(onPerson->Note(0), note);
    EXPECT_EQ(onPerson->Description,
              QStringList({"Check the census", link(john, QStringLiteral("John"))}));
    EXPECT_EQ(onPerson->xrec, nullptr);

    // The same id field may name a person or a family; @F1@ is found among the families and keeps
    // the task automatic.
    EXPECT_TRUE(onFamily->automatic);
    EXPECT_EQ(onFamily->autocheckrec, fam);
    // An id that names no person and no family makes a normal task.
    EXPECT_FALSE(onNothing->automatic);
    EXPECT_EQ(onNothing->autocheckrec, nullptr);
    EXPECT_EQ(onNothing->Repository, nullptr);
    // readTask had set the flag, but without a record id the task could never be found again by
    // its check, so XRef turns it into a normal one.
    EXPECT_FALSE(withoutRecord->automatic);
}

} // namespace
