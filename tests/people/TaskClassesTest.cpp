/*
 * These tests cover the checks that look for impossible or unlikely dates and relations and turn a
 * finding into a task in the tree. Table-driven cases build a small tree, run a list of checks on
 * one person and compare the resulting task with expected texts; others cover date offsets, rule
 * sentences, storage and the life of a task. Later tests run the checks over a whole tree, at once
 * or in parts, while tasks, persons or the tree itself are changed or freed in between. Records
 * enter the current tree when they are created, so the order of creation and the tree that is
 * current both matter.
 */
#include "model/TreeFixture.h"

#include "model/GEDCOMclassesTask.h"
#include "model/Language.h"
#include "model/RecordWatch.h"
#include "model/ShellServices.h"
#include "people/TaskClasses.h"

#include <functional>

using zolt::test::TreeTest;

namespace
{

// What a tree built for one case hands back: the person to check, the other person
// a description may link and an event it may describe.
struct Built {
    TIndividual *checked = nullptr;
    TIndividual *other = nullptr;
    // Needed only when a description contains {E}; otherwise it stays null.
    TEvent *event = nullptr;
};

// Every test gets its own list of default checks and English texts. The language is a global, so
// the former one is kept in a member and restored at the end.
class TaskChecksTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        language = CurrentLanguage;
        CurrentLanguage = lngENGLISH;
        checks.LoadDefaults();
    }
    void TearDown() override
    {
        CurrentLanguage = language;
        TreeTest::TearDown();
    }

    // A second case of a test starts on an empty tree.
    void freshTree()
    {
        // Frees the records of the first pass with their tree, so pointers to them must not be
        // used afterwards. The new tree has to be made current, since records created without a
        // tree argument would otherwise not end up in it.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
    }
    static TIndividual *person(const QString &first, const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetFirstName(first);
        p->SetLastName(QStringLiteral("Doe"));
        p->SetSex(sex);
        return p;
    }
    // Each call adds another event, even if the person has one of that kind already; the case with
    // two births depends on this.
    static TEvent *dated(TRecordWithEvents *rec, TEventCode code, const char *ged)
    {
        TEvent *ev = addEvent(rec, code);
        ev->FDate.SetGEDstr(QByteArray(ged));
        return ev;
    }
    // Child of a new family of father and mother (either may be nil).
    static TFamily *parents(TIndividual *child, TIndividual *father, TIndividual *mother)
    {
        // With both parents null the family holds just the child. That is enough for the sibling
        // cases, which add a second child to the returned family.
        TFamily *fam = addFamily(father, mother);
        addChild(fam, child);
        return fam;
    }
    static QString link(TIndividual *p)
    {
        // Rebuilds the link exactly as a description contains it. A null person gives an empty
        // text, so a case without a second person can leave other unset.
        return p ? QStringLiteral("<A HREF=\"UID%1\">%2</A>")
                       .arg(QString::fromLatin1(p->GetUIDHex(0)), p->namefirstlast())
                 : QString();
    }
    // {P}: the checked person's link, {O}: the other person's, {E}: the event.
    static QString expand(QString text, const Built &b)
    {
        text.replace(QStringLiteral("{P}"), link(b.checked));
        text.replace(QStringLiteral("{O}"), link(b.other));
        // The event's text is plain and the description is HTML, hence the escaping. If a case
        // uses {E} but sets no event, the marker stays in the text and the comparison fails
        // visibly.
        if (b.event) text.replace(QStringLiteral("{E}"), b.event->Description().toHtmlEscaped());
        return text;
    }

    TTaskCheckList checks;
    TLanguages language = lngENGLISH;
};

struct TaskCase {
    const char *name;
    // A function and not a finished tree: the table can be set up first, and each case creates its
    // records only when its turn comes.
    std::function<Built()> build;
    int checkId; // 0: no task
    int priority;
    const char *title;
    const char *description;
};

// Runs the list on the checked person and compares the whole outcome. Passing means a null result
// and an empty task list; failing means that the returned task is the only one in the tree. For
// this the tree must hold no tasks when it is called.
void expectTask(TTaskCheckList &checks, TFamTree *tree, const TaskCase &c, const Built &b,
                const std::function<QString(QString, const Built &)> &expand)
{
    SCOPED_TRACE(c.name);
    TTask *task = checks.RunForIndividual(b.checked);
    if (c.checkId == 0) {
        EXPECT_EQ(task, nullptr);
        EXPECT_TRUE(tree->TASKs.isEmpty());
        return;
    }
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->autochecknum, c.checkId);
    EXPECT_EQ(task->autocheckrec, b.checked);
    EXPECT_EQ(task->priority, c.priority);
    EXPECT_EQ(task->title, QString::fromUtf8(c.title));
    EXPECT_EQ(task->Description, QStringList{expand(QString::fromUtf8(c.description), b)});
    // A task made by a check starts with all three flags set: found by a check, text kept up to
    // date, removed once the check passes.
    EXPECT_TRUE(task->automatic && task->autotext && task->autodelete);
    EXPECT_EQ(task->progress, 0);
    EXPECT_EQ(tree->TASKs, TTasks{task});
}

// The title goes with the severity: a severe check gives this one and priority 2, any other gives
// the second title and priority 1.
constexpr const char *Invalid = "Invalid date or relation";
constexpr const char *Improbable = "Improbable date or relation";

