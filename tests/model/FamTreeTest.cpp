/*
 * Exercises a family tree and the records it owns: the modified flag and its title event, what
 * deletion unlinks, taking notes and media off their holders, merging repositories, and the marks
 * set before an export. Most tests run on the fixture's `tree`, which is current, so records made
 * without a tree argument land in its lists. buildRichTree passes the tree explicitly and can
 * therefore fill one that is not current, while buildExportScene supplies linked records for two
 * export tests. Leak checks compare live instance counts with countsBefore, so a test that keeps
 * its tree must free its own records before comparing.
 */
#include "TreeFixture.h"

#include "model/StringTools.h"
#include "platform/ZoltEvents.h"

#include <QCoreApplication>
#include <cstring>
#include <functional>

using zolt::test::TreeTest;

namespace
{

// Stands in for the object a tree notifies through FormNotificationHandle. It counts UpdateTitle
// events on delivery, not on posting; other events go on to QObject.
class TitleReceiver : public QObject
{
public:
    int count = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == zolt::eventType(zolt::ZoltEvent::UpdateTitle)) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
    // Posted events wait in Qt's queue and no event loop runs here, so they are dispatched now,
    // for this object alone. The count is a running total: 1 followed by 2 means one more event
    // since the last call.
    int delivered()
    {
        QCoreApplication::sendPostedEvents(this);
        return count;
    }
};

} // namespace

// Uses TEST rather than TEST_F, so no fixture sets a current tree. The pointer seen beforehand is
// compared instead of assuming null, because the rule is that constructing a tree leaves the
// current one as it was.
TEST(FamTreeDefaults, NewTreeIsEmptyUnnamedUtf8AndNotCurrent)
{
    TFamTree *const before = CurrentTree();
    TFamTree tree;
    EXPECT_EQ(CurrentTree(), before);
    EXPECT_EQ(tree.GEDfilename, QStringLiteral("\\unnamed"));
    EXPECT_EQ(tree.GEDSource.code, TCharacterSet::UTF8);
    EXPECT_FALSE(tree.Touched());
    EXPECT_FALSE(tree.isloading);
    EXPECT_FALSE(tree.hasnewtasks);
    EXPECT_FALSE(tree.GEDSource.hasQUAY1or3 || tree.GEDSource.hasMARC || tree.GEDSource.hasMARS);
    EXPECT_EQ(tree.HomeIndividual, nullptr);
    EXPECT_EQ(tree.FileSubmitter, nullptr);
    EXPECT_EQ(tree.FileCreationDate, 0);
    EXPECT_EQ(tree.GEDfilesize, 0);
    EXPECT_TRUE(tree.LOGfilename.isEmpty());
    EXPECT_TRUE(tree.INDIviduals.isEmpty() && tree.FAMilies.isEmpty() && tree.Notes.isEmpty() &&
                tree.Locations.isEmpty() && tree.Multimedias.isEmpty());
    EXPECT_EQ(tree.FormNotificationHandle, nullptr);
}

TEST_F(TreeTest, UpdateTitleIsPostedOncePerChangeToModified)
{
    TitleReceiver receiver;
    tree->FormNotificationHandle = &receiver;

    // Three marks follow, yet one event is expected: the first turns the flag on and posts, the
    // other two find it already on.
    MarkTreeModified();
    MarkTreeModified();
    new TNote; // a new record marks the tree too
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(receiver.delivered(), 1);

    // Clearing makes the next mark a change again, which is why the total reaches 2 below and not
    // 3 or more.
    ClearTreeModified();
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(receiver.delivered(), 1); // clearing posts nothing
    MarkTreeModified();
    EXPECT_EQ(receiver.delivered(), 2);

    ClearTreeModified();
    // While isloading is set, neither an explicit mark nor a new record may turn the flag on or
    // post. The flag is cleared first so that a wrongly accepted mark would show.
    tree->isloading = true;
    MarkTreeModified();
    new TIndividual;
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(receiver.delivered(), 2);
    tree->isloading = false;
}

TEST_F(TreeTest, MarkingWithoutReceiverOrTreeIsHarmless)
{
    MarkTreeModified();
    EXPECT_TRUE(tree->Touched());
    // With no current tree both calls must do nothing. The tree detached here keeps its flag,
    // which shows that clearing acts on the current tree and not on the one that was current last.
    SetCurrentTree(nullptr);
    MarkTreeModified();
    ClearTreeModified();
    SetCurrentTree(tree);
    EXPECT_TRUE(tree->Touched());
}

