/*
 * Links and unlinks people as parents, partners and children. A link has two ends, the family's
 * spouse fields or child list and the person's ChildOfFamilies or marriages, and the functions
 * here change both together. The Check functions judge a choice without changing anything;
 * SetParents and MoveKidsInto also test for themselves, while the other changes rely on the caller
 * having asked. Whatever takes a person out of a family then offers that family to
 * ReleaseChildlessFamily, which may free it, so a family pointer held across such a call may no
 * longer be valid.
 */
#include "people/FamilyEdit.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"

#include <QSet>

namespace
{

void touchTree(TFamTree *tree)
{
    if (tree) tree->MarkModified();
}

// The spouses of fam other than person.
TIndividual *otherSpouse(const TFamily *fam, const TIndividual *person)
{
    if (!fam) return nullptr;
    return fam->Husband == person ? fam->wife : fam->Husband;
}

// Unlinks fam from its spouses and frees it (which detaches its children).
void freeFamily(TFamily *fam)
{
    if (fam->Husband) fam->Husband->RemoveMarriage(fam);
    // One person may stand on both sides; the marriage is then removed once.
    if (fam->wife && fam->wife != fam->Husband) fam->wife->RemoveMarriage(fam);
    fam->Husband = nullptr;
    fam->wife = nullptr;
    // Read before the delete, since the family cannot be asked for its tree afterwards.
    TFamTree *tree = fam->Tree();
    delete fam;
    touchTree(tree);
}

// Whether a descendant of child (or child itself) is among the couple.
bool makesOwnAncestor(const TIndividual *child, const TIndividual *p1, const TIndividual *p2)
{
    // A child is refused when one of the couple descends from it: the new link would close a
    // circle in the tree.
    return (p1 && IsSelfOrDescendant(p1, child)) || (p2 && IsSelfOrDescendant(p2, child));
}

} // namespace

int SpouseCount(const TFamily *fam)
{
    if (!fam) return 0;
    // A person entered on both sides counts as one.
    return (fam->Husband ? 1 : 0) + (fam->wife && fam->wife != fam->Husband ? 1 : 0);
}

bool FamilyHoldsData(TFamily *fam)
{
    return fam && (fam->EventCount() > 0 || !fam->Empty());
}

// Frees a family that no longer links anyone worth keeping, and returns true when it did; fam is
// then invalid. With maxSpouses 1, a childless couple stays, while a single spouse's family goes
// unless it holds data.
bool ReleaseChildlessFamily(TFamily *fam, int maxSpouses)
{
    if (!fam || fam->Children->count() > 0) return false;
    const int spouses = SpouseCount(fam);
    if (spouses > maxSpouses) return false;
    // Data protects a family only while a spouse is left to reach it through; with no spouse and
    // no child it is freed even with events.
    if (spouses > 0 && FamilyHoldsData(fam)) return false;
    freeFamily(fam);
    return true;
}

// Climbs from a through the parents of all its parent families until b turns up. The seen set
// makes a shared ancestor be visited once and lets the search end even if the data already holds a
// circle. A null on either side gives false.
bool IsSelfOrDescendant(const TIndividual *a, const TIndividual *b)
{
    if (!a || !b) return false;
    if (a == b) return true;
    QSet<const TIndividual *> seen{a};
    QList<const TIndividual *> work{a};
    while (!work.isEmpty()) {
        const TIndividual *p = work.takeLast();
        for (const TFamily *fam : p->ChildOfFamilies) {
            if (!fam) continue;
            for (const TIndividual *parent : {fam->Husband, fam->wife}) {
                if (!parent) continue;
                if (parent == b) return true;
                if (!seen.contains(parent)) {
                    seen.insert(parent);
                    work.append(parent);
                }
            }
        }
    }
    return false;
}