// The default checks, one small tree each.
TEST_F(TaskChecksTest, DefaultDateComparisons)
{
    // A comparison moves date2 by the check's offset and fails if the result lies before date1.
    // For 14 years between mother and child the offset is -14 years on the child's birth, for 10
    // months after the father's death it is +10 months on that death.
    const TaskCase cases[] = {
        {"born after own death",
         [] {
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "1900");
             dated(p, evDEAT, "1890");
             return Built{p};
         },
         1000, 2, Invalid, "{P}: Death must be after Birth"},
        {"no dates at all",
         [] {
             TIndividual *p = person("Ann", "F");
             addEvent(p, evBIRT);
             addEvent(p, evDEAT);
             return Built{p};
         },
         0, 0, "", ""},
        {"mother 13 years older",
         [] {
             // 10 May 1900 less 14 years is 10 May 1886, which lies before the mother's birth in
             // 1887, so the check fails.
             TIndividual *c = person("Ann", "F"), *m = person("Eve", "F");
             dated(c, evBIRT, "10 MAY 1900");
             dated(m, evBIRT, "10 MAY 1887");
             parents(c, nullptr, m);
             return Built{c, m};
         },
         1006, 1, Improbable,
         "{P}: Birth normally happens at least 14 Years after Mother's Birth ({O}) "},
        {"mother exactly 14 years older",
         [] {
             // Here the moved date is 10 May 1886, the very day of the mother's birth. Equal dates
             // pass.
             TIndividual *c = person("Ann", "F"), *m = person("Eve", "F");
             dated(c, evBIRT, "10 MAY 1900");
             dated(m, evBIRT, "10 MAY 1886");
             parents(c, nullptr, m);
             return Built{c, m};
         },
         0, 0, "", ""},
        {"year-only child, mother 1886: compared with 30 Nov 1885",
         [] {
             // A missing day and month lower the moved date further: 1900 less 14 years ends at 30
             // November 1885, before 1886, although the years alone differ by exactly 14.
             TIndividual *c = person("Ann", "F"), *m = person("Eve", "F");
             dated(c, evBIRT, "1900");
             dated(m, evBIRT, "1886");
             parents(c, nullptr, m);
             return Built{c, m};
         },
         1006, 1, Improbable,
         "{P}: Birth normally happens at least 14 Years after Mother's Birth ({O}) "},
        {"born 9 months after the father's death",
         [] {
             // 15 January plus 10 months is 15 November, not before the birth on 15 October, so
             // the case passes. In the next case the birth on 15 December lies beyond that date.
             TIndividual *c = person("Ann", "F"), *f = person("Bob");
             dated(c, evBIRT, "15 OCT 1900");
             dated(f, evDEAT, "15 JAN 1900");
             parents(c, f, nullptr);
             return Built{c, f};
         },
         0, 0, "", ""},
        {"born 11 months after the father's death",
         [] {
             TIndividual *c = person("Ann", "F"), *f = person("Bob");
             dated(c, evBIRT, "15 DEC 1900");
             dated(f, evDEAT, "15 JAN 1900");
             parents(c, f, nullptr);
             return Built{c, f};
         },
         1005, 2, Invalid,
         "{P}: Father's Death ({O})  must be less than 10 Months prior to Birth"},
        {"born after the mother's death",
         [] {
             TIndividual *c = person("Ann", "F"), *m = person("Eve", "F");
             dated(c, evBIRT, "1900");
             dated(m, evDEAT, "1899");
             parents(c, nullptr, m);
             return Built{c, m};
         },
         1003, 2, Invalid, "{P}: Mother's Death ({O})  must be after Birth"},
        {"Hebrew birth against a Gregorian death",
         [] {
             // The two calendars are not compared with each other. Taken as plain numbers, 5600
             // against 1900 would look like a death before birth and raise a false task.
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "@#DHEBREW@ 5600");
             dated(p, evDEAT, "1900");
             return Built{p};
         },
         0, 0, "", ""},
        {"Hebrew dates among themselves",
         [] {
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "@#DHEBREW@ 5600");
             dated(p, evDEAT, "@#DHEBREW@ 5590");
             return Built{p};
         },
         1000, 2, Invalid, "{P}: Death must be after Birth"},
        {"Julian birth against a Gregorian death",
         [] {
             // Unlike the Hebrew calendar, the Julian one is compared with Gregorian dates.
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "@#DJULIAN@ 1700");
             dated(p, evDEAT, "1690");
             return Built{p};
         },
         1000, 2, Invalid, "{P}: Death must be after Birth"},
        {"B.C. life in order",
         [] {
             // Years B.C. count down, so 50 B.C. comes before 10 B.C.; comparing the bare numbers
             // would turn this case and the next one round.
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "50 B.C.");
             dated(p, evDEAT, "10 B.C.");
             return Built{p};
         },
         0, 0, "", ""},
        {"B.C. life reversed",
         [] {
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "10 B.C.");
             dated(p, evDEAT, "50 B.C.");
             return Built{p};
         },
         1000, 2, Invalid, "{P}: Death must be after Birth"},
        {"two failing checks: only the first in list order",
         [] {
             TIndividual *p = person("Ann", "F");
             dated(p, evBIRT, "1900");
             dated(p, evBIRT, "1901");
             dated(p, evDEAT, "1850");
             return Built{p};
         },
         1000, 2, Invalid, "{P}: Death must be after Birth"},
        {"married before birth: the earliest recorded date comes first",
         [] {
             // Several rules could object to a wedding before birth. The one on the earliest
             // recorded date stands first in the list, so it gives the task.
             TIndividual *p = person("Ann", "F"), *h = person("Bob");
             dated(p, evBIRT, "1900");
             dated(addFamily(h, p), evMARR, "1890");
             return Built{p};
         },
         1001, 2, Invalid, "{P}: Earliest Recorded Date must be after Birth"},
        {"witnessed an event before birth",
         [] {
             // The event belongs to Bob; Ann is linked to it as a witness only. Her own events
             // hold nothing earlier than her birth.
             TIndividual *p = person("Ann", "F"), *q = person("Bob");
             dated(p, evBIRT, "1900");
             addWitness(dated(q, evBIRT, "1890"), q, p);
             return Built{p};
         },
         1014, 2, Invalid, "{P}: Witnessed Event must be after Birth"},
        {"older sibling 3 months before",
         [] {
             // The younger sister is the one checked, so the task is hers. From 1 February to 1
             // May are 3 months, short of the 8 that are expected.
             TIndividual *a = person("Ann", "F"), *b = person("Bea", "F");
             dated(a, evBIRT, "1 FEB 1900");
             dated(b, evBIRT, "1 MAY 1900");
             TFamily *fam = parents(a, nullptr, nullptr);
             addChild(fam, b);
             return Built{b, a};
         },
         1018, 1, Improbable, "{P}: Birth normally happens at least 8 Months after Birth of older sibling"},
        {"twins are no older siblings",
         [] {
             // Ann stands first among the children but was born 29 days after Bea, so for Bea she
             // does not count as an older sibling.
             TIndividual *a = person("Ann", "F"), *b = person("Bea", "F");
             dated(a, evBIRT, "30 MAY 1900");
             dated(b, evBIRT, "1 MAY 1900");
             TFamily *fam = parents(a, nullptr, nullptr);
             addChild(fam, b);
             return Built{b, a};
         },
         0, 0, "", ""},
        {"buried before death",
         [] {
             TIndividual *p = person("Ann", "F");
             dated(p, evDEAT, "1900");
             dated(p, evBURI, "1890");
             return Built{p};
         },
         1026, 2, Invalid, "{P}: Burial must be after Death"},
        {"buried two years after death",
         [] {
             // The order is right, so the severe rule 1026 passes. March 1900 plus one year still
             // falls in 1901, before the burial in 1902, so the milder rule 1025 fails.
             TIndividual *p = person("Ann", "F");
             dated(p, evDEAT, "MAR 1900");
             dated(p, evBURI, "1902");
             return Built{p};
         },
         1025, 1, Improbable, "{P}: Death normally happens at most 1 Year prior to Burial"},
    };
    for (const TaskCase &c : cases) {
        const Built b = c.build();
        expectTask(checks, tree, c, b, expand);
        // Each case must start on an empty tree, for expectTask() compares the complete task list.
        // The loops run over copies because a deleted record takes itself out of the tree's list.
        // Tasks go before the persons they point to.
        qDeleteAll(TTasks(tree->TASKs));
        qDeleteAll(TIndividuals(tree->INDIviduals));
        qDeleteAll(TFamilies(tree->FAMilies));
    }
}

TaskCase ownCase(const char *name, std::function<Built()> build, int id, int priority,
                 const char *title, const char *description)
{
    return {name, std::move(build), id, priority, title, description};
}

