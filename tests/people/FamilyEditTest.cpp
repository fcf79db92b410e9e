/*
 * Builds small trees in memory, applies one family-editing call at a time and compares the outcome
 * with an expected picture of the tree. Most tests link people with addFamily and addChild, call
 * functions such as SetParents, RemoveParent or MoveKidsInto, and then compare the text from
 * families(). Because that text shows only the families, expectConsistent() compares the links
 * stored in the people with the same families. Functions that choose or refuse a person are
 * checked by their return value, and a refusal must also leave the tree as it was. The last test
 * needs no families: it feeds single events to the date check and compares suspicious slots,
 * scores and the resulting marriage status.
 */
#include "model/TreeFixture.h"

#include "model/GEDCOMclassesNote.h"
#include "people/DateCheck.h"
#include "people/FamilyEdit.h"

using zolt::test::TreeTest;

namespace
{

class FamilyEditTest : public TreeTest
{
protected:
    // Everyone gets the same surname, so a first name has to be unique within a test for the text
    // of families() to tell people apart.
    static TIndividual *person(const QString &first, const QString &sex)
    {
        auto *p = new TIndividual;
        p->SetLastName(QStringLiteral("Rhode"));
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // The dash stands for an empty spouse place, so a family of a father alone reads "Dad+-:" and
    // one of a mother alone "-+Mum:".
    static QString name(const TIndividual *p)
    {
        return p ? p->GetFirstName() : QStringLiteral("-");
    }
    // Every family of the tree as "husband+wife:child(frel mrel),..." in tree order.
    QStringList families() const
    {
        // The two digits are the relation to the father and then to the mother, as plain enum
        // values. In the expectations below 0 is csUnknown, 1 csGenetic and 2 csAdoptive, so
        // "Kid(12)" is a child genetic to the father and adoptive to the mother. Renumbering that
        // enum would change the expected strings.
        QStringList out;
        for (const TFamily *f : tree->FAMilies) {
            QStringList kids;
            for (int i = 0; i < f->Children->count(); ++i)
                kids << QStringLiteral("%1(%2%3)")
                            .arg(name(f->Children->GetIndi(i)))
                            .arg(int(f->Children->GetFRel(i)))
                            .arg(int(f->Children->GetMRel(i)));
            out << name(f->Husband) + u'+' + name(f->wife) + u':' + kids.join(u',');
        }
        return out;
    }
    // The person's side of the links agrees with the families' side.
    void expectConsistent() const
    {
        // Membership in the tree is asserted before a family is looked into: contains() compares
        // pointers only, so a link left over to a deleted family stops here instead of being
        // followed. A failed ASSERT leaves this helper but not the test that called it.
        for (const TIndividual *p : tree->INDIviduals) {
            for (const TFamily *f : p->ChildOfFamilies) {
                ASSERT_TRUE(tree->FAMilies.contains(f));
                EXPECT_GE(f->Children->IndexOf(p), 0);
            }
            for (int i = 0; i < p->MarriageCount(); ++i) {
                const TFamily *f = p->GetMarriage(i);
                ASSERT_TRUE(tree->FAMilies.contains(f));
                EXPECT_TRUE(f->Husband == p || f->wife == p);
            }
        }
        // The way back: each child listed in a family must list that family among its parents.
        // Without it, a child taken out on its own side but left in the family's list would go
        // unnoticed.
        for (const TFamily *f : tree->FAMilies)
            for (int i = 0; i < f->Children->count(); ++i)
                EXPECT_TRUE(f->Children->GetIndi(i)->ChildOfFamilies.contains(f));
    }
};

// A known sex decides the place, and the order of the arguments decides the rest. With "?" and "M"
// the second person is the man, so b becomes husband and a wife; with "F" and "F" nothing
// separates them and a stays husband. A woman alone still goes to the wife's place and leaves the
// husband empty.
TEST_F(FamilyEditTest, CreateMarriageDecidesWhoIsHusbandBySex)
{
    struct Case {
        const char *s1, *s2; // "" for no person
        const char *husband, *wife;
    } cases[] = {
        {"F", "M", "b", "a"}, {"M", "F", "a", "b"}, {"?", "?", "a", "b"}, {"F", "F", "a", "b"},
        {"M", "M", "a", "b"}, {"?", "M", "b", "a"}, {"F", "?", "b", "a"}, {"F", "", "-", "a"},
        {"M", "", "a", "-"},  {"", "M", "b", "-"},  {"", "F", "-", "b"},
    };
    for (const Case &c : cases) {
        TIndividual *a = *c.s1 ? person(QStringLiteral("a"), QString::fromLatin1(c.s1)) : nullptr;
        TIndividual *b = *c.s2 ? person(QStringLiteral("b"), QString::fromLatin1(c.s2)) : nullptr;
        TFamily *f = CreateMarriage(tree, a, b);
        EXPECT_EQ(name(f->Husband), QString::fromLatin1(c.husband)) << c.s1 << c.s2;
        EXPECT_EQ(name(f->wife), QString::fromLatin1(c.wife)) << c.s1 << c.s2;
        // The family must also be entered on the person's side. The guard is needed because the
        // cases with "" have a null pointer in that place.
        if (a) EXPECT_EQ(a->GetMarriage(0), f);
        if (b) EXPECT_EQ(b->GetMarriage(0), f);
        // Family and people are freed in every round, so the next case does not start with
        // leftovers; deleting the null pointer of an absent person does nothing.
        delete f;
        delete a;
        delete b;
    }
}

TEST_F(FamilyEditTest, ParentsAreChosenOneAfterTheOtherAndTheCouplesFamilyIsReused)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TFamily *couple = addFamily(dad, mum);

