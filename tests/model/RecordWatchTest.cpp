/*
 * Checks how records and trees tell the rest of the program that they are being freed. A test
 * watcher collects the keys it is told about while TRecordRef guards sit on the same records; the
 * test then frees something and compares the keys with what the guards answer. Freeing a record is
 * announced per record, whereas freeing a tree is announced once for the whole tree and empties
 * guards and watchers alike. Keys are taken before the free, since the records can't be asked
 * afterwards.
 */
#include "TreeFixture.h"

#include "model/RecordWatch.h"

#include <QSet>

using zolt::test::TreeTest;

namespace
{

// Records what it was told.
class Listener : public TRecordWatcher
{
public:
    // Just the address is kept: by the time a test reads the set the record is gone, so a key is
    // good for comparing and not for following.
    QSet<const void *> ended;
    int treeEnds = 0;
    // Runs after the key has been stored, so a test can change the set of watchers in the middle
    // of an announcement.
    std::function<void(const void *)> onEnding;

protected:
    void RecordEnding(const void *record) override
    {
        ended.insert(record);
        if (onEnding) onEnding(record);
    }
    void TreeEnding() override { ++treeEnds; }
};

class RecordWatchTest : public TreeTest
{
protected:
    TIndividual *person()
    {
        auto *p = new TIndividual(tree);
        p->SetFirstName(QStringLiteral("Ada"));
        p->SetLastName(QStringLiteral("Lind"));
        return p;
    }
};

TEST_F(RecordWatchTest, FreeingAPersonAnnouncesItAndEverythingItOwns)
{
    TIndividual *p = person();
    TEvent *birt = addEvent(p, evBIRT, 1900);
    TName *name = p->NameGet(0);
    // The citation goes with the birth, but the source it points to does not, so src has to
    // outlive the person.
    auto *src = new TSource(tree);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(src);
    birt->AddSourceCit(cit);
    TIndividual *godfather = person();
    TEvent *witnessEvent = addWitness(birt, p, godfather);
    TWitnessRecord *attendee = birt->attendants()->at(0);

    Listener l;
    l.WatchTree(tree);
    TRecordRef<TIndividual> refP(p);
    TRecordRef<TEvent> refBirt(birt);
    TRecordRef<TName> refName(name);
    TRecordRef<TSourceCit> refCit(cit);
    TRecordRef<TWitnessRecord> refAttendee(attendee);
    TRecordRef<TEvent> refWitnessEvent(witnessEvent);
    TRecordRef<TSource> refSrc(src);
    TRecordRef<TRecord> asRecord(p);
    TRecordRef<TIndividual> refGodfather(godfather);

    const QList<const void *> owned = {RecordKey(p),    RecordKey(birt),
                                       RecordKey(name), RecordKey(cit),
                                       attendee,        RecordKey(witnessEvent)};
    delete p;

    for (const void *gone : owned)
        EXPECT_TRUE(l.ended.contains(gone));
    EXPECT_FALSE(l.ended.contains(RecordKey(src)));
    EXPECT_EQ(refP.get(), nullptr);
    // Lost tells a guard emptied by a free from one that was set to null, which get() alone can't
    // show.
    EXPECT_TRUE(refP.Lost());
    EXPECT_EQ(refBirt.get(), nullptr);
    EXPECT_EQ(refName.get(), nullptr);
    EXPECT_EQ(refCit.get(), nullptr);
    EXPECT_EQ(refAttendee.get(), nullptr);
    EXPECT_EQ(refWitnessEvent.get(), nullptr);
    EXPECT_EQ(asRecord.get(), nullptr);
    EXPECT_EQ(refSrc.get(), src);
    EXPECT_FALSE(refSrc.Lost());
    EXPECT_EQ(refGodfather.get(), godfather);
}

TEST_F(RecordWatchTest, EveryKindOfRecordIsAnnouncedWhereverItIsFreed)
{
    Listener l;
    l.WatchTree(tree);
    struct Case {
        const char *what;
        // Builds the record and returns its key with the action that frees it, so the key is known
        // before the record goes.
        std::function<std::pair<const void *, std::function<void()>>()> make;
    };
    const std::vector<Case> cases = {
        {"family", [&]() -> std::pair<const void *, std::function<void()>> {
             TFamily *f = addFamily(person(), person());
             return {RecordKey(f), [f] { delete f; }};
         }},
        {"repository merged away", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *keep = new TRepository(tree);
             auto *gone = new TRepository(tree);
             return {RecordKey(gone), [this, keep, gone] { tree->MergeRepository(keep, gone); }};
         }},
        {"medium dropped", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *m = new TMultimedia({}, tree);
             person()->AddMedium(m);
             return {RecordKey(m), [this, m] { tree->DropMedium(m); }};
         }},
        {"note", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *n = new TNote({}, tree);
             // DropNote leaves the note itself to the caller, hence the delete; the merge and
             // DropMedium cases above end their record without one.
             return {RecordKey(n), [this, n] { tree->DropNote(n); delete n; }};
         }},
        {"place", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *pl = new TLocation(tree);
             return {RecordKey(pl), [pl] { delete pl; }};
         }},
        {"task", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *t = new TTask(tree);
             return {RecordKey(t), [t] { delete t; }};
         }},
        {"submitter", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *s = new TSubmitter({}, tree);
             return {RecordKey(s), [s] { delete s; }};
         }},
        {"source", [&]() -> std::pair<const void *, std::function<void()>> {
             auto *s = new TSource(tree);
             return {RecordKey(s), [s] { delete s; }};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [key, free] = c.make();
        // Making the record comes first and clearing second: a new record may get the address of
        // one freed in an earlier case, and the old key would then pass for the new one.
        l.ended.clear();
        free();
        EXPECT_TRUE(l.ended.contains(key));
    }
}