// Each other check type as the only check of a list.
TEST_F(TaskChecksTest, OtherCheckTypes)
{
    // The row owns its check by pointer. The loop below copies the data out and deletes it, so a
    // row can be used once.
    struct Row {
        TTaskCheck *check;
        TaskCase c;
    };
    // The offsets are zero, date2 is unused and the id is always 77, the number the failing cases
    // expect. In this constructor date2 stands before date1.
    const auto only = [](TTaskCheckType type, TTaskCheckdate date1, bool severe) {
        return new TTaskCheck(type, severe, 0, 0, 0, cdNone, date1, 77);
    };
    const Row rows[] = {
        {only(ctAgeCompare, cdNone, false),
         ownCase("stated 30 years, 30 years and 2 months after birth",
                 [] {
                     // From 1 January 1900 to 1 March 1930 are 30 years and 2 months. Stating 30
                     // years without months is therefore a mismatch; the next case adds the 2
                     // months and passes.
                     TIndividual *p = person("Ann", "F");
                     dated(p, evBIRT, "1 JAN 1900");
                     TEvent *ev = dated(p, evOCCU, "1 MAR 1930");
                     ev->SetInfo(QStringLiteral("AGE.YEARS"), QStringLiteral("30"));
                     return Built{p, nullptr, ev};
                 },
                 77, 1, Improbable, "{P}: Event date must match age ({E})")},
        {only(ctAgeCompare, cdNone, false),
         ownCase("stated age matches",
                 [] {
                     TIndividual *p = person("Ann", "F");
                     dated(p, evBIRT, "1 JAN 1900");
                     TEvent *ev = dated(p, evOCCU, "1 MAR 1930");
                     ev->SetInfo(QStringLiteral("AGE.YEARS"), QStringLiteral("30"));
                     ev->SetInfo(QStringLiteral("AGE.MONTHS"), QStringLiteral("2"));
                     return Built{p};
                 },
                 0, 0, "", "")},
        {only(ctAgeCompare, cdNone, false),
         ownCase("birth without a day never fails",
                 [] {
                     // The stated 30 years are off by 20, yet without a day of birth no exact age
                     // can be worked out, so the check makes no claim.
                     TIndividual *p = person("Ann", "F");
                     dated(p, evBIRT, "JAN 1900");
                     TEvent *ev = dated(p, evOCCU, "1 MAR 1950");
                     ev->SetInfo(QStringLiteral("AGE.YEARS"), QStringLiteral("30"));
                     return Built{p};
                 },
                 0, 0, "", "")},
        {only(ctDateExists, cdIndiBirth, false),
         ownCase("no birth event",
                 [] { return Built{person("Ann", "F")}; },
                 77, 1, Improbable, "{P}: Birth should not have an empty date")},
        {only(ctDateExists, cdIndiBirth, false),
         ownCase("birth with an empty date",
                 [] {
                     TIndividual *p = person("Ann", "F");
                     addEvent(p, evBIRT);
                     return Built{p};
                 },
                 77, 1, Improbable, "{P}: Birth should not have an empty date")},
        {only(ctDateExists, cdIndiBirth, false),
         ownCase("dated birth",
                 [] {
                     // An approximate date is enough: the rule asks for some date, not for an
                     // exact one.
                     TIndividual *p = person("Ann", "F");
                     dated(p, evBIRT, "ABT 1900");
                     return Built{p};
                 },
                 0, 0, "", "")},
        {only(ctBiologicalFatherIsMale, cdNone, true),
         ownCase("biological father is a woman",
                 [] {
                     TIndividual *c = person("Ann", "F");
                     parents(c, person("Eve", "F"), nullptr);
                     return Built{c};
                 },
                 77, 2, Invalid, "{P}: Biological father must be male")},
        {only(ctBiologicalFatherIsMale, cdNone, true),
         ownCase("biological father of unknown sex",
                 [] {
                     // An unknown sex fails as well, since the rule demands a male father and not
                     // merely one who is not female.
                     TIndividual *c = person("Ann", "F");
                     parents(c, person("Pat", "?"), nullptr);
                     return Built{c};
                 },
                 77, 2, Invalid, "{P}: Biological father must be male")},
        {only(ctBiologicalFatherIsMale, cdNone, true),
         ownCase("adoptive father is a woman",
                 [] {
                     TIndividual *c = person("Ann", "F");
                     parents(c, person("Eve", "F"), nullptr);
                     // Index 0 is the child's first family. The relation decides here: the same
                     // woman in the father's place fails in the case before the last, where it was
                     // left as created.
                     c->SetFatherRel(0, csAdoptive);
                     return Built{c};
                 },
                 0, 0, "", "")},
        {only(ctBiologicalMotherIsFemale, cdNone, true),
         ownCase("biological mother is a man",
                 [] {
                     TIndividual *c = person("Ann", "F");
                     parents(c, nullptr, person("Bob", "M"));
                     return Built{c};
                 },
                 77, 2, Invalid, "{P}: Biological mother must be female")},
        {only(ctBiologicalMotherIsFemale, cdNone, true),
         ownCase("biological mother is a woman",
                 [] {
                     TIndividual *c = person("Ann", "F");
                     parents(c, person("Bob", "M"), person("Eve", "F"));
                     return Built{c};
                 },
                 0, 0, "", "")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("older namesake still living",
                 [] {
                     // Older means earlier in the list of children, for Ann has no birth date
                     // here. With neither death nor burial recorded she counts as living.
                     TIndividual *a = person("Ann", "F"), *b = person("Ann", "F");
                     dated(b, evBIRT, "1905");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{b};
                 },
                 77, 1, Improbable, "{P}: has the same name as an older living sibling")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("older namesake died before the birth",
                 [] {
                     // A death in 1903 lies before the birth in 1905, so the name was free again
                     // and the check passes.
                     TIndividual *a = person("Ann", "F"), *b = person("Ann", "F");
                     dated(a, evDEAT, "1903");
                     dated(b, evBIRT, "1905");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{b};
                 },
                 0, 0, "", "")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("older namesake buried after the birth",
                 [] {
                     // The burial serves when no death is recorded: buried in 1907, the older
                     // sister counts as living in 1905.
                     TIndividual *a = person("Ann", "F"), *b = person("Ann", "F");
                     dated(a, evBURI, "1907");
                     dated(b, evBIRT, "1905");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{b};
                 },
                 77, 1, Improbable, "{P}: has the same name as an older living sibling")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("namesake without a birth date",
                 [] {
                     // Without the second child's birth date nothing shows that the first had died
                     // before it, so the older one counts as living.
                     TIndividual *a = person("Ann", "F"), *b = person("Ann", "F");
                     dated(a, evDEAT, "1903");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{b};
                 },
                 77, 1, Improbable, "{P}: has the same name as an older living sibling")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("the younger namesake is no older sibling",
                 [] {
                     // The same two children as before, but now the first one is checked; the rule
                     // looks back to older siblings only.
                     TIndividual *a = person("Ann", "F"), *b = person("Ann", "F");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{a};
                 },
                 0, 0, "", "")},
        {only(ctSameNameSibling, cdNone, false),
         ownCase("other first names",
                 [] {
                     TIndividual *a = person("Ann", "F"), *b = person("Bea", "F");
                     addChild(parents(a, nullptr, nullptr), b);
                     return Built{b};
                 },
                 0, 0, "", "")},
        {only(ctMultipleEventOccurrance, cdIndiDeath, false),
         ownCase("two deaths",
                 [] {
                     TIndividual *p = person("Ann", "F");
                     // An event without a date counts too, so this one and the dated one make two
                     // deaths.
                     addEvent(p, evDEAT);
                     dated(p, evDEAT, "1900");
                     return Built{p};
                 },
                 77, 1, Improbable, "{P}: Death should only exist once")},
        {only(ctMultipleEventOccurrance, cdIndiDeath, false),
         ownCase("one death",
                 [] {
                     TIndividual *p = person("Ann", "F");
                     dated(p, evDEAT, "1900");
                     return Built{p};
                 },
                 0, 0, "", "")},
    };
    for (const Row &r : rows) {
        TTaskCheckList list;
        // Data() yields a copy that the list takes in, so the original can be deleted before the
        // list is run. The new list holds this check alone, and no default check can fail first.
        list.ImportChecks({r.check->Data()});
        delete r.check;
        const Built b = r.c.build();
        expectTask(list, tree, r.c, b, expand);
        qDeleteAll(TTasks(tree->TASKs));
        qDeleteAll(TIndividuals(tree->INDIviduals));
        qDeleteAll(TFamilies(tree->FAMilies));
    }
}

