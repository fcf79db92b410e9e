#pragma once

// Scratch lists of the search for the closest linking family of two persons.

#include <QHash>
#include <QList>

class TIndividual;
class TFamily;

struct TIndiDist {
    const TIndividual *indi = nullptr;
    int dist = 0;
    bool inlaw = false;
};

struct TFamilyDist {
    const TFamily *fam = nullptr;
    int dist = 0;
    bool inlaw = false;
};

struct TFamilyRelation {
    TFamily *fam = nullptr;
    TIndividual *indi = nullptr;
    int dist1 = 0;
    int dist2 = 0;
    int degree = 0;
    bool inlaw1 = false;
    bool inlaw2 = false;
};

// Entries are held by value: the list owns them.
class TIndiDistList : public QList<TIndiDist>
{
public:
    void Add(const TIndividual *indi, int dist, bool inlaw) { append({indi, dist, inlaw}); }
    int IndexOf(const TIndividual *indi) const;
};

class TFamilyDistList : public QList<TFamilyDist>
{
public:
    void Add(const TFamily *fam, int dist, bool inlaw) { append({fam, dist, inlaw}); }
    int IndexOf(const TFamily *fam) const;
};

class TFamilyRelationList : public QList<TFamilyRelation>
{
public:
    void Add(TFamily *fam, TIndividual *indi, int dist1, int dist2, bool inlaw1, bool inlaw2)
    {
        append({fam, indi, dist1, dist2, dist1 + dist2, inlaw1, inlaw2});
    }
};

bool CompareRelationsByDegree(const TFamilyRelation &a, const TFamilyRelation &b);

class TFamily;

// The closest linking family of one person with many others: the start person's side
// (its ancestors and their families, with distances) is gathered once and looked up by
// hash, so a search per person of a large tree stays linear in that person's ancestry.
// The answers are those of TIndividual::FindClosestLinkingFamily from the start person.
class TRelationSearch
{
public:
    TRelationSearch(const TIndividual *start, bool allowinlaws);
    void Find(const TIndividual *other, TFamily *&LinkingFamily, TIndividual *&LinkingIndividual,
              int &Distance1, int &Distance2, bool &inlaw1, bool &inlaw2) const;

private:
    friend class TRelationSearchTo;
    const TIndividual *start;
    bool allowinlaws;
    TIndiDistList p1;
    TFamilyDistList f1;
    QHash<const TIndividual *, int> p1at; // first position in p1
    QHash<const TFamily *, int> f1at;     // first position in f1
};

// The other way round: the closest linking family of many persons with one target (the
// person of a chart), in-laws allowed. The target's whole ancestry is walked once; each
// person then costs its own ancestry only. The answers are exactly those of
// person->FindClosestLinkingFamily(target, true, ...): the walk the single search would
// make from the target is rebuilt from the person's side, so candidates come in the same
// order and equally close links are chosen alike.
// It keeps pointers to the persons and families it walked: build it anew after the tree
// changes.
class TRelationSearchTo
{
public:
    explicit TRelationSearchTo(const TIndividual *target);
    const TIndividual *Target() const { return target; }
    void Find(const TIndividual *person, TFamily *&LinkingFamily, TIndividual *&LinkingIndividual,
              int &Distance1, int &Distance2, bool &inlaw1, bool &inlaw2) const;

private:
    // One step of the walk: who added the entry (an earlier entry's position, -1 for the
    // target and its partners) and where in that entry's parent families (slot).
    struct TEntry {
        const TIndividual *indi = nullptr;
        int dist = 0;
        bool inlaw = false;
        int from = -1;
        int slot = 0;
    };
    // An entry with this person as a followed parent in its parent family number fam.
    struct TParentOf {
        int entry = 0;
        int fam = 0;
        int slot = 0;
        bool blockable = false; // both parents followed: the family itself can meet
        const TFamily *family = nullptr;
    };
    // An entry whose parent family number fam is this family, both parents followed.
    struct TChildOf {
        int entry = 0;
        int fam = 0;
    };
    const TIndividual *target;
    QList<TFamily *> targetMarriages;
    QList<TEntry> entries;
    int seeds = 0;
    QHash<const TIndividual *, QList<TParentOf>> parentOf;
    QHash<const TFamily *, QList<TChildOf>> childOf;
};