// Builds one of every record kind into tree, current or not, with every kind of
// link between them.
static void buildRichTree(TFamTree *tree)
{
    // The tree is passed to every record constructor in this function: without it the record would
    // join the current tree, which may be a different one.
    auto *father = new TIndividual(tree);
    father->SetLastName(QStringLiteral("Meier"));
    father->SetFirstName(QStringLiteral("Hans"));
    auto *mother = new TIndividual(tree);
    auto *child = new TIndividual(tree);
    auto *godfather = new TIndividual(tree);
    TFamily *fam = TreeTest::addFamily(father, mother);
    TreeTest::addChild(fam, child);
    TEvent *chr = TreeTest::addEvent(child, evCHR, 1850);
    // The godfather attends a person's event here and a family's event below, so both kinds of
    // event owner have an attendant to unlink.
    TreeTest::addWitness(chr, child, godfather);
    TEvent *marr = TreeTest::addEvent(fam, evMARR, 1849);
    TreeTest::addWitness(marr, fam, godfather);
    // Set from both sides, so that each person points at the other and freeing either one leaves a
    // link to clear.
    child->SetDistinctFrom(godfather);
    godfather->SetDistinctFrom(child);
    tree->SetHomeIndividual(child);

    auto *note = new TNote({}, tree);
    // This one note gets seven holders below: repository, citation, event, name, place, task and
    // submitter. Freeing the tree must cope with a shared record and still free it exactly once.
    note->Text << QStringLiteral("shared");
    auto *photo = new TMultimedia({}, tree);
    photo->format = QStringLiteral("JPG");
    auto *repo = new TRepository(tree);
    repo->address = new TAddress;
    repo->AddNote(note);
    auto *source = new TSource(tree);
    source->Repository = repo;
    source->CallNumbers = new TSourceCallNumbers;
    source->CallNumbers->append(new TSourceCallNumber);
    source->DataEvents.append(new TSourceEvent);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(source);
    cit->AddNote(note);
    cit->AddMedium(photo);
    chr->AddSourceCit(cit);
    chr->AddNote(note);
    father->AddMedium(photo);
    father->NameGet(0)->AddNote(note);
    // A citation that names no source, so that freeing also meets an empty source link.
    auto *ncit = new TSourceCit(tree);
    father->NameGet(0)->AddSourceCit(ncit);
    father->NameGet(0)->Romanized().append(new TName(tree));
    father->AddUserReferenceNumber(QStringLiteral("12"), QStringLiteral("A"));
    father->CreateUID();

    auto *place = new TLocation(tree);
    place->name = QStringLiteral("Berlin");
    place->AddNote(note);
    auto *task = new TTask(tree);
    task->autocheckrec = child;
    task->Repository = repo;
    task->AddNote(note);
    // Tasks are put in the list by hand, unlike persons or notes, which are in their tree's list
    // as soon as they are constructed.
    tree->TASKs.append(task);
    auto *submitter = new TSubmitter("@U1@", tree);
    submitter->AddNote(note);
    tree->FileSubmitter = submitter;
    tree->GEDSource.Corpaddr = new TAddress;
}

TEST_F(TreeTest, DestroyFreesEveryRecordAndLeavesNoCurrentTree)
{
    buildRichTree(tree);
    // Guards the final comparison: if building had added nothing to the counts, equal counts after
    // the deletion would prove nothing.
    EXPECT_GT(zolt::InstanceCounts::count("TRecord"), countsBefore.value("TRecord"));
    delete tree;
    // The fixture frees whatever `tree` points to, so the pointer is reset to avoid a second
    // deletion.
    tree = nullptr;
    EXPECT_EQ(CurrentTree(), nullptr);
    EXPECT_EQ(zolt::test::recordCounts(), countsBefore);
}

// The rich tree is filled while it is current and deleted after another has taken its place.
// Unlinking its many records must neither mark the new current tree nor take records out of its
// lists.
TEST_F(TreeTest, DestroyingAnotherTreeLeavesTheCurrentOneAlone)
{
    buildRichTree(tree);
    auto *current = new TFamTree;
    SetCurrentTree(current);
    auto *own = new TIndividual;
    // Creating `own` marked the tree. The flag is cleared so that it could only be set again by
    // the deletion that follows.
    ClearTreeModified();

    delete tree;
    tree = current; // freed by the fixture
    EXPECT_EQ(CurrentTree(), current);
    EXPECT_FALSE(current->Touched());
    ASSERT_EQ(current->INDIviduals.size(), 1);
    EXPECT_EQ(current->INDIviduals.first(), own);
}