TEST_F(TaskChecksTest, OffsetArithmetic)
{
    // The offset is given as years, months, days. The remaining fields are the parts of the moved
    // date.
    struct Row {
        const char *date;
        TTaskCheckOffset offset;
        int day, month, year;
        bool bc;
    };
    // All months count 30 days: 20 January plus 45 days is day 65, which becomes 5 March after two
    // months are taken off. A day that is zero borrows 30 days from the month before. There is no
    // year 0 either, so 5 B.C. plus 10 years reaches A.D. 6, and the borrowed month then leaves 30
    // November of the year 5.
    const Row rows[] = {
        {"1900", {-14, 0, 0}, 30, 11, 1885, false},     // day and month borrowed
        {"1900", {0, 10, 0}, 30, 9, 1901, false},       // months count from December
        {"MAR 1900", {0, -8, 0}, 30, 6, 1899, false},   // day borrowed across the year
        {"31 JAN 1900", {0, 0, 1}, 2, 2, 1900, false},  // 30-day step over the month end
        {"1 MAR 1900", {0, 0, -1}, 30, 2, 1900, false}, // day 0 borrows a 30-day month
        {"20 JAN 1900", {0, 0, 45}, 5, 3, 1900, false},
        {"1900", {0, 0, 5}, 5, 1, 1900, false}, // missing day counts as 30, month as 0
        {"15 DEC 1900", {0, 1, 0}, 15, 1, 1901, false},
        {"10 B.C.", {-14, 0, 0}, 30, 11, 25, true}, // further into B.C.
        {"5 B.C.", {10, 0, 0}, 30, 11, 5, false},   // B.C. into A.D.
        {"1 JAN 1", {0, 0, -1}, 30, 12, 1, true},
        {"ABT 1900", {1, 0, 0}, 30, 11, 1900, false}, // the relation stays behind
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.date);
        TDate d;
        d.SetGEDstr(QByteArray(r.date));
        const TDate moved = AddTaskCheckOffset(d, r.offset);
        EXPECT_EQ(moved.day, r.day);
        EXPECT_EQ(moved.month, r.month);
        EXPECT_EQ(moved.year, r.year);
        EXPECT_EQ(moved.isbc, r.bc);
        // The moved date is meant for comparing: a word such as ABT is dropped, so that the plain
        // day, month and year decide.
        EXPECT_EQ(moved.relation, rel_none);
        EXPECT_TRUE(moved.notreetouch);
    }

    TDate hebrew;
    hebrew.SetGEDstr("@#DHEBREW@ 5600");
    // Moving a date keeps its calendar, which the comparison needs to tell whether two dates can
    // be compared at all.
    EXPECT_EQ(AddTaskCheckOffset(hebrew, {1, 0, 0}).calendar, calHebrew);
    TDate empty;
    const TDate same = AddTaskCheckOffset(empty, {1, 1, 1});
    // An empty date stays empty whatever the offset. If it took on the offset's numbers, a missing
    // date would look like a known one and could raise a task.
    EXPECT_TRUE(same.Empty());
}

