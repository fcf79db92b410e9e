/*
 * Checks how two persons in a tree are related: the German name of the relation, its degree,
 * ancestor numbers, birth estimates and whether someone counts as living. Small trees built by
 * hand pin exact answers. Generated trees compare searches with each other: a plain list scan
 * written here is the yardstick for FindClosestLinkingFamily, and that in turn is the yardstick
 * for TRelationSearchTo, which serves many persons against one target. Both comparisons also cover
 * which of several equally close links is chosen, so the order in which a search meets its
 * candidates matters.
 */
#include "model/GEDCOMclassesRelation.h"
#include "tests/model/TreeFixture.h"

#include <QDateTime>
#include <limits>
#include <random>

using zolt::test::TreeTest;

namespace
{

class RelationTest : public TreeTest
{
protected:
    TIndividual *person(TGender sex)
    {
        auto *p = new TIndividual;
        p->Fsex = sex;
        return p;
    }
    // A family of father and mother with the given children.
    TFamily *family(TIndividual *h, TIndividual *w, std::initializer_list<TIndividual *> kids)
    {
        TFamily *fam = addFamily(h, w);
        for (TIndividual *k : kids)
            addChild(fam, k);
        return fam;
    }
};

} // namespace

// ggg - gg+ggm -> gf+gm, gu; gf+gm -> father, uncle; gu -> guc -> second cousin;
// father+mother -> me, brother, adopted; father+second wife -> half-brother;
// uncle -> cousin; brother+his wife; me+wife -> son -> grandson -> ggson -> gggson.
TEST_F(RelationTest, NamesAndDegreesOverAFamilyTree)
{
    auto *ggg = person(male), *gg = person(male), *ggm = person(female);
    auto *gf = person(male), *gm = person(female), *gu = person(male), *guc = person(female);
    auto *secondCousin = person(male), *father = person(male), *mother = person(female);
    auto *uncle = person(male), *cousin = person(male), *me = person(male);
    auto *brother = person(male), *brotherWife = person(female), *sister = person(female);
    auto *half = person(male), *secondWife = person(female), *adopted = person(male);
    auto *wife = person(female), *son = person(male), *grandson = person(male);
    auto *ggson = person(male), *gggson = person(male), *unknown = person(sexunknown);

    family(ggg, nullptr, {gg});
    family(gg, ggm, {gf, gu});
    family(gu, nullptr, {guc});
    family(nullptr, guc, {secondCousin});
    family(gf, gm, {father, uncle});
    family(uncle, nullptr, {cousin});
    TFamily *parents = family(father, mother, {me, brother, sister});
    // family() passes no kind of relation, so the adoption is entered by hand and from both ends:
    // the family lists the child and the child lists the family.
    parents->Children->Add(adopted, csAdoptive, csAdoptive);
    adopted->AddParents(parents);
    family(father, secondWife, {half});
    family(brother, brotherWife, {});
    TFamily *marriage = family(me, wife, {son});
    family(son, nullptr, {grandson});
    family(grandson, nullptr, {ggson});
    family(ggson, nullptr, {gggson, unknown});

    struct Case {
        TIndividual *who;
        const char *name;
        int degree;
    };
    // The first number in brackets is how far who is from the link, the second how far me is, and
    // i marks a side reached through a partner. The degree is their sum. For guc the link is the
    // family of gg and ggm: she is 2 steps below it, me 3, so 2-3 and degree 5.
    const Case cases[] = {
        {me, "selbst [0-0-M]", 0},
        {wife, "Ehefrau [0-0-F]", 0},
        {father, "Vater [0-1-M]", 1},
        {mother, "Mutter [0-1-F]", 1},
        {gm, "Großmutter [0-2-F]", 2},
        {gg, "Urgroßvater [0-3-M]", 3},
        {ggg, "Ur(x2)-großvater [0-4-M]", 4},
        {son, "Sohn [1-0-M]", 1},
        {grandson, "Enkelsohn [2-0-M]", 2},
        {ggson, "Urenkelsohn [3-0-M]", 3},
        {gggson, "Ur(x2)-enkelsohn [4-0-M]", 4},
        {unknown, "Ur(x2)-enkelkind [4-0--]", 4},
        {brother, "Bruder [1-1-M]", 2},
        {sister, "Schwester [1-1-F]", 2},
        {half, "Halbbruder [1-1-M-HALF]", 2},
        {brotherWife, "Schwägerin [1i-1-F]", 2},
        {uncle, "Onkel [1-2-M]", 3},
        {gu, "Großonkel [1-3-M]", 4},
        {cousin, "Cousin [2-2-M]", 4},
        {secondCousin, "Cousin 2. Grades [3-3-M]", 6},
        {guc, "Tante 2. Grades [2-3-F]", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.who->RelationName(me), QString::fromUtf8(c.name));
        EXPECT_EQ(c.who->RelationDegree(me), c.degree);
    }
    // The other way round.
    EXPECT_EQ(me->RelationName(uncle), QStringLiteral("Neffe [2-1-M]"));
    EXPECT_EQ(me->RelationName(gu), QStringLiteral("Großneffe [3-1-M]"));
    EXPECT_EQ(me->RelationName(wife), QStringLiteral("Ehemann [0-0-M]"));
    // In-law and step relations: the in-law mark sits on the side reached through a
    // partner, and either side's mark selects the word.
    struct Seen {
        TIndividual *who, *from;
        const char *name;
    };
    // In the row for me and secondWife, me is 1 below father and father is her partner, hence
    // 1-0i. In the last row both sides pass through a partner and both carry the mark.
    const Seen inlaws[] = {
        {wife, father, "Schwiegertochter [1i-0-F]"},
        {father, wife, "Schwiegervater [0-1i-M]"},
        {brotherWife, mother, "Schwiegertochter [1i-0-F]"},
        {me, secondWife, "Stiefsohn [1-0i-M-HALF]"},
        {secondWife, me, "Stiefmutter [0i-1-F-HALF]"},
        {wife, secondWife, "Schwiegertochter [1i-0i-F-HALF]"},
    };
    for (const Seen &c : inlaws)
        EXPECT_EQ(c.who->RelationName(c.from), QString::fromUtf8(c.name)) << c.name;
    marriage->MarriageStatus = msUnmarried;
    EXPECT_EQ(wife->RelationName(me), QStringLiteral("Partnerin [0-0-F]"));

    // Adoption is not a blood link.
    EXPECT_EQ(adopted->RelationDegree(me), -1);
    EXPECT_EQ(adopted->RelationName(me), QString());
    EXPECT_EQ(me->RelationDegree(nullptr), -1);
    EXPECT_EQ(me->RelationName(nullptr), QString());

    EXPECT_TRUE(me->IsSiblingOf(brother));
    EXPECT_FALSE(me->IsSiblingOf(half));
    EXPECT_TRUE(me->IsDescendentOf(gg, 99));
    // gg is three generations up, by way of father and gf, so a limit of 2 stops short of him.
    EXPECT_FALSE(me->IsDescendentOf(gg, 2));
    EXPECT_FALSE(me->IsDescendentOf(uncle, 99));
}