TEST_F(RecordWatchTest, AFreedTreeAnnouncesItsEndOnceAndNotEachRecord)
{
    for (int i = 0; i < 50; ++i)
        addEvent(person(), evBIRT, 1900 + i);
    TIndividual *p = tree->INDIviduals.first();
    Listener a, b;
    a.WatchTree(tree);
    b.WatchTree(tree);
    TRecordRef<TIndividual> ref(p);
    TRecordRef<TIndividual> copy = ref;

    delete tree;
    tree = nullptr;

    EXPECT_EQ(a.treeEnds, 1);
    EXPECT_EQ(b.treeEnds, 1);
    // Fifty persons with a birth each went, yet no single record was announced, so a watcher has
    // to take TreeEnding as the end of every record it holds.
    EXPECT_TRUE(a.ended.isEmpty());
    EXPECT_EQ(a.WatchedTree(), nullptr);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(copy.Lost());
    // Re-aiming a guard and ending a watcher after their tree went touch nothing freed.
    ref.reset();
    a.WatchTree(nullptr);
}

TEST_F(RecordWatchTest, WatchersMayStopWatchingWhileTheyAreTold)
{
    TIndividual *p = person();
    auto second = std::make_unique<Listener>();
    Listener first;
    first.WatchTree(tree);
    second->WatchTree(tree);
    // The first one told frees the other: it must not be told afterwards.
    first.onEnding = [&](const void *) { second.reset(); };
    Listener *secondRaw = second.get();
    (void)secondRaw;
    // The person owns a name too, so the callback runs again after second is gone; resetting an
    // empty unique_ptr does nothing.
    delete p;
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(tree->WatcherCount(), 1);
    first.WatchTree(nullptr);
    EXPECT_EQ(tree->WatcherCount(), 0);
}

TEST_F(RecordWatchTest, GuardsFollowAssignmentAndLetGoWhenFreed)
{
    TIndividual *a = person();
    TIndividual *b = person();
    TRecordRef<TIndividual> ref(a);
    ref = b;
    delete a; // no longer guarded by ref
    EXPECT_EQ(ref.get(), b);
    EXPECT_FALSE(ref.Lost());
    {
        // Ends before b does, so the delete below must not write to a guard that is no longer
        // there.
        TRecordRef<TIndividual> shortLived(b);
    }
    delete b;
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(ref.Lost());
    // Assigning null is a choice and not a loss, so it clears the Lost mark left by the delete.
    ref = nullptr;
    EXPECT_FALSE(ref.Lost());
    // A record without a tree is held like a plain pointer.
    auto *loose = new TTask(nullptr);
    TRecordRef<TTask> looseRef(loose);
    EXPECT_EQ(looseRef.get(), loose);
    looseRef.reset();
    delete loose;
}

} // namespace

// A large tree is freed on a worker; everything that may still hold one of its
// records learns of the end first, on the caller's thread, and a small tree goes at once.
TEST_F(RecordWatchTest, ATreeFreedApartAnnouncesItsEndBeforeItReturns)
{
    for (const int persons : {10, 25000}) {
        SCOPED_TRACE(persons);
        auto *other = new TFamTree;
        // Made current so the test can see that FreeTreeApart also takes it out of that role;
        // CurrentTree() is null right after the call.
        SetCurrentTree(other);
        for (int i = 0; i < persons; ++i) {
            auto *p = new TIndividual(other);
            p->SetLastName(QStringLiteral("Lind"));
            addEvent(p, evBIRT, 1900 + i % 100);
        }
        // The count may include persons of other trees, so the test compares differences: this
        // value holds the persons just made, and live - persons is what was there before them.
        const int live = zolt::InstanceCounts::count(QStringLiteral("TIndividual"));
        Listener watcher;
        watcher.WatchTree(other);
        TRecordRef<TIndividual> ref(other->INDIviduals.first());

        FreeTreeApart(other);

        EXPECT_EQ(CurrentTree(), nullptr);
        EXPECT_EQ(watcher.treeEnds, 1);
        EXPECT_TRUE(watcher.ended.isEmpty());
        EXPECT_EQ(watcher.WatchedTree(), nullptr);
        EXPECT_EQ(ref.get(), nullptr);
        EXPECT_TRUE(ref.Lost());
        // With 10 persons the tree is gone when the call returns. With 25000 it may still be on
        // its way, so that count is checked after WaitForFreedTrees.
        if (persons < 1000) EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TIndividual")), live - persons);
        WaitForFreedTrees();
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TIndividual")), live - persons);
        // Letting go of the guard and the watcher touches nothing of the freed tree.
        ref.reset();
        watcher.WatchTree(nullptr);
    }
    SetCurrentTree(tree);
}