// The counterpart to the test above: here the second tree is never current. A constructor or link
// that fell back on the current tree would show up as an extra record in `tree` or as its flag
// being set.
TEST_F(TreeTest, ARichTreeBuiltAndFreedBesideTheCurrentOneLeavesItIntact)
{
    auto *own = new TIndividual;
    auto *ownNote = new TNote;
    ClearTreeModified();

    auto *other = new TFamTree;
    buildRichTree(other);
    EXPECT_TRUE(other->Touched());
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(tree->INDIviduals, TIndividuals{own});
    EXPECT_EQ(tree->Notes, TNotes{ownNote});
    EXPECT_TRUE(tree->Multimedias.isEmpty() && tree->TASKs.isEmpty() && tree->Locations.isEmpty());

    delete other;
    EXPECT_EQ(CurrentTree(), tree);
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(tree->INDIviduals, TIndividuals{own});
    EXPECT_EQ(tree->Notes, TNotes{ownNote});
    // The fixture's tree lives on, so its two records are freed by hand to bring the counts back
    // to countsBefore.
    delete own;
    delete ownNote;
    EXPECT_EQ(zolt::test::recordCounts(), countsBefore);
}

// Gives the husband one link of each kind that a person can have here: partner in two families,
// witness, distinct-from, home individual and a task's autocheckrec. Deleting him must clear them
// all while the records at the other end survive, except the family and the task that depended on
// him.
TEST_F(TreeTest, FreeingAPersonUnlinksItEverywhere)
{
    auto *husband = new TIndividual;
    auto *wife = new TIndividual;
    auto *single = new TIndividual;
    auto *child = new TIndividual;
    TFamily *couple = addFamily(husband, wife);
    // A family with no other partner, and so the one that has to disappear with the husband. The
    // couple keeps the wife and stays.
    TFamily *alone = addFamily(husband, nullptr);
    addChild(couple, child);
    TEvent *birth = addEvent(child, evBIRT, 1900);
    addWitness(birth, child, husband);
    single->SetDistinctFrom(husband);
    husband->SetDistinctFrom(single);
    tree->SetHomeIndividual(husband);
    auto *task = new TTask;
    task->autocheckrec = husband;
    tree->TASKs.append(task);
    // A task that does not refer to the husband. It must remain, which shows that tasks are
    // removed by their autocheckrec and not wholesale.
    auto *other = new TTask;
    tree->TASKs.append(other);

    delete husband;

    // The deleted pointer serves only as a value to look for; it is not followed.
    EXPECT_FALSE(tree->INDIviduals.contains(husband));
    EXPECT_EQ(tree->HomeIndividual, nullptr);
    EXPECT_EQ(couple->Husband, nullptr);
    EXPECT_EQ(couple->wife, wife);
    EXPECT_FALSE(tree->FAMilies.contains(alone)); // lost its only partner
    EXPECT_EQ(tree->FAMilies.size(), 1);
    // The birth belongs to the child and stays alive; only its attendant entry goes.
    EXPECT_EQ(birth->AttendantsCount(), 0);
    EXPECT_TRUE(single->DistinctFrom()->isEmpty());
    EXPECT_EQ(tree->TASKs, TTasks({other}));

    delete child;
    EXPECT_EQ(couple->Children->count(), 0);
}

TEST_F(TreeTest, FreeingAFamilyOrAnAttendedEventUnlinksThem)
{
    auto *husband = new TIndividual;
    auto *child = new TIndividual;
    TFamily *fam = addFamily(husband, nullptr);
    addChild(fam, child);
    TEvent *marr = addEvent(fam, evMARR);
    // Attending leaves two linked entries: an event in the child's own list, returned here, and an
    // attendant entry in the marriage. FindWitnessRec leads from the first to the second.
    TEvent *witnessEvent = addWitness(marr, fam, child);
    ASSERT_EQ(child->EventCount(), 1);
    EXPECT_EQ(witnessEvent->FindWitnessRec(), marr->attendants()->first());

    // Deleting the family takes its marriage along, and with it the child's witness event. Both
    // persons stay and merely lose their links to the family.
    delete fam;
    EXPECT_EQ(husband->MarriageCount(), 0);
    EXPECT_TRUE(child->ChildOfFamilies.isEmpty());
    EXPECT_EQ(child->EventCount(), 0); // the witness event went with the married event
    EXPECT_FALSE(tree->FAMilies.contains(fam));
}

// Every kind of holder a note can have: attaches the note and says whether it is held.
using NoteHolder = std::function<std::function<bool()>(TNote *)>;

