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
    const TIndividual *start;
    bool allowinlaws;
    TIndiDistList p1;
    TFamilyDistList f1;
    QHash<const TIndividual *, int> p1at; // first position in p1
    QHash<const TFamily *, int> f1at;     // first position in f1
};