TEST_F(RelationTest, TwinsShareYearAndMonthOfBirth)
{
    auto *a = person(male), *b = person(female), *c = person(male);
    family(person(male), person(female), {a, b, c});
    addEvent(a, evBIRT, 1900, 5, 1);
    addEvent(b, evBIRT, 1900, 5, 2);
    addEvent(c, evBIRT, 1900, 6, 1);
    // Born on 1 and 2 May: the day may differ, the month may not, as c in June shows.
    EXPECT_TRUE(a->IsTwinOf(b));
    EXPECT_FALSE(a->IsTwinOf(c));
}

TEST_F(RelationTest, KekuleNumbers)
{
    auto *root = person(male), *father = person(male), *mother = person(female);
    auto *fm = person(female), *ff = person(male);
    family(father, mother, {root});
    family(ff, fm, {father});
    EXPECT_EQ(root->GetKekule(root, 99), 1u);
    // A father has twice the number of his child and a mother one more than that: ff is 2 * 2 = 4,
    // fm is 5. Zero means no ancestor within the limit.
    EXPECT_EQ(father->GetKekule(root, 99), 2u);
    EXPECT_EQ(mother->GetKekule(root, 99), 3u);
    EXPECT_EQ(ff->GetKekule(root, 99), 4u);
    EXPECT_EQ(fm->GetKekule(root, 99), 5u);
    EXPECT_EQ(fm->GetKekule(root, 1), 0u);
    EXPECT_EQ(root->GetKekule(father, 99), 0u);
    // The odd number comes from her place as the wife in the family and not from her sex.
    mother->Fsex = sexunknown;
    EXPECT_EQ(mother->GetKekule(root, 99), 3u);
}