// Runs one check over a table of holders. Each entry attaches the note and returns a closure that
// tells whether the note is still held, so the loop needs to know nothing about the holder's type.
// A new kind of holder needs only another entry.
TEST_F(TreeTest, DropNoteTakesTheNoteOffEveryHolder)
{
    auto *person = new TIndividual;
    person->SetLastName(QStringLiteral("Meier"));
    TName *name = person->NameGet(0);
    auto *fam = addFamily(person, nullptr);
    // Generic because names, persons, events, families and places share AddSourceCit here but are
    // passed as different pointer types.
    auto withCit = [](auto *holder) {
        auto *c = new TSourceCit;
        holder->AddSourceCit(c);
        return c;
    };
    // The outer closures capture by reference since they run while these locals exist. The inner
    // ones capture by value, because pointers such as `c` and `e` are locals of an outer closure
    // that has already returned when held() is called.
    const QList<std::pair<const char *, NoteHolder>> holders = {
        {"person",
         [&](TNote *n) {
             person->AddNote(n);
             return [=] { return person->HasNote(n); };
         }},
        {"name",
         [&](TNote *n) {
             name->AddNote(n);
             return [=] { return name->HasNote(n); };
         }},
        {"name variant",
         [&](TNote *n) {
             auto *v = new TName;
             name->Phonetic().append(v);
             v->AddNote(n);
             return [=] { return v->HasNote(n); };
         }},
        {"name citation",
         [&](TNote *n) {
             TSourceCit *c = withCit(name);
             c->AddNote(n);
             return [=] { return c->HasNote(n); };
         }},
        {"person citation",
         [&](TNote *n) {
             TSourceCit *c = withCit(person);
             c->AddNote(n);
             return [=] { return c->HasNote(n); };
         }},
        {"person event",
         [&](TNote *n) {
             TEvent *e = addEvent(person, evBIRT);
             e->AddNote(n);
             return [=] { return e->HasNote(n); };
         }},
        {"person event citation",
         [&](TNote *n) {
             TSourceCit *c = withCit(addEvent(person, evDEAT));
             c->AddNote(n);
             return [=] { return c->HasNote(n); };
         }},
        {"family",
         [&](TNote *n) {
             fam->AddNote(n);
             return [=] { return fam->HasNote(n); };
         }},
        {"family citation",
         [&](TNote *n) {
             TSourceCit *c = withCit(fam);
             c->AddNote(n);
             return [=] { return c->HasNote(n); };
         }},
        {"family event citation",
         [&](TNote *n) {
             // Puts one note on both the event and its citation. As the two answers are joined
             // with "or", held() turns false only when both have let go, and the usage has to fall
             // by two to reach 0.
             TEvent *e = addEvent(fam, evMARR);
             e->AddNote(n);
             TSourceCit *c = withCit(e);
             c->AddNote(n);
             return [=] { return e->HasNote(n) || c->HasNote(n); };
         }},
        {"source",
         [&](TNote *n) {
             auto *s = new TSource;
             s->AddNote(n);
             return [=] { return s->HasNote(n); };
         }},
        {"repository",
         [&](TNote *n) {
             auto *r = new TRepository;
             r->AddNote(n);
             return [=] { return r->HasNote(n); };
         }},
        {"place and its citation",
         [&](TNote *n) {
             auto *l = new TLocation;
             l->AddNote(n);
             TSourceCit *c = withCit(l);
             c->AddNote(n);
             return [=] { return l->HasNote(n) || c->HasNote(n); };
         }},
        {"task",
         [&](TNote *n) {
             auto *t = new TTask;
             tree->TASKs.append(t);
             t->AddNote(n);
             return [=] { return t->HasNote(n); };
         }},
        {"submitter",
         [&](TNote *n) {
             auto *s = new TSubmitter;
             s->AddNote(n);
             return [=] { return s->HasNote(n); };
         }},
    };
    // The holders live on from round to round, so the person and family gather events and
    // citations. A fresh note per round keeps the rounds apart.
    for (const auto &[kind, attach] : holders) {
        SCOPED_TRACE(kind);
        auto *note = new TNote;
        const auto held = attach(note);
        // Shows that attaching worked; otherwise the "not held" check after the drop would pass
        // without testing anything.
        ASSERT_TRUE(held());
        tree->DropNote(note);
        EXPECT_FALSE(held());
        EXPECT_EQ(note->data.usage, 0);
        EXPECT_TRUE(tree->Notes.contains(note)); // the caller frees it
        delete note;
    }
    // Null must be accepted and ignored.
    tree->DropNote(nullptr);
}

using MediumHolder = std::function<std::function<bool()>(TMultimedia *)>;

