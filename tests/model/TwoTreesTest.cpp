/*
 * Runs each test over two trees, once with the first tree current and once with none. Code that
 * falls back on the current tree then shows up as a change in the wrong tree in one run, or as
 * work without a tree in the other. The tests build records in either tree, change or free them,
 * and compare the record lists and modified flags of both.
 */
#include "TreeFixture.h"

// A second tree beside the current one (or with no tree current): records are
// built into, marked in and freed from the tree they belong to, never the
// current one.

using zolt::test::TreeTest;

namespace
{

class TwoTreesTest : public TreeTest, public ::testing::WithParamInterface<bool>
{
public:
    void SetUp() override
    {
        // The base set-up goes first: it takes the record counts before either tree exists, and it
        // makes its own tree current.
        TreeTest::SetUp();
        other = new TFamTree;
        // With the parameter set, no tree is current while the test runs.
        if (GetParam()) SetCurrentTree(nullptr);
    }
    void TearDown() override
    {
        // The second tree must be gone before the base teardown compares the record counts, or its
        // records would count as leaked.
        delete other;
        // Made current again so that the base teardown really tests that deleting the current tree
        // leaves none current.
        SetCurrentTree(tree);
        TreeTest::TearDown();
    }

    // Both flags cleared.
    void clearBoth()
    {
        tree->ClearModified();
        other->ClearModified();
    }

    TFamTree *other = nullptr;
};

} // namespace

TEST_P(TwoTreesTest, RecordsAndTheirPartsJoinTheTreeTheyAreBuiltInto)
{
    auto *indi = new TIndividual(other);
    auto *fam = new TFamily(other);
    auto *note = new TNote("@N1@", other);
    auto *medium = new TMultimedia("@M1@", other);
    auto *source = new TSource(other);
    auto *repo = new TRepository(other);
    auto *place = new TLocation(other);
    auto *subm = new TSubmitter("@U1@", other);

    // Constructing a record is enough to enter it in its tree's list. The tests do not delete
    // these records, as they are freed with the tree.
    EXPECT_EQ(other->INDIviduals, TIndividuals{indi});
    EXPECT_EQ(other->FAMilies, TFamilies{fam});
    EXPECT_EQ(other->Notes, TNotes{note});
    EXPECT_EQ(other->Multimedias, TMultimedias{medium});
    EXPECT_EQ(other->SOURces, TSources{source});
    EXPECT_EQ(other->REPOsitories, TRepositories{repo});
    EXPECT_EQ(other->Locations, TLocations{place});
    EXPECT_EQ(other->SUBMitters, TSubmitters{subm});
    for (const TRecord *rec :
         std::initializer_list<const TRecord *>{indi, fam, note, source, repo, place, subm})
        EXPECT_EQ(rec->Tree(), other);
    EXPECT_EQ(medium->Tree(), other);

    // Parts a record makes for itself take its tree.
    indi->SetLastName(QStringLiteral("Berg"));
    indi->SetPrimaryDateStr(evBIRT, QStringLiteral("1900"));
    indi->AddTypedEvent(evEVEN, QStringLiteral("Feast"));
    TName *alias = indi->NameAdd(namAlias, QStringLiteral("Hans /Berg/"));
    fam->SetInfo(QStringLiteral("NOTES[ADD].TEXT"), QStringLiteral("family note"));
    fam->SetInfo(QStringLiteral("SOURCES[ADD].PAGE"), QStringLiteral("p. 1"));
    // The family has no husband yet, so setting his name by path has to create the person, and in
    // the family's tree.
    fam->SetInfo(QStringLiteral("HUSB.LASTNAME"), QStringLiteral("Berg"));
    TTask *task = CreateIndiTask(indi, evBIRT);
    TLocation *town = other->Locations.GetItemByName(QStringLiteral("Ulm"), other);

    EXPECT_EQ(indi->NameGet(0)->Tree(), other);
    EXPECT_EQ(alias->Tree(), other);
    for (const TEvent *ev : indi->Events())
        EXPECT_EQ(ev->Tree(), other);
    EXPECT_EQ(fam->Note(0)->Tree(), other);
    EXPECT_EQ(fam->SourceCit(0)->Tree(), other);
    ASSERT_NE(fam->Husband, nullptr);
    EXPECT_EQ(fam->Husband->Tree(), other);
    EXPECT_EQ(task->Tree(), other);
    EXPECT_EQ(other->TASKs, TTasks{task});
    EXPECT_EQ(town->Tree(), other);
    // The place built above and "Ulm", which the lookup by name added because it was not there.
    EXPECT_EQ(other->Locations.size(), 2);

    EXPECT_TRUE(tree->INDIviduals.isEmpty() && tree->FAMilies.isEmpty() && tree->Notes.isEmpty() &&
                tree->Multimedias.isEmpty() && tree->SOURces.isEmpty() &&
                tree->REPOsitories.isEmpty() && tree->Locations.isEmpty() &&
                tree->SUBMitters.isEmpty() && tree->TASKs.isEmpty());
    // No flag was cleared before this, so setting up the fixture must not mark a tree either.
    EXPECT_FALSE(tree->Touched());
    EXPECT_TRUE(other->Touched());
}