// Seats the partners by sex, whatever their order, and enters the family in the marriages of both.
// Either partner may be null, but the same person twice gives nullptr.
TFamily *CreateMarriage(TFamTree *tree, TIndividual *partner1, TIndividual *partner2)
{
    if (partner1 && partner1 == partner2) return nullptr;
    auto *fam = new TFamily(tree);
    bool firstIsWife = false;
    // A lone woman becomes the wife, and a lone man given second becomes the husband. Of two, the
    // first is wife if she is female and the other is not, or if the other is male and the first
    // is not: unknown with male makes the first the wife. Two of the same sex keep their order,
    // the first as husband.
    if (partner1 && !partner2)
        firstIsWife = partner1->sex_code() == female;
    else if (!partner1 && partner2)
        firstIsWife = partner2->sex_code() == male;
    else if (partner1 && partner2)
        firstIsWife = (partner1->sex_code() == female && partner2->sex_code() != female) ||
                      (partner1->sex_code() != male && partner2->sex_code() == male);
    if (firstIsWife) {
        fam->wife = partner1;
        fam->Husband = partner2;
    } else {
        fam->Husband = partner1;
        fam->wife = partner2;
    }
    if (partner1) partner1->AddMarriage(fam);
    if (partner2 && partner2 != partner1) partner2->AddMarriage(fam);
    fam->Check();
    touchTree(tree);
    return fam;
}

// ------------------------------------------------------------------ parents

TLinkCheck CheckParentChoice(const TIndividual *person, const TIndividual *parent,
                             const TIndividual *otherParent)
{
    if (!person || !parent) return TLinkCheck::Ok;
    // Tested before the descent, which also counts the person itself and would report OwnAncestor
    // instead.
    if (parent == person) return TLinkCheck::Self;
    if (parent == otherParent) return TLinkCheck::BothSides;
    if (IsSelfOrDescendant(parent, person)) return TLinkCheck::OwnAncestor;
    return TLinkCheck::Ok;
}

// Replaces the parent family at index by one with exactly this father and mother, reusing a family
// they already share. A parent who fails the check is dropped, not the whole call, so the result
// may have one parent or none. A person without parent families gets a new family at once, without
// the search.
TFamily *SetParents(TIndividual *person, int index, TIndividual *father, TIndividual *mother,
                    TChildRelation frel, TChildRelation mrel)
{
    if (!person || (father && father == mother)) return nullptr;
    if (CheckParentChoice(person, father) != TLinkCheck::Ok) father = nullptr;
    if (CheckParentChoice(person, mother) != TLinkCheck::Ok) mother = nullptr;
    TFamTree *tree = person->Tree();
    TFamily *target = nullptr;
    if (person->ChildOfFamilies.isEmpty()) {
        target = CreateMarriage(tree, father, mother);
    } else {
        // The old family is left before the search. If it is freed here it also leaves its
        // spouses' marriages, so the loops below cannot pick it up again.
        if (TFamily *old = person->ChildOfFamilies.GetItem(index)) {
            person->ChildOfFamilies.removeAt(index);
            old->Children->Remove(person);
            person->Touch();
            ReleaseChildlessFamily(old);
        }
        if (father) {
            // Runs from the last marriage down, so of several matching families the latest in the
            // list is taken. A null mother matches the father's family without a partner.
            for (int i = father->MarriageCount() - 1; i >= 0 && !target; --i) {
                TFamily *f = father->GetMarriage(i);
                if (f && f->Husband == father && f->wife == mother) target = f;
            }
            // A family of the father with the sexes the wrong way round still counts.
            for (int i = father->MarriageCount() - 1; i >= 0 && !target; --i) {
                TFamily *f = father->GetMarriage(i);
                if (f && mother && f->wife == father && f->Husband == mother) target = f;
            }
        }
        // Reached with a mother only, or when the father's marriages gave nothing.
        if (!target && mother) {
            for (int i = mother->MarriageCount() - 1; i >= 0 && !target; --i) {
                TFamily *f = mother->GetMarriage(i);
                if (f && f->wife == mother && f->Husband == father) target = f;
            }
        }
        if (!target) target = CreateMarriage(tree, father, mother);
    }
    target->Children->Add(person, frel, mrel);
    // Taken out first so that the family is not listed twice if the person was already its child.
    person->ChildOfFamilies.removeAll(target);
    person->AddParents(target);
    touchTree(tree);
    return target;
}

QList<TIndividual *> OtherParentCandidates(const TIndividual *person, const TIndividual *parent)
{
    QList<TIndividual *> out;
    if (!parent) return out;
    for (int i = 0; i < parent->MarriageCount(); ++i) {
        TIndividual *q = parent->married_to(i);
        if (!q || out.contains(q)) continue;
        // Passing parent as the other side also leaves out parent itself, should it be recorded as
        // its own partner.
        if (CheckParentChoice(person, q, parent) != TLinkCheck::Ok) continue;
        out.append(q);
    }
    return out;
}

