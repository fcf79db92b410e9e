/*
 * Checks how duplicate persons are found in a family tree, either by a shared UID or by scoring
 * names, births and partners. Each test fills the fixture's tree with persons, runs a search over
 * it and inspects the resulting couples: who is kept, who is merged, how similar they are and
 * which method found them. Pairs that must be left out are tested as closely as those that must
 * appear. The last test joins the results of both searches, sorts them and drops the couples of
 * one person.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "people/MergeAutoSearch.h"

using zolt::test::TreeTest;

namespace
{

class MergeAutoSearchTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;

    // Creating the object is enough to enter it in the tree: nothing here adds it, yet the
    // searches over tree find it. Without a birth argument the person gets no birth date;
    // otherwise the text is passed on as written, including forms such as ABT 1850.
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"),
                               const char *birth = nullptr)
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        if (birth) p->SetPrimaryDateStr(evBIRT, QString::fromLatin1(birth));
        return p;
    }
    TMergeCouples similar()
    {
        TMergeCouples list;
        FindSimilarPersons(list, tree);
        return list;
    }
    // Accepts the pair in either order, so callers need not know which side the search keeps.
    static bool listed(const TMergeCouples &list, const TIndividual *a, const TIndividual *b)
    {
        for (const TMergeCouple &c : list)
            if ((c.keepindi == a && c.mergeindi == b) || (c.keepindi == b && c.mergeindi == a)) return true;
        return false;
    }
};

TEST_F(MergeAutoSearchTest, IdenticalUIDsMakeCertainCouples)
{
    TIndividual *a = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *other = person(QStringLiteral("Schulz"), QStringLiteral("Eva"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Maier"), QStringLiteral("Johann"));
    a->CreateUID();
    other->CreateUID();
    // b carries the copied UID plus one of its own, so a single match among several must be
    // enough. The names differ, which leaves the UID as the only link.
    b->AddUID(a->GetUID(0));
    b->CreateUID();
    TMergeCouples list;
    FindIdenticalUIDs(list, tree);
    ASSERT_EQ(list.size(), 1);
    // The later person is kept here, while the similarity tests below expect the earlier one to be
    // kept.
    EXPECT_EQ(list[0].keepindi, b);
    EXPECT_EQ(list[0].mergeindi, a);
    EXPECT_EQ(list[0].similarity, 100);
    EXPECT_EQ(list[0].method, methodGUID);
    EXPECT_FALSE(list[0].siblings);
}

TEST_F(MergeAutoSearchTest, ScoresOnlyPlausiblePairs)
{
    TIndividual *grandfather = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1800");
    TIndividual *son = person(QStringLiteral("Meier"), QStringLiteral("Karl"), QStringLiteral("M"), "1825");
    // Same name and sex as the grandfather, born 5 years later, with a partner of the same name:
    // only the descent through Karl rules the pair out.
    TIndividual *grandson = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1805");
    auto marry = [this](TIndividual *p) {
        addFamily(p, person(QStringLiteral("Weber"), QStringLiteral("Anna"), QStringLiteral("F")));
    };
    // The marriages must come before the addChild calls, because GetMarriage(0) needs the
    // grandfather's family to exist.
    marry(grandfather);
    marry(grandson);
    addChild(grandfather->GetMarriage(0), son);
    addChild(addFamily(son, nullptr), grandson);

    // The reference for the four persons below. 1858 is 8 years away and passes, 1862 is 12 away
    // and fails; the other two were born within a year of him, so sex or first name alone must
    // exclude them.
    TIndividual *hans1850 = person(QStringLiteral("Meier"), QStringLiteral("Hans Peter"), QStringLiteral("M"), "ABT 1850");
    TIndividual *hans1858 = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("-"), "ABT 1858");
    TIndividual *hans1862 = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "ABT 1862");
    TIndividual *hanna = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("F"), "1851");
    TIndividual *fritz = person(QStringLiteral("Meier"), QStringLiteral("Fritz"), QStringLiteral("M"), "1850");

    TMergeCouples list = similar();
    EXPECT_TRUE(listed(list, hans1850, hans1858)) << "unknown sex matches either";
    EXPECT_FALSE(listed(list, hans1850, hans1862)) << "midpoints 12 years apart";
    EXPECT_FALSE(listed(list, hans1850, hanna)) << "a man and a woman";
    EXPECT_FALSE(listed(list, hans1850, fritz)) << "other first names";
    EXPECT_FALSE(listed(list, grandfather, grandson)) << "one descends from the other";
    // A search must not leave its processing mark on a person, whether or not that person ended up
    // in a couple.
    for (TIndividual *p : tree->INDIviduals) EXPECT_FALSE(p->IsProcessing());

    hans1850->SetDistinctFrom(hans1858);
    hans1858->SetDistinctFrom(hans1850);
    EXPECT_FALSE(listed(similar(), hans1850, hans1858)) << "marked as distinct";
}

TEST_F(MergeAutoSearchTest, SimilarityRunsFromZeroAtTheThreshold)
{
    // Base 2 (same word, close births), first names 1 of 1, partners 0 of 1: 3 of 4.
    TIndividual *a = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1850");
    TIndividual *b = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1851");
    // The partners have no surname and different first names, so they form no couple themselves
    // and the list holds exactly one.
    addFamily(a, person(QString(), QStringLiteral("Anna"), QStringLiteral("F")));
    addFamily(b, person(QString(), QStringLiteral("Berta"), QStringLiteral("F")));
    TMergeCouples list = similar();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].keepindi, a);
    EXPECT_EQ(list[0].mergeindi, b);
    // 3 of 4 is a raw score of 75, which just reaches the threshold and is reported as 0. A listed
    // couple can therefore have similarity 0.
    EXPECT_EQ(list[0].similarity, 0);
    EXPECT_EQ(list[0].method, methodSIM);
    // ScorePair is called directly here, so the test has to prepare both persons before it and
    // finish them afterwards.
    a->PrepareForProcessing();
    b->PrepareForProcessing();
    EXPECT_EQ(ScorePair(QStringLiteral("Meier"), QStringLiteral("Meier"), a, true, false, b), 75);
    // Both persons are still called Meier: the surname words count as passed in, and the differing
    // word alone takes the result from 75 to 0.
    EXPECT_EQ(ScorePair(QStringLiteral("Meier"), QStringLiteral("Maier"), a, true, false, b), 0);
    a->FinishProcessing();
    b->FinishProcessing();
}

TEST_F(MergeAutoSearchTest, ShortParticlesOfLongSurnamesAreIgnored)
{
    TIndividual *rosa1 = person(QStringLiteral("de la Rosa"), QStringLiteral("Maria"), QStringLiteral("F"), "1850");
    TIndividual *rosa2 = person(QStringLiteral("Rosa"), QStringLiteral("Maria"), QStringLiteral("F"), "1851");
    // Shares first name, sex and birth year with rosa1, so the pair would be listed if the
    // particle in "de la Rosa" counted as a surname word.
    TIndividual *la = person(QStringLiteral("la"), QStringLiteral("Maria"), QStringLiteral("F"), "1850");
    TIndividual *li1 = person(QStringLiteral("Li"), QStringLiteral("Wei"), QStringLiteral("M"), "1900");
    TIndividual *li2 = person(QStringLiteral("Li"), QStringLiteral("Wei"), QStringLiteral("M"), "1901");
    const TMergeCouples list = similar();
    EXPECT_TRUE(listed(list, rosa1, rosa2));
    EXPECT_FALSE(listed(list, rosa1, la));
    EXPECT_TRUE(listed(list, li1, li2)) << "a surname of one short word is kept";
}

TEST_F(MergeAutoSearchTest, CouplesAreOrderedAndDroppedWithTheirPerson)
{
    TIndividual *father = person(QStringLiteral("Meier"), QStringLiteral("Karl"), QStringLiteral("M"), "1820");
    TFamily *parents = addFamily(father, nullptr);
    TIndividual *s1 = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1850");
    // Equal to s1 in name, sex and birth year, yet this couple must sort last because both have
    // the same parents.
    TIndividual *s2 = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1850");
    addChild(parents, s1);
    addChild(parents, s2);
    TIndividual *x1 = person(QStringLiteral("Weber"), QStringLiteral("Otto"), QStringLiteral("M"), "1870");
    TIndividual *x2 = person(QStringLiteral("Weber"), QStringLiteral("Otto"), QStringLiteral("M"), "1871");
    TIndividual *u1 = person(QStringLiteral("Zander"), QStringLiteral("Ida"), QStringLiteral("F"));
    TIndividual *u2 = person(QStringLiteral("Zander"), QStringLiteral("Ida"), QStringLiteral("F"));
    u1->CreateUID();
    u2->AddUID(u1->GetUID(0));

    TMergeCouples list;
    FindIdenticalUIDs(list, tree);
    // Each search delivers its own result, so sorting has to wait until both are in one list.
    list.append(similar());
    SortMergeCouples(list);
    // A lower bound only: u1 and u2 also share their names, and the test leaves open whether the
    // similarity search lists them a second time.
    ASSERT_GE(list.size(), 3);
    EXPECT_EQ(list[0].method, methodGUID);
    EXPECT_EQ(list[0].keepindi, u2);
    EXPECT_EQ(list[1].keepindi, x1);
    EXPECT_FALSE(list[1].siblings);
    EXPECT_EQ(list.last().keepindi, s1);
    EXPECT_TRUE(list.last().siblings);

    // x2 is on the merge side of its couple; couples without x2 must survive.
    DropCouplesWith(list, x2);
    EXPECT_FALSE(listed(list, x1, x2));
    EXPECT_TRUE(listed(list, s1, s2));
}

} // namespace