TEST_F(TaskChecksTest, RuleSentences)
{
    // The plain sentence is what a task's description uses, and %MOTHER% or %FATHER% marks where
    // the link to that person goes. The linked one wraps the parts that can be changed in anchors
    // named DATE1, DATE2, TIMESPAN and TIMEUNITS.
    struct Row {
        TTaskCheck check;
        const char *plain;
        const char *linked;
    };
    // Constructor arguments run type, severe, days, months, years, date2, date1, id; the longer
    // form puts an event code before each date kind. A negative offset reads as at least so much
    // after, a positive one as at most or less than so much prior to, and zero as plainly after.
    // With -3 days and -1 month only the month is named. An amount of 1 takes the singular.
    const Row rows[] = {
        {{ctDateCompare, true, 0, 0, 0, cdIndiDeath, cdIndiBirth, 1},
         "Death must be after Birth",
         R"(<A HREF="DATE2">Death</A> must be after <A HREF="DATE1">Birth</A>)"},
        {{ctDateCompare, false, 0, 0, 0, cdMarriagedate, cdMothersDeath, 1},
         "Wedding normally happens after Mother's Death (%MOTHER%) ",
         R"(<A HREF="DATE2">Wedding</A> normally happens after <A HREF="DATE1">Mother's Death</A>)"},
        {{ctDateCompare, true, 0, 0, 1, cdFathersDeath, cdIndiBirth, 1},
         "Father's Death (%FATHER%)  must be less than 1 Year prior to Birth",
         R"(<A HREF="DATE2">Father's Death</A> must be less than <A HREF="TIMESPAN">1</A> <A HREF="TIMEUNITS">Year</A> prior to <A HREF="DATE1">Birth</A>)"},
        {{ctDateCompare, false, 0, 2, 0, cdIndiFirstKnownDate, cdWitnessedEvent, 1},
         "Earliest Recorded Date normally happens at most 2 Months prior to Witnessed Event",
         R"(<A HREF="DATE2">Earliest Recorded Date</A> normally happens at most <A HREF="TIMESPAN">2</A> <A HREF="TIMEUNITS">Months</A> prior to <A HREF="DATE1">Witnessed Event</A>)"},
        {{ctDateCompare, true, -1, 0, 0, cdIndiBirth, cdOlderSiblingBirth, 1},
         "Birth must be at least 1 Day after Birth of older sibling",
         R"(<A HREF="DATE2">Birth</A> must be at least <A HREF="TIMESPAN">1</A> <A HREF="TIMEUNITS">Day</A> after <A HREF="DATE1">Birth of older sibling</A>)"},
        {{ctDateCompare, false, -3, -1, 0, cdIndiBirth, cdFathersBirth, 1},
         "Birth normally happens at least 1 Month after Father's Birth (%FATHER%) ",
         R"(<A HREF="DATE2">Birth</A> normally happens at least <A HREF="TIMESPAN">1</A> <A HREF="TIMEUNITS">Month</A> after <A HREF="DATE1">Father's Birth</A>)"},
        {{ctDateCompare, false, -5, 0, 0, cdNone, cdNone, 1},
         "(...) normally happens at least 5 Days after (...)",
         R"(<A HREF="DATE2">(...)</A> normally happens at least <A HREF="TIMESPAN">5</A> <A HREF="TIMEUNITS">Days</A> after <A HREF="DATE1">(...)</A>)"},
        {{ctAgeCompare, false, 0, 0, 0, cdNone, cdNone, 1}, "Event date must match age",
         "Event date must match age"},
        {{ctDateExists, false, 0, 0, 0, evNONE, cdNone, evCENS, cdMothersEvent, 1},
         "mother´s Census should not have an empty date",
         R"(<A HREF="DATE1">mother´s Census</A> should not have an empty date)"},
        {{ctBiologicalFatherIsMale, true, 0, 0, 0, cdNone, cdNone, 1}, "Biological father must be male",
         "Biological father must be male"},
        {{ctBiologicalMotherIsFemale, true, 0, 0, 0, cdNone, cdNone, 1},
         "Biological mother must be female", "Biological mother must be female"},
        {{ctSameNameSibling, false, 0, 0, 0, cdNone, cdNone, 1},
         "has the same name as an older living sibling",
         "has the same name as an older living sibling"},
        {{ctMultipleEventOccurrance, false, 0, 0, 0, evNONE, cdNone, evRESI, cdFathersEvent, 1},
         "father´s Residence should only exist once",
         R"(<A HREF="DATE1">father´s Residence</A> should only exist once)"},
        {{ctMultipleEventOccurrance, false, 0, 0, 0, evNONE, cdNone, evOCCU,
          cdOlderSiblingEvent, 1},
         "older sibling´s Occupation should only exist once",
         R"(<A HREF="DATE1">older sibling´s Occupation</A> should only exist once)"},
        {{ctDateCompare, true, 0, 0, 0, evWITN, cdIndiEvent, evMARR, cdIndiEvent, 1},
         "Witnessed Event must be after Wedding",
         R"(<A HREF="DATE2">Witnessed Event</A> must be after <A HREF="DATE1">Wedding</A>)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.plain);
        // Both forms come from the same check, so a wording changed in one of them has to be
        // changed in the other column as well.
        EXPECT_EQ(r.check.GetText(false), QString::fromUtf8(r.plain));
        EXPECT_EQ(r.check.GetText(true), QString::fromUtf8(r.linked));
    }

    // The texts of other events of parents and siblings exist in both tables.
    CurrentLanguage = lngGERMAN;
    // The language was switched after all the English comparisons; TearDown() sets it back.
    // Argument 1 asks for the text of date1, which holds the census of the mother.
    const TTaskCheck census(ctDateExists, false, 0, 0, 0, evNONE, cdNone, evCENS, cdMothersEvent, 1);
    EXPECT_EQ(census.GetDateText(1), QStringLiteral("Mutter: Volkszählung"));
}

TEST_F(TaskChecksTest, ListOperations)
{
    ASSERT_EQ(checks.Count(), 25);
    EXPECT_FALSE(checks.modified);
    // The ids reach up to 1026 but leave out 1019 and 1022, so an id cannot be worked out from a
    // position. FindByID() returns null for the gaps.
    EXPECT_EQ(checks.FindByID(1018)->date1, cdOlderSiblingBirth);
    EXPECT_EQ(checks.FindByID(1019), nullptr);
    EXPECT_EQ(checks.FindByID(1022), nullptr);
    EXPECT_EQ(checks.Item(24)->id, 1026);

    TIndividual *p = person("Ann", "F");
    dated(p, evBIRT, "1900");
    dated(p, evDEAT, "1890");
    // RunById() returns true when there is nothing to object to, and that includes an unknown id
    // and a null record. Neither may leave a task behind.
    EXPECT_TRUE(checks.RunById(4711, p)); // no such check
    EXPECT_TRUE(checks.RunById(1000, nullptr));
    EXPECT_TRUE(tree->TASKs.isEmpty());
    // False means the check failed, and the task was added on the way.
    EXPECT_FALSE(checks.RunById(1000, p));
    EXPECT_EQ(tree->TASKs.size(), 1);
    auto *fam = addFamily(p, nullptr);
    EXPECT_TRUE(checks.RunById(1000, fam)); // families are not checked
    EXPECT_EQ(checks.RunForFamily(fam), nullptr);

    TTaskCheck *added = checks.AddCheck();
    // A new check gets the highest id plus one, 1026 + 1 here, and a list without checks starts at
    // 1.
    EXPECT_EQ(added->id, 1027);
    EXPECT_EQ(added->checktype, ctDateCompare);
    EXPECT_EQ(added->date1, cdNone);
    EXPECT_FALSE(added->date2add.IsSet() || added->severe);
    EXPECT_TRUE(checks.modified);
    EXPECT_EQ(checks.AddCheck()->id, 1028);
    TTaskCheckList empty;
    EXPECT_EQ(empty.AddCheck()->id, 1);

    // Old fixed operand kinds become event kinds.
    TTaskCheck old(ctDateCompare, false, 0, 0, 0, cdOlderSiblingBirth, cdWitnessedEvent, 1);
    // The arguments name date2 first, so the sibling's birth is date2 and the witnessed event
    // date1. Each fixed kind is split into whose event it is and which event.
    old.ConvertFromOldFormat();
    EXPECT_EQ(old.date1, cdIndiEvent);
    EXPECT_EQ(old.date1eventcode, evWITN);
    EXPECT_EQ(old.date2, cdOlderSiblingEvent);
    EXPECT_EQ(old.date2eventcode, evBIRT);
    // Each kind is passed as date1 and comes out as a pair. The last two rows stay as they are:
    // the earliest known date is no single event, and an event kind needs no conversion.
    const struct {
        TTaskCheckdate kind;
        TTaskCheckdate mapped;
        TEventCode code;
    } maps[] = {{cdIndiBirth, cdIndiEvent, evBIRT},         {cdIndiDeath, cdIndiEvent, evDEAT},
                {cdMothersBirth, cdMothersEvent, evBIRT},   {cdMothersDeath, cdMothersEvent, evDEAT},
                {cdFathersBirth, cdFathersEvent, evBIRT},   {cdFathersDeath, cdFathersEvent, evDEAT},
                {cdMarriagedate, cdIndiEvent, evMARR},      {cdIndiFirstKnownDate, cdIndiFirstKnownDate, evNONE},
                {cdIndiEvent, cdIndiEvent, evNONE}};
    for (const auto &m : maps) {
        TTaskCheck c(ctDateCompare, false, 0, 0, 0, cdNone, m.kind, 1);
        c.ConvertFromOldFormat();
        EXPECT_EQ(c.date1, m.mapped) << int(m.kind);
        EXPECT_EQ(c.date1eventcode, m.code) << int(m.kind);
    }
}

TEST_F(TaskChecksTest, ExportAndImport)
{
    const QList<TTaskCheckData> rows = checks.ExportChecks();
    ASSERT_EQ(rows.size(), 25);
    // The row reads type, id, date1 and its event code, date2 and its event code, years, months,
    // days, severe. The offset thus runs in the opposite direction to the constructor's days,
    // months, years.
    EXPECT_EQ(rows[5], (TTaskCheckData{ctDateCompare, 1005, cdIndiBirth, evNONE, cdFathersDeath,
                                       evNONE, 0, 10, 0, true}));

    TTaskCheckList copy;
    // Set by hand to see that an import clears it: a list just loaded has nothing to save.
    copy.modified = true;
    EXPECT_EQ(copy.ImportChecks(rows), 25);
    // Importing keeps the fixed kinds as they are; the conversion to event kinds belongs to
    // LoadSettings().
    EXPECT_EQ(copy.ExportChecks(), rows);
    EXPECT_FALSE(copy.modified);

    // Damaged settings: unknown values and a taken id are dropped, offsets limited.
    QList<TTaskCheckData> bad = {
        {ctDateCompare, 1, cdIndiBirth, evNONE, cdIndiDeath, evNONE, 100000, -100000, 3, true},
        {7, 2},
        {ctDateCompare, 3, 15},
        {ctDateCompare, 4, cdIndiEvent, 52},
        {ctDateCompare, 5, cdIndiEvent, -1},
        {ctDateCompare, 1},
    };
    // Of six rows the first alone is taken. The others have an unknown type 7, an unknown date
    // kind 15, the event codes 52 and -1 outside the range, and the id 1 for a second time. The 25
    // checks from before are gone, as an import replaces the list.
    EXPECT_EQ(copy.ImportChecks(bad), 1);
    // An offset that is too large is cut to 9999 in either direction, and the row is kept.
    EXPECT_EQ(copy.Item(0)->date2add.years, 9999);
    EXPECT_EQ(copy.Item(0)->date2add.months, -9999);
    EXPECT_EQ(copy.Item(0)->date2add.days, 3);
}

// The settings read the list through their storage interface: what they get back
// loads into an equal list, and stored checks of the fixed kinds are converted.
TEST_F(TaskChecksTest, StoredThroughTheSettingsInterface)
{
    // The reference to the interface makes the calls go the way the settings take, without the
    // list's own methods.
    TTaskCheckStorage &stored = checks;
    checks.modified = true;
    EXPECT_TRUE(stored.Modified());
    const QList<TTaskCheckSetting> settings = stored.Settings();
    ASSERT_EQ(settings.size(), 25);
    EXPECT_EQ(settings[5].ID, 1005);
    EXPECT_EQ(settings[5].AddM, 10);
    EXPECT_TRUE(settings[5].Severe);

    TTaskCheckList copy;
    copy.modified = true;
    copy.LoadSettings(settings);
    EXPECT_FALSE(copy.Modified());
    ASSERT_EQ(copy.Count(), 25);
    const TTaskCheck *c = copy.FindByID(1005);
    ASSERT_NE(c, nullptr);
    // The default check was stored as the fixed kind cdIndiBirth; loading turned it into the
    // person's event with the code evBIRT. The father's death below went the same way, while id
    // and offset stayed.
    EXPECT_EQ(c->date1, cdIndiEvent);
    EXPECT_EQ(c->date1eventcode, evBIRT);
    EXPECT_EQ(c->date2, cdFathersEvent);
    EXPECT_EQ(c->date2eventcode, evDEAT);
    EXPECT_EQ(c->date2add.months, 10);

    // Converted checks come back unchanged from a second round.
    TTaskCheckList again;
    // Compared with the converted copy and not with the defaults, which still hold the fixed kinds
    // and would differ.
    again.LoadSettings(copy.Settings());
    EXPECT_EQ(again.ExportChecks(), copy.ExportChecks());
}

TEST_F(TaskChecksTest, FoundTaskIsRefreshedAndKeepsEditedText)
{
    TIndividual *p = person("Ann", "F");
    dated(p, evBIRT, "1900");
    TEvent *death = dated(p, evDEAT, "1890");
    TTask *task = checks.RunForIndividual(p);
    ASSERT_NE(task, nullptr);
    // Kept to be put back later as if the user had typed the generated text again.
    const QStringList generated = task->Description;

    task->Description = {QStringLiteral("my own words")};
    // With autotext off the next run still finds the task by check and person, but leaves title
    // and description alone.
    task->autotext = false;
    task->title = QStringLiteral("mine");
    EXPECT_EQ(checks.RunForIndividual(p), task);
    EXPECT_EQ(task->Description, QStringList{"my own words"});
    EXPECT_EQ(task->title, "mine");
    EXPECT_EQ(tree->TASKs.size(), 1);

    // The user's text equals the generated one again: generation takes over.
    task->Description = generated;
    // Because the description equals the generated text, the run turns autotext on again. That is
    // why the stale text set next is overwritten, and the title with it.
    EXPECT_EQ(checks.RunForIndividual(p), task);
    EXPECT_TRUE(task->autotext);
    task->Description = {QStringLiteral("stale")};
    checks.RunForIndividual(p);
    EXPECT_EQ(task->Description, generated);
    EXPECT_EQ(task->title, Invalid);

    // Corrected: the re-check completes the task; without autodelete it stays.
    death->FDate.SetGEDstr("1950");
    task->autodelete = false;
    // RunAgain() returns true once the check passes. The task is then completed, and autodelete
    // alone decides whether it is also removed.
    EXPECT_TRUE(checks.RunAgain(task, true));
    EXPECT_EQ(task->progress, 100);
    EXPECT_EQ(tree->TASKs, TTasks{task});
}

TEST_F(TaskChecksTest, RunAgainFreesTheTaskOnceWhenHooksReenter)
{
    TIndividual *p = person("Ann", "F");
    dated(p, evBIRT, "1900");
    TEvent *death = dated(p, evDEAT, "1890");
    TTask *task = checks.RunForIndividual(p);
    ASSERT_NE(task, nullptr);
    // A check that still fails returns false and leaves the task in place, with its progress
    // unchanged.
    EXPECT_FALSE(checks.RunAgain(task, true)); // still failing
    EXPECT_EQ(task->progress, 0);

    death->FDate.SetGEDstr("1950");
    // Counts the task objects alive. The difference of exactly one at the end shows that the task
    // was freed, and freed once, although all three hooks call RunAgain() again.
    const int liveBefore = LiveTaskCount();
    QStringList calls;
    // The task is still alive here but already out of the tree's list. The nested call must report
    // success without starting a second removal, or the task would be freed twice.
    checks.hooks.TaskBarForget = [&](TTask *t) {
        calls << "bar";
        EXPECT_EQ(t, task);
        EXPECT_FALSE(tree->TASKs.contains(t)); // out of the list before the hooks
        EXPECT_TRUE(checks.RunAgain(t, true));
    };
    checks.hooks.TaskWindowRebuild = [&] {
        calls << "window";
        // Loops over a copy of the list, as a re-check may take tasks out of it during the loop.
        for (TTask *t : TTasks(tree->TASKs)) checks.RunAgain(t, false);
    };
    checks.hooks.TaskEditorClose = [&](TTask *t) {
        calls << "editor";
        EXPECT_TRUE(checks.RunAgain(t, true)); // saving on close re-checks it
    };
    EXPECT_TRUE(checks.RunAgain(task, true));
    EXPECT_EQ(LiveTaskCount(), liveBefore - 1);
    EXPECT_TRUE(tree->TASKs.isEmpty());
    EXPECT_EQ(calls, (QStringList{"bar", "window", "editor"}));

    // A task without a check or a record counts as passed.
    checks.hooks = {};
    checks.hooks.TaskBarForget = [&](TTask *) { calls << "bar"; };
    checks.hooks.TaskEditorClose = [&](TTask *) { calls << "editor"; };
    auto *orphan = new TTask;
    tree->TASKs.append(orphan);
    orphan->automatic = orphan->autodelete = true;
    // No check has this id, so there is nothing that could fail: the task is completed and, having
    // autodelete, removed.
    orphan->autochecknum = 999;
    orphan->autocheckrec = p;
    calls.clear();
    EXPECT_TRUE(checks.RunAgain(orphan, false));
    // The window hook is missing because the second argument is false; it would have been told
    // after the bar and before the editor.
    EXPECT_EQ(calls, (QStringList{"bar", "editor"}));
    EXPECT_TRUE(tree->TASKs.isEmpty());
}

// The whole run, and the run in parts of one person or task each, as the main window
// runs it after opening (with the heap's pages made resident ahead, as on a large tree).
TEST_F(TaskChecksTest, WholeTree)
{
    // Sets the threshold to 0 so that even this small tree takes that path. The destructor
    // restores the old value on every way out, also after a failed ASSERT.
    struct TPrefaultAlways {
        int was = std::exchange(TTaskCheckList::PrefaultFromPersons, 0);
        ~TPrefaultAlways() { TTaskCheckList::PrefaultFromPersons = was; }
    } prefaultAlways;
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        if (inParts) {
            freshTree();
            // The hooks of the first pass refer to variables of that pass, which no longer exist.
            checks.hooks = {};
        }
        // Hides how the run is made, so both passes share the statements below. StepTreeRun()
        // returns true once the run has ended; with a limit of 0 each call does one person or
        // task, and three persons thus need at least three parts.
        const auto run = [&] {
            if (!inParts) return checks.RunForTree();
            checks.BeginTreeRun(tree);
            int parts = 1;
            while (!checks.StepTreeRun(0)) ++parts;
            EXPECT_GE(parts, 3);
            EXPECT_FALSE(checks.TreeRunPending());
            return tree->hasnewtasks;
        };
        TIndividual *a = person("Ann", "F");
        dated(a, evBIRT, "1900");
        TEvent *aDeath = dated(a, evDEAT, "1890");
        TIndividual *b = person("Bea", "F");
        dated(b, evBIRT, "1900");
        TEvent *bDeath = dated(b, evDEAT, "1890");
        // The result is not needed: creating the person has already put him into the current tree,
        // and the run goes over him too.
        person("Cid"); // passes
        int rebuilds = 0;
        checks.hooks.TaskWindowRebuild = [&] { ++rebuilds; };

        EXPECT_TRUE(run());
        EXPECT_TRUE(tree->hasnewtasks);
        ASSERT_EQ(tree->TASKs.size(), 2);
        EXPECT_EQ(rebuilds, 1); // once after the run, not per task or part
        // A copy, since the list itself changes in the third run while the hook still needs the
        // two pointers.
        const TTasks first = tree->TASKs;

        // The second run adds nothing.
        EXPECT_TRUE(run());
        EXPECT_EQ(tree->TASKs, first);

        // A manual task and an automatic one without record are not re-checked but the
        // latter is completed.
        auto *manual = new TTask;
        tree->TASKs.append(manual);
        // Automatic, but without a person or a check, so it cannot fail any more and gets
        // completed. It has no autodelete and stays in the list.
        auto *lost = new TTask;
        tree->TASKs.append(lost);
        lost->automatic = true;

        // Both corrected; the first removal frees the other task from a hook: the visit
        // skips it.
        aDeath->FDate.SetGEDstr("1950");
        bDeath->FDate.SetGEDstr("1950");
        checks.hooks.TaskBarForget = [&](TTask *t) {
            // Runs while the first task is being removed and deletes the second one, whose
            // re-check is still to come. The run has to notice this without reading the freed
            // task.
            if (t == first[0]) delete first[1];
        };
        EXPECT_FALSE(run());
        EXPECT_FALSE(tree->hasnewtasks);
        // Both persons' tasks are gone, one through its re-check and one through the hook. The
        // manual task keeps progress 0, because the run leaves tasks alone that no check has made.
        EXPECT_EQ(tree->TASKs, (TTasks{manual, lost}));
        EXPECT_EQ(lost->progress, 100);
        EXPECT_EQ(manual->progress, 0);
    }
}