// Takes only this person away from one parent; brothers and sisters keep the family as it is. The
// person moves to a family of the staying parent alone, which is created if there is none.
void RemoveParent(TIndividual *person, int index, bool father)
{
    TFamily *fam = person ? person->ChildOfFamilies.GetItem(index) : nullptr;
    if (!fam) return;
    TIndividual *staying = father ? fam->wife : fam->Husband;
    const int c = fam->Children->IndexOf(person);
    // Read before the removal, after which the child's place and its relations are lost. When the
    // father goes, the relation to the mother is kept, and the other way round.
    const TChildRelation keptRel = c < 0 ? csUnknown : (father ? fam->Children->GetMRel(c) : fam->Children->GetFRel(c));
    fam->Children->Remove(person);
    person->ChildOfFamilies.removeAt(index);
    person->Touch();
    // Comes before the search below, so a freed family is no longer among the staying parent's
    // marriages.
    ReleaseChildlessFamily(fam, 1);
    if (!staying) return;

    TFamily *alone = nullptr;
    for (int f = 0; f < staying->MarriageCount() && !alone; ++f)
        if (!staying->married_to(f)) alone = staying->GetMarriage(f);
    if (!alone) alone = CreateMarriage(staying->Tree(), staying, nullptr);
    alone->Children->Add(person, father ? csUnknown : keptRel, father ? keptRel : csUnknown);
    if (!person->ChildOfFamilies.contains(alone)) person->ChildOfFamilies.append(alone);
    touchTree(person->Tree());
}

// Adds a family without spouses, with the person as its only child; the relations to both sides
// start as unknown.
TFamily *AddParentFamily(TIndividual *person)
{
    if (!person) return nullptr;
    auto *fam = new TFamily(person->Tree());
    person->ChildOfFamilies.append(fam);
    fam->Children->Add(person, csUnknown, csUnknown);
    person->Touch();
    return fam;
}

void DeleteParentFamily(TIndividual *person, int index)
{
    TFamily *fam = person ? person->ChildOfFamilies.GetItem(index) : nullptr;
    if (!fam) return;
    person->ChildOfFamilies.removeAt(index);
    fam->Children->Remove(person);
    person->Touch();
    // Other children, a couple or data on a single parent keep the family alive; only this
    // person's link is gone.
    ReleaseChildlessFamily(fam, 1);
}

void MoveParentFamily(TIndividual *person, int from, int to)
{
    if (!person) return;
    const int n = person->ChildOfFamilies.Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    person->ChildOfFamilies.move(from, to);
    person->Touch();
}

// ------------------------------------------------------------------ partners

TLinkCheck CheckPartnerChoice(const TIndividual *person, const TIndividual *partner)
{
    // Only the same person twice is refused; kinship between the partners is not tested.
    if (!person || !partner) return TLinkCheck::Ok;
    if (person == partner) return TLinkCheck::Self;
    return TLinkCheck::Ok;
}

// Collects the children whom either partner has in a family without a second spouse, so that they
// can join the couple. A child found on both sides is offered once, and one from whom a partner
// descends is left out.
QList<TIndividual *> KidsToOffer(const TIndividual *person, const TFamily *newparents)
{
    QList<TIndividual *> out;
    if (!person || !newparents) return out;
    const TIndividual *other = otherSpouse(newparents, person);
    for (const TIndividual *spouse : {person, other}) {
        if (!spouse) continue;
        for (int i = 0; i < spouse->MarriageCount(); ++i) {
            const TFamily *f = spouse->GetMarriage(i);
            if (!f || f == newparents || spouse->married_to(i)) continue;
            for (int c = 0; c < f->Children->count(); ++c) {
                TIndividual *kid = f->Children->GetIndi(c);
                if (!kid || out.contains(kid) || makesOwnAncestor(kid, person, other)) continue;
                out.append(kid);
            }
        }
    }
    return out;
}