TEST_F(RelationTest, KekuleStopsBeforeItWouldOverflow)
{
    // A line of 70 mothers: the number of the 63rd is 2^64 - 1, beyond that none fits.
    QList<TIndividual *> line{person(female)};
    for (int i = 1; i <= 70; ++i) {
        line.append(person(female));
        family(nullptr, line.last(), {line.at(i - 1)});
    }
    // The nth mother has the number 2^(n+1) - 1. For n = 64 that needs 65 bits, so the answer is 0
    // and not a wrapped number.
    EXPECT_EQ(line.at(63)->GetKekule(line.first(), 99), std::numeric_limits<quint64>::max());
    EXPECT_EQ(line.at(64)->GetKekule(line.first(), 99), 0u);
    EXPECT_EQ(line.at(70)->GetKekule(line.first(), 999), 0u);
}

TEST_F(RelationTest, PaternalListEndsAtARepeatedFather)
{
    auto *a = person(male), *b = person(male), *c = person(male);
    family(b, nullptr, {a});
    family(c, nullptr, {b});
    family(b, nullptr, {c}); // b is wrongly his own grandfather
    // The walk goes a, b, c and finds b again; without a stop there it would go round forever. The
    // list belongs to the caller.
    TIndividuals *list = a->CreatePaternalList();
    EXPECT_EQ(*list, (TIndividuals{b, c}));
    delete list;
}