// Same table pattern as for notes, with one difference in ownership: DropMedium also frees the
// medium, so the caller must not delete it or follow the pointer afterwards.
TEST_F(TreeTest, DropMediumTakesTheMediumOffEveryHolderAndFreesIt)
{
    auto *person = new TIndividual;
    person->SetLastName(QStringLiteral("Meier"));
    TName *name = person->NameGet(0);
    // The person is the second partner here, whereas the note test uses the first, so family
    // holders are reached from either side.
    auto *fam = addFamily(nullptr, person);
    auto withCit = [](auto *holder) {
        auto *c = new TSourceCit;
        holder->AddSourceCit(c);
        return c;
    };
    const QList<std::pair<const char *, MediumHolder>> holders = {
        {"person",
         [&](TMultimedia *m) {
             person->AddMedium(m);
             return [=] { return person->HasMedium(m); };
         }},
        {"person citation and event citation",
         [&](TMultimedia *m) {
             TSourceCit *c = withCit(person);
             c->AddMedium(m);
             TEvent *e = addEvent(person, evBIRT);
             TSourceCit *ec = withCit(e);
             ec->AddMedium(m);
             e->AddMedium(m);
             // Three holders share one medium in this entry, and a single one that kept it would
             // make held() stay true.
             return [=] { return c->HasMedium(m) || ec->HasMedium(m) || e->HasMedium(m); };
         }},
        {"name citation",
         [&](TMultimedia *m) {
             TSourceCit *c = withCit(name);
             c->AddMedium(m);
             return [=] { return c->HasMedium(m); };
         }},
        {"family and its event",
         [&](TMultimedia *m) {
             fam->AddMedium(m);
             TEvent *e = addEvent(fam, evMARR);
             e->AddMedium(m);
             return [=] { return fam->HasMedium(m) || e->HasMedium(m); };
         }},
        {"source",
         [&](TMultimedia *m) {
             auto *s = new TSource;
             s->AddMedium(m);
             return [=] { return s->HasMedium(m); };
         }},
        {"place citation",
         [&](TMultimedia *m) {
             auto *l = new TLocation;
             TSourceCit *c = withCit(l);
             c->AddMedium(m);
             l->AddMedium(m);
             return [=] { return c->HasMedium(m) || l->HasMedium(m); };
         }},
        {"submitter",
         [&](TMultimedia *m) {
             auto *s = new TSubmitter;
             s->AddMedium(m);
             return [=] { return s->HasMedium(m); };
         }},
    };
    for (const auto &[kind, attach] : holders) {
        SCOPED_TRACE(kind);
        // Taken before the medium is made, so an equal count after the drop means that exactly
        // this one was freed.
        const int mediaBefore = zolt::InstanceCounts::count("TMultimedia");
        auto *medium = new TMultimedia;
        const auto held = attach(medium);
        ASSERT_TRUE(held());
        tree->DropMedium(medium);
        EXPECT_FALSE(held()); // compares pointers only
        EXPECT_FALSE(tree->Multimedias.contains(medium));
        EXPECT_EQ(zolt::InstanceCounts::count("TMultimedia"), mediaBefore);
    }
}

// Notes are duplicates only if their whole line lists match. "x","Y" differs from "x","y" by case,
// and the single line "x" is just its beginning, so neither counts. Once `c` gains "y" it equals
// `a`.
TEST_F(TreeTest, HasDuplicateNotesComparesAllLines)
{
    EXPECT_FALSE(tree->HasDuplicateNotes());
    auto *a = new TNote;
    a->Text = QStringList{"x", "y"};
    EXPECT_FALSE(tree->HasDuplicateNotes());
    auto *b = new TNote;
    b->Text = QStringList{"x", "Y"};
    auto *c = new TNote;
    c->Text = QStringList{"x"};
    EXPECT_FALSE(tree->HasDuplicateNotes());
    c->Text << "y";
    EXPECT_TRUE(tree->HasDuplicateNotes());
}

TEST_F(TreeTest, MergeRepositoryMovesSourcesTasksAndNotes)
{
    auto *keep = new TRepository;
    auto *gone = new TRepository;
    auto *source = new TSource;
    source->Repository = gone;
    auto *task = new TTask;
    task->Repository = gone;
    tree->TASKs.append(task);
    auto *n1 = new TNote;
    auto *n2 = new TNote;
    gone->AddNote(n1);
    gone->AddNote(n2);

    // The first argument survives and the second is freed. Whatever named the second, here a
    // source and a task, has to be redirected, and its notes move over.
    tree->MergeRepository(keep, gone);
    EXPECT_EQ(source->Repository, keep);
    EXPECT_EQ(task->Repository, keep);
    EXPECT_EQ(keep->NotesCount(), 2);
    // The note moved from one holder to another, so its usage stays 1; a 2 would mean the old
    // holder's use was never given back.
    EXPECT_EQ(n1->data.usage, 1);
    EXPECT_EQ(tree->REPOsitories, TRepositories({keep}));

    // Merging a repository into itself must leave it in place, not free the one that is kept.
    tree->MergeRepository(keep, keep); // nothing to merge
    EXPECT_EQ(tree->REPOsitories.size(), 1);
}