void MoveKidsInto(const TIndividual *person, TFamily *newparents, const QList<TIndividual *> &kids)
{
    if (!person || !newparents) return;
    const TIndividual *other = otherSpouse(newparents, person);
    for (TIndividual *kid : kids) {
        if (!kid || makesOwnAncestor(kid, person, other)) continue;
        // Looked up afresh for each child, as the release below may have freed the family. With
        // two children in a lone parent's family, moving the first leaves it standing and moving
        // the second frees it, unless it holds data. Families with two spouses are not touched.
        TFamily *old = nullptr;
        for (TFamily *f : kid->ChildOfFamilies)
            if (f && f != newparents && SpouseCount(f) == 1) {
                const TIndividual *s = f->Husband ? f->Husband : f->wife;
                if (s == person || (other && s == other)) old = f;
            }
        if (!kid->ChildOfFamilies.contains(newparents)) kid->ChildOfFamilies.append(newparents);
        // The relation the child had in the old family is not carried over.
        newparents->Children->Add(kid, csGenetic, csGenetic);
        kid->Touch();
        if (old) {
            kid->ChildOfFamilies.removeAll(old);
            old->Children->Remove(kid);
            ReleaseChildlessFamily(old, 1);
        }
    }
    touchTree(newparents->Tree());
}

void RemovePartner(TIndividual *person, TFamily *fam)
{
    if (!person || !fam) return;
    person->RemoveMarriage(fam);
    if (fam->Husband == person) fam->Husband = nullptr;
    if (fam->wife == person) fam->wife = nullptr;
    fam->Touch();
    // With 0 the family goes only when no partner and no child is left; a remaining partner keeps
    // it.
    ReleaseChildlessFamily(fam, 0);
    // Asks the person for the tree, because fam may just have been freed.
    touchTree(person->Tree());
}

void MoveMarriage(TIndividual *person, int from, int to)
{
    if (!person) return;
    const int n = person->MarriageCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    TFamTree *tree = person->Tree();
    if (!tree) return;
    // Successive exchanges with the neighbours in the person's order.
    const int step = to > from ? 1 : -1;
    // Moving 0 to 2 in A, B, C swaps A with B, then A with C, and gives B, C, A. The swap is made
    // in the tree's list and in the person's own, so both orders agree; other families lying
    // between the two in the tree's list keep their places.
    for (int i = from; i != to; i += step) {
        TFamily *a = person->GetMarriage(i);
        TFamily *b = person->GetMarriage(i + step);
        const qsizetype pa = tree->FAMilies.indexOf(a);
        const qsizetype pb = tree->FAMilies.indexOf(b);
        if (pa < 0 || pb < 0) continue;
        tree->FAMilies.swapItemsAt(pa, pb);
        person->FMarriages->swapItemsAt(i, i + step);
    }
    person->SortMarriages();
    person->Touch();
}

// ------------------------------------------------------------------ children

TLinkCheck CheckChildChoice(const TIndividual *person, const TFamily *fam, const TIndividual *child)
{
    if (!person || !child) return TLinkCheck::Ok;
    // Without a family there is no other spouse, and the child is tested against person alone.
    const TIndividual *other = otherSpouse(fam, person);
    if (child == person || (other && child == other)) return TLinkCheck::Self;
    if (makesOwnAncestor(child, person, other)) return TLinkCheck::OwnAncestor;
    return TLinkCheck::Ok;
}

void AddChild(TFamily *fam, TIndividual *child)
{
    // A child already in the family is left as it is, so its recorded relations are not reset to
    // genetic.
    if (!fam || !child || fam->Children->IndexOf(child) >= 0) return;
    if (!child->ChildOfFamilies.contains(fam)) child->ChildOfFamilies.append(fam);
    fam->Children->Add(child, csGenetic, csGenetic);
    child->Touch();
    fam->Touch();
}

// Returns true when the family was freed along with the link; the caller must then drop its
// pointer.
bool RemoveChild(TFamily *fam, TIndividual *child)
{
    if (!fam || !child) return false;
    fam->Children->Remove(child);
    child->ChildOfFamilies.removeAll(fam);
    child->Touch();
    // Has to come before the release, since it still reads the tree from fam.
    touchTree(fam->Tree());
    return ReleaseChildlessFamily(fam, 1);
}

void MoveChild(TFamily *fam, int from, int to)
{
    if (!fam) return;
    const int n = fam->Children->count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    const int step = to > from ? 1 : -1;
    // Exchanging neighbours shifts the children in between by one place instead of swapping the
    // two ends: 2 to 0 in A, B, C gives C, A, B before the sort.
    for (int i = from; i != to; i += step) fam->Children->Exchange(i, i + step);
    fam->Children->SortByDate();
    fam->Touch();
}