TEST_F(RelationTest, BirthEstimates)
{
    struct Case {
        TGender sex;
        int lo, hi;
    };
    // A child born in 1900 puts a father's birth 60 to 15 years earlier, 1840 to 1885, and a
    // mother's 50 to 15. With an unknown sex the child narrows nothing and the widest range stays.
    for (const Case c :
         {Case{male, 1840, 1885}, Case{female, 1850, 1885}, Case{sexunknown, -9999, 9999}}) {
        auto *p = person(c.sex);
        auto *child = person(male);
        addEvent(child, evBIRT, 1900);
        family(c.sex == female ? nullptr : p, c.sex == female ? p : nullptr, {child});
        int lo = 0, hi = 0;
        p->EstimateBirthRange(p, lo, hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    auto *married = person(male);
    addEvent(addFamily(married, nullptr), evMARR, 1880);
    int lo = 0, hi = 0;
    // A marriage in 1880 allows births from 100 to 16 years before it. The estimated year is the
    // middle, (1780 + 1864) / 2 = 1822.
    married->EstimateBirthRange(married, lo, hi);
    EXPECT_EQ(lo, 1780);
    EXPECT_EQ(hi, 1864);
    EXPECT_EQ(married->EstimateBirthYear(married), 1822);
}

TEST_F(RelationTest, LivingReadsTheReplaceableClock)
{
    // A fixed date makes ages exact: at this clock the one born in 1909 is about 111 and the one
    // born in 1920 about 100.
    zolt::Clock::setSource([] { return QDateTime(QDate(2020, 6, 1), QTime(12, 0)); });
    auto *undated = person(male);
    EXPECT_TRUE(undated->living()); // nothing to estimate from
    addEvent(undated, evDEAT);
    EXPECT_FALSE(undated->living()); // a recorded death, even without a date
    auto *old = person(male);
    addEvent(old, evBIRT, 1909);
    EXPECT_FALSE(old->living());
    auto *hundred = person(female);
    addEvent(hundred, evBIRT, 1920);
    EXPECT_TRUE(hundred->living());
    addEvent(hundred, evBURI);
    EXPECT_FALSE(hundred->living());
    zolt::Clock::setSource([] { return QDateTime(QDate(2025, 6, 1), QTime(12, 0)); });
    EXPECT_TRUE(person(male)->living());
    EXPECT_FALSE(hundred->living());
}

// Implex: first cousins marry, so their child reaches the shared grandparents along
// both of its parents' lines. Every answer takes the closer line.
TEST_F(RelationTest, ImplexTakesTheCloserLine)
{
    auto *gf = person(male), *gm = person(female), *sonA = person(male), *wifeA = person(female);
    auto *daughterB = person(female), *husbandB = person(male);
    auto *cousin1 = person(male), *cousin2 = person(female), *kid = person(female);
    family(gf, gm, {sonA, daughterB});
    family(sonA, wifeA, {cousin1});
    family(husbandB, daughterB, {cousin2});
    family(cousin1, cousin2, {kid});

    struct Case {
        TIndividual *who;
        quint64 kekule;
        const char *name;
        int degree;
    };
    // Both lines to gf are three generations long: cousin1 2, sonA 4, gf 8 and cousin2 3,
    // daughterB 7, gf 14. The lower number is given.
    const Case cases[] = {
        {cousin1, 2, "Vater [0-1-M]", 1},
        {cousin2, 3, "Mutter [0-1-F]", 1},
        {sonA, 4, "Großvater [0-2-M]", 2},
        {wifeA, 5, "Großmutter [0-2-F]", 2},
        {husbandB, 6, "Großvater [0-2-M]", 2},
        {daughterB, 7, "Großmutter [0-2-F]", 2},
        // 8 through the father, 14 through the mother; 9 against 15.
        {gf, 8, "Urgroßvater [0-3-M]", 3},
        {gm, 9, "Urgroßmutter [0-3-F]", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.who->GetKekule(kid, 99), c.kekule);
        EXPECT_EQ(c.who->RelationName(kid), QString::fromUtf8(c.name));
        EXPECT_EQ(c.who->RelationDegree(kid), c.degree);
    }
    EXPECT_EQ(kid->RelationName(gf), QStringLiteral("Urenkeltochter [3-0-F]"));
    // The cousins are partners first: their own family is the closest link.
    EXPECT_EQ(cousin2->RelationName(cousin1), QStringLiteral("Ehefrau [0-0-F]"));
    EXPECT_TRUE(kid->IsDescendentOf(gm, 99));
    // Goes from father to father, so husbandB, reached through cousin2, is not in it.
    TIndividuals *line = kid->CreatePaternalList();
    EXPECT_EQ(*line, (TIndividuals{cousin1, sonA, gf}));
    delete line;
}

namespace
{

// Gives the earliest entry, or -1. The search below adds partners without looking for an earlier
// entry, so the first match is the one that counts.
int firstIndex(const QList<TIndiDist> &l, const TIndividual *p)
{
    for (int i = 0; i < l.size(); ++i)
        if (l[i].indi == p) return i;
    return -1;
}

int firstIndex(const QList<TFamilyDist> &l, const TFamily *f)
{
    for (int i = 0; i < l.size(); ++i)
        if (l[i].fam == f) return i;
    return -1;
}

// Adoptive and foster links don't count as blood; csUnknown does, so a child entered without a
// definite kind still links.
bool blood(TChildRelation r)
{
    return r == csUnknown || r == csGenetic || r == csUnsecured;
}

// The plain list-scanning search the hashed one replaced: the reference of its answers.
TFamilyRelation referenceLink(const TIndividual *a, const TIndividual *b)
{
    TFamilyRelation none;
    none.dist1 = none.dist2 = -1;
    // A person is linked to itself at distance 0 with no family. This has to come before the
    // search, which would answer a married person with one of their own families.
    if (a == b) return {nullptr, const_cast<TIndividual *>(a), 0, 0, 0, false, false};
    TIndiDistList p1;
    TFamilyDistList f1;
    p1.Add(a, 0, false);
    for (int i = 0; i < a->MarriageCount(); ++i) f1.Add(a->GetMarriage(i), 0, false);
    for (int i = 0; i < a->MarriageCount(); ++i)
        if (const TIndividual *p = a->married_to(i)) p1.Add(p, 0, true);
    // p1 grows while it is read, which makes it a queue: nearer persons are read before farther
    // ones, so the first distance stored for someone is the shortest.
    for (int k = 0; k < p1.size(); ++k) {
        // A copy, as the Add calls below may move the list's storage.
        const TIndiDist e = p1.at(k);
        for (int i = 0; i < e.indi->ChildOfFamilies.size(); ++i) {
            const TFamily *fam = e.indi->ChildOfFamilies.at(i);
            const bool fl = blood(e.indi->GetFatherRel(i)), ml = blood(e.indi->GetMotherRel(i));
            // A family becomes a link when the child is blood to both partners. The parents are
            // queued as well, alone when just one is blood, and someone already listed isn't
            // queued again, which ends loops in the data.
            if (fl && ml) f1.Add(fam, e.dist + 1, e.inlaw);
            if (fam->Husband && fl && firstIndex(p1, fam->Husband) < 0)
                p1.Add(fam->Husband, e.dist + 1, e.inlaw);
            if (fam->wife && ml && firstIndex(p1, fam->wife) < 0)
                p1.Add(fam->wife, e.dist + 1, e.inlaw);
        }
    }
    TIndiDistList p2;
    p2.Add(b, 0, false);
    for (int i = 0; i < b->MarriageCount(); ++i)
        if (const TIndividual *p = b->married_to(i)) p2.Add(p, 0, true);
    TFamilyRelationList c;
    // If b is a partner in a family that a already reaches, that settles it and the climb from b
    // is skipped. For b the father of a, the family has distance 1 for a and 0 for b.
    for (int i = 0; i < b->MarriageCount(); ++i)
        if (const int at = firstIndex(f1, b->GetMarriage(i)); at >= 0)
            c.Add(b->GetMarriage(i), nullptr, f1[at].dist, 0, f1[at].inlaw, false);
    const bool viaMarriage = !c.isEmpty();
    for (int k = 0; !viaMarriage && k < p2.size(); ++k) {
        const TIndiDist e = p2.at(k);
        // Beyond a meeting point b's side doesn't climb on: ancestors further up that line would
        // be farther links.
        if (const int at = firstIndex(p1, e.indi); at >= 0) {
            c.Add(nullptr, const_cast<TIndividual *>(e.indi), p1[at].dist, e.dist, p1[at].inlaw,
                  e.inlaw);
            continue;
        }
        for (int i = 0; i < e.indi->ChildOfFamilies.size(); ++i) {
            TFamily *fam = e.indi->ChildOfFamilies.at(i);
            const bool fl = blood(e.indi->GetFatherRel(i)), ml = blood(e.indi->GetMotherRel(i));
            if (fl && ml) {
                // A hit on the family stands for the couple, so its partners aren't queued from
                // here. Half-brothers miss at this point, since their families differ, and meet
                // later at the shared father with 1 and 1.
                if (const int at = firstIndex(f1, fam); at >= 0) {
                    c.Add(fam, nullptr, f1[at].dist, e.dist + 1, f1[at].inlaw, e.inlaw);
                    continue;
                }
            }
            if (fam->Husband && fl && firstIndex(p2, fam->Husband) < 0)
                p2.Add(fam->Husband, e.dist + 1, e.inlaw);
            if (fam->wife && ml && firstIndex(p2, fam->wife) < 0)
                p2.Add(fam->wife, e.dist + 1, e.inlaw);
        }
    }
    if (c.isEmpty()) return none;
    // std::sort gives no promise about equal elements, so the order of the Add calls above can
    // decide between links of the same degree. Keep it when changing this function.
    std::sort(c.begin(), c.end(), CompareRelationsByDegree);
    return c.first();
}

} // namespace

// A random tree with remarriages, cousin marriages, adoptions and half siblings: every
// pair is answered as the list-scanning search answered it.
TEST_F(RelationTest, HashedSearchAnswersAsTheListScan)
{
    // A fixed seed, so a failing pair comes back in the next run. The upper bits are used because
    // the low bits of such a generator repeat after short cycles.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    QList<TIndividual *> people;
    for (int i = 0; i < 12; ++i) people.append(person(i % 2 ? female : male));
    const TChildRelation rels[] = {csGenetic, csGenetic, csGenetic, csAdoptive, csUnknown, csFoster};
    for (int round = 0; round < 400 && people.size() < 150; ++round) {
        TIndividual *h = people[next(int(people.size()))];
        TIndividual *w = people[next(int(people.size()))];
        // A round that draws an unfit pair is dropped, so people may stop short of 150 when the
        // rounds run out.
        if (h == w || h->Fsex != male || w->Fsex != female) continue;
        TFamily *fam = addFamily(next(7) ? h : nullptr, w);
        for (int k = next(4); k > 0; --k) {
            TIndividual *kid = person(next(2) ? female : male);
            fam->Children->Add(kid, rels[next(6)], rels[next(6)]);
            kid->AddParents(fam);
            people.append(kid);
        }
    }
    // Keeps the comparison from passing on a tree that hardly grew.
    ASSERT_GT(people.size(), 60);
    int linked = 0;
    for (const TIndividual *a : people)
        for (const TIndividual *b : people) {
            const TFamilyRelation want = referenceLink(a, b);
            TFamilyRelation got;
            a->FindClosestLinkingFamily(b, true, got.fam, got.indi, got.dist1, got.dist2,
                                        got.inlaw1, got.inlaw2);
            ASSERT_TRUE(want.fam == got.fam && want.indi == got.indi && want.dist1 == got.dist1 &&
                        want.dist2 == got.dist2 && want.inlaw1 == got.inlaw1 &&
                        want.inlaw2 == got.inlaw2)
                << people.indexOf(a) << " to " << people.indexOf(b);
            linked += got.fam || got.indi;
        }
    // Each person is linked to itself, which gives people.size() hits for free; asking for more
    // than four times that shows real links were compared.
    EXPECT_GT(linked, int(people.size()) * 4);
}

namespace
{

// Pointers compare by identity, so two answers are equal when they name the same family or person,
// not one that looks alike.
struct LinkAnswer {
    TFamily *fam = nullptr;
    TIndividual *indi = nullptr;
    int d1 = 0, d2 = 0;
    bool inlaw1 = false, inlaw2 = false;
    bool operator==(const LinkAnswer &) const = default;
};

LinkAnswer singleSearch(const TIndividual *from, const TIndividual *to)
{
    LinkAnswer a;
    from->FindClosestLinkingFamily(to, true, a.fam, a.indi, a.d1, a.d2, a.inlaw1, a.inlaw2);
    return a;
}

// A small random tree thick with equally close links: few founders, so cousins marry
// (pedigree loops); second and third partners (half-siblings, step relations, in-laws);
// a partner married twice; adoptive and foster links; a person listed twice in the
// families of its parents; a family without a partner; and a family listed as the
// marriage of someone who is neither of its spouses, and a child recorded as its
// parent's partner (broken links).
std::vector<TIndividual *> denseTree(unsigned seed)
{
    std::mt19937 rnd(seed);
    // n must not be 0: from() tests for an empty row first, and all holds the founders by the time
    // it is drawn from.
    auto pick = [&](size_t n) { return size_t(rnd() % n); };
    std::vector<TIndividual *> all;
    const int generations = 6 + int(seed % 4) * 2;
    std::vector<std::vector<TIndividual *>> men{size_t(generations)}, women{size_t(generations)};
    auto newPerson = [&](int g) {
        auto *p = new TIndividual;
        // One in nine is of unknown sex and is filed with the men, so such a person can become a
        // husband in later draws.
        p->Fsex = rnd() % 9 == 0 ? sexunknown : rnd() % 2 ? male : female;
        (p->Fsex == female ? women : men)[size_t(g)].push_back(p);
        all.push_back(p);
        return p;
    };
    for (int i = 0; i < (seed % 5 == 0 ? 12 : 6); ++i) newPerson(0);
    for (int g = 1; g < generations; ++g) {
        // Every fifth tree is wider: a person's side then meets the other's in many places.
        const int families = (seed % 5 == 0 ? 8 : 3) + int(pick(3));
        for (int f = 0; f < families; ++f) {
            // Parents from the last generation, now and then from the one before.
            const int pg = g >= 2 && rnd() % 4 == 0 ? g - 2 : g - 1;
            auto from = [&](std::vector<TIndividual *> &v) {
                return v.empty() || rnd() % 10 == 0 ? nullptr : v[pick(v.size())];
            };
            TIndividual *h = from(men[size_t(pg)]);
            TIndividual *w = from(women[size_t(pg)]);
            // A family needs someone in it. The substitute is drawn from everyone made so far, so
            // the husband's place may go to a person of another generation or sex.
            if (!h && !w) h = all[pick(all.size())];
            TFamily *fam = zolt::test::TreeTest::addFamily(h, w);
            if (h && w && rnd() % 8 == 0) zolt::test::TreeTest::addFamily(h, w);
            if (rnd() % 12 == 0) all[pick(all.size())]->AddMarriage(fam);
            const int kids = 1 + int(pick(3));
            for (int k = 0; k < kids; ++k) {
                TIndividual *kid = newPerson(g);
                const TChildRelation rels[] = {csGenetic, csGenetic, csGenetic, csUnknown,
                                               csAdoptive, csFoster, csUnsecured};
                fam->Children->Add(kid, rels[pick(7)], rels[pick(7)]);
                kid->AddParents(fam);
                if (rnd() % 15 == 0) {
                    // The second entry is genetic on both sides whatever the first was, so the
                    // same family can show up for the child once as adoptive and once as genetic.
                    fam->Children->Add(kid, csGenetic, csGenetic);
                    kid->AddParents(fam);
                }
                // A loop through the data: a child recorded as its parent's partner.
                if (rnd() % 25 == 0 && (h || w))
                    zolt::test::TreeTest::addFamily(kid->Fsex == female ? (h ? h : kid) : kid,
                                                    kid->Fsex == female ? kid : (w ? w : kid));
            }
        }
    }
    return all;
}

} // namespace

// One search from a chart's person answers for every box exactly as each box's own
// search does, on trees where many links are equally close and the choice among them
// depends on the order the single search meets them.
TEST_F(RelationTest, SharedSearchAnswersAsEachPersonsOwn)
{
    int compared = 0, linked = 0, directionMatters = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<TIndividual *> all = denseTree(seed);
        for (const TIndividual *target : all) {
            const TRelationSearchTo shared(target);
            for (const TIndividual *p : all) {
                // Searches from the person to the target; the shared search has to make this
                // direction's choice although it is built around the target.
                const LinkAnswer own = singleSearch(p, target);
                LinkAnswer got;
                shared.Find(p, got.fam, got.indi, got.d1, got.d2, got.inlaw1, got.inlaw2);
                auto at = [&](const TIndividual *x) { return std::find(all.begin(), all.end(), x) - all.begin(); };
                ASSERT_EQ(got, own) << "person " << at(p) << " target " << at(target);
                ASSERT_EQ(p->RelationName(shared), p->RelationName(target));
                ASSERT_EQ(p->RelationDegree(shared), p->RelationDegree(target));
                ++compared;
                if (own.fam || own.indi) ++linked;
                // The same pair asked from the other end, with the sides swapped back to be
                // comparable. A different answer means the choice depends on the direction.
                LinkAnswer back = singleSearch(target, p);
                std::swap(back.d1, back.d2);
                std::swap(back.inlaw1, back.inlaw2);
                if ((own.fam || own.indi) && !(back == own)) ++directionMatters;
            }
        }
    }
    // The trees hold what the comparison is about: links found, and choices that a search
    // started from the other side would make differently.
    EXPECT_GT(linked, compared / 4);
    EXPECT_GT(directionMatters, 100);
    // A null target has no links. The flags start as true so that the check sees Find write false,
    // and the distances go from 0 to -1.
    const TRelationSearchTo none(nullptr);
    TFamily *fam = nullptr;
    TIndividual *indi = nullptr;
    int d1 = 0, d2 = 0;
    bool i1 = true, i2 = true;
    none.Find(person(male), fam, indi, d1, d2, i1, i2);
    EXPECT_EQ(LinkAnswer({fam, indi, d1, d2, i1, i2}),
              LinkAnswer({nullptr, nullptr, -1, -1, false, false}));
    EXPECT_EQ(person(male)->RelationName(none), QString());
}