// Merges as a read makes them: several merged into one kept, another kept with its
// own; each source and task then names the kept one. A pair that would chain merges
// (keep a merged one, or merge a kept one) is passed over.
TEST_F(TreeTest, RepositoriesMergedTogetherLeaveNothingNamingThem)
{
    QList<TRepository *> r;
    QList<TSource *> sources;
    for (int i = 0; i < 5; ++i) {
        r.append(new TRepository);
        sources.append(new TSource);
        // Source i names repository i, so the outcome can be checked by index.
        sources.last()->Repository = r.last();
    }
    auto *task = new TTask;
    task->Repository = r[2];
    tree->TASKs.append(task);
    auto *note = new TNote;
    r[4]->AddNote(note);

    // In each pair the first is kept and the second merged. The first three are carried out: 2 and
    // 4 go into 0, and 3 goes into 1. The rest are passed over: {3,1} and {2,0} would keep one
    // already merged, and {1,0} would merge 0, which is already kept.
    tree->MergeRepositories(
        {{r[0], r[2]}, {r[1], r[3]}, {r[0], r[4]}, {r[3], r[1]}, {r[2], r[0]}, {r[1], r[0]}});
    EXPECT_EQ(tree->REPOsitories, TRepositories({r[0], r[1]}));
    // The survivor expected for each source: 0, 2 and 4 now name r[0], while 1 and 3 name r[1].
    const QList<TRepository *> named{r[0], r[1], r[0], r[1], r[0]};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sources[i]->Repository, named[i]) << i;
    EXPECT_EQ(task->Repository, r[0]);
    EXPECT_EQ(r[0]->NotesCount(), 1);
    EXPECT_EQ(note->data.usage, 1);
}

// PrepareForExport

namespace
{

// Plain pointers to records that belong to the current tree; copying the struct copies no records.
// Marks are expected to travel along a chain: person, birth, cit, source, repo, repoNote.
struct ExportScene {
    TIndividual *person; // in export state, died long ago
    TEvent *birth;       // at "Berlin"
    TEvent *secret;      // confidential
    TNote *personNote;
    TNote *privateNote;
    TNote *eventNote;
    TSourceCit *cit;
    TSource *source;
    TRepository *repo;
    TNote *repoNote;
    TLocation *berlin;
    // No event takes place here, so it must stay unmarked even when the other place is taken
    // along.
    TLocation *elsewhere;
    TNote *placeNote;
    // One URL and one picture on each media holder kind.
    QList<TMultimedia *> urls, pictures;
};

ExportScene buildExportScene()
{
    ExportScene s;
    s.person = new TIndividual;
    s.person->PrepareForExport();
    // The dates 1800 and 1870 make the person count as dead, which matters because events of the
    // living are left out unless asked for.
    s.birth = TreeTest::addEvent(s.person, evBIRT, 1800);
    // The event and the TLocation made below are joined only by the equal name "Berlin"; no
    // pointer connects them.
    s.birth->place.name = QStringLiteral("Berlin");
    s.secret = TreeTest::addEvent(s.person, evDEAT, 1870);
    s.secret->restriction = resConfidential;
    s.personNote = new TNote;
    s.person->AddNote(s.personNote);
    s.privateNote = new TNote;
    s.privateNote->data.restriction = resPrivacy;
    s.person->AddNote(s.privateNote);
    s.eventNote = new TNote;
    s.birth->AddNote(s.eventNote);
    s.repo = new TRepository;
    s.repoNote = new TNote;
    s.repo->AddNote(s.repoNote);
    s.source = new TSource;
    s.source->Repository = s.repo;
    s.cit = new TSourceCit;
    s.cit->SetSource(s.source);
    s.birth->AddSourceCit(s.cit);
    s.berlin = new TLocation;
    s.berlin->name = QStringLiteral("Berlin");
    s.placeNote = new TNote;
    s.berlin->AddNote(s.placeNote);
    s.elsewhere = new TLocation;
    s.elsewhere->name = QStringLiteral("Hamburg");
    // The order gives the "holder" number in failure messages: 0 person, 1 birth, 2 citation, 3
    // source, 4 place.
    const QList<TRecordWithMMandNotes *> mediaHolders = {s.person, s.birth, s.cit, s.source,
                                                         s.berlin};
    for (TRecordWithMMandNotes *h : mediaHolders) {
        auto *url = new TMultimedia;
        url->format = QStringLiteral("URL");
        auto *pic = new TMultimedia;
        pic->format = QStringLiteral("JPG");
        h->AddMedium(url);
        h->AddMedium(pic);
        s.urls << url;
        s.pictures << pic;
    }
    return s;
}

} // namespace

