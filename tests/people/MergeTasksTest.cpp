/*
 * Checks the merging of a duplicate person M into a person K who stays, on small family trees
 * built in memory. BuildMergeTasks compares the two and fills a plan of task lines, or refuses and
 * leaves the plan empty. ExecuteMergeTasks then takes that same plan, possibly with lines
 * unchecked, completes K from it and removes M from the tree. Plans are compared as ordered lists
 * of task types, results by looking at K, the relatives and the tree's own lists. M leaves the
 * tree on execution, so afterwards its pointer serves for comparison only.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesTask.h"
#include "people/MergeTasks.h"

#include <functional>

using zolt::test::TreeTest;

namespace
{

// Holds the builders for persons, events, citations and notes, and counts the callbacks of a
// merge. The counters start at zero for each test because GoogleTest makes a new fixture object
// per test.
class MergeTasksTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    int beforeCalls = 0, afterCalls = 0;
    TIndividual *announced = nullptr;

    // Both callbacks capture this, so the returned object must not outlive the fixture. The first
    // keeps the pointer it is given, which lets a test check who was announced.
    TMergeNotify notify()
    {
        return {[this](TIndividual *p) {
                    ++beforeCalls;
                    announced = p;
                },
                [this] { ++afterCalls; }};
    }
    // The person is not handed to a tree here, yet tests find it counted in tree->INDIviduals, so
    // creating one already changes the tree's lists. Sex defaults to "M"; wives and daughters must
    // pass "F".
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // An empty date string stands for an event without a date, which the plan treats differently
    // from one with a date. The event is created for the record's own tree and then attached to
    // that record.
    static TEvent *dated(TRecordWithEvents *rec, TEventCode code, const char *date, const QString &place = {})
    {
        auto *ev = new TEvent(rec->Tree());
        ev->code = code;
        ev->FDate.SetGEDstr(date);
        ev->place.name = place;
        rec->AddEvent(ev);
        return ev;
    }
    // Reduces a plan to its task types in plan order, so a comparison fails on a wrong order as
    // well as on a wrong line.
    static QList<TTaskType> kinds(const TMergeTasks &tasks)
    {
        QList<TTaskType> out;
        for (const TMergeTaskLine &l : tasks) out.append(l.info.typ);
        return out;
    }
    // Not static like its neighbours, because the citation is created with the fixture's tree.
    // Citing the same source twice with different pages gives two citations, whose order a test
    // can follow by page.
    TSourceCit *cite(TRecordWithMMandNotesAndSources *rec, TSource *src, const QString &page)
    {
        auto *c = new TSourceCit(tree);
        c->SetSource(src);
        c->page = page;
        rec->AddSourceCit(c);
        return c;
    }
    static TNote *note(const QString &text)
    {
        auto *n = new TNote;
        n->Text = QStringList{text};
        return n;
    }
};

// Each case builds a keep and a merge person with their surroundings and names the
// plan it expects.
struct PlanCase {
    const char *name;
    // Runs on a fresh pair that already has the same name and sex, so it adds just the difference
    // under test.
    std::function<void(TIndividual *K, TIndividual *M)> build;
    // The exact plan, in order; an empty list means that K lacks nothing M has.
    QList<TTaskType> expected;
};

TEST_F(MergeTasksTest, PlansOneLinePerMissingPiece)
{
    const QList<PlanCase> cases = {
        {"identical persons plan nothing", [](TIndividual *, TIndividual *) {}, {}},
        {"an extra UID", [](TIndividual *, TIndividual *M) { M->CreateUID(); }, {ttAddIdentity}},
        {"other first names", [](TIndividual *, TIndividual *M) { M->SetFirstName(QStringLiteral("Johann")); },
         {ttAddName}},
        {"a name K has as a further name",
         [](TIndividual *K, TIndividual *M) {
             // The alias holds only a surname, between the slashes GEDCOM uses for it. M is then
             // "Hans Meyer": Hans is in K's main name and Meyer in the alias, so neither part is
             // new and no name line is planned.
             K->NameAdd(namAlias, QStringLiteral("/Meyer/"));
             M->SetLastName(QStringLiteral("Meyer"));
             M->SetFirstName(QStringLiteral("Hans"));
         },
         {}},
        {"a birth place where K has another",
         [](TIndividual *K, TIndividual *M) {
             dated(K, evBIRT, "1850", QStringLiteral("Bonn"));
             // Same year but Bonn against Köln: the places contradict each other, so M's birth
             // becomes a second event instead of completing K's.
             dated(M, evBIRT, "1850", QStringLiteral("Köln"));
         },
         {ttAddEvent}},
        {"a birth date where K has none",
         [](TIndividual *K, TIndividual *M) {
             // Same place and no date on K's side: nothing contradicts, so only the date is filled
             // into K's existing birth.
             dated(K, evBIRT, "", QStringLiteral("Bonn"));
             dated(M, evBIRT, "12 MAR 1850", QStringLiteral("Bonn"));
         },
         {ttSetEventDate}},
        {"a partner K has with unknown status",
         [](TIndividual *K, TIndividual *M) {
             TIndividual *P = person(QStringLiteral("Weber"), QStringLiteral("Anna"), QStringLiteral("F"));
             addFamily(K, P);
             // K's family with P has no status set, so M's "married" can be taken over there
             // without a second partnership.
             addFamily(M, P)->MarriageStatus = msMarried;
         },
         {ttSetMarriageStatus}},
        {"a partner K has as divorced",
         [](TIndividual *K, TIndividual *M) {
             TIndividual *P = person(QStringLiteral("Weber"), QStringLiteral("Anna"), QStringLiteral("F"));
             // Divorced and married contradict each other, so M's marriage to the same P is
             // planned as a new partnership, followed by a line for its 1875 event.
             addFamily(K, P)->MarriageStatus = msDivorced;
             TFamily *f = addFamily(M, P);
             f->MarriageStatus = msMarried;
             dated(f, evMARR, "1875");
         },
         {ttAddMarriage, ttAddNewMarriageEvent}},
        {"siblings in the same family twice",
         [](TIndividual *K, TIndividual *M) {
             TFamily *parents = addFamily(person(QStringLiteral("Meier"), QStringLiteral("Karl")), nullptr);
             addChild(parents, K);
             // K and M are both children of one family. Their parents already agree, so M's place
             // among the children calls for no line.
             addChild(parents, M);
         },
         {}},
        {"a child without partner",
         [](TIndividual *, TIndividual *M) {
             // The family has no second partner, so the plan has a child line but no partner line
             // before it.
             addChild(addFamily(M, nullptr), person(QStringLiteral("Meier"), QStringLiteral("Paul")));
         },
         {ttAddChild}},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New persons per case keep the cases independent, although those of earlier cases stay in
        // the same tree.
        TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
        TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
        c.build(K, M);
        TMergeTasks tasks;
        // True means that the merge is allowed, not that there is something to do: the first case
        // returns true with an empty plan.
        ASSERT_TRUE(BuildMergeTasks(tasks, K, M));
        EXPECT_EQ(kinds(tasks), c.expected);
    }
}

TEST_F(MergeTasksTest, RefusesWhatCannotBeOnePerson)
{
    // The three men share one name and sex, so a refusal among them can come only from their
    // relationship. The father has two marriages and the line runs over three generations, which
    // makes a look at just the first family or the direct parent insufficient.
    TIndividual *father = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *son = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *grandson = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *wife = person(QStringLiteral("Weber"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *secondWife = person(QStringLiteral("Weber"), QStringLiteral("Berta"), QStringLiteral("F"));
    addChild(addFamily(father, wife), son);
    addFamily(father, secondWife);
    addChild(addFamily(son, nullptr), grandson);
    const struct {
        const char *name;
        TIndividual *keep, *merge;
        // The reason is seen from the person to keep: with the son kept and the father merged it
        // is Ancestor, the other way round Descendant.
        TMergeRefusal why;
    } cases[] = {{"nobody", nullptr, son, TMergeRefusal::Missing},
                 {"the same person", son, son, TMergeRefusal::Same},
                 {"partners", wife, father, TMergeRefusal::Partners},
                 {"a partner of his second marriage", father, secondWife, TMergeRefusal::Partners},
                 {"a person with his father", son, father, TMergeRefusal::Ancestor},
                 {"a father with his son", father, son, TMergeRefusal::Descendant},
                 {"a grandson with his grandfather", grandson, father, TMergeRefusal::Ancestor}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMergeTasks tasks;
        EXPECT_EQ(MergeRefusal(c.keep, c.merge), c.why);
        // Building applies the same refusal by itself, so a caller that skips MergeRefusal still
        // gets false and an untouched, empty plan.
        EXPECT_FALSE(BuildMergeTasks(tasks, c.keep, c.merge));
        EXPECT_TRUE(tasks.isEmpty());
    }
}

TEST_F(MergeTasksTest, IdentityAndNameArriveOnTheKeepPerson)
{
    TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Johann"));
    K->CreateUID();
    M->CreateUID();
    // Read before the merge, since M is no longer in the tree when K is checked for it.
    const TGedUID uid = M->GetUID(0);
    TMergeTasks tasks;
    ASSERT_TRUE(BuildMergeTasks(tasks, K, M));
    // Asserted rather than expected, because the next lines index into the plan and would run past
    // the end of a shorter one.
    ASSERT_EQ(kinds(tasks), (QList<TTaskType>{ttAddIdentity, ttAddName}));
    EXPECT_EQ(tasks[1].info.firstname, QStringLiteral("Johann"));
    // Both surnames are Meier, so the line carries only the part that differs; K's new name later
    // has an empty surname too.
    EXPECT_EQ(tasks[1].info.lastname, QString());
    EXPECT_EQ(tasks[1].text, QStringLiteral("add an additional name: Johann "));
    ExecuteMergeTasks(tasks, K, M, notify());
    EXPECT_EQ(beforeCalls, 1);
    EXPECT_EQ(announced, M);
    EXPECT_EQ(afterCalls, 1);
    EXPECT_EQ(tree->INDIviduals.size(), 1);
    EXPECT_EQ(K->UIDCount(), 2);
    EXPECT_TRUE(K->HasUID(uid));
    ASSERT_EQ(K->NameCount(), 2);
    // Index 0 is the main name, which the merge leaves in front; M's name is appended behind it as
    // a written version.
    EXPECT_EQ(K->NameGet(1)->code(), namWrittenVersion);
    EXPECT_EQ(K->NameGet(1)->Firstname(), QStringLiteral("Johann"));
    EXPECT_EQ(K->NameGet(1)->Lastname(), QString());
}

TEST_F(MergeTasksTest, EventsAreCompletedOrAddedWithTheirCitationsReversed)
{
    auto *src = new TSource(tree);
    TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    // Kept to show that the date ends up in this very event rather than in a replacement.
    TEvent *kb = dated(K, evBIRT, "", QStringLiteral("Bonn"));
    dated(M, evBIRT, "12 MAR 1850", QStringLiteral("Bonn"));
    TEvent *md = dated(M, evDEAT, "1900", QStringLiteral("Köln"));
    md->SetCause(QStringLiteral("Fever"));
    cite(md, src, QStringLiteral("p. 1"));
    cite(md, src, QStringLiteral("p. 2"));
    TNote *shared = note(QStringLiteral("about the death"));
    md->AddNote(shared);
    TMergeTasks tasks;
    ASSERT_TRUE(BuildMergeTasks(tasks, K, M));
    ASSERT_EQ(kinds(tasks), (QList<TTaskType>{ttSetEventDate, ttAddEvent}));
    ExecuteMergeTasks(tasks, K, M, notify());
    EXPECT_EQ(QString::fromLatin1(kb->FDate.GetGEDstr()), QStringLiteral("12 MAR 1850"));
    // FindNth counts from 1, so this is K's first death event, the one copied from M.
    TEvent *death = K->FindNth(evDEAT, 1);
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->place.name, QStringLiteral("Köln"));
    EXPECT_EQ(death->Cause(), QStringLiteral("Fever"));
    ASSERT_EQ(death->SourceCitsCount(), 2);
    // The copy holds the citations in reverse: "p. 1", "p. 2" on M's event become "p. 2", "p. 1"
    // on K's.
    EXPECT_EQ(death->SourceCit(0)->page, QStringLiteral("p. 2"));
    EXPECT_EQ(death->SourceCit(1)->page, QStringLiteral("p. 1"));
    EXPECT_TRUE(death->HasNote(shared));
    // K's new event refers to the same note object, and M's reference is gone, so one user remains
    // and the tree has no second copy.
    EXPECT_EQ(shared->data.usage, 1);
    EXPECT_EQ(tree->Notes.size(), 1);
}

// Counts what hangs on a person, its events and its partnerships.
struct Counts {
    int events = 0, cits = 0, notes = 0, media = 0, children = 0, partners = 0;
    // Compares member by member, so a single assertion covers the whole tally.
    bool operator==(const Counts &) const = default;
};
void countRecord(const TRecordWithMMandNotesAndSources *r, Counts &c)
{
    // Counts only what hangs directly on the record. Notes of a citation and citations of a name
    // are not included, so the test checks those separately.
    c.cits += r->SourceCitsCount();
    c.notes += r->NotesCount();
    c.media += r->MediaCount();
}
Counts countAll(const TIndividual *p)
{
    Counts c;
    countRecord(p, c);
    for (int i = 0; i < p->EventCount(); ++i) {
        ++c.events;
        countRecord(p->Event(i), c);
    }
    for (int f = 0; f < p->MarriageCount(); ++f) {
        const TFamily *fam = p->GetMarriage(f);
        countRecord(fam, c);
        // Counts per family, so a child listed in two families counts twice. A family without a
        // partner adds nothing to the partners below.
        c.children += fam->Children->count();
        c.partners += p->married_to(f) ? 1 : 0;
        for (int i = 0; i < fam->EventCount(); ++i) {
            ++c.events;
            countRecord(fam->Event(i), c);
        }
    }
    return c;
}
Counts sum(Counts a, const Counts &b)
{
    a.events += b.events;
    a.cits += b.cits;
    a.notes += b.notes;
    a.media += b.media;
    a.children += b.children;
    a.partners += b.partners;
    return a;
}

TEST_F(MergeTasksTest, NothingOfTheMergedPersonIsLost)
{
    auto *src = new TSource(tree);
    TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *P = person(QStringLiteral("Weber"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *Q = person(QStringLiteral("Schulz"), QStringLiteral("Eva"), QStringLiteral("F"));
    TIndividual *kid1 = person(QStringLiteral("Meier"), QStringLiteral("Paul"));
    TIndividual *kid2 = person(QStringLiteral("Meier"), QStringLiteral("Emma"), QStringLiteral("F"));
    TIndividual *godfather = person(QStringLiteral("Pate"), QStringLiteral("Otto"));
    TIndividual *baby = person(QStringLiteral("Weber"), QStringLiteral("Lina"), QStringLiteral("F"));
    TIndividual *grandpa = person(QStringLiteral("Meier"), QStringLiteral("Karl"));
    // K: married to P, one child; M: married to P (same family, second child) and to Q.
    TFamily *kp = addFamily(K, P);
    addChild(kp, kid1);
    TFamily *mp = addFamily(M, P);
    addChild(mp, kid1);
    addChild(mp, kid2);
    TFamily *mq = addFamily(M, Q);
    mq->MarriageStatus = msMarried;
    TEvent *marr = dated(mq, evMARR, "1880", QStringLiteral("Berlin"));
    cite(marr, src, QStringLiteral("marriage register"));
    mq->AddNote(note(QStringLiteral("second marriage")));
    addChild(addFamily(grandpa, nullptr), M);
    // Köln against K's Bonn makes this a second birth event on K, which must bring the godfather's
    // attendance with it.
    TEvent *mbirth = dated(M, evBIRT, "1850", QStringLiteral("Köln"));
    dated(K, evBIRT, "1850", QStringLiteral("Bonn"));
    addWitness(mbirth, M, godfather);
    TEvent *babybirth = dated(baby, evBIRT, "1890");
    addWitness(babybirth, baby, M);
    M->AddNote(note(QStringLiteral("a note")));
    TSourceCit *mc = cite(M, src, QStringLiteral("census"));
    mc->AddNote(note(QStringLiteral("note of a citation")));
    auto *medium = new TMultimedia;
    medium->filename = QStringLiteral("photo.jpg");
    M->AddMedium(medium);
    M->SetDistinctFrom(godfather);
    godfather->SetDistinctFrom(M);
    auto *nameCit = new TSourceCit(tree);
    nameCit->SetSource(src);
    nameCit->page = QStringLiteral("baptism book");
    M->NameGet(0)->AddSourceCit(nameCit);
    TTask *check = CreateIndiTask(M, evBIRT);
    check->automatic = true;
    // Ties the task to M, so that the merge has a reference from outside the family tree to
    // redirect.
    check->autocheckrec = M;

    // Taken before execution, while M still has its records. Children are 1 for K and 2 for M,
    // partners likewise 1 and 2, so both sums are 3 and must come out as 2.
    const Counts before = sum(countAll(K), countAll(M));
    TMergeTasks tasks;
    ASSERT_TRUE(BuildMergeTasks(tasks, K, M));
    ExecuteMergeTasks(tasks, K, M, notify());

    EXPECT_FALSE(tree->INDIviduals.contains(M));
    const Counts after = countAll(K);
    // The family with P was one and the same partnership: kid1 counts once.
    Counts expected = before;
    expected.children -= 1;
    expected.partners -= 1;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(K->MarriageCount(), 2);
    EXPECT_EQ(kp->Children->count(), 2);
    // The link to M's former family with P must be replaced, not joined by a second one.
    EXPECT_EQ(kid2->ChildOfFamilies, TFamilies{kp});
    EXPECT_EQ(P->MarriageCount(), 1);
    ASSERT_EQ(Q->MarriageCount(), 1);
    TFamily *newq = Q->GetMarriage(0);
    EXPECT_EQ(newq->Husband, K);
    EXPECT_EQ(newq->MarriageStatus, msMarried);
    ASSERT_EQ(newq->EventCount(), 1);
    EXPECT_EQ(newq->Event(0)->SourceCitsCount(), 1);
    EXPECT_EQ(newq->NotesCount(), 1);
    EXPECT_EQ(K->father(), grandpa);
    // Attendance both ways.
    ASSERT_EQ(babybirth->AttendantsCount(), 1);
    EXPECT_EQ(babybirth->attendants()->at(0)->indi, K);
    TEvent *kbirth2 = K->FindNth(evBIRT, 2);
    ASSERT_NE(kbirth2, nullptr);
    ASSERT_EQ(kbirth2->AttendantsCount(), 1);
    // The link has to close in both directions: from the copied birth to its attendant and from
    // the attendant's event back to the copy, not to M's old birth.
    EXPECT_EQ(kbirth2->attendants()->at(0)->witnessevent->witnessed(), kbirth2);
    EXPECT_EQ(kbirth2->attendants()->at(0)->witnessedrec, K);
    ASSERT_NE(godfather->DistinctFrom(), nullptr);
    EXPECT_TRUE(godfather->DistinctFrom()->contains(K));
    // The citation's own note came along with its copy.
    bool citationNote = false;
    for (int i = 0; i < K->SourceCitsCount(); ++i) citationNote |= K->SourceCit(i)->NotesCount() == 1;
    EXPECT_TRUE(citationNote);
    // The two names are equal, so no name is added; the citation of M's name has to move to K's
    // existing one.
    ASSERT_EQ(K->NameGet(0)->SourceCitsCount(), 1);
    EXPECT_EQ(K->NameGet(0)->SourceCits().at(0)->page, QStringLiteral("baptism book"));
    ASSERT_EQ(tree->TASKs.size(), 1);
    EXPECT_EQ(tree->TASKs.at(0)->autocheckrec, K);
    // The notes of the marriage, the person and the citation. A usage of 1 for each shows that M's
    // references were released as K's were added.
    EXPECT_EQ(tree->Notes.size(), 3);
    EXPECT_EQ(tree->Multimedias.size(), 1);
    for (TNote *n : tree->Notes) EXPECT_EQ(n->data.usage, 1) << n->Text.join(' ').toStdString();
}

TEST_F(MergeTasksTest, UncheckedPartnerTakesItsLinesAlongAndUnusedNotesGo)
{
    TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *Q = person(QStringLiteral("Schulz"), QStringLiteral("Eva"), QStringLiteral("F"));
    TFamily *mq = addFamily(M, Q);
    dated(mq, evMARR, "1880");
    mq->AddNote(note(QStringLiteral("only here")));
    addChild(mq, person(QStringLiteral("Meier"), QStringLiteral("Paul")));
    TMergeTasks tasks;
    ASSERT_TRUE(BuildMergeTasks(tasks, K, M));
    ASSERT_EQ(kinds(tasks), (QList<TTaskType>{ttAddMarriage, ttAddNewMarriageEvent, ttAddNewMarriageNote, ttAddChild}));
    // Unchecking the partner line also unchecks its event and note, which have no family to go to
    // without it. The child line keeps its check.
    SetMergeTaskChecked(tasks, 0, false);
    EXPECT_FALSE(tasks[1].info.execute);
    EXPECT_FALSE(tasks[2].info.execute);
    EXPECT_TRUE(tasks[3].info.execute);
    ExecuteMergeTasks(tasks, K, M, notify());
    // Although the child line is still checked, no family arises for K, and M's family with Q goes
    // away together with M. Its note then has no user left and leaves the tree.
    EXPECT_EQ(K->MarriageCount(), 0);
    EXPECT_EQ(Q->MarriageCount(), 0);
    EXPECT_TRUE(tree->Notes.isEmpty());
    EXPECT_EQ(tree->FAMilies.size(), 0);
}

} // namespace