    // No parents yet: a family of the father alone, natural to him, unknown to her.
    SetParents(kid, 0, dad, nullptr, csGenetic, csUnknown);
    // The new family is appended after the couple's, which is still childless. The 0 in "Kid(10)"
    // is the csUnknown passed for the mother, whose place is empty.
    EXPECT_EQ(families(), (QStringList{"Dad+Mum:", "Dad+-:Kid(10)"}));
    // Dad now has two families, but the new one has no wife, so the couple's family supplies the
    // single candidate.
    EXPECT_EQ(OtherParentCandidates(kid, dad), QList<TIndividual *>{mum});

    // The mother joins: the couple's family is reused, the father-only one goes.
    SetParents(kid, 0, dad, mum, csGenetic, csGenetic);
    EXPECT_EQ(families(), (QStringList{"Dad+Mum:Kid(11)"}));
    // Compares the pointer, since the text "Dad+Mum" would look the same if a second family of the
    // same couple had been made in place of the first.
    EXPECT_EQ(kid->ChildOfFamilies.first(), couple);
    EXPECT_EQ(kid->father(), dad);
    EXPECT_EQ(kid->mother(), mum);
    expectConsistent();
}

TEST_F(FamilyEditTest, AnotherFatherLeavesTheOldFamilyOnlyWhenNobodyMissesIt)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *other = person(QStringLiteral("Other"), QStringLiteral("M"));

    // Without data of its own, the couple's family goes with its last child.
    TFamily *plain = addFamily(dad, mum);
    addChild(plain, kid);
    plain->Children->SetMRel(0, csAdoptive);
    // The mother stays but belongs to a new family with Other, so her relation is passed again:
    // csAdoptive comes back as the 2 in "Kid(12)".
    SetParents(kid, 0, other, mum, csGenetic, csAdoptive);
    EXPECT_EQ(families(), (QStringList{"Other+Mum:Kid(12)"}));
    EXPECT_EQ(dad->MarriageCount(), 0);

    // With a wedding it stays with the couple, and the wedding with it.
    TFamily *wed = addFamily(dad, mum);
    addEvent(wed, evMARR, 1900);
    // First the kid goes back to Dad and Mum, which fills the family with the wedding. The next
    // call takes him away again, leaving that family childless but holding an event, so it remains
    // beside the one of Other and Mum: two in total.
    SetParents(kid, 0, dad, mum, csGenetic, csGenetic);
    SetParents(kid, 0, other, mum, csGenetic, csGenetic);
    EXPECT_EQ(tree->FAMilies.size(), 2);
    EXPECT_TRUE(tree->FAMilies.contains(wed));
    EXPECT_EQ(wed->EventCount(), 1);
    EXPECT_EQ(wed->Children->count(), 0);
    EXPECT_EQ(kid->father(), other);
    expectConsistent();
}

