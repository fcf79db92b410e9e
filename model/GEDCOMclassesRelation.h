#pragma once

// Scratch lists of the search for the closest linking family of two persons.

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