TEST_P(TwoTreesTest, ChangesMarkTheTreeOfTheChangedRecord)
{
    auto *mine = new TIndividual(tree);
    auto *theirs = new TIndividual(other);
    auto *theirNote = new TNote({}, other);
    TEvent *theirBirth = TreeTest::addEvent(theirs, evBIRT, 1900);

    // Each change, made on the other tree's records, marks that tree only.
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"reference number", [&] { theirs->SetAutomatedRecordID(QStringLiteral("7")); }},
        {"name", [&] { theirs->SetFirstName(QStringLiteral("Anna")); }},
        {"name setter", [&] { theirs->NameGet(0)->SetLastname(QStringLiteral("Ost")); }},
        {"primary date", [&] { theirs->SetPrimaryDateStr(evDEAT, QStringLiteral("1950")); }},
        {"event field", [&] { theirBirth->SetAgency(QStringLiteral("Parish")); }},
        {"event date by path",
         [&] { theirBirth->SetInfo(QStringLiteral("DATE"), QStringLiteral("3 MAR 1901")); }},
        {"note", [&] { theirs->AddNote(theirNote); }},
        {"new medium", [&] { new TMultimedia({}, other); }},
        {"new record", [&] { new TSource(other); }},
        {"removed event", [&] { theirs->RemoveTypedEvent(evBIRT, QString()); }},
        {"freed record", [&] { delete new TRepository(other); }},
    };
    // The changes share their records and run in this order. "removed event" takes away the birth
    // that two earlier entries write to, so it has to stay behind them.
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        // The flag stays set from the change before, and without clearing it a change that marks
        // nothing would pass.
        clearBoth();
        change();
        EXPECT_TRUE(other->Touched());
        EXPECT_FALSE(tree->Touched());
    }

    // And the other way round.
    clearBoth();
    mine->SetFirstName(QStringLiteral("Karl"));
    mine->SetPrimaryDateStr(evBIRT, QStringLiteral("1890"));
    EXPECT_TRUE(tree->Touched());
    EXPECT_FALSE(other->Touched());
    // The record carries a modification value of its own besides the tree's flag.
    EXPECT_GT(mine->Modification(), 0);
}

TEST_P(TwoTreesTest, FreedRecordsLeaveOnlyTheirOwnTree)
{
    auto *mine = new TIndividual(tree);
    auto *theirs = new TIndividual(other);
    // The family joins the second tree through its husband. He is its only partner, so freeing him
    // later leaves it without any.
    auto *theirFamily = TreeTest::addFamily(theirs, nullptr);
    TTask *theirTask = CreateFamilyTask(theirFamily, evMARR);
    theirTask->autocheckrec = theirFamily; // goes with the family
    TTask *mineTask = CreateIndiTask(mine, evBIRT);
    mineTask->autocheckrec = theirFamily; // only the family's own tree is searched
    other->SetHomeIndividual(theirs);
    tree->SetHomeIndividual(mine);
    auto *mineToo = new TNote({}, tree);
    auto *theirNote = new TNote({}, other);

    // Freed while its tree lives on, so the note has to take itself off that tree's list, or the
    // tree would free it a second time.
    delete theirNote;
    EXPECT_TRUE(other->Notes.isEmpty());
    EXPECT_EQ(tree->Notes, TNotes{mineToo});

    // The person takes its family (left without partners) and that family's task along.
    delete theirs;
    EXPECT_TRUE(other->INDIviduals.isEmpty());
    EXPECT_TRUE(other->FAMilies.isEmpty());
    EXPECT_TRUE(other->TASKs.isEmpty());
    // This task outlives the family although it refers to it, because it stands in the first tree.
    EXPECT_EQ(tree->TASKs, TTasks{mineTask});
    // The pointer still holds the address of the freed family, so it is reset before the teardown
    // frees the task.
    mineTask->autocheckrec = nullptr;
    // The home person was the one just freed. The first tree's home person stays, as checked
    // below.
    EXPECT_EQ(other->HomeIndividual, nullptr);
    EXPECT_EQ(tree->INDIviduals, TIndividuals{mine});
    EXPECT_EQ(tree->HomeIndividual, mine);
}

// Bool() yields false and true, and the function turns them into readable test name endings: true
// becomes NoTreeCurrent. gtest needs these names to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(CurrentOrNone, TwoTreesTest, ::testing::Bool(), [](const auto &info) {
    return info.param ? std::string("NoTreeCurrent") : std::string("FirstTreeCurrent");
});