TEST_F(TreeTest, PrepareForExportMarksWhatTheSelectionTakesAlong)
{
    const ExportScene s = buildExportScene();
    // Building the scene left the person in export state. Clearing and then marking that person
    // again gives a known start with one selected person.
    tree->ClearAllTagsForExport();
    s.person->PrepareForExport();
    EXPECT_EQ(tree->INDIviduals.CountExportTags(), 1);
    // The first argument lets events of the living through, the next two turn on sources and
    // notes, the fourth chooses the media and the last admits confidential data.
    tree->PrepareForExport(false, true, true, meoAll, false);

    EXPECT_TRUE(s.birth->export_tag);
    EXPECT_FALSE(s.secret->export_tag);
    EXPECT_TRUE(s.personNote->data.export_tag);
    EXPECT_FALSE(s.privateNote->data.export_tag);
    EXPECT_TRUE(s.eventNote->data.export_tag);
    EXPECT_TRUE(s.source->export_tag);
    EXPECT_TRUE(s.repo->export_tag);
    EXPECT_TRUE(s.repoNote->data.export_tag);
    EXPECT_TRUE(s.berlin->export_tag);
    EXPECT_TRUE(s.placeNote->data.export_tag);
    EXPECT_FALSE(s.elsewhere->export_tag);

    tree->ClearAllTagsForExport();
    EXPECT_FALSE(s.person->IsExporting());
    EXPECT_FALSE(s.birth->export_tag || s.source->export_tag || s.repo->export_tag ||
                 s.berlin->export_tag || s.personNote->data.export_tag ||
                 s.urls.first()->export_tag);

    // Without sources and notes only events, places and media go along;
    // confidential data goes along when asked for.
    s.person->PrepareForExport();
    tree->PrepareForExport(false, false, false, meoNone, true);
    EXPECT_TRUE(s.secret->export_tag);
    EXPECT_FALSE(s.source->export_tag || s.personNote->data.export_tag);
    EXPECT_TRUE(s.berlin->export_tag);
    EXPECT_FALSE(s.placeNote->data.export_tag);
}

TEST_F(TreeTest, PrepareForExportMediaOptionsApplyToEveryHolder)
{
    const ExportScene s = buildExportScene();
    // Each option is run against a URL and a JPG on every holder. With meoURLs, for instance, the
    // five URLs are marked and the five pictures are not.
    const struct {
        TMediaExportOption option;
        bool urls, pictures;
    } cases[] = {{meoAll, true, true}, {meoURLs, true, false}, {meoNone, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.option));
        tree->ClearAllTagsForExport();
        s.person->PrepareForExport();
        tree->PrepareForExport(true, true, true, c.option, false);
        for (int i = 0; i < s.urls.size(); ++i) {
            EXPECT_EQ(s.urls[i]->export_tag, c.urls) << "holder " << i;
            EXPECT_EQ(s.pictures[i]->export_tag, c.pictures) << "holder " << i;
        }
    }
}

// An exporting partner marks the family. A lone partner who is not exporting takes the mark away.
// With two such partners, or none at all, the mark stays as it was before the call.
TEST_F(TreeTest, PrepareForExportFamilyMarksFollowThePartners)
{
    // Partners: 'x' exporting, 'o' not exporting, '-' missing.
    const struct {
        const char *partners;
        bool markBefore;
        bool markAfter;
    } cases[] = {
        {"xo", false, true}, {"ox", false, true},  {"oo", true, true},  {"oo", false, false},
        {"x-", false, true}, {"o-", true, false},  {"-x", false, true}, {"-o", true, false},
        {"--", true, true},  {"--", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.partners) + (c.markBefore ? " marked" : ""));
        auto partner = [](char k) -> TIndividual * {
            if (k == '-') return nullptr;
            auto *p = new TIndividual;
            addEvent(p, evBIRT, 1700); // long dead: details go along
            if (k == 'x') p->PrepareForExport();
            return p;
        };
        TFamily *fam = addFamily(partner(c.partners[0]), partner(c.partners[1]));
        TEvent *marr = addEvent(fam, evMARR, 1720);
        fam->export_tag = c.markBefore;
        tree->PrepareForExport(false, true, true, meoAll, false);
        EXPECT_EQ(fam->export_tag, c.markAfter);
        // A mark alone does not take the marriage along; a partner must be exporting too. For "oo"
        // marked beforehand the family stays marked, but strchr finds no 'x', so the event must be
        // left out.
        const bool details = c.markAfter && std::strchr(c.partners, 'x');
        EXPECT_EQ(marr->export_tag, details);
        // Families of earlier rounds remain in the tree, so their tags are cleared to keep
        // exporting partners from one round out of the next.
        tree->ClearAllTagsForExport();
    }
}

TEST_F(TreeTest, PrepareForExportLeavesOutEventsOfTheLivingUnlessAsked)
{
    auto *young = new TIndividual; // no dates: counts as living
    TEvent *occu = addEvent(young, evOCCU);
    young->PrepareForExport();
    // The test depends on this precondition: for a person counted as dead, the first run would
    // mark the event as well.
    ASSERT_TRUE(young->living());
    tree->PrepareForExport(false, true, true, meoAll, false);
    EXPECT_FALSE(occu->export_tag);
    tree->PrepareForExport(true, true, true, meoAll, false);
    EXPECT_TRUE(occu->export_tag);
}