// After a whole-tree run the checks of single persons (the person editor's) find the
// tasks a scan of the tree's list finds, whatever changed in the list since.
TEST_F(TaskChecksTest, SinglePersonsAfterARunFindWhatAScanFinds)
{
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        if (inParts) freshTree();
        TIndividual *a = person("Ann", "F");
        dated(a, evBIRT, "1900");
        TEvent *aDeath = dated(a, evDEAT, "1890");
        TIndividual *b = person("Bea", "F");
        dated(b, evBIRT, "1900");
        dated(b, evDEAT, "1890");
        TIndividual *c = person("Cid");
        if (inParts) {
            checks.BeginTreeRun(tree);
            while (!checks.StepTreeRun(0)) {}
        } else {
            checks.RunForTree();
        }
        ASSERT_EQ(tree->TASKs.size(), 2);
        const int id = tree->TASKs.at(0)->autochecknum;
        // The plain search through the list is the measure: whatever a faster lookup after the run
        // gives must be the same task.
        const auto scan = [&](TIndividual *p) { return FindAutoTask(tree->TASKs, id, p); };

        // Found again, nothing added.
        TTask *aTask = checks.RunForIndividual(a);
        EXPECT_EQ(aTask, scan(a));
        EXPECT_EQ(checks.RunForIndividual(b), scan(b));
        EXPECT_EQ(tree->TASKs.size(), 2);

        // The list written in place, no record freed: a twin of Ann's task put first
        // is the one found, and once put back or taken out, Ann's own again.
        auto *twin = new TTask(tree);
        twin->automatic = true;
        twin->autochecknum = id;
        twin->autocheckrec = a;
        tree->TASKs.append(twin);
        // The twin matches check and person just like Ann's task but stands behind it, and the
        // first match counts.
        EXPECT_EQ(checks.RunForIndividual(a), aTask);
        // Moving and swapping leave the length of the list unchanged and free nothing, so neither
        // can serve as the sign that a remembered place is out of date. From a, b, twin the list
        // becomes twin, a, b, then is put back, and the swap makes it twin, b, a.
        tree->TASKs.move(tree->TASKs.size() - 1, 0);
        EXPECT_EQ(checks.RunForIndividual(a), twin);
        tree->TASKs.move(0, tree->TASKs.size() - 1);
        EXPECT_EQ(checks.RunForIndividual(a), aTask);
        tree->TASKs.swapItemsAt(0, tree->TASKs.size() - 1);
        EXPECT_EQ(checks.RunForIndividual(a), twin);
        // Taken out of the list before it is deleted, so the list goes from twin, b, a to b, a and
        // Ann's own task is the first match again.
        tree->TASKs.removeAll(twin);
        delete twin;
        EXPECT_EQ(checks.RunForIndividual(a), aTask);
        EXPECT_EQ(tree->TASKs.size(), 2);

        // The user deletes a task: the next check makes a new one.
        delete aTask;
        TTask *again = checks.RunForIndividual(a);
        // The new task may get the address of the deleted one, so the two pointers are not
        // compared; the scan confirms it instead.
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again, scan(a));
        EXPECT_EQ(tree->TASKs.size(), 2);

        // A task handed to another person while a record is freed (a merge): the
        // person it was made for gets a new one.
        TTask *bTask = scan(b);
        // The task now belongs to Cid. A lookup still keyed by Bea would hand her a task that is
        // no longer hers.
        bTask->autocheckrec = c;
        delete person("Gone");
        TTask *bNew = checks.RunForIndividual(b);
        EXPECT_NE(bNew, bTask);
        EXPECT_EQ(bNew, scan(b));
        // Ann's task, the one handed to Cid and the new one for Bea.
        EXPECT_EQ(tree->TASKs.size(), 3);

        // Corrected: the re-check frees the task; the next failure makes a new one.
        aDeath->FDate.SetGEDstr("1950");
        EXPECT_TRUE(checks.RunAgain(again, false));
        EXPECT_EQ(scan(a), nullptr);
        // Null in two respects: the corrected person gets no new task, and the freed one must not
        // be found any more.
        EXPECT_EQ(checks.RunForIndividual(a), nullptr);
        aDeath->FDate.SetGEDstr("1890");
        TTask *third = checks.RunForIndividual(a);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third, scan(a));
        EXPECT_EQ(checks.RunForIndividual(a), third);
        EXPECT_EQ(tree->TASKs.size(), 3);
    }
}