TEST_F(FamilyEditTest, RemovingParentsAndParentFamilies)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *sis = person(QStringLiteral("Sis"), QStringLiteral("F"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TFamily *couple = addFamily(dad, mum);
    addChild(couple, kid);
    addChild(couple, sis);

    // The kid goes to the mother alone; the couple keeps the sister.
    RemoveParent(kid, 0, true);
    EXPECT_EQ(families(), (QStringList{"Dad+Mum:Sis(11)", "-+Mum:Kid(01)"}));
    // Removing the mother too: her family without data goes.
    RemoveParent(kid, 0, false);
    EXPECT_EQ(families(), (QStringList{"Dad+Mum:Sis(11)"}));
    EXPECT_TRUE(kid->ChildOfFamilies.isEmpty());

    // An empty set of parents comes and goes; a couple's family stays without children.
    TFamily *empty = AddParentFamily(kid);
    EXPECT_EQ(kid->ChildOfFamilies.size(), 1);
    DeleteParentFamily(kid, 0);
    // The pointer is only compared here, not followed, because the family it named has been
    // deleted.
    EXPECT_FALSE(tree->FAMilies.contains(empty));
    // Sis was the last child, yet the family stays because it still joins two spouses. SetParents
    // behaves differently: it drops a couple's family that has lost its last child and has no data
    // of its own.
    DeleteParentFamily(sis, 0);
    EXPECT_EQ(families(), (QStringList{"Dad+Mum:"}));

    // Order of parent families: the first is the main one.
    TFamily *a = AddParentFamily(kid);
    TFamily *b = AddParentFamily(kid);
    MoveParentFamily(kid, 1, 0);
    EXPECT_EQ(kid->ChildOfFamilies, (TFamilies{b, a}));
    MoveParentFamily(kid, 0, 5); // out of range: nothing
    EXPECT_EQ(kid->ChildOfFamilies, (TFamilies{b, a}));
    expectConsistent();
}

TEST_F(FamilyEditTest, NobodyBecomesHisOwnAncestor)
{
    TIndividual *grandpa = person(QStringLiteral("Grandpa"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *wife = person(QStringLiteral("Wife"), QStringLiteral("F"));
    addChild(addFamily(grandpa, nullptr), dad);
    TFamily *dads = addFamily(dad, wife);
    addChild(dads, kid);
    // The grandfather's other partner is the kid itself: never offered as mother.
    addFamily(grandpa, kid);

    // The first argument is the person who gets a parent, the second the candidate. Kid as parent
    // of Grandpa closes a circle and is refused, while Grandpa as parent of Kid is accepted
    // although he is already an ancestor, since that makes no circle.
    EXPECT_EQ(CheckParentChoice(grandpa, grandpa), TLinkCheck::Self);
    EXPECT_EQ(CheckParentChoice(grandpa, kid), TLinkCheck::OwnAncestor);
    EXPECT_EQ(CheckParentChoice(kid, grandpa), TLinkCheck::Ok);
    EXPECT_EQ(CheckChildChoice(kid, nullptr, grandpa), TLinkCheck::OwnAncestor);
    // A spouse of the family counts as Self too: Wife cannot become a child of the family in which
    // she is the wife.
    EXPECT_EQ(CheckChildChoice(dad, dads, wife), TLinkCheck::Self);
    EXPECT_EQ(CheckChildChoice(dad, dads, dad), TLinkCheck::Self);
    EXPECT_EQ(CheckPartnerChoice(dad, dad), TLinkCheck::Self);
    EXPECT_TRUE(OtherParentCandidates(dad, grandpa).isEmpty());

    // SetParents refuses the descendant on its own as well.
    const QStringList before = families();
    // The callers normally ask CheckParentChoice first, but the editing call has to hold the rule
    // by itself. Kid keeps his one parent family and Grandpa remains without a father.
    SetParents(grandpa, 0, kid, nullptr, csGenetic, csUnknown);
    EXPECT_EQ(kid->ChildOfFamilies.size(), 1);
    EXPECT_EQ(grandpa->father(), nullptr);
    (void)before;

    // A file in which someone is his own ancestor: the walk ends.
    TFamily *loop = addFamily(kid, nullptr);
    // Closes the circle Kid, Grandpa, Dad, Kid. The first argument is the one looked for below the
    // second: Dad is reached from Kid through Grandpa, whereas Wife has no parents and is reached
    // from nobody, so that walk must visit the whole circle and still stop.
    addChild(loop, grandpa);
    EXPECT_TRUE(IsSelfOrDescendant(dad, kid));
    EXPECT_FALSE(IsSelfOrDescendant(wife, kid));
}

TEST_F(FamilyEditTest, NobodyStandsOnBothSidesOfAFamily)
{
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    addChild(addFamily(dad, nullptr), kid);
    addFamily(dad, dad); // as a file may have it: never offered as the other parent
    const QStringList before = families();

    // The third argument is the parent already in place. Dad is refused as the second parent
    // beside himself, while Mum passes beside him, and Kid as his own parent is reported as Self
    // whoever the other one is.
    EXPECT_EQ(CheckParentChoice(kid, dad, dad), TLinkCheck::BothSides);
    EXPECT_EQ(CheckParentChoice(kid, mum, dad), TLinkCheck::Ok);
    EXPECT_EQ(CheckParentChoice(kid, kid, dad), TLinkCheck::Self);
    EXPECT_EQ(CreateMarriage(tree, dad, dad), nullptr);
    // A refusal returns null and must happen before anything is written, which the comparison with
    // the earlier text of the whole tree confirms.
    EXPECT_EQ(SetParents(kid, 0, dad, dad, csGenetic, csGenetic), nullptr);
    EXPECT_EQ(families(), before);
    EXPECT_EQ(kid->father(), dad);
    EXPECT_TRUE(OtherParentCandidates(kid, dad).isEmpty());
    expectConsistent();
}

TEST_F(FamilyEditTest, ANewPartnershipTakesInChosenChildren)
{
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *a = person(QStringLiteral("A"), QStringLiteral("M"));
    TIndividual *b = person(QStringLiteral("B"), QStringLiteral("F"));
    TIndividual *man = person(QStringLiteral("Man"), QStringLiteral("M"));
    TFamily *alone = addFamily(nullptr, mum);
    addChild(alone, a);
    addChild(alone, b);

    // Mum is passed first but ends up as wife, because the sexes decide the places.
    TFamily *fam = CreateMarriage(tree, mum, man);
    EXPECT_EQ(fam->Husband, man);
    EXPECT_EQ(KidsToOffer(mum, fam), (QList<TIndividual *>{a, b}));
    // Moving A alone leaves B in the mother's old family. That family goes with the second move,
    // when its last child leaves and it holds no data, so its pointer must not be used after that.
    MoveKidsInto(mum, fam, {a});
    EXPECT_EQ(families(), (QStringList{"-+Mum:B(11)", "Man+Mum:A(11)"}));
    MoveKidsInto(mum, fam, {b});
    EXPECT_EQ(families(), (QStringList{"Man+Mum:A(11),B(11)"}));
    expectConsistent();

    // A single-parent family with a note of its own keeps it when its children move.
    TFamily *noted = addFamily(nullptr, mum);
    TIndividual *c = person(QStringLiteral("C"), QStringLiteral("M"));
    addChild(noted, c);
    auto *note = new TNote(QByteArray(), tree);
    // The note has to be attached before the move, as it is what keeps the emptied family in the
    // tree.
    noted->AddNote(note);
    MoveKidsInto(mum, fam, {c});
    EXPECT_TRUE(tree->FAMilies.contains(noted));
    EXPECT_EQ(noted->Children->count(), 0);
    EXPECT_EQ(fam->Children->count(), 3);
}

TEST_F(FamilyEditTest, RemovingAPartnerAndChildren)
{
    TIndividual *me = person(QStringLiteral("Me"), QStringLiteral("M"));
    TIndividual *her = person(QStringLiteral("Her"), QStringLiteral("F"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TFamily *single = addFamily(me, nullptr);
    RemovePartner(me, single); // no other spouse, no children: gone
    EXPECT_TRUE(tree->FAMilies.isEmpty());

    TFamily *couple = CreateMarriage(tree, me, her);
    AddChild(couple, kid);
    AddChild(couple, kid); // twice: once
    EXPECT_EQ(couple->Children->count(), 1);
    EXPECT_EQ(kid->ChildOfFamilies.size(), 1);
    EXPECT_EQ(couple->Children->GetFRel(0), csGenetic);
    RemovePartner(me, couple); // the wife and the child stay
    EXPECT_EQ(families(), (QStringList{"-+Her:Kid(11)"}));
    // The removal itself takes place inside this expectation, on the left of the &&, so the
    // membership test sees the tree afterwards. It fails if the call returns false while the
    // family is still there.
    EXPECT_FALSE(RemoveChild(couple, kid) == false && tree->FAMilies.contains(couple));
    EXPECT_TRUE(tree->FAMilies.isEmpty()); // last child of a one-spouse family
    expectConsistent();

    // A couple without children stays when a child is removed.
    TFamily *again = CreateMarriage(tree, me, her);
    AddChild(again, kid);
    EXPECT_FALSE(RemoveChild(again, kid));
    EXPECT_EQ(families(), (QStringList{"Me+Her:"}));
}

TEST_F(FamilyEditTest, ManualOrderSurvivesWhereDatesDoNotContradictIt)
{
    TIndividual *me = person(QStringLiteral("Me"), QStringLiteral("M"));
    TFamily *fam = CreateMarriage(tree, me, nullptr);
    TIndividual *x = person(QStringLiteral("X"), QStringLiteral("M"));
    TIndividual *y = person(QStringLiteral("Y"), QStringLiteral("M"));
    TIndividual *old = person(QStringLiteral("Old"), QStringLiteral("M"));
    TIndividual *young = person(QStringLiteral("Young"), QStringLiteral("M"));
    for (TIndividual *c : {x, y}) AddChild(fam, c);
    MoveChild(fam, 1, 0);
    EXPECT_EQ(families(), (QStringList{"Me+-:Y(11),X(11)"}));

    addEvent(old, evBIRT, 1890);
    addEvent(young, evBIRT, 1900);
    AddChild(fam, young);
    AddChild(fam, old);
    fam->Children->SortByDate();
    const QStringList sorted = families();
    // Compares just the two dated children, since the places of the undated X and Y among them are
    // not part of the rule.
    EXPECT_LT(sorted.first().indexOf(QStringLiteral("Old")), sorted.first().indexOf(QStringLiteral("Young")));
    // Moving the younger before the older is undone by the dates.
    const int iy = fam->Children->IndexOf(young), io = fam->Children->IndexOf(old);
    MoveChild(fam, iy, io);
    EXPECT_LT(fam->Children->IndexOf(old), fam->Children->IndexOf(young));

    // Partnerships: dates order them, the move decides only among undated ones.
    TIndividual *a = person(QStringLiteral("A"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("B"), QStringLiteral("F"));
    TFamily *fa = CreateMarriage(tree, me, a);
    TFamily *fb = CreateMarriage(tree, me, b);
    me->SortMarriages();
    // The positions are looked up rather than assumed, because this man also has the partnership
    // without a partner from the start of the test.
    const int ia = me->FMarriages->indexOf(fa), ib = me->FMarriages->indexOf(fb);
    MoveMarriage(me, ib, ia);
    EXPECT_LT(me->FMarriages->indexOf(fb), me->FMarriages->indexOf(fa));
    addEvent(fa, evMARR, 1900);
    addEvent(fb, evMARR, 1910);
    me->SortMarriages();
    MoveMarriage(me, me->FMarriages->indexOf(fb), me->FMarriages->indexOf(fa));
    EXPECT_LT(me->FMarriages->indexOf(fa), me->FMarriages->indexOf(fb));
}

// ------------------------------------------------------------------ date check

TEST_F(FamilyEditTest, DateCheckScoresAndStatus)
{
    // Dates as GEDCOM text, "" for no event; the red slots are those listed.
    struct Case {
        // These six columns are in the order of the check's slots, and the arrays and letters
        // below are indexed by the same number, so a new column needs its place in all of them.
        // Limits shown by the rows: 120 years of life pass (1800 to 1920) and 150 do not; burial
        // one year after death passes and two do not.
        const char *birt, *chr, *deat, *buri, *marr, *div;
        TMarriageStatus status;
        const char *red; // letters B C D U M V
        // A wedding date raises unknown or unmarried to married and a divorce date raises
        // unmarried to divorced, even where the date itself is suspicious, as with a wedding in
        // 1910 after a death in 1900. The status msUnsecured is left as it is.
        TMarriageStatus after;
    } cases[] = {
        {"", "", "", "", "", "", msUnknown, "", msUnknown},
        {"1900", "", "1850", "", "", "", msUnknown, "BD", msUnknown},
        {"1800", "", "1950", "", "", "", msUnknown, "BD", msUnknown},
        {"1800", "", "1920", "", "", "", msUnknown, "", msUnknown},
        {"", "", "1900", "1902", "", "", msUnknown, "DU", msUnknown},
        {"", "", "1900", "BEF 1890", "", "", msUnknown, "DU", msUnknown},
        {"", "", "1900", "AFT 1890", "", "", msUnknown, "", msUnknown},
        {"1850", "1850", "1900", "1900", "1875", "", msUnknown, "", msMarried},
        {"1850", "", "1900", "", "1910", "", msUnmarried, "DM", msMarried},
        {"1850", "", "", "", "", "1880", msUnmarried, "", msDivorced},
        {"1850", "", "", "", "1870", "1880", msUnsecured, "", msUnsecured},
        {"1 B.C.", "", "120", "", "", "", msUnknown, "", msUnknown},
        {"1 B.C.", "", "121", "", "", "", msUnknown, "BD", msUnknown},
        {"", "", "5 B.C.", "4 B.C.", "", "", msUnknown, "", msUnknown},
        {"", "", "5 B.C.", "3 B.C.", "", "", msUnknown, "DU", msUnknown},
        {"65530", "", "65535", "", "", "", msUnknown, "", msUnknown},
    };
    const char letters[] = "BCDUMV";
    for (const Case &c : cases) {
        std::array<TEvent *, dcCount> ev{};
        const char *dates[] = {c.birt, c.chr, c.deat, c.buri, c.marr, c.div};
        std::array<const TEvent *, dcCount> in{};
        for (int i = 0; i < dcCount; ++i) {
            // An absent event stays a null pointer in both arrays, which is how the check is told
            // that there is nothing in that slot.
            if (!*dates[i]) continue;
            ev[size_t(i)] = new TEvent(tree);
            QByteArray d(dates[i]);
            ev[size_t(i)]->date()->SetGEDstrQuietly(d);
            in[size_t(i)] = ev[size_t(i)];
        }
        const TDateCheckResult r = CheckEventDates(in, c.status);
        QString red;
        for (int i = 0; i < dcCount; ++i)
            if (r.Suspicious(TDateCheckSlot(i))) red += QLatin1Char(letters[i]);
        EXPECT_EQ(red, QString::fromLatin1(c.red)) << c.birt << " " << c.deat << " " << c.buri << " " << c.marr;
        EXPECT_EQ(r.status, c.after) << c.birt << " " << c.marr << " " << c.div;
        for (TEvent *e : ev) delete e;
    }
    // The first example pair scores 9 on both sides.
    TEvent b(tree), d(tree);
    b.date()->SetGEDstrQuietly("1900");
    d.date()->SetGEDstrQuietly("1850");
    const TDateCheckResult r = CheckEventDates({&b, nullptr, &d, nullptr, nullptr, nullptr}, msUnknown);
    EXPECT_EQ(r.score[dcBIRT], 9);
    EXPECT_EQ(r.score[dcDEAT], 9);

    // The bound moves in astronomical years and stays within what a date holds.
    TDate bc;
    bc.SetGEDstrQuietly("1 B.C.");
    // There is no year 0 in the calendar, so 1 B.C. counts as 0 and 120 years later is the year
    // 120, no longer B.C. The late date would reach 65620 and is held at 65535.
    EXPECT_EQ(ShiftDateYears(bc, 120).year, 120);
    EXPECT_FALSE(ShiftDateYears(bc, 120).isbc);
    TDate late;
    late.SetGEDstrQuietly("65500");
    EXPECT_EQ(ShiftDateYears(late, 120).year, 65535);
}

} // namespace
