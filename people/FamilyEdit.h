#pragma once

// The changes the person editor makes to parents, partnerships and children, on the
// records alone: the editor calls them and then shows the person again.
//
// A family that loses its last child is given up only when nobody would miss it: no
// spouse is left, or it holds nothing of its own (events, notes, media, citations,
// reference numbers). A couple's family with its wedding stays with the couple.
//
// No link may make a person its own ancestor, and nobody stands on both sides of a
// family: the Check functions say why a choice is refused before anything changes.

#include "model/GEDCOMclassesFamily.h"

#include <QList>

class TFamTree;
class TIndividual;

enum class TLinkCheck {
    Ok,
    Self,        // the person itself (or the partner, for a child)
    OwnAncestor, // the link would make someone his own ancestor
    BothSides,   // the person is the family's other partner (father and mother at once)
};

int SpouseCount(const TFamily *fam);
// Events, notes, media, citations or reference numbers.
bool FamilyHoldsData(TFamily *fam);
// Frees fam when it has no children, at most maxSpouses spouses, and either no spouse
// or nothing of its own. True when freed.
bool ReleaseChildlessFamily(TFamily *fam, int maxSpouses = 2);

// Whether a descends from b through any parent family (any relation), or is b.
// Walks each ancestor once, so circular links end.
bool IsSelfOrDescendant(const TIndividual *a, const TIndividual *b);

// A new family of the two (either may be nil), in tree. partner1 is the wife when
// partner1 is female and partner2 not, or partner1 not male and partner2 male (only
// one given: by that one's sex); otherwise the husband. Nil, with nothing made, when
// both are the same person.
TFamily *CreateMarriage(TFamTree *tree, TIndividual *partner1, TIndividual *partner2);

// Parents. otherParent is the one on the other side of the family (the mother when
// parent is chosen as father); parent may not be that one.
TLinkCheck CheckParentChoice(const TIndividual *person, const TIndividual *parent,
                             const TIndividual *otherParent = nullptr);
// Makes father and mother the parents in parent family index (the new first one). The
// old family goes when it is left childless and unused; a family of the two is reused.
// Returns the family the person is now a child of; nil, with nothing changed, when
// father and mother are the same person.
TFamily *SetParents(TIndividual *person, int index, TIndividual *father, TIndividual *mother,
                    TChildRelation frel, TChildRelation mrel);
// The partners of parent that may become the person's other parent: never the person
// itself nor a descendant of it.
QList<TIndividual *> OtherParentCandidates(const TIndividual *person, const TIndividual *parent);
// Takes the person out of parent family index away from its father (mother): it joins
// the other parent's family without partner (made when there is none).
void RemoveParent(TIndividual *person, int index, bool father);
// A new empty parent family, appended, the person a child with both relations unknown.
TFamily *AddParentFamily(TIndividual *person);
void DeleteParentFamily(TIndividual *person, int index);
void MoveParentFamily(TIndividual *person, int from, int to);

// Partners.
TLinkCheck CheckPartnerChoice(const TIndividual *person, const TIndividual *partner);
// The children the new partnership may take in: those of the families without partner
// of the person and of the other spouse, never one of the couple's own ancestors.
QList<TIndividual *> KidsToOffer(const TIndividual *person, const TFamily *newparents);
// Moves the chosen children into newparents (both relations natural), out of their
// single-parent family of the person or the other spouse.
void MoveKidsInto(const TIndividual *person, TFamily *newparents, const QList<TIndividual *> &kids);
void RemovePartner(TIndividual *person, TFamily *fam);
// Moves the person's family from position from to to in the tree's family list and
// sorts the person's families again; dates still decide where they order.
void MoveMarriage(TIndividual *person, int from, int to);

// Children.
TLinkCheck CheckChildChoice(const TIndividual *person, const TFamily *fam, const TIndividual *child);
// Nothing when the child is there already; both relations natural.
void AddChild(TFamily *fam, TIndividual *child);
// The family is given up when it is left childless with at most one spouse and unused.
// True when it was.
bool RemoveChild(TFamily *fam, TIndividual *child);
void MoveChild(TFamily *fam, int from, int to);