// Between the parts of a run the user edits the tree, or closes it.
TEST_F(TaskChecksTest, RunInPartsOutlivesEditsAndTheTree)
{
    TIndividual *a = person("Ann", "F");
    dated(a, evBIRT, "1900");
    dated(a, evDEAT, "1890");
    TIndividual *b = person("Bea", "F");
    dated(b, evBIRT, "1900");
    dated(b, evDEAT, "1890");
    TIndividual *c = person("Cid");
    dated(c, evBIRT, "1900");
    TEvent *cDeath = dated(c, evDEAT, "1890");
    // An open task from an earlier session, for a check that passes by now.
    TIndividual *d = person("Dee", "F");
    TTask *old = new TTask;
    old->automatic = old->autodelete = true;
    // Dee has no dates, so this first check passes for her. The run's re-check would therefore
    // complete and remove the task if the user did not step in below.
    old->autochecknum = checks.Item(0)->id;
    old->autocheckrec = d;
    tree->TASKs.append(old);

    checks.BeginTreeRun(tree);
    EXPECT_EQ(checks.TreeRunPercent(), 0);
    EXPECT_FALSE(checks.StepTreeRun(0)); // Ann
    // The earlier task and Ann's new one, which was appended and is therefore the last.
    ASSERT_EQ(tree->TASKs.size(), 2);
    TTask *annTask = tree->TASKs.last();
    EXPECT_EQ(annTask->autocheckrec, a);

    // Bea is deleted before her turn, Ann's task by the user, Cid corrected, a
    // person added.
    const void *beaKey = RecordKey(b);
    delete b;
    tree->TASKs.RemoveItem(annTask);
    delete annTask;
    cDeath->FDate.SetGEDstr("1950");
    // Eve comes after BeginTreeRun(), which has settled who is visited. Her wrong dates must wait
    // for the next run.
    TIndividual *eve = person("Eve", "F");
    dated(eve, evBIRT, "1900");
    dated(eve, evDEAT, "1890");
    const int percent = checks.TreeRunPercent();
    EXPECT_GT(percent, 0);
    EXPECT_LT(percent, 100);

    // The user completes the old task once the re-checks began, before they reach it.
    int parts = 0;
    while (!checks.StepTreeRun(0)) {
        ++parts;
        // The re-checks of open tasks start at 95 percent, when all the persons are done.
        // Completing the task at this point hits the gap between the start of the re-checks and
        // its own turn.
        if (checks.TreeRunPercent() >= 95 && old->progress < 100) {
            old->progress = 100;
            old->Description = {QStringLiteral("done by hand")};
        }
    }
    EXPECT_GE(parts, 3);
    EXPECT_EQ(checks.TreeRunPercent(), 100);
    EXPECT_EQ(tree->TASKs, TTasks{old}); // none for Bea, Cid passes, Eve comes later
    for (const TTask *t : std::as_const(tree->TASKs)) EXPECT_NE(RecordKey(t->autocheckrec), beaKey);
    // A completed task is passed over: its text is not written again, and it is not removed in
    // spite of autodelete.
    EXPECT_EQ(old->Description, QStringList{"done by hand"});
    EXPECT_TRUE(tree->hasnewtasks); // Ann's, though the user deleted it since

    // The tree is freed mid-run: the next part ends the run without touching it.
    auto *other = new TFamTree;
    SetCurrentTree(other);
    TIndividual *f = person("Fay", "F");
    dated(f, evBIRT, "1900");
    dated(f, evDEAT, "1890");
    person("Gil");
    checks.BeginTreeRun(other);
    EXPECT_FALSE(checks.StepTreeRun(0));
    // Freed while the run still has Gil to visit. The current tree is set back at once, as the
    // next records and runs need a living one.
    delete other;
    SetCurrentTree(tree);
    // With its tree gone the run counts as complete even before the next step, and that step
    // merely ends it.
    EXPECT_EQ(checks.TreeRunPercent(), 100);
    EXPECT_TRUE(checks.StepTreeRun(0));
    EXPECT_FALSE(checks.TreeRunPending());

    // A new run, or a whole run, drops the one going; a cancelled run adds nothing.
    checks.BeginTreeRun(tree);
    EXPECT_FALSE(checks.StepTreeRun(0));
    checks.RunForTree();
    EXPECT_TRUE(checks.StepTreeRun(0));
    // Dee's completed task, Ann's and Eve's. The step after RunForTree() found no run left to
    // continue.
    EXPECT_EQ(tree->TASKs.size(), 3); // Ann's again, and Eve's
    checks.BeginTreeRun(tree);
    checks.CancelTreeRun();
    // After a cancel the step reports the end straight away and visits nobody, so the count stays
    // at 3.
    EXPECT_TRUE(checks.StepTreeRun(0));
    EXPECT_EQ(tree->TASKs.size(), 3);
}