TEST_F(TreeTest, PrepareForExportCreatesNoRecordsAndKeepsTheFlag)
{
    auto *person = new TIndividual;
    // The two events tempt the export to create a place: one has no place name, the other a name
    // that no TLocation carries. Neither may add a record.
    addEvent(person, evBIRT, 1800); // no place name
    addEvent(person, evDEAT, 1860)->place.name = QStringLiteral("Nowhere");
    person->PrepareForExport();
    const int records = zolt::InstanceCounts::count("TRecord");

    // Both starting states are needed. From false the export must not set the flag, and from true
    // it must not clear it.
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        ClearTreeModified();
        if (modified) MarkTreeModified();
        tree->PrepareForExport(true, true, true, meoAll, true);
        EXPECT_EQ(tree->Touched(), modified);
        EXPECT_TRUE(tree->Locations.isEmpty());
        EXPECT_EQ(zolt::InstanceCounts::count("TRecord"), records);
    }
}

// Records freed together leave their tree's list in one pass: the others keep their
// order, whichever places were freed, a record given twice or one of no list changes
// nothing more, and records their freeing frees in turn (a person's family without
// partners) still leave their own list.
TEST_F(TreeTest, RecordsFreedTogetherLeaveTheListInOrder)
{
    struct Case {
        const char *name;
        QList<int> freed; // places in a list of six notes
    };
    // In the scattered case places 5, 0, 2 and 0 are freed, so notes 1, 3 and 4 must remain in
    // that order, and the repeated 0 must not free its note twice.
    for (const Case &c : {Case{"first", {0}}, Case{"middle", {3}}, Case{"last", {5}},
                          Case{"scattered, one twice", {5, 0, 2, 0}}, Case{"all", {4, 3, 2, 1, 0, 5}},
                          Case{"none", {}}}) {
        SCOPED_TRACE(c.name);
        QList<TNote *> notes;
        for (int i = 0; i < 6; ++i)
            notes.append(new TNote({}, tree));
        auto *holder = new TIndividual(tree);
        for (TNote *n : std::as_const(notes))
            holder->AddNote(n);
        QList<TNote *> freed;
        QSet<const TNote *> gone;
        for (const int i : c.freed) {
            freed.append(notes[i]);
            gone.insert(notes[i]);
        }
        // The holder lets go while the notes still exist; afterwards it would be left with
        // pointers to freed records.
        holder->DropNotes(gone);
        FreeListedRecords(tree->Notes, freed);
        QList<TNote *> left;
        for (TNote *n : std::as_const(notes))
            if (!gone.contains(n)) left.append(n);
        EXPECT_EQ(static_cast<const QList<TNote *> &>(tree->Notes), left);
        ASSERT_EQ(holder->NotesCount(), left.size());
        for (int i = 0; i < holder->NotesCount(); ++i) {
            EXPECT_EQ(holder->Note(i), left[i]);
            // Each remaining note still has this holder as its one user, so dropping the others
            // must not touch its count.
            EXPECT_EQ(left[i]->data.usage, 1);
        }
        delete holder;
        qDeleteAll(left);
        // The list has to be empty again, because the next round takes its six notes to be places
        // 0 to 5.
        EXPECT_TRUE(tree->Notes.isEmpty());
    }

    // A note of no list: the list stays as it is, and so does a removal of it.
    auto *kept = new TNote({}, tree);
    // An explicit null tree makes a note that is in no list, unlike leaving the argument out,
    // which puts it in the current tree.
    auto *loose = new TNote({}, nullptr);
    EXPECT_FALSE(tree->Notes.RemoveItem(loose));
    EXPECT_EQ(tree->Notes.RemoveItems({loose}), 0);
    FreeUnlistedRecord(loose);
    EXPECT_EQ(tree->Notes, QList<TNote *>{kept});
    delete kept;

    // Persons freed together, each freeing its family; another person and family stay.
    QList<TIndividual *> persons;
    for (int i = 0; i < 5; ++i) {
        persons.append(new TIndividual(tree));
        addFamily(persons.last(), nullptr);
    }
    // Family i belongs to person i, so this is the one of persons[2], who stays. It is fetched
    // before the freeing, since afterwards it is the only family left and stands at index 0.
    TFamily *staying = tree->FAMilies.at(2);
    // The persons are given out of order. Each loses a family whose only partner they were, so the
    // family list shrinks while the person list is being cleared.
    FreeListedRecords(tree->INDIviduals, QList<TIndividual *>{persons[4], persons[0], persons[1],
                                                                persons[3]});
    EXPECT_EQ(tree->INDIviduals, QList<TIndividual *>{persons[2]});
    EXPECT_EQ(tree->FAMilies, QList<TFamily *>{staying});
}