// Hundreds of open tasks are taken for their re-check in parts as well; a task freed
// between those parts is passed over unread, whether it was taken already or not yet.
TEST_F(TaskChecksTest, OpenTasksAreTakenInPartsAndFreedOnesPassedOver)
{
    QList<TTask *> old;
    // 600 persons with one open task each are meant to exceed what is taken in a single part.
    // Nobody here has dates, so the re-checks pass and autodelete removes the tasks.
    for (int i = 0; i < 600; ++i) {
        auto *t = new TTask;
        t->automatic = t->autodelete = true;
        t->autochecknum = checks.Item(0)->id;
        t->autocheckrec = person("Dee", "F"); // passes by now
        tree->TASKs.append(t);
        old.append(t);
    }
    // Takes the task out of the list and frees it, as a deletion by the user would. The slot is
    // set to null so that no freed pointer stays in old.
    const auto drop = [&](int i) {
        tree->TASKs.RemoveItem(old[i]);
        delete old[i];
        old[i] = nullptr;
    };
    checks.BeginTreeRun(tree);
    while (checks.TreeRunPercent() < 95) ASSERT_FALSE(checks.StepTreeRun(0));
    drop(10);
    drop(500);
    ASSERT_FALSE(checks.StepTreeRun(0)); // the first of the tasks taken
    // Two tasks were freed while the open ones were still being taken, and two more go after the
    // first re-check. Together they cover both sides of that border.
    drop(20);
    drop(300);
    int parts = 0;
    while (!checks.StepTreeRun(0)) ++parts;
    // Four of the 600 were dropped, which leaves 596 tasks that were really re-checked.
    EXPECT_GE(parts, 2 + 596);
    EXPECT_TRUE(tree->TASKs.isEmpty()); // each re-checked once and freed
    EXPECT_FALSE(tree->hasnewtasks);
}

// A task moved to another person between parts (as merging persons does, the list
// keeping its length, the merged person freed) is the one that person's check finds:
// no second task for her.
TEST_F(TaskChecksTest, TaskMovedBetweenPartsIsFoundAtItsNewPerson)
{
    QList<TIndividual *> failing;
    for (const char *name : {"Ann", "Bea", "Cid", "Dee"}) {
        TIndividual *p = person(name, "F");
        dated(p, evBIRT, "1900");
        dated(p, evDEAT, "1890");
        failing.append(p);
    }
    checks.BeginTreeRun(tree);
    EXPECT_FALSE(checks.StepTreeRun(0)); // Ann
    EXPECT_FALSE(checks.StepTreeRun(0)); // Bea
    ASSERT_EQ(tree->TASKs.size(), 2);
    TTask *moved = tree->TASKs.first();
    // Confirms that the first task is Ann's before it is handed on; the rest of the test depends
    // on it.
    ASSERT_EQ(moved->autocheckrec, failing[0]);
    // All four fail the same check, so after this change the task matches Dee exactly. Her turn is
    // still to come, and she must be found to have a task already. Ann is freed, and the list
    // keeps its 2 entries.
    moved->autocheckrec = failing[3];
    delete failing[0];
    while (!checks.StepTreeRun(0)) {}
    int forDee = 0;
    // Adds 1 for each task that points to Dee, since the comparison gives a bool.
    for (const TTask *t : std::as_const(tree->TASKs)) forDee += t->autocheckrec == failing[3];
    EXPECT_EQ(forDee, 1);
    EXPECT_EQ(tree->TASKs.size(), 3); // Bea's, Cid's and the moved one
}

TEST_F(TaskChecksTest, InstalledAsTheModelsRunner)
{
    // Nothing may be installed beforehand; the fixture's own list is a member and does not
    // register itself.
    ASSERT_EQ(TaskChecks(), nullptr);
    InstallTaskChecks();
    ASSERT_NE(TaskChecks(), nullptr);
    // One object serves as runner and as storage, so the settings and the runs work with the same
    // checks.
    EXPECT_EQ(TaskCheckRunner(), TaskChecks());
    EXPECT_EQ(TaskCheckStorage(), TaskChecks());
    EXPECT_EQ(TaskChecks()->Count(), 25);

    TIndividual *p = person("Ann", "F");
    dated(p, evBIRT, "1900");
    dated(p, evDEAT, "1890");
    // Called through the runner with the tree as an argument, the way the model starts a run
    // without knowing the list's class.
    TaskCheckRunner()->RunForTree(tree);
    EXPECT_TRUE(tree->hasnewtasks);
    EXPECT_EQ(tree->TASKs.size(), 1);

    FreeTaskChecks();
    // All three accessors must be cleared together, or one would still lead to the freed list.
    EXPECT_EQ(TaskChecks(), nullptr);
    EXPECT_EQ(TaskCheckRunner(), nullptr);
    EXPECT_EQ(TaskCheckStorage(), nullptr);
}

// Odd trees end without a crash and raise no task from a missing value.
TEST_F(TaskChecksTest, OddTreesEnd)
{
    // Neither a name nor a sex, and a birth without a date: each value a check might ask for is
    // missing. No task may result from that.
    auto *nameless = new TIndividual;
    addEvent(nameless, evBIRT);
    TIndividual *loop1 = person("Ann", "F"), *loop2 = person("Bob");
    // Each is the other's parent, and Ann her own mother.
    parents(loop1, loop2, loop1);
    // Together with the family above this closes a circle, so a check that climbed from parent to
    // parent without a limit would not end.
    parents(loop2, loop1, nullptr);
    TFamily *twice = parents(person("Cid"), nullptr, nullptr);
    TIndividual *cid = twice->Children->GetIndi(0);
    // The same family stands twice in the person's list, so whatever walks over the parents'
    // families meets it two times.
    cid->ChildOfFamilies.append(twice); // a child listed twice
    // A range written backwards, and below it a death with a double year that lies long before the
    // birth. Both must be read without trouble and lead to a task.
    dated(cid, evBIRT, "BET 1910 AND 1900");
    dated(cid, evDEAT, "1699/00");
    // A bare year in another calendar and, on the next line, a month without a year: dates that
    // are not empty but lack parts a comparison uses.
    dated(person("Dee", "F"), evBIRT, "@#DFRENCH R@ 12");
    dated(person("Eli"), evDEAT, "JAN");

    checks.RunForTree();
    int cidTasks = 0;
    for (const TTask *t : std::as_const(tree->TASKs)) {
        // The description is added to the message because nameless has no name that would tell
        // which rule raised the task.
        EXPECT_NE(t->autocheckrec, nameless) << t->Description.join(u'\n').toStdString();
        cidTasks += t->autocheckrec == cid;
    }
    // The checks ran to the end: Cid's reversed birth range is among their findings.
    EXPECT_GT(cidTasks, 0);
    // Takes out the second entry again, so that the family is listed just once when the fixture
    // frees the tree.
    cid->ChildOfFamilies.removeLast();
}

} // namespace
